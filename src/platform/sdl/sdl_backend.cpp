// The SDL2 window backend: shows the video memory in a window and turns
// keyboard events into the program's key codes.

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/cp437_utf8.h"
#include "platform/live_screen.h"
#include "platform/picture_layout.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/window.h"

// Under the address sanitizer SDL is left loaded at exit: SDL_Quit unloads
// the display drivers it opened, and their few cached allocations would then
// be reported as leaks of ours (the program holds the leak checker's
// suppressions, which a loaded module cannot give).
#if defined(__SANITIZE_ADDRESS__)
#define MORVA_ASAN 1
#endif

namespace morva {

namespace {

constexpr int kWidth = GraphicsScreen::kWidth;
constexpr int kHeight = GraphicsScreen::kHeight;
// The text cursor is on for this long, then off for as long (about 2 Hz).
constexpr Uint64 kBlinkHalfPeriodMs = 250;
// How long a poll that finds no key waits for one.
constexpr int kPollWaitMs = 10;

// The bell is the PC speaker's beep: a square wave near 800 Hz for a quarter
// of a second, at a level well below full scale (a square wave is loud).
constexpr int kBellRate_hz = 44100;
constexpr int kBellPitch_hz = 800;
constexpr int kBellSamples = kBellRate_hz / 4;
constexpr Sint16 kBellLevel = 6000;
// The sound device is given back once it has been quiet this long, so that
// an idle program holds no stream open on the sound server.
constexpr Uint64 kAudioIdleMs = 3000;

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

// Whether the machine has a graphics processor that a renderer can use: a
// DRM device (a render node or a card), or NVIDIA's own driver.
bool HasGraphicsProcessor() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("renderD") || name.starts_with("card")) return true;
  }
  return std::filesystem::exists("/dev/nvidiactl", error);
}

// Without a graphics processor SDL's first choice, OpenGL, is drawn in
// software by a library that loads a compiler and starts a thread for each
// processor, and the window's first frame takes twice as long. SDL's own
// software renderer draws the same picture with none of that. With a
// graphics processor SDL chooses as it would; settings of the user's own
// (SDL_RENDER_DRIVER, SDL_FRAMEBUFFER_ACCELERATION) win either way.
void ChooseRenderer() {
  if (HasGraphicsProcessor()) return;
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
}

class SdlBackend final : public Backend {
 public:
  SdlBackend() = default;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  ~SdlBackend() override {
    CloseAudio();
    if (stage_) SDL_DestroyTexture(stage_);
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
  void Pause(double seconds) override;
  void Bell() override;
  void ShowStatus(const std::string& text) override;
  void ShowKeyHint(const std::string& text) override;
  void WhileWaiting() override;

 private:
  void Handle(const SDL_Event& event);
  void Queue(KeyCode code) {
    if (keys_.size() < kMaxQueuedKeys) keys_.push_back(code);
  }
  void ToggleFullscreen();
  void Show();
  // Draws the picture into the window at its largest size, sharp.
  void DrawPicture();
  // Opens the sound device for the bell once; false when there is none.
  bool OpenAudio();
  void CloseAudio();
  // Gives the sound device back once it has been quiet for a while.
  void IdleAudio();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  // The whole-number enlargement of the screen, just larger than the
  // window's picture, that the picture is shrunk from smoothly when its
  // size is not a whole multiple.
  SDL_Texture* stage_ = nullptr;
  int stage_width_ = 0;
  int stage_height_ = 0;
  bool aspect_4_3_ = false;
  std::string status_;
  std::string hint_;
  bool mute_ = false;
  SDL_AudioDeviceID audio_ = 0;
  bool audio_failed_ = false;
  Uint64 last_bell_ms_ = 0;
  std::vector<Sint16> tone_;
  std::deque<KeyCode> keys_;
  bool closed_ = false;
  bool dirty_ = true;  // the window needs drawing whatever the video holds

  // What the window shows now: the video memory it was drawn from, and the
  // cursor (row 0 when none is drawn).
  ShownVideo shown_;
  VisibleCursor cursor_;
  std::vector<std::uint32_t> picture_;  // the video rendered, cursor not included
  std::vector<std::uint32_t> frame_;    // what goes to the texture
};

bool SdlBackend::Open(const WindowOptions& options, std::string& error) {
  int started = 0;
  ChooseRenderer();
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
  aspect_4_3_ = options.aspect_4_3;
  mute_ = options.mute;
  const int logical_height = options.aspect_4_3 ? kMonitorHeight : kHeight;
  // A window larger than the desktop would hide its lower rows: take the
  // largest whole number up to the one asked for that fits.
  int scale = std::clamp(options.scale, 1, 8);
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    while (scale > 1 && (kWidth * scale > usable.w || logical_height * scale > usable.h)) --scale;
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(kScreenTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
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
  // Smaller than the screen, the picture would lose its lines.
  SDL_SetWindowMinimumSize(window_, kWidth, logical_height);
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                               kWidth, kHeight);
  if (!texture_) {
    error = SdlError("cannot draw in the window");
    return false;
  }
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  SDL_StartTextInput();
  return true;
}

void SdlBackend::Present(const Video& video) {
  if (shown_.Take(video)) {
    picture_ = RenderPicture(video);
    dirty_ = true;
  }
  const bool blink_on = (SDL_GetTicks64() / kBlinkHalfPeriodMs) % 2 == 0;
  const VisibleCursor cursor = blink_on ? CursorOf(video) : VisibleCursor{};
  if (cursor != cursor_) dirty_ = true;
  cursor_ = cursor;
  if (dirty_) Show();
}

void SdlBackend::Show() {
  frame_ = picture_;
  if (cursor_.row > 0) {
    // An underline over the cell's two lowest lines, in its foreground.
    const int x0 = (cursor_.column - 1) * GraphicsScreen::kCellWidth;
    for (int y = cursor_.row * GraphicsScreen::kCellHeight - 2;
         y < cursor_.row * GraphicsScreen::kCellHeight; ++y) {
      std::fill_n(frame_.begin() + y * kWidth + x0, GraphicsScreen::kCellWidth, cursor_.rgb);
    }
  }
  SDL_UpdateTexture(texture_, nullptr, frame_.data(), kWidth * 4);
  DrawPicture();
  SDL_RenderPresent(renderer_);
  dirty_ = false;
}

void SdlBackend::DrawPicture() {
  int window_width = 0;
  int window_height = 0;
  if (SDL_GetRendererOutputSize(renderer_, &window_width, &window_height) != 0) {
    SDL_GetWindowSize(window_, &window_width, &window_height);
  }
  const PictureLayout layout = LayOutPicture(window_width, window_height, aspect_4_3_);
  const SDL_Rect picture{layout.x, layout.y, layout.width, layout.height};
  SDL_Texture* source = texture_;
  if (layout.Smoothed() && SDL_RenderTargetSupported(renderer_)) {
    if (!stage_ || stage_width_ != layout.stage_width || stage_height_ != layout.stage_height) {
      if (stage_) SDL_DestroyTexture(stage_);
      stage_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                 layout.stage_width, layout.stage_height);
      stage_width_ = layout.stage_width;
      stage_height_ = layout.stage_height;
      if (stage_) SDL_SetTextureScaleMode(stage_, SDL_ScaleModeLinear);
    }
    // Whole pixels first, just past the picture's size, then shrunk
    // smoothly: an edge is blended over one window pixel at most.
    if (stage_ && SDL_SetRenderTarget(renderer_, stage_) == 0) {
      SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      source = stage_;
    }
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, source, nullptr, &picture);
}

void SdlBackend::ShowStatus(const std::string& text) {
  if (text == status_) return;
  status_ = text;
  SDL_SetWindowTitle(window_, ScreenTitle(status_, hint_).c_str());
}

void SdlBackend::ShowKeyHint(const std::string& text) {
  if (text == hint_) return;
  hint_ = text;
  SDL_SetWindowTitle(window_, ScreenTitle(status_, hint_).c_str());
}

void SdlBackend::WhileWaiting() {
  SDL_Event event;
  while (!closed_ && SDL_PollEvent(&event)) Handle(event);
  if (closed_) throw EndProgram{0};
  if (dirty_ && !picture_.empty()) Show();
}

bool SdlBackend::OpenAudio() {
  if (audio_ != 0) return true;
  if (audio_failed_) return false;
  const QuietStandardError quiet;
  if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    audio_failed_ = true;
    return false;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = kBellRate_hz;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = 1024;
  // SDL converts to whatever the device takes.
  audio_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  if (audio_ == 0) {
    audio_failed_ = true;
    return false;
  }
  if (tone_.empty()) {
    tone_.resize(kBellSamples);
    const int half_period = kBellRate_hz / kBellPitch_hz / 2;
    for (int i = 0; i < kBellSamples; ++i) {
      tone_[i] = (i / half_period) % 2 == 0 ? kBellLevel : static_cast<Sint16>(-kBellLevel);
    }
  }
  SDL_PauseAudioDevice(audio_, 0);
  return true;
}

void SdlBackend::CloseAudio() {
  if (audio_ == 0) return;
  SDL_CloseAudioDevice(audio_);
  audio_ = 0;
}

void SdlBackend::IdleAudio() {
  if (audio_ != 0 && SDL_GetQueuedAudioSize(audio_) == 0 &&
      SDL_GetTicks64() - last_bell_ms_ > kAudioIdleMs) {
    CloseAudio();
  }
}

void SdlBackend::Bell() {
  if (mute_) return;
  if (!OpenAudio()) {
    // No sound device: a terminal that the program was started from can
    // still ring its own bell.
    if (::isatty(STDERR_FILENO)) {
      std::fputs("\a", stderr);
      std::fflush(stderr);
    }
    return;
  }
  last_bell_ms_ = SDL_GetTicks64();
  // Bells in quick succession join the tone already sounding instead of
  // queueing up seconds of sound.
  const Uint32 tone_bytes = static_cast<Uint32>(tone_.size() * sizeof(Sint16));
  if (SDL_GetQueuedAudioSize(audio_) < tone_bytes / 2) {
    SDL_QueueAudio(audio_, tone_.data(), tone_bytes);
  }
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
  IdleAudio();
  if (keys_.empty()) return key::kNone;
  const KeyCode code = keys_.front();
  keys_.pop_front();
  // What the status line said was about what came before this key.
  ShowStatus("");
  return code;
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

}  // namespace

// The module's entry point (platform/window.h), the one symbol it exports.
extern "C" __attribute__((visibility("default"))) Backend* MORVA_WINDOW_MODULE_ENTRY(
    const WindowOptions& options, std::string& error) {
  auto backend = std::make_unique<SdlBackend>();
  if (!backend->Open(options, error)) return nullptr;
  return backend.release();
}

}  // namespace morva
