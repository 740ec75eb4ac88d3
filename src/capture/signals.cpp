#include "capture/signals.h"

#include <atomic>
#include <csignal>

namespace {
// A signal handler can reach nothing but a flag like this one; atomic, as the
// capture reads it from another thread, and lock-free, as a handler may not wait.
std::atomic<int> caughtSignal = 0;
static_assert(std::atomic<int>::is_always_lock_free);

struct Caught {
    int signal;
    const char *name;
    bool once; // the default action comes back after the first
    struct sigaction previous;
};
Caught caught[] = {
    {SIGINT, "SIGINT", true, {}},
    {SIGTERM, "SIGTERM", true, {}},
    {SIGHUP, "SIGHUP", true, {}},
    {SIGPIPE, "SIGPIPE", false, {}},
};

void NoteSignal(int signal)
{
    // The first signal names the reason; a closed pipe's later ones do not.
    int none = 0;
    caughtSignal.compare_exchange_strong(none, signal);
}
} // namespace

InterruptGuard::InterruptGuard()
{
    caughtSignal = 0;
    for (Caught &c : caught) {
        struct sigaction action = {};
        action.sa_handler = NoteSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART | (c.once ? SA_RESETHAND : 0);
        sigaction(c.signal, &action, &c.previous);
    }
}

InterruptGuard::~InterruptGuard()
{
    for (const Caught &c : caught)
        sigaction(c.signal, &c.previous, nullptr);
}

int InterruptSignal()
{
    return caughtSignal;
}

const char *InterruptSignalName(int signal)
{
    for (const Caught &c : caught)
        if (c.signal == signal)
            return c.name;
    return "a signal";
}
