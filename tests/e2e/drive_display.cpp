// Calls the driver library's operations named on the command line, in order:
//   drive_display init print:Hello pos:64 cursor:1 pause cls
// pause waits for a line on stdin before going on: the calls before it are
// carried out meanwhile, so that a later Cls finds nothing queued to drop.
// exit-in-thread ends the program with exit() from a thread of its own.
// sleep:S waits S seconds (the library idles meanwhile). fork leaves the rest
// of the steps to a child; the parent makes no call after it, and waits for the
// child to end.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "Morvane.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string step = argv[i];
        const auto colon = step.find(':');
        const std::string name = step.substr(0, colon);
        const std::string argument = colon == std::string::npos ? "" : step.substr(colon + 1);
        if (name == "init") {
            LCD_Init(argument.empty() ? 112 : std::atoi(argument.c_str()));
        } else if (name == "cls") {
            LCD_Cls();
        } else if (name == "pos") {
            LCD_Pos(std::atoi(argument.c_str()));
        } else if (name == "print") {
            LCD_Print(argument.c_str());
        } else if (name == "cursor") {
            LCD_Curseur(static_cast<uint8_t>(std::atoi(argument.c_str())));
        } else if (name == "exit-in-thread") {
            std::thread([] { std::exit(0); }).join();
        } else if (name == "sleep") {
            std::this_thread::sleep_for(std::chrono::duration<double>(std::atof(argument.c_str())));
        } else if (name == "fork") {
            const pid_t child = ::fork();
            if (child < 0) {
                return 1;
            }
            if (child > 0) {
                int status = 0;
                ::waitpid(child, &status, 0);
                return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
            }
        } else if (name == "pause") {
            char line[16];
            if (!std::fgets(line, sizeof line, stdin)) {
                return 1;
            }
        } else {
            std::fprintf(stderr, "drive_display: unknown step %s\n", argv[i]);
            return 2;
        }
    }
    return 0;
}
