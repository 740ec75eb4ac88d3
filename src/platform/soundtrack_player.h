#pragma once

#include <cstdint>

struct SDL_Window;

// What the window's two soundtrack operations reach: the presentation's sound,
// which the presentation owns and hands to the window. The window knows
// nothing of how it plays or listens.
class SoundtrackPlayer {
  public:
    virtual ~SoundtrackPlayer() = default;
    // Plays the file from the offset; owner is the window messages belong to.
    virtual void PlayMusic(SDL_Window *owner, const char *path, float offsetSeconds) = 0;
    // Fills out[0..511] with the spectrum heard; kNoSpectrum when nothing plays.
    virtual uint32_t GetSpectrum(float *out) = 0;
};

// A spectrum request that found nothing playing; the caller's array is untouched.
constexpr uint32_t kNoSpectrum = 0xFFFFFFFFu;
