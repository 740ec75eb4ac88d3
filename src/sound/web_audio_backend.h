#pragma once

#include <memory>
#include <string>

#include "sound/audio_backend.h"

// The browser's Web Audio output (the web build only): an AudioContext at
// kPcmRate whose AudioWorklet plays what the core renders, posted ahead from
// the page's one thread; what is heard comes from the context's output
// timestamps. The page's ?audiotap query adds a test tap after it.
std::unique_ptr<AudioBackend> OpenWebAudioBackend(AudioBackend::Feed &feed, std::string &failure);
