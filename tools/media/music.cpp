// The master chain: the score's buses summed, the shared effects, the fade,
// the clipper and the level, then the logo's hits over the finished mix.
#include "music.h"

#include "effects.h"
#include "logo_hits.h"
#include "mix.h"
#include "score.h"

#include <algorithm>
#include <cmath>
#include <vector>

Soundtrack ComposeSoundtrack(float peak)
{
    const size_t frames = Frame(kTrackSeconds);
    Mix mix(frames);
    Compose(mix);

    StereoBus &master = mix.drums;
    for (size_t i = 0; i < frames; ++i) {
        const float duck = mix.duck[i];
        master.left[i] += duck * mix.music.left[i];
        master.right[i] += duck * mix.music.right[i];
    }
    PingPongDelay(mix.delaySend, master, 3 * kStep, 0.38f);
    Reverb(mix.reverbSend, master, 0.25f);

    // Fade the last seconds so the music has closed by the end of the presentation.
    const size_t fadeFrom = Frame(kMusicSeconds - 3.0), fadeTo = Frame(kMusicSeconds);
    for (size_t i = fadeFrom; i < frames; ++i) {
        const float g =
            i >= fadeTo ? 0.0f : static_cast<float>(fadeTo - i) / static_cast<float>(fadeTo - fadeFrom);
        master.left[i] *= g * g;
        master.right[i] *= g * g;
    }
    // A soft clipper rounds off the loudest transients, so the music can sit louder under the same peak.
    float highest = 1e-9f;
    for (size_t i = 0; i < frames; ++i)
        highest = std::max({highest, std::abs(master.left[i]), std::abs(master.right[i])});
    const float drive = 1.8f / highest;
    for (size_t i = 0; i < frames; ++i) {
        master.left[i] = std::tanh(master.left[i] * drive);
        master.right[i] = std::tanh(master.right[i] * drive);
    }
    highest = 1e-9f;
    for (size_t i = 0; i < frames; ++i)
        highest = std::max({highest, std::abs(master.left[i]), std::abs(master.right[i])});
    const float gain = kMixShare * peak / highest;
    for (size_t i = 0; i < frames; ++i) {
        master.left[i] *= gain;
        master.right[i] *= gain;
    }
    std::vector<float> hitVoice(frames, 0.0f);
    const std::vector<Hit> hits = LogoHits(hitVoice, kBeat);
    // A little room around the hits, low enough for the entry to fall between them.
    MonoSend hitRoom(frames);
    for (size_t i = 0; i < frames; ++i)
        hitRoom.samples[i] = kHitRoom * hitVoice[i];
    Reverb(hitRoom, master, 0.25f);
    MixHitsOver(master, hitVoice, hits, peak);
    Soundtrack out;
    out.left = std::move(master.left);
    out.right = std::move(master.right);
    return out;
}
