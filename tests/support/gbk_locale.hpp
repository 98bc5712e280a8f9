// The Chinese locale in its legacy encoding (zh_CN.GBK, met on older Chinese systems), built with
// localedef into a folder of the test's own and made this process's locale for a scope; the
// locale and the folder of locales (LOCPATH) that were in use before come back when it ends.
#pragma once

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/process.hpp"

namespace vantrel::testing {

class GbkLocale {
 public:
  /// Builds the locale into `folder`; `ok()` tells whether it could be made and switched to.
  explicit GbkLocale(const std::filesystem::path& folder)
      : old_locale_(std::setlocale(LC_ALL, nullptr)) {
    if (const char* old = std::getenv("LOCPATH")) old_locpath_ = old;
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
    // The folder first: the locale before may be found in the old one only.
    if (old_locpath_)
      ::setenv("LOCPATH", old_locpath_->c_str(), 1);
    else
      ::unsetenv("LOCPATH");
    std::setlocale(LC_ALL, old_locale_.c_str());
  }
  GbkLocale(const GbkLocale&) = delete;
  GbkLocale& operator=(const GbkLocale&) = delete;
  bool ok() const { return failure_.empty(); }
  const std::string& failure() const { return failure_; }

 private:
  std::string old_locale_;
  std::optional<std::string> old_locpath_;
  std::string failure_;
};

}  // namespace vantrel::testing
