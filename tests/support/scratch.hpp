// What the tests share: a folder of each test's own, an environment variable set for a scope, and
// whole files read and written.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "platform/system.hpp"

namespace vantrel::testing {

namespace fs = std::filesystem;

/// The number of this test process.
inline std::string process_number() {
#ifdef _WIN32
  return std::to_string(::GetCurrentProcessId());
#else
  return std::to_string(::getpid());
#endif
}

/// The whole content of a file; "" when it cannot be read.
inline std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

/// Writes `content` as the file's whole content.
inline void write_text(const fs::path& path, std::string_view content) {
  std::ofstream(path, std::ios::binary) << content;
}

/// A fresh folder of the running test's own, made when the scope begins and removed with all it
/// holds (write-protected entries included) when it ends. It is named after the test and the
/// process, so that tests run side by side never share one, and lies beside the tests unless
/// `base` names another place (the temporary folder of a Wine prefix made under another locale
/// may not exist). `suffix` is added to the name: a test that wants spaces or Chinese in its
/// paths says so there.
class ScratchDir {
 public:
  explicit ScratchDir(std::string_view suffix = "", const fs::path& base = fs::current_path()) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "vantrel ";
    name += info ? std::string(info->test_suite_name()) + "." + info->name() : "scratch";
    for (char& c : name)
      if (c == '/') c = '_';  // parameterised tests are named "Suite/Test.Case/0"
    name += " " + process_number() + " " + std::to_string(counter()++);
    path_ = fs::absolute(base) / to_path(name + std::string(suffix));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(path_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const fs::path& path() const { return path_; }
  fs::path operator/(const fs::path& name) const { return path_ / name; }
  /// The path of `name` inside, as UTF-8 text.
  std::string at(std::string_view name) const { return from_path(path_ / to_path(name)); }

 private:
  static int& counter() {
    static int n = 0;
    return n;
  }
  fs::path path_;
};

/// Sets an environment variable (UTF-8) for a scope; its old value, or its absence, comes back
/// when the scope ends. `set` gives it another value meanwhile.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::string_view value) : name_(std::move(name)) {
#ifdef _WIN32
    const std::wstring wide = to_path(name_).wstring();
    if (const wchar_t* old = ::_wgetenv(wide.c_str())) old_ = from_path(fs::path(old));
#else
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
#endif
    set(value);
  }
  ~ScopedEnv() {
    if (old_)
      put(*old_);
    else
      unset();
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  void set(std::string_view value) {
    put(std::string(value));
  }

 private:
  void put(const std::string& value) {
#ifdef _WIN32
    // Both the C runtime's copy and the process's own, which the program reads.
    ::_wputenv_s(to_path(name_).wstring().c_str(), to_path(value).wstring().c_str());
    if (value.empty()) ::SetEnvironmentVariableW(to_path(name_).wstring().c_str(), L"");
#else
    ::setenv(name_.c_str(), value.c_str(), 1);
#endif
  }
  void unset() {
#ifdef _WIN32
    ::_wputenv_s(to_path(name_).wstring().c_str(), L"");
#else
    ::unsetenv(name_.c_str());
#endif
  }
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace vantrel::testing
