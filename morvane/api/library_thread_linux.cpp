#include <pthread.h>
#include <signal.h>

#include "morvane/api/library_thread.h"

namespace morvane {

std::thread startLibraryThread(std::function<void()> run) {
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    // Put back whether the thread started or not.
    struct Restore {
        sigset_t& mask;
        ~Restore() { pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
    } restore{before};
    return std::thread([run = std::move(run)] {
        ::pthread_setname_np(::pthread_self(), "morvane");
        run();
    });
}

}  // namespace morvane
