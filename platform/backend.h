// What a backend of the window layer provides: everything the shared code and the programs call
// that only a window system can do. A backend is one folder (platform/qt, platform/win32,
// platform/web, platform/headless) that implements this header, the ClientArea interface of
// client_area.h and the members listed below, and passes the contract suite in tests/platform;
// docs/adding-a-backend.md gives the steps that add one to the build and the tests.
//
// The free functions are declared here in namespace backend and defined by each backend with
// their qualified names (`bool backend::RegisterSystemClass(...) {...}`): a definition that
// does not match its declaration does not compile, and a missing one does not link, because the
// contract suite calls each of them.
//
// The types. Every header of the layer takes its types, handles and constants from
// win_types.h, which includes the backend's platform/NAME/backend_types.h (the build names it in
// EGG_BACKEND_TYPES): no shared file asks which system it is built for. A backend over a system
// without these names includes platform/own_types.h there and adds ../own_types.cpp (the stock
// objects and cursors) to its sources; the Win32 one includes the system's headers, which give
// the same names, and declares what differs (an icon the program drew). Either way
// backend_types.h defines backend::kPathSeparators and backend::kProgramSuffix, how the system
// names a program's file, from which messages take the program's name.
#pragma once

#include <string>

#include "platform/client_area.h"
#include "platform/win_types.h"
#include "platform/window_class.h"

namespace backend {

// --- The connection to the window system ---

// Connects to the window system unless the process is connected already. Without a usable
// display it writes one line to stderr and ends the process with exit code 255.
void ConnectWindowSystem(const char *modulePath);

// Registers the class with the window system under this name, where the system keeps classes
// of its own; false when it refuses.
bool RegisterSystemClass(const char *name, const WindowClass &windowClass);

// --- A system window without a client area of its own ---
// The shared CWnd routes a window operation to its client area when it has one, and to these
// otherwise. The handle is never null.

void SetCaption(HWND window, const char *text);
std::string Caption(HWND window);
// The size of the window's client area, as the system measures it.
SIZE ClientSize(HWND window);
// Null: the whole client area.
void InvalidateWindow(HWND window, const RECT *rect, bool erase);
// Paints whatever waits to be painted, now.
void PaintWindowNow(HWND window);

}  // namespace backend

// Besides these, each backend defines the members of the layer's classes that talk to the
// window system, and the functions of the interface headers that do, as they declare them, in
// a file of the header's name in its folder (platform/CMakeLists.txt adds those):
//   app.h            CWinApp::Run, AfxWinTerm, PostQuitMessage (on Windows, the system's)
//   wnd.h            CWnd::ShowWindow, DestroyWindow, SendMessage, PostMessage
//   frame_wnd.h      CFrameWnd::~CFrameWnd, Create, GetClientArea, PostNcDestroy, and a
//                    SystemFrame of its own, which owns a ClientArea of its own
//   modal_dialog.h   CModalDialog::DoModal, EndDialog, SetDlgItemTextA, CheckDlgButton,
//                    MessageBoxExA, GetDlgItem, ControlText
//   message_box.h    MessageBoxA
//   file_dialog.h    AskSaveFileName
//   clipboard.h      CopyPictureToClipboard, CopyTextToClipboard
//   close_request.h  CloseRequestWaiting, ReadingPastInput
//   client_commands.h SetClientCommands
// Everything else in platform/ is shared: start-up and the application object, the command
// maps, window classes and resources, stock objects, drawing contexts, the client picture, the
// routing of window operations, the text fields' limits, idle processing and the key texts of
// accelerators.
//
// Required of every backend, and held by the contract suite:
//   - a frame window with a client area whose picture is what drawing contexts drew, erased
//     with the class's brush where invalidated once painted, and a new picture on a resize
//     (blank when the class has CS_HREDRAW or CS_VREDRAW; the old one lives while a drawing
//     context that took it is open: ClientAreaWithContexts and OpenContexts keep it);
//   - captions kept as given (UTF-8); a client size of 520 x 460 for CW_USEDEFAULT, where the
//     system does not choose one itself;
//   - modal dialogs built from the templates, whose buttons, Enter, Escape and the close box
//     reach the command maps as BN_CLICKED commands (Enter: the focused push button, else the
//     default one, else IDOK; Escape and the close box: IDCANCEL), with the texts of the 8-bit
//     calls in Latin-1 (latin1_text.h converts for a system that holds UTF-8);
//   - message boxes with one OK button that return IDOK; the clipboard; a file dialog or what
//     stands for one.
// Optional, where the system has nothing to give (each says what it does instead):
//   - GetDlgItem may return null for every control, where controls have no windows (the page);
//   - CloseRequestWaiting may report only what stands for a close (the page's Stop), and
//     ReadingPastInput may always be false, where nothing is delivered while it looks;
//   - ShowWindow may leave a window that is always shown as it is (the page), icons and cursors
//     may be ignored, InvalidateWindow and PaintWindowNow may do nothing where only the client
//     area has pixels.
//
// How events come in. A backend has one kind of loop, CWinApp::Run, and the modal loops inside
// it (DoModal, MessageBoxA, AskSaveFileName, and whatever the system runs for them):
//   - each delivers, in the order they came, the system's input and the messages PostMessage
//     queued; a message for a window that is gone is dropped;
//   - every call into the program from a loop (a message, an idle call) goes through
//     CallFromEventLoop (exceptions.h), so that an exception that escapes ends the process with
//     exit code 3 wherever the system's dispatch runs it;
//   - input reaches a window object through CWnd::FromHandlePermanent and its public
//     SendMessage: WM_COMMAND for menu items, keys of SetClientCommands and the context menu,
//     WM_CLOSE for a close request. A backend whose system calls a window procedure of its
//     own, and so needs the protected WindowProc, defines the class WindowMessages, which
//     wnd.h names as CWnd's friend, in its own files (Win32 does);
//   - while a modal window runs over a window, input for that window is dropped, not kept;
//   - the quit message (PostQuitMessage) ends Run with its exit code once what was queued
//     before it is handled, and every modal loop inside Run on its way, whose DoModal then
//     returns -1; with no Run running it is lost;
//   - OnIdle is called each time Run's queue runs out;
//   - CloseRequestWaiting, which a draw calls every few milliseconds, delivers what is not
//     input (resizes, paints) and keeps input queued in its order. While it looks,
//     ReadingPastInput() is true, and anything the backend would deliver then (a posted
//     message, a close) waits in the queue for the loop instead: it must not start a command or
//     destroy a window inside the draw.
