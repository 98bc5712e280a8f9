// A child for the process tests.
//   test_child echo ARGS...      prints each argument followed by a NUL byte (on Windows as the
//                                system's own splitter, CommandLineToArgvW, reads them)
//   test_child crt-echo ARGS...  the same, as the C runtime split them for main
//   test_child flood BYTES       writes BYTES to standard output and to standard error, interleaved
//   test_child exit CODE         exits with CODE
//   test_child signals [FILE]    prints the lines of /proc/self/status that name the ignored and
//                                the blocked signals (SigIgn, SigBlk), into FILE when given
//   test_child -hide_banner ...  stands in for ffmpeg: writes a small file at the last argument,
//                                or, when the audio input's name ends in "fails.m4a", reports
//                                that on standard error and exits with 1; one whose name ends in
//                                "slow fails.m4a" first writes AUDIO.started and waits (up to
//                                five minutes) until AUDIO.go exists
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

// The arguments as a Windows program sees them: its wide command line split by the system's own
// rules, in UTF-8.
std::vector<std::string> arguments(int, char**) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) {
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    std::string a(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, a.data(), n, nullptr, nullptr);
    a.resize(static_cast<std::size_t>(n - 1));
    args.push_back(a);
  }
  ::LocalFree(wide);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  return args;
}
#else
#include <unistd.h>

std::vector<std::string> arguments(int argc, char** argv) {
  return {argv, argv + argc};
}
#endif

// Opens a file named in UTF-8.
FILE* open_file(const std::string& name, const char* mode) {
#ifdef _WIN32
  const auto wide = [](const std::string& text) {
    std::wstring w(text.size() + 1, L'\0');
    const int n =
        ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, w.data(), static_cast<int>(w.size()));
    w.resize(static_cast<std::size_t>(n > 0 ? n - 1 : 0));
    return w;
  };
  return _wfopen(wide(name).c_str(), wide(mode).c_str());
#else
  return std::fopen(name.c_str(), mode);
#endif
}

int main(int argc, char** argv) {
  const std::vector<std::string> args = arguments(argc, argv);
  if (args.size() < 2) return 100;
  const std::string mode = args[1];
  if (mode == "crt-echo") {
    for (int i = 0; i < argc; ++i) std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, stdout);
    return 0;
  }
  if (mode == "echo") {
    for (const std::string& a : args) std::fwrite(a.c_str(), 1, a.size() + 1, stdout);
    return 0;
  }
  if (mode == "print" && args.size() == 3) {  // writes the bytes given in hex to standard error
    for (std::size_t i = 0; i + 1 < args[2].size(); i += 2)
      std::fputc(std::stoi(args[2].substr(i, 2), nullptr, 16), stderr);
    return 1;
  }
  if (mode == "flood" && args.size() == 3) {
    const long total = std::atol(args[2].c_str());
    static char block[4096];
    std::memset(block, 'x', sizeof block);
    for (long done = 0; done < total; done += static_cast<long>(sizeof block)) {
      std::fwrite(block, 1, sizeof block, stdout);
      std::fwrite(block, 1, sizeof block, stderr);
    }
    return 3;
  }
  if (mode == "exit" && args.size() == 3) return std::atoi(args[2].c_str());
  if (mode == "signals") {
    FILE* in = std::fopen("/proc/self/status", "r");
    FILE* out = args.size() == 3 ? std::fopen(args[2].c_str(), "w") : stdout;
    if (!in || !out) return 1;
    char line[512];
    while (std::fgets(line, sizeof line, in))
      if (std::strncmp(line, "SigIgn:", 7) == 0 || std::strncmp(line, "SigBlk:", 7) == 0)
        std::fputs(line, out);
    std::fclose(in);
    if (out != stdout) std::fclose(out);
    return 0;
  }
  if (mode == "-hide_banner") {
    const std::string& audio = args.size() > 7 ? args[7] : mode;
    if (audio.size() >= 14 && audio.compare(audio.size() - 14, 14, "slow fails.m4a") == 0) {
      if (FILE* started = open_file(audio + ".started", "wb")) std::fclose(started);
      for (int i = 0; i < 15000; ++i) {
        if (FILE* go = open_file(audio + ".go", "rb")) {
          std::fclose(go);
          break;
        }
#ifdef _WIN32
        ::Sleep(20);
#else
        ::usleep(20000);
#endif
      }
    }
    if (audio.size() >= 9 && audio.compare(audio.size() - 9, 9, "fails.m4a") == 0) {
      std::fprintf(stderr, "%s: Invalid data found when processing input\n", audio.c_str());
      return 1;
    }
    FILE* f = open_file(args.back(), "wb");
    if (!f) return 1;
    std::fputs("stand-in output", f);
    std::fclose(f);
    return 0;
  }
  return 100;
}
