#include "platform/file_replace.hpp"

#include <charconv>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "platform/system.hpp"

namespace vantrel {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view marker = ".tmp-";
constexpr std::size_t tag_length = 16;

// A number of decimal digits alone that fits; none otherwise.
std::optional<unsigned long> read_number(std::string_view s) {
  if (s.empty()) return std::nullopt;
  for (const char c : s)
    if (c < '0' || c > '9') return std::nullopt;
  unsigned long value = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

bool is_tag(std::string_view s) {
  if (s.size() != tag_length) return false;
  for (const char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// A day: long enough that no save still writes a file that old.
constexpr auto a_day = std::chrono::hours(24);

}  // namespace

std::string machine_tag(std::string_view identity) {
  // FNV-1a, 64 bits: a fixed function, so that every copy of the program tags a machine alike.
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const char c : identity) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ull;
  }
  static const char hex[] = "0123456789abcdef";
  std::string tag(tag_length, '0');
  for (std::size_t i = 0; i < tag_length; ++i)
    tag[tag_length - 1 - i] = hex[(hash >> (4 * i)) & 15];
  return tag;
}

std::string temporary_for(std::string_view path, std::string_view machine, unsigned long process,
                          unsigned long count) {
  return std::string(path) + std::string(marker) + std::string(machine) + "-" +
         std::to_string(process) + "-" + std::to_string(count);
}

std::optional<TemporaryName> read_temporary_name(std::string_view name, std::string_view target) {
  if (name.size() <= target.size() + marker.size() || name.substr(0, target.size()) != target ||
      name.substr(target.size(), marker.size()) != marker)
    return std::nullopt;
  std::string_view rest = name.substr(target.size() + marker.size());
  TemporaryName t;
  // The tag is told from a process number by its length and its letters: it has 16 characters,
  // and a process number of 16 digits or more is too large for any system's.
  if (const std::size_t dash = rest.find('-');
      dash != std::string_view::npos && is_tag(rest.substr(0, dash))) {
    t.machine = std::string(rest.substr(0, dash));
    rest = rest.substr(dash + 1);
  }
  const std::size_t dash = rest.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::optional<unsigned long> process = read_number(rest.substr(0, dash));
  const std::optional<unsigned long> count = read_number(rest.substr(dash + 1));
  if (!process || !count) return std::nullopt;
  t.process = *process;
  t.count = *count;
  return t;
}

bool is_temporary_for(std::string_view name, std::string_view target) {
  return read_temporary_name(name, target).has_value();
}

LeftoverRule leftover_rule(const TemporaryName& name, std::string_view own_machine,
                           unsigned long own_process) {
  if (name.machine.empty() || name.machine != own_machine) return LeftoverRule::once_a_day_old;
  return name.process == own_process ? LeftoverRule::remove_now
                                     : LeftoverRule::once_its_process_ended;
}

Expected<int> remove_stale_temporaries(std::string_view path) {
  const fs::path target = to_path(replacement_target(path));
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  const std::string target_name = from_path(target.filename());
  const std::string own_machine = machine_tag(machine_identity());
  const unsigned long own_process = current_process();
  int removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::optional<TemporaryName> name =
        read_temporary_name(from_path(it->path().filename()), target_name);
    if (!name) continue;
    std::error_code file_ec;
    if (!fs::is_regular_file(fs::symlink_status(it->path(), file_ec))) continue;
    switch (leftover_rule(*name, own_machine, own_process)) {
      case LeftoverRule::remove_now:
        break;
      case LeftoverRule::once_its_process_ended:
        if (process_is_running(name->process)) continue;
        break;
      case LeftoverRule::once_a_day_old: {
        const fs::file_time_type written = fs::last_write_time(it->path(), file_ec);
        if (file_ec || fs::file_time_type::clock::now() - written < a_day) continue;
        break;
      }
    }
    if (!fs::remove(it->path(), file_ec)) return Unexpected(error_from(file_ec));
    ++removed;
  }
  if (ec) return Unexpected(error_from(ec));
  return removed;
}

}  // namespace vantrel
