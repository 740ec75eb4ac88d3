#pragma once

#include <vector>

// The soundtrack as rendered by the sequencer: 44.1 kHz stereo floats.
struct Soundtrack {
    std::vector<float> left, right;
};

// Seconds of music; a short tail of reverb follows.
constexpr double kMusicSeconds = 225.0;
constexpr double kTrackSeconds = 226.0;

// Composes and renders the whole soundtrack. Its peaks reach `peak` at most:
// the mix fills nine tenths of it, and the logo's hits at the opening ride
// over the mix, which gives way under them as far as the rest requires.
Soundtrack ComposeSoundtrack(float peak);
