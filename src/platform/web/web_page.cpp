// The web page backend: the only part of the program that speaks to the
// browser. The page's own script (page.js) does the browser's side of each
// call below.

#include "platform/web/web_page.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/live_screen.h"
#include "platform/web/browser_keys.h"

// The browser's side, in page.js.
EM_JS(void, PageShowPicture, (const std::uint8_t* rgba),
      { MorvaPage.showPicture(HEAPU8.subarray(rgba, rgba + 640 * 350 * 4)); });
EM_JS(void, PageShowCursor, (int row, int column, int rgb),
      { MorvaPage.showCursor(row, column, rgb); });
EM_ASYNC_JS(void, PageWaitForKey, (), { await MorvaPage.waitForKey(); });
EM_JS(void, PageKeyArrived, (), { MorvaPage.keyArrived(); });
EM_JS(void, PageKeyTaken, (), { MorvaPage.keyTaken(); });
EM_JS(void, PageToggleFullScreen, (), { MorvaPage.toggleFullScreen(); });
EM_JS(void, PageBell, (), { MorvaPage.bell(); });
EM_JS(void, PageProgramEnded, (), { MorvaPage.programEnded(); });
EM_JS(void, PageShowTitle, (const char* title), { MorvaPage.showTitle(UTF8ToString(title)); });
EM_JS(void, PageScreenShown, (const char* name, int length),
      { MorvaPage.screenShown(UTF8ToString(name, length)); });

namespace morva {

namespace {

constexpr int kWidth = GraphicsScreen::kWidth;
constexpr int kHeight = GraphicsScreen::kHeight;

class WebPage final : public Backend {
 public:
  WebPage() {
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &OnKeyDown);
    open_page = this;
  }
  ~WebPage() override {
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
    open_page = nullptr;
  }
  WebPage(const WebPage&) = delete;
  WebPage& operator=(const WebPage&) = delete;

  void Present(const Video& video) override;
  KeyCode PollKey() override;
  void Pause(double seconds) override {
    if (!(seconds > 0)) return;
    emscripten_sleep(static_cast<unsigned>(std::min(seconds, 3600.0) * 1000.0));
  }
  void Bell() override { PageBell(); }
  // The status line (where a print went) is the page's title, as it is the
  // window's, until the next key.
  void ShowStatus(const std::string& text) override {
    if (text == status_) return;
    status_ = text;
    PageShowTitle(ScreenTitle(status_, hint_).c_str());
  }
  void ShowKeyHint(const std::string& text) override {
    if (text == hint_) return;
    hint_ = text;
    PageShowTitle(ScreenTitle(status_, hint_).c_str());
  }
  // The page shows the keys of what is showing, under the picture and on
  // the keys to tap.
  void ScreenShown(std::string_view name) override {
    PageScreenShown(name.data(), static_cast<int>(name.size()));
  }
  void ProgramEnded(const Video& video) override {
    Present(video);
    PageProgramEnded();
  }

 private:
  // Takes the keys the program reads; gives the others back to the browser,
  // and with them every combination with Ctrl, Alt or the system key except
  // Alt+Enter, which switches full screen as in the window.
  static EM_BOOL OnKeyDown(int, const EmscriptenKeyboardEvent* event, void* user) {
    auto* page = static_cast<WebPage*>(user);
    const std::string_view name(event->key);
    if (event->altKey && !event->ctrlKey && !event->metaKey && name == "Enter") {
      if (!event->repeat) PageToggleFullScreen();
      return EM_TRUE;
    }
    if (event->ctrlKey || event->altKey || event->metaKey) return EM_FALSE;
    return page->Take(name, event->shiftKey) ? EM_TRUE : EM_FALSE;
  }

 public:
  // Queues the key of a browser key value, as a key pressed on the
  // keyboard; false when it is no key of the program.
  bool Take(std::string_view name, bool shift) {
    const std::optional<KeyCode> code = KeyOfBrowserKey(name, shift);
    if (!code) return false;
    if (keys_.size() < kMaxQueuedKeys) keys_.push_back(*code);
    PageKeyArrived();
    return true;
  }

  // The page that takes the keys tapped or typed on the page.
  static WebPage* open_page;

 private:
  std::deque<KeyCode> keys_;
  bool found_none_ = false;  // the last poll found no key
  std::string status_;       // the status line the title shows
  std::string hint_;         // the key hint the title shows after it
  ShownVideo shown_;
  std::vector<std::uint8_t> rgba_;
  std::optional<VisibleCursor> cursor_;  // none before the first is shown
};

void WebPage::Present(const Video& video) {
  if (shown_.Take(video)) {
    const std::vector<std::uint32_t> picture = RenderPicture(video);
    rgba_.resize(picture.size() * 4);
    for (std::size_t i = 0; i < picture.size(); ++i) {
      rgba_[4 * i] = static_cast<std::uint8_t>(picture[i] >> 16);
      rgba_[4 * i + 1] = static_cast<std::uint8_t>(picture[i] >> 8);
      rgba_[4 * i + 2] = static_cast<std::uint8_t>(picture[i]);
      rgba_[4 * i + 3] = 0xFF;
    }
    static_assert(kWidth * kHeight * 4 == 640 * 350 * 4, "the page's canvas is 640x350");
    PageShowPicture(rgba_.data());
  }
  // The blinking cursor is the page's: an underline over the canvas, which
  // keeps the picture as it is.
  const VisibleCursor cursor = CursorOf(video);
  if (!cursor_ || cursor != *cursor_) {
    PageShowCursor(cursor.row, cursor.column, static_cast<int>(cursor.rgb));
    cursor_ = cursor;
  }
}

WebPage* WebPage::open_page = nullptr;

KeyCode WebPage::PollKey() {
  if (keys_.empty()) {
    if (!found_none_) {
      found_none_ = true;
      return key::kNone;
    }
    // Gives the page back to the browser until a key comes.
    while (keys_.empty()) PageWaitForKey();
  }
  found_none_ = false;
  const KeyCode code = keys_.front();
  keys_.pop_front();
  PageKeyTaken();
  ShowStatus("");
  return code;
}

}  // namespace

std::unique_ptr<Backend> OpenWebPage() {
  return std::make_unique<WebPage>();
}

}  // namespace morva

// A key tapped on the page's keys or typed into its text field, by its
// browser key value ("F1", "Escape", "7"); 1 when the program took it.
extern "C" EMSCRIPTEN_KEEPALIVE int MorvaPageKey(const char* name, int shift) {
  morva::WebPage* page = morva::WebPage::open_page;
  return page && page->Take(name, shift != 0) ? 1 : 0;
}
