// An X server of a test's own, and what a user or a window manager does with its windows:
// find them, read their names, click, resize, grab their pixels and ask them to close.
#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "core/raster.h"
#include "tests/e2e/process.h"

using XWindow = xcb_window_t;

// The environment a program needs to show its windows on this display through Qt's xcb
// platform.
std::vector<EnvChange> XClientEnvironment(const std::string &display);

// Xvfb on a display number it picks itself among the free ones; 24-bit colour.
class XvfbServer {
public:
    XvfbServer(int width = 1024, int height = 768);
    ~XvfbServer();
    const std::string &display() const { return display_; }
    // The environment a program needs to show its windows here through Qt's xcb platform.
    std::vector<EnvChange> ClientEnvironment() const { return XClientEnvironment(display_); }

private:
    std::unique_ptr<Process> server_;
    std::string display_;
};

// openbox managing the windows of a display: frames, placement and focus as a user's desktop
// has them. Ready once it has framed a window of the session's own: a window mapped while it
// is still starting up can be left unmanaged, out of sight.
class OpenboxSession {
public:
    explicit OpenboxSession(const std::string &display);
    ~OpenboxSession();
    // Whether it still runs, and what it has written to stderr, for a test's failure message.
    std::string State();

private:
    std::unique_ptr<Process> manager_;
};

struct XGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class XConnection {
public:
    explicit XConnection(const std::string &display);
    XConnection(const XConnection &) = delete;
    XConnection &operator=(const XConnection &) = delete;
    ~XConnection();

    std::optional<XGeometry> Geometry(XWindow window);
    // What the window shows, as the server has it; empty when the window is gone or unmapped.
    RasterImage Grab(XWindow window);
    // The close request a window manager sends: a WM_PROTOCOLS message with WM_DELETE_WINDOW.
    void SendCloseRequest(XWindow window);
    // The window that has the keyboard focus, as the server has it.
    XWindow InputFocus();
    // Whether this window or one of its ancestors is the given one.
    bool IsInside(XWindow window, XWindow ancestor);
    // A small top-level window, mapped, and its end.
    XWindow CreateMappedWindow();
    void Destroy(XWindow window);
    // The window's parent; the root window until a window manager frames it.
    XWindow Parent(XWindow window);
    XWindow Root();

private:
    xcb_atom_t Atom(const char *name);

    xcb_connection_t *connection_;
};

// xdotool, for what a user does: real pointer input through the XTEST extension.
class XDoTool {
public:
    explicit XDoTool(std::string display) : display_(std::move(display)) {}

    // The first window whose name matches the regular expression, once there is one.
    std::optional<XWindow> FindWindow(const std::string &nameRegex,
                                      std::chrono::milliseconds timeout);
    std::string WindowName(XWindow window);
    // Moves the pointer to (x, y) inside the window and clicks a button: 1 the left, 3 the right.
    void Click(XWindow window, int x, int y, int button = 1);
    void Resize(XWindow window, int width, int height);
    // Destroys the window from outside, as another client may.
    void DestroyWindow(XWindow window);
    // Keys to whichever window has the keyboard focus: text typed character by character, or
    // key names such as "Return", "Escape", "ctrl+a", several one after another when separated
    // by spaces ("End shift+Home").
    void Type(const std::string &text);
    void Key(const std::string &keys);

private:
    RunResult Run(const std::vector<std::string> &arguments);

    std::string display_;
};
