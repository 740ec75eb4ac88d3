#include "play_parts.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
constexpr double kCutTenths = 2.0;
// How far from where the clocks place it a part is looked for: the program
// starts its sound at the picture's instant, so the two meet within a frame
// or so when it is right; far enough to find one that is plainly off.
constexpr int64_t kSearchFrames = kLiveRate / 10;

int64_t Frames(std::span<const int16_t> pcm)
{
    return static_cast<int64_t>(pcm.size() / 2);
}
} // namespace

std::vector<PlayedPart> SplitIntoParts(const FrameLogData &log)
{
    std::vector<PlayedPart> parts;
    for (size_t i = 0; i < log.frames.size(); ++i) {
        const LoggedFrame &f = log.frames[i];
        bool cut = i == 0;
        if (!cut) {
            const LoggedFrame &before = log.frames[i - 1];
            const double passedTenths = static_cast<double>(f.shownNs - before.shownNs) / 1e8;
            cut = std::fabs((f.tenths - before.tenths) - passedTenths) >= kCutTenths;
        }
        if (cut)
            parts.push_back({i, i, f.tenths, f.tenths});
        parts.back().last = i;
        parts.back().toTenths = f.tenths;
    }
    return parts;
}

FrameLogData PartLog(const FrameLogData &log, const PlayedPart &part)
{
    FrameLogData result;
    result.valid = log.valid;
    result.zeroNs = log.zeroNs;
    result.frames.assign(log.frames.begin() + static_cast<std::ptrdiff_t>(part.first),
                         log.frames.begin() + static_cast<std::ptrdiff_t>(part.last) + 1);
    return result;
}

PartJudgement JudgePart(std::span<const int16_t> reference, std::span<const int16_t> recording,
                        const RecordingClock &clock, const FrameLogData &log, const PlayedPart &part)
{
    PartJudgement judgement;
    const FrameLogData own = PartLog(log, part);
    const double firstTenths = part.fromTenths + 10.0 * kSettleSeconds;
    const auto first = static_cast<int64_t>(firstTenths / 10.0 * kLiveRate);
    const auto end = std::min(static_cast<int64_t>(part.toTenths / 10.0 * kLiveRate), Frames(reference));
    if (!clock.valid || end - first < kLiveRate)
        return judgement;

    // Where the clocks place the part's first judged second, then the best
    // match near there over that second.
    const double shownNs = PictureNsAt(own, firstTenths);
    if (shownNs < 0.0)
        return judgement;
    const auto placed = static_cast<int64_t>(std::llround(clock.FrameAt(shownNs))) - first;
    const Alignment settled = SettleAlignment(reference, recording, placed, kSearchFrames, first);
    if (!settled.found)
        return judgement;
    judgement.found = true;
    judgement.offset = settled.offset;
    judgement.firstHeardFrame = first + judgement.offset;
    judgement.lastHeardFrame = end + judgement.offset;

    for (int64_t at = first; at + kLiveRate <= end; at += kLiveRate) {
        const double c = CorrelationAt(reference, recording, judgement.offset, at, kLiveRate);
        if (!std::isnan(c)) {
            ++judgement.windows;
            judgement.worstCorrelation = std::min(judgement.worstCorrelation, c);
        }
        // The picture showed the instant `at` when its clock read it; the
        // sound of it was heard when the recording had it.
        const double pictureNs = PictureNsAt(own, static_cast<double>(at) * 10.0 / kLiveRate);
        if (pictureNs < 0.0)
            continue;
        const double heardNs = clock.NsAt(static_cast<double>(at + judgement.offset));
        const double ms = (pictureNs - heardNs) / 1e6;
        if (std::fabs(ms) > std::fabs(judgement.worstPictureMs)) {
            judgement.worstPictureMs = ms;
            judgement.worstPictureAtSeconds = static_cast<double>(at) / kLiveRate;
        }
    }
    // Dropouts within the part: the reference's span alone, placed at the offset.
    const std::span<const int16_t> span = reference.subspan(static_cast<size_t>(2 * first),
                                                            static_cast<size_t>(2 * (end - first)));
    judgement.dropouts = FindDropouts(span, recording, judgement.offset + first);
    return judgement;
}

int LoudestBetween(std::span<const int16_t> recording, int64_t from, int64_t to)
{
    int loudest = 0;
    const int64_t last = std::min(to, Frames(recording));
    for (int64_t f = std::max<int64_t>(from, 0); f < last; ++f)
        for (int c = 0; c < 2; ++c)
            loudest = std::max(loudest, std::abs(static_cast<int>(recording[static_cast<size_t>(2 * f + c)])));
    return loudest;
}
