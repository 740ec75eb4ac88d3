#pragma once

// Real-time scheduling for the sound core's threads, where the system grants
// it: a thread that feeds the sound server then keeps its deadline under load.

#include <cstdint>
#include <string>

#ifdef _WIN32

// Registers the calling thread with MMCSS as "Pro Audio" at high priority.
// MMCSS only takes the request from the thread itself, so the thread calls it.
// Returns "MMCSS", or "" when nothing was granted.
std::string RaiseCurrentThreadToProAudio();

#else

// The kernel's id of the calling thread (gettid), as RaiseToRealTime takes it.
int64_t CurrentThreadId();

// Raises that thread of this process to real-time scheduling: directly where
// the process may (root, CAP_SYS_NICE or RLIMIT_RTPRIO), otherwise through
// rtkit on the system bus. Bounds RLIMIT_RTTIME when it grants, so that a
// runaway real-time thread is stopped rather than starving the machine. May
// wait up to about a second for D-Bus: call it off the audio path.
// Returns how the thread was raised ("SCHED_FIFO", "rtkit"), or "" when nothing was granted.
std::string RaiseToRealTime(int64_t threadId);

#endif
