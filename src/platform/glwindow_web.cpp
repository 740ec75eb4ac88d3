#include "platform/glwindow.h"

#include <emscripten/html5.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include "platform/message.h"
#include "platform/page_input.h"
#include "platform/picture.h"
#include "platform/picture_scaler.h"

#ifdef QUILLANE_GL_LAYER
#include "gl_layer/layer.h"
#endif

// The browser's window is the page's canvas, with a WebGL 2 context; the
// page itself scales the canvas to full screen (4:3 between black bars), so
// the drawable stays the design size. Keys come through the page (page_input.h).

namespace {
constexpr const char *kCaption = "GLWindow::GLWindow";
constexpr const char *kCanvas = "#canvas";
bool escapePressed = false;
} // namespace

void NoteEscapePressed()
{
    escapePressed = true;
}

void ForgetEscape()
{
    escapePressed = false;
}

bool EscapeHeld()
{
    return escapePressed;
}

GLWindow::GLWindow(int w, int h, int, bool, const char *windowTitle, WindowSize size)
    : title(windowTitle), width(w), height(h)
{
    offscreen = size.offscreen;
    const Drawable drawable{size.width > 0 ? size.width : width, size.height > 0 ? size.height : height};
    ready = CreateContext();
    if (ready) {
        emscripten_set_canvas_element_size(kCanvas, drawable.width, drawable.height);
        SetUpPicture(size, drawable);
    }
}

bool GLWindow::CreateContext()
{
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_TRUE;
    attributes.stencil = EM_TRUE;
    attributes.antialias = EM_FALSE;
    // Frame shots read the frame back after drawing, within the same task.
    attributes.preserveDrawingBuffer = EM_FALSE;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE handle = emscripten_webgl_create_context(kCanvas, &attributes);
    if (handle <= 0) {
        ShowMessage("Unable to create HRC", kCaption);
        return false;
    }
    context = reinterpret_cast<void *>(static_cast<intptr_t>(handle));
    if (emscripten_webgl_make_context_current(handle) != EMSCRIPTEN_RESULT_SUCCESS) {
        ShowMessage("Unable to select HRC", kCaption);
        return false;
    }
    videoStarted = true;
    return true;
}

void GLWindow::SetUpPicture(const WindowSize &size, Drawable drawable)
{
    asked = size;
#ifdef QUILLANE_GL_LAYER
    if (!GlLayerStart(drawable.width, drawable.height)) {
        ShowMessage("Unable to set pixel format", kCaption);
        ready = false;
        return;
    }
#endif
    FitToDrawable(drawable);
    SetStartState();
}

void GLWindow::FitToDrawable(Drawable drawable)
{
    FitPictureInto(drawable);
}

bool GLWindow::Update()
{
    if (!presenting)
        return true;
    PresentFrame();
    return true;
}

// The page never waits: a paused play returns to the browser each animation
// frame, and the canvas keeps showing the frame last drawn.
void GLWindow::Wait(int) {}

void GLWindow::MakeCurrent()
{
    if (context &&
        emscripten_webgl_make_context_current(static_cast<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE>(
            reinterpret_cast<intptr_t>(context))) == EMSCRIPTEN_RESULT_SUCCESS)
        SetPictureArea(picture);
}

void GLWindow::PresentFrame()
{
    FinishFrame();
}

void GLWindow::Destroy()
{
    scaler.reset();
    if (context) {
#ifdef QUILLANE_GL_LAYER
        GlLayerStop();
#endif
        emscripten_webgl_destroy_context(static_cast<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE>(
            reinterpret_cast<intptr_t>(context)));
        context = nullptr;
    }
    videoStarted = false;
}
