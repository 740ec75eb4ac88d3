// The browser build's entry. The page loads the media into the file system
// (quillane-data.js) and runs main, which prepares the presentation (window,
// media, the soundtrack decoded) behind the start screen; a click or a key
// plays it (from --start, looped with --loop or the start screen's choice),
// one turn of the main loop an animation frame (the page may not wait in a
// loop of its own); Space, Left, Right and Home play as on the desktop;
// Escape or the end at 225 s brings the start screen back to play again.
// With --shots the page renders those instants in fixed steps instead, each
// reached directly, as the desktop's frame shots do, into /shots.

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "demo/demo.h"
#include "driver/data_lookup.h"
#include "driver/frame_log.h"
#include "platform/clock.h"
#include "platform/message.h"
#include "platform/page_input.h"
#include "platform/player_keys.h"
#include "presentation/fixed_step.h"
#include "presentation/presentation.h"

namespace {
// clang-format off
EM_JS(void, TellPage, (const char *stage), {
    if (Module['quillaneStage'])
        Module['quillaneStage'](UTF8ToString(stage));
});
EM_JS(void, FrameLogToPage, (const char *lines), {
    if (Module['quillaneFrameLog'])
        Module['quillaneFrameLog'](UTF8ToString(lines));
});
// clang-format on

// What the page asked for (its query string, as arguments).
struct PageOptions {
    std::vector<double> shotTimes; // --shots 7,12.5: fixed-step shots at those seconds
    int64_t fps = 60;              // --fps N: their frame rate
    bool frameLog = false;         // --frame-log: every pass's timing line to the page
    double startSeconds = 0.0;     // --start S: where a play begins
    bool loop = false;             // --loop: play again from 0 at the end
};

// Seconds separated by commas, each finite and from 0 to the end; false otherwise.
bool ParseSeconds(const char *text, std::vector<double> &seconds)
{
    seconds.clear();
    const char *at = text;
    while (*at) {
        char *end = nullptr;
        const double value = std::strtod(at, &end);
        if (end == at || !(value >= 0.0 && value <= 225.0))
            return false;
        seconds.push_back(value);
        at = end;
        if (*at == ',')
            ++at;
        else if (*at)
            return false;
    }
    return !seconds.empty();
}

// A page's arguments never stop it: what it cannot read is said, and play goes on without it.
PageOptions ParsePageOptions(int argc, char **argv)
{
    PageOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char *value = i + 1 < argc ? argv[i + 1] : "";
        if (arg == "--shots" && ++i < argc) {
            if (!ParseSeconds(value, options.shotTimes))
                std::fprintf(stderr, "quillane: --shots %s: not seconds from 0 to 225 separated by commas\n", value);
        } else if (arg == "--fps" && ++i < argc) {
            const long fps = std::strtol(value, nullptr, 10);
            if (fps >= 1 && fps <= 1000)
                options.fps = fps;
            else
                std::fprintf(stderr, "quillane: --fps %s: not a frame rate from 1 to 1000\n", value);
        } else if (arg == "--frame-log") {
            options.frameLog = true;
        } else if (arg == "--start" && ++i < argc) {
            char *end = nullptr;
            const double seconds = std::strtod(value, &end);
            if (end != value && *end == '\0' && seconds >= 0.0 && seconds < 225.0)
                options.startSeconds = seconds;
            else
                std::fprintf(stderr, "quillane: --start %s: not seconds from 0 to 225; playing from 0\n", value);
        } else if (arg == "--loop") {
            options.loop = true;
        } else {
            std::fprintf(stderr, "quillane: %s: not an option of the page\n", arg.c_str());
        }
    }
    return options;
}

enum class Stage {
    Preparing, // the start screen says so; the next frame prepares
    Waiting,   // prepared; a click or a key plays
    Playing,
    Ended,     // the start screen offers to play again
    Shots,     // rendering fixed-step shots
    Done,      // shots written, or nothing can be done
};

struct Page {
    PageOptions options;
    Stage stage = Stage::Preparing;
    bool startAsked = false;    // a play was asked for while preparing
    int preparingFrames = 0;    // the start screen is shown a frame before the work
    std::unique_ptr<FrameLog> frameLog;
    std::unique_ptr<FixedStepClock> shotClock;
    std::unique_ptr<ShotSink> shotSink;
    size_t nextShot = 0; // of the sink's passes
    std::unique_ptr<Presentation> presentation;
};

Page page;

constexpr const char *kShotsFolder = "/shots";

void Prepare()
{
    PresentationConfig config;
    config.fullScreen = false;
    config.startSeconds = page.options.startSeconds;
    config.loop = page.options.loop;
    // Each play's log starts with its own zero line.
    if (page.options.frameLog)
        page.frameLog = std::make_unique<FrameLog>([](const char *lines) { FrameLogToPage(lines); });
    if (page.frameLog)
        config.afterPass = [](const Demo &demo) { page.frameLog->Note(demo); };
    page.presentation = std::make_unique<Presentation>(config);
    // The soundtrack is decoded now, while the viewer reads the start screen.
    page.presentation->LoadSoundtrackAhead();
}

void Play()
{
    ForgetEscape();
    ForgetPlayerKeys();
    page.presentation->SetLoop(page.options.loop);
    page.presentation->Start();
    page.stage = Stage::Playing;
    TellPage("playing");
}

void EndPlay()
{
    page.presentation.reset(); // the sound stops, the media and the context go
    page.stage = Stage::Ended;
    TellPage("ended");
}

void StartShots()
{
    std::error_code error;
    std::filesystem::create_directories(kShotsFolder, error);
    page.shotClock = std::make_unique<FixedStepClock>(page.options.fps, 1);
    page.shotSink = std::make_unique<ShotSink>(*page.shotClock, kShotsFolder, page.options.shotTimes);
    PresentationConfig config;
    config.fullScreen = false;
    config.fixedStep = page.shotClock.get();
    config.frameSink = page.shotSink.get();
    config.windowSize.offscreen = true;
    page.presentation = std::make_unique<Presentation>(config);
    if (!page.presentation->WindowReady()) {
        page.presentation.reset();
        page.stage = Stage::Done;
        TellPage("shots-failed");
        return;
    }
    page.presentation->Start();
    page.stage = Stage::Shots;
    TellPage("shots");
}

// Shots for a share of each animation frame, each instant reached directly;
// the page stays responsive.
void ShotsFrame()
{
    const double until = emscripten_get_now() + 40.0;
    const std::vector<int64_t> &passes = page.shotSink->Passes();
    bool going = page.nextShot < passes.size();
    while (going && emscripten_get_now() < until) {
        page.presentation->StepTo(passes[page.nextShot++]);
        going = page.presentation->Turn([] { return false; }) && page.nextShot < passes.size();
    }
    if (going)
        return;
    page.presentation.reset();
    page.stage = Stage::Done;
    TellPage(page.shotSink->Complete() ? "shots-done" : "shots-failed");
}

void Frame()
{
    switch (page.stage) {
    case Stage::Preparing:
        if (page.preparingFrames++ == 0)
            return; // the start screen has said "preparing" before the work starts
        Prepare();
        page.preparingFrames = 0;
        if (page.startAsked) {
            page.startAsked = false;
            Play();
        } else {
            page.stage = Stage::Waiting;
            TellPage("ready");
        }
        return;
    case Stage::Playing:
        if (!page.presentation->Turn(EscapeHeld))
            EndPlay();
        return;
    case Stage::Shots:
        ShotsFrame();
        return;
    case Stage::Waiting:
    case Stage::Ended:
    case Stage::Done:
        return;
    }
}

// The viewer's gesture: browsers start sound only after one.
void AskToPlay()
{
    switch (page.stage) {
    case Stage::Waiting:
        Play(); // within the gesture's own event
        return;
    case Stage::Ended:
        page.stage = Stage::Preparing;
        page.startAsked = true;
        TellPage("preparing");
        return;
    default:
        return;
    }
}

void ToggleFullScreen()
{
    EmscriptenFullscreenChangeEvent status{};
    if (emscripten_get_fullscreen_status(&status) == EMSCRIPTEN_RESULT_SUCCESS && status.isFullscreen) {
        emscripten_exit_fullscreen();
        return;
    }
    // The 800x600 frame scaled up, 4:3 between black bars.
    EmscriptenFullscreenStrategy strategy{};
    strategy.scaleMode = EMSCRIPTEN_FULLSCREEN_SCALE_ASPECT;
    strategy.canvasResolutionScaleMode = EMSCRIPTEN_FULLSCREEN_CANVAS_SCALE_NONE;
    strategy.filteringMode = EMSCRIPTEN_FULLSCREEN_FILTERING_BILINEAR;
    emscripten_request_fullscreen_strategy("#canvas", EM_TRUE, &strategy);
}

EM_BOOL OnKeyDown(int, const EmscriptenKeyboardEvent *event, void *)
{
    if (event->ctrlKey || event->altKey || event->metaKey)
        return EM_FALSE; // the browser's own shortcuts
    if (std::strcmp(event->key, "Escape") == 0) {
        if (page.stage == Stage::Playing)
            NoteEscapePressed();
        return EM_TRUE;
    }
    if (std::strcmp(event->key, "f") == 0 || std::strcmp(event->key, "F") == 0) {
        ToggleFullScreen();
        return EM_TRUE;
    }
    if (event->repeat)
        return EM_FALSE;
    // The player's keys, as on the desktop; the page does not scroll by them.
    if (page.stage == Stage::Playing) {
        const PlayerKey key = std::strcmp(event->key, " ") == 0            ? PlayerKey::Pause
                              : std::strcmp(event->key, "ArrowLeft") == 0  ? PlayerKey::Back
                              : std::strcmp(event->key, "ArrowRight") == 0 ? PlayerKey::Forward
                              : std::strcmp(event->key, "Home") == 0       ? PlayerKey::Home
                                                                           : PlayerKey::None;
        NotePlayerKey(key);
        return key != PlayerKey::None ? EM_TRUE : EM_FALSE;
    }
    if (page.stage == Stage::Waiting || page.stage == Stage::Ended) {
        AskToPlay();
        return EM_TRUE;
    }
    return EM_FALSE;
}

EM_BOOL OnClick(int, const EmscriptenMouseEvent *event, void *)
{
    if (event->button != 0)
        return EM_FALSE;
    AskToPlay();
    return EM_FALSE;
}

EM_BOOL OnDoubleClick(int, const EmscriptenMouseEvent *, void *)
{
    ToggleFullScreen();
    return EM_TRUE;
}
} // namespace

extern "C" {
// The page's own start control (its button), as a click anywhere.
EMSCRIPTEN_KEEPALIVE void quillane_start()
{
    AskToPlay();
}

EMSCRIPTEN_KEEPALIVE void quillane_toggle_full_screen()
{
    ToggleFullScreen();
}

// The start screen's choice: the next play loops, or not.
EMSCRIPTEN_KEEPALIVE void quillane_set_loop(int loop)
{
    page.options.loop = loop != 0;
}
}

int main(int argc, char **argv)
{
    page.options = ParsePageOptions(argc, argv);
    // Messages show in the page, where a person reads them, as boxes do on a desktop.
    SetMessageBoxesAllowed(page.options.shotTimes.empty());

    std::error_code error;
    const DataLookup data = FindData({}, std::filesystem::current_path(error), {});
    if (data.source == DataSource::None) {
        ShowMessage(NoDataMessage(data).c_str(), "quillane");
        TellPage("no-data");
        return 1;
    }
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, OnKeyDown);
    emscripten_set_click_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, OnClick);
    emscripten_set_dblclick_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, OnDoubleClick);

    if (!page.options.shotTimes.empty()) {
        StartShots();
    } else {
        page.stage = Stage::Preparing;
        TellPage("preparing");
    }
    // One turn an animation frame; main returns and the page lives on.
    emscripten_set_main_loop(Frame, 0, EM_FALSE);
    return 0;
}
