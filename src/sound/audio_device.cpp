/*
 * Feeds an output from a decoded stream and keeps track of which stream frame is heard when. The
 * output's thread calls Pull, which copies frames and, on its first call after SetStream or Start,
 * records an anchor pairing the output's position with the stream frame. Playing, called on an
 * output thread, uses that anchor to turn a reported output position into a stream frame and
 * publishes it in a sequence-locked stamp. HeardFrame, on the main thread, reads the stamp and
 * carries it forward by the time since. SetStream and Start change the shared state only while the
 * output is locked.
 */
#include "sound/audio_device.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "sound/decoded_stream.h"
#include "sound/pcm_decoder.h"

void AudioDevice::Stamp::Publish(int64_t frame, uint64_t ticks)
{
    // The sequence is odd while the pair is written, so a reader that overlaps this write sees an
    // odd value or a changed one and retries; from a cleared 0 it goes to 1, then to 2.
    const uint32_t s = sequence.load(std::memory_order_relaxed);
    sequence.store(s + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    stampFrame.store(frame, std::memory_order_relaxed);
    stampTicks.store(ticks, std::memory_order_relaxed);
    sequence.store(s + 2, std::memory_order_release);
}

bool AudioDevice::Stamp::Read(int64_t &frame, uint64_t &ticks) const
{
    // Retries until the sequence is even and the same before and after the reads, so frame and
    // ticks come from one Publish; a sequence of 0 means cleared or never published.
    for (;;) {
        const uint32_t before = sequence.load(std::memory_order_acquire);
        frame = stampFrame.load(std::memory_order_relaxed);
        ticks = stampTicks.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        const uint32_t after = sequence.load(std::memory_order_relaxed);
        if (before == after && (before & 1u) == 0)
            return before != 0;
    }
}

void AudioDevice::Pull(int16_t *out, int64_t frames, int64_t position)
{
    // The anchor's two values are stored before the release store of anchored, so Playing sees
    // them once it sees anchored true.
    if (!anchored.load(std::memory_order_relaxed)) {
        anchorPosition.store(position, std::memory_order_relaxed);
        anchorFrame.store(nextFrame, std::memory_order_relaxed);
        anchored.store(true, std::memory_order_release);
    }
    // Frames the decoder has not reached yet play as silence: never wait for it here.
    if (stream)
        stream->CopyFrames(nextFrame, frames, out);
    else
        std::memset(out, 0, static_cast<size_t>(frames * kPcmBytesPerFrame));
    nextFrame += frames;
}

void AudioDevice::Playing(int64_t position, uint64_t ticks)
{
    // Reports of what was queued before Start say nothing of the stream.
    if (anchored.load(std::memory_order_acquire))
        stamp.Publish(anchorFrame.load(std::memory_order_relaxed) +
                          (position - anchorPosition.load(std::memory_order_relaxed)),
                      ticks);
}

bool AudioDevice::Open(const OutputOpener &open)
{
    // Any earlier output is destroyed before the opener runs.
    Close();
    output = open(*this, failure);
    if (output)
        failure.clear();
    return output != nullptr;
}

void AudioDevice::Close()
{
    output.reset(); // waits for a running pull to return
    stamp.Clear();
}

void AudioDevice::SetStream(const DecodedStream *next)
{
    if (output) {
        output->SetRunning(false);
        output->Lock();
    }
    // The output is stopped and locked, so no Pull reads these while they change; the next Pull
    // sets a new anchor.
    stream = next;
    nextFrame = 0;
    anchored = false;
    stamp.Clear();
    if (output)
        output->Unlock();
}

void AudioDevice::Start(int64_t frame)
{
    if (!output)
        return;
    output->Lock();
    nextFrame = frame;
    anchored = false;
    stamp.Clear();
    output->Unlock();
    output->SetRunning(true);
}

bool AudioDevice::HeardFrame(int64_t &frame) const
{
    int64_t reported = 0;
    uint64_t ticks = 0;
    if (!output || !stamp.Read(reported, ticks))
        return false;
    // At most one report's worth past the stamp: a late report must not run
    // the estimate ahead of the sound.
    const double seconds = static_cast<double>(static_cast<int64_t>(SDL_GetPerformanceCounter() - ticks)) /
                           static_cast<double>(SDL_GetPerformanceFrequency());
    // With ReportFrames 1024, half a second since the stamp still gives reported + 1024.
    const double elapsed = std::clamp(seconds * kPcmRate, 0.0, static_cast<double>(output->ReportFrames()));
    frame = reported + static_cast<int64_t>(elapsed);
    return true;
}
