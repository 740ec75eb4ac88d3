#include "capture/signals.h"

#include <windows.h>

#include <atomic>
#include <csignal>

// Windows has no SIGHUP or SIGPIPE: the console's own events stand for them.
// Ctrl+C and Ctrl+Break are noted once, as SIGINT is; a second one ends the
// process at once. Closing the console (or logging off, or shutting down)
// gives the process a few seconds before Windows ends it: the handler holds
// it that long, until the capture has completed its file.
namespace {
std::atomic<int> caughtSignal = 0;
std::atomic<bool> guarding = false;
HANDLE guardEnded = nullptr; // set when the guard goes: the file is complete

constexpr int kConsoleClosed = SIGTERM;

BOOL WINAPI NoteConsoleEvent(DWORD event)
{
    if (!guarding)
        return FALSE;
    const bool closing = event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
    int expected = 0;
    const bool first = caughtSignal.compare_exchange_strong(
        expected, closing ? kConsoleClosed : event == CTRL_BREAK_EVENT ? SIGBREAK : SIGINT);
    if (closing) {
        // Returning ends the process: wait for the file first, within the
        // five seconds Windows gives.
        WaitForSingleObject(guardEnded, 4500);
        return TRUE;
    }
    return first ? TRUE : FALSE;
}
} // namespace

InterruptGuard::InterruptGuard()
{
    caughtSignal = 0;
    if (!guardEnded)
        guardEnded = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ResetEvent(guardEnded);
    guarding = true;
    SetConsoleCtrlHandler(NoteConsoleEvent, TRUE);
}

InterruptGuard::~InterruptGuard()
{
    guarding = false;
    SetEvent(guardEnded);
    SetConsoleCtrlHandler(NoteConsoleEvent, FALSE);
}

int InterruptSignal()
{
    return caughtSignal;
}

const char *InterruptSignalName(int signal)
{
    switch (signal) {
    case SIGINT:
        return "Ctrl+C";
    case SIGBREAK:
        return "Ctrl+Break";
    case kConsoleClosed:
        return "the console's closing";
    default:
        return "a signal";
    }
}
