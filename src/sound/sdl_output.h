#pragma once

#include "sound/audio_output.h"

// Output through SDL's own drivers, whose delay SDL does not tell: the frame
// heard is taken as one callback's worth behind the writing.
std::unique_ptr<AudioOutput> OpenSdlOutput(AudioOutput::Listener &listener, std::string &failure);
