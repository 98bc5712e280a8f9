// Start-up: the whole process from exec until its window is mapped, and its resident memory then,
// interleaved with the toolkit's floor (wish building the same window) and, where given, with
// another build of the program (an earlier release, or the program built on the system's shared
// Tcl/Tk). Memory is read twice: when the window is first mapped, and once it has settled (the
// first moment after the map when three samples 250 ms apart are equal), with the proportional
// set size beside it. Processes map their windows at different points of their start, so the
// settled figure is the one that says what a machine holds. Then the CPU the window uses while
// left alone.
#include <X11/Xlib.h>

#include <string>
#include <thread>

#include "bench_util.hpp"

namespace {

struct Sample {
  double ms = 0;
  double rss_mb = 0;
  double settled_rss_mb = 0, settled_pss_mb = 0;
  pid_t pid = -1;
};

// Waits, after the map, until three samples of the resident memory 250 ms apart are equal (ten
// seconds at most), and records it and the proportional set size then.
void settle(Sample& s) {
  long last = -1;
  int same = 0;
  for (int i = 0; i < 40 && same < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    const long now = bench::status_kb(s.pid, "VmRSS");
    same = now == last ? same + 1 : 0;
    last = now;
  }
  s.settled_rss_mb = static_cast<double>(last) / 1024.0;
  s.settled_pss_mb = static_cast<double>(bench::smaps_kb(s.pid, "Pss")) / 1024.0;
}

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
  settle(s);
  return s;
}

struct Figures {
  std::vector<double> ms, mb, settled_mb, settled_pss_mb;
  void add(const Sample& s) {
    ms.push_back(s.ms), mb.push_back(s.rss_mb);
    settled_mb.push_back(s.settled_rss_mb), settled_pss_mb.push_back(s.settled_pss_mb);
  }
  double time() const { return bench::median(ms); }
  double first_map() const { return bench::median(mb); }
  double settled() const { return bench::median(settled_mb); }
  double settled_pss() const { return bench::median(settled_pss_mb); }
};

void memory_rows(const std::string& who, const Figures& f) {
  bench::row((who + ": resident memory when mapped").c_str(), f.first_map(), "MiB", "");
  bench::row((who + ": resident memory settled").c_str(), f.settled(), "MiB", "");
  bench::row((who + ": proportional set size settled").c_str(), f.settled_pss(), "MiB", "");
}

}  // namespace

int main(int argc, char** argv) {
  // startup_bench ROUNDS --app COMMAND... --reference COMMAND...
  //                      [--other LABEL TARGET COMMAND...] [--no-idle]
  // The commands run as they are: the program itself, or Wine running the Windows build. The
  // other build is named by LABEL ("earlier release", "shared Tcl/Tk build"), and TARGET is the
  // most its start-up time ratio (the program's to the other's) may be.
  std::vector<std::string> app_cmd, reference, other;
  std::string other_label, other_target;
  std::vector<std::string>* into = nullptr;
  bool idle_check = true;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--app") {
      into = &app_cmd;
    } else if (a == "--reference") {
      into = &reference;
    } else if (a == "--other" && i + 2 < argc) {
      other_label = argv[++i];
      other_target = argv[++i];
      into = &other;
    } else if (a == "--no-idle") {
      idle_check = false;
    } else if (into) {
      into->push_back(a);
    }
  }
  if (argc < 2 || app_cmd.empty() || reference.empty()) {
    std::fprintf(stderr,
                 "usage: startup_bench ROUNDS --app COMMAND... --reference COMMAND... "
                 "[--other LABEL TARGET COMMAND...] [--no-idle]\n");
    return 2;
  }
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "startup_bench: no display\n");
    return 1;
  }
  const int rounds = std::atoi(argv[1]);
  Figures app, ref, old;
  for (int i = 0; i < rounds + 1; ++i) {
    // Interleaved, so that drift of the machine hits all alike; the first round warms caches.
    const Sample a = start_until_mapped(dpy, app_cmd);
    bench::stop(a.pid);
    const Sample r = start_until_mapped(dpy, reference);
    bench::stop(r.pid);
    Sample o;
    if (!other.empty()) {
      o = start_until_mapped(dpy, other);
      bench::stop(o.pid);
    }
    if (i == 0) continue;
    app.add(a), ref.add(r);
    if (!other.empty()) old.add(o);
  }
  std::printf("Start-up, median of %d interleaved runs\n", rounds);
  bench::row("program: exec to window mapped", app.time(), "ms", "");
  bench::row("toolkit shell, same window: exec to mapped", ref.time(), "ms", "");
  bench::row("ratio of times", app.time() / ref.time(), "x", "target <= 1.05");
  memory_rows("program", app);
  memory_rows("toolkit shell, same window", ref);
  bench::row("ratio of memory when mapped", app.first_map() / ref.first_map(), "x", "");
  bench::row("ratio of memory settled", app.settled() / ref.settled(), "x", "target <= 1.10");
  bench::row("ratio of proportional set sizes settled", app.settled_pss() / ref.settled_pss(), "x",
             "");
  if (!other.empty()) {
    const std::string target = "target <= " + other_target;
    bench::row((other_label + ": exec to window mapped").c_str(), old.time(), "ms", "");
    bench::row((other_label + ": ratio of times to the toolkit shell").c_str(),
               old.time() / ref.time(), "x", "");
    bench::row(("program against the " + other_label + ": ratio of times").c_str(),
               app.time() / old.time(), "x", target.c_str());
    memory_rows(other_label, old);
    bench::row(("program against the " + other_label + ": ratio of memory settled").c_str(),
               app.settled() / old.settled(), "x", "");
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
