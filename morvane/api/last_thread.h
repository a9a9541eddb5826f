// Whether the calling thread is the process's last one: every other has
// ended, as after main() left through pthread_exit() and the program's own
// threads returned.
#pragma once

namespace morvane {

// Read from proc where it is the process's own. Where it is not (a PID
// namespace without a /proc of its own, /proc not mounted), from what the
// library saw: the main thread ended, and so did every thread that called it.
// A thread that never called is not seen there: the caller must bear being
// told wrongly that it is the last (the library's thread then ends, and the
// next call starts another).
bool isLastThread(const char* proc = "/proc");

// The calling thread is one of the program's, whose end is then seen. The
// main thread is noted as the library is loaded.
void noteCallingThread();

}  // namespace morvane
