#pragma once

#include "mix.h"
#include "synth.h"

// The shared effects, fed by the mix's mono sends and added into a stereo bus.

// An echo that bounces between the channels, each repeat `seconds` after the
// last, `feedback` as loud and a little darker.
void PingPongDelay(const MonoSend &in, StereoBus &out, double seconds, float feedback);

// A small Schroeder reverb: parallel damped combs, then allpasses, per
// channel; `wet` is its level in the output.
void Reverb(const MonoSend &in, StereoBus &out, float wet);
