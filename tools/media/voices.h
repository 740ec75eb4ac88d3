#pragma once

#include "mix.h"
#include "synth.h"

#include <vector>

// The snare's body sits between two spectrum entries, so that it feeds none
// of those the scenes read.
constexpr double kSnareHz = SpectrumEntryHz(5.5);

// The instruments. Each plays one note (or chord) into the mix at `at`
// seconds; gains are linear, pans run from -1 (left) to 1 (right).

// ---- drums ---------------------------------------------------------------------
void Kick(Mix &mix, double at, float gain); // also pumps the music bus under it
void Snare(Mix &mix, double at, float gain, double bodyHz = kSnareHz, float reverb = 0.25f);
void Tom(Mix &mix, double at, double hz, float gain, float pan);
void Hat(Mix &mix, double at, float gain, bool open);
void Crash(Mix &mix, double at, float gain);
void Riser(Mix &mix, double from, double to, float gain); // noise swept up from `from` to `to`
void Boom(Mix &mix, double at, float gain);               // a deep falling thud under a hit

// ---- pitched voices --------------------------------------------------------------
// Notes are MIDI numbers; lengths are how long the note is held, in seconds.
void Bass(Mix &mix, double at, double length, int midi, float gain, double cutoff, double drive = 1.0);
void Pad(Mix &mix, double at, double length, const std::vector<int> &notes, float gain, double cutoff);
void Pluck(Mix &mix, double at, int midi, float gain, double cutoff, float pan, float sineMix = 0.5f,
           double decay = 0.16);
void Lead(Mix &mix, double at, double length, int midi, float gain, double cutoff, float sineMix = 0.0f);
void Stab(Mix &mix, double at, const std::vector<int> &notes, float gain);
