/*
 * Two send effects that add into a stereo bus: a ping-pong echo built on two plain rings, and a
 * per-channel Schroeder reverb built on Ring delay lines. Each reads the mono send one frame at a
 * time and adds its output to what the bus already holds.
 */
#include "effects.h"

#include <vector>

void PingPongDelay(const MonoSend &in, StereoBus &out, double seconds, float feedback)
{
    // The delay in frames, which is also each ring's length; it must be at least one, since the
    // rings are read at pos.
    const size_t d = Frame(seconds);
    std::vector<float> l(d, 0.0f), r(d, 0.0f); // rings of one delay length
    float lowL = 0, lowR = 0;
    size_t pos = 0;
    for (size_t i = 0; i < out.Frames(); ++i) {
        // Each side reads what the other side wrote one delay ago, so a sound that enters on the
        // left comes back on the right, then on the left again.
        const float fromR = r[pos], fromL = l[pos];
        // A one-pole low-pass with coefficient 0.4 on each path dulls every repeat a little more.
        lowL += 0.4f * (fromR - lowL); // darken each repeat
        lowR += 0.4f * (fromL - lowR);
        // Only the left ring takes new input; the right ring carries repeats alone.
        l[pos] = in.samples[i] + feedback * lowL;
        r[pos] = feedback * lowR;
        out.left[i] += 0.5f * lowL;
        out.right[i] += 0.5f * lowR;
        pos = pos + 1 == d ? 0 : pos + 1;
    }
}

namespace {
// A delay line of fixed length read and written at one position.
struct Ring {
    explicit Ring(int length) : buffer(static_cast<size_t>(length), 0.0f) {}
    float &Here() { return buffer[pos]; }
    void Step() { pos = pos + 1 == buffer.size() ? 0 : pos + 1; }
    std::vector<float> buffer;
    size_t pos = 0;
};
} // namespace

void Reverb(const MonoSend &in, StereoBus &out, float wet)
{
    // Comb lengths in frames; each right-channel length is the left one plus 23, as are the
    // allpass lengths, so the two channels differ.
    const int combLengths[2][4] = {{1557, 1617, 1491, 1422}, {1580, 1640, 1514, 1445}};
    const int passLengths[2][2] = {{556, 441}, {579, 464}};
    for (int ch = 0; ch < 2; ++ch) {
        std::vector<Ring> combs, passes;
        for (int c = 0; c < 4; ++c)
            combs.emplace_back(combLengths[ch][c]);
        for (int a = 0; a < 2; ++a)
            passes.emplace_back(passLengths[ch][a]);
        float damp[4] = {0, 0, 0, 0};
        std::vector<float> &dst = ch == 0 ? out.left : out.right;
        for (size_t i = 0; i < dst.size(); ++i) {
            float sum = 0;
            for (int c = 0; c < 4; ++c) {
                float &cell = combs[static_cast<size_t>(c)].Here();
                const float y = cell;
                // A low-pass inside each comb's feedback, which is scaled by 0.84, makes high
                // frequencies die away sooner than low ones.
                damp[c] = y * 0.6f + damp[c] * 0.4f;
                cell = in.samples[i] * 0.5f + damp[c] * 0.84f;
                sum += y;
                combs[static_cast<size_t>(c)].Step();
            }
            for (Ring &pass : passes) {
                float &cell = pass.Here();
                const float b = cell;
                // An allpass with gain 0.5: it stores the input plus half the old sample, and
                // outputs the old sample minus the input.
                cell = sum + b * 0.5f;
                sum = b - sum;
                pass.Step();
            }
            dst[i] += wet * sum;
        }
    }
}
