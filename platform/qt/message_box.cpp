/*
 * Shows a message box through Qt and blocks in exec() until it closes, then reports the outcome as
 * IDOK or IDCANCEL.
 */
#include "platform/message_box.h"

#include <QMessageBox>

#include "platform/qt/widget_handle.h"
#include "platform/wnd.h"

namespace {

QMessageBox::Icon MessageBoxIconOf(UINT type) {
    // The icon sits in the second hex digit and the buttons in the lowest: MB_OKCANCEL |
    // MB_ICONQUESTION is 0x21, giving 0x20 here.
    switch (type & 0xF0) {
        case MB_ICONHAND:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONEXCLAMATION:
            return QMessageBox::Warning;
        case MB_ICONASTERISK:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

}  // namespace

int MessageBoxA(CWnd *owner, const char *text, const char *caption, UINT type) {
    QWidget *parent = owner != nullptr ? QtWidget(*owner) : nullptr;
    const bool cancels = (type & 0x0F) == MB_OKCANCEL;
    QMessageBox box(MessageBoxIconOf(type), QString::fromUtf8(caption), QString::fromUtf8(text),
                    cancels ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(parent != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    // OK is the default button, as the first one is on Windows; Esc and the close button cancel.
    box.setDefaultButton(QMessageBox::Ok);
    const int chosen = box.exec();
    // Only a box with a Cancel button can return IDCANCEL; with OK alone, closing it by Esc also
    // gives IDOK.
    return cancels && chosen != QMessageBox::Ok ? IDCANCEL : IDOK;
}
