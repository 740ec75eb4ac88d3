#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "sound/pcm_decoder.h"
#include "sound/playback.h"
#include "sound/pulse_backend.h"

namespace {
using namespace std::chrono_literals;

// A PulseAudio server of the test's own: a null sink, a socket in a folder of
// its own, nothing of the user's session. Killed as a crash kills it.
class PulseServer {
  public:
    PulseServer()
    {
        char pattern[] = "/tmp/quillane-pulse-test.XXXXXX";
        if (mkdtemp(pattern))
            dir = pattern;
        socketPath = dir + "/pulse.sock";
    }
    ~PulseServer()
    {
        Kill();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    PulseServer(const PulseServer &) = delete;
    PulseServer &operator=(const PulseServer &) = delete;

    static bool Installed() { return std::system("pulseaudio --version >/dev/null 2>&1") == 0; }
    std::string Address() const { return "unix:" + socketPath; }

    // True once the server accepts connections.
    bool Start()
    {
        std::filesystem::remove(socketPath);
        pid = fork();
        if (pid == 0) {
            const int null = open("/dev/null", O_RDWR);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            setenv("HOME", dir.c_str(), 1);
            setenv("PULSE_RUNTIME_PATH", dir.c_str(), 1);
            setenv("PULSE_STATE_PATH", dir.c_str(), 1);
            const std::string protocol = "module-native-protocol-unix socket=" + socketPath + " auth-anonymous=1";
            execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                   "--load=module-null-sink sink_name=test", ("--load=" + protocol).c_str(),
                   static_cast<char *>(nullptr));
            _exit(127);
        }
        const auto giveUp = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < giveUp) {
            if (Answers())
                return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    void Kill()
    {
        if (pid <= 0)
            return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }

  private:
    bool Answers() const
    {
        const int s = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
        const bool connected = connect(s, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
        close(s);
        return connected;
    }

    std::string dir;
    std::string socketPath;
    pid_t pid = -1;
};

// Between the playback core and each PulseAudio backend it opens: counts what
// the backends render and those that were lost.
class CountingFeed final : public AudioBackend::Feed {
  public:
    void Render(int16_t *out, int64_t frames) override
    {
        inner->Render(out, frames);
        rendered.fetch_add(frames);
    }
    int64_t Rendered() const override { return inner->Rendered(); }
    void Heard(int64_t position, uint64_t ticks) override { inner->Heard(position, ticks); }
    void Underrun(int64_t frames) override { inner->Underrun(frames); }
    // A client may tell a loss more than once (its connection and its
    // stream both end): the backends lost are counted.
    void Lost(const char *what) override
    {
        if (!lostThisOne.exchange(true))
            losses.fetch_add(1);
        inner->Lost(what);
    }
    void Opened(AudioBackend::Feed &core)
    {
        inner = &core;
        lostThisOne = false;
    }

    AudioBackend::Feed *inner = nullptr;
    std::atomic<bool> lostThisOne{false};
    std::atomic<int64_t> rendered{0};
    std::atomic<int> losses{0};
    std::atomic<int> opened{0};
};

bool WaitUntil(const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}
} // namespace

// A server that crashes again and again, now and then again while our client
// is connecting to it: each backend that played tells its loss once, a new one
// plays each time the server is back, and nothing of a dead server's client
// outlives it (run under the sanitizers, this is where a teardown racing the
// client library's own thread shows).
TEST(PulseBackendTest, AServerKilledAgainAndAgainIsToldLostAndPlayedAgainEachTime)
{
    if (!PulseServer::Installed())
        GTEST_SKIP() << "no pulseaudio to start";
    PulseServer server;
    ASSERT_TRUE(server.Start());
    setenv("PULSE_SERVER", server.Address().c_str(), 1);

    CountingFeed feed;
    Playback playback;
    // Called by the playback core on one thread at a time, each backend gone
    // before the next opens.
    const auto opener = [&](AudioBackend::Feed &core, std::string &failure, std::string_view) {
        feed.Opened(core);
        std::unique_ptr<AudioBackend> backend = OpenPulseBackend(feed, failure);
        if (backend)
            feed.opened.fetch_add(1);
        return backend;
    };
    ASSERT_TRUE(playback.Open(opener, false)) << playback.Failure();
    playback.SetStream(nullptr);
    playback.Start(0);

    constexpr int kCycles = 6;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        const int64_t before = feed.rendered.load();
        ASSERT_TRUE(WaitUntil([&] { return feed.rendered.load() > before + kPcmRate / 4; }, 10s))
            << "nothing played before kill " << cycle;
        server.Kill();
        ASSERT_TRUE(WaitUntil([&] { return feed.losses.load() == feed.opened.load(); }, 5s))
            << "the loss of kill " << cycle << " was not told";
        // Down for 0.1 to 0.9 s, and every other time killed again just as it
        // answers, while the client may be connecting.
        std::this_thread::sleep_for(std::chrono::milliseconds(100 + 160 * cycle));
        ASSERT_TRUE(server.Start());
        if (cycle % 2 == 1) {
            std::this_thread::sleep_for(std::chrono::milliseconds(40 * cycle));
            server.Kill();
            std::this_thread::sleep_for(200ms);
            ASSERT_TRUE(server.Start());
        }
        ASSERT_TRUE(WaitUntil([&] { return feed.opened.load() == feed.losses.load() + 1; }, 10s))
            << "no client opened again after kill " << cycle;
    }
    const int64_t before = feed.rendered.load();
    EXPECT_TRUE(WaitUntil([&] { return feed.rendered.load() > before + kPcmRate / 4; }, 10s))
        << "nothing played after the last return";
    playback.Close();
    // The backend that played at the end was never lost; each one before it
    // was, and said so once.
    EXPECT_EQ(feed.losses.load(), feed.opened.load() - 1);
    EXPECT_GE(feed.opened.load(), kCycles + 1);
    unsetenv("PULSE_SERVER");
}
