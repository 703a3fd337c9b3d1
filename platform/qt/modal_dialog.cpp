#include "platform/modal_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cstring>

#include "platform/qt/client_area.h"
#include "platform/qt/fixed_frame.h"
#include "platform/qt/modal_focus.h"
#include "platform/qt/widget_handle.h"
#include "platform/resource_table.h"

namespace {

// The "A" calls deal in 8-bit text; Latin-1 keeps one byte per character, so a character
// limit stays a byte limit.
QString FromAnsi(const char *text) {
    return QString::fromLatin1(text);
}
QByteArray ToAnsi(const QString &text) {
    return text.toLatin1();
}

constexpr char kControlIdProperty[] = "dialogControlId";

// The property that holds what the window system calls a control's window text.
const char *TextPropertyOf(const QWidget *control) {
    return qobject_cast<const QGroupBox *>(control) != nullptr ? "title" : "text";
}

QByteArray TextOf(const QWidget *control) {
    return control == nullptr ? QByteArray()
                              : ToAnsi(control->property(TextPropertyOf(control)).toString());
}

// The dialog manager's base units: the base width is the rounded average width of the 52
// letters, the base height the font's height.
DialogBaseUnits BaseUnitsOf(const QFont &font) {
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {(letters / 26 + 1) / 2, metrics.height()};
}

QRect ToPixels(const DialogRect &rect, DialogBaseUnits units) {
    const DialogRect pixels = DialogRectInPixels(rect, units);
    return {pixels.x, pixels.y, pixels.cx, pixels.cy};
}

// The templates ask for 8-point "MS Sans Serif", which Debian does not ship. DejaVu Sans
// stands in, sized as that point size comes out on a 96-dpi screen, so the dialogs keep
// their layout whatever the screen's resolution.
QFont DialogFontOf(const DialogFont &font) {
    QFont qfont(QStringLiteral("DejaVu Sans"));
    qfont.setStyleHint(QFont::SansSerif);
    qfont.setPixelSize(MulDivRounded(font.pointSize, 96, 72));
    return qfont;
}

// A plain check box: clicking it reports the click and leaves the mark to the handler.
// The whole control rectangle takes the click, not only the box and its text.
class PlainCheckBox final : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    void nextCheckState() override {}
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
};

QWidget *CreateButton(const DialogControl &control, QWidget *parent) {
    const QString text = FromAnsi(control.text);
    switch (control.style & BS_TYPEMASK) {
        case BS_GROUPBOX:
            return new QGroupBox(text, parent);
        case BS_CHECKBOX:
            return new PlainCheckBox(text, parent);
        case BS_AUTOCHECKBOX:
            return new QCheckBox(text, parent);
        default: {
            auto *button = new QPushButton(text, parent);
            // Enter is the dialog's business, not the toolkit's default-button machinery.
            button->setAutoDefault(false);
            button->setDefault((control.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
            return button;
        }
    }
}

// An edit field that the dialog gives the keyboard to holds its text selected, as in a
// classic dialog, so that typing replaces the value: at the dialog's opening and on every
// focus the dialog moves (Tab, a mnemonic, the program's own), but not on a click, which
// places the caret, nor on the return from a popup or another window.
class DialogEdit final : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent *event) override {
        QLineEdit::focusInEvent(event);
        const Qt::FocusReason reason = event->reason();
        const bool byTheDialog = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                                 reason == Qt::ShortcutFocusReason ||
                                 reason == Qt::OtherFocusReason ||
                                 (reason == Qt::ActiveWindowFocusReason && !focusedBefore_);
        focusedBefore_ = true;
        if (byTheDialog) {
            selectAll();
        }
    }

private:
    bool focusedBefore_ = false;
};

QWidget *CreateControl(const DialogControl &control, QWidget *parent) {
    switch (control.controlClass) {
        case ControlClass::kStatic: {
            auto *label = new QLabel(FromAnsi(control.text), parent);
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            label->setWordWrap(true);
            return label;
        }
        case ControlClass::kEdit: {
            auto *edit = new DialogEdit(FromAnsi(control.text), parent);
            edit->setFrame((control.style & WS_BORDER) != 0);
            return edit;
        }
        case ControlClass::kButton:
            return CreateButton(control, parent);
    }
    return nullptr;
}

Qt::FocusPolicy FocusPolicyOf(const DialogControl &control, const QWidget *widget) {
    if (control.controlClass == ControlClass::kStatic || qobject_cast<const QGroupBox *>(widget)) {
        return Qt::NoFocus;
    }
    return (control.style & WS_TABSTOP) != 0 ? Qt::StrongFocus : Qt::ClickFocus;
}

// The dialog's window. Every way of closing it and both dialog keys become commands for the
// command maps, so that QDialog's own accept and reject never end it behind the handlers' back.
class DialogWindow final : public QDialog {
public:
    DialogWindow(CCmdTarget &target, QWidget *owner, Qt::WindowFlags flags)
        : QDialog(owner, flags), target_(target) {}

    void accept() override { target_.OnCmdMsg(IDOK, BN_CLICKED); }
    void reject() override { target_.OnCmdMsg(IDCANCEL, BN_CLICKED); }

protected:
    void keyPressEvent(QKeyEvent *event) override {
        switch (event->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                target_.OnCmdMsg(EnterCommand(), BN_CLICKED);
                return;
            case Qt::Key_Escape:
                reject();
                return;
            default:
                QWidget::keyPressEvent(event);
        }
    }

    void closeEvent(QCloseEvent *event) override {
        event->ignore();
        reject();
    }

private:
    // A focused push button takes Enter for itself; otherwise the default push button, and
    // IDOK in a dialog without one.
    int EnterCommand() const {
        if (const auto *focused = qobject_cast<const QPushButton *>(focusWidget())) {
            return GetDlgCtrlID(focused);
        }
        for (const QPushButton *button : findChildren<QPushButton *>(Qt::FindDirectChildrenOnly)) {
            if (button->isDefault()) {
                return GetDlgCtrlID(button);
            }
        }
        return IDOK;
    }

    CCmdTarget &target_;
};

// Where the template's position counts from: the owner's client area, below its menu bar.
QPoint ClientOriginOf(const CWnd &parent, QWidget *owner) {
    QWidget *client = static_cast<QtClientArea *>(parent.GetClientArea());
    return (client != nullptr ? client : owner)->mapToGlobal(QPoint(0, 0));
}

Qt::WindowFlags WindowFlagsOf(const DialogTemplate &dialog) {
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
    if ((dialog.style & WS_CAPTION) == WS_CAPTION) {
        flags |= Qt::WindowTitleHint;
    }
    if ((dialog.style & WS_SYSMENU) != 0) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    }
    return flags;
}

}  // namespace

int GetDlgCtrlID(const QWidget *control) {
    return control == nullptr ? 0 : control->property(kControlIdProperty).toInt();
}

class CModalDialog::Loop {
public:
    QEventLoop events;
};

int CModalDialog::DoModal() {
    const DialogTemplate *dialog = FindDialogTemplate(AfxGetResources().dialogs, templateId_);
    if (dialog == nullptr) {
        return -1;
    }
    KeepKeyboardWithModalWindows();
    QWidget *owner = parent_ != nullptr && QtWidget(*parent_) != nullptr
                         ? QtWidget(*parent_)->window()
                         : nullptr;

    DialogWindow window(*this, owner, WindowFlagsOf(*dialog));
    window.setWindowTitle(FromAnsi(dialog->caption));
    window.setFont(DialogFontOf(dialog->font));
    const DialogBaseUnits units = BaseUnitsOf(window.font());
    for (const DialogControl &control : dialog->controls) {
        QWidget *widget = CreateControl(control, &window);
        widget->setProperty(kControlIdProperty, control.id);
        widget->setGeometry(ToPixels(control.rect, units));
        widget->setFocusPolicy(FocusPolicyOf(control, widget));
        if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            const int id = control.id;
            QObject::connect(button, &QAbstractButton::clicked, button,
                             [this, id] { OnCmdMsg(id, BN_CLICKED); });
        }
    }
    const QRect frame = ToPixels(dialog->rect, units);
    window.setFixedSize(frame.size());
    AskForFixedFrame(window, (dialog->style & WS_SYSMENU) != 0);
    const QPoint origin = owner != nullptr ? ClientOriginOf(*parent_, owner) : QPoint(0, 0);
    window.move(origin + frame.topLeft());
    window.setWindowModality(owner != nullptr ? Qt::WindowModal : Qt::ApplicationModal);

    Loop loop;
    end_ = {};
    loop_ = &loop;
    hwnd_ = HandleOf(&window);
    OnInitDialog();
    if (!end_.ended) {
        window.show();
        loop.events.exec(QEventLoop::DialogExec);
    }
    window.hide();
    hwnd_ = nullptr;
    loop_ = nullptr;
    return end_.result;
}

void CModalDialog::EndLoop() {
    loop_->events.exit();
    WidgetOf(hwnd_)->hide();
}

HWND CModalDialog::GetDlgItem(int id) const {
    if (hwnd_ == nullptr) {
        return nullptr;
    }
    for (QWidget *child : WidgetOf(hwnd_)->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (GetDlgCtrlID(child) == id) {
            return HandleOf(child);
        }
    }
    return nullptr;
}

std::string CModalDialog::ControlText(int id) const {
    const QByteArray text = TextOf(WidgetOf(GetDlgItem(id)));
    return std::string(text.constData(), size_t(text.size()));
}

void CModalDialog::SetDlgItemTextA(int id, const char *text) {
    if (QWidget *control = WidgetOf(GetDlgItem(id))) {
        control->setProperty(TextPropertyOf(control), FromAnsi(text));
    }
}

void CModalDialog::CheckDlgButton(int id, UINT state) {
    if (auto *button = qobject_cast<QAbstractButton *>(WidgetOf(GetDlgItem(id)))) {
        button->setChecked(state == BST_CHECKED);
    }
}

int CModalDialog::MessageBoxExA(const char *text, const char *caption, UINT type, WORD) {
    return ::MessageBoxA(this, FromAnsi(text).toUtf8().constData(),
                         FromAnsi(caption).toUtf8().constData(), type);
}
