// The process's one worker, and what each system asks of a library whose thread
// outlives the calls: on Linux (process_linux.cpp) a fork's child gets a worker
// of its own and the exit waits for the queue; on Windows (process_windows.cpp)
// the system ends the thread before the library hears of the exit, and the
// queue is finished then on the exiting thread.
#pragma once

#include "morvane/api/worker.h"

namespace morvane {

// Made at the first call.
Worker& processWorker();

// From LCD_Init on, the library is never unloaded: its thread may be at work
// when a program unloads it, and the exit finishes its queue.
void stayLoaded();

}  // namespace morvane
