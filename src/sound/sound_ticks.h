#pragma once

#include <cstdint>

// The counter the sound core times its reports with: SDL's performance
// counter on the desktop, where the backends read it too; on the web, where
// there is no SDL, the page's performance.now() in nanoseconds, the clock the
// browser's output timestamps are given on.
#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>

inline uint64_t SoundTicks()
{
    return static_cast<uint64_t>(emscripten_get_now() * 1e6);
}
inline uint64_t SoundTicksPerSecond()
{
    return 1000000000;
}
#else
#include <SDL.h>

inline uint64_t SoundTicks()
{
    return SDL_GetPerformanceCounter();
}
inline uint64_t SoundTicksPerSecond()
{
    return SDL_GetPerformanceFrequency();
}
#endif
