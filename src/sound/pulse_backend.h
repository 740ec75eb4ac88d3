#pragma once

#include "sound/audio_backend.h"

// Plays to a PulseAudio server (PipeWire's PulseAudio service too) through
// libpulse, found at run time. What is heard comes from the server's own
// timing of the stream, whatever latency it grants.
std::unique_ptr<AudioBackend> OpenPulseBackend(AudioBackend::Feed &feed, std::string &failure);
