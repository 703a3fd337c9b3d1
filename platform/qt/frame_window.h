// The Qt side of a frame window: a main window with an in-window menu bar whose central
// widget is the client area.
#pragma once

#include <QMainWindow>
#include <span>

#include "platform/frame_wnd.h"
#include "platform/menu_resource.h"
#include "platform/qt/client_area.h"
#include "platform/qt/held_requests.h"

class QtFrameWindow : public QMainWindow, public SystemFrame, public HeldRequests {
public:
    QtFrameWindow(const WindowClass &windowClass, QSize defaultClientSize, QWidget *parent);
    ~QtFrameWindow() override;

    ClientArea *client() override { return client_; }
    QtClientArea *area() const { return client_; }
    // Whether a close request came while the program was busy, to be handled once it is not.
    bool closeAsked() const { return closeAsked_; }
    void AskToClose() override { closeAsked_ = true; }
    bool blocked() const override { return blocked_; }
    void HoldClose() override { closeHeld_ = true; }
    void HoldDestruction() override { destructionHeld_ = true; }
    // Fills the menu bar with one action per item; choosing one posts its command.
    void SetMenu(std::span<const MenuItemTemplate> items);

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // What a close request does now.
    void Close();

    QtClientArea *client_;
    bool closeAsked_ = false;
    bool blocked_ = false;
    bool closeHeld_ = false;
    bool destructionHeld_ = false;
};
