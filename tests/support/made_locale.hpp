// A locale built with localedef into a folder of the test's own and made this process's locale
// for a scope, whether or not the system has it: the Chinese locale in its legacy encoding
// (zh_CN.GBK, met on older Chinese systems), or one whose decimal separator is a comma. The
// locale and the folder of locales (LOCPATH) that were in use before come back when it ends.
#pragma once

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/process.hpp"

namespace vantrel::testing {

class MadeLocale {
 public:
  /// Builds the locale `language`.`charmap` ("de_DE", "UTF-8") into `folder`; `ok()` tells
  /// whether it could be made and switched to, and `name()` is its name.
  MadeLocale(const std::filesystem::path& folder, const std::string& language,
             const std::string& charmap)
      : name_(language + "." + charmap), old_locale_(std::setlocale(LC_ALL, nullptr)) {
    if (const char* old = std::getenv("LOCPATH")) old_locpath_ = old;
    std::filesystem::create_directories(folder);
    const auto made = run_captured(
        {.args = {"localedef", "-i", language, "-f", charmap, (folder / name_).string()},
         .search = SearchPath::yes});
    if (!made) {
      failure_ = describe(made.error().error);
      return;
    }
    ::setenv("LOCPATH", folder.c_str(), 1);
    if (!std::setlocale(LC_ALL, name_.c_str())) failure_ = "no locale " + name_ + ": " + made->err;
  }
  ~MadeLocale() {
    // The folder first: the locale before may be found in the old one only.
    if (old_locpath_)
      ::setenv("LOCPATH", old_locpath_->c_str(), 1);
    else
      ::unsetenv("LOCPATH");
    std::setlocale(LC_ALL, old_locale_.c_str());
  }
  MadeLocale(const MadeLocale&) = delete;
  MadeLocale& operator=(const MadeLocale&) = delete;
  bool ok() const { return failure_.empty(); }
  const std::string& failure() const { return failure_; }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  std::string old_locale_;
  std::optional<std::string> old_locpath_;
  std::string failure_;
};

/// The Chinese locale in GBK.
class GbkLocale : public MadeLocale {
 public:
  explicit GbkLocale(const std::filesystem::path& folder) : MadeLocale(folder, "zh_CN", "GBK") {}
};

}  // namespace vantrel::testing
