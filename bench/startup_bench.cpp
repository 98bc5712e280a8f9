// Start-up: the whole process from exec until its window is mapped, and its resident memory then,
// interleaved with the toolkit's floor (wish building the same window) and, where given, with an
// earlier release of the program. Then the CPU the window uses while left alone.
#include <X11/Xlib.h>

#include <string>
#include <thread>

#include "bench_util.hpp"

namespace {

struct Sample {
  double ms = 0;
  double rss_mb = 0;
  pid_t pid = -1;
};

// The window's title as the window manager reads it (_NET_WM_NAME, else WM_NAME); "" when none.
std::string title_of(Display* dpy, Window w) {
  const Atom net_name = XInternAtom(dpy, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(dpy, w, net_name, 0, 1024, False, utf8, &type, &format, &n, &after,
                         &data) == Success &&
      data) {
    title.assign(reinterpret_cast<char*>(data), n);
    XFree(data);
  }
  if (title.empty()) {
    char* name = nullptr;
    if (XFetchName(dpy, w, &name) && name) {
      title = name;
      XFree(name);
    }
  }
  return title;
}

// Starts the program and waits until its window is mapped on the root window: the first
// top-level window whose title is the program's (Wine maps helper windows of its own too).
Sample start_until_mapped(Display* dpy, const std::vector<std::string>& args) {
  XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
  XSync(dpy, True);  // drop events from earlier runs
  Sample s;
  const auto t0 = bench::Clock::now();
  s.pid = bench::spawn(args);
  if (s.pid < 0) return s;
  for (;;) {
    XEvent ev;
    XNextEvent(dpy, &ev);
    if (ev.type == MapNotify && ev.xmap.event == DefaultRootWindow(dpy) &&
        title_of(dpy, ev.xmap.window).rfind("Vantrel - ", 0) == 0)
      break;
  }
  s.ms = std::chrono::duration<double, std::milli>(bench::Clock::now() - t0).count();
  s.rss_mb = static_cast<double>(bench::status_kb(s.pid, "VmRSS")) / 1024.0;
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  // startup_bench ROUNDS --app COMMAND... --reference COMMAND... [--earlier COMMAND...]
  //                      [--no-idle]
  // The commands run as they are: the program itself, or Wine running the Windows build.
  std::vector<std::string> app_cmd, reference, earlier;
  std::vector<std::string>* into = nullptr;
  bool idle_check = true;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--app") {
      into = &app_cmd;
    } else if (a == "--reference") {
      into = &reference;
    } else if (a == "--earlier") {
      into = &earlier;
    } else if (a == "--no-idle") {
      idle_check = false;
    } else if (into) {
      into->push_back(a);
    }
  }
  if (argc < 2 || app_cmd.empty() || reference.empty()) {
    std::fprintf(
        stderr,
        "usage: startup_bench ROUNDS --app COMMAND... --reference COMMAND... [--no-idle]\n");
    return 2;
  }
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "startup_bench: no display\n");
    return 1;
  }
  const int rounds = std::atoi(argv[1]);
  std::vector<double> app_ms, app_mb, ref_ms, ref_mb, old_ms, old_mb;
  for (int i = 0; i < rounds + 1; ++i) {
    // Interleaved, so that drift of the machine hits all alike; the first round warms caches.
    const Sample app = start_until_mapped(dpy, app_cmd);
    bench::stop(app.pid);
    const Sample ref = start_until_mapped(dpy, reference);
    bench::stop(ref.pid);
    Sample old;
    if (!earlier.empty()) {
      old = start_until_mapped(dpy, earlier);
      bench::stop(old.pid);
    }
    if (i == 0) continue;
    app_ms.push_back(app.ms), app_mb.push_back(app.rss_mb);
    ref_ms.push_back(ref.ms), ref_mb.push_back(ref.rss_mb);
    old_ms.push_back(old.ms), old_mb.push_back(old.rss_mb);
  }
  std::printf("Start-up, median of %d interleaved runs\n", rounds);
  bench::row("program: exec to window mapped", bench::median(app_ms), "ms", "");
  bench::row("toolkit shell, same window: exec to mapped", bench::median(ref_ms), "ms", "");
  bench::row("ratio of times", bench::median(app_ms) / bench::median(ref_ms), "x",
             "target <= 1.05");
  bench::row("program: resident memory when mapped", bench::median(app_mb), "MiB", "");
  bench::row("toolkit shell, same window: resident memory", bench::median(ref_mb), "MiB", "");
  bench::row("ratio of memory", bench::median(app_mb) / bench::median(ref_mb), "x",
             "target <= 1.10");
  if (!earlier.empty()) {
    bench::row("earlier release: exec to window mapped", bench::median(old_ms), "ms", "");
    bench::row("earlier release: ratio of times to the toolkit shell",
               bench::median(old_ms) / bench::median(ref_ms), "x", "");
    bench::row("program against the earlier release: ratio of times",
               bench::median(app_ms) / bench::median(old_ms), "x", "target <= 1.05");
    bench::row("earlier release: resident memory when mapped", bench::median(old_mb), "MiB", "");
    bench::row("earlier release: ratio of memory to the toolkit shell",
               bench::median(old_mb) / bench::median(ref_mb), "x", "");
    bench::row("program against the earlier release: ratio of memory",
               bench::median(app_mb) / bench::median(old_mb), "x", "target <= 1.05");
  }

  if (!idle_check) {
    XCloseDisplay(dpy);
    return 0;
  }
  const Sample idle = start_until_mapped(dpy, app_cmd);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const double before = bench::cpu_ms(idle.pid);
  std::this_thread::sleep_for(std::chrono::seconds(10));
  const double used = bench::cpu_ms(idle.pid) - before;
  bench::stop(idle.pid);
  std::printf("Idle window\n");
  bench::row("CPU used in 10 s alone", used, "ms", "target: none measurable (< 1 tick = 10 ms)");
  XCloseDisplay(dpy);
  return 0;
}
