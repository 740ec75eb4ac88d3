#include "sound/playback.h"

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "sound/decoded_stream.h"
#include "sound/pcm_decoder.h"
#include "sound/realtime_priority.h"
#include "sound/sound_ticks.h"

void Playback::Stamp::Publish(int64_t frame, uint64_t ticks, uint32_t start)
{
    // Released stores, not a fence: each field's store comes after the odd
    // sequence number, which a reader that sees it then finds changed.
    const uint32_t s = sequence.load(std::memory_order_relaxed);
    sequence.store(s + 1, std::memory_order_relaxed);
    stampFrame.store(frame, std::memory_order_release);
    stampTicks.store(ticks, std::memory_order_release);
    stampStart.store(start, std::memory_order_release);
    sequence.store(s + 2, std::memory_order_release);
}

bool Playback::Stamp::Read(int64_t &frame, uint64_t &ticks, uint32_t &start) const
{
    for (;;) {
        // Acquired loads keep the second look at the sequence after the fields.
        const uint32_t before = sequence.load(std::memory_order_acquire);
        frame = stampFrame.load(std::memory_order_acquire);
        ticks = stampTicks.load(std::memory_order_acquire);
        start = stampStart.load(std::memory_order_acquire);
        const uint32_t after = sequence.load(std::memory_order_relaxed);
        if (before == after && (before & 1u) == 0)
            return before != 0;
    }
}

void Playback::Render(int16_t *out, int64_t frames)
{
    const int64_t position = rendered.load(std::memory_order_relaxed);
    rendered.store(position + frames, std::memory_order_relaxed);
    // The fill before a start runs on the thread that starts: neither part
    // of a step between reports nor the thread to raise.
    if (starting.load(std::memory_order_relaxed))
        renderedAtReport.store(renderedAtReport.load(std::memory_order_relaxed) + frames, std::memory_order_relaxed);
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
    else if (raiseRenderThread)
        renderThread.store(CurrentThreadId(), std::memory_order_relaxed);
#endif
    std::unique_lock<std::mutex> held(gate, std::try_to_lock);
    if (!held.owns_lock() || !playing) {
        std::memset(out, 0, static_cast<size_t>(frames * kPcmBytesPerFrame));
        return;
    }
    if (!anchored) {
        anchorPosition = position;
        anchorFrame = nextFrame;
        anchored = true;
    }
    if (testSilenceLeft > 0 && nextFrame >= testSilenceAtFrame) {
        std::memset(out, 0, static_cast<size_t>(frames * kPcmBytesPerFrame));
        testSilenceLeft -= frames;
        return;
    }
    // Frames the decoder has not reached yet play as silence: never wait for it here.
    if (stream) {
        stream->CopyFrames(nextFrame, frames, out);
        const int64_t missing = std::clamp(nextFrame + frames - stream->Available(), int64_t{0}, frames);
        if (missing > 0 && !stream->Finished()) {
            underrunFrames.fetch_add(missing, std::memory_order_relaxed);
            underruns.fetch_add(1, std::memory_order_relaxed);
            unsuppliedFrames.fetch_add(missing, std::memory_order_relaxed);
        }
    }
    else
        std::memset(out, 0, static_cast<size_t>(frames * kPcmBytesPerFrame));
    nextFrame += frames;
}

void Playback::Heard(int64_t position, uint64_t ticks)
{
    if (lost.load(std::memory_order_acquire))
        return; // a dying backend's last words
    // What was rendered since the last report: the report after this one
    // may be that much later.
    const int64_t now = rendered.load(std::memory_order_relaxed);
    const int64_t step = now - renderedAtReport.exchange(now, std::memory_order_relaxed);
    if (step > largestStep.load(std::memory_order_relaxed))
        largestStep.store(step, std::memory_order_relaxed);
    std::unique_lock<std::mutex> held(gate, std::try_to_lock);
    // Reports of what went out before the first frame since Start say nothing
    // of the stream; nor, while the music is being put back in step, those of
    // what went out before it was moved.
    if (!held.owns_lock() || !anchored)
        return;
    const int64_t frame = anchorFrame + (position - anchorPosition);
    if (carryingOn.load(std::memory_order_acquire)) {
        if (position < anchorPosition)
            return;
        // A backend that came back: its server may start playing late (seen:
        // 1.8 s after a restart), and hear later still once its stream is
        // linked (seen: 50 ms more over the next seconds). The music is moved
        // to where the picture is, rather than the picture to the music,
        // until they have agreed for a while since the last move.
        const int64_t due = FrameAt(ticks, true);
        if (due >= 0 && std::abs(due - frame) > kInStepFrames) {
            anchorPosition = rendered.load(std::memory_order_relaxed);
            nextFrame += due - frame;
            anchorFrame = nextFrame;
            settlingFrom = -1;
            return;
        }
        heardAgain.store(true, std::memory_order_release);
        if (settlingFrom < 0)
            settlingFrom = position;
        if (position - settlingFrom < kSettleFrames)
            return;
    }
    stamp.Publish(frame, ticks, startCount.load(std::memory_order_relaxed));
    queuedFrames.store(rendered.load(std::memory_order_relaxed) - position, std::memory_order_relaxed);
    carryingOn.store(false, std::memory_order_release);
}

void Playback::Underrun(int64_t frames)
{
    underrunFrames.fetch_add(frames, std::memory_order_relaxed);
    underruns.fetch_add(1, std::memory_order_relaxed);
}

void Playback::Lost(const char *what)
{
    if (lostClaimed.exchange(true, std::memory_order_acquire))
        return;
    std::snprintf(lostWhat, sizeof lostWhat, "%s", what);
    carryingOn.store(true, std::memory_order_release);
    heardAgain.store(false, std::memory_order_release);
    // The supervisor looks often enough: waking it would take its lock here.
    lost.store(true, std::memory_order_release);
}

bool Playback::Open(BackendOpener open, bool raise)
{
    Close();
    opener = std::move(open);
    raiseRenderThread = raise;
    renderThread = 0;
    raisedThread = 0;
    rendered = 0;
    renderedAtReport = 0;
    if (const char *at = std::getenv("QUILLANE_TEST_SILENCE_AT")) {
        testSilenceAtFrame = static_cast<int64_t>(std::atof(at) * kPcmRate);
        testSilenceLeft = kPcmRate / 20;
    }
    std::string why;
    std::unique_ptr<AudioBackend> opened = opener(*this, why, {});
    if (!opened) {
        failure = why;
        return false;
    }
    failure.clear();
    backendKind = opened->Kind();
    {
        std::lock_guard<std::mutex> owning(backendMutex);
        backend = std::move(opened);
    }
    lost = false;
    lostClaimed = false;
    carryingOn = false;
    heardAgain = false;
    closing = false;
    isOpen = true;
#ifndef __EMSCRIPTEN__
    // The page has no threads and its output is not lost to a server that
    // goes away: nothing to supervise there.
    supervisor = std::thread([this] { Supervise(); });
#endif
    return true;
}

void Playback::Close()
{
    if (supervisor.joinable()) {
        {
            std::lock_guard<std::mutex> waking(superviseMutex);
            closing = true;
        }
        superviseWake.notify_one();
        supervisor.join();
    }
    {
        std::lock_guard<std::mutex> owning(backendMutex);
        backend.reset(); // waits for a running render to return
    }
    if (isOpen.exchange(false) && Underruns() > 0) {
        std::fprintf(stderr, "quillane: the sound went out with %.0f ms of silence in %lld underruns",
                     static_cast<double>(UnderrunFrames()) * 1000.0 / kPcmRate,
                     static_cast<long long>(Underruns()));
        if (UnsuppliedFrames() > 0)
            std::fprintf(stderr, ", %.0f ms of it not decoded in time",
                         static_cast<double>(UnsuppliedFrames()) * 1000.0 / kPcmRate);
        std::fputc('\n', stderr);
    }
}

void Playback::SetStream(const DecodedStream *next)
{
    std::lock_guard<std::mutex> owning(backendMutex);
    if (backend)
        backend->Stop();
    std::lock_guard<std::mutex> held(gate);
    stream = next;
    playing = false;
    nextFrame = 0;
    anchored = false;
    startCount.fetch_add(1, std::memory_order_relaxed);
}

void Playback::Stop()
{
    std::lock_guard<std::mutex> owning(backendMutex);
    if (backend)
        backend->Stop();
    std::lock_guard<std::mutex> held(gate);
    playing = false;
    anchored = false;
    startCount.fetch_add(1, std::memory_order_relaxed);
}

void Playback::Start(int64_t frame)
{
    std::lock_guard<std::mutex> owning(backendMutex);
    // Playing from elsewhere: what is queued from here is not to be heard.
    if (backend && playing)
        backend->Stop();
    {
        std::lock_guard<std::mutex> held(gate);
        playing = true;
        nextFrame = frame;
        anchored = false;
        startCount.fetch_add(1, std::memory_order_relaxed);
    }
    // A backend being opened again is started by the supervisor.
    if (!backend)
        return;
    starting = true;
    backend->Start();
    starting = false;
}

int64_t Playback::FrameAt(uint64_t now, bool uncapped) const
{
    int64_t reported = 0;
    uint64_t ticks = 0;
    uint32_t start = 0;
    if (!stamp.Read(reported, ticks, start) || start != startCount.load(std::memory_order_relaxed))
        return -1;
    const double seconds = static_cast<double>(static_cast<int64_t>(now - ticks)) /
                           static_cast<double>(SoundTicksPerSecond());
    // At most one step between reports past the stamp while the backend
    // plays: a late report must not run the estimate ahead of the sound.
    const double limit = uncapped ? 1e18 : static_cast<double>(largestStep.load(std::memory_order_relaxed));
    return reported + static_cast<int64_t>(std::clamp(seconds * kPcmRate, 0.0, limit));
}

bool Playback::HeardFrame(int64_t &frame) const
{
    if (!IsOpen())
        return false;
    const int64_t heard = FrameAt(SoundTicks(), carryingOn.load(std::memory_order_acquire));
    if (heard < 0)
        return false;
    frame = heard;
    return true;
}

void Playback::Supervise()
{
    // Said once a loss, even when the server takes a few tries to keep a
    // stream again; and back only once the sound is heard again.
    bool sayingLost = false;
    std::unique_lock<std::mutex> waiting(superviseMutex);
    while (!closing) {
        superviseWake.wait_for(waiting, kLookInterval, [&] { return closing || lost.load(std::memory_order_acquire); });
        if (closing)
            break;
        if (!lost.load(std::memory_order_acquire)) {
            if (sayingLost && heardAgain.load(std::memory_order_acquire)) {
                std::fprintf(stderr, "quillane: the sound is back\n");
                sayingLost = false;
            }
            RaiseRenderThread();
            {
                std::lock_guard<std::mutex> owning(backendMutex);
                if (backend)
                    backend->Look();
            }
            continue;
        }
        if (!sayingLost)
            std::fprintf(stderr,
                         "quillane: the sound was lost (%s); the picture goes on, and the sound comes back when "
                         "it can\n",
                         lostWhat);
        sayingLost = true;
        waiting.unlock();
        // The lost backend may still be in its callbacks: it is closed here,
        // never on its own threads.
        {
            std::lock_guard<std::mutex> owning(backendMutex);
            backend.reset();
        }
        waiting.lock();
        while (!closing) {
            waiting.unlock();
            const bool opened = Reopen();
            waiting.lock();
            if (opened)
                break;
            superviseWake.wait_for(waiting, std::chrono::milliseconds(kReopenMs), [&] { return closing; });
        }
    }
    if (sayingLost && heardAgain.load(std::memory_order_acquire))
        std::fprintf(stderr, "quillane: the sound is back\n");
}

void Playback::RaiseRenderThread()
{
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
    // Quietly so where it is not granted: the sound plays as before.
    const int64_t thread = renderThread.load(std::memory_order_relaxed);
    if (thread == 0 || thread == raisedThread)
        return;
    raisedThread = thread;
    std::lock_guard<std::mutex> owning(backendMutex);
    if (backend && backend->MayRaiseRenderThread())
        RaiseToRealTime(thread);
#endif
}

bool Playback::Reopen()
{
    std::lock_guard<std::mutex> owning(backendMutex);
    bool wasPlaying = false;
    {
        // Nothing renders the stream until the new backend is placed.
        std::lock_guard<std::mutex> held(gate);
        wasPlaying = playing;
        playing = false;
    }
    // A backend counts its positions from its own first frame.
    rendered.store(0, std::memory_order_relaxed);
    renderedAtReport.store(0, std::memory_order_relaxed);
    lost.store(false, std::memory_order_relaxed);
    lostClaimed.store(false, std::memory_order_release);
    std::string why;
    backend = opener(*this, why, backendKind);
    {
        std::lock_guard<std::mutex> held(gate);
        playing = wasPlaying;
        if (!backend)
            return false;
        // The new queue is heard about as late as the old one was: start that
        // far ahead of the frame heard now, so the music comes back in step.
        const int64_t heard = FrameAt(SoundTicks(), true);
        if (heard >= 0)
            nextFrame = heard + queuedFrames.load(std::memory_order_relaxed);
        anchored = false;
        settlingFrom = -1;
    }
    if (wasPlaying) {
        starting = true;
        backend->Start();
        starting = false;
    }
    return true;
}
