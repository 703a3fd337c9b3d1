// The user's input as the system delivers it to a frame window: menu choices and the context
// menu's as the WM_COMMAND the menus send once closed, keys through the queue (with the
// modifiers' state the keyboard would have as each is taken), the close box's system command,
// and the screen read back from the window's device context. Modal windows are answered from
// thread timers, which every modal loop of the thread dispatches.
#include "tests/platform/window_driver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/win32/client_area.h"
#include "platform/win32/command_keys.h"
#include "platform/win32/text.h"
#include "platform/wnd.h"
#include "tests/platform/win32/modal_windows.h"

namespace {

constexpr int kMessageBoxTextId = 0xFFFF;  // the message box's static text
constexpr int kFileNameCombo = 0x047C;     // the file dialog's name field (cmb13)
constexpr int kFileNameEdit = 0x0480;      // and its older form (edt1)
constexpr int kFileTypeCombo = 0x0470;     // its name filters (cmb1)
constexpr LPARAM kDriverKey = 0x02000000;  // a bit the system leaves unused in key messages

// Takes one message the way the application's loop does.
void TakeMessage(MSG &message) {
    // A message taken as a command key stops here: it is neither turned into characters nor
    // dispatched to a window.
    if (!TranslateCommandKey(message)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// The modifiers of the keys this driver posts, held down while the loop takes each key.
struct HeldModifiers {
    bool ctrl = false, shift = false, alt = false;
};
// One entry for each PressKeys, in posting order. The front belongs to the key being taken and
// leaves with its key-up, so each posted key-down needs its key-up.
std::vector<HeldModifiers> pendingModifiers;
// Set by the first PressKeys and kept for the later ones, so that a key's modifiers are not
// handled twice.
HHOOK keyHook = nullptr;

// Writes the thread's own key state, where the high bit, 0x80, means held. The state is read first
// so that the other keys keep theirs.
void SetModifiers(const HeldModifiers &held) {
    BYTE state[256];
    GetKeyboardState(state);
    state[VK_CONTROL] = held.ctrl ? 0x80 : 0;
    state[VK_SHIFT] = held.shift ? 0x80 : 0;
    state[VK_MENU] = held.alt ? 0x80 : 0;
    SetKeyboardState(state);
}

// Runs as a message is taken from the queue but before the loop gets it, so TranslateCommandKey
// already finds the modifiers set. A peek that leaves the message queued is passed over; otherwise
// one key could drop two entries.
LRESULT CALLBACK OnMessageTaken(int code, WPARAM wParam, LPARAM lParam) {
    auto *message = reinterpret_cast<MSG *>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE && (message->lParam & kDriverKey) != 0 &&
        !pendingModifiers.empty() &&
        (message->message == WM_KEYDOWN || message->message == WM_KEYUP)) {
        if (message->message == WM_KEYDOWN) {
            SetModifiers(pendingModifiers.front());
        } else {
            // The key-up lets the modifiers go and drops the entry, which brings the next key's
            // modifiers to the front.
            SetModifiers({});
            pendingModifiers.erase(pendingModifiers.begin());
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Reads a packed bitmap: the header, colour masks where there are some, then the rows. An empty
// raster stands for what it does not read, such as depths other than 24 and 32 bits.
RasterImage RasterOfDib(const BITMAPINFOHEADER &header, const void *end) {
    const int32_t width = header.biWidth;
    const int32_t height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    const bool bottomUp = header.biHeight > 0;
    const int bytes = header.biBitCount / 8;
    if ((bytes != 3 && bytes != 4) || width <= 0 || height <= 0) {
        return RasterImage(0, 0);
    }
    const auto *bits = reinterpret_cast<const BYTE *>(&header) + header.biSize;
    // After the plain header the three colour masks stand between it and the pixels; the longer
    // headers hold the masks within their own size.
    if (header.biCompression == BI_BITFIELDS && header.biSize == sizeof(BITMAPINFOHEADER)) {
        bits += 3 * sizeof(DWORD);
    }
    // Rows are padded to a multiple of four bytes: 5 pixels of 3 bytes take 15, and (15 + 3) & ~3
    // gives 16.
    const size_t stride = (size_t(width) * size_t(bytes) + 3) & ~size_t(3);
    if (bits + stride * size_t(height) > static_cast<const BYTE *>(end)) {
        return RasterImage(0, 0);
    }
    RasterImage raster(width, height);
    const PixelBuffer pixels = raster.buffer();
    for (int32_t y = 0; y < height; ++y) {
        // A positive height stores the lowest row first: in a picture 70 high, row 0 is read from
        // stored row 69.
        const BYTE *row = bits + stride * size_t(bottomUp ? height - 1 - y : y);
        for (int32_t x = 0; x < width; ++x) {
            const BYTE *p = row + size_t(x) * size_t(bytes);
            // The bytes lie blue, green, red. A fourth byte is ignored and the pixel made opaque.
            pixels.at(x, y) = 0xFF000000u | (Pixel(p[2]) << 16) | (Pixel(p[1]) << 8) | p[0];
        }
    }
    return raster;
}

// The clipboard is the system's, shared with other programs: it may be busy a moment.
bool OpenTheClipboard() {
    // A hundred tries with 10 ms between them wait about a second before the test is marked
    // failed. After true the caller must close the clipboard.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (OpenClipboard(nullptr)) {
            return true;
        }
        Sleep(10);
    }
    ADD_FAILURE() << "the clipboard stays busy";
    return false;
}

// A null menu gives an empty list. Separators are left out, so an index into the list can differ
// from the item's position in the menu.
std::vector<MenuItemSeen> ItemsOf(HMENU menu) {
    std::vector<MenuItemSeen> items;
    for (int i = 0; menu != nullptr && i < GetMenuItemCount(menu); ++i) {
        const UINT state = GetMenuState(menu, UINT(i), MF_BYPOSITION);
        if ((state & MF_SEPARATOR) != 0) {
            continue;
        }
        wchar_t text[256] = {};
        GetMenuStringW(menu, UINT(i), text, 256, MF_BYPOSITION);
        std::string shown = Utf8FromWide(text);
        MenuItemSeen item;
        // A tab parts the text from the key that chooses the item.
        if (const size_t tab = shown.find('\t'); tab != std::string::npos) {
            // "Open\tCtrl+O" gives the text "Open" and the keys read from "Ctrl+O". The keys are
            // copied out before the text is cut at the tab.
            item.keys = ReadKeyText(shown.substr(tab + 1));
            shown.resize(tab);
        }
        item.text = shown;
        item.opensPopUp = (state & MF_POPUP) != 0;
        item.enabled = (state & (MF_GRAYED | MF_DISABLED)) == 0;
        item.checkable = (state & MF_CHECKED) != 0;
        items.push_back(item);
    }
    return items;
}

// The menu shown is the first pop-up inside the loaded one, not the loaded menu itself. Null where
// the frame has no client area or no context menu, which ItemsOf reads as no items.
HMENU ContextMenuOf(const CWnd &frame) {
    const Win32ClientArea *client = Win32ClientOf(frame);
    return client != nullptr && client->contextMenu() != nullptr
               ? GetSubMenu(client->contextMenu(), 0)
               : nullptr;
}

}  // namespace

// UpdateWindow has a pending paint done at once, without the queue; the loop then takes what
// showing the window has queued.
void ShowAndExpose(CWnd &frame) {
    frame.ShowWindow(SW_SHOW);
    frame.UpdateWindow();
    ProcessEventsUntil([&] { return IsWindowVisible(frame.GetSafeHwnd()) != 0; });
}

// The condition is tested before each message, so those behind the one that fulfils it stay
// queued. The time limit is looked at between messages only and cannot cut short a handler that
// runs a loop of its own.
bool ProcessEventsUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout) {
    const ULONGLONG end = GetTickCount64() + ULONGLONG(timeout.count());
    while (!done() && GetTickCount64() < end) {
        MSG message{};
        if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                continue;  // the application's loop is not running: the quit goes unused
            }
            TakeMessage(message);
        } else {
            // Sleeps until input comes, but 10 ms at most, so that a condition which no message
            // announces is still noticed.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
    }
    // Asked once more, so that a condition met by the last message counts even when the time has
    // run out.
    return done();
}

std::vector<MenuItemSeen> MenuItems(const CWnd &frame) {
    return ItemsOf(GetMenu(frame.GetSafeHwnd()));
}

std::vector<MenuItemSeen> ContextMenuItems(const CWnd &frame) {
    return ItemsOf(ContextMenuOf(frame));
}

std::string ShownTitle(const CWnd &frame) {
    return WindowText(frame.GetSafeHwnd());
}

bool IsShownOnScreen(const CWnd &frame) {
    return IsWindowVisible(frame.GetSafeHwnd()) != 0;
}

// The index is a position in the menu bar itself. The item must carry a command of its own: for
// one that opens a pop-up, GetMenuItemID gives -1.
void ChooseMenuItem(CWnd &frame, size_t index) {
    HMENU menu = GetMenu(frame.GetSafeHwnd());
    ASSERT_TRUE(menu != nullptr && index < size_t(GetMenuItemCount(menu)))
        << "no menu item " << index;
    PostMessageW(frame.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(GetMenuItemID(menu, int(index)), 0),
                 0);
}

// Posts a key-down and a key-up and returns; nothing acts until the loop takes them, when
// OnMessageTaken sets the modifiers queued here.
void PressKeys(CWnd &frame, const std::string &keys) {
    const std::optional<KeyChord> chord = ReadKeyText(keys);
    ASSERT_TRUE(chord.has_value()) << "no key " << keys;
    if (keyHook == nullptr) {
        keyHook = SetWindowsHookExW(WH_GETMESSAGE, &OnMessageTaken, nullptr, GetCurrentThreadId());
    }
    pendingModifiers.push_back({chord->ctrl, chord->shift, chord->alt});
    // F5 becomes VK_F1 + 4. For capital letters and digits the character's code is the virtual
    // key's as well: 'S' is 0x53 in both.
    const UINT key = chord->function != 0 ? UINT(VK_F1 + chord->function - 1)
                                          : UINT(static_cast<unsigned char>(chord->character));
    const UINT scan = MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
    // The low word is the repeat count, 1, and the scan code starts at bit 16. With scan code 0x1F
    // and the driver's mark this gives 0x021F0001.
    const LPARAM down = LPARAM(1 | (scan << 16)) | kDriverKey;
    PostMessageW(frame.GetSafeHwnd(), WM_KEYDOWN, key, down);
    // The two top bits say that the key was down and is now released. The driver's mark stays in,
    // or the hook would never drop this key's modifiers.
    PostMessageW(frame.GetSafeHwnd(), WM_KEYUP, key, down | LPARAM(0xC0000000));
}

void ChooseContextMenuItem(CWnd &frame, int id) {
    HMENU menu = ContextMenuOf(frame);
    ASSERT_NE(menu, nullptr) << "no context menu";
    // GetMenuState answers -1 for a command the menu does not have, so a wrong id fails here
    // instead of being posted.
    ASSERT_NE(GetMenuState(menu, UINT(id), MF_BYCOMMAND), UINT(-1))
        << "no context menu item for command " << id;
    PostMessageW(frame.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

// Posted, so it returns before the frame has seen the request; the caller must run the loop for it
// to act.
void RequestClose(CWnd &frame) {
    PostMessageW(frame.GetSafeHwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
}

// Sets the outer size from what the frame now adds to its client area, then lets events run and
// measures again, as the frame's share may have changed.
bool ResizeClient(CWnd &frame, SIZE size) {
    HWND window = frame.GetSafeHwnd();
    const auto reached = [&] {
        RECT client{};
        GetClientRect(window, &client);
        return client.right == size.cx && client.bottom == size.cy;
    };
    // The menu bar's height depends on the width where it wraps: a few tries settle it.
    for (int attempt = 0; attempt < 4 && !reached(); ++attempt) {
        RECT outer{}, client{};
        GetWindowRect(window, &outer);
        GetClientRect(window, &client);
        // With an outer width of 816 around a client of 800, a wanted 640 gives 816 + 640 - 800 =
        // 656.
        const int width = outer.right - outer.left + size.cx - client.right;
        const int height = outer.bottom - outer.top + size.cy - client.bottom;
        SetWindowPos(window, nullptr, 0, 0, width, height,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        ProcessEventsUntil(reached, std::chrono::milliseconds(500));
    }
    // The window's size is not enough: the client area must also report the new size as shown,
    // which may take further events.
    return ProcessEventsUntil(
        [&] {
            return reached() && frame.GetClientArea()->ShownSize().cx == size.cx &&
                   frame.GetClientArea()->ShownSize().cy == size.cy;
        },
        std::chrono::seconds(2));
}

// Copies the window's pixels into a memory bitmap whose bits can be read directly, then into the
// raster. An empty client area gives an empty raster.
RasterImage ScreenOfClient(const CWnd &frame) {
    HWND window = frame.GetSafeHwnd();
    RECT client{};
    GetClientRect(window, &client);
    if (client.right <= 0 || client.bottom <= 0) {
        return RasterImage(0, 0);
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = client.right;
    // A negative height puts the top row first, so row y of the bits is row y of the raster. At 32
    // bits a pixel the rows need no padding either.
    info.bmiHeader.biHeight = -client.bottom;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(memory, bitmap);
    HDC screen = GetDC(window);
    BitBlt(memory, 0, 0, client.right, client.bottom, screen, 0, 0, SRCCOPY);
    ReleaseDC(window, screen);
    // GDI may hold drawing calls back in a batch; the copy must be finished before the bits are
    // read through the pointer.
    GdiFlush();
    RasterImage raster(client.right, client.bottom);
    const PixelBuffer pixels = raster.buffer();
    const auto *source = static_cast<const Pixel *>(bits);
    for (int32_t y = 0; y < client.bottom; ++y) {
        for (int32_t x = 0; x < client.right; ++x) {
            pixels.at(x, y) = 0xFF000000u | source[size_t(y) * size_t(client.right) + size_t(x)];
        }
    }
    // The bitmap has to leave the device context before it is deleted, and its bits go with it, so
    // the raster is filled first.
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(bitmap);
    return raster;
}

void ClearClipboard() {
    if (OpenTheClipboard()) {
        EmptyClipboard();
        CloseClipboard();
    }
}

// Empty when the clipboard stays busy or holds no text; a text of no characters comes back as an
// empty string instead.
std::optional<std::string> ClipboardText() {
    std::optional<std::string> text;
    if (!OpenTheClipboard()) {
        return text;
    }
    // The handle remains the clipboard's: it is locked and unlocked but not freed, and the text is
    // copied out before the clipboard closes.
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto *wide = static_cast<const wchar_t *>(GlobalLock(data))) {
            text = Utf8FromWide(wide);
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

// No value means no picture or a busy clipboard; a bitmap that RasterOfDib does not read comes
// back as an empty raster.
std::optional<RasterImage> ClipboardPicture() {
    std::optional<RasterImage> picture;
    if (!OpenTheClipboard()) {
        return picture;
    }
    if (HANDLE data = GetClipboardData(CF_DIB)) {
        if (const auto *header = static_cast<const BITMAPINFOHEADER *>(GlobalLock(data))) {
            // The block's size bounds the read, so a header that promises more rows than the block
            // holds gives an empty raster.
            picture =
                RasterOfDib(*header, reinterpret_cast<const BYTE *>(header) + GlobalSize(data));
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return picture;
}

// --- Modal windows, answered from a thread timer ---

// Its own file dialog refuses a missing folder before the window has the name.
const SystemRules kSystemRules{.fileDialogRefusesMissingFolders = true};

// What the script and its timer procedure share; next is both the index of the coming step and the
// number played.
struct ModalScript::Play {
    std::vector<ModalStep> steps;
    size_t next = 0;
    // The window answered last. It can still be up at the next tick, and must not use up a second
    // step.
    HWND last = nullptr;
    UINT_PTR timer = 0;
};

namespace {

// A timer procedure is given no pointer of the caller's, so the script is found here. There is one
// place, hence one script at a time.
ModalScript::Play *runningPlay = nullptr;

// At each tick looks for a modal window not yet answered, describes it, asks the next step for the
// answer and posts the button that gives it.
void CALLBACK Poll(HWND, UINT, UINT_PTR, DWORD) {
    ModalScript::Play *play = runningPlay;
    HWND modal = TopModalWindow();
    if (play == nullptr || modal == nullptr || modal == play->last) {
        return;
    }
    // Noted before the step runs, so that a step which itself runs events does not have the same
    // window answered again.
    play->last = modal;
    ModalWindowSeen seen{.title = WindowText(modal)};
    HWND name = GetDlgItem(modal, kFileNameCombo);
    if (name == nullptr) {
        name = GetDlgItem(modal, kFileNameEdit);
    }
    // The name field tells a file dialog and the static text a message box; a window with neither
    // stays kOther.
    if (name != nullptr) {
        seen.kind = ModalWindowSeen::Kind::kFileDialog;
        seen.text = WindowText(name);
        wchar_t folder[MAX_PATH] = {};
        if (SendMessageW(modal, CDM_GETFOLDERPATH, MAX_PATH, LPARAM(folder)) > 0) {
            seen.directory = Utf8FromWide(folder);
        }
        if (HWND types = GetDlgItem(modal, kFileTypeCombo)) {
            const LRESULT chosen = SendMessageW(types, CB_GETCURSEL, 0, 0);
            std::wstring type(size_t(SendMessageW(types, CB_GETLBTEXTLEN, WPARAM(chosen), 0)) + 1,
                              L'\0');
            type.resize(
                size_t(SendMessageW(types, CB_GETLBTEXT, WPARAM(chosen), LPARAM(type.data()))));
            seen.filter = Utf8FromWide(type);
        }
        std::string ok = WindowText(GetDlgItem(modal, IDOK));
        // The label carries its access key's mark: "&Save" has to become "Save" before it is
        // compared.
        std::erase(ok, '&');
        seen.asksToSave = ok == "Save";
        HWND focus = GetFocus();
        // In a combo box the focus lies on the edit field inside it, so a child of the name field
        // counts too.
        seen.textFocused = focus != nullptr && (focus == name || IsChild(name, focus));
    } else if (HWND text = GetDlgItem(modal, kMessageBoxTextId)) {
        seen.kind = ModalWindowSeen::Kind::kMessageBox;
        seen.text = WindowText(text);
    }
    // Stands when the steps have run out. The index moves on before the step is called, so
    // played() already counts a step while it runs.
    ModalAnswer answer{.accept = false};
    if (play->next < play->steps.size()) {
        answer = play->steps[play->next++](seen);
    }
    if (seen.kind == ModalWindowSeen::Kind::kFileDialog && answer.accept && !answer.name.empty()) {
        SetWindowTextW(name, WideFromUtf8(answer.name).c_str());
    }
    // A refused message box without a Cancel still gets its OK, as nothing else would end it; a
    // refused window of another kind gets Cancel.
    const bool boxCancels =
        seen.kind == ModalWindowSeen::Kind::kMessageBox && GetDlgItem(modal, IDCANCEL) != nullptr;
    const int button =
        answer.accept || (seen.kind == ModalWindowSeen::Kind::kMessageBox && !boxCancels)
            ? IDOK
            : IDCANCEL;
    // Posted rather than sent, so that this procedure has returned before the window's own loop
    // takes the click and closes it.
    PostMessageW(modal, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 LPARAM(GetDlgItem(modal, button)));
}

}  // namespace

ModalScript::ModalScript(std::vector<ModalStep> steps) : play_(std::make_unique<Play>()) {
    play_->steps = std::move(steps);
    // The play is filled and published before the timer starts, so the first tick finds it ready.
    runningPlay = play_.get();
    play_->timer = SetTimer(nullptr, 0, 5, &Poll);
}

ModalScript::~ModalScript() {
    // A tick already queued outlives KillTimer; with the pointer cleared, Poll returns without
    // touching the freed play.
    KillTimer(nullptr, play_->timer);
    runningPlay = nullptr;
}

size_t ModalScript::played() const {
    return play_->next;
}

// --- Presents, seen as the window's paints ---

struct PresentWatcher::Watch {
    HWND window = nullptr;
    std::function<void()> onPresent;
    HHOOK hook = nullptr;
};

namespace {

// A hook procedure gets no pointer of the caller's either, so there is one watcher at a time.
PresentWatcher::Watch *runningWatch = nullptr;

// Called after the window procedure has handled a sent message, so onPresent runs once the paint
// is done. Other windows of the thread are passed over.
LRESULT CALLBACK OnPaintDone(int code, WPARAM wParam, LPARAM lParam) {
    const auto *sent = reinterpret_cast<const CWPRETSTRUCT *>(lParam);
    if (code == HC_ACTION && runningWatch != nullptr && sent->message == WM_PAINT &&
        sent->hwnd == runningWatch->window) {
        runningWatch->onPresent();
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

PresentWatcher::PresentWatcher(CWnd &frame, std::function<void()> onPresent)
    : watch_(std::make_unique<Watch>()) {
    watch_->window = frame.GetSafeHwnd();
    watch_->onPresent = std::move(onPresent);
    runningWatch = watch_.get();
    watch_->hook =
        SetWindowsHookExW(WH_CALLWNDPROCRET, &OnPaintDone, nullptr, GetCurrentThreadId());
}

PresentWatcher::~PresentWatcher() {
    // The hook goes first, then the pointer, and the watch itself is freed last, after both uses
    // of it have ended.
    UnhookWindowsHookEx(watch_->hook);
    runningWatch = nullptr;
}
