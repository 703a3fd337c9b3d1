// The base of every window object: a command target bound to one system window, with the
// window operations the program uses and the messages of a window's life.
#pragma once

#include <string>

#include "platform/cmd_target.h"
#include "platform/win_types.h"

class ClientArea;

class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    CWnd(const CWnd &) = delete;
    CWnd &operator=(const CWnd &) = delete;
    // Detaches the object from a window that is still there; the window is its owner's.
    ~CWnd() override;

    // The system window; null until the window exists and after it is gone.
    HWND GetSafeHwnd() const { return hwnd_; }
    // The client area that drawing contexts draw on and paints erase; null for a window
    // without one of its own, whose whole system window serves instead.
    virtual ClientArea *GetClientArea() const { return nullptr; }

    // The window object attached to a system window, or null.
    static CWnd *FromHandlePermanent(HWND window);
    void Attach(HWND window);
    HWND Detach();

    // Window operations. Without a system window they do nothing (and report FALSE).
    void SetWindowText(const char *text);
    std::string GetWindowText() const;
    // The client area in client coordinates: left and top are 0.
    void GetClientRect(RECT *rect) const;
    // Adds the rectangle (null: the whole client area) to the part that needs painting; with
    // erase, that painting first fills it with the class's background brush.
    void InvalidateRect(const RECT *rect, BOOL erase = TRUE);
    void Invalidate(BOOL erase = TRUE) { InvalidateRect(nullptr, erase); }
    // Paints whatever needs painting, now.
    void UpdateWindow();
    // Returns whether the window was visible before.
    BOOL ShowWindow(int command);
    BOOL DestroyWindow();

    // Delivers a message at once, or queues it for the event loop (dropped if the window is
    // gone by then).
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

protected:
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // A command: the id is the low word of wParam, the notification code the high word, or 0
    // when lParam is 0 (a menu command). Returns FALSE when no command map handles it.
    virtual BOOL RouteCommand(WPARAM wParam, LPARAM lParam);
    // A close request: destroys the window, without asking.
    virtual void OnClose();
    // Posts the quit message when this is the application's main window.
    virtual void OnDestroy();
    // The window's last message: forgets it as main window, detaches, then PostNcDestroy.
    virtual void OnNcDestroy();
    // After the window is gone; the object may delete itself here.
    virtual void PostNcDestroy() {}

    HWND hwnd_ = nullptr;

private:
    // Where each platform hands the system's messages to the window objects.
    friend class WindowMessages;

    // For a backend whose system sends no messages of its own while a window goes: WM_DESTROY
    // then WM_NCDESTROY, after which the object may be gone, so the caller touches nothing of
    // it.
    void SendDestroyMessages();
};
