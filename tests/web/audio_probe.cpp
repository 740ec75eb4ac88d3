// A page of its own for the browser's sound output: a quiet tone with a
// one-frame click every half second of stream, played through the output the
// program opens on the web. It keeps every report the output makes, for the
// harness to set beside what a tap after the output heard.
#include <emscripten/emscripten.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sound/audio_backend.h"
#include "sound/pcm_decoder.h"

namespace {
constexpr int64_t kClickEvery = kPcmRate / 2;
constexpr int64_t kClickAt = kPcmRate / 4; // within each period
constexpr int16_t kClick = 30000;
constexpr double kToneHz = 441.0;
constexpr double kToneLevel = 3000.0;

class ProbeFeed final : public AudioBackend::Feed {
  public:
    void Render(int16_t *out, int64_t frames) override
    {
        for (int64_t i = 0; i < frames; ++i) {
            const int64_t position = rendered + i;
            const double tone = kToneLevel * std::sin(2.0 * M_PI * kToneHz * static_cast<double>(position) / kPcmRate);
            const bool click = position % kClickEvery == kClickAt;
            out[2 * i] = click ? kClick : static_cast<int16_t>(tone);
            out[2 * i + 1] = click ? static_cast<int16_t>(-kClick) : static_cast<int16_t>(tone);
        }
        rendered += frames;
    }
    int64_t Rendered() const override { return rendered; }
    void Heard(int64_t position, uint64_t ticks) override
    {
        heard.push_back(static_cast<double>(position));
        heard.push_back(static_cast<double>(ticks) / 1e6);
    }
    void Underrun(int64_t frames) override
    {
        ++underruns;
        underrunFrames += frames;
    }
    void Lost(const char *what) override { lost = what; }

    int64_t rendered = 0;
    std::vector<double> heard; // position, performance.now() ms
    int64_t underruns = 0;
    int64_t underrunFrames = 0;
    std::string lost;
};

ProbeFeed feed;
std::unique_ptr<AudioBackend> output;
std::string failure;
} // namespace

extern "C" {
EMSCRIPTEN_KEEPALIVE int probe_start()
{
    output = OpenAudioBackend(feed, failure);
    if (!output)
        return 0;
    output->Start();
    return 1;
}
EMSCRIPTEN_KEEPALIVE void probe_stop()
{
    if (output)
        output->Stop();
}
EMSCRIPTEN_KEEPALIVE const char *probe_failure()
{
    return failure.empty() ? feed.lost.c_str() : failure.c_str();
}
EMSCRIPTEN_KEEPALIVE int probe_heard_count()
{
    return static_cast<int>(feed.heard.size() / 2);
}
EMSCRIPTEN_KEEPALIVE const double *probe_heard()
{
    return feed.heard.data();
}
EMSCRIPTEN_KEEPALIVE double probe_underruns()
{
    return static_cast<double>(feed.underruns);
}
EMSCRIPTEN_KEEPALIVE double probe_underrun_frames()
{
    return static_cast<double>(feed.underrunFrames);
}
EMSCRIPTEN_KEEPALIVE double probe_rendered()
{
    return static_cast<double>(feed.rendered);
}
}

int main()
{
    // The page starts the output on its button: a context wants a click.
    emscripten_exit_with_live_runtime();
}
