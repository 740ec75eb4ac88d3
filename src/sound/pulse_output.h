#pragma once

#include "sound/audio_output.h"

// Output to a PulseAudio server (PipeWire's PulseAudio service too) through
// libpulse, found at run time. What is heard comes from the server's own
// timing of the stream, whatever latency it grants.
std::unique_ptr<AudioOutput> OpenPulseOutput(AudioOutput::Listener &listener, std::string &failure);
