/*
 * Moves frames from the rendering thread to a VideoWriter driven by a second thread, through a
 * fixed pool of buffers. TakeFrame on the main thread takes a free slot, reads the GL's pixels
 * into it and queues its index in readyFrames. EncoderLoop pops indices, writes those buffers and
 * returns the slots to freeBuffers. One mutex and one condition variable guard both index lists
 * and the ending and failed flags, and every change to them is followed by notify_all. Finish or
 * the destructor sets ending and joins the encoder, which first writes all that is queued.
 */
#include "capture/sink.h"

#include <chrono>
#include <string>

#include "capture/signals.h"
#include "capture/writer.h"

namespace {
// Only differences of these readings are used; the clock's origin does not matter.
double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

CaptureSink::CaptureSink(VideoWriter &videoWriter, int64_t frameLimit,
                         std::function<std::vector<int16_t>()> soundLoader,
                         std::function<void(int64_t)> frameDone)
    : writer(videoWriter), limit(frameLimit), loadSound(std::move(soundLoader)), onFrame(std::move(frameDone))
{
    // Every slot starts free; a buffer gets its size from the first frame read into it.
    buffers.resize(kQueuedFrames);
    for (size_t i = 0; i < buffers.size(); ++i)
        freeBuffers.push_back(i);
    // The thread starts only once the buffers and both lists exist, as it uses them at once.
    encoder = std::thread([this] { EncoderLoop(); });
}

// The same shutdown as Finish, but without completing the file; the join has to come before the
// members the thread uses are destroyed.
CaptureSink::~CaptureSink()
{
    {
        std::lock_guard lock(mutex);
        ending = true;
    }
    changed.notify_all();
    if (encoder.joinable())
        encoder.join();
}

bool CaptureSink::AcquireBuffer(size_t &slot)
{
    std::unique_lock lock(mutex);
    // Sleeps while every buffer is queued or being written; a failure wakes it and takes
    // precedence over a free slot.
    changed.wait(lock, [this] { return failed || !freeBuffers.empty(); });
    if (failed)
        return false;
    slot = freeBuffers.back();
    freeBuffers.pop_back();
    return true;
}

bool CaptureSink::TakeFrame(int width, int height)
{
    // The time since the main thread last left the sink counts as rendering; the first call has no
    // mark yet.
    const double entered = Now();
    if (lastMark >= 0.0)
        renderSeconds += entered - lastMark;
    const auto end = [&](Stop why) {
        stop = why;
        lastMark = Now();
        return false;
    };

    if (InterruptSignal() != 0)
        return end(Stop::Interrupted); // the frame in hand is not kept: the run ends before it
    // The message is kept until Finish hands it to the writer, after the encoder thread has
    // stopped using it.
    if (width != writer.Width() || height != writer.Height()) {
        // The window system gave another drawable than the video was set up for.
        sizeError = "the picture is " + std::to_string(width) + "x" + std::to_string(height) + ", not the " +
                    std::to_string(writer.Width()) + "x" + std::to_string(writer.Height()) + " asked for";
        return end(Stop::Failed);
    }
    size_t slot = 0;
    const bool got = AcquireBuffer(slot);
    const double acquired = Now();
    waitSeconds += acquired - entered;
    if (!got)
        return end(Stop::Failed);
    // Four bytes a pixel for Bgra; once a buffer has this size, resize leaves its memory in place.
    buffers[slot].resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    ReadFrame(width, height, PixelLayout::Bgra, buffers[slot].data());
    renderSeconds += Now() - acquired; // reading the frame back is the GL's work too
    {
        std::lock_guard lock(mutex);
        readyFrames.push_back(slot);
    }
    changed.notify_all();
    // taken counts the frames queued, not the frames written; onFrame is given the count including
    // this frame.
    ++taken;
    if (onFrame)
        onFrame(taken);

    lastMark = Now();
    // Unlike an interrupted frame, the one that reaches the limit is kept. With a limit of 100,
    // the 100th call queues its frame and then returns false.
    if (limit > 0 && taken >= limit) {
        stop = Stop::Limit;
        return false;
    }
    return true;
}

void CaptureSink::EncoderLoop()
{
    // While the sound loads, up to kQueuedFrames frames can queue; after that the renderer waits
    // in AcquireBuffer.
    if (loadSound)
        writer.SetSound(loadSound());
    for (;;) {
        size_t slot = 0;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [this] { return ending || !readyFrames.empty(); });
            // After ending is set, the loop still writes every queued frame before it returns.
            if (readyFrames.empty())
                return; // ending, and every frame is written
            slot = readyFrames.front();
            readyFrames.pop_front();
        }
        bool ok = true;
        // After a failure, frames are still dequeued and their slots freed, unwritten, so the
        // queue empties and the loop can end.
        if (!failed) {
            const double started = Now();
            // Writing runs outside the lock, so the renderer can queue frames and take free slots
            // in the meantime.
            ok = writer.WriteFrame(buffers[slot].data());
            encodeSeconds += Now() - started;
        }
        {
            std::lock_guard lock(mutex);
            freeBuffers.push_back(slot);
            if (!ok)
                failed = true;
        }
        changed.notify_all();
    }
}

// A second call only reports the writer's state.
bool CaptureSink::Finish()
{
    if (finished)
        return writer.Ok();
    finished = true;
    {
        std::lock_guard lock(mutex);
        ending = true;
    }
    changed.notify_all();
    if (encoder.joinable())
        encoder.join();
    // Abandoning after the join makes the writer's Finish fail with the size message and leave
    // nothing under the name.
    if (!sizeError.empty())
        writer.Abandon(sizeError);
    return writer.Finish();
}
