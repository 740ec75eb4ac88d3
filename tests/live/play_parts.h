#pragma once

// A play the viewer moved about in (paused, jumped, looped) is heard as
// parts: stretches of the soundtrack each played on without a cut. Here the
// frame log is split into those parts, and each part of a recording of what
// was heard is placed and judged on its own: heard whole at one offset, and
// in step with the picture's clock. All PCM is 44100 Hz interleaved stereo int16.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "recording_analysis.h"

// Frames of the log that one part spans, first to last inclusive.
struct PlayedPart {
    size_t first = 0;
    size_t last = 0;
    double fromTenths = 0.0; // the picture's clock at its first frame
    double toTenths = 0.0;   // and at its last
};

// A new part begins where the picture's clock moved otherwise than the time
// that passed (by 0.2 s or more): a jump, a loop back to 0, or a pause (the
// clock stood while time passed). A stalled picture is no cut: its clock
// moved on with the time.
std::vector<PlayedPart> SplitIntoParts(const FrameLogData &log);

// The frame log of one part alone.
FrameLogData PartLog(const FrameLogData &log, const PlayedPart &part);

// One part judged against the reference soundtrack.
struct PartJudgement {
    bool found = false;
    int64_t offset = 0; // recording frame = reference frame + offset
    double worstCorrelation = 1.0;
    size_t windows = 0;                  // judged, the reference not silent
    std::vector<Dropout> dropouts;       // in the part's span
    double worstPictureMs = 0.0;         // the picture's clock against the sound, the furthest off
    double worstPictureAtSeconds = 0.0;  // where, in the soundtrack
    int64_t firstHeardFrame = -1;        // the recording frames the part's judged span lies at
    int64_t lastHeardFrame = -1;
};

// How long after a part begins it is judged: the sound and the picture may
// take that long to meet after a key.
constexpr double kSettleSeconds = 0.5;

// Places a part in the recording (near where the picture's clock and the
// recorder's clock say it lies), then judges it from kSettleSeconds after its
// start to its end, in windows of a second: the correlation at the one
// offset, the dropouts, and at each window's start the picture's clock
// against the sound heard.
PartJudgement JudgePart(std::span<const int16_t> reference, std::span<const int16_t> recording,
                        const RecordingClock &clock, const FrameLogData &log, const PlayedPart &part);

// The loudest sample of the recording between two frames.
int LoudestBetween(std::span<const int16_t> recording, int64_t from, int64_t to);
