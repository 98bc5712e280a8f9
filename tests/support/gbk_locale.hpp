// The Chinese locale in its legacy encoding (zh_CN.GBK, met on older Chinese systems), built with
// localedef into a folder of the test's own and made this process's locale for a scope.
#pragma once

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/process.hpp"

namespace vantrel::testing {

class GbkLocale {
 public:
  /// Builds the locale into `folder`; `ok()` tells whether it could be made and switched to.
  explicit GbkLocale(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    const auto made = run_captured(
        {.args = {"localedef", "-i", "zh_CN", "-f", "GBK", (folder / "zh_CN.GBK").string()},
         .search = SearchPath::yes});
    if (!made) {
      failure_ = describe(made.error().error);
      return;
    }
    ::setenv("LOCPATH", folder.c_str(), 1);
    if (!std::setlocale(LC_ALL, "zh_CN.GBK")) failure_ = "no locale zh_CN.GBK: " + made->err;
  }
  ~GbkLocale() {
    std::setlocale(LC_ALL, "");
    ::unsetenv("LOCPATH");
  }
  GbkLocale(const GbkLocale&) = delete;
  GbkLocale& operator=(const GbkLocale&) = delete;
  bool ok() const { return failure_.empty(); }
  const std::string& failure() const { return failure_; }

 private:
  std::string failure_;
};

}  // namespace vantrel::testing
