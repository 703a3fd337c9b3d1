// The base of every window object: a command target bound to one Qt widget.
#pragma once

#include "platform/cmd_target.h"

class QWidget;

class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    CWnd(const CWnd &) = delete;
    CWnd &operator=(const CWnd &) = delete;

    // The widget of the system window; null until the window exists and after it is gone.
    QWidget *GetQWidget() const { return widget_; }

protected:
    QWidget *widget_ = nullptr;
};
