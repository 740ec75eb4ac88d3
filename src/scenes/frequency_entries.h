#pragma once

// The spectrum entries the scenes move with (entry k covers k * 44100 / 1024
// Hz). The soundtrack is written to feed them, so the media generator reads
// them here as well.
constexpr int kOpeningLogoEntry = 30;   // the opening's logo leaps with it
constexpr int kSpinLogoEntry = 25;      // and with this one while the mesh spins
constexpr int kGreetingsPulseEntry = 7; // the music word's distance pulses with it
constexpr int kSpikesSwellEntry = 4;    // the wire ball swells with it
