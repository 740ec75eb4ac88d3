#include "platform/picture.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdint>

namespace {
// Like the GL state it feeds, the picture area belongs to the one window.
PictureArea currentArea;
} // namespace

namespace {
// The largest 4:3 size within width x height.
void FitFourThree(int width, int height, int &fitWidth, int &fitHeight)
{
    // Compare in integers: 4:3 fits the width when 3 * width <= 4 * height.
    if (int64_t{3} * width <= int64_t{4} * height) {
        fitWidth = width;
        fitHeight = static_cast<int>(int64_t{width} * 3 / 4);
    } else {
        fitHeight = height;
        fitWidth = static_cast<int>(int64_t{height} * 4 / 3);
    }
}
} // namespace

PictureArea FitPicture(int drawableWidth, int drawableHeight, int renderWidth, int renderHeight)
{
    PictureArea area;
    area.drawableWidth = drawableWidth;
    area.drawableHeight = drawableHeight;
    FitFourThree(drawableWidth, drawableHeight, area.width, area.height);
    area.x = (drawableWidth - area.width) / 2;
    area.y = (drawableHeight - area.height) / 2;
    area.renderX = area.x;
    area.renderY = area.y;
    area.renderWidth = area.width;
    area.renderHeight = area.height;
    if (renderWidth > 0 && renderHeight > 0) {
        int fitWidth = 0;
        int fitHeight = 0;
        FitFourThree(renderWidth, renderHeight, fitWidth, fitHeight);
        if (fitWidth > 0 && fitHeight > 0 && fitWidth < area.width && fitHeight < area.height) {
            area.renderX = 0;
            area.renderY = 0;
            area.renderWidth = fitWidth;
            area.renderHeight = fitHeight;
        }
    }
    return area;
}

void SetPictureArea(const PictureArea &area)
{
    currentArea = area;
}

const PictureArea &CurrentPictureArea()
{
    return currentArea;
}

void PictureViewport(int x, int y, int width, int height)
{
    const PictureArea &area = currentArea;
    // Scale the edges, not the sizes, so neighbouring quadrants share a pixel edge.
    const auto mapX = [&](int v) {
        return area.renderX + static_cast<int>(std::lround(double(v) * area.renderWidth / kDesignWidth));
    };
    const auto mapY = [&](int v) {
        return area.renderY + static_cast<int>(std::lround(double(v) * area.renderHeight / kDesignHeight));
    };
    const int left = mapX(x);
    const int bottom = mapY(y);
    glViewport(left, bottom, mapX(x + width) - left, mapY(y + height) - bottom);
}

void PictureLineWidth(float width)
{
    const PictureArea &area = currentArea;
    glLineWidth(width * static_cast<float>(area.renderHeight) / kDesignHeight);
}

void PicturePointSize(float size)
{
    const PictureArea &area = currentArea;
    glPointSize(size * static_cast<float>(area.renderHeight) / kDesignHeight);
}

void PictureClear(uint32_t mask)
{
    const PictureArea &area = currentArea;
    if (!area.Scaled() || glIsEnabled(GL_SCISSOR_TEST)) {
        // The whole drawable is the picture, or the scene keeps its clear
        // within a scissor of its own (inside its viewport, so inside the picture).
        glClear(mask);
        return;
    }
    glPushAttrib(GL_SCISSOR_BIT);
    glScissor(area.renderX, area.renderY, area.renderWidth, area.renderHeight);
    glEnable(GL_SCISSOR_TEST);
    glClear(mask);
    glPopAttrib();
}

void ClearPictureBars()
{
    const PictureArea &area = currentArea;
    if (area.Scaled())
        return; // scaling up paints the whole drawable
    const int right = area.x + area.width;
    const int top = area.y + area.height;
    if (area.x <= 0 && area.y <= 0 && right >= area.drawableWidth && top >= area.drawableHeight)
        return; // the picture covers the drawable
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
    glEnable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    const auto clear = [](int x, int y, int w, int h) {
        if (w > 0 && h > 0) {
            glScissor(x, y, w, h);
            glClear(GL_COLOR_BUFFER_BIT);
        }
    };
    clear(0, 0, area.x, area.drawableHeight);                         // left
    clear(right, 0, area.drawableWidth - right, area.drawableHeight); // right
    clear(area.x, 0, area.width, area.y);                             // bottom
    clear(area.x, top, area.width, area.drawableHeight - top);        // top
    glPopAttrib();
}
