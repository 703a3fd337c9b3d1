/*
 * Starts a private X server and window manager as child processes, and acts on the server's
 * windows in two ways. XConnection speaks the X protocol itself through xcb: it asks for geometry,
 * pixels, focus and parents, and sends close requests. XDoTool instead runs the xdotool program
 * once per action. The server has to exist first, since its display string is what the other
 * classes connect with. Failures to start throw, while later queries answer with an empty value
 * when a window has gone.
 */
#include "tests/e2e/x_session.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

// Bounds a single xdotool run, and so also each search that FindWindow repeats within its own
// timeout.
constexpr auto kCommandTimeout = std::chrono::seconds(10);

// Cuts line ends from the end only, so "99\n" gives "99"; text that is empty or nothing but line
// ends gives an empty string.
std::string TrimmedLine(const std::string &text) {
    const size_t end = text.find_last_not_of("\r\n");
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

// xcb hands over replies allocated with malloc, which the caller must free. A null reply, the sign
// of a failed request, may be wrapped too: unique_ptr does not call its deleter for null.
template <typename Reply>
ReplyPtr<Reply> Owned(Reply *reply) {
    return ReplyPtr<Reply>(reply, &std::free);
}

}  // namespace

XvfbServer::XvfbServer(int width, int height) {
    int fds[2];
    if (pipe(fds) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // With -displayfd the server takes a free display number and writes it once it listens.
    server_ = std::make_unique<Process>(
        std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0", screen,
                                 "-nolisten", "tcp", "-noreset"},
        std::vector<EnvChange>{}, fds[1]);
    // With this copy of the write end closed, a server that dies leaves no writer, so read returns
    // 0 and the loop ends at once instead of running to the deadline.
    close(fds[1]);
    std::string number;
    pollfd readable{fds[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The number may arrive in pieces, and only the newline shows that it is complete. Each poll
    // waits at most 100 ms, so that the deadline is checked again while the server is silent.
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        if (poll(&readable, 1, 100) > 0) {
            char buffer[32];
            const ssize_t got = read(fds[0], buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            number.append(buffer, size_t(got));
        }
    }
    close(fds[0]);
    // A server that ended early and one that ran out of time both arrive here without a newline.
    if (number.find('\n') == std::string::npos) {
        throw std::runtime_error("Xvfb did not start: " + server_->Stderr());
    }
    display_ = ":" + TrimmedLine(number);
}

XvfbServer::~XvfbServer() {
    server_->Kill();
}

std::vector<EnvChange> XClientEnvironment(const std::string &display) {
    return {{"DISPLAY", display},
            {"QT_QPA_PLATFORM", "xcb"},
            {"WAYLAND_DISPLAY", std::nullopt},
            {"XDG_SESSION_TYPE", std::nullopt}};
}

OpenboxSession::OpenboxSession(const std::string &display) {
    // Its own empty configuration folder, so that no user's or desktop's settings take part.
    manager_ =
        std::make_unique<Process>(std::vector<std::string>{"/usr/bin/openbox", "--sm-disable"},
                                  std::vector<EnvChange>{{"DISPLAY", display},
                                                         {"XDG_CONFIG_HOME", "/nonexistent"},
                                                         {"XDG_CONFIG_DIRS", "/etc/xdg"}});
    XConnection x(display);
    const XWindow probe = x.CreateMappedWindow();
    // A running process does not yet mean a managing one. The probe's parent changes from the root
    // to a frame when openbox takes it over, so that change is what is awaited.
    const bool managing =
        WaitUntil(std::chrono::seconds(20), [&] { return x.Parent(probe) != x.Root(); });
    x.Destroy(probe);
    if (!managing) {
        throw std::runtime_error("openbox did not start: " + manager_->Stderr());
    }
}

OpenboxSession::~OpenboxSession() {
    manager_->Kill();
}

std::string OpenboxSession::State() {
    return std::string(manager_->Running() ? "openbox runs" : "openbox has ended") + ": " +
           manager_->Stderr();
}

XConnection::XConnection(const std::string &display)
    : connection_(xcb_connect(display.c_str(), nullptr)) {
    // xcb_connect returns a connection object even when it fails, and that object still has to be
    // given to xcb_disconnect.
    if (xcb_connection_has_error(connection_) != 0) {
        xcb_disconnect(connection_);
        throw std::runtime_error("cannot connect to X display " + display);
    }
    const xcb_setup_t *setup = xcb_get_setup(connection_);
    // Grab picks the colours out by byte position, which holds only for this byte order.
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) {
        throw std::runtime_error("X server with most significant byte first images");
    }
}

XConnection::~XConnection() {
    xcb_disconnect(connection_);
}

// The position is relative to the parent, so for a window framed by a window manager it is the
// place inside the frame, not on the screen.
std::optional<XGeometry> XConnection::Geometry(XWindow window) {
    const auto reply =
        Owned(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
    if (!reply) {
        return std::nullopt;
    }
    return XGeometry{reply->x, reply->y, reply->width, reply->height};
}

RasterImage XConnection::Grab(XWindow window) {
    const std::optional<XGeometry> geometry = Geometry(window);
    if (!geometry) {
        return RasterImage(0, 0);
    }
    const int width = geometry->width;
    const int height = geometry->height;
    const auto reply =
        Owned(xcb_get_image_reply(connection_,
                                  xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0,
                                                0, uint16_t(width), uint16_t(height), ~0u),
                                  nullptr));
    // Four bytes a pixel with no padding between rows: a 16x16 window must give 1024 bytes.
    // Checking this keeps the loops below inside the reply.
    const size_t expected = size_t(width) * size_t(height) * 4;
    if (!reply || reply->depth != 24 ||
        size_t(xcb_get_image_data_length(reply.get())) != expected) {
        return RasterImage(0, 0);
    }
    // 24-bit depth in 32-bit units, least significant byte first: 0x00RRGGBB each.
    const uint8_t *data = xcb_get_image_data(reply.get());
    RasterImage image(width, height);
    const PixelBuffer pixels = image.buffer();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t *p = data + (size_t(y) * size_t(width) + size_t(x)) * 4;
            // Bytes 10 20 30 00 in hex become 0xFF302010: the fourth byte carries no colour, so
            // the alpha is set to opaque here.
            pixels.at(x, y) = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
    }
    return image;
}

// The 0 lets the server create an atom that does not exist yet, so XCB_ATOM_NONE comes back only
// when the request fails.
xcb_atom_t XConnection::Atom(const char *name) {
    const auto reply = Owned(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

XWindow XConnection::Root() {
    return xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
}

// The server may also answer with no window, or with the special value 1, focus follows the
// pointer, so the result need not be a real window.
XWindow XConnection::InputFocus() {
    const auto reply =
        Owned(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    return reply ? reply->focus : XWindow(XCB_WINDOW_NONE);
}

// Climbs one parent per round trip. A window counts as inside itself, and a failed Parent gives
// XCB_WINDOW_NONE, which ends the climb; the last test keeps that from matching an ancestor that
// is also XCB_WINDOW_NONE.
bool XConnection::IsInside(XWindow window, XWindow ancestor) {
    const XWindow root = Root();
    while (window != XCB_WINDOW_NONE && window != root && window != ancestor) {
        window = Parent(window);
    }
    return window == ancestor && window != XCB_WINDOW_NONE;
}

XWindow XConnection::CreateMappedWindow() {
    const XWindow window = xcb_generate_id(connection_);
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 16, 16, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(connection_, window);
    // xcb buffers requests; without the flush the window might not appear until some later call
    // sends them.
    xcb_flush(connection_);
    return window;
}

void XConnection::Destroy(XWindow window) {
    xcb_destroy_window(connection_, window);
    xcb_flush(connection_);
}

XWindow XConnection::Parent(XWindow window) {
    const auto tree =
        Owned(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
    return tree ? tree->parent : XWindow(XCB_WINDOW_NONE);
}

void XConnection::SendCloseRequest(XWindow window) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = Atom("WM_PROTOCOLS");
    message.data.data32[0] = Atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server delivers the event to the client that created the
    // window, so this works without a window manager.
    xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(connection_);
}

// Click, Resize, DestroyWindow, Type and Key drop this result, so a failed action shows only by
// its missing effect.
RunResult XDoTool::Run(const std::vector<std::string> &arguments) {
    std::vector<std::string> argv{"/usr/bin/xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunProcess(argv, {{"DISPLAY", display_}}, kCommandTimeout);
}

std::optional<XWindow> XDoTool::FindWindow(const std::string &nameRegex,
                                           std::chrono::milliseconds timeout) {
    std::optional<XWindow> found;
    WaitUntil(
        timeout,
        [&] {
            const RunResult result = Run({"search", "--onlyvisible", "--name", nameRegex});
            if (result.status.exited && result.status.code == 0 && !result.out.empty()) {
                // xdotool prints one id a line and stoul stops at the first line end, so of
                // several matches the first is taken.
                found = XWindow(std::stoul(result.out));
            }
            return found.has_value();
        },
        std::chrono::milliseconds(50));
    return found;
}

std::string XDoTool::WindowName(XWindow window) {
    return TrimmedLine(Run({"getwindowname", std::to_string(window)}).out);
}

// Move and click go in one command, so the click follows the move directly.
void XDoTool::Click(XWindow window, int x, int y, int button) {
    Run({"mousemove", "--window", std::to_string(window), std::to_string(x), std::to_string(y),
         "click", std::to_string(button)});
}

void XDoTool::Resize(XWindow window, int width, int height) {
    Run({"windowsize", std::to_string(window), std::to_string(width), std::to_string(height)});
}

// Unlike SendCloseRequest, this gives the program no chance to refuse or to ask the user.
void XDoTool::DestroyWindow(XWindow window) {
    Run({"windowclose", std::to_string(window)});
}

void XDoTool::Type(const std::string &text) {
    // The "--" ends the options, so text that begins with a dash is still typed.
    Run({"type", "--", text});
}

void XDoTool::Key(const std::string &keys) {
    std::vector<std::string> arguments{"key", "--"};
    for (size_t start = 0; start < keys.size();) {
        // find gives npos after the last space, which min turns into the length. "End shift+Home"
        // yields "End" from 0 to 3, then "shift+Home" from 4 to 14; doubled spaces give empty
        // pieces, skipped below.
        const size_t end = std::min(keys.find(' ', start), keys.size());
        if (end > start) {
            arguments.push_back(keys.substr(start, end - start));
        }
        start = end + 1;
    }
    Run(arguments);
}
