#include "platform/glwindow.h"

#include <SDL.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdlib>

#include "platform/message.h"
#include "platform/picture.h"
#include "platform/picture_scaler.h"
#include "platform/player_keys.h"

#ifdef QUILLANE_GL_LAYER
#include "gl_layer/layer.h"
#endif

namespace {
constexpr const char *kCaption = "GLWindow::GLWindow";
// SDL_Quit is registered to run at exit once, by the first window.
bool quitAtExit = false;

// The pixel format: double-buffered RGBA with a 16-bit depth and 8-bit stencil,
// and an alpha channel when asked for.
bool RequestPixelFormat(int bits, bool alphaChannel)
{
    const int channel = bits >= 24 ? 8 : 5;
    return SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1) == 0 &&
           SDL_GL_SetAttribute(SDL_GL_RED_SIZE, channel) == 0 &&
           SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, channel) == 0 &&
           SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, channel) == 0 &&
           SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, alphaChannel ? 8 : 0) == 0 &&
           SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16) == 0 &&
           SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8) == 0 &&
#ifdef QUILLANE_GL_LAYER
           // The layer draws the fixed-function scenes on OpenGL ES 3.0, as WebGL 2 offers it.
           SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES) == 0 &&
           SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3) == 0 &&
           SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0) == 0;
#else
           // Fixed-function GL 1.1 needs a compatibility context, never core.
           SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY) == 0;
#endif
}
} // namespace

GLWindow::GLWindow(int w, int h, int bits, bool fullScreen, const char *windowTitle, WindowSize size)
    : title(windowTitle), width(w), height(h)
{
    // Each step shows its own message and ends construction when it fails;
    // nothing done before is undone, and the presentation runs on regardless.
    Drawable drawable{size.width > 0 ? size.width : width, size.height > 0 ? size.height : height};
    ready = StartVideo(size.offscreen) && ChooseDisplayMode(fullScreen, size.desktop, bits, drawable) &&
            OpenWindow(fullScreen, size.desktop, bits, size.alphaChannel, drawable) &&
            SwitchToFullScreen(fullScreen, size.desktop) && CreateContext();
    if (ready)
        SetUpPicture(size, drawable);
}

namespace {
// SDL's offscreen driver draws through EGL, which Windows lacks: there a
// window of Windows' own driver, never shown, takes its place.
#ifdef _WIN32
constexpr const char *kOffscreenDriver = "windows";
#else
constexpr const char *kOffscreenDriver = "offscreen";
#endif
} // namespace

bool GLWindow::StartVideo(bool drawOffscreen)
{
    offscreen = drawOffscreen;
    // Frame shots and captures draw where no display is, and open no window anyone sees.
    // Over the environment's SDL_VIDEODRIVER too: a user's choice of display
    // driver is for play, not for these.
    if (offscreen)
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, kOffscreenDriver, SDL_HINT_OVERRIDE);
    else
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    // On Wayland SDL makes up an 800x600 mode and stretches it over the whole
    // output; without it full screen covers the output at the output's own
    // size, and the picture keeps 4:3 between bars as on any larger mode.
    SDL_SetHint("SDL_VIDEO_WAYLAND_MODE_EMULATION", "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        ShowMessage("Unable to register window class", kCaption);
        return false;
    }
    videoStarted = true;
    // Every way out gives the display its mode back, the process's exit too:
    // the JPEG library's fatal error ends the process from inside loading,
    // past every destructor. SDL_Quit closes what is still open; after a
    // regular shutdown there is nothing left for it to do.
    if (!quitAtExit)
        quitAtExit = std::atexit(SDL_Quit) == 0;
    return true;
}

bool GLWindow::ChooseDisplayMode(bool fullScreen, bool desktop, int bits, Drawable &drawable)
{
    if (!fullScreen)
        return true;
    if (SDL_GetCurrentDisplayMode(0, &displayMode) != 0) {
        ShowMessage("Unable to get displaysettings", "Error");
        return false;
    }
    if (desktop) {
        drawable.width = displayMode.w;
        drawable.height = displayMode.h;
    }
    displayMode.w = drawable.width;
    displayMode.h = drawable.height;
    displayMode.format = bits >= 24 ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_RGB565;
    return true;
}

bool GLWindow::OpenWindow(bool fullScreen, bool desktop, int bits, bool alphaChannel, const Drawable &drawable)
{
    if (!RequestPixelFormat(bits, alphaChannel)) {
        ShowMessage("Unable to find a suitable pixelformat", kCaption);
        return false;
    }
    const Uint32 fullScreenFlag =
        desktop ? Uint32{SDL_WINDOW_FULLSCREEN_DESKTOP} : Uint32{SDL_WINDOW_FULLSCREEN};
    const Uint32 flags = SDL_WINDOW_OPENGL | (fullScreen ? fullScreenFlag : Uint32{0});
    window = SDL_CreateWindow(title, 0, 0, drawable.width, drawable.height, flags | SDL_WINDOW_HIDDEN);
    if (!window) {
        // The window system gives a GL window only with a pixel format it
        // supports. If a plain window can be made, that is what failed.
        window = SDL_CreateWindow(title, 0, 0, drawable.width, drawable.height, SDL_WINDOW_HIDDEN);
        if (!window)
            return false; // silent, as a failed window creation always was
        SetMessageOwner(window);
        ShowMessage("Unable to set pixel format", kCaption);
        return false;
    }
    SetMessageOwner(window);
    return true;
}

bool GLWindow::SwitchToFullScreen(bool fullScreen, bool desktop)
{
    if (desktop && fullScreen) {
        // The desktop keeps its mode; the window just covers it.
        if (SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
            ShowMessage("Unable to switch to fullscreen", kCaption);
            return false;
        }
        SDL_ShowCursor(SDL_DISABLE);
    } else if (fullScreen) {
        SDL_DisplayMode closest{};
        if (!SDL_GetClosestDisplayMode(0, &displayMode, &closest) ||
            SDL_SetWindowDisplayMode(window, &closest) != 0 ||
            SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) != 0) {
            ShowMessage("Unable to switch to fullscreen", kCaption);
            return false;
        }
        SDL_ShowCursor(SDL_DISABLE);
    }
    return true;
}

bool GLWindow::CreateContext()
{
    context = SDL_GL_CreateContext(window);
    if (!context) {
        ShowMessage("Unable to create HRC", kCaption);
        return false;
    }
    if (SDL_GL_MakeCurrent(window, context) != 0) {
        ShowMessage("Unable to select HRC", kCaption);
        return false;
    }
#ifdef QUILLANE_GL_LAYER
    int drawableWidth = 0;
    int drawableHeight = 0;
    SDL_GL_GetDrawableSize(window, &drawableWidth, &drawableHeight);
    if (!GlLayerStart(drawableWidth, drawableHeight)) {
        ShowMessage("Unable to create HRC", kCaption);
        return false;
    }
#endif
    if (!offscreen) {
        SDL_ShowWindow(window);
        SDL_RaiseWindow(window);
    }
    return true;
}

void GLWindow::SetUpPicture(const WindowSize &size, Drawable drawable)
{
    asked = size;
    FitToDrawable(drawable);
    SetStartState();
}

void GLWindow::FitToDrawable(Drawable drawable)
{
    // The drawable is what the window system gave, which need not be what was asked.
    int actualWidth = 0;
    int actualHeight = 0;
    SDL_GL_GetDrawableSize(window, &actualWidth, &actualHeight);
    if (actualWidth > 0 && actualHeight > 0)
        drawable = {actualWidth, actualHeight};
#ifdef QUILLANE_GL_LAYER
    GlLayerResize(drawable.width, drawable.height);
#endif
    FitPictureInto(drawable);
}

namespace {
// The player's keys; a key held down repeats nothing.
PlayerKey PlayerKeyOf(const SDL_Event &event)
{
    if (event.type != SDL_KEYDOWN || event.key.repeat != 0)
        return PlayerKey::None;
    switch (event.key.keysym.sym) {
    case SDLK_SPACE:
        return PlayerKey::Pause;
    case SDLK_LEFT:
        return PlayerKey::Back;
    case SDLK_RIGHT:
        return PlayerKey::Forward;
    case SDLK_HOME:
        return PlayerKey::Home;
    default:
        return PlayerKey::None;
    }
}
} // namespace

bool GLWindow::Update()
{
    if (!presenting)
        return true;
    SDL_Event event;
    const bool took = videoStarted && SDL_PollEvent(&event) != 0;
    if (took && event.type == SDL_QUIT) {
        quitRequested = true;
        return false;
    }
    // A pause holds this frame on screen: it is kept before it is shown.
    if (holding || (took && PlayerKeyOf(event) == PlayerKey::Pause))
        HoldFrame();

    PresentFrame();

    // The message is handled after the frame is presented, as it always was.
    if (took)
        TakeMessage(event);
    return true;
}

void GLWindow::Wait(int milliseconds)
{
    SDL_Event event;
    if (!videoStarted || SDL_WaitEventTimeout(&event, milliseconds) == 0)
        return;
    if (event.type == SDL_QUIT) {
        quitRequested = true;
        return;
    }
    TakeMessage(event);
    // A window system that lost what the window showed (another window
    // passed over it, or it was sized anew) is given the held frame again.
    if (event.type == SDL_WINDOWEVENT &&
        (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED))
        ShowHeldFrame();
}

void GLWindow::TakeMessage(const SDL_Event &event)
{
    const bool escape = event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE;
    const bool closed = event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE;
    if (escape || closed) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
    NotePlayerKey(PlayerKeyOf(event));
    // A compositor may size a window again after it opened (full screen
    // fitted to its output): the next frame is fitted to the new size.
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && context) {
        int nowWidth = 0;
        int nowHeight = 0;
        SDL_GL_GetDrawableSize(window, &nowWidth, &nowHeight);
        if (nowWidth != picture.drawableWidth || nowHeight != picture.drawableHeight)
            FitToDrawable({nowWidth, nowHeight});
    }
}

void GLWindow::HoldFrame()
{
    if (!context || scaler)
        return; // a scaled frame is kept in the scaler's own texture
    if (!held)
        held = std::make_unique<PictureScaler>(picture);
    held->Take(picture);
}

void GLWindow::ShowHeldFrame()
{
    PictureScaler *keeper = scaler ? scaler.get() : held.get();
    if (!context || !keeper || !keeper->Ok())
        return;
    keeper->Show(picture);
    glFlush();
#ifdef QUILLANE_GL_LAYER
    GlLayerPresent(picture.drawableWidth, picture.drawableHeight);
#endif
    SDL_GL_SwapWindow(window);
}

void GLWindow::MakeCurrent()
{
    if (window && context && SDL_GL_MakeCurrent(window, context) == 0)
        SetPictureArea(picture);
}

void GLWindow::PresentFrame()
{
    FinishFrame();
    if (window)
        SDL_GL_SwapWindow(window);
}

void GLWindow::Destroy()
{
    if ((scaler || held) && context) {
        SDL_GL_MakeCurrent(window, context); // their textures go with this context, not another
        scaler.reset();
        held.reset();
    }
    if (context) {
#ifdef QUILLANE_GL_LAYER
        SDL_GL_MakeCurrent(window, context);
        GlLayerStop();
#endif
        SDL_GL_MakeCurrent(window, nullptr);
        SDL_GL_DeleteContext(context);
        context = nullptr;
    }
    if (window) {
        if (MessageOwner() == window)
            SetMessageOwner(nullptr);
        SDL_DestroyWindow(window);
        window = nullptr;
    }
    if (videoStarted) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        videoStarted = false;
    }
}

bool EscapeHeld()
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return false;
    SDL_PumpEvents();
    const Uint8 *keys = SDL_GetKeyboardState(nullptr);
    return keys && keys[SDL_SCANCODE_ESCAPE] != 0;
}
