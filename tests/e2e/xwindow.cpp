// For the end-to-end script:
//   xwindow wait-map TITLE MS   prints the id of the window once it is mapped
//   xwindow mapped TITLE        exits 0 when such a window is mapped now
//   xwindow close ID            sends the close box's request
//   xwindow ping ID MS          prints how many ms the window's program took to
//                               answer a window manager's ping; fails after MS
#include <cstdio>
#include <cstdlib>
#include <string>

#include "x_window.h"

int main(int argc, char** argv) {
    const std::string command = argc > 2 ? argv[1] : "";
    testing_support::XConnection x;
    if (command == "wait-map" && argc == 4) {
        const auto window = x.waitForMapped(argv[2], std::chrono::milliseconds(std::atol(argv[3])));
        if (!window) {
            return 1;
        }
        std::printf("%lu\n", *window);
        return 0;
    }
    if (command == "mapped" && argc == 3) {
        return x.anyMapped(argv[2]) ? 0 : 1;
    }
    if (command == "ping" && argc == 4) {
        const auto took = x.ping(std::strtoul(argv[2], nullptr, 0),
                                 std::chrono::milliseconds(std::atol(argv[3])));
        if (!took) {
            return 1;
        }
        std::printf("%lld\n", static_cast<long long>(took->count()));
        return 0;
    }
    if (command == "close" && argc == 3) {
        x.requestClose(std::strtoul(argv[2], nullptr, 0));
        return 0;
    }
    std::fprintf(stderr,
                 "usage: xwindow wait-map TITLE MS | mapped TITLE | close ID | ping ID MS\n");
    return 2;
}
