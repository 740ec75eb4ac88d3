#pragma once

#include "sound/audio_output.h"

// Output to Windows' default sound device in shared mode, through WASAPI on a
// thread of our own: the device's clock tells which frame is heard.
std::unique_ptr<AudioOutput> OpenWasapiOutput(AudioOutput::Listener &listener, std::string &failure);
