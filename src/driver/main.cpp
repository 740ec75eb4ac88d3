#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>

#include "capture/capture.h"
#include "capture/progress.h"
#include "driver/data_lookup.h"
#include "driver/frame_log.h"
#include "driver/options.h"
#include "platform/host.h"
#include "platform/message.h"
#include "presentation/fixed_step.h"
#include "presentation/presentation.h"

// On Windows SDL's own entry point hands main the command line in UTF-8.
#include <SDL_main.h>

int main(int argc, char **argv)
{
    UseUtf8Console();
    Options options;
    switch (ParseOptions(argc, argv, options)) {
    case ParseResult::ExitSuccess:
        return 0;
    case ParseResult::ExitFailure:
        return 2;
    case ParseResult::Run:
        break;
    }

    const bool offscreenRun = !options.shotsDirectory.empty() || !options.captureFile.empty();
    // A box only where a person can answer it.
    const char *driver = std::getenv("SDL_VIDEODRIVER");
    const bool offscreen =
        driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    SetMessageBoxesAllowed(!offscreenRun && !offscreen && HasDesktop());

    std::error_code error;
    const std::filesystem::path workingDirectory = std::filesystem::current_path(error);
    const DataLookup data = FindData(PathFromUtf8(options.directory), workingDirectory, ExecutablePath());
    if (data.source == DataSource::None) {
        ShowMessage(NoDataMessage(data).c_str(), "quillane");
        return 1;
    }
    if (data.source == DataSource::Installed || data.source == DataSource::BesideProgram) {
        // The program opens "data/..." from where it runs, so it runs beside the
        // installed data; files it writes stay where the user asked for them.
        for (std::string *path : {&options.shotsDirectory, &options.captureFile})
            if (!path->empty())
                *path = Utf8Path(workingDirectory / PathFromUtf8(*path));
    }
    // -C DIR: files named on the command line are relative to DIR, as before.
    if (data.source != DataSource::WorkingDirectory) {
        std::filesystem::current_path(data.runDirectory, error);
        if (error) {
            std::fprintf(stderr, "quillane: cannot change to %s: %s\n", Utf8Path(data.runDirectory).c_str(),
                         error.message().c_str());
            return 1;
        }
    }

    // The media are read after the output is opened: writing over one of them
    // would destroy it before it is read.
    const std::pair<const char *, const std::string &> outputs[] = {{"--capture", options.captureFile},
                                                                    {"--frame-log", options.frameLog}};
    for (const auto &[option, output] : outputs) {
        const std::filesystem::path media = output.empty() ? "" : MediaFileAt(PathFromUtf8(output), "data");
        if (!media.empty()) {
            const std::string same = media == PathFromUtf8(output) ? "" : " (" + Utf8Path(media) + ")";
            std::fprintf(stderr, "quillane: %s: %s%s is a file the presentation reads; write to another file\n",
                         option, output.c_str(), same.c_str());
            return 2;
        }
    }

    WindowSize size;
    size.width = options.width;
    size.height = options.height;
    size.desktop = options.desktop;
    const RenderSize render = ChosenRenderSize(options);
    size.renderWidth = render.width;
    size.renderHeight = render.height;

    if (offscreenRun) {
        // Offscreen: no display, no sound card, and never a box.
        size.offscreen = true;
        if (!options.shotsDirectory.empty()) {
            // Every frame from 0 is rendered: a late shot takes a while, so it shows how far it is.
            CaptureProgress progress(
                ShotFrameCount(options.shotTimes, options.fpsNumerator, options.fpsDenominator), stderr,
                IsTerminal(stderr), "shots");
            int64_t rendered = 0;
            const int status = RunShots(options.shotsDirectory, options.shotTimes, options.fpsNumerator,
                                        options.fpsDenominator, size, [&](int64_t frames) {
                                            rendered = frames;
                                            progress.Update(frames);
                                        });
            progress.Done(rendered);
            return status;
        }
        CaptureRequest capture;
        capture.video.path = options.captureFile;
        if (options.width > 0) {
            capture.video.width = options.width;
            capture.video.height = options.height;
        }
        capture.video.fpsNumerator = options.fpsNumerator;
        capture.video.fpsDenominator = options.fpsDenominator;
        capture.durationSeconds = options.durationSeconds;
        capture.startSeconds = options.startSeconds;
        capture.renderWidth = render.width;
        capture.renderHeight = render.height;
        // The benchmark compares x264's speed settings through this.
        if (const char *preset = std::getenv("QUILLANE_X264_PRESET"))
            capture.video.x264Preset = preset;
        return RunCapture(capture);
    }

    PresentationConfig config;
    config.fullScreen = !options.windowed;
    config.windowSize = size;
    config.startSeconds = options.startSeconds;
    config.loop = options.loop;
    std::unique_ptr<FrameLog> frameLog;
    if (!options.frameLog.empty()) {
        frameLog = std::make_unique<FrameLog>(options.frameLog);
        if (!frameLog->IsOpen()) {
            std::fprintf(stderr, "quillane: cannot write %s: %s\n", options.frameLog.c_str(),
                         std::strerror(errno));
            return 1;
        }
        config.afterPass = [&frameLog](const Demo &demo) { frameLog->Note(demo); };
    }
    return RunPresentation(config);
}
