// A merge through the real window (message boxes stubbed) against the same argument vector run
// directly, and a tool that floods both output streams.
//   merge_bench merge MEDIA_DIR ROUNDS   the wall-time ratio and the program's own CPU time
//   merge_bench flood WORK_DIR MB        peak memory while draining MB to each stream
//   merge_bench media MEDIA_DIR 0        only makes the media (for the Windows build's run)
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include <clocale>
#include <filesystem>
#include <sstream>

#include "app/app.hpp"
#include "bench_util.hpp"
#include "merge/merge.hpp"
#include "platform/process.hpp"
#include "tk/tk.hpp"

namespace fs = std::filesystem;

namespace {

// Counts this process alone: child processes such as ffmpeg are left out, so the difference
// between two readings around a merge is what the program itself spent while the tool ran.
double cpu_self_ms() {
#ifdef _WIN32
  FILETIME created, exited, kernel, user;
  ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
  // A FILETIME counts units of 100 ns in two 32-bit halves, so 10,000 units make a millisecond and
  // 25,000 units give 2.5. The high half is widened before the shift, because shifting a 32-bit
  // value by 32 is undefined.
  auto ms = [](const FILETIME& t) {
    return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) |
                               t.dwLowDateTime) /
           1e4;
  };
  return ms(kernel) + ms(user);
#else
  rusage ru{};
  ::getrusage(RUSAGE_SELF, &ru);
  auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  return ms(ru.ru_utime) + ms(ru.ru_stime);
#endif
}

// Earlier outputs are written back before the clock starts, not during the run.
void flush_disks() {
#ifndef _WIN32
  ::sync();
#endif
}

// The toolkit's script libraries: beside the program in lib/ on Windows, as the program has them.
std::string library_folder() {
#ifdef _WIN32
  wchar_t path[MAX_PATH];
  const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  return (fs::path(std::wstring(path, n)).parent_path() / "lib").string();
#else
  return "";
#endif
}

// The app is built on the interpreter, so the order of the two members matters: members are
// destroyed in reverse, which ends the app while its interpreter still exists.
struct Window {
  std::unique_ptr<tk::Interp> interp;
  std::unique_ptr<vantrel::App> app;
  explicit Window(const fs::path& program_folder) {
    auto created = tk::Interp::create({.library_folder = library_folder(), .app_name = ""});
    if (!created) throw std::runtime_error(created.error());
    interp = std::move(*created);
    // Replacing the toolkit's message box lets a merge end without anybody clicking. The title
    // goes into a global variable, where merge() reads it as the outcome.
    interp->check(
        {"proc", "tk_messageBox", "args", "set ::last_box [dict get $args -title]; return ok"});
    app = std::make_unique<vantrel::App>(*interp, program_folder.string());
  }
  // Fills in the three fields through their variables and presses the button as a user would. The
  // title is read as soon as the press returns, so this relies on the merge having run to its end
  // inside that call.
  std::string merge(const std::string& audio, const std::string& video, const std::string& out) {
    const vantrel::Widgets& w = app->widgets();
    interp->set_var(w.audio_var, audio);
    interp->set_var(w.video_var, video);
    interp->set_var(w.outdir_var, out);
    interp->check({w.merge_btn, "invoke"});
    return interp->get_var("::last_box");
  }
};

void make_media(const fs::path& dir) {
  // The marker is written only after every job has succeeded, so a run that broke off halfway
  // generates everything again.
  if (fs::exists(dir / "ready")) return;
  fs::create_directories(dir);
  std::printf("generating about 200 MB of media in %s ...\n", dir.string().c_str());
  std::fflush(stdout);
  // Splits at white space with no quoting, so no argument in the line may contain a space. The
  // output path is appended as an element of its own and may.
  const auto words = [](const std::string& line, const fs::path& output) {
    std::vector<std::string> args;
    std::istringstream in(line);
    for (std::string w; in >> w;) args.push_back(w);
    args.push_back(output.string());
    return args;
  };
  // At 18 Mbit/s, 90 seconds of video come to about 202 MB, and the audio adds about 2 MB. The -y
  // flag lets a repeated run overwrite what a failed one left behind.
  const std::string ffmpeg = "ffmpeg -hide_banner -loglevel error -y -f lavfi -i ";
  // Noise keeps the encoder from reaching the bitrate with less data than asked for.
  const std::vector<std::vector<std::string>> jobs = {
      words(ffmpeg + "sine=frequency=440:duration=90 -c:a aac -b:a 192k", dir / "audio.m4a"),
      words(ffmpeg + "testsrc2=size=1280x720:rate=30:duration=90,noise=alls=30:allf=t+u "
                     "-c:v libx264 -preset ultrafast -b:v 18M -maxrate 18M -bufsize 36M",
            dir / "video.mp4"),
  };
  for (const auto& job : jobs) {
    const auto r = vantrel::run_captured({.args = job, .search = vantrel::SearchPath::yes});
    if (!r || r->exit_code != 0) throw std::runtime_error("ffmpeg failed: " + (r ? r->err : ""));
  }
  std::ofstream(dir / "ready") << "1";
}

int merge_mode(const fs::path& dir, int rounds) {
  make_media(dir);
  const std::string audio = (dir / "audio.m4a").string(), video = (dir / "video.mp4").string();
  // The outputs go to memory where it can: disk write-back would add more noise than the
  // difference being measured.
  const fs::path shm = "/dev/shm";
  const fs::path out = (fs::is_directory(shm) ? shm : dir) / "vantrel-bench-out";
  fs::create_directories(out);
  Window window(dir);
  std::vector<double> app_ms, direct_ms, app_cpu;
  // Clearing the folder and flushing come before both clocks are read, so neither is counted. Any
  // title but the expected one throws, which keeps the time of a failed merge out of the medians.
  const auto through_window = [&] {
    fs::remove_all(out), fs::create_directories(out);
    flush_disks();
    const double cpu0 = cpu_self_ms();
    const auto t0 = bench::Clock::now();
    const std::string box = window.merge(audio, video, out.string());
    const double wall = std::chrono::duration<double, std::milli>(bench::Clock::now() - t0).count();
    if (box != "完成") throw std::runtime_error("merge failed: " + box);
    return std::pair{wall, cpu_self_ms() - cpu0};
  };
  // The same preparation and the same command builder as the program's merge, but with no window
  // involved, so the two times differ by what the window adds.
  const auto directly = [&] {
    fs::remove_all(out), fs::create_directories(out);
    flush_disks();
    const auto t0 = bench::Clock::now();
    const auto r = vantrel::run_captured(
        {.args = vantrel::merge_command("ffmpeg", audio, video, (out / "direct.mp4").string()),
         .search = vantrel::SearchPath::yes});
    if (!r || r->exit_code != 0)
      throw std::runtime_error("direct run failed: " + (r ? r->err : ""));
    return std::chrono::duration<double, std::milli>(bench::Clock::now() - t0).count();
  };
  through_window(), directly();  // warm the page cache
  for (int i = 0; i < rounds; ++i) {
    // Alternating which runs first keeps any drift of the machine from favouring one side.
    double direct = 0;
    std::pair<double, double> app{};
    if (i % 2) {
      direct = directly();
      app = through_window();
    } else {
      app = through_window();
      direct = directly();
    }
    app_ms.push_back(app.first), app_cpu.push_back(app.second), direct_ms.push_back(direct);
  }
  const auto size_mb = static_cast<double>(fs::file_size(audio) + fs::file_size(video)) / 1e6;
  std::printf("Merge of %.0f MB of media, median of %d interleaved runs\n", size_mb, rounds);
  bench::row("through the window", bench::median(app_ms), "ms", "");
  bench::row("the same 15-element vector run directly", bench::median(direct_ms), "ms", "");
  bench::row("ratio of wall times", bench::median(app_ms) / bench::median(direct_ms), "x",
             vantrel::host_os == vantrel::Os::windows ? "target <= 1.05" : "target <= 1.02");
  bench::row("the program's own CPU time during a merge", bench::median(app_cpu), "ms",
             "target: near zero");
#ifdef _WIN32
  fs::remove_all(out);
  return 0;
#else
  // The fixed cost of the window around a run, without the noise of a large copy: the same
  // comparison with a stand-in tool that only writes one byte.
  const fs::path bin = dir / "stand-in";
  fs::create_directories(bin);
  // The loop leaves the last argument in $last, so the script relies on the output path ending the
  // vector. The temporary stream closes at the end of the statement, so the script is complete
  // before it is run.
  std::ofstream(bin / "ffmpeg") << "#!/bin/sh\nfor last; do :; done\nprintf x > \"$last\"\n";
  ::chmod((bin / "ffmpeg").c_str(), 0755);
  // Copied into a string because setenv may invalidate the pointer getenv returned.
  const std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (bin.string() + ":" + saved_path).c_str(), 1);
  std::vector<double> small_app, small_direct;
  for (int i = 0; i < 50; ++i) {
    small_app.push_back(through_window().first);
    small_direct.push_back(directly());
  }
  ::setenv("PATH", saved_path.c_str(), 1);
  fs::remove_all(out);
  bench::row("stand-in tool: through the window", bench::median(small_app), "ms", "");
  bench::row("stand-in tool: run directly", bench::median(small_direct), "ms", "");
  bench::row("the window's own time around a run",
             bench::median(small_app) - bench::median(small_direct), "ms", "");
  return 0;
#endif
}

// Both streams are flooded at once because a reader that drained only one would let the other's
// pipe fill up and block the tool.
int flood_mode(const fs::path& dir, int mb) {
#ifdef _WIN32
  (void)dir, (void)mb;
  std::fprintf(stderr, "merge_bench: the flood runs on POSIX systems\n");
  return 2;
#else
  fs::create_directories(dir / "bin");
  const fs::path tool = dir / "bin" / "ffmpeg";
  // The count is built as text: 64 becomes 64000000 bytes per stream. The error stream is written
  // in the background, and wait holds the exit until it is done. Exit status 1 makes the run a
  // failed one, so the box title is printed rather than checked.
  std::ofstream(tool) << "#!/bin/sh\nhead -c " << mb << "000000 /dev/zero | tr '\\0' e >&2 &\n"
                      << "head -c " << mb << "000000 /dev/zero | tr '\\0' o\nwait\nexit 1\n";
  ::chmod(tool.c_str(), 0755);
  ::setenv("PATH", ((dir / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
  std::ofstream(dir / "a.m4a") << "a";
  std::ofstream(dir / "v.mp4") << "v";
  Window window(dir);
  // The high-water mark never falls by itself, so a reading after the merge still shows a peak
  // that has since been freed. Taking the base once the window exists keeps its start-up out of
  // the growth.
  const long base = bench::status_kb(0, "VmHWM");
  const auto t0 = bench::Clock::now();
  const std::string box =
      window.merge((dir / "a.m4a").string(), (dir / "v.mp4").string(), dir.string());
  const double wall = std::chrono::duration<double, std::milli>(bench::Clock::now() - t0).count();
  const long peak = bench::status_kb(0, "VmHWM");
  std::printf("A tool writing %d MB to each of its two streams at once (box: %s)\n", mb,
              box.c_str());
  bench::row("drained and reported in", wall, "ms", "no stall");
  bench::row("peak memory before the merge", base / 1024.0, "MiB", "");
  bench::row("peak memory during the merge", peak / 1024.0, "MiB", "");
  // The tool writes mb to each of two streams, hence the doubling: with 50, a growth of 102400 kB
  // is 100 MiB over 100 MB, shown as 1.00.
  bench::row("growth per MB written by the tool", (peak - base) / 1024.0 / (2.0 * mb), "MiB", "");
  return 0;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  tk::init_library(argv[0]);
  // All three arguments are required in every mode, even for media, which ignores the number.
  if (argc != 4) {
    std::fprintf(stderr, "usage: merge_bench merge|flood DIR N\n");
    return 2;
  }
  try {
    const std::string mode = argv[1];
    if (mode == "merge") return merge_mode(argv[2], std::atoi(argv[3]));
    if (mode == "flood") return flood_mode(argv[2], std::atoi(argv[3]));
    if (mode == "media") {
      make_media(argv[2]);
      return 0;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "merge_bench: %s\n", e.what());
    return 1;
  }
  // Reached only when the mode is none of the three.
  return 2;
}
