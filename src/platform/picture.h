#pragma once

#include <cstdint>

// The scenes are written for an 800x600 window. The picture area maps that
// design space onto the real drawable: scaled, and centred with black bars
// when the drawable has another aspect. Every viewport a scene sets, every
// clear and every line width goes through here, so the picture is the same at
// any size.
//
// The scenes may also render at a smaller size than the picture (the render
// size): then they draw into a rectangle of that size at the back buffer's
// lower-left corner, and the frame is scaled up into the picture when it is
// shown. A software rasteriser pays for every pixel it draws, so this keeps a
// large display about as fast as the render size.
struct PictureArea {
    int x = 0;       // drawable pixels left of the picture
    int y = 0;       // drawable pixels below the picture
    int width = 800; // picture size in drawable pixels
    int height = 600;
    int drawableWidth = 800;
    int drawableHeight = 600;
    // Where the scenes draw: the picture itself when rendering natively.
    int renderX = 0;
    int renderY = 0;
    int renderWidth = 800;
    int renderHeight = 600;

    // The scenes draw at a smaller size and the frame is scaled up when shown.
    bool Scaled() const { return renderWidth != width || renderHeight != height; }
};

constexpr int kDesignWidth = 800;
constexpr int kDesignHeight = 600;

// The largest 4:3 picture that fits the drawable, centred. With a render
// size (both sides above 0), the scenes draw the largest 4:3 picture that fits
// that size at the drawable's lower-left corner instead, unless that is no
// smaller than the picture: a frame is never scaled down.
PictureArea FitPicture(int drawableWidth, int drawableHeight, int renderWidth = 0, int renderHeight = 0);

void SetPictureArea(const PictureArea &area);
const PictureArea &CurrentPictureArea();

// glViewport of a rectangle given in the 800x600 design space.
void PictureViewport(int x, int y, int width, int height);

// glLineWidth and glPointSize of a size given for the 800x600 design space:
// scaled as the rendered picture is.
void PictureLineWidth(float width);
void PicturePointSize(float size);

// glClear for the scenes. When the scenes render at a smaller size it clears
// only their rectangle (within a scissor the scene has set, if any): the rest
// of the back buffer is painted when the frame is scaled up, and the software
// rasteriser clears by the pixel.
void PictureClear(uint32_t mask);

// Paints the drawable outside the picture black, and nothing else: the GL
// state the scenes see is left as it was. Called before a frame is shown when
// the scenes draw the picture at its own size.
void ClearPictureBars();
