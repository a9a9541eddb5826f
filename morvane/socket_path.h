// Where the virtual display's socket lives, for the library and the display alike.
#pragma once

#include <string>

namespace morvane {

// $XDG_RUNTIME_DIR/morvane-lcd.sock, or /tmp/morvane-UID/lcd.sock without it.
std::string defaultSocketPath();

// The directory part of a socket path ("." for a bare name).
std::string directoryOf(const std::string& path);

// Empty when only this user can enter dir (a real directory, owned by the user,
// with no rights for group or others); otherwise the reason it is not private.
std::string privateDirectoryProblem(const std::string& dir);

// Makes dir private to this user if it does not exist; the problem, if any, as above.
std::string makePrivateDirectory(const std::string& dir);

}  // namespace morvane
