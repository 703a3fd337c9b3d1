// A top-level frame window: a window of a registered class with a title, a position and
// size, and a menu bar loaded by name from the program's resources.
#pragma once

#include "platform/wnd.h"

// The backend's side of a frame window, made by Create: the system window's frame and the
// client area it owns.
class SystemFrame {
public:
    virtual ~SystemFrame() = default;
    virtual ClientArea *client() = 0;
};

class CFrameWnd : public CWnd {
public:
    // Left and top CW_USEDEFAULT, and so a width and height of CW_USEDEFAULT: the window
    // system places the window and gives it its default size.
    static constexpr RECT rectDefault{CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};

    CFrameWnd() = default;
    // A window still there goes with the object, without any message.
    ~CFrameWnd() override;

    // Creates the system window, hidden unless the style has WS_VISIBLE; the rectangle places
    // the window's outer corner and gives its size without the window manager's frame.
    // Returns FALSE, with no window and a line on stderr, when the class is not registered,
    // the menu is not in the resources or a window exists already.
    BOOL Create(const char *className, const char *windowName, DWORD style = WS_OVERLAPPEDWINDOW,
                const RECT &rect = rectDefault, CWnd *parent = nullptr,
                const char *menuName = nullptr);

    const CommandMap *GetMessageMap() const override { return &messageMap; }
    ClientArea *GetClientArea() const override;

protected:
    // Deletes the object once its window is gone.
    void PostNcDestroy() override;

    static constexpr CommandMap messageMap{&rootMap, {}};

private:
    SystemFrame *frame_ = nullptr;  // the frame Create made, while the window lives
};
