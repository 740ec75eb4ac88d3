#pragma once

#include "sound/audio_backend.h"

// Plays through SDL's own drivers, whose delay SDL does not tell: the frame
// heard is taken as one callback's worth behind the writing. A device SDL
// finds gone (its server died, the card was pulled) is told as lost, and so
// is a driver that stops calling for half a second while playing.
std::unique_ptr<AudioBackend> OpenSdlBackend(AudioBackend::Feed &feed, std::string &failure);
