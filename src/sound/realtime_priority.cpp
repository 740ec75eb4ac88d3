#include "sound/realtime_priority.h"

#include <dbus/dbus.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "sound/shared_library.h"

namespace {
// Above every ordinary thread, yet below the kernel's interrupt threads (50)
// and the sound server's own real-time threads, which our thread feeds.
constexpr rlim_t kModestPriority = 10;

// The real-time CPU time a thread may take without blocking before the kernel
// sends SIGXCPU. An audio thread blocks every period (milliseconds), so only a
// runaway one gets there, and it ends the process instead of freezing the
// machine. Half rtkit's default cap (200 ms), so that SIGXCPU still comes
// before the SIGKILL of the hard limit rtkit demands.
constexpr rlim_t kRunawayMicroseconds = 100'000;

// What all D-Bus traffic of one request may take together.
constexpr std::chrono::milliseconds kBusBudget{1000};

// Where the system bus listens unless DBUS_SYSTEM_BUS_ADDRESS says otherwise.
constexpr const char *kSystemBusAddress = "unix:path=/var/run/dbus/system_bus_socket";

constexpr const char *kRtkitName = "org.freedesktop.RealtimeKit1";
constexpr const char *kRtkitPath = "/org/freedesktop/RealtimeKit1";

// Lowers RLIMIT_RTTIME for the duration of an attempt, and puts it back unless
// the attempt succeeded. A lowered hard limit comes back only with privilege.
class RtTimeBound {
  public:
    RtTimeBound() = default;
    RtTimeBound(const RtTimeBound &) = delete;
    RtTimeBound &operator=(const RtTimeBound &) = delete;
    ~RtTimeBound()
    {
        if (changed)
            setrlimit(RLIMIT_RTTIME, &before);
    }

    // At most soft and hard microseconds (RLIM_INFINITY is the largest rlim_t).
    bool Lower(rlim_t soft, rlim_t hard)
    {
        if (getrlimit(RLIMIT_RTTIME, &before) != 0)
            return false;
        rlimit bounded = before;
        bounded.rlim_max = std::min(before.rlim_max, hard);
        bounded.rlim_cur = std::min({before.rlim_cur, soft, bounded.rlim_max});
        if (bounded.rlim_cur == before.rlim_cur && bounded.rlim_max == before.rlim_max)
            return true;
        changed = setrlimit(RLIMIT_RTTIME, &bounded) == 0;
        return changed;
    }
    void Keep() { changed = false; }

  private:
    rlimit before{};
    bool changed = false;
};

// Signal 0 through tgkill only finds threads of our own thread group: no other
// process's thread is ever raised, even as root.
bool IsThreadOfThisProcess(pid_t thread)
{
    return thread > 0 && syscall(SYS_tgkill, getpid(), thread, 0) == 0;
}

bool RaiseDirectly(pid_t thread)
{
    // Unprivileged, RLIMIT_RTPRIO caps the priority; privileged (root,
    // CAP_SYS_NICE) the modest one is granted even where that limit is 0.
    rlimit rtprio{};
    rlim_t priority = kModestPriority;
    if (getrlimit(RLIMIT_RTPRIO, &rtprio) == 0 && rtprio.rlim_cur != RLIM_INFINITY && rtprio.rlim_cur > 0)
        priority = std::min(priority, rtprio.rlim_cur);
    // The soft limit only, so a runaway gets SIGXCPU; the hard one is left
    // as it was, for the program to raise the soft one again if it must.
    RtTimeBound rtTime;
    if (!rtTime.Lower(kRunawayMicroseconds, RLIM_INFINITY))
        return false;
    sched_param param{};
    param.sched_priority = static_cast<int>(priority);
    // Reset on fork: a program the thread starts never inherits real time.
    if (sched_setscheduler(thread, SCHED_FIFO | SCHED_RESET_ON_FORK, &param) != 0)
        return false;
    rtTime.Keep();
    return true;
}

// The libdbus functions rtkit's requests need, each named once.
#define QUILLANE_DBUS_FUNCTIONS(X)                                                                           \
    X(connection_set_change_sigpipe)                                                                         \
    X(connection_open_private)                                                                               \
    X(connection_close)                                                                                      \
    X(connection_get_is_authenticated)                                                                       \
    X(connection_read_write)                                                                                 \
    X(connection_unref)                                                                                      \
    X(connection_send_with_reply_and_block)                                                                  \
    X(error_init)                                                                                            \
    X(error_free)                                                                                            \
    X(message_new_method_call)                                                                               \
    X(message_append_args)                                                                                   \
    X(message_unref)                                                                                         \
    X(message_iter_init)                                                                                     \
    X(message_iter_get_arg_type)                                                                             \
    X(message_iter_recurse)                                                                                  \
    X(message_iter_get_basic)

struct DBusFunctions {
#define QUILLANE_DBUS_MEMBER(name) decltype(&::dbus_##name) name = nullptr;
    QUILLANE_DBUS_FUNCTIONS(QUILLANE_DBUS_MEMBER)
#undef QUILLANE_DBUS_MEMBER

    bool Find(const SharedLibrary &library)
    {
#define QUILLANE_DBUS_FIND(name) &&library.Find("dbus_" #name, name)
        return library.IsLoaded() QUILLANE_DBUS_FUNCTIONS(QUILLANE_DBUS_FIND);
#undef QUILLANE_DBUS_FIND
    }
};

// libdbus, looked up once; null where it is missing.
const DBusFunctions *LoadDBus()
{
    static const DBusFunctions *const functions = []() -> const DBusFunctions * {
        static const SharedLibrary library("libdbus-1.so.3");
        static DBusFunctions found;
        return found.Find(library) ? &found : nullptr;
    }();
    return functions;
}

// A private connection to the system bus, so that no connection libdbus shares
// with the rest of the process is touched, closed when done. Every call shares
// one deadline.
class SystemBus {
  public:
    explicit SystemBus(const DBusFunctions &functions)
        : dbus(functions), deadline(std::chrono::steady_clock::now() + kBusBudget)
    {
        dbus.error_init(&error);
    }
    ~SystemBus()
    {
        if (connection) {
            dbus.connection_close(connection);
            dbus.connection_unref(connection);
        }
        dbus.error_free(&error);
    }
    SystemBus(const SystemBus &) = delete;
    SystemBus &operator=(const SystemBus &) = delete;

    bool Connect()
    {
        // Leaves SIGPIPE as the program set it (libdbus would ignore it
        // process-wide; it sends with MSG_NOSIGNAL anyway).
        dbus.connection_set_change_sigpipe(FALSE);
        const char *address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
        connection = dbus.connection_open_private(address && *address ? address : kSystemBusAddress, &error);
        if (!connection)
            return false;
        // libdbus flushes a call before timing its answer, and flushing waits
        // without limit for the bus to authenticate us: a bus that accepts the
        // connection and then hangs would hold us for ever. So authenticate first.
        while (!dbus.connection_get_is_authenticated(connection)) {
            const int left = MillisecondsLeft();
            if (left <= 0 || !dbus.connection_read_write(connection, left))
                return false;
        }
        // The bus serves nothing before Hello. Sent here rather than through
        // dbus_bus_register, which would wait up to 25 s for the answer.
        return Call(
            dbus.message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "Hello"));
    }

    // One of rtkit's properties, of that D-Bus type.
    bool GetProperty(const char *name, int type, void *value)
    {
        DBusMessage *call =
            dbus.message_new_method_call(kRtkitName, kRtkitPath, DBUS_INTERFACE_PROPERTIES, "Get");
        const char *interface = kRtkitName;
        if (call && !dbus.message_append_args(call, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &name,
                                              DBUS_TYPE_INVALID)) {
            dbus.message_unref(call);
            call = nullptr;
        }
        DBusMessage *reply = nullptr;
        if (!Call(call, &reply))
            return false;
        DBusMessageIter arguments, variant;
        const bool found = dbus.message_iter_init(reply, &arguments) &&
                           dbus.message_iter_get_arg_type(&arguments) == DBUS_TYPE_VARIANT;
        if (found)
            dbus.message_iter_recurse(&arguments, &variant);
        const bool typed = found && dbus.message_iter_get_arg_type(&variant) == type;
        if (typed)
            dbus.message_iter_get_basic(&variant, value);
        dbus.message_unref(reply);
        return typed;
    }

    bool MakeThreadRealtime(dbus_uint64_t thread, dbus_uint32_t priority)
    {
        DBusMessage *call =
            dbus.message_new_method_call(kRtkitName, kRtkitPath, kRtkitName, "MakeThreadRealtime");
        if (call && !dbus.message_append_args(call, DBUS_TYPE_UINT64, &thread, DBUS_TYPE_UINT32, &priority,
                                              DBUS_TYPE_INVALID)) {
            dbus.message_unref(call);
            call = nullptr;
        }
        return Call(call);
    }

  private:
    int MillisecondsLeft() const
    {
        const auto left = deadline - std::chrono::steady_clock::now();
        return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
    }

    // Sends call (taken over) and waits for its answer until the deadline;
    // false for an error answer or none. The reply goes to *reply when asked.
    bool Call(DBusMessage *call, DBusMessage **reply = nullptr)
    {
        if (!call)
            return false;
        const int left = MillisecondsLeft();
        DBusMessage *answer =
            left > 0 ? dbus.connection_send_with_reply_and_block(connection, call, left, &error) : nullptr;
        dbus.message_unref(call);
        if (!answer)
            return false;
        if (reply)
            *reply = answer;
        else
            dbus.message_unref(answer);
        return true;
    }

    const DBusFunctions &dbus;
    const std::chrono::steady_clock::time_point deadline;
    DBusConnection *connection = nullptr;
    DBusError error;
};

bool RaiseThroughRtkit(int64_t thread)
{
    const DBusFunctions *dbus = LoadDBus();
    if (!dbus)
        return false;
    SystemBus bus(*dbus);
    dbus_int32_t maxPriority = 0;
    dbus_int64_t maxRtTime = 0;
    if (!bus.Connect() || !bus.GetProperty("MaxRealtimePriority", DBUS_TYPE_INT32, &maxPriority) ||
        !bus.GetProperty("RTTimeUSecMax", DBUS_TYPE_INT64, &maxRtTime) || maxPriority < 1 || maxRtTime < 1)
        return false;
    // rtkit refuses a process whose hard RLIMIT_RTTIME exceeds its maximum.
    const auto hard = static_cast<rlim_t>(maxRtTime);
    RtTimeBound rtTime;
    if (!rtTime.Lower(std::min(kRunawayMicroseconds, hard), hard))
        return false;
    const auto priority = std::min(static_cast<rlim_t>(maxPriority), kModestPriority);
    if (!bus.MakeThreadRealtime(static_cast<dbus_uint64_t>(thread), static_cast<dbus_uint32_t>(priority)))
        return false;
    rtTime.Keep();
    return true;
}
} // namespace

int64_t CurrentThreadId()
{
    return static_cast<int64_t>(gettid());
}

std::string RaiseToRealTime(int64_t threadId)
{
    const auto thread = static_cast<pid_t>(threadId);
    if (thread != threadId || !IsThreadOfThisProcess(thread))
        return "";
    if (RaiseDirectly(thread))
        return "SCHED_FIFO";
    if (RaiseThroughRtkit(threadId))
        return "rtkit";
    return "";
}
