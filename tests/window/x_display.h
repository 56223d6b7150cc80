#pragma once

// A real window for a test: an X server of its own (Xvfb) whose screen the
// test reads back, the program started in it, keys typed with xdotool, and
// the window closed as a desktop closes it. Each piece says when it cannot
// be had, so that a machine without Xvfb or xdotool skips these tests with
// a reason instead of failing them.

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/run_morva.h"
#include "support/temp_dir.h"

namespace morva::testing {

inline bool OnPath(const char* program) {
  const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// Waits up to `limit` for `done`, trying again every 50 ms.
inline bool Eventually(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto give_up = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// Colours as 0xRRGGBB, row by row.
struct ScreenShot {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// A box of pixels: left, top, width, height.
struct Box {
  int x = 0, y = 0, w = 0, h = 0;
};

// The smallest box around the pixels within `within` that are not black.
inline Box LitBox(const ScreenShot& shot, const Box& within) {
  int x0 = within.x + within.w, y0 = within.y + within.h, x1 = -1, y1 = -1;
  for (int y = within.y; y < within.y + within.h; ++y) {
    for (int x = within.x; x < within.x + within.w; ++x) {
      if (shot.At(x, y) == 0) continue;
      x0 = std::min(x0, x);
      y0 = std::min(y0, y);
      x1 = std::max(x1, x);
      y1 = std::max(y1, y);
    }
  }
  if (x1 < 0) return {};
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// Xvfb on a display of its own choosing, 1920x1080 in true colour, its
// screen kept in a file (an X window dump) that the test reads.
class XServer {
 public:
  // Why there is no server, or nothing.
  static std::optional<std::string> Missing() {
    for (const char* tool : {"Xvfb", "xdotool", "xprop"}) {
      if (!OnPath(tool))
        return std::string(tool) + " is not installed (scripts/deps.sh installs it)";
    }
    return std::nullopt;
  }

  explicit XServer(const std::filesystem::path& screen_dir) : screen_dir_(screen_dir) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
      const std::string fd = std::to_string(ready[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-fbdir",
               screen_dir.c_str(), "-nolisten", "tcp", "-br", "-noreset", nullptr);
      _exit(127);
    }
    ::close(ready[1]);
    std::string number;
    pollfd wait{ready[0], POLLIN, 0};
    char c = 0;
    while (::poll(&wait, 1, 10000) == 1 && ::read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(ready[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~XServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // Empty when the server did not start.
  const std::string& Display() const { return display_; }

  // Runs xdotool (or another X client) on this display; its output.
  std::string Run(const std::string& command) const {
    const std::string line = "DISPLAY=" + display_ + " " + command + " 2>/dev/null";
    std::string out;
    if (FILE* pipe = ::popen(line.c_str(), "r")) {
      char buffer[4096];
      for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
      ::pclose(pipe);
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

  // The screen as it is now.
  ScreenShot Shot() const {
    const std::string file = ReadFile(screen_dir_ / "Xvfb_screen0");
    const std::vector<unsigned char> d(file.begin(), file.end());
    ScreenShot shot;
    if (d.size() < 100) return shot;
    const auto field = [&d](int i) {
      const std::size_t at = static_cast<std::size_t>(i) * 4;
      return static_cast<std::uint32_t>(d[at] << 24 | d[at + 1] << 16 | d[at + 2] << 8 | d[at + 3]);
    };
    // The window dump's header: its size, then the picture's format.
    const std::uint32_t header = field(0), width = field(4), height = field(5);
    const std::uint32_t bits = field(11), line = field(12), colours = field(19);
    if (bits != 32) return shot;
    const std::size_t start = header + static_cast<std::size_t>(colours) * 12;
    if (d.size() < start + static_cast<std::size_t>(line) * height) return shot;
    shot.width = static_cast<int>(width);
    shot.height = static_cast<int>(height);
    shot.pixels.resize(static_cast<std::size_t>(width) * height);
    for (std::uint32_t y = 0; y < height; ++y) {
      const unsigned char* row = d.data() + start + static_cast<std::size_t>(y) * line;
      for (std::uint32_t x = 0; x < width; ++x) {
        const unsigned char* p = row + 4 * x;  // blue, green, red, unused
        shot.pixels[y * width + x] = static_cast<std::uint32_t>(p[2] << 16 | p[1] << 8 | p[0]);
      }
    }
    return shot;
  }

  // Asks the window to close as a desktop's close button does (the
  // WM_DELETE_WINDOW message). False when the X library cannot be had.
  bool CloseWindow(unsigned long window) const {
    void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!x11) return false;
    const auto open = reinterpret_cast<decltype(&::XOpenDisplay)>(::dlsym(x11, "XOpenDisplay"));
    const auto atom = reinterpret_cast<decltype(&::XInternAtom)>(::dlsym(x11, "XInternAtom"));
    const auto send = reinterpret_cast<decltype(&::XSendEvent)>(::dlsym(x11, "XSendEvent"));
    const auto flush = reinterpret_cast<decltype(&::XFlush)>(::dlsym(x11, "XFlush"));
    const auto close = reinterpret_cast<decltype(&::XCloseDisplay)>(::dlsym(x11, "XCloseDisplay"));
    bool sent = false;
    if (open && atom && send && flush && close) {
      if (::Display* display = open(display_.c_str())) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = atom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(atom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        sent = send(display, window, False, NoEventMask, &event) != 0;
        flush(display);
        close(display);
      }
    }
    ::dlclose(x11);
    return sent;
  }

 private:
  std::filesystem::path screen_dir_;
  pid_t pid_ = -1;
  std::string display_;
};

// The program running in a window on a test's X server, in a folder of the
// test's, its bell sounding into a file (SDL's disk sound driver).
class WindowedMorva {
 public:
  // `environment` holds "NAME=VALUE" entries to set and bare names to
  // remove, after the window's own.
  WindowedMorva(const XServer& x, const std::filesystem::path& dir,
                const std::vector<std::string>& args,
                const std::vector<std::string>& environment = {})
      : x_(x), sound_(dir / "bell.raw") {
    std::vector<std::string> settings = {"DISPLAY=" + x.Display(), "WAYLAND_DISPLAY",
                                         "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=disk",
                                         "SDL_DISKAUDIOFILE=" + sound_.string()};
    settings.insert(settings.end(), environment.begin(), environment.end());
    pid_ = StartMorva(dir, args, settings);
    // The window is named before it is mapped, and keys sent to a window
    // that is not yet on the screen are lost: wait until it shows its first
    // picture and has the keyboard's focus.
    unsigned long found = 0;
    Eventually([&] {
      const std::string listed = x_.Run("xdotool search --onlyvisible --name '^MORVA'");
      if (listed.empty()) return false;
      found = std::stoul(listed.substr(0, listed.find('\n')));
      return true;
    });
    if (found == 0) return;
    const std::string id = std::to_string(found);
    const bool ready = Eventually([&] {
      x_.Run("xdotool windowfocus --sync " + id);
      if (x_.Run("xdotool getwindowfocus") != id) return false;
      window_ = found;
      return LitBox(x_.Shot(), Geometry()).w > 0;
    });
    if (!ready) window_ = 0;
  }
  ~WindowedMorva() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  WindowedMorva(const WindowedMorva&) = delete;
  WindowedMorva& operator=(const WindowedMorva&) = delete;

  // 0 until the window is there.
  unsigned long Window() const { return window_; }
  pid_t Pid() const { return pid_; }
  std::string Id() const { return std::to_string(window_); }

  void Keys(const std::string& keys) const { x_.Run("xdotool key --delay 40 " + keys); }
  std::string Title() const { return x_.Run("xdotool getwindowname " + Id()); }
  bool TitleBecomes(const std::string& want) const {
    return Eventually([&] { return Title() == want; });
  }
  // Where the window is on the screen.
  Box Geometry() const {
    const std::string said = x_.Run("xdotool getwindowgeometry --shell " + Id());
    Box box;
    const auto value = [&said](const std::string& name) {
      const std::size_t at = said.find(name + "=");
      return at == std::string::npos ? 0 : std::stoi(said.substr(at + name.size() + 1));
    };
    box.x = value("X");
    box.y = value("Y");
    box.w = value("WIDTH");
    box.h = value("HEIGHT");
    return box;
  }

  // The exit status once the program has ended within `limit`, or -1.
  int ExitStatus(std::chrono::milliseconds limit) {
    int status = -1;
    Eventually(
        [&] {
          int s = 0;
          if (::waitpid(pid_, &s, WNOHANG) != pid_) return false;
          exited_ = true;
          status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
          return true;
        },
        limit);
    return status;
  }

  // The bell's sound as 16-bit samples at 44100 Hz.
  std::vector<std::int16_t> Sound() const {
    const std::string bytes = ReadFile(sound_);
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
      samples[i] = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                             static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    }
    return samples;
  }

 private:
  const XServer& x_;
  std::filesystem::path sound_;
  pid_t pid_ = -1;
  bool exited_ = false;
  unsigned long window_ = 0;
};

}  // namespace morva::testing
