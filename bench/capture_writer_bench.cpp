// Encoding speed of the capture's video writer at 800x600, per x264 preset
// and thread count: colour conversion, H.264 and AAC encoding and MP4 writing
// of frames with moving detail (flat frames would flatter the encoder), given
// in the layout the capture reads back. "cpu_ms" is the processor time of the
// whole process (every encoder thread) per frame: what the encoder takes away
// from rendering on a machine with few cores.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <cstring>
#include <vector>

#include "capture/writer.h"

namespace {
constexpr int kWidth = 800;
constexpr int kHeight = 600;

// 0xAARRGGBB words, as the capture reads the GL's frames back.
std::vector<uint8_t> MovingFrame(int n)
{
    std::vector<uint8_t> frame(kWidth * kHeight * 4);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double wave = std::sin((x + 3 * n) * 0.05) * std::cos((y - 2 * n) * 0.04);
            const uint32_t red = static_cast<uint8_t>(128 + 100 * wave);
            const uint32_t green = static_cast<uint8_t>((x * 7 + y * 3 + n * 5) & 255);
            const uint32_t blue = static_cast<uint8_t>(((x ^ y) + n) & 255);
            const uint32_t word = 0xFF000000u | red << 16 | green << 8 | blue;
            std::memcpy(&frame[(static_cast<size_t>(y) * kWidth + x) * 4], &word, sizeof word);
        }
    return frame;
}

double ProcessMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

void WriteFrames(benchmark::State &state, const char *preset)
{
    std::vector<std::vector<uint8_t>> frames;
    for (int n = 0; n < 60; ++n)
        frames.push_back(MovingFrame(n));
    std::vector<int16_t> sound(44100 * 2 * 30);
    for (size_t i = 0; i < sound.size(); ++i)
        sound[i] = static_cast<int16_t>(8000 * std::sin(static_cast<double>(i) * 0.01));

    VideoSettings settings;
    settings.path = std::string(P_tmpdir) + "/quillane-writer-bench.mp4";
    settings.x264Preset = preset;
    settings.threads = static_cast<int>(state.range(0));
    settings.layout = PixelLayout::Bgra;
    int64_t written = 0;
    double processor = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        VideoWriter writer(settings);
        writer.SetSound(sound);
        state.ResumeTiming();
        const double started = ProcessMilliseconds();
        for (const auto &frame : frames)
            writer.WriteFrame(frame.data());
        if (!writer.Finish())
            state.SkipWithError(writer.Error().c_str());
        processor += ProcessMilliseconds() - started;
        written += static_cast<int64_t>(frames.size());
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(written), benchmark::Counter::kIsRate);
    state.counters["cpu_ms"] = processor / static_cast<double>(written);
    std::remove(settings.path.c_str());
}
} // namespace

// The argument is x264's thread count (0: its own choice); the capture uses 1.
BENCHMARK_CAPTURE(WriteFrames, ultrafast, "ultrafast")
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(WriteFrames, veryfast, "veryfast")
    ->ArgName("threads")
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(WriteFrames, faster, "faster")
    ->ArgName("threads")
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
