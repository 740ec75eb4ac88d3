#pragma once

#include <cstdint>
#include <memory>

#include "platform/picture.h"
#include "platform/soundtrack_player.h"

struct SDL_Window;
class PictureScaler;

// How a frame's pixels are laid out for a sink; rows bottom-up and tightly
// packed in both.
enum class PixelLayout {
    Rgb,  // three bytes a pixel: red, green, blue
    Bgra, // one 32-bit word a pixel, 0xAARRGGBB: the software rasteriser's own
          // layout, read back without conversion
};

// Receives every finished frame instead of the screen, in fixed-step runs.
class FrameSink {
  public:
    virtual ~FrameSink() = default;
    virtual PixelLayout Layout() const { return PixelLayout::Rgb; }
    // Where to read the next frame to, so that it need not be copied again;
    // nullptr: the window's own memory. Called before each TakeFrame.
    virtual uint8_t *FrameBuffer(int /*width*/, int /*height*/) { return nullptr; }
    // The frame, in Layout(). Returns false once the run should end.
    virtual bool TakeFrame(const uint8_t *pixels, int width, int height) = 0;
};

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
};

// The presentation's only window and its GL context.
class GLWindow {
  public:
    GLWindow(int width, int height, int bits, bool fullScreen, const char *title, WindowSize size = {});
    ~GLWindow();
    GLWindow(const GLWindow &) = delete;
    GLWindow &operator=(const GLWindow &) = delete;

    bool Update();
    void Destroy();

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

    SDL_Window *window = nullptr; // plays hwnd
    void *context = nullptr;      // plays hglrc (an SDL_GLContext)
    const char *title = nullptr;  // borrowed; the caller's text outlives the window
    // Set when Update took the quit, or the frame sink asked to stop.
    bool quitRequested = false;
    bool videoStarted = false;

  private:
    void PresentFrame();

    FrameSink *frameSink = nullptr;
    SoundtrackPlayer *soundtrack = nullptr;
    std::unique_ptr<PictureScaler> scaler; // only while the scenes render at a smaller size
    PictureArea picture;
    int width = 0; // the design size the scenes draw for
    int height = 0;
    uint8_t *framePixels = nullptr;
    size_t framePixelBytes = 0;
};

// Escape held down right now (the keyboard state, not the event queue).
bool EscapeHeld();
