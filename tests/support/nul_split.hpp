// The test child prints each argument followed by a NUL byte; this reads them back.
#pragma once

#include <string>
#include <vector>

inline std::vector<std::string> split_nul(const std::string& s) {
  std::vector<std::string> parts;
  std::size_t begin = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\0') {
      parts.push_back(s.substr(begin, i - begin));
      begin = i + 1;
    }
  }
  return parts;
}
