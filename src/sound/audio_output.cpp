#include "sound/audio_output.h"

#include <cstdlib>

#include "sound/sdl_output.h"
#ifdef _WIN32
#include "sound/wasapi_output.h"
#else
#include "sound/pipewire_output.h"
#include "sound/pulse_output.h"
#endif

std::unique_ptr<AudioOutput> OpenAudioOutput(AudioOutput::Listener &listener, std::string &failure)
{
    // SDL takes a list of names; the first says which kind of output is wanted.
    const char *variable = std::getenv("SDL_AUDIODRIVER");
    const std::string names = variable ? variable : "";
    const std::string wanted = names.substr(0, names.find(','));
    std::string reasons;
    const auto tryOutput = [&](auto open) {
        std::string reason;
        std::unique_ptr<AudioOutput> output = open(listener, reason);
        if (!output)
            reasons += reason + "; ";
        return output;
    };
#ifdef _WIN32
    // Windows' own sound, through a client of ours: its clock tells what is heard.
    if (wanted.empty() || wanted == "wasapi")
        if (auto output = tryOutput(OpenWasapiOutput))
            return output;
#else
    // Linux's sound servers, through their own clients: they tell what is heard.
    if (wanted.empty() || wanted == "pulseaudio" || wanted == "pulse")
        if (auto output = tryOutput(OpenPulseOutput))
            return output;
    if (wanted.empty() || wanted == "pipewire")
        if (auto output = tryOutput(OpenPipeWireOutput))
            return output;
#endif
    // SDL's own drivers: the one named, or the first that works.
    if (auto output = tryOutput(OpenSdlOutput))
        return output;
    failure = reasons.substr(0, reasons.size() - 2);
    return nullptr;
}
