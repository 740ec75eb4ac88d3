#pragma once

#include "sound/audio_backend.h"

// Plays to a PipeWire server through libpipewire (0.3.50 or later), found at
// run time. What is heard comes from the graph's own timing of the stream.
std::unique_ptr<AudioBackend> OpenPipeWireBackend(AudioBackend::Feed &feed, std::string &failure);
