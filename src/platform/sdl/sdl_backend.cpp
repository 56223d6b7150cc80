// The SDL2 window backend: shows the video memory in a window and turns
// keyboard events into the program's key codes.

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/cp437_utf8.h"
#include "platform/palette.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/window.h"

// Under the address sanitizer SDL is left loaded at exit: SDL_Quit unloads
// the display drivers it opened, and their few cached allocations would then
// be reported as leaks of ours. The desktop's message bus library keeps one
// buffer for good.
#if defined(__SANITIZE_ADDRESS__)
#define MORVA_ASAN 1
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}
extern "C" const char* __lsan_default_options() {
  return "print_suppressions=0";
}
#endif

namespace morva {

namespace {

constexpr int kWidth = GraphicsScreen::kWidth;
constexpr int kHeight = GraphicsScreen::kHeight;
// The PC keyboard buffer held a handful of keys; more than this waiting are
// dropped rather than piling up while the program is busy.
constexpr std::size_t kMaxQueuedKeys = 64;
// The text cursor is on for this long, then off for as long (about 2 Hz).
constexpr Uint64 kBlinkHalfPeriodMs = 250;
// How long a poll that finds no key waits for one.
constexpr int kPollWaitMs = 10;

static_assert(sizeof(Cell) == 2, "cells are compared as bytes");

// Keeps the standard error quiet while it lives. The display libraries that
// SDL tries in turn print their own complaints (a Wayland library, for one,
// when the runtime folder is not set); the program says what went wrong in
// its own one line instead.
class QuietStandardError {
 public:
  QuietStandardError() {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
    if (null >= 0) ::close(null);
  }
  ~QuietStandardError() {
    std::fflush(stderr);
    if (saved_ < 0) return;
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_ = -1;
};

std::string SdlError(const char* what) {
  return std::string(what) + ": " + SDL_GetError();
}

class SdlBackend final : public Backend {
 public:
  SdlBackend() = default;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  ~SdlBackend() override {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
#ifndef MORVA_ASAN
    SDL_Quit();
#endif
  }

  bool Open(const WindowOptions& options, std::string& error);

  void Present(const Video& video) override;
  KeyCode PollKey() override;
  double TimeOfDay() override;
  void Pause(double seconds) override;
  DateTime Now() override;
  void Bell() override {
    std::fputs("\a", stderr);
    std::fflush(stderr);
  }

 private:
  void Handle(const SDL_Event& event);
  void Queue(KeyCode code) {
    if (keys_.size() < kMaxQueuedKeys) keys_.push_back(code);
  }
  void ToggleFullscreen();
  // True when the video differs from what the window shows; remembers it.
  bool TakeVideo(const Video& video);
  void Show();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  std::deque<KeyCode> keys_;
  bool closed_ = false;
  bool dirty_ = true;  // the window needs drawing whatever the video holds

  // What the window shows now: the video memory it was drawn from, and the
  // cursor (row 0 when none is drawn).
  int shown_mode_ = -1;
  TextScreen::Page shown_text_{};
  std::vector<std::uint8_t> shown_pixels_;
  int shown_background_ = -1;
  int cursor_row_ = 0;
  int cursor_column_ = 0;
  std::vector<std::uint32_t> picture_;  // the video rendered, cursor not included
  std::vector<std::uint32_t> frame_;    // what goes to the texture
};

bool SdlBackend::Open(const WindowOptions& options, std::string& error) {
  int started = 0;
  {
    const QuietStandardError quiet;
    started = SDL_Init(SDL_INIT_VIDEO);
  }
  if (started != 0) {
    error = SdlError("no display available");
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0)) {
    error = std::string("no display available: the video driver '") + driver +
            "' shows nothing (use --headless for sessions without a window)";
    return false;
  }
  SDL_EnableScreenSaver();
  const int logical_height = options.aspect_4_3 ? 480 : kHeight;
  // A window larger than the desktop would hide its lower rows: take the
  // largest whole number up to the one asked for that fits.
  int scale = std::clamp(options.scale, 1, 8);
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    while (scale > 1 && (kWidth * scale > usable.w || logical_height * scale > usable.h)) --scale;
  }
  // Whole-number enlargement keeps every pixel square and sharp; the 4:3
  // stretch cannot, so it is smoothed instead.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, options.aspect_4_3 ? "linear" : "nearest");
  Uint32 flags = SDL_WINDOW_RESIZABLE;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow("MORVA", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kWidth * scale, logical_height * scale, flags);
  if (!window_) {
    error = SdlError("cannot open the window");
    return false;
  }
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) {
    error = SdlError("cannot draw in the window");
    return false;
  }
  SDL_RenderSetLogicalSize(renderer_, kWidth, logical_height);
  if (!options.aspect_4_3) SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                               kWidth, kHeight);
  if (!texture_) {
    error = SdlError("cannot draw in the window");
    return false;
  }
  SDL_StartTextInput();
  return true;
}

bool SdlBackend::TakeVideo(const Video& video) {
  bool changed = video.Mode() != shown_mode_;
  shown_mode_ = video.Mode();
  if (video.InGraphicsMode()) {
    const GraphicsScreen& g = video.Graphics();
    if (changed || g.DisplayBackground() != shown_background_ ||
        shown_pixels_.size() != g.Pixels().size() ||
        std::memcmp(shown_pixels_.data(), g.Pixels().data(), shown_pixels_.size()) != 0) {
      changed = true;
      shown_pixels_ = g.Pixels();
      shown_background_ = g.DisplayBackground();
    }
  } else {
    const TextScreen::Page& page = video.Text().Visible();
    if (changed || std::memcmp(shown_text_.data(), page.data(), sizeof(page)) != 0) {
      changed = true;
      shown_text_ = page;
    }
  }
  return changed;
}

void SdlBackend::Present(const Video& video) {
  if (TakeVideo(video)) {
    picture_ = RenderPicture(video);
    dirty_ = true;
  }
  int row = 0;
  int column = 0;
  const TextScreen& text = video.Text();
  const bool blink_on = (SDL_GetTicks64() / kBlinkHalfPeriodMs) % 2 == 0;
  if (!video.InGraphicsMode() && text.CursorVisible() && blink_on) {
    row = std::clamp(text.Row(), 1, TextScreen::kRows);
    column = std::clamp(text.Column(), 1, TextScreen::kColumns);
  }
  if (row != cursor_row_ || column != cursor_column_) dirty_ = true;
  cursor_row_ = row;
  cursor_column_ = column;
  if (dirty_) Show();
}

void SdlBackend::Show() {
  frame_ = picture_;
  if (cursor_row_ > 0) {
    // An underline over the cell's two lowest lines, in its foreground.
    const Cell& cell = shown_text_[(cursor_row_ - 1) * TextScreen::kColumns + cursor_column_ - 1];
    const std::uint32_t colour = kEgaPalette[AttributeForeground(cell.attr)];
    const int x0 = (cursor_column_ - 1) * GraphicsScreen::kCellWidth;
    for (int y = cursor_row_ * GraphicsScreen::kCellHeight - 2;
         y < cursor_row_ * GraphicsScreen::kCellHeight; ++y) {
      std::fill_n(frame_.begin() + y * kWidth + x0, GraphicsScreen::kCellWidth, colour);
    }
  }
  SDL_UpdateTexture(texture_, nullptr, frame_.data(), kWidth * 4);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
  dirty_ = false;
}

void SdlBackend::ToggleFullscreen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  dirty_ = true;
}

void SdlBackend::Handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      closed_ = true;
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) closed_ = true;
      dirty_ = true;
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      dirty_ = true;
      break;
    case SDL_KEYDOWN: {
      const SDL_Keysym& keysym = event.key.keysym;
      const bool enter = keysym.sym == SDLK_RETURN || keysym.sym == SDLK_KP_ENTER;
      if (enter && (keysym.mod & KMOD_ALT)) {
        if (!event.key.repeat) ToggleFullscreen();
        break;
      }
      if (std::optional<KeyCode> code = KeyOfKeyDown(keysym.sym, keysym.mod)) Queue(*code);
      break;
    }
    case SDL_TEXTINPUT:
      if (std::optional<std::string> typed = Utf8ToCp437(event.text.text, true)) {
        for (char c : *typed) Queue(static_cast<unsigned char>(c));
      }
      break;
    default:
      break;
  }
}

KeyCode SdlBackend::PollKey() {
  SDL_Event event;
  while (keys_.empty() && !closed_ && SDL_PollEvent(&event)) Handle(event);
  if (keys_.empty() && !closed_ && SDL_WaitEventTimeout(&event, kPollWaitMs)) {
    Handle(event);
    while (keys_.empty() && !closed_ && SDL_PollEvent(&event)) Handle(event);
  }
  if (closed_) throw EndProgram{0};
  if (keys_.empty()) return key::kNone;
  const KeyCode code = keys_.front();
  keys_.pop_front();
  return code;
}

double SdlBackend::TimeOfDay() {
  const LocalTime local = LocalNow();
  return local.at.hour * 3600.0 + local.at.minute * 60.0 + local.at.second + local.fraction_s;
}

void SdlBackend::Pause(double seconds) {
  if (!(seconds > 0)) return;
  // Keep the window answering its window manager while the program waits.
  const Uint64 end = SDL_GetTicks64() + static_cast<Uint64>(std::min(seconds, 3600.0) * 1000.0);
  for (Uint64 now = SDL_GetTicks64(); now < end; now = SDL_GetTicks64()) {
    SDL_PumpEvents();
    SDL_Delay(static_cast<Uint32>(std::min<Uint64>(end - now, 20)));
  }
}

DateTime SdlBackend::Now() {
  return LocalNow().at;
}

}  // namespace

std::unique_ptr<Backend> OpenWindow(const WindowOptions& options, std::string& error) {
  auto backend = std::make_unique<SdlBackend>();
  if (!backend->Open(options, error)) return nullptr;
  return backend;
}

}  // namespace morva
