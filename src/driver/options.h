#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Options {
    bool windowed = false;
    std::string directory;         // -C: where data/ is
    std::string shotsDirectory;    // --shots
    std::vector<double> shotTimes; // --at, seconds
    int64_t fpsNumerator = 60;     // --fps, a whole number or a fraction
    int64_t fpsDenominator = 1;
    int width = 0; // --size WxH; 0: 800x600
    int height = 0;
    bool desktop = false;         // --desktop: full screen at the desktop's resolution
    std::string captureFile;      // --capture
    double durationSeconds = 0.0; // --duration; 0: the whole presentation
    std::string frameLog;         // --frame-log: live play's timing, frame by frame
    // --render-size: the size the scenes draw at before the frame is scaled
    // up into the picture. 0x0 when not given; native: the picture's own size.
    int renderWidth = 0;
    int renderHeight = 0;
    bool renderNative = false;
    double startSeconds = 0.0; // --start: where play, a capture or frame shots begin
    bool loop = false;         // --loop: play again from 0 at the end, until Escape
};

// The default render size of live play: the size the scenes were made for.
constexpr int kDefaultRenderWidth = 800;
constexpr int kDefaultRenderHeight = 600;

struct RenderSize {
    int width = 0; // 0: the picture's own size
    int height = 0;
};

// The render size the options ask for: as given, or by default 800x600 when
// playing live and the picture's own size for frame shots and captures (a
// file is for quality, and has no frame rate to keep).
RenderSize ChosenRenderSize(const Options &options);

enum class ParseResult { Run, ExitSuccess, ExitFailure };

// Parses the command line. Help and version go to standard output, errors to
// standard error with a hint; neither runs the presentation.
ParseResult ParseOptions(int argc, const char *const *argv, Options &options);

// "1280x960": a picture size within 16..8192 on each side. False when it is not one.
bool ParseSize(const std::string &text, int &width, int &height);

// The fastest frame rate taken: above it no display shows, and no video holds,
// every frame (a run at a million frames a second would take hours).
constexpr int64_t kMaxFrameRate = 1000;

// "60", "30", "60000/1001": a positive frame rate up to kMaxFrameRate. False
// when it is not one.
bool ParseFrameRate(const std::string &text, int64_t &numerator, int64_t &denominator);
