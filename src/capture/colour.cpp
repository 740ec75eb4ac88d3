#include "capture/colour.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "effects/vector_clones.h"

namespace {
// The BT.709 matrix scaled to the limited range (Y' 16-235, Cb and Cr
// 16-240), in 16.16 fixed point.
constexpr int kShift = 16;
constexpr double kRed = 0.2126;
constexpr double kBlue = 0.0722;
constexpr double kGreen = 1.0 - kRed - kBlue;
constexpr double kLumaRange = 219.0 / 255.0;
constexpr double kChromaRange = 224.0 / 255.0;

constexpr int32_t Fixed(double v)
{
    return static_cast<int32_t>(v * (1 << kShift) + (v < 0 ? -0.5 : 0.5));
}

constexpr int32_t kYR = Fixed(kRed * kLumaRange);
constexpr int32_t kYG = Fixed(kGreen * kLumaRange);
constexpr int32_t kYB = Fixed(kBlue * kLumaRange);
constexpr int32_t kUR = Fixed(-kRed / (1.0 - kBlue) * 0.5 * kChromaRange);
constexpr int32_t kUG = Fixed(-kGreen / (1.0 - kBlue) * 0.5 * kChromaRange);
constexpr int32_t kUB = Fixed(0.5 * kChromaRange);
constexpr int32_t kVR = Fixed(0.5 * kChromaRange);
constexpr int32_t kVG = Fixed(-kGreen / (1.0 - kRed) * 0.5 * kChromaRange);
constexpr int32_t kVB = Fixed(-kBlue / (1.0 - kRed) * 0.5 * kChromaRange);
// 16 and a half, for rounding; chroma is of four pixels' sums, hence two bits more.
constexpr int32_t kLumaOffset = (16 << kShift) + (1 << (kShift - 1));
constexpr int32_t kChromaOffset = (128 << (kShift + 2)) + (1 << (kShift + 1));

inline uint8_t Luma(int32_t r, int32_t g, int32_t b)
{
    return static_cast<uint8_t>((kYR * r + kYG * g + kYB * b + kLumaOffset) >> kShift);
}

// r, g and b are sums of four pixels.
inline void Chroma(int32_t r, int32_t g, int32_t b, uint8_t &u, uint8_t &v)
{
    u = static_cast<uint8_t>((kUR * r + kUG * g + kUB * b + kChromaOffset) >> (kShift + 2));
    v = static_cast<uint8_t>((kVR * r + kVG * g + kVB * b + kChromaOffset) >> (kShift + 2));
}

// A pixel word read straight from the byte buffers the GL filled.
typedef uint32_t __attribute__((may_alias)) Word;

// The channels of a 0xAARRGGBB word.
inline int32_t Red(uint32_t p)
{
    return static_cast<int32_t>((p >> 16) & 255);
}
inline int32_t Green(uint32_t p)
{
    return static_cast<int32_t>((p >> 8) & 255);
}
inline int32_t Blue(uint32_t p)
{
    return static_cast<int32_t>(p & 255);
}

// Two rows of words into two luma rows and one chroma row. Whole words and
// plain loops, so that the compiler runs them in vector lanes.
QUILLANE_VECTOR_CLONES
void WordRows(const Word *__restrict upper, const Word *__restrict lower, int width, uint8_t *__restrict y0,
              uint8_t *__restrict y1, uint8_t *__restrict u, uint8_t *__restrict v)
{
    for (int x = 0; x < width; ++x)
        y0[x] = Luma(Red(upper[x]), Green(upper[x]), Blue(upper[x]));
    for (int x = 0; x < width; ++x)
        y1[x] = Luma(Red(lower[x]), Green(lower[x]), Blue(lower[x]));
    const int pairs = width / 2;
    for (int x = 0; x < pairs; ++x) {
        const uint32_t a = upper[2 * x], b = upper[2 * x + 1], c = lower[2 * x], d = lower[2 * x + 1];
        // Red and blue summed in the halves of one word, green in another.
        const uint32_t redBlue =
            (a & 0x00FF00FFu) + (b & 0x00FF00FFu) + (c & 0x00FF00FFu) + (d & 0x00FF00FFu);
        const uint32_t green =
            ((a >> 8) & 0xFFu) + ((b >> 8) & 0xFFu) + ((c >> 8) & 0xFFu) + ((d >> 8) & 0xFFu);
        Chroma(static_cast<int32_t>(redBlue >> 16), static_cast<int32_t>(green),
               static_cast<int32_t>(redBlue & 0xFFFFu), u[x], v[x]);
    }
    if (width % 2 != 0) {
        const uint32_t a = upper[width - 1], c = lower[width - 1];
        Chroma(2 * (Red(a) + Red(c)), 2 * (Green(a) + Green(c)), 2 * (Blue(a) + Blue(c)), u[pairs], v[pairs]);
    }
}

void ByteRows(const uint8_t *upper, const uint8_t *lower, int width, uint8_t *y0, uint8_t *y1, uint8_t *u,
              uint8_t *v)
{
    for (int x = 0; x < width; ++x) {
        y0[x] = Luma(upper[3 * x], upper[3 * x + 1], upper[3 * x + 2]);
        y1[x] = Luma(lower[3 * x], lower[3 * x + 1], lower[3 * x + 2]);
    }
    for (int x = 0; x < (width + 1) / 2; ++x) {
        const int left = 3 * (2 * x);
        const int right = 3 * std::min(2 * x + 1, width - 1);
        int32_t sum[3];
        for (int c = 0; c < 3; ++c)
            sum[c] = upper[left + c] + upper[right + c] + lower[left + c] + lower[right + c];
        Chroma(sum[0], sum[1], sum[2], u[x], v[x]);
    }
}
} // namespace

void ConvertToYuv420(const uint8_t *pixels, PixelLayout layout, int width, int height,
                     uint8_t *const planes[3], const int strides[3])
{
    const size_t rowBytes = static_cast<size_t>(width) * (layout == PixelLayout::Bgra ? 4 : 3);
    // Row r from the top is row height - 1 - r of the bottom-up frame.
    const auto rowFromTop = [&](int r) { return pixels + rowBytes * static_cast<size_t>(height - 1 - r); };
    std::vector<uint8_t> spare; // the luma of a row past an odd height, thrown away
    for (int top = 0; top < height; top += 2) {
        const bool pair = top + 1 < height;
        const int next = pair ? top + 1 : top;
        uint8_t *y0 = planes[0] + static_cast<ptrdiff_t>(top) * strides[0];
        if (!pair)
            spare.resize(static_cast<size_t>(width));
        uint8_t *y1 = pair ? planes[0] + static_cast<ptrdiff_t>(next) * strides[0] : spare.data();
        uint8_t *u = planes[1] + static_cast<ptrdiff_t>(top / 2) * strides[1];
        uint8_t *v = planes[2] + static_cast<ptrdiff_t>(top / 2) * strides[2];
        if (layout == PixelLayout::Bgra)
            WordRows(reinterpret_cast<const Word *>(rowFromTop(top)),
                     reinterpret_cast<const Word *>(rowFromTop(next)), width, y0, y1, u, v);
        else
            ByteRows(rowFromTop(top), rowFromTop(next), width, y0, y1, u, v);
    }
}
