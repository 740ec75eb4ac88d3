/*
 * Adds a short sine hit to a mono voice on every beat of the opening and its spin, then mixes that
 * voice over the stereo master. Around each hit the master is ducked just enough that voice plus
 * master stays under a ceiling. LogoHits comes first, because its Hit ranges tell MixHitsOver
 * where to duck.
 */
#include "logo_hits.h"

#include "mix.h"
#include "presentation/timeline.h"

#include <algorithm>
#include <cmath>

namespace {
// E6 while the opening lasts, then C#6 while the mesh spins; seconds.
constexpr double kLogoE6Until = kOpeningEnd / 10.0, kLogoUntil = kOpeningSpinEnd / 10.0;
constexpr float kHitLevel = 0.6f; // of full scale: what the entry reads on a hit
constexpr double kHitAttack = 0.003, kHitHold = 0.055, kHitRelease = 0.025;

// One hit: the note's sine held long enough for a whole spectrum window
// (1024 frames) to see it at full level, with a brief octave ping for its
// attack; raised-cosine edges, so it does not click.
Hit LogoHit(std::vector<float> &voice, double at, int midi)
{
    // A hit lasts 0.003 + 0.055 + 0.025 = 0.083 s; any frames that would fall past the end of the
    // voice are dropped.
    const size_t start = Frame(at), frames = Frame(kHitAttack + kHitHold + kHitRelease);
    Oscillator fundamental, octave;
    const double hz = NoteHz(midi);
    for (size_t i = 0; i < frames && start + i < voice.size(); ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        double envelope = 1;
        if (t < kHitAttack)
            envelope = 0.5 - 0.5 * std::cos(M_PI * t / kHitAttack);
        else if (t > kHitAttack + kHitHold)
            envelope = 0.5 + 0.5 * std::cos(M_PI * std::min(1.0, (t - kHitAttack - kHitHold) / kHitRelease));
        // A quiet octave ping, a tenth of the level, that decays with a 15 ms time constant.
        const float ping = 0.1f * static_cast<float>(std::exp(-t / 0.015)) * octave.Sine(2 * hz);
        voice[start + i] += kHitLevel * static_cast<float>(envelope) * (fundamental.Sine(hz) + ping);
    }
    // The range is cut at the end of the voice, so MixHitsOver never reads past it.
    return {start, std::min(start + frames, voice.size())};
}
} // namespace

std::vector<Hit> LogoHits(std::vector<float> &voice, double beat)
{
    std::vector<Hit> hits;
    // Hits fall at 0, beat, 2 beat and so on while before kLogoUntil; MIDI 88 is E6 and 85 is C#6.
    for (int k = 0; k * beat < kLogoUntil; ++k) {
        const double at = k * beat;
        hits.push_back(LogoHit(voice, at, at < kLogoE6Until ? 88 : 85));
    }
    return hits;
}

void MixHitsOver(StereoBus &master, const std::vector<float> &voice, const std::vector<Hit> &hits,
                 float ceiling)
{
    const size_t slope = Frame(0.005);
    std::vector<float> duck(master.Frames(), 1.0f);
    for (const Hit &hit : hits) {
        float gain = 1.0f;
        for (size_t i = hit.start; i < hit.end; ++i) {
            // The gain is the largest master factor that keeps |voice| + gain × rest under the
            // ceiling at every frame of the hit. For example, ceiling 0.9, voice 0.6 and rest 0.5
            // give 0.6. Silent frames add no limit.
            const float rest = std::max(std::abs(master.left[i]), std::abs(master.right[i]));
            if (rest > 1e-6f)
                gain = std::min(gain, (ceiling - std::abs(voice[i])) / rest);
        }
        // If the voice alone goes over the ceiling, the gain would be negative, so the master is
        // muted instead.
        gain = std::max(0.0f, gain);
        // Raised-cosine slopes of 5 ms before and after each hit keep the duck from clicking.
        const size_t from = hit.start > slope ? hit.start - slope : 0;
        for (size_t i = from; i < std::min(hit.end + slope, duck.size()); ++i) {
            float depth = 1.0f;
            if (i < hit.start)
                depth = 0.5f - 0.5f * std::cos(static_cast<float>(M_PI) * static_cast<float>(i - from) /
                                               static_cast<float>(slope));
            else if (i >= hit.end)
                depth = 0.5f + 0.5f * std::cos(static_cast<float>(M_PI) * static_cast<float>(i - hit.end) /
                                               static_cast<float>(slope));
            // Taking the minimum lets overlapping hits keep the deeper duck.
            duck[i] = std::min(duck[i], 1.0f - (1.0f - gain) * depth);
        }
    }
    for (size_t i = 0; i < master.Frames(); ++i) {
        // The voice goes into both channels after ducking, and is indexed across the whole master,
        // so it must be at least as long as the master.
        master.left[i] = duck[i] * master.left[i] + voice[i];
        master.right[i] = duck[i] * master.right[i] + voice[i];
    }
}
