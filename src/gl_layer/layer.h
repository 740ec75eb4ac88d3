#pragma once

// The layer's own life on the current GLES 3 context: the scenes draw into
// a frame buffer object of the drawable's size (16-bit depth, which WebGL's
// default frame buffer lacks), shown on the window at swap.
bool GlLayerStart(int width, int height);
// The drawable changed size: the frame buffer follows.
void GlLayerResize(int width, int height);
// Copies the frame to the window's frame buffer (scaled to its size).
void GlLayerPresent(int windowWidth, int windowHeight);
void GlLayerStop();
