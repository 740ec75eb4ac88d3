/*
 * Judges a recorded play split into parts, and checks that the screen stands still. CheckParts
 * reads the reference soundtrack, the raw recording, the recorder's time stamps and the frame log.
 * SplitIntoParts cuts the log into stretches of play, and JudgePart aligns each stretch with the
 * recording. The judgements are kept in part order so the pause check can read the offsets of
 * neighbouring parts. Both checks print their figures and return 0 on a pass and 1 on a failure.
 */
#include "check_parts.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

#include "play_parts.h"
#include "recording_analysis.h"
#include "screen_grab.h"
#include "sound/pcm_decoder.h"

namespace {
constexpr double kFrameMs = 1000.0 / 60.0; // one frame at 60 fps: the timing goal
constexpr double kMinimumCorrelation = 0.95;
// Silence, as a null sink records it: nothing above the last bits.
constexpr int kSilentLevel = 8;
// A part shorter than this is a stretch between two quick keys: it is told, not judged.
constexpr double kShortestJudgedSeconds = 1.5;
// A pause goes on from the clock's reading when it was asked for: past the
// frame shown then by up to a slow frame. A jump moves the clock 5 s.
constexpr double kPausedTenths = 5.0;

// Converts sample frames at kLiveRate to milliseconds: kLiveRate / 10 frames give 100 ms.
double Ms(double frames)
{
    return frames * 1000.0 / kLiveRate;
}
} // namespace

int CheckParts(const std::string &referencePath, const std::string &recordingPath, const std::string &stampsPath,
               const std::string &frameLogPath, int expectedParts, bool pausesSilent)
{
    std::vector<int16_t> reference;
    if (!DecodeMp3File(referencePath.c_str(), reference)) {
        std::fprintf(stderr, "check-parts: cannot decode %s\n", referencePath.c_str());
        return 1;
    }
    const std::vector<int16_t> recording = ReadRawPcm(recordingPath);
    const RecordingClock clock = ReadRecordingClock(stampsPath);
    const FrameLogData log = ReadFrameLog(frameLogPath);
    // Any missing input ends the check with exit 1, and the message names the first thing missing,
    // in the order clock, log, recording.
    if (!clock.valid || !log.valid || recording.empty()) {
        std::printf("parts: FAIL: %s\n", !clock.valid ? "the recorder noted no times"
                                         : !log.valid  ? "the frame log is empty"
                                                       : "nothing was recorded");
        return 1;
    }
    const std::vector<PlayedPart> parts = SplitIntoParts(log);
    // An expectedParts of 0 or below accepts any count; a wrong count fails the run, but every
    // part is still reported.
    bool pass = expectedParts <= 0 || static_cast<int>(parts.size()) == expectedParts;
    std::printf("parts: %zu parts of play%s\n", parts.size(),
                pass ? "" : (" (FAIL: " + std::to_string(expectedParts) + " expected)").c_str());
    // Holds one judgement per part, pushed before any part is skipped, so judged[k] always belongs
    // to parts[k] in the pause check below.
    std::vector<PartJudgement> judged;
    for (size_t k = 0; k < parts.size(); ++k) {
        const PlayedPart &part = parts[k];
        const double seconds = (part.toTenths - part.fromTenths) / 10.0;
        std::printf("part %zu: %.2f s to %.2f s of the soundtrack, %zu frames", k + 1, part.fromTenths / 10.0,
                    part.toTenths / 10.0, part.last - part.first + 1);
        if (k > 0) {
            // A key's effect shows at once: the picture stands only while the
            // instant is reached and its sound starts, unless it was paused.
            const double stoodMs =
                static_cast<double>(log.frames[part.first].shownNs - log.frames[parts[k - 1].last].shownNs) / 1e6;
            // A part whose start lies within 0.5 s of the previous part's end in the soundtrack
            // counts as resumed, and then its standing time is not limited; 30.0 s to 30.3 s is a
            // pause, 30.0 s to 35.0 s is not.
            const bool paused = std::fabs(part.fromTenths - parts[k - 1].toTenths) < kPausedTenths;
            const bool quick = paused || stoodMs <= 1000.0 * kSettleSeconds;
            std::printf(", %s %.0f ms after the last frame before%s", paused ? "resumed" : "the first",
                        stoodMs, quick ? "" : " (FAIL: the picture stood too long)");
            pass = pass && quick;
        }
        judged.push_back(JudgePart(reference, recording, clock, log, part));
        const PartJudgement &j = judged.back();
        // Parts under 1.5 s skip the sound figures, but their standing time, checked above, still
        // counts toward the verdict.
        if (seconds < kShortestJudgedSeconds) {
            std::printf("; too short to judge\n");
            continue;
        }
        // A part not found in the recording, or with no correlation window, fails even though it
        // was long enough to judge.
        if (!j.found || j.windows == 0) {
            std::printf("; FAIL: not heard\n");
            pass = false;
            continue;
        }
        const bool whole = j.dropouts.empty() && j.worstCorrelation >= kMinimumCorrelation;
        // The worst gap between the picture's clock and the sound must stay within one 60 fps
        // frame, 16.7 ms, in either direction.
        const bool inStep = std::fabs(j.worstPictureMs) <= kFrameMs;
        std::printf("; heard %.1f ms into the recording, worst correlation %.4f over %zu windows, %zu dropouts; "
                    "the picture's clock against the sound at worst %+.1f ms (at %.2f s)%s\n",
                    Ms(static_cast<double>(j.firstHeardFrame)), j.worstCorrelation, j.windows, j.dropouts.size(),
                    j.worstPictureMs, j.worstPictureAtSeconds,
                    whole && inStep ? "" : (whole ? ": FAIL, out of a frame" : ": FAIL, not heard whole"));
        for (const Dropout &d : j.dropouts)
            std::printf("part %zu: dropout of %.0f ms at %.2f s into the recording\n", k + 1, Ms(d.frames),
                        Ms(d.recordingFrame) / 1000.0);
        pass = pass && whole && inStep;
    }
    if (pausesSilent) {
        for (size_t k = 0; k + 1 < parts.size(); ++k) {
            const bool paused = std::fabs(parts[k + 1].fromTenths - parts[k].toTenths) < kPausedTenths;
            if (!paused || !judged[k].found || !judged[k + 1].found)
                continue;
            // From the last sound of the part before to the first of the part after, less 0.1 s each side.
            const auto from = static_cast<int64_t>(parts[k].toTenths / 10.0 * kLiveRate) + judged[k].offset +
                              kLiveRate / 10;
            const auto to = static_cast<int64_t>(parts[k + 1].fromTenths / 10.0 * kLiveRate) +
                            judged[k + 1].offset - kLiveRate / 10;
            const int loudest = LoudestBetween(recording, from, to);
            // The stretch must be over one second long as well as quiet, so a pause recorded
            // shorter than that fails too.
            const bool silent = to - from > kLiveRate && loudest <= kSilentLevel;
            std::printf("pause between parts %zu and %zu: %.2f s recorded, the loudest sample %d%s\n", k + 1, k + 2,
                        Ms(static_cast<double>(to - from)) / 1000.0, loudest, silent ? "" : ": FAIL, not silent");
            pass = pass && silent;
        }
    }
    std::printf("parts: %s\n", pass ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}

int CheckStill(double seconds)
{
    ScreenGrab before;
    ScreenGrab after;
    const bool first = GrabScreen(before);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    // The sleep runs even when the first grab failed; a failure of either grab gives exit 1.
    if (!first || !GrabScreen(after)) {
        std::printf("still: FAIL: no screen to grab\n");
        return 1;
    }
    size_t changed = 0;
    for (size_t i = 0; i < std::min(before.pixels.size(), after.pixels.size()); ++i)
        changed += before.pixels[i] != after.pixels[i] ? 1 : 0;
    // Grabs of different sizes fail even when all their common pixels match.
    const bool still = before.pixels.size() == after.pixels.size() && changed == 0;
    std::printf("still: %zu of %zu pixels changed in %.1f s: %s\n", changed, before.pixels.size(), seconds,
                still ? "PASS" : "FAIL");
    return still ? 0 : 1;
}
