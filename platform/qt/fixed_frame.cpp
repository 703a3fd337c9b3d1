/*
 * Writes the Motif hints property on the window's X11 window, replacing any value it had, which is
 * why flags set later could undo it. On other platforms, or without a connection or the atom, it
 * does nothing.
 */
#include "platform/qt/fixed_frame.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// The Motif window manager hints, as window managers read them.
constexpr uint32_t kFunctionsGiven = 0x1;
constexpr uint32_t kDecorationsGiven = 0x2;
constexpr uint32_t kMove = 0x4;
constexpr uint32_t kClose = 0x20;
constexpr uint32_t kBorder = 0x2;
constexpr uint32_t kTitle = 0x8;
constexpr uint32_t kMenu = 0x10;

// Waits for the server's answer, creating the atom if it is new. A failed request gives
// XCB_ATOM_NONE; the reply belongs to the caller and is freed here.
xcb_atom_t Atom(xcb_connection_t *connection, const char *name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, uint16_t(std::char_traits<char>::length(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

}  // namespace

void AskForFixedFrame(QWidget &window, bool closeButton) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return;
    }
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr) {
        return;
    }
    const xcb_atom_t motif = Atom(connection, "_MOTIF_WM_HINTS");
    if (motif == XCB_ATOM_NONE) {
        return;
    }
    // The first word says that the next two, functions and decorations, are given. With a close
    // button they are 0x24 and 0x1a, without one 0x4 and 0xa.
    const std::array<uint32_t, 5> hints{
        kFunctionsGiven | kDecorationsGiven, closeButton ? kMove | kClose : kMove,
        closeButton ? kBorder | kTitle | kMenu : kBorder | kTitle, 0, 0};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window.winId()), motif,
                        motif, 32, uint32_t(hints.size()), hints.data());
    // Requests are buffered, so this sends the change now.
    xcb_flush(connection);
}
