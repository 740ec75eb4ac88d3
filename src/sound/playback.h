#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "sound/audio_backend.h"

class DecodedStream;

// The playback core behind every backend: which stream frame goes out next,
// which is heard when, what went missing, and a backend that went away. A
// backend renders from it on its own threads without waiting for any other;
// the main thread's changes are brief and only while it is stopped. When the
// server or device goes, the frame heard carries on at the system clock's
// pace, and a backend of the same kind is opened again at a bounded rate and
// started where the sound should be by then.
class Playback final : private AudioBackend::Feed {
  public:
    using BackendOpener =
        std::function<std::unique_ptr<AudioBackend>(AudioBackend::Feed &, std::string &failure, std::string_view kind)>;

    Playback() = default;
    ~Playback() { Close(); }
    Playback(const Playback &) = delete;
    Playback &operator=(const Playback &) = delete;

    // Opens the backend the environment asks for (or the opener's), stopped;
    // false when there is none, and then Failure says why. The thread that
    // renders is raised to real-time scheduling where the system grants it,
    // unless told not to.
    bool Open(BackendOpener open = OpenAudioBackend, bool raiseRenderThread = true);
    const std::string &Failure() const { return failure; }
    // Stops and closes the backend; says on standard error what went missing.
    void Close();
    bool IsOpen() const { return isOpen.load(std::memory_order_acquire); }

    // The stream rendered (nullptr: silence); stops playback.
    void SetStream(const DecodedStream *stream);
    // Plays from the frame on (stopped first when playing).
    void Start(int64_t frame);
    // Stops playing, dropping what the backend had queued (a pause).
    void Stop();

    // The stream frame being heard now: the backend's last report moved on by
    // the time since, at most one render's worth; while the backend is lost,
    // on at the system clock's pace. False before the first report since Start.
    bool HeardFrame(int64_t &frame) const;

    // Frames that went out as silence for want of ours while playing (the
    // decoder behind, or the server's own report), and how many times.
    int64_t UnderrunFrames() const { return underrunFrames.load(std::memory_order_relaxed); }
    int64_t Underruns() const { return underruns.load(std::memory_order_relaxed); }
    // Of those, the frames the program itself failed to supply (its decoder
    // behind): a loss no stall of the server or the machine explains.
    int64_t UnsuppliedFrames() const { return unsuppliedFrames.load(std::memory_order_relaxed); }

    // How often a lost backend is opened again.
    static constexpr int kReopenMs = 500;
    // How near the sound of a backend that came back must be to the frame
    // the picture is at, or it is moved there (10 ms).
    static constexpr int64_t kInStepFrames = 441;
    // How long a backend that came back must be heard in step, with no move,
    // before its reports steer the picture again (3 s): a server's stream may
    // still be linked to its sink, and its latency grow, after its first report.
    static constexpr int64_t kSettleFrames = 3 * 44100;
    // How often the supervisor looks for a lost backend.
    static constexpr std::chrono::milliseconds kLookInterval{50};

  private:
    void Render(int16_t *out, int64_t frames) override;
    int64_t Rendered() const override { return rendered.load(std::memory_order_relaxed); }
    void Heard(int64_t position, uint64_t ticks) override;
    void Underrun(int64_t frames) override;
    void Lost(const char *what) override;

    // The supervisor's thread: notices a lost backend, says so, and opens one
    // again until one plays.
    void Supervise();
    bool Reopen();
    // On the supervisor's thread: raises the thread that renders, once.
    void RaiseRenderThread();
    // The stream frame heard at the counter reading `now`.
    int64_t FrameAt(uint64_t now, bool uncapped) const;

    // The last report: the stream frame heard, the counter reading at that
    // moment and the Start it belongs to. A sequence lock lets the main
    // thread read it without ever making the backend's thread wait; its one
    // writer is whoever holds `gate`.
    class Stamp {
      public:
        void Publish(int64_t frame, uint64_t ticks, uint32_t start);
        bool Read(int64_t &frame, uint64_t &ticks, uint32_t &start) const; // false before the first

      private:
        std::atomic<uint32_t> sequence{0};
        std::atomic<int64_t> stampFrame{0};
        std::atomic<uint64_t> stampTicks{0};
        std::atomic<uint32_t> stampStart{0};
    };

    BackendOpener opener;
    std::string failure;

    // Owns the backend: the main thread's calls and the supervisor's reopening.
    std::mutex backendMutex;
    std::unique_ptr<AudioBackend> backend;
    std::string backendKind;
    std::atomic<bool> isOpen{false};

    // Held by the main thread for its brief changes while stopped, and by a
    // render or report, which never waits for it: a backend that finds it
    // taken renders silence.
    std::mutex gate;
    const DecodedStream *stream = nullptr;
    bool playing = false;
    int64_t nextFrame = 0;
    // The rendered position of the first frame since Start (or since the
    // backend came back), and the stream frame rendered there.
    bool anchored = false;
    int64_t anchorPosition = 0;
    int64_t anchorFrame = 0;

    // For the live rig's own test: QUILLANE_TEST_SILENCE_AT=SECONDS puts
    // 50 ms of silence in place of the music at that stream time, once, and
    // counts no underrun for it, as a fault of the program's would.
    int64_t testSilenceAtFrame = -1;
    int64_t testSilenceLeft = 0;

    // Since the backend opened; its threads only, one at a time.
    std::atomic<int64_t> rendered{0};
    std::atomic<uint32_t> startCount{0};
    Stamp stamp;
    // How far a report may be carried on: the most frames rendered between
    // two reports, the fill before a start left out.
    std::atomic<int64_t> largestStep{1024};
    std::atomic<int64_t> renderedAtReport{0};
    std::atomic<bool> starting{false};
    // Rendered but not yet heard at the last report: the backend's queue.
    std::atomic<int64_t> queuedFrames{0};

    std::atomic<int64_t> underrunFrames{0};
    std::atomic<int64_t> underruns{0};
    std::atomic<int64_t> unsuppliedFrames{0};

    // Set by the backend's thread when it is lost; read by the supervisor.
    std::atomic<bool> lost{false};
    std::atomic<bool> lostClaimed{false}; // the first Lost of a backend writes lostWhat
    // The frame heard runs on the system clock from the last report until
    // the backend that came back has been heard in step for kSettleFrames;
    // the sound is back from the first report in step.
    std::atomic<bool> carryingOn{false};
    std::atomic<bool> heardAgain{false};
    int64_t settlingFrom = -1; // the position of that first report; under gate
    char lostWhat[160] = {};

    // The kernel's id of the thread that last rendered while playing, and of
    // the one raised (0: none).
    bool raiseRenderThread = true;
    std::atomic<int64_t> renderThread{0};
    int64_t raisedThread = 0;

    std::mutex superviseMutex;
    std::condition_variable superviseWake;
    bool closing = false;
    std::thread supervisor;
};
