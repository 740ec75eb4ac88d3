#pragma once

#include "sound/audio_backend.h"

// Plays to Windows' default sound device in shared mode, through WASAPI on a
// thread of our own: the device's clock tells which frame is heard.
std::unique_ptr<AudioBackend> OpenWasapiBackend(AudioBackend::Feed &feed, std::string &failure);
