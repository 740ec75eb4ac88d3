#pragma once

#include "synth.h"

#include <algorithm>
#include <cstddef>
#include <vector>

// The frame nearest to a time in seconds (none before zero).
inline size_t Frame(double seconds)
{
    return static_cast<size_t>(std::max(0.0, seconds) * kSampleRate + 0.5);
}

// A send to an effect. The sends are mono: the delay and the reverb make
// their own stereo, so the pan a voice gives its send is not used.
struct MonoSend {
    explicit MonoSend(size_t frames) : samples(frames, 0.0f) {}
    void Add(size_t i, float v, float /*pan*/)
    {
        if (i < samples.size())
            samples[i] += v;
    }
    std::vector<float> samples;
};

// The mix the voices play into: dry buses, sends to delay and reverb, and the
// kick's ducking curve.
struct Mix {
    explicit Mix(size_t frames)
        : drums(frames), music(frames), delaySend(frames), reverbSend(frames), duck(frames, 1.0f)
    {
    }
    StereoBus drums; // not ducked
    StereoBus music; // bass, pads, leads: ducked under the kick
    StereoBus &bass = music;
    MonoSend delaySend, reverbSend;
    std::vector<float> duck; // gain applied to the music bus (sidechain pumping)
};
