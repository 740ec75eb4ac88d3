// What the desktop's window and the page's canvas share: the picture fitted
// to the drawable, the GL state a window starts with, a frame finished for
// showing, and the soundtrack's two operations.
#include "platform/glwindow.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "platform/picture.h"
#include "platform/picture_scaler.h"

#ifdef QUILLANE_GL_LAYER
#include "gl_layer/layer.h"
#endif

GLWindow::~GLWindow()
{
    Destroy();
}

void GLWindow::SetStartState()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, static_cast<double>(width) / static_cast<double>(height), 1.0, 10000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_NORMALIZE);
    glEnable(GL_CULL_FACE);
}

void GLWindow::FitPictureInto(Drawable drawable)
{
    PictureArea area = FitPicture(drawable.width, drawable.height, asked.renderWidth, asked.renderHeight);
    scaler.reset();
    held.reset(); // its size was the old picture's
    if (area.Scaled()) {
        scaler = std::make_unique<PictureScaler>(area);
        if (!scaler->Ok()) {
            scaler.reset(); // the GL cannot hold the frame: render it at the picture's size
            area = FitPicture(drawable.width, drawable.height);
        }
    }
    picture = area;
    SetPictureArea(area);
    // The whole picture: (0, 0, width, height) when the drawable is the design size.
    glViewport(area.renderX, area.renderY, area.renderWidth, area.renderHeight);
    // Lines and points drawn at the GL's own size scale with the picture too.
    PictureLineWidth(1.0f);
    PicturePointSize(1.0f);
}

void GLWindow::FinishFrame()
{
    if (scaler)
        scaler->Present(picture);
    else
        ClearPictureBars(); // whatever spilled past the picture (glClear ignores the viewport) goes
    glFlush();
    // The sink reads the frame before it is shown (swapped away, or taken by the browser).
    if (frameSink && context && !frameSink->TakeFrame(picture.drawableWidth, picture.drawableHeight))
        quitRequested = true;
#ifdef QUILLANE_GL_LAYER
    if (context)
        GlLayerPresent(picture.drawableWidth, picture.drawableHeight);
#endif
}

void GLWindow::PlayMusic(const char *path, float offsetSeconds)
{
    if (soundtrack)
        soundtrack->PlayMusic(window, path, offsetSeconds);
}

uint32_t GLWindow::GetSpectrum(float *out)
{
    return soundtrack ? soundtrack->GetSpectrum(out) : kNoSpectrum;
}
