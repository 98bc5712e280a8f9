// Quoting a vector for a Windows command line and splitting it back gives the same vector.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win_cmdline.hpp"
#include "support/windows_split.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // NUL bytes separate the arguments; a command line cannot hold them.
  std::vector<std::string> args(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      args.emplace_back();
    else
      args.back() += static_cast<char>(data[i]);
  }
  const std::string line = vantrel::join_windows_command_line(args);
  if (vantrel::testing::split_windows_command_line(line) != args) std::abort();
  return 0;
}
