/*
 * Turns the command line into an Options value and says whether to run, stop quietly or stop with
 * an error. ParseOptions declares every option with CLI11, including which options need or exclude
 * others, so the library deals with help, version and malformed command lines. Text values are
 * then checked in a fixed order: frame rate, shot times, size, even size for a video, render size,
 * duration, start, shots before the start, and the video file name and H.264 limits. The first
 * failure stops the checks and is printed to standard error. ChosenRenderSize later reads the
 * parsed options to pick the size the scenes draw at.
 */
#include "driver/options.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>

#include "capture/writer.h"
#include "presentation/timeline.h"

#ifndef QUILLANE_VERSION
// Used only when the build defines no version; --version prints it after the program name.
#define QUILLANE_VERSION "0"
#endif

namespace {
// Takes the whole text as a decimal integer from 1 to 1000000. from_chars accepts no sign or
// spaces, and a trailing character such as "12a" leaves ptr short of end, so both fail.
bool ParsePositive(std::string_view text, int64_t &value)
{
    const char *end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && value > 0 && value <= 1000000;
}

// A whole text that is a finite number.
bool ParseNumber(const std::string &text, double &value)
{
    size_t used = 0;
    try {
        // stod skips leading spaces and counts them as used, so " 5" passes, but "5 " or "5s"
        // leaves used short of the size. "inf" and "nan" convert and are then refused by isfinite.
        value = std::stod(text, &used);
    } catch (const std::exception &) {
        // A failed conversion uses nothing, so the length test rejects it before value is read.
        used = 0;
    }
    return !text.empty() && used == text.size() && std::isfinite(value);
}

// An instant of the presentation, for the option named: 0 to 225 s, exclusive.
bool ParseInstant(const char *option, const std::string &text, double &seconds, std::string &error)
{
    if (!ParseNumber(text, seconds)) {
        error = std::string(option) + ": '" + text + "' is not a time in seconds";
        return false;
    }
    // Negative times are refused, and the upper bound is exclusive: a time equal to
    // kPresentationEnd / 10.0 is refused too.
    if (seconds < 0.0 || seconds >= kPresentationEnd / 10.0) {
        error = std::string(option) + ": " + text + " s is outside the presentation (0 to 225 s)";
        return false;
    }
    return true;
}

// Splits on commas and appends each time in the order given, keeping duplicates and any order.
// "5,62.5" gives 5 then 62.5. "5," and "5,,6" fail because the empty piece is no number.
bool ParseShotTimes(const std::string &text, std::vector<double> &times, std::string &error)
{
    size_t begin = 0;
    // The <= makes the piece after a trailing comma get parsed, and fail, instead of being
    // dropped.
    while (begin <= text.size()) {
        // A missing comma becomes the end of the text, so the last piece runs to the end.
        const size_t comma = std::min(text.find(',', begin), text.size());
        double seconds = 0.0;
        if (!ParseInstant("--at", text.substr(begin, comma - begin), seconds, error))
            return false;
        times.push_back(seconds);
        begin = comma + 1;
    }
    return true;
}

// Any positive finite number is taken here; no upper bound is set.
bool ParseDuration(const std::string &text, double &seconds, std::string &error)
{
    if (!ParseNumber(text, seconds) || seconds <= 0.0) {
        error = "--duration: '" + text + "' is not a positive number of seconds";
        return false;
    }
    return true;
}
} // namespace

// Splits at the first 'x', so "1280x960x2" fails because "960x2" is no integer, and "1280X960"
// fails for lack of a lowercase 'x'. width and height are written only when both sides are within
// 16..8192.
bool ParseSize(const std::string &text, int &width, int &height)
{
    const size_t x = text.find('x');
    if (x == std::string::npos)
        return false;
    const std::string_view whole(text);
    int64_t w = 0;
    int64_t h = 0;
    if (!ParsePositive(whole.substr(0, x), w) || !ParsePositive(whole.substr(x + 1), h))
        return false;
    if (w < 16 || h < 16 || w > 8192 || h > 8192)
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// "60" gives 60/1; "60000/1001" gives 60000/1001, which passes because 60000 <= 1000 * 1001.
// "1001" fails, since 1001 > 1000 * 1. The denominator is reset to 1 even if parsing fails.
bool ParseFrameRate(const std::string &text, int64_t &numerator, int64_t &denominator)
{
    const size_t slash = text.find('/');
    const std::string_view whole(text);
    denominator = 1;
    const bool parsed = slash == std::string::npos ? ParsePositive(whole, numerator)
                                                   : ParsePositive(whole.substr(0, slash), numerator) &&
                                                         ParsePositive(whole.substr(slash + 1), denominator);
    // Both parts are at most 1000000, so the product stays within int64_t.
    return parsed && numerator <= kMaxFrameRate * denominator;
}

// A width of 0 in the result means the picture's own size. The checks run in this order: native,
// then an explicit size, then native for --shots or --capture, and otherwise 800x600.
RenderSize ChosenRenderSize(const Options &options)
{
    if (options.renderNative)
        return {};
    if (options.renderWidth > 0)
        return {options.renderWidth, options.renderHeight};
    const bool toFile = !options.shotsDirectory.empty() || !options.captureFile.empty();
    if (toFile)
        return {};
    return {kDefaultRenderWidth, kDefaultRenderHeight};
}

ParseResult ParseOptions(int argc, const char *const *argv, Options &options)
{
    CLI::App app{"quillane: a real-time audiovisual presentation by velmora.\n"
                 "Without options it plays full screen at 800x600; Escape ends it early.",
                 "quillane"};
    app.footer("Keys while playing:\n"
               "  Space        pause, and go on\n"
               "  Left, Right  jump 5 s back or on\n"
               "  Home         back to the start\n"
               "  Escape       end");
    app.set_version_flag("--version", std::string("quillane ") + QUILLANE_VERSION);
    std::string at;
    std::string fps;
    std::string size;
    std::string duration;
    std::string renderSize;
    std::string start;
    auto *windowed = app.add_flag("--windowed", options.windowed, "Play in a window instead of full screen");
    app.add_option("-C", options.directory, "Run in DIR (where data/ is)")->option_text("DIR");
    auto *shots = app.add_option("--shots", options.shotsDirectory,
                                 "Render frames offscreen and write them to DIR as PNG files")
                      ->option_text("DIR");
    app.add_option("--at", at, "Seconds of the frames to shoot, e.g. 5,62.5,224")
        ->option_text("LIST")
        ->needs(shots);
    auto *capture = app.add_option("--capture", options.captureFile,
                                   "Render the presentation offscreen into an H.264/AAC video file (.mp4, .mov "
                                   "or .mkv, by its name); an existing file of that name is replaced, once "
                                   "the video is complete")
                        ->option_text("FILE.mp4")
                        ->excludes(shots)
                        ->excludes(windowed);
    app.add_option("--duration", duration, "Capture only the first S seconds")
        ->option_text("S")
        ->needs(capture);
    app.add_option("--start", start,
                   "Begin at that many seconds (0 to 225): play, a capture or frame shots. Play has no "
                   "frame rate of its own and begins there as a run at 60 frames a second would")
        ->option_text("S");
    app.add_flag("--loop", options.loop, "Play again from the start at the end, until Escape or a close")
        ->excludes(shots)
        ->excludes(capture);
    app.add_option("--fps", fps,
                   "Frame rate of a capture or frame shots (default 60; fractions like 60000/1001)")
        ->option_text("N");
    app.add_option("--size", size, "Size of the picture (default 800x600); another aspect gets black bars")
        ->option_text("WxH");
    app.add_option(
           "--render-size", renderSize,
           "Size the scenes render at before the frame is scaled up to the picture: WxH, or native "
           "for the picture's own size (default 800x600 when playing, native for --shots and --capture)")
        ->option_text("WxH|native");
    app.add_flag("--desktop", options.desktop,
                 "Full screen at the desktop's own resolution, without switching the display mode")
        ->excludes(windowed)
        ->excludes(shots)
        ->excludes(capture)
        ->excludes(app.get_option("--size"));
    app.add_option("--frame-log", options.frameLog,
                   "While playing, write when each frame was shown, its clock time, the soundtrack frame "
                   "heard then and the spectrum the scenes read to FILE (for timing measurements)")
        ->option_text("FILE")
        ->excludes(shots)
        ->excludes(capture);
    // Set here because --at has to exist before it can be looked up. With --at needing --shots,
    // each of the two needs the other.
    shots->needs(app.get_option("--at"));

    // CLI::Success covers --help and --version; app.exit prints the text or error, and its return
    // code is ignored in favour of ParseResult.
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success &e) {
        app.exit(e);
        return ParseResult::ExitSuccess;
    } catch (const CLI::ParseError &e) {
        app.exit(e);
        return ParseResult::ExitFailure;
    }

    std::string error;
    // Without --fps the defaults 60/1 in Options stay.
    if (!fps.empty() && !ParseFrameRate(fps, options.fpsNumerator, options.fpsDenominator))
        error = "--fps: '" + fps + "' is not a frame rate (a positive number up to " +
                std::to_string(kMaxFrameRate) + ", such as 60 or 60000/1001)";
    // ParseShotTimes writes its own message into error.
    if (error.empty() && !at.empty())
        ParseShotTimes(at, options.shotTimes, error);
    // The count is used, not the string, so an empty value given to --size is still checked and
    // refused.
    const bool sizeGiven = app.get_option("--size")->count() > 0;
    if (error.empty() && sizeGiven && !ParseSize(size, options.width, options.height))
        error = "--size: '" + size + "' is not a size (WIDTHxHEIGHT, each 16 to 8192, such as 1280x960)";
    // Only a size given with --size is checked for evenness; without one the H.264 check below is
    // given 800x600.
    if (error.empty() && !options.captureFile.empty() && sizeGiven &&
        (options.width % 2 != 0 || options.height % 2 != 0))
        error = "--size: a video needs an even width and height, not " + size;
    if (error.empty() && app.get_option("--render-size")->count() > 0) {
        if (renderSize == "native")
            options.renderNative = true;
        else if (!ParseSize(renderSize, options.renderWidth, options.renderHeight))
            error = "--render-size: '" + renderSize +
                    "' is not a size (WIDTHxHEIGHT, each 16 to 8192, such as 800x600) nor native";
    }
    if (error.empty() && !duration.empty())
        ParseDuration(duration, options.durationSeconds, error);
    if (error.empty() && !start.empty())
        ParseInstant("--start", start, options.startSeconds, error);
    // Without --start, startSeconds is 0 and every parsed shot is at least 0, so this only fails
    // with --start. Only the first offending shot is reported, for example "--start 10 --at 5"
    // gives "--at: 5 s lies before --start 10 s".
    for (double shot : options.shotTimes)
        if (error.empty() && shot < options.startSeconds) {
            char text[96];
            std::snprintf(text, sizeof text, "--at: %g s lies before --start %g s", shot, options.startSeconds);
            error = text;
        }
    // The file's extension is checked first; then H264LimitProblem, which returns an empty string
    // when the size and rate fit, is given the chosen or default picture size.
    if (error.empty() && !options.captureFile.empty()) {
        if (!ContainerForPath(options.captureFile))
            error = "--capture: '" + options.captureFile +
                    "' does not name a video file; its name ends in .mp4, .mov or .mkv";
        else if (const std::string limit =
                     H264LimitProblem(sizeGiven ? options.width : kDefaultRenderWidth,
                                      sizeGiven ? options.height : kDefaultRenderHeight, options.fpsNumerator,
                                      options.fpsDenominator);
                 !limit.empty())
            error = "--capture: " + limit;
    }
    // One message, with a pointer to --help, for whichever check failed first.
    if (!error.empty()) {
        std::cerr << "quillane: " << error << "\nRun with --help for more information.\n";
        return ParseResult::ExitFailure;
    }
    return ParseResult::Run;
}
