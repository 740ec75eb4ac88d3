/*
 * Writes frame shots on a fixed-step clock. ShotSink turns the requested instants into pass
 * numbers, sorted and each once. RunShots creates the directory, builds an offscreen presentation
 * around the clock and the sink, and steps it to each of those passes in turn, with one turn
 * apiece. The window hands every rendered frame to TakePixels, which writes a PNG only when the
 * clock stands on the next wanted pass. Complete then tells whether every pass was shot.
 */
#include "presentation/fixed_step.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "assets/png_writer.h"
#include "platform/host.h"
#include "presentation/presentation.h"

ShotSink::ShotSink(const FixedStepClock &fixedClock, std::string dir, const std::vector<double> &seconds,
                   std::function<void(int64_t)> frameDone)
    : clock(fixedClock), directory(std::move(dir)), onFrame(std::move(frameDone))
{
    // Two instants within one pass give the same pass number. Sorting and dropping duplicates lets
    // TakePixels and RunShots walk the passes once, in order.
    for (double s : seconds)
        passes.push_back(PassAt(clock, s));
    std::sort(passes.begin(), passes.end());
    passes.erase(std::unique(passes.begin(), passes.end()), passes.end());
}

bool ShotSink::TakePixels(const uint8_t *pixels, int width, int height)
{
    ++rendered;
    if (onFrame)
        onFrame(rendered);
    while (next < passes.size() && passes[next] < clock.Pass())
        ++next; // a pass that drew no frame has nothing to shoot
    if (next < passes.size() && passes[next] == clock.Pass()) {
        // The incoming rows are copied in reverse order, three bytes a pixel, so the last row
        // given becomes the first in the PNG. An 800-pixel-wide frame has rows of 2400 bytes.
        const size_t row = static_cast<size_t>(width) * 3;
        flipped.resize(row * static_cast<size_t>(height));
        for (int y = 0; y < height; ++y)
            std::memcpy(&flipped[row * static_cast<size_t>(y)],
                        pixels + row * static_cast<size_t>(height - 1 - y), row);
        char name[32];
        // The pass time with three decimals, zero-padded to seven characters: 62.5 s gives
        // 062.500.png.
        std::snprintf(name, sizeof name, "%07.3f.png", clock.PassSeconds(clock.Pass()));
        const std::string path = Utf8Path(PathFromUtf8(directory) / name);
        std::string error;
        if (WritePng(path, flipped.data(), width, height, 3, &error)) {
            written.push_back(path);
        } else {
            std::fprintf(stderr, "quillane: %s\n", error.c_str());
            failed = true;
            // A failed write returns false at once, stopping the run; Complete then reports false.
            return false;
        }
        ++next;
    }
    // True while shots remain; false after the last one, which ends the run.
    return next < passes.size();
}

int64_t ShotFrameCount(const std::vector<double> &seconds, int64_t fpsNumerator, int64_t fpsDenominator)
{
    const FixedStepClock clock(fpsNumerator, fpsDenominator);
    std::vector<int64_t> passes;
    for (double s : seconds)
        passes.push_back(PassAt(clock, s));
    std::sort(passes.begin(), passes.end());
    // Counts the distinct passes the same way the sink's constructor builds them.
    return std::unique(passes.begin(), passes.end()) - passes.begin();
}

int RunShots(const std::string &directory, const std::vector<double> &seconds, int64_t fpsNumerator,
             int64_t fpsDenominator, const WindowSize &size, const std::function<void(int64_t)> &onFrame)
{
    std::error_code error;
    std::filesystem::create_directories(PathFromUtf8(directory), error);
    if (error) {
        std::fprintf(stderr, "quillane: cannot create %s: %s\n", directory.c_str(), error.message().c_str());
        return 1;
    }
    FixedStepClock clock(fpsNumerator, fpsDenominator);
    ShotSink sink(clock, directory, seconds, onFrame);
    PresentationConfig config;
    config.fullScreen = false;
    config.fixedStep = &clock;
    config.frameSink = &sink;
    config.windowSize = size;
    config.windowSize.offscreen = true;
    Presentation presentation(config);
    if (presentation.WindowReady()) {
        presentation.Start();
        // Each turn draws the pass that StepTo reached. A turn that returns false (the window was
        // closed or the quit flag was set) leaves the remaining passes unshot.
        for (int64_t pass : sink.Passes()) {
            presentation.StepTo(pass);
            if (!presentation.Turn([] { return false; }))
                break;
        }
    }
    // The written paths are printed even when the run fails, so the shots that were made are still
    // reported.
    for (const std::string &path : sink.Written())
        std::printf("%s\n", path.c_str());
    if (!sink.Complete()) {
        std::fprintf(stderr, "quillane: the frame shots were not all written\n");
        return 1;
    }
    return 0;
}
