/*
 * Names the temporary files of a replacement, recognises them again and sweeps up those whose
 * writer is gone. The sweep lists the folder of the resolved target; `temporary_process` lets
 * `is_temporary_for` check a name's form before it reads the number, and a file goes only when
 * that process no longer runs. Building and parsing must agree on the form, or leftovers would
 * stay unnoticed.
 */
#include "platform/file_replace.hpp"

#include <charconv>
#include <filesystem>
#include <system_error>

#include "platform/system.hpp"

namespace vantrel {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view marker = ".tmp-";

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (const char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

std::string temporary_for(std::string_view path, unsigned long process, unsigned count) {
  return std::string(path) + std::string(marker) + std::to_string(process) + "-" +
         std::to_string(count);
}

std::optional<unsigned long> temporary_process(std::string_view name, std::string_view target) {
  if (!is_temporary_for(name, target)) return std::nullopt;
  // For target "a.txt", the name "a.txt.tmp-812-3" leaves "812-3" here and gives 812.
  const std::string_view digits = name.substr(target.size() + marker.size());
  unsigned long process = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), process);
  // The dash checked earlier keeps `end` inside the text; a number that overflows gives none, so
  // its file is kept.
  if (error != std::errc() || *end != '-') return std::nullopt;
  return process;
}

bool is_temporary_for(std::string_view name, std::string_view target) {
  // The size test comes first and demands text after the marker, which keeps every later `substr`
  // in range.
  if (name.size() <= target.size() + marker.size() || name.substr(0, target.size()) != target ||
      name.substr(target.size(), marker.size()) != marker)
    return false;
  const std::string_view numbers = name.substr(target.size() + marker.size());
  const std::size_t dash = numbers.find('-');
  return dash != std::string_view::npos && all_digits(numbers.substr(0, dash)) &&
         all_digits(numbers.substr(dash + 1));
}

Expected<int> remove_stale_temporaries(std::string_view path) {
  const fs::path target = to_path(replacement_target(path));
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  const std::string target_name = from_path(target.filename());
  int removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::optional<unsigned long> process =
        temporary_process(from_path(it->path().filename()), target_name);
    if (!process || process_is_running(*process)) continue;
    std::error_code file_ec;
    // `symlink_status` does not follow links, so a link with a matching name is left alone.
    if (!fs::is_regular_file(fs::symlink_status(it->path(), file_ec))) continue;
    if (!fs::remove(it->path(), file_ec)) return Unexpected(error_from(file_ec));
    ++removed;
  }
  if (ec) return Unexpected(error_from(ec));
  return removed;
}

}  // namespace vantrel
