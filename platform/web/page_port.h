// The web platform's line to the page: the program runs in a worker, and the page's main
// thread owns the document. Events come in one queue, in the order the page sent them; what
// the program shows goes out as messages that the page applies in order. Both are those that
// site/messages.js lists, by the names and fields used here; the worker checks each on its way.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum class PageEventKind {
    kUnknown,
    kStart,    // the page is ready: client size, dialog base units, the link's settings
    kCommand,  // a menu command, or a click on a dialog's button or check box
    kKey,      // Enter or Escape in a dialog
    kResize,   // the client area has a new size
    kClose,    // a dialog's or message box's close button
};

inline constexpr int kKeyEnter = 1;
inline constexpr int kKeyEscape = 2;

struct PageEvent {
    PageEventKind kind = PageEventKind::kUnknown;
    int id = 0;      // command or control id; for kClose, the serial of what is closed
    int dialog = 0;  // serial of the dialog or message box the event comes from; 0: the window
    int key = 0;     // kKeyEnter or kKeyEscape
    int focus = 0;   // id of the dialog control that has the focus, 0 for none
    int width = 0;
    int height = 0;
    int baseX = 0;  // the dialog font's base units, as the page measured them
    int baseY = 0;
    // The edit fields' texts as the user left them, by control id, in Latin-1.
    std::vector<std::pair<int, std::string>> texts;
    // kStart: the link's settings, name and value, as the page decoded them.
    std::vector<std::pair<std::string, std::string>> query;
};

// Waits for the next event from the page; the worker's own event loop runs meanwhile.
PageEvent WaitForPageEvent();

// Lets the worker take what the page sent meanwhile, and reports whether the user asked to
// stop the draw that runs (the one event that does not wait its turn).
bool StopRequested();

// A JSON object built field by field, each value written as JSON should be.
class PageObject {
public:
    PageObject &Int(std::string_view name, int64_t value);
    PageObject &Bool(std::string_view name, bool value);
    // UTF-8 text.
    PageObject &Text(std::string_view name, std::string_view text);
    PageObject &Objects(std::string_view name, std::span<const PageObject> objects);

    std::string Json() const { return "{" + fields_ + "}"; }

private:
    void Name(std::string_view name);

    std::string fields_;
};

// A message to the page: an object whose type names it. PostToPage takes what its builder
// calls return.
class PageMessage : public PageObject {
public:
    explicit PageMessage(std::string_view type) { Text("type", type); }
};

void PostToPage(const PageObject &message);
// The same with bytes that the page receives as an ArrayBuffer of its own.
void PostToPage(const PageObject &message, std::span<const uint8_t> bytes);
