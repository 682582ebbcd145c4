// Start-up as an operator meets it: the real program started as a fresh
// process on an empty data root, under an X server of this benchmark's own,
// timed from the start of the process to its main window being mapped and
// to it turning opaque (the end of the start-up sequence; target: under
// 0.3 s). Each launch is followed by a bare Qt window of the same size
// started the same way, so that the mapped time can be set against what any
// Qt program needs on this machine at this moment (target: no more than 3
// times). Times are taken from the X server's events as they arrive, not by
// polling. Figures are medians of fresh launches; run on an idle machine.
//
//   bench_startup_process [--program=PATH] [benchmark flags]
// PATH defaults to the rivezu50 built beside this benchmark.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::string gProgram = RIVEZU50_PROGRAM;
std::string gSelf;
const char* const kMainTitle = "Rivezu50 - Redad AG";
const char* const kBareTitle = "bare window";

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string s(*e);
    const std::string name = s.substr(0, s.find('='));
    bool replaced = false;
    for (const std::string& x : extraEnv) replaced |= x.substr(0, x.find('=')) == name;
    if (!replaced && name != "WAYLAND_DISPLAY") env.push_back(s);
  }
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0].c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  return pid;
}

// Ends a child: terminated first, killed when it does not end within 5 s.
void stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 500; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// An X server of our own on a free display number, with our connection.
struct XServer {
  pid_t pid = -1;
  std::string display;
  xcb_connection_t* c = nullptr;
  xcb_window_t root = 0;
  xcb_atom_t netWmName = 0, utf8 = 0, opacity = 0;

  bool start() {
    std::mt19937 rng(std::random_device{}());
    for (int attempt = 0; attempt < 20 && !c; ++attempt) {
      const int n = 200 + int(rng() % 700);
      if (access(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), F_OK) == 0) continue;
      display = ":" + std::to_string(n);
      pid = spawn({"/usr/bin/Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-dpi", "96",
                   "-noreset"},
                  {});
      for (int i = 0; i < 200 && pid > 0; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
          pid = -1;
          break;
        }
        xcb_connection_t* conn = xcb_connect(display.c_str(), nullptr);
        if (!xcb_connection_has_error(conn)) {
          c = conn;
          break;
        }
        xcb_disconnect(conn);
        usleep(50000);
      }
      if (!c) stop(pid), pid = -1;
    }
    if (!c) return false;
    root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    netWmName = atom("_NET_WM_NAME");
    utf8 = atom("UTF8_STRING");
    opacity = atom("_NET_WM_WINDOW_OPACITY");
    xcb_flush(c);
    return true;
  }
  ~XServer() {
    if (c) xcb_disconnect(c);
    stop(pid);
  }
  xcb_atom_t atom(const char* name) {
    auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : 0;
    free(r);
    return a;
  }
  // The property's bytes; found false when the window does not have it.
  std::string property(xcb_window_t w, xcb_atom_t prop, xcb_atom_t type, bool* found = nullptr) {
    auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, type, 0, 1024), nullptr);
    std::string out;
    if (r && r->type != XCB_NONE) out.assign(static_cast<const char*>(xcb_get_property_value(r)),
                                             size_t(xcb_get_property_value_length(r)));
    if (found) *found = r && r->type != XCB_NONE;
    free(r);
    return out;
  }
  std::string title(xcb_window_t w) {
    std::string t = property(w, netWmName, utf8);
    return t.empty() ? property(w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING) : t;
  }
  // Opaque: no opacity property, or full opacity.
  bool opaque(xcb_window_t w) {
    bool found = false;
    const std::string v = property(w, opacity, XCB_ATOM_CARDINAL, &found);
    if (!found) return true;
    uint32_t value = 0;
    if (v.size() >= 4) std::memcpy(&value, v.data(), 4);
    return value == 0xFFFFFFFFu;
  }
  void drain() {
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) free(e);
  }
};

struct Launch {
  double mappedMs = -1, opaqueMs = -1;
  int width = 0, height = 0;
};

// Starts the program and follows the server's events until the window with
// the title is mapped (and opaque, with waitOpaque) or the time is up.
Launch launch(XServer& x, const std::vector<std::string>& args, const std::vector<std::string>& env,
              const char* title, bool waitOpaque) {
  Launch l;
  x.drain();
  const Clock::time_point t0 = Clock::now();
  const pid_t pid = spawn(args, env);
  if (pid <= 0) return l;
  xcb_window_t target = 0;
  const int fd = xcb_get_file_descriptor(x.c);
  while (msSince(t0) < 30000 && (l.mappedMs < 0 || (waitOpaque && l.opaqueMs < 0))) {
    xcb_generic_event_t* e = xcb_poll_for_event(x.c);
    if (!e) {
      if (xcb_connection_has_error(x.c)) break;
      pollfd p{fd, POLLIN, 0};
      poll(&p, 1, 50);
      continue;
    }
    const uint8_t type = e->response_type & 0x7F;
    if (type == XCB_CREATE_NOTIFY) {
      // Property changes of every new top-level window, to see the opacity change.
      const auto* ev = reinterpret_cast<xcb_create_notify_event_t*>(e);
      const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
      xcb_change_window_attributes(x.c, ev->window, XCB_CW_EVENT_MASK, &mask);
      xcb_flush(x.c);
    } else if (type == XCB_MAP_NOTIFY && !target) {
      const auto* ev = reinterpret_cast<xcb_map_notify_event_t*>(e);
      const Clock::time_point seen = Clock::now();
      if (x.title(ev->window).rfind(title, 0) == 0) {
        target = ev->window;
        l.mappedMs = std::chrono::duration<double, std::milli>(seen - t0).count();
        if (auto* g = xcb_get_geometry_reply(x.c, xcb_get_geometry(x.c, target), nullptr)) {
          l.width = g->width, l.height = g->height;
          free(g);
        }
        if (waitOpaque && x.opaque(target)) l.opaqueMs = msSince(t0);
      }
    } else if (type == XCB_PROPERTY_NOTIFY && target) {
      const auto* ev = reinterpret_cast<xcb_property_notify_event_t*>(e);
      if (ev->window == target && ev->atom == x.opacity && x.opaque(target)) l.opaqueMs = msSince(t0);
    }
    free(e);
  }
  stop(pid);
  return l;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void BM_FreshProcessStartup(benchmark::State& state) {
  XServer x;
  if (!x.start()) {
    state.SkipWithError("no X server");
    return;
  }
  std::vector<double> mapped, opaque, bare;
  for (auto _ : state) {
    // An empty data root whose online services reach only a closed port here.
    QTemporaryDir home, runtime;
    QDir().mkpath(home.path() + QStringLiteral("/CONFIG"));
    QFile settings(home.path() + QStringLiteral("/CONFIG/Settings.ini"));
    if (!settings.open(QIODevice::WriteOnly) ||
        settings.write("FtpHost=127.0.0.1\r\nFtpPort=9\r\nInternetHosts=127.0.0.1:9\r\n") < 0) {
      state.SkipWithError("data root not written");
      break;
    }
    settings.close();
    const std::vector<std::string> env = {"DISPLAY=" + x.display, "QT_QPA_PLATFORM=xcb", "LANG=de_DE.UTF-8",
                                          "RIVEZU50_HOME=" + home.path().toStdString(),
                                          "XDG_RUNTIME_DIR=" + runtime.path().toStdString()};
    const Launch real = launch(x, {gProgram}, env, kMainTitle, true);
    if (real.mappedMs < 0 || real.opaqueMs < 0) {
      state.SkipWithError("the main window did not turn opaque");
      break;
    }
    const Launch plain = launch(x, {gSelf, "--bare-window", std::to_string(real.width), std::to_string(real.height)},
                                env, kBareTitle, false);
    if (plain.mappedMs < 0) {
      state.SkipWithError("the bare window did not map");
      break;
    }
    state.SetIterationTime(real.opaqueMs / 1000);
    mapped.push_back(real.mappedMs);
    opaque.push_back(real.opaqueMs);
    bare.push_back(plain.mappedMs);
  }
  if (opaque.empty()) return;
  state.counters["opaque_ms"] = median(opaque);
  state.counters["opaque_max_ms"] = *std::max_element(opaque.begin(), opaque.end());
  state.counters["mapped_ms"] = median(mapped);
  state.counters["bare_mapped_ms"] = median(bare);
  state.counters["x_bare"] = median(bare) > 0 ? median(mapped) / median(bare) : 0;
}
BENCHMARK(BM_FreshProcessStartup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

int bareWindow(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget w;
  w.setWindowTitle(QString::fromLatin1(kBareTitle));
  w.resize(std::atoi(argv[2]), std::atoi(argv[3]));
  w.show();
  return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "--bare-window") == 0) return bareWindow(argc, argv);
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  gSelf = n > 0 ? std::string(self, size_t(n)) : std::string(argv[0]);
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--program=", 10) == 0) gProgram = argv[i] + 10;
    else rest.push_back(argv[i]);
  }
  int count = int(rest.size());
  benchmark::Initialize(&count, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
