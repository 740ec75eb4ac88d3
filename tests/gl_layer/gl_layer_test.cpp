#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gl_layer/layer.h"
#include "layer_cases.h"

namespace {
// One hidden window and context of the asked profile, current while it lives.
class Context {
  public:
    explicit Context(bool gles)
    {
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        if (gles) {
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        } else {
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
        }
        window = SDL_CreateWindow("gl layer test", 0, 0, kCaseSide, kCaseSide,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window)
            context = SDL_GL_CreateContext(window);
        if (context && SDL_GL_MakeCurrent(window, context) == 0)
            layer = !gles || GlLayerStart(kCaseSide, kCaseSide);
    }
    ~Context()
    {
        if (layer && context)
            GlLayerStop();
        if (context)
            SDL_GL_DeleteContext(context);
        if (window)
            SDL_DestroyWindow(window);
    }
    Context(const Context &) = delete;
    Context &operator=(const Context &) = delete;

    bool Ready() const { return window && context && layer; }

  private:
    SDL_Window *window = nullptr;
    SDL_GLContext context = nullptr;
    bool layer = false;
};

struct Difference {
    double mean = 0.0;     // over every channel of every pixel, in 0..255
    double farShare = 0.0; // the share of pixels with a channel more than kFar off
};
constexpr int kFar = 24;

Difference Compare(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b)
{
    Difference d;
    size_t far = 0;
    for (size_t pixel = 0; pixel < a.size() / 4; ++pixel) {
        int worst = 0;
        for (size_t c = 0; c < 3; ++c) {
            const int delta = std::abs(int{a[pixel * 4 + c]} - int{b[pixel * 4 + c]});
            d.mean += delta;
            worst = std::max(worst, delta);
        }
        far += worst > kFar ? 1 : 0;
    }
    d.mean /= static_cast<double>(a.size() / 4 * 3);
    d.farShare = static_cast<double>(far) / static_cast<double>(a.size() / 4);
    return d;
}

// Tolerances for two rasterisers' rounding: a pixel moved at an edge here
// and there, never a piece drawn differently.
constexpr double kMeanLimit = 1.0;
constexpr double kFarShareLimit = 0.01;

class LayerCaseTest : public ::testing::TestWithParam<size_t> {
  protected:
    static void SetUpTestSuite() { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError(); }
    static void TearDownTestSuite() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
};

std::string CaseName(const ::testing::TestParamInfo<size_t> &info)
{
    return native_cases::Cases()[info.param].name;
}
} // namespace

// Each case drawn by Mesa's own fixed function (a compatibility context) and
// through the layer (an OpenGL ES 3 context), pixel by pixel the same but
// for rounding. The picture must show something besides the clear colour.
TEST_P(LayerCaseTest, DrawsAsTheFixedFunction)
{
    ASSERT_EQ(native_cases::Cases().size(), layer_cases::Cases().size());
    std::vector<uint8_t> expected;
    {
        Context oracle(false);
        ASSERT_TRUE(oracle.Ready()) << "no GL context: " << SDL_GetError();
        native_cases::Cases()[GetParam()].draw();
        expected = native_cases::ReadPicture();
    }
    std::vector<uint8_t> drawn;
    {
        Context gles(true);
        ASSERT_TRUE(gles.Ready()) << "no OpenGL ES 3 context with the layer: " << SDL_GetError();
        layer_cases::Cases()[GetParam()].draw();
        drawn = layer_cases::ReadPicture();
    }
    std::vector<uint8_t> blank = expected;
    for (size_t i = 0; i < blank.size(); i += 4)
        std::copy(expected.begin(), expected.begin() + 4, blank.begin() + static_cast<std::ptrdiff_t>(i));
    EXPECT_GT(Compare(expected, blank).mean, 2.0) << "the case draws next to nothing";
    const Difference d = Compare(expected, drawn);
    EXPECT_LE(d.mean, kMeanLimit) << "far-off pixels " << d.farShare;
    EXPECT_LE(d.farShare, kFarShareLimit) << "mean " << d.mean;
    if (std::getenv("QUILLANE_LAYER_CASES_DIR") != nullptr) {
        // Raw pictures for a look: oracle then layer, RGBA rows bottom first.
        const std::string path = std::string(std::getenv("QUILLANE_LAYER_CASES_DIR")) + "/" +
                                 native_cases::Cases()[GetParam()].name + ".rgba";
        if (FILE *file = std::fopen(path.c_str(), "wb")) {
            std::fwrite(expected.data(), 1, expected.size(), file);
            std::fwrite(drawn.data(), 1, drawn.size(), file);
            std::fclose(file);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LayerCaseTest, ::testing::Range(size_t{0}, native_cases::Cases().size()),
                         CaseName);
