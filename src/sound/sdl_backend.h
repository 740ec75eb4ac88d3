#pragma once

#include "sound/audio_backend.h"

// Plays through SDL's own drivers, whose delay SDL does not tell: the frame
// heard is taken as one callback's worth behind the writing.
std::unique_ptr<AudioBackend> OpenSdlBackend(AudioBackend::Feed &feed, std::string &failure);
