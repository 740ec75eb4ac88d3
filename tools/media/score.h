#pragma once

#include "mix.h"

constexpr double kBpm = 130.0;
constexpr double kStep = 60.0 / kBpm / 4; // a sixteenth note
constexpr double kBeat = 4 * kStep;

// Plays the whole piece, section by section, into the mix.
void Compose(Mix &mix);
