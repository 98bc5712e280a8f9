// A child for the process tests.
//   test_child echo ARGS...      prints each argument followed by a NUL byte
//   test_child flood BYTES       writes BYTES to standard output and to standard error, interleaved
//   test_child exit CODE         exits with CODE
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) return 100;
  const std::string mode = argv[1];
  if (mode == "echo") {
    for (int i = 0; i < argc; ++i) std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, stdout);
    return 0;
  }
  if (mode == "flood" && argc == 3) {
    const long total = std::atol(argv[2]);
    static char block[4096];
    std::memset(block, 'x', sizeof block);
    for (long done = 0; done < total; done += static_cast<long>(sizeof block)) {
      std::fwrite(block, 1, sizeof block, stdout);
      std::fwrite(block, 1, sizeof block, stderr);
    }
    return 3;
  }
  if (mode == "exit" && argc == 3) return std::atoi(argv[2]);
  return 100;
}
