#pragma once

// Comparing a recording of what was heard with the soundtrack that was played,
// and placing both the sound and the frames on one clock. All PCM here is
// 44100 Hz interleaved stereo int16.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

constexpr int kLiveRate = 44100;
constexpr int64_t kTenMillisecondFrames = 441;

// The first frame at or after `from` with a sample above `threshold` in
// magnitude on either channel, or -1.
int64_t FirstSound(std::span<const int16_t> pcm, int threshold, int64_t from = 0);

// Where the reference's frame 0 lies in the recording: recording frame =
// reference frame + offset. The first sound of each lines them up roughly;
// the best correlation within +-searchFrames over a second of the reference
// settles it, so music that repeats cannot pull it a beat away. That second
// begins at the reference's first sound at or after frame `from`: past a
// start that may have lost sound, the offset is the one the rest is heard at.
// A recording that began within the sound (it sounds from its first 10 ms)
// is placed by its waveform instead, up to 1 s of the sound missed, where
// its first sound does not line it up.
struct Alignment {
    bool found = false;
    int64_t offset = 0;
    double correlation = 0.0;
};
Alignment AlignRecording(std::span<const int16_t> reference, std::span<const int16_t> recording,
                         int64_t searchFrames = 2205, int64_t from = 0);

// The best correlation within +-searchFrames of the offset `rough`, over a
// second of the reference from judgedStart.
Alignment SettleAlignment(std::span<const int16_t> reference, std::span<const int16_t> recording, int64_t rough,
                          int64_t searchFrames, int64_t judgedStart);

// Normalised correlation of reference frames [first, first + count) with the
// recording at the offset (frames missing from the recording count as
// silence). NaN where the reference is silent over the span.
double CorrelationAt(std::span<const int16_t> reference, std::span<const int16_t> recording, int64_t offset,
                     int64_t first, int64_t count);

// The correlation of every whole window of the reference from frame `first`
// on with the recording at one constant offset, in order; silent reference
// windows are NaN.
std::vector<double> WindowCorrelations(std::span<const int16_t> reference, std::span<const int16_t> recording,
                                       int64_t offset, int64_t windowFrames, int64_t first = 0);

// A dropout: 10 ms or more lost, heard as digital silence in the recording
// where the reference, at the aligned place, has sound. A resampler between
// the sound and the sink rings at the edges of a gap, so a loss of 10 ms
// leaves a little less of digital silence: 8 ms of it counts.
constexpr int64_t kShortestDropoutFrames = 353;
struct Dropout {
    int64_t recordingFrame = 0;
    int64_t frames = 0;
};
std::vector<Dropout> FindDropouts(std::span<const int16_t> reference, std::span<const int16_t> recording,
                                  int64_t offset);

// A stream that joins a sink running ahead of the clock is mixed into what
// the sink renders again, but a monitor cannot take back the silence it has
// already sent its recorder: the recording may miss the stream's first few
// ms, the rest heard where the stream began. A silence from the sound's
// first frame ending within this of it is that, not a loss of the stream's
// (a stream that starts late is only heard later, which is no dropout).
constexpr int64_t kJoiningFrames = kLiveRate / 10;
bool MissedAsTheStreamJoined(const Dropout &silence, int64_t offset);

// Where the recording moves against the reference: from referenceFrame on
// (to within 50 ms) it is heard `frames` (1 ms or more) later than before. Any loss moves it,
// whether the server filled it with silence or with something else, and
// however short it was, up to 150 ms at a time. Found in every window of the
// reference from `first` on that no longer matches at the offset it had
// reached, a quarter second at a time, up to 12.
struct OffsetStep {
    int64_t referenceFrame = 0;
    int64_t frames = 0;
};
std::vector<OffsetStep> FindOffsetSteps(std::span<const int16_t> reference, std::span<const int16_t> recording,
                                        int64_t offset, int64_t windowFrames, int64_t first = 0);

// WindowCorrelations that follow the given moves of the offset: each window
// is judged at the offset in force; one that holds a move, on its parts
// either side of it, leaving out the 0.1 s around the move (where it may
// lie) and parts shorter than a quarter of a second. The worse part counts.
std::vector<double> WindowCorrelationsFollowing(std::span<const int16_t> reference, std::span<const int16_t> recording,
                                                int64_t offset, int64_t windowFrames, int64_t first,
                                                std::span<const OffsetStep> moves);

// The test soundtrack for timing: silence with tone bursts at the centre of
// one spectrum entry, each starting at phase 0 on a known frame.
struct BurstPlan {
    double frequency = 0.0;
    double amplitude = 0.0; // of full scale
    int64_t burstFrames = 0;
    std::vector<int64_t> starts; // frames, ascending
    int64_t totalFrames = 0;
};
// Bursts in spectrum entry 30 over the whole presentation, closer together in
// the opening where the logo reads that entry, each at a slightly different
// phase against a 60 Hz frame rate.
BurstPlan PresentationBursts();
std::vector<int16_t> RenderBursts(const BurstPlan &plan);

// Where each burst starts in the recording, found from its first loud sample
// near the place the alignment predicts (-1 where none is found).
std::vector<int64_t> FindBurstOnsets(const BurstPlan &plan, std::span<const int16_t> recording,
                                     int64_t offset);

// When the recorder had each recording frame, on the monotonic clock: from
// the recorder's notes "<frames read before the fragment> <monotonic ns>
// <latency us>", the fragment's first frame was captured at ns - latency.
// The sink keeps its own time, which need not match the monotonic clock's
// (PulseAudio's null sink runs some 75 ppm fast): a line is fitted through
// the medians of those estimates, second by second. A sink whose cycles were
// late (a stalled sound server) records fewer frames than the time that
// passed: those steps are followed second by second on top of the line.
struct SinkTimeStep {
    double seconds = 0.0; // into the recording
    double ms = 0.0;      // of time the sink lost there
};
struct RecordingClock {
    bool valid = false;
    double frameZeroNs = 0.0;
    double nsPerFrame = 1e9 / kLiveRate;
    double spreadMs = 0.0; // between the 10th and 90th percentile of the notes about the clock
    // Per second of the recording, where the sink's time stood against the line.
    std::vector<double> levelNs;
    std::vector<SinkTimeStep> steps;
    double LevelAt(double frame) const;
    double NsAt(double frame) const { return frameZeroNs + frame * nsPerFrame + LevelAt(frame); }
    double FrameAt(double ns) const;
    // How much faster than the monotonic clock the sink plays, in parts per million.
    double SinkPpm() const { return (1e9 / kLiveRate / nsPerFrame - 1.0) * 1e6; }
    // Whether the recording frame lies within `seconds` after a step (or in
    // the second before it, where the step may already have begun).
    bool AfterStep(double frame, double seconds) const;
};
RecordingClock ReadRecordingClock(const std::string &stampsPath);

// The program's frame log (see --frame-log).
struct LoggedFrame {
    int64_t shownNs = 0;
    double tenths = 0.0;
    int64_t heardFrame = -1;
    float spectrum4 = 0, spectrum7 = 0, spectrum25 = 0, spectrum30 = 0;
    double clockTenths = 0.0; // the clock's reading at shownNs
    // The sound's underruns so far and the frames of silence they cost; -1
    // in logs written before the program counted them.
    int64_t underruns = -1, underrunFrames = -1;
};
struct FrameLogData {
    bool valid = false;
    int64_t zeroNs = 0;
    std::vector<LoggedFrame> frames;
};
FrameLogData ReadFrameLog(const std::string &path);
// The monotonic time at which the clock read `tenths`, between the two logged
// readings around it; negative outside the log.
double PictureNsAt(const FrameLogData &log, double tenths);
// The clock's reading, in tenths, at monotonic time ns, between the two
// logged frames around it; negative outside the log.
double ClockTenthsAt(const FrameLogData &log, double ns);

// How fast the clock ran against the monotonic clock from fromNs to toNs:
// its advance over the advance of monotonic time, between logged frames
// about windowNs apart (a stalled renderer only lengthens a window).
struct ClockPace {
    size_t windows = 0;
    double min = 0.0, max = 0.0;
    int64_t minAtNs = 0, maxAtNs = 0; // where the slowest and fastest windows began
};
ClockPace PaceBetween(const FrameLogData &log, int64_t fromNs, int64_t toNs, int64_t windowNs);

// For a recording begun partway through the play (after the sound server
// came back): whether a whole burst starts at `onset`, tone until its end
// rather than a burst cut short by the sound coming back in its middle.
bool WholeBurstAt(const BurstPlan &plan, std::span<const int16_t> recording, int64_t onset);
// What the frame log says of the soundtrack at monotonic time ns, as a frame
// of it: the picture's clock, or the frame the program took as heard
// (between logged frames that know it); negative where it does not say.
enum class LogReading { PictureClock, HeardFrame };
double PlanFrameAt(const FrameLogData &log, double ns, LogReading reading);
// Where such a recording places the plan (recording frame = plan frame +
// offset, to the few frames a burst takes to pass half its peak): its first
// whole burst, named by the reading when it was heard. Bursts lie 1.5 s
// apart: a reading more than 0.75 s off the sound names a neighbour.
Alignment AlignBurstsByLog(const BurstPlan &plan, std::span<const int16_t> recording, const RecordingClock &clock,
                           const FrameLogData &log, LogReading reading);

// Reads a raw s16le stereo file; empty when it cannot be read.
std::vector<int16_t> ReadRawPcm(const std::string &path);
