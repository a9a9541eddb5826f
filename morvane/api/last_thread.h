// Whether the calling thread is the process's last one: every other has
// ended, as after main() left through pthread_exit() and the program's own
// threads returned.
#pragma once

namespace morvane {

// False where /proc cannot tell.
bool isLastThread();

}  // namespace morvane
