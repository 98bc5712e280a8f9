#include "platform/path_rules.hpp"

#include <algorithm>

#include "platform/text.hpp"

namespace vantrel {
namespace {

// On POSIX a backslash is an ordinary character in a file name.
bool is_sep(char c, Os os) {
  return c == '/' || (os == Os::windows && c == '\\');
}

bool is_drive_alone(std::string_view s) {
  return s.size() == 2 && s[1] == ':' &&
         ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'));
}

bool has_drive(std::string_view s) {
  return s.size() >= 2 && is_drive_alone(s.substr(0, 2));
}

}  // namespace

std::string join_path(std::string_view folder, std::string_view name, Os os) {
  std::string out(folder);
  // "C:" joined with "x" must stay "C:x", relative to that drive; a backslash would turn it into a
  // path from the drive's root.
  if (!folder.empty() && !is_sep(folder.back(), os) &&
      !(os == Os::windows && is_drive_alone(folder)))
    out += os == Os::windows ? '\\' : '/';
  out += name;
  return out;
}

std::string path_extension(std::string_view path, Os os) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < path.size(); ++i)
    if (is_sep(path[i], os)) start = i + 1;
  std::string_view last = path.substr(start);
  std::size_t lead = 0;
  while (lead < last.size() && last[lead] == '.') ++lead;
  const std::size_t dot = last.rfind('.');
  if (dot == std::string_view::npos || dot < lead) return "";
  return ascii_lower(last.substr(dot));
}

std::vector<std::string> split_search_path(std::string_view list, Os os) {
  const char sep = os == Os::windows ? ';' : ':';
  std::vector<std::string> out;
  std::size_t begin = 0;
  while (true) {
    const std::size_t end = list.find(sep, begin);
    // For the last entry `end` is npos, and `substr` cuts the huge count to what is left. An empty
    // list therefore gives one empty entry.
    out.emplace_back(list.substr(begin, end - begin));
    if (end == std::string_view::npos) break;
    begin = end + 1;
  }
  return out;
}

std::string strip_outer_double_quotes(std::string_view entry) {
  std::size_t begin = 0;
  std::size_t end = entry.size();
  while (begin < end && entry[begin] == '"') ++begin;
  while (end > begin && entry[end - 1] == '"') --end;
  return std::string(entry.substr(begin, end - begin));
}

bool has_separator(std::string_view path, Os os) {
  return std::any_of(path.begin(), path.end(), [os](char c) { return is_sep(c, os); });
}

namespace {

// `path` joined to `cwd` where it is relative; on Windows "C:name" counts as relative to the one
// working directory known, and "\name" as on the working directory's drive.
std::string made_absolute(std::string_view path, std::string_view cwd, Os os) {
  if (os == Os::posix)
    return !path.empty() && path[0] == '/' ? std::string(path) : join_path(cwd, path, os);
  const bool unc = path.size() >= 2 && is_sep(path[0], os) && is_sep(path[1], os);
  const bool drive_abs = has_drive(path) && path.size() >= 3 && is_sep(path[2], os);
  if (unc || drive_abs) return std::string(path);
  // The drive letter is dropped: "C:name" with the working directory "D:\w" becomes "D:\w\name".
  if (has_drive(path)) return join_path(cwd, path.substr(2), os);
  // The first two characters of `cwd` are taken as its drive: "\name" under "D:\w" becomes
  // "D:\name".
  if (!path.empty() && is_sep(path[0], os))
    return std::string(cwd.substr(0, 2)) + std::string(path);
  return join_path(cwd, path, os);
}

struct Rooted {
  std::string root;       // "/", "C:\", "\\server\share\"
  // A view into the path given to `split_root`, which must outlive it.
  std::string_view rest;  // the components after it
};

// The root of an absolute path and what follows it.
Rooted split_root(std::string_view path, Os os) {
  // The leading "/" stays in the rest; it only makes an empty component, which `folded_components`
  // drops.
  if (os == Os::posix) return {"/", path};
  // "C:/a/b" gives the root "C:\" and the rest "a/b"; the `min` keeps the start in range for a
  // path shorter than three characters.
  if (path.size() < 2 || !is_sep(path[0], os) || !is_sep(path[1], os))
    return {std::string(path.substr(0, 2)) + "\\",
            path.substr(std::min<std::size_t>(3, path.size()))};
  // UNC: \\server\share is the root.
  std::size_t i = 2;
  std::string root = "\\\\";
  // Copies server and share, each with a backslash after it: "\\srv\share\a" gives the root
  // "\\srv\share\" and the rest "a".
  for (int parts = 0; i < path.size() && parts < 2; ++parts) {
    std::size_t j = i;
    while (j < path.size() && !is_sep(path[j], os)) ++j;
    root += path.substr(i, j - i);
    root += '\\';
    i = j + 1;
  }
  // Without a separator after the last part, `i` is one past the size, where `substr` would throw.
  return {root, i < path.size() ? path.substr(i) : std::string_view{}};
}

// The components without "." and empty ones, each ".." taking the one before it away.
std::vector<std::string_view> folded_components(std::string_view rest, Os os) {
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  while (i <= rest.size()) {
    std::size_t j = i;
    while (j < rest.size() && !is_sep(rest[j], os)) ++j;
    const std::string_view part = rest.substr(i, j - i);
    if (part == "..") {
      // A ".." with nothing before it is dropped, so a path cannot climb above its root:
      // "a/../../b" folds to "b".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  return parts;
}

}  // namespace

std::string normalise_absolute(std::string_view path, std::string_view cwd, Os os) {
  // Kept in a named variable because `rooted.rest` and `parts` point into its text.
  const std::string absolute = made_absolute(path, cwd, os);
  const Rooted rooted = split_root(absolute, os);
  std::string out = rooted.root;
  const char sep = os == Os::windows ? '\\' : '/';
  const std::vector<std::string_view> parts = folded_components(rooted.rest, os);
  for (std::size_t k = 0; k < parts.size(); ++k) {
    // The root already ends in a separator, so one is added only between components.
    if (k) out += sep;
    out += parts[k];
  }
  return out;
}

std::string parent_folder(std::string_view path, Os os) {
  std::size_t last = std::string_view::npos;
  for (std::size_t i = 0; i < path.size(); ++i)
    if (is_sep(path[i], os)) last = i;
  if (last == std::string_view::npos) return "";
  std::string_view head = path.substr(0, last);
  // For "C:\x" the head is "C:", which alone would mean a relative path, so the separator is kept;
  // "/x" has an empty head and gives "/".
  const bool root = head.empty() || (os == Os::windows && is_drive_alone(head));
  return std::string(root ? path.substr(0, last + 1) : head);
}

std::string program_folder_from(std::string_view argv0, std::string_view cwd,
                                std::string_view search_path, Os os,
                                const std::function<bool(const std::string&)>& is_program) {
  std::string found(argv0);
  if (!has_separator(argv0, os)) {
    for (const std::string& entry : split_search_path(search_path, os)) {
      // An empty entry means the working directory, as the shell reads it.
      const std::string candidate = join_path(entry.empty() ? "." : entry, argv0, os);
      if (is_program(candidate)) {
        found = candidate;
        break;
      }
    }
  }
  // Makes a relative candidate absolute too; a bare name that matched nothing is joined to `cwd`,
  // whose folder then results.
  const std::string absolute = normalise_absolute(found, cwd, os);
  return parent_folder(absolute, os);
}

}  // namespace vantrel
