#include "x_window.h"

#include <X11/Xutil.h>
#include <poll.h>

#include <stdexcept>

namespace testing_support {

XConnection::XConnection() : display_(XOpenDisplay(nullptr)) {
    if (!display_) {
        throw std::runtime_error("cannot open the X display");
    }
    // Top-level windows mapped; and a ping's answer, which is sent to the root
    // window for its structure's listeners.
    XSelectInput(display_, DefaultRootWindow(display_),
                 SubstructureNotifyMask | StructureNotifyMask);
    XSync(display_, False);
}

XConnection::~XConnection() {
    XCloseDisplay(display_);
}

bool XConnection::isMappedWithTitle(Window window, const std::string& title) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window, &attributes) ||
        attributes.map_state != IsViewable) {
        return false;
    }
    char* name = nullptr;
    const bool match = XFetchName(display_, window, &name) && name && title == name;
    if (name) {
        XFree(name);
    }
    return match;
}

bool XConnection::anyMapped(const std::string& title) {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    bool found = false;
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) {
            found = isMappedWithTitle(children[i], title);
        }
        XFree(children);
    }
    return found;
}

std::optional<Window> XConnection::waitForMapped(const std::string& title,
                                                 std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == MapNotify && isMappedWithTitle(event.xmap.window, title)) {
                return event.xmap.window;
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return std::nullopt;
        }
        pollfd fd{ConnectionNumber(display_), POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(left.count()));
    }
}

void XConnection::requestClose(Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &event);
    XFlush(display_);
}

// The answer is the same message, sent to the root window, where this
// connection hears it (StructureNotifyMask).
std::optional<std::chrono::milliseconds> XConnection::ping(Window window,
                                                           std::chrono::milliseconds timeout) {
    const Atom protocols = XInternAtom(display_, "WM_PROTOCOLS", False);
    const Atom pingAtom = XInternAtom(display_, "_NET_WM_PING", False);
    static long serial = 0;
    const long stamp = ++serial;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(pingAtom);
    event.xclient.data.l[1] = stamp;
    event.xclient.data.l[2] = static_cast<long>(window);
    const auto start = std::chrono::steady_clock::now();
    XSendEvent(display_, window, False, NoEventMask, &event);
    XFlush(display_);
    const auto deadline = start + timeout;
    for (;;) {
        while (XPending(display_)) {
            XEvent answer;
            XNextEvent(display_, &answer);
            if (answer.type == ClientMessage && answer.xclient.message_type == protocols &&
                static_cast<Atom>(answer.xclient.data.l[0]) == pingAtom &&
                answer.xclient.data.l[1] == stamp) {
                return std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - start);
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return std::nullopt;
        }
        pollfd fd{ConnectionNumber(display_), POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(left.count()));
    }
}

}  // namespace testing_support
