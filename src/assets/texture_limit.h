#pragma once

// The largest width or height a texture may have: what the current GL context
// reports. Without a context (the window could not make one) the GL reports
// nothing; pictures are then held to the usual limit of today's drivers
// instead, so that a missing context is not reported again as every picture
// being too large.
int MaxTextureSide();
