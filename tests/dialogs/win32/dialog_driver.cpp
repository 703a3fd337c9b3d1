// The user's input as the system delivers it to a dialog: mouse and key messages to the
// control under the pointer or with the focus, keys through the queue so that the dialog
// manager sees them first, and the steps from thread timers, which every modal loop of the
// thread dispatches.
#include "tests/dialogs/dialog_driver.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/modal_dialog.h"
#include "platform/win32/text.h"
#include "tests/dialogs/modal_steps.h"
#include "tests/platform/win32/modal_windows.h"

namespace {

constexpr UINT kWatchdogMs = 20000;
constexpr int kMessageBoxTextId = 0xFFFF;  // the message box's static text
constexpr int kMessageBoxIconId = 0x0440;  // and its icon
constexpr WORD kErrorIcon = 32513;         // the system's stop sign, IDI_HAND

// Thread timers carry no context: the one script that runs.
ModalSteps *runningScript = nullptr;

void PlayNext();

void CALLBACK PlayStep(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    ModalSteps *script = runningScript;
    if (script == nullptr || !script->HasNext()) {
        return;
    }
    const Step step = script->TakeNext();
    PlayNext();
    step();
}

// Timers fire only once the queue holds nothing else, so a step runs after the input the step
// before it posted has been handled.
void PlayNext() {
    SetTimer(nullptr, 0, 1, &PlayStep);
}

HWND ControlOfTopModalWindow(int id) {
    HWND window = TopModalWindow();
    HWND control = window != nullptr ? GetDlgItem(window, id) : nullptr;
    if (control == nullptr) {
        ADD_FAILURE() << "no control " << id << " in the topmost modal window";
    }
    return control;
}

// A left click in the middle of the control; a disabled control takes none, as the system
// sends it none.
void ClickOn(HWND control) {
    if (!IsWindowEnabled(control)) {
        return;
    }
    RECT area{};
    GetClientRect(control, &area);
    const LPARAM middle = MAKELPARAM((area.right - area.left) / 2, (area.bottom - area.top) / 2);
    SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, middle);
    SendMessageW(control, WM_LBUTTONUP, 0, middle);
}

UINT VirtualKey(Key key) {
    switch (key) {
        case Key::kReturn:
            return VK_RETURN;
        case Key::kEscape:
            return VK_ESCAPE;
        case Key::kSpace:
            return VK_SPACE;
        case Key::kTab:
            return VK_TAB;
    }
    return 0;
}

// Pressed and released through the queue: the dialog manager takes the keys it handles, and
// the loop's TranslateMessage gives the rest their characters, as it does for a keyboard.
void PostKey(HWND target, UINT key) {
    const UINT scan = MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
    const LPARAM down = LPARAM(1 | (scan << 16));
    PostMessageW(target, WM_KEYDOWN, key, down);
    PostMessageW(target, WM_KEYUP, key, down | LPARAM(0xC0000000));
}

// Ends whatever boxes are open over the dialog, then the dialog.
void Abandon(CModalDialog &dialog) {
    for (HWND box = TopModalWindow(); box != nullptr && box != dialog.GetSafeHwnd();
         box = TopModalWindow()) {
        ADD_FAILURE() << "message box left open: "
                      << WindowText(GetDlgItem(box, kMessageBoxTextId));
        EndDialog(box, IDOK);
        ShowWindow(box, SW_HIDE);
    }
    dialog.EndDialog(kAbandoned);
}

void CALLBACK Watchdog(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    if (runningScript != nullptr) {
        runningScript->Abandon("the dialog hung");
    }
}

}  // namespace

int RunModal(CModalDialog &dialog, std::vector<Step> steps) {
    ModalSteps script(dialog, std::move(steps), &Abandon);
    runningScript = &script;
    const UINT_PTR watchdog = SetTimer(nullptr, 0, kWatchdogMs, &Watchdog);
    PlayNext();
    const int result = dialog.DoModal();
    script.Finish();
    KillTimer(nullptr, watchdog);
    runningScript = nullptr;
    // A timer set by the last step may still wait in the queue: it finds no script. The quit
    // message, which PeekMessage gives whatever the filter, stays for the loop outside.
    MSG message{};
    while (PeekMessageW(&message, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(int(message.wParam));
            break;
        }
        DispatchMessageW(&message);
    }
    return result;
}

Step TypeInto(int id, std::string text) {
    return [id, text] {
        HWND edit = ControlOfTopModalWindow(id);
        ASSERT_NE(edit, nullptr) << "no edit field " << id;
        ClickOn(edit);
        SendMessageW(edit, EM_SETSEL, 0, -1);
        SendMessageW(edit, WM_KEYDOWN, VK_DELETE, 1);
        SendMessageW(edit, WM_KEYUP, VK_DELETE, LPARAM(0xC0000001));
        for (const wchar_t c : WideFromUtf8(text)) {
            SendMessageW(edit, WM_CHAR, c, 1);
        }
        EXPECT_EQ(WindowText(edit), text);
    };
}

Step TypeKeys(std::string text) {
    return [text] {
        HWND focus = GetFocus();
        ASSERT_NE(focus, nullptr) << "no focused control for the keys";
        for (const wchar_t c : WideFromUtf8(text)) {
            SendMessageW(focus, WM_CHAR, c, 1);
        }
    };
}

Step AwaitKeyboard() {
    return [] {
        HWND window = TopModalWindow();
        ASSERT_NE(window, nullptr) << "no modal window";
        EXPECT_TRUE(GetForegroundWindow() == window || IsChild(window, GetFocus()))
            << "the dialog does not have the keyboard";
    };
}

Step Click(int id) {
    return [id] {
        if (HWND control = ControlOfTopModalWindow(id)) {
            ClickOn(control);
        }
    };
}

Step FocusOn(int id) {
    return [id] {
        if (HWND control = ControlOfTopModalWindow(id)) {
            SendMessageW(GetParent(control), WM_NEXTDLGCTL, WPARAM(control), TRUE);
        }
    };
}

Step PressKey(Key key) {
    return [key] {
        HWND window = TopModalWindow();
        ASSERT_NE(window, nullptr) << "no modal window for the key";
        HWND focus = GetFocus();
        PostKey(focus != nullptr && (focus == window || IsChild(window, focus)) ? focus : window,
                VirtualKey(key));
    };
}

Step CloseFromTitleBar() {
    return [] {
        HWND window = TopModalWindow();
        ASSERT_NE(window, nullptr);
        PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    };
}

Step DismissError(CModalDialog &dialog, std::string text) {
    return [&dialog, text] {
        HWND box = TopModalWindow();
        ASSERT_TRUE(box != nullptr && box != dialog.GetSafeHwnd())
            << "no message box; expected \"" << text << "\"";
        HWND shown = GetDlgItem(box, kMessageBoxTextId);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(WindowText(shown), text);
        EXPECT_EQ(WindowText(box), "ERROR");
        EXPECT_EQ(GetWindow(box, GW_OWNER), dialog.GetSafeHwnd());
        HWND icon = GetDlgItem(box, kMessageBoxIconId);
        ASSERT_NE(icon, nullptr) << "the box shows no icon";
        EXPECT_EQ(HICON(SendMessageW(icon, STM_GETICON, 0, 0)),
                  LoadIconW(nullptr, MAKEINTRESOURCEW(kErrorIcon)));
        int buttons = 0;
        for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
             child = GetWindow(child, GW_HWNDNEXT)) {
            wchar_t name[16] = {};
            GetClassNameW(child, name, 16);
            if (_wcsicmp(name, L"Button") == 0 && IsWindowVisible(child)) {
                ++buttons;
            }
        }
        EXPECT_EQ(buttons, 1);
        HWND ok = GetDlgItem(box, IDOK);
        ASSERT_NE(ok, nullptr) << "the box has no OK button";
        ClickOn(ok);
    };
}

std::string TextOf(const CModalDialog &dialog, int id) {
    HWND control = dialog.GetDlgItem(id);
    if (control == nullptr) {
        ADD_FAILURE() << "no text control " << id;
        return {};
    }
    return WindowText(control);
}

bool IsChecked(const CModalDialog &dialog, int id) {
    HWND control = dialog.GetDlgItem(id);
    EXPECT_NE(control, nullptr) << "no button " << id;
    return control != nullptr && SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

bool IsEnabled(const CModalDialog &dialog, int id) {
    HWND control = dialog.GetDlgItem(id);
    EXPECT_NE(control, nullptr) << "no control " << id;
    return control != nullptr && IsWindowEnabled(control);
}

bool IsShown(const CModalDialog &dialog) {
    HWND window = dialog.GetSafeHwnd();
    return window != nullptr && IsWindowVisible(window);
}

int FocusedControl(const CModalDialog &dialog) {
    HWND focus = GetFocus();
    return focus != nullptr && IsChild(dialog.GetSafeHwnd(), focus) ? GetDlgCtrlID(focus) : 0;
}

bool ControlsHaveWindows() {
    return true;
}

void PutText(CModalDialog &dialog, int id, const std::string &text) {
    HWND edit = dialog.GetDlgItem(id);
    ASSERT_NE(edit, nullptr) << "no edit field " << id;
    SetWindowTextW(edit, WideFromUtf8(text).c_str());
}

struct TestOwner::Window {
    HWND handle = nullptr;
};

TestOwner::TestOwner() : window_(std::make_unique<Window>()) {
    window_->handle =
        CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 80, 640, 480,
                        nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    hwnd_ = window_->handle;
}

TestOwner::~TestOwner() {
    hwnd_ = nullptr;
    ::DestroyWindow(window_->handle);
}

// The dialog manager keeps input from the owner by disabling it.
bool IsShownOver(const CModalDialog &dialog, const TestOwner &owner) {
    return GetWindow(dialog.GetSafeHwnd(), GW_OWNER) == owner.GetSafeHwnd();
}

bool TakesInput(const TestOwner &owner) {
    return IsWindowEnabled(owner.GetSafeHwnd());
}

std::string ShownCaption(const CModalDialog &dialog) {
    return WindowText(dialog.GetSafeHwnd());
}
