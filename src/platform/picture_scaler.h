#pragma once

#include "platform/picture.h"

// Shows a frame rendered at the render size in the larger picture area, with
// OpenGL 1.1 alone: the rendered rectangle is copied into a texture
// (glCopyTexSubImage2D), the drawable is cleared black (the bars) and one
// bilinear-filtered quad covers the picture. Every GL state it changes is put
// back, so the scenes carry theirs across frames as always.
class PictureScaler {
  public:
    // Needs the window's context current. Leaves no trace of GL state but the
    // texture it makes.
    explicit PictureScaler(const PictureArea &area);
    ~PictureScaler();
    PictureScaler(const PictureScaler &) = delete;
    PictureScaler &operator=(const PictureScaler &) = delete;

    // False when the GL cannot hold a texture of the render size: the caller
    // then renders at the picture's own size.
    bool Ok() const { return texture != 0; }

    // Scales the rendered rectangle of `area` up into its picture, bars black:
    // Take, then Show.
    void Present(const PictureArea &area);
    // Copies the rendered rectangle of `area` into the texture.
    void Take(const PictureArea &area);
    // Draws the frame last taken into the picture of `area`, bars black (once
    // more, when the window system lost what was shown).
    void Show(const PictureArea &area);

  private:
    unsigned int texture = 0;
    int textureWidth = 0; // the smallest powers of two that hold the render size
    int textureHeight = 0;
};
