/*
 * Checks RaiseToRealTime, which takes a thread id and returns a non-empty description when it
 * moved that thread to a real-time policy, or an empty string when it did not. IdleThread supplies
 * a live thread of this process with a known id. Small helpers read the thread's policy, the
 * effective capabilities and RLIMIT_RTTIME. One test compares the answer with the policy the
 * kernel reports. One forks a child that removes every way to real time and sends its
 * FallbackReport back through a pipe. One checks that a forked process's id is refused.
 */
#include "sound/realtime_priority.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <linux/capability.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <thread>

namespace {
// A thread that idles until destroyed, for a test to raise by its id.
class IdleThread {
  public:
    // Members are built in declaration order, so started, idFuture, mutex, woken and done all
    // exist before the thread's lambda runs. The body then blocks on the future, so Id() is valid
    // once construction returns.
    IdleThread()
        : thread([this] {
              started.set_value(CurrentThreadId());
              std::unique_lock lock(mutex);
              woken.wait(lock, [this] { return done; });
          })
    {
        id = idFuture.get();
    }
    ~IdleThread()
    {
        {
            std::lock_guard lock(mutex);
            // done is set under the lock so the waiting predicate cannot check it, miss it, and
            // then sleep through the notify. Joining here, before the members are destroyed, keeps
            // the thread from touching freed state.
            done = true;
        }
        woken.notify_one();
        thread.join();
    }
    IdleThread(const IdleThread &) = delete;
    IdleThread &operator=(const IdleThread &) = delete;
    int64_t Id() const { return id; }

  private:
    std::promise<int64_t> started;
    std::future<int64_t> idFuture = started.get_future();
    std::mutex mutex;
    std::condition_variable woken;
    bool done = false;
    std::thread thread;
    int64_t id = 0;
};

bool IsRealTime(int policy)
{
    // sched_getscheduler may OR SCHED_RESET_ON_FORK into the policy, so it is masked off before
    // comparing with SCHED_FIFO or SCHED_RR.
    const int base = policy & ~SCHED_RESET_ON_FORK;
    return base == SCHED_FIFO || base == SCHED_RR;
}

bool HoldsCapability(int capability)
{
    std::ifstream status("/proc/self/status");
    // The CapEff value is a hex bitmask. Skipping the 7 characters of "CapEff:" leaves whitespace,
    // which strtoull skips. Bit n is capability n, so CAP_SYS_NICE (23) tests bit 23. Without that
    // line the answer is false.
    for (std::string line; std::getline(status, line);)
        if (line.rfind("CapEff:", 0) == 0)
            return (std::strtoull(line.c_str() + 7, nullptr, 16) >> capability) & 1;
    return false;
}

rlimit RtTimeLimit()
{
    // If getrlimit fails, the zero-initialised limit is returned.
    rlimit limit{};
    getrlimit(RLIMIT_RTTIME, &limit);
    return limit;
}

// What the forked child of FallsBackQuietlyWhereNothingIsGranted saw.
struct FallbackReport {
    bool privilegeDropped;
    int policyBefore;
    int policyAfter;
    rlimit rtTimeBefore;
    rlimit rtTimeAfter;
    // A fixed array keeps the report plain bytes that can be written through the pipe. The copy at
    // 816 takes at most 31 characters, and the zeroed report supplies the terminator.
    char how[32];
};

// In a forked child: drops privilege, RLIMIT_RTPRIO and the system bus, so
// that no way to real time is left, then asks for it.
FallbackReport TryWithoutAnyWay()
{
    FallbackReport report{};
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/quillane-no-system-bus", 1);
    const rlimit none{0, 0};
    setrlimit(RLIMIT_RTPRIO, &none);
    // Supplementary groups and the gid must be dropped before setuid, because nobody cannot change
    // them afterwards. On any failure the report goes back with privilegeDropped false, and the
    // parent skips.
    if (geteuid() == 0) {
        const passwd *nobody = getpwnam("nobody");
        if (!nobody || setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 ||
            setuid(nobody->pw_uid) != 0)
            return report;
    }
    // The effective capability is checked rather than the uid, because a process that is not root
    // may still hold CAP_SYS_NICE.
    report.privilegeDropped = !HoldsCapability(CAP_SYS_NICE);
    IdleThread idle;
    report.policyBefore = sched_getscheduler(static_cast<pid_t>(idle.Id()));
    report.rtTimeBefore = RtTimeLimit();
    const std::string how = RaiseToRealTime(idle.Id());
    report.policyAfter = sched_getscheduler(static_cast<pid_t>(idle.Id()));
    report.rtTimeAfter = RtTimeLimit();
    how.copy(report.how, sizeof(report.how) - 1);
    return report;
}
} // namespace

// Whatever the machine grants, the answer tells the truth about the thread;
// and root with CAP_SYS_NICE is always granted.
TEST(RealtimePriority, RaisesTheThreadExactlyWhenItSaysSo)
{
    const rlimit rtTimeBefore = RtTimeLimit();
    IdleThread idle;
    const auto thread = static_cast<pid_t>(idle.Id());
    ASSERT_EQ(sched_getscheduler(thread), SCHED_OTHER) << "the test's thread starts as an ordinary one";

    const std::string how = RaiseToRealTime(idle.Id());
    const int policy = sched_getscheduler(thread);
    if (how.empty()) {
        EXPECT_EQ(policy, SCHED_OTHER) << "raised, but said it was not";
        // A refusal by rtkit may leave the limit it demanded, lowered for good
        // without privilege; it is never raised.
        EXPECT_LE(RtTimeLimit().rlim_cur, rtTimeBefore.rlim_cur);
        EXPECT_LE(RtTimeLimit().rlim_max, rtTimeBefore.rlim_max);
    } else {
        EXPECT_TRUE(IsRealTime(policy)) << "said \"" << how << "\", but the policy is " << policy;
        EXPECT_TRUE(policy & SCHED_RESET_ON_FORK) << "programs the thread starts would inherit real time";
        sched_param param{};
        ASSERT_EQ(sched_getparam(thread, &param), 0);
        EXPECT_GE(param.sched_priority, 1);
        EXPECT_LT(param.sched_priority, 50) << "above the kernel's interrupt threads";
        EXPECT_NE(RtTimeLimit().rlim_cur, RLIM_INFINITY)
            << "a runaway real-time thread would never be stopped";
    }
    if (geteuid() == 0 && HoldsCapability(CAP_SYS_NICE)) {
        EXPECT_EQ(how, "SCHED_FIFO") << "root with CAP_SYS_NICE may always raise its own thread";
    }
    // Raising may have lowered RLIMIT_RTTIME, so the earlier limit is put back for the tests that
    // follow.
    setrlimit(RLIMIT_RTTIME, &rtTimeBefore);
}

// No privilege, RLIMIT_RTPRIO 0 and no rtkit: "" and nothing changed.
TEST(RealtimePriority, FallsBackQuietlyWhereNothingIsGranted)
{
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        close(channel[0]);
        const FallbackReport report = TryWithoutAnyWay();
        const bool sent = write(channel[1], &report, sizeof report) == static_cast<ssize_t>(sizeof report);
        _exit(sent ? 0 : 1);
    }
    close(channel[1]);
    FallbackReport report{};
    const ssize_t got = read(channel[0], &report, sizeof report);
    close(channel[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child failed, status " << status;
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof report));
    if (!report.privilegeDropped)
        GTEST_SKIP() << "this process keeps CAP_SYS_NICE and cannot drop it";

    EXPECT_STREQ(report.how, "");
    EXPECT_EQ(report.policyBefore, SCHED_OTHER);
    EXPECT_EQ(report.policyAfter, SCHED_OTHER);
    EXPECT_EQ(report.rtTimeAfter.rlim_cur, report.rtTimeBefore.rlim_cur) << "RLIMIT_RTTIME was left changed";
    EXPECT_EQ(report.rtTimeAfter.rlim_max, report.rtTimeBefore.rlim_max) << "RLIMIT_RTTIME was left changed";
}

// Only threads of this process: another process's id is refused, even as root.
TEST(RealtimePriority, NeverRaisesAnotherProcess)
{
    const pid_t other = fork();
    ASSERT_NE(other, -1);
    if (other == 0) {
        // The child sleeps until the SIGKILL at 896. The policy is read before that kill, while
        // the process still exists.
        pause();
        _exit(0);
    }
    const std::string how = RaiseToRealTime(other);
    const int policy = sched_getscheduler(other);
    kill(other, SIGKILL);
    waitpid(other, nullptr, 0);
    EXPECT_EQ(how, "");
    EXPECT_EQ(policy, SCHED_OTHER);
}
