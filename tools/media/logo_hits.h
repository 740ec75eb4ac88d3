#pragma once

#include "synth.h"

#include <cstddef>
#include <vector>

// The opening's logo jumps by 32 x one spectrum entry: entry 30 (E6) until
// 14 s, entry 25 (C#6) until 21 s. A short, loud, pure note on every beat
// lifts the entry past 0.5 and lets it fall to nothing in between, so the
// logo leaps on the beat; a held note would hold it still. The hits have no
// echo and only a little reverb (either would keep the entry up between
// them), and are mixed after the clipper, so their level is exact.

// The mix's own peaks fill this share of the ceiling; the hits ride over it.
constexpr float kMixShare = 0.9f;
constexpr float kHitRoom = 0.2f; // the hits' send to their reverb

// Where one hit lies in the soundtrack, in frames.
struct Hit {
    size_t start, end;
};

// Plays a hit on every beat (`beat` seconds apart) from the start into
// `voice`, E6 and then C#6, and returns where each lies.
std::vector<Hit> LogoHits(std::vector<float> &voice, double beat);

// Mixes the hits over the finished mix, which gives way under each hit just
// as much as keeps the sum within `ceiling`: a dip with 5 ms slopes, held
// for the whole hit.
void MixHitsOver(StereoBus &master, const std::vector<float> &voice, const std::vector<Hit> &hits,
                 float ceiling);
