#pragma once

#include <cstdint>
#include <vector>

// Small scenes of one fixed-function piece each. layer_cases.cpp is compiled
// twice: against the system's GL 1.1 (the oracle, on Mesa's own fixed
// function) and against the GL layer's headers (on OpenGL ES 3).
inline constexpr int kCaseSide = 128;

struct LayerCase {
    const char *name;
    void (*draw)();
};

#define QUILLANE_LAYER_CASES_API(space)                                                                      \
    namespace space {                                                                                        \
    const std::vector<LayerCase> &Cases();                                                                   \
    /* The picture drawn, RGBA, bottom row first. */                                                         \
    std::vector<uint8_t> ReadPicture();                                                                      \
    }

QUILLANE_LAYER_CASES_API(native_cases)
QUILLANE_LAYER_CASES_API(layer_cases)
