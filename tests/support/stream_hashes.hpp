// Reading what `ffmpeg ... -f streamhash -hash md5 -` prints: one line a stream.
#pragma once

#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace vantrel::testing {

/// The packet checksums by kind of stream ("a" and "v" to their MD5s, several streams of a kind
/// joined in order). Lines may end in CR LF.
inline std::map<std::string, std::string> parse_stream_hashes(const std::string& text) {
  std::map<std::string, std::string> hashes;
  std::istringstream lines(text);
  std::string line;
  const std::regex form(R"(\d+,([av]),MD5=([0-9a-f]+)\r?)");
  std::smatch m;
  while (std::getline(lines, line))
    if (std::regex_match(line, m, form)) hashes[m[1]] += m[2];
  return hashes;
}

}  // namespace vantrel::testing
