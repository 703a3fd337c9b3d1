// What a backend of the window layer provides: everything the shared code and the programs call
// that only a window system can do. A backend is one folder (platform/qt, platform/win32,
// platform/web) that implements this header, the ClientArea interface of client_area.h and the
// members listed below, and passes the contract suite in tests/platform.
//
// The free functions are declared here in namespace backend and defined by each backend with
// their qualified names (`bool backend::RegisterSystemClass(...) {...}`): a definition that
// does not match its declaration does not compile, and a missing one does not link, because the
// contract suite refers to each of them.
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
// window system, and the functions of the interface headers that do, as they declare them
// (the contract suite takes the address of each, so that none can be missing):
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
