// A modal dialog built from one of the program's dialog templates. DoModal runs it until a
// handler calls EndDialog; clicks and the Enter and Esc keys reach the handlers as commands
// through the command maps, the derived class's first.
#pragma once

#include <cstdint>
#include <string>

#include "platform/message_box.h"
#include "platform/wnd.h"

class CModalDialog : public CWnd {
public:
    // The dialog shows over the parent's window, which takes no input while it runs; a null
    // parent (or one without a window) makes it modal to the whole application.
    CModalDialog(int templateId, CWnd *parent);
    ~CModalDialog() override;

    // Builds the dialog, calls OnInitDialog, shows it and runs it until EndDialog; returns the
    // value EndDialog was given, or -1 when the template does not exist or the loop was ended
    // from outside (the application quitting).
    int DoModal();

    // Runs once after the controls exist and before the dialog shows. The result asks for the
    // focus on the first tab stop, which is where the toolkit puts it anyway when the dialog
    // becomes active, so TRUE and FALSE behave alike.
    virtual BOOL OnInitDialog();

    // Hides the dialog and ends the modal loop with this result: DoModal returns it once the
    // current handler has returned.
    void EndDialog(int result);

    // Calls on the controls, by control id; an id without a control does nothing and reads as
    // empty. The 8-bit texts are Latin-1: a character outside it reads as '?'.
    // Integer fields hold signed decimal text; a text that is not one reads as 0, with no
    // success flag to tell it from a 0.
    void SetDlgItemInt(int id, int value);
    int GetDlgItemInt(int id) const;
    void SetDlgItemTextA(int id, const char *text);
    // Copies at most maxCount - 1 characters and a terminating zero; returns the count copied.
    int GetDlgItemTextA(int id, char *buffer, int maxCount) const;
    void CheckDlgButton(int id, UINT state);
    // A modal box owned by the dialog with one OK button and the icon of `type`; returns IDOK.
    // There is a single language, so `language` is not used.
    int MessageBoxExA(const char *text, const char *caption, UINT type, WORD language);

    // The control's window; null when the dialog is not running or has no such control.
    HWND GetDlgItem(int id) const;

    const CommandMap *GetMessageMap() const override { return &messageMap; }

protected:
    virtual void OnOK();      // EndDialog(IDOK)
    virtual void OnCancel();  // EndDialog(IDCANCEL)

    static const CommandMap messageMap;

private:
    static const CommandMapEntry messageEntries[];

    class Loop;  // the backend's running modal loop

    // How the running loop is to end, which EndDialog records in the same way on every backend.
    struct LoopEnd {
        int result = -1;
        bool ended = false;
    };
    // The backend's part of EndDialog, once the end is recorded: takes the dialog off the
    // screen and lets its loop return.
    void EndLoop();

    // The control's window text as 8-bit Latin-1; empty without such a control.
    std::string ControlText(int id) const;

    int templateId_;
    CWnd *parent_;
    Loop *loop_ = nullptr;  // the running modal loop, null outside DoModal
    LoopEnd end_;           // of the loop that runs, or of the last one
};
