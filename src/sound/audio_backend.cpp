#include "sound/audio_backend.h"

#include <cstdlib>

#ifdef __EMSCRIPTEN__
#include "sound/web_audio_backend.h"
#else
#include "sound/sdl_backend.h"
#endif
#ifdef _WIN32
#include "sound/wasapi_backend.h"
#else
#include "sound/pipewire_backend.h"
#include "sound/pulse_backend.h"
#endif

std::unique_ptr<AudioBackend> OpenAudioBackend(AudioBackend::Feed &feed, std::string &failure,
                                               std::string_view kind)
{
#ifdef __EMSCRIPTEN__
    // The page has one output, the browser's own.
    static_cast<void>(kind);
    return OpenWebAudioBackend(feed, failure);
#else
    // SDL takes a list of names; the first says which kind of backend is wanted.
    const char *variable = std::getenv("SDL_AUDIODRIVER");
    const std::string names = variable ? variable : "";
    const std::string_view wanted = kind.empty() ? std::string_view(names).substr(0, names.find(',')) : kind;
    // A kind asked for by name is that kind alone: a lost server's client is
    // opened again, not SDL's driver of the moment in its place.
    const bool onlyThatKind = !kind.empty() && kind != "sdl";
    std::string reasons;
    const auto tryBackend = [&](auto open) {
        std::string reason;
        std::unique_ptr<AudioBackend> backend = open(feed, reason);
        if (!backend)
            reasons += reason + "; ";
        return backend;
    };
#ifdef _WIN32
    // Windows' own sound, through a client of ours: its clock tells what is heard.
    if (wanted.empty() || wanted == "wasapi")
        if (auto backend = tryBackend(OpenWasapiBackend))
            return backend;
#else
    // Linux's sound servers, through their own clients: they tell what is heard.
    if (wanted.empty() || wanted == "pulseaudio" || wanted == "pulse")
        if (auto backend = tryBackend(OpenPulseBackend))
            return backend;
    if (wanted.empty() || wanted == "pipewire")
        if (auto backend = tryBackend(OpenPipeWireBackend))
            return backend;
#endif
    // SDL's own drivers: the one named, or the first that works.
    if (!onlyThatKind)
        if (auto backend = tryBackend(OpenSdlBackend))
            return backend;
    failure = reasons.substr(0, reasons.size() - 2);
    return nullptr;
#endif
}
