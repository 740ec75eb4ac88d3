#pragma once

#include <cstdint>
#include <memory>

#include "platform/frame_sink.h"
#include "platform/picture.h"
#include "platform/soundtrack_player.h"

#include <SDL_events.h>
#include <SDL_video.h>

class PictureScaler;

// The drawable the picture is shown in. By default it is the design size the
// window was asked for; another size scales the picture into it (with black
// bars where the aspect differs), and desktop full screen takes the display's
// own resolution without switching the mode.
// The scenes may render at a smaller size than the picture (the render size);
// the frame is then scaled up into the picture when it is shown.
struct WindowSize {
    int width = 0; // 0: the window's design size
    int height = 0;
    bool desktop = false; // full screen only
    int renderWidth = 0;  // 0: render at the picture's own size
    int renderHeight = 0;
    // An alpha channel in the frame buffer. Nothing drawn reads it, so no
    // pixel changes; a run that reads every frame back asks for it, since
    // then the rasteriser's 32-bit layout comes back as a plain copy.
    bool alphaChannel = false;
    // Drawn where no display is (frame shots, captures): SDL's offscreen driver.
    bool offscreen = false;
};

// The presentation's only window and its GL context.
class GLWindow {
  public:
    GLWindow(int width, int height, int bits, bool fullScreen, const char *title, WindowSize size = {});
    ~GLWindow();
    GLWindow(const GLWindow &) = delete;
    GLWindow &operator=(const GLWindow &) = delete;

    // Every step of construction worked: the context is current and the GL
    // state set. Otherwise a message said which step failed, and the window
    // is what was made before it (the presentation still runs its course).
    bool IsWindowReady() const { return ready; }

    bool Update();
    void Destroy();
    // While the picture holds (a pause): waits up to that long for one
    // message and takes it as Update does, drawing nothing, but the frame
    // last shown once more where the window system lost it.
    void Wait(int milliseconds);

    // The soundtrack operations, passed to the presentation's soundtrack (set
    // with SetSoundtrack). Without one nothing plays and no spectrum is had.
    void PlayMusic(const char *path, float offsetSeconds);
    uint32_t GetSpectrum(float *out);
    void SetSoundtrack(SoundtrackPlayer *player) { soundtrack = player; }

    // Makes this window's context and picture area current (a program with
    // several windows, such as a benchmark, switches between them).
    void MakeCurrent();

    // Fixed-step runs hand frames to a sink instead of presenting them.
    void SetFrameSink(FrameSink *sink) { frameSink = sink; }
    // While false, Update neither presents nor takes a message: frames drawn
    // only for the GL state they leave, on the way to another instant.
    void SetPresenting(bool shown) { presenting = shown; }
    // While true (a paused play), every frame shown is also kept, so that
    // Wait can show it again.
    void SetHolding(bool hold) { holding = hold; }

    SDL_Window *window = nullptr; // plays hwnd
    void *context = nullptr;      // plays hglrc (an SDL_GLContext)
    const char *title = nullptr;  // borrowed; the caller's text outlives the window
    // Set when Update took the quit, or the frame sink asked to stop.
    bool quitRequested = false;
    bool videoStarted = false;
    bool offscreen = false; // drawn for frame shots and captures: never shown

  private:
    struct Drawable {
        int width;
        int height;
    };
    // The steps of construction, in order; each false when it failed.
    bool StartVideo(bool drawOffscreen);
    bool ChooseDisplayMode(bool fullScreen, bool desktop, int bits, Drawable &drawable);
    bool OpenWindow(bool fullScreen, bool desktop, int bits, bool alphaChannel, const Drawable &drawable);
    bool SwitchToFullScreen(bool fullScreen, bool desktop);
    bool CreateContext();
    void SetUpPicture(const WindowSize &size, Drawable drawable);
    // Fits the picture (and the scaler) to the drawable the window has now,
    // or to this one when the window system tells none.
    void FitToDrawable(Drawable drawable);

    // What both windows share (glwindow_picture.cpp): the GL state a window
    // starts with, the picture fitted to a drawable, a frame finished for showing.
    void SetStartState();
    void FitPictureInto(Drawable drawable);
    void FinishFrame();
    void PresentFrame();
    // What Update and Wait do with a message: Escape and a close become a
    // quit, the player's keys are noted, a new size is fitted.
    void TakeMessage(const SDL_Event &event);
    // Keeps the frame about to be shown, and shows it again.
    void HoldFrame();
    void ShowHeldFrame();

    FrameSink *frameSink = nullptr;
    SoundtrackPlayer *soundtrack = nullptr;
    bool presenting = true;
    bool holding = false;
    std::unique_ptr<PictureScaler> scaler; // only while the scenes render at a smaller size
    std::unique_ptr<PictureScaler> held;   // the frame a pause holds, when there is no scaler
    PictureArea picture;
    WindowSize asked; // the sizes the picture was asked for
    int width = 0;    // the design size the scenes draw for
    int height = 0;
    SDL_DisplayMode displayMode{}; // full screen: the mode asked for
    bool ready = false;
};

// Escape held down right now (the keyboard state, not the event queue).
bool EscapeHeld();
