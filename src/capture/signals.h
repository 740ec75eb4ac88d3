#pragma once

// Ctrl+C (SIGINT), SIGTERM, a closed terminal (SIGHUP) and a closed progress
// pipe (SIGPIPE) during a capture end it after the frame in hand, so the file
// is completed and plays to its last frame. While a guard lives the first
// such signal is only noted; a second SIGINT, SIGTERM or SIGHUP acts as usual
// and ends the process at once. SIGPIPE stays noted only: once the pipe is
// closed every write to it fails, and none of those may end the process
// before the file is complete.
class InterruptGuard {
  public:
    InterruptGuard();
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard &) = delete;
    InterruptGuard &operator=(const InterruptGuard &) = delete;
};

// The signal that asked the capture to stop, or 0.
int InterruptSignal();

// "SIGINT", "SIGTERM", "SIGHUP", "SIGPIPE"; "a signal" for any other.
const char *InterruptSignalName(int signal);
