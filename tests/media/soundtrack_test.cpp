// The generated soundtrack: its length, format, level, and the spectrum
// entries the scenes read, loud where they read them.
#include "sound/pcm_decoder.h"
#include "sound/fft_magnitudes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {
struct Decoded {
    long rate = 0;
    int channels = 0;
    std::vector<float> samples; // interleaved, -1..1
    std::vector<int16_t> pcm;   // as the presentation decodes it
};

// Decoded by the presentation's own decoder, which always gives 44100 Hz stereo.
Decoded DecodeMp3(const std::string &path)
{
    Decoded out;
    if (!DecodeMp3File(path.c_str(), out.pcm))
        return out;
    out.rate = kPcmRate;
    out.channels = kPcmChannels;
    out.samples.reserve(out.pcm.size());
    for (int16_t s : out.pcm)
        out.samples.push_back(static_cast<float>(s) / 32768.0f);
    return out;
}

// A few entries of the presentation's own spectrum, read every 735 frames (60 per second).
struct SpectrumTrack {
    static constexpr int kHop = 735;
    std::vector<int> entries;
    std::vector<std::vector<float>> values; // [entry][reading]

    SpectrumTrack(const Decoded &track, std::vector<int> wanted) : entries(std::move(wanted))
    {
        SpectrumAnalyser analyser;
        std::vector<float> spectrum(SpectrumAnalyser::kBins);
        values.resize(entries.size());
        const size_t frames = track.pcm.size() / 2;
        for (size_t start = 0; start + SpectrumAnalyser::kFrames <= frames; start += kHop) {
            analyser.Analyse(track.pcm.data() + 2 * start, spectrum.data());
            for (size_t e = 0; e < entries.size(); ++e)
                values[e].push_back(spectrum[static_cast<size_t>(entries[e])]);
        }
    }
    // The reading whose window starts at this time.
    static size_t At(double seconds) { return static_cast<size_t>(seconds * 44100 / kHop); }
    // When the reading is taken: the time its window has just heard.
    static double Heard(size_t reading)
    {
        return static_cast<double>(reading * kHop + SpectrumAnalyser::kFrames) / 44100;
    }
};

class Soundtrack : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        track = new Decoded(DecodeMp3(std::string(QUILLANE_DATA_DIR) + "/morvane.mp3"));
    }
    static void TearDownTestSuite()
    {
        delete track;
        track = nullptr;
    }
    static Decoded *track;
};
Decoded *Soundtrack::track = nullptr;

TEST_F(Soundtrack, DecodesToTheFullLengthInStereoAt44100)
{
    ASSERT_EQ(track->rate, 44100);
    ASSERT_EQ(track->channels, 2);
    const double seconds = static_cast<double>(track->samples.size()) / 2 / 44100;
    EXPECT_GE(seconds, 225.0);
    EXPECT_LE(seconds, 228.0);
    // The gapless tag lets the decoder restore the exact length the generator rendered.
    EXPECT_NEAR(seconds, 226.0, 0.001);
}

TEST_F(Soundtrack, PeaksStayBelowMinusOneDecibel)
{
    ASSERT_FALSE(track->samples.empty());
    float peak = 0;
    for (float s : track->samples)
        peak = std::max(peak, std::abs(s));
    std::printf("decoded peak %.4f (%.2f dBFS)\n", peak, 20 * std::log10(peak));
    EXPECT_LT(peak, std::pow(10.0f, -1.0f / 20));
    EXPECT_GT(peak, 0.5f) << "too quiet";
}

TEST_F(Soundtrack, MusicIsThereUntilTheCloseAndThenStops)
{
    auto rms = [&](double from, double to) {
        double sum = 0;
        const size_t a = static_cast<size_t>(from * 44100) * 2, b = static_cast<size_t>(to * 44100) * 2;
        for (size_t i = a; i < b && i < track->samples.size(); ++i)
            sum += static_cast<double>(track->samples[i]) * track->samples[i];
        return std::sqrt(sum / static_cast<double>(b - a));
    };
    for (double t = 0; t < 220; t += 5)
        EXPECT_GT(rms(t, t + 5), 0.01) << "silence at " << t << " s";
    EXPECT_LT(rms(225.2, 226.0), 0.001);
}

// The four places where a scene reads one spectrum entry: the entry must be
// well above its level in the rest of the track there.
TEST_F(Soundtrack, SpectrumEntriesAreLoudWhereTheScenesReadThem)
{
    struct Reading {
        int entry;
        double from, to;
    };
    const Reading readings[] = {{30, 0, 14}, {25, 14, 21}, {7, 103, 131}, {4, 135, 149}};
    const SpectrumTrack spectrum(*track, {4, 7, 25, 30});
    ASSERT_GT(spectrum.values[0].size(), SpectrumTrack::At(220));
    auto column = [&](int entry) {
        return spectrum.values[static_cast<size_t>(
            std::find(spectrum.entries.begin(), spectrum.entries.end(), entry) - spectrum.entries.begin())];
    };
    // The figures, for the record: mean and peak of each entry in each section.
    for (const Reading &section : readings) {
        std::string line = "section " + std::to_string(static_cast<int>(section.from)) + "-" +
                           std::to_string(static_cast<int>(section.to)) + " s:";
        for (int entry : spectrum.entries) {
            const std::vector<float> &v = column(entry);
            double sum = 0;
            float peak = 0;
            const size_t a = SpectrumTrack::At(section.from), b = SpectrumTrack::At(section.to);
            for (size_t i = a; i < b; ++i)
                sum += v[i], peak = std::max(peak, v[i]);
            char text[64];
            std::snprintf(text, sizeof text, "  [%d] mean %.3f peak %.3f", entry,
                          sum / static_cast<double>(b - a), peak);
            line += text;
        }
        std::printf("%s\n", line.c_str());
    }
    for (const Reading &section : readings) {
        SCOPED_TRACE("entry " + std::to_string(section.entry));
        const std::vector<float> &v = column(section.entry);
        const size_t a = SpectrumTrack::At(section.from), b = SpectrumTrack::At(section.to);
        double inside = 0, outside = 0;
        for (size_t i = 0; i < v.size(); ++i)
            (i >= a && i < b ? inside : outside) += v[i];
        inside /= static_cast<double>(b - a);
        outside /= static_cast<double>(v.size() - (b - a));
        std::printf("entry %d: %.3f in %g-%g s, %.3f elsewhere (ratio %.2f)\n", section.entry, inside,
                    section.from, section.to, outside, inside / outside);
        EXPECT_GT(inside, 2.0 * outside);
        EXPECT_GT(inside, 0.05) << "too weak to move the picture";
    }
}
// The opening's logo moves by 32 x entry 30 (0-14 s), then entry 25
// (14-21 s), read once a frame. For it to jump on the beat, each beat (130 a
// minute) must bring a reading above 0.5 after the entry has fallen below 0.1
// since the last one: a held or blurred tone only makes it tremble.
TEST_F(Soundtrack, OpeningEntriesLeapOnEveryBeatAndFallBetween)
{
    struct Section {
        int entry;
        double from, to;
    };
    const Section sections[] = {{30, 0, 14}, {25, 14, 21}};
    const SpectrumTrack spectrum(*track, {25, 30});
    const double beat = 60.0 / 130;
    for (const Section &section : sections) {
        SCOPED_TRACE("entry " + std::to_string(section.entry));
        const std::vector<float> &v = spectrum.values[section.entry == 25 ? 0 : 1];
        // The frames of the section, 60 a second, by the time each has heard.
        size_t first = 0;
        while (first < v.size() && SpectrumTrack::Heard(first) < section.from)
            ++first;
        int beats = 0, leaps = 0;
        float lowestHit = 1e9f, highestFall = 0, quietPeak = 0;
        double hitSum = 0, quietSum = 0;
        int quietCount = 0;
        size_t since = first; // the last hit, or the section's start
        for (int k = static_cast<int>(std::ceil(section.from / beat - 1e-9)); k * beat < section.to; ++k) {
            ++beats;
            // The frames that heard this beat's share of time.
            size_t a = since, b = a;
            while (a < v.size() && SpectrumTrack::Heard(a) < k * beat)
                ++a;
            b = a;
            while (b < v.size() && SpectrumTrack::Heard(b) < std::min((k + 1) * beat, section.to))
                ++b;
            if (a >= b)
                continue;
            const size_t hit = static_cast<size_t>(
                std::max_element(v.begin() + static_cast<long>(a), v.begin() + static_cast<long>(b)) -
                v.begin());
            // Before the track starts, the spectrum reads silence.
            const float fall = since == first && section.from == 0
                                   ? 0.0f
                                   : *std::min_element(v.begin() + static_cast<long>(since),
                                                       v.begin() + static_cast<long>(hit) + 1);
            lowestHit = std::min(lowestHit, v[hit]);
            highestFall = std::max(highestFall, fall);
            hitSum += v[hit];
            leaps += v[hit] > 0.5f && fall < 0.1f;
            // The quiet part: frames that heard nothing of the hit (from 0.2 s after the beat).
            for (size_t i = a; i < b; ++i)
                if (SpectrumTrack::Heard(i) >= k * beat + 0.2) {
                    quietPeak = std::max(quietPeak, v[i]);
                    quietSum += v[i];
                    ++quietCount;
                }
            since = hit;
        }
        std::printf("entry %d, %g-%g s: %d of %d beats leap; on hits lowest %.3f mean %.3f; "
                    "falls reach %.3f at most; between hits mean %.4f peak %.3f\n",
                    section.entry, section.from, section.to, leaps, beats, lowestHit, hitSum / beats,
                    highestFall, quietCount ? quietSum / quietCount : 0.0, quietPeak);
        EXPECT_EQ(leaps, beats);
        EXPECT_GE(beats, section.entry == 30 ? 30 : 15);
    }
}
} // namespace
