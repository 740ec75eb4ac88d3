#pragma once

#include <cstdint>

#include "platform/clock.h"

// The presentation's clock, in tenths of a second since construction.
class Timer {
  public:
    explicit Timer(ClockSource &clock);
    Timer(); // the monotonic clock

    void Reset();
    // Time 0 at an earlier reading of the clock than now.
    void StartAt(int64_t reading);
    // Reads another clock from now on, on which `reading` stands for `tenths`
    // of presentation time (a play that starts or goes on somewhere else);
    // the reading GetDelta counts from carries over.
    void Follow(ClockSource &source, int64_t reading, double tenths);
    double Now();
    float GetTime();
    float GetDelta();
    // Where the ticks come from, for reading the clock without moving the timer.
    ClockSource &Source() const { return *clock; }

    int64_t counter = 0;
    int64_t frequency = 0;
    float scale = 0.0f;
    // Kept in double: rounded to float, time 0 would sit up to half a float
    // step away from the start of playback, and that step grows with uptime.
    double start = 0.0;
    float previous = 0.0f;

  private:
    void Use(ClockSource &source);

    ClockSource *clock;
};
