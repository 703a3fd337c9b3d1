// Qt's widgets as the layer's system windows: a window's handle is its widget's address, and
// only this backend turns one back into the other.
#pragma once

#include <QWidget>

#include "platform/wnd.h"

inline QWidget *WidgetOf(HWND window) {
    return reinterpret_cast<QWidget *>(window);
}

inline HWND HandleOf(const QWidget *widget) {
    return reinterpret_cast<HWND>(const_cast<QWidget *>(widget));
}

// The widget of a window object; null until the window exists and after it is gone.
inline QWidget *QtWidget(const CWnd &window) {
    return WidgetOf(window.GetSafeHwnd());
}

// The id a dialog's control was created with; 0 for any other widget.
int GetDlgCtrlID(const QWidget *control);
