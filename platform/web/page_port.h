// The web platform's line to the page: the program runs in a worker, and the page's main
// thread owns the document. Events come in one queue, in the order the page sent them; what
// the program shows goes out as messages that the page applies in order.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

enum class PageEventKind {
    kStart = 1,    // the page is ready: client size, dialog base units, the link's settings
    kCommand = 2,  // a menu command, or a click on a dialog's button or check box
    kKey = 3,      // Enter or Escape in a dialog
    kResize = 4,   // the client area has a new size
    kClose = 5,    // a dialog's or message box's close button
};

inline constexpr int kKeyEnter = 1;
inline constexpr int kKeyEscape = 2;

struct PageEvent {
    PageEventKind kind = PageEventKind::kStart;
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

// Sends one message, a JSON object, to the page.
void PostToPage(const std::string &json);
// The same with bytes that the page receives as an ArrayBuffer of its own.
void PostToPage(const std::string &json, std::span<const uint8_t> bytes);

// A JSON string literal of UTF-8 text.
std::string JsonString(const std::string &text);
// Latin-1 text as UTF-8, as the page's strings take it.
std::string Latin1ToUtf8(const std::string &text);
