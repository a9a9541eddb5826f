// Watching and closing top-level windows on an X server, as a window manager would.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <optional>
#include <string>

namespace testing_support {

class XConnection {
public:
    XConnection();  // $DISPLAY
    ~XConnection();
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    // The first top-level window named title that is, or becomes, mapped.
    std::optional<Window> waitForMapped(const std::string& title,
                                        std::chrono::milliseconds timeout);
    // Whether any top-level window named title is mapped now.
    bool anyMapped(const std::string& title);
    // The close box's request: WM_DELETE_WINDOW.
    void requestClose(Window window);
    // A window manager's ping (_NET_WM_PING): how long the window's program
    // took to answer, as its event loop does; empty when not within timeout.
    std::optional<std::chrono::milliseconds> ping(Window window, std::chrono::milliseconds timeout);

private:
    bool isMappedWithTitle(Window window, const std::string& title);

    Display* display_;
};

}  // namespace testing_support
