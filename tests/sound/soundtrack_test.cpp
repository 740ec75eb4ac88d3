#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "mp3_fixture.h"
#include <SDL.h>

#include "support/offscreen_gl.h"
#include "platform/clock.h"
#include "sound/pcm_decoder.h"
#include "sound/soundtrack.h"
#include "support/temp_dir.h"

namespace {
constexpr float kUntouched = -7.0f;

struct Spectrum {
    float bins[1024];
    Spectrum() { std::fill(std::begin(bins), std::end(bins), kUntouched); }
    bool Untouched() const
    {
        return std::all_of(std::begin(bins), std::end(bins), [](float v) { return v == kUntouched; });
    }
};

// Waits (20 s at most) until the disk audio driver's file holds `frames`
// stereo 16-bit frames.
void WaitForDiskAudio(const std::string &path, size_t frames)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::error_code error;
    while (std::chrono::steady_clock::now() < deadline &&
           std::filesystem::file_size(path, error) < frames * 4)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Drops the whole silent buffers (2048 samples) a device wrote before
// playback started; returns how many samples went.
size_t DropLeadingSilentBuffers(std::vector<int16_t> &played)
{
    size_t start = 0;
    while (start + 2048 <= played.size() &&
           std::all_of(played.begin() + static_cast<std::ptrdiff_t>(start),
                       played.begin() + static_cast<std::ptrdiff_t>(start + 2048),
                       [](int16_t v) { return v == 0; }))
        start += 2048;
    played.erase(played.begin(), played.begin() + static_cast<std::ptrdiff_t>(start));
    return start;
}

class SoundtrackTest : public ::testing::Test {
  protected:
    // One second of each tone in turn (bin centres), full scale unless told.
    std::string ToneFile(const std::string &name, std::initializer_list<int> bins, double amplitude = 0.98,
                         bool leftOnly = false)
    {
        std::vector<int16_t> pcm;
        for (int bin : bins)
            AppendTone(pcm, 2, 44100, 44100, BinCentre(bin), leftOnly ? 0.0 : BinCentre(bin), amplitude);
        const std::string path = dir.File(name);
        EXPECT_TRUE(WriteMp3(path, pcm, 44100, 2, 320));
        return path;
    }

    // The spectrum heard at pass `pass` of a 10 frames per second fixed-step run
    // that played `path` from `offset`.
    Spectrum FixedStepSpectrum(const std::string &path, double offset, int64_t pass)
    {
        Soundtrack sound(&clock);
        sound.SoundInit(nullptr);
        sound.SoundLoad(path.c_str());
        sound.SoundPlay(offset);
        clock.SetPass(pass);
        Spectrum spectrum;
        EXPECT_EQ(sound.SoundGetFFT(spectrum.bins), 4096u);
        return spectrum;
    }

    TempDir dir;
    FixedStepClock clock{10, 1};
};

TEST_F(SoundtrackTest, BinCentreSineReadsAboutOneAtItsBinAndNothingFarFromIt)
{
    for (int bin : {4, 7, 25, 30}) {
        SCOPED_TRACE(bin);
        const Spectrum s = FixedStepSpectrum(ToneFile("tone.mp3", {bin}), 0.0, 5);
        EXPECT_NEAR(s.bins[bin], 1.0f, 0.04f);
        // The Hann window spreads a bin-centre tone into its two neighbours at half height, no further.
        EXPECT_NEAR(s.bins[bin - 1], 0.5f, 0.03f);
        EXPECT_NEAR(s.bins[bin + 1], 0.5f, 0.03f);
        for (int k = 0; k < 512; ++k) {
            if (std::abs(k - bin) > 2) {
                ASSERT_LT(s.bins[k], 0.01f) << "bin " << k;
            }
        }
        for (int k = 512; k < 1024; ++k)
            ASSERT_EQ(s.bins[k], kUntouched) << "entry " << k << " was written";
    }
}

TEST_F(SoundtrackTest, SilenceReadsZeroAndALeftOnlyToneReadsHalf)
{
    const Spectrum silent = FixedStepSpectrum(ToneFile("silence.mp3", {0}, 0.0), 0.0, 5);
    for (int k = 0; k < 512; ++k)
        ASSERT_NEAR(silent.bins[k], 0.0f, 1e-4f) << "bin " << k;

    const Spectrum left = FixedStepSpectrum(ToneFile("left.mp3", {25}, 0.98, true), 0.0, 5);
    EXPECT_NEAR(left.bins[25], 0.5f, 0.03f);
}

// The tone changes from bin 7 to bin 30 at 1.000 s of the file; what is heard
// is the file at the fixed clock's time plus the start offset.
TEST_F(SoundtrackTest, FixedStepSpectrumFollowsTheClockFromTheStartOffset)
{
    const std::string path = ToneFile("change.mp3", {7, 30});
    const struct {
        double offset;
        int64_t pass; // tenths of a second
        int loud;
        int quiet;
    } cases[] = {
        {0.0, 9, 7, 30}, {0.0, 11, 30, 7}, {0.5, 4, 7, 30},
        {0.5, 6, 30, 7}, {0.95, 0, 7, 30}, {0.95, 1, 30, 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " pass " << c.pass);
        const Spectrum s = FixedStepSpectrum(path, c.offset, c.pass);
        EXPECT_NEAR(s.bins[c.loud], 1.0f, 0.05f);
        EXPECT_LT(s.bins[c.quiet], 0.01f);
    }
}

TEST_F(SoundtrackTest, FixedStepSpectrumIsReadyAtOnceAndTheSameEveryRun)
{
    const std::string path = ToneFile("change.mp3", {7, 30});
    Spectrum first[3], second[3];
    const int64_t passes[3] = {0, 11, 19};
    for (Spectrum *run : {first, second}) {
        Soundtrack sound(&clock);
        sound.SoundInit(nullptr);
        sound.SoundLoad(path.c_str()); // no waiting for the decoder: the request must wait itself
        sound.SoundPlay(0.0);
        for (int i = 0; i < 3; ++i) {
            clock.SetPass(passes[i]);
            ASSERT_EQ(sound.SoundGetFFT(run[i].bins), 4096u);
        }
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(
            std::equal(std::begin(first[i].bins), std::end(first[i].bins), std::begin(second[i].bins)))
            << "pass " << passes[i];
    // The window is centred on the frame heard: at pass 0 its second half holds
    // the tone's start, so the tone reads at half its strength already.
    EXPECT_NEAR(first[0].bins[7], 0.5f, 0.05f);
    EXPECT_NEAR(first[2].bins[30], 1.0f, 0.05f);
}

TEST_F(SoundtrackTest, OffsetsBecomeTruncatedBytePositions)
{
    const struct {
        double seconds;
        uint32_t byte;
    } cases[] = {
        {0.0, 0},
        {10.5, 1852200},
        {0.00001, 1},
        {1.0 / 44100.0, 4},
        {0.99999999, 176399},
        {-1.0, 0},
        {225.0, 39690000},
        // The position is 32 bits wide: beyond about 6.7 hours it wraps.
        {24347.0, 4294810800u},
        {24348.0, 19904},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SoundBytePosition(c.seconds), c.byte) << c.seconds << " s";
}

// The disk driver writes exactly what the callback produced, as fast as it can.
TEST_F(SoundtrackTest, PlaybackFromAnOffsetIsTheDecodedAudioFromThatFrame)
{
    std::vector<int16_t> pcm;
    for (int second = 0; second < 11; ++second)
        AppendTone(pcm, 2, 44100, 44100, 200.0 + 97.0 * second, 3000.0 - 111.0 * second, 0.6);
    const std::string path = dir.File("eleven.mp3");
    ASSERT_TRUE(WriteMp3(path, pcm, 44100, 2));
    std::vector<int16_t> decoded;
    ASSERT_TRUE(DecodeMp3File(path.c_str(), decoded));
    ASSERT_EQ(decoded.size(), pcm.size());

    const std::string output = dir.File("played.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    MessageRecorder recorder;
    const size_t expectedFrames = decoded.size() / 2 - 463050;
    {
        // Loaded and decoded before the device opens: a paused device writes
        // silence, and the disk driver writes it as fast as it can.
        Soundtrack sound;
        sound.SoundLoad(path.c_str());
        sound.WaitUntilDecoded();
        sound.SoundInit(nullptr);
        sound.SoundPlay(10.5000001); // byte 1852200.0176: frame 463050
        WaitForDiskAudio(output, expectedFrames + 16384);
    }
    EXPECT_TRUE(recorder.messages.empty());

    std::vector<int16_t> played = ReadPcmFile(output);
    EXPECT_LE(DropLeadingSilentBuffers(played), 2048u * 8);
    ASSERT_GE(played.size() / 2, expectedFrames + 4096);
    const auto mismatch = std::mismatch(decoded.begin() + 463050 * 2, decoded.end(), played.begin());
    ASSERT_TRUE(mismatch.first == decoded.end())
        << "sample " << (mismatch.second - played.begin()) << " of " << expectedFrames * 2;
    // After the end of the file the stream is silent.
    EXPECT_TRUE(std::all_of(played.begin() + static_cast<std::ptrdiff_t>(expectedFrames * 2),
                            played.begin() + static_cast<std::ptrdiff_t>((expectedFrames + 4096) * 2),
                            [](int16_t v) { return v == 0; }));
}

// The device starts as soon as the soundtrack is loaded, while its decoding
// has only begun: the first blocks must still be the soundtrack's own, not
// silence the callback played because the decoder was not there yet. The
// disk driver asks for blocks as fast as it can, faster than decoding.
TEST_F(SoundtrackTest, PlaybackStartsWithTheFirstFramesWhileDecodingHasJustBegun)
{
    std::vector<int16_t> pcm;
    for (int second = 0; second < 20; ++second)
        AppendTone(pcm, 2, 44100, 44100, 300.0 + 53.0 * second, 2000.0 - 41.0 * second, 0.6);
    const std::string path = dir.File("twenty.mp3");
    ASSERT_TRUE(WriteMp3(path, pcm, 44100, 2));
    std::vector<int16_t> decoded;
    ASSERT_TRUE(DecodeMp3File(path.c_str(), decoded));

    const std::string output = dir.File("started.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    MessageRecorder recorder;
    const size_t checkedFrames = 44100;
    {
        Soundtrack sound;
        sound.SoundInit(nullptr);
        sound.SoundLoad(path.c_str()); // as the program does: no wait between loading and playing
        sound.SoundPlay(0.0);
        // What the paused device wrote until then is silence, as much as the
        // machine's load allowed: the checked frames come after it.
        std::error_code error;
        const size_t silentFrames = static_cast<size_t>(std::filesystem::file_size(output, error)) / 4;
        WaitForDiskAudio(output, silentFrames + checkedFrames + 16384 * 4);
    }
    EXPECT_TRUE(recorder.messages.empty());

    std::vector<int16_t> played = ReadPcmFile(output);
    DropLeadingSilentBuffers(played);
    ASSERT_GE(played.size() / 2, checkedFrames);
    const auto mismatch = std::mismatch(decoded.begin(), decoded.begin() + checkedFrames * 2, played.begin());
    EXPECT_TRUE(mismatch.first == decoded.begin() + checkedFrames * 2)
        << "sample " << (mismatch.second - played.begin()) << " of the first " << checkedFrames * 2;
}

// With the dummy driver the callback runs at the pace of real playback; the
// spectrum follows what is heard, never what the callback has merely written.
TEST_F(SoundtrackTest, LiveSpectrumFollowsPlaybackInRealTime)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::string path = ToneFile("change.mp3", {7, 30});
    MessageRecorder recorder;
    Soundtrack sound;
    sound.SoundInit(nullptr);
    sound.SoundLoad(path.c_str());
    Spectrum before;
    EXPECT_EQ(sound.SoundGetFFT(before.bins), kSoundRequestFailed);
    EXPECT_TRUE(before.Untouched()) << "nothing plays yet";

    const auto start = std::chrono::steady_clock::now();
    sound.SoundPlay(0.5); // the tone changes half a second in
    double heardOld = -1.0, heardNew = -1.0;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(5) && heardNew < 0.0) {
        Spectrum s;
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (sound.SoundGetFFT(s.bins) == 4096u) {
            if (heardOld < 0.0 && s.bins[7] > 0.9f && s.bins[30] < 0.01f)
                heardOld = elapsed;
            if (s.bins[30] > 0.9f && s.bins[7] < 0.01f)
                heardNew = elapsed;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(recorder.messages.empty());
    ASSERT_GE(heardOld, 0.0) << "the first tone was never heard";
    ASSERT_GE(heardNew, 0.0) << "the second tone was never heard";
    // Heard no sooner than half a second of playback, less a window's length.
    EXPECT_GT(heardNew, 0.45);
}

TEST_F(SoundtrackTest, FailuresShowTheirMessagesInOrderAndTheSpectrumStaysUntouched)
{
    const std::string good = ToneFile("tone.mp3", {30});
    std::ofstream(dir.File("text.mp3")) << "not a soundtrack\n";
    // The disk driver writes its sound to this file, which cannot be made.
    setenv("SDL_DISKAUDIOFILE", dir.File("no-such-folder/sound.raw").c_str(), 1);
    // Sound servers that are not there.
    setenv("PULSE_SERVER", ("unix:" + dir.File("no-pulse-server")).c_str(), 1);
    setenv("PIPEWIRE_REMOTE", dir.File("no-pipewire-server").c_str(), 1);
    const struct {
        const char *driver;
        std::string path;
        std::vector<std::string> messages;
        // A device that does not open also says why on standard error, naming the driver.
        const char *reasonNames;
    } cases[] = {
        {"dummy",
         dir.File("missing.mp3"),
         {"BASS error, file not found?", "BASS error, can not play stream?"},
         nullptr},
        {"dummy",
         dir.File("text.mp3"),
         {"BASS error, file not found?", "BASS error, can not play stream?"},
         nullptr},
        // No sound card: the device cannot open; the presentation goes on silent.
        {"no-such-driver", good, {"BASS error", "BASS error, can not play stream?"}, "no-such-driver"},
        {"no-such-driver",
         dir.File("missing.mp3"),
         {"BASS error", "BASS error, file not found?", "BASS error, can not play stream?"},
         "no-such-driver"},
        {"disk", good, {"BASS error", "BASS error, can not play stream?"}, "disk sound driver"},
        {"pulseaudio", good, {"BASS error", "BASS error, can not play stream?"}, "PulseAudio: "},
        {"pipewire", good, {"BASS error", "BASS error, can not play stream?"}, "PipeWire: "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.driver + (" " + c.path));
        setenv("SDL_AUDIODRIVER", c.driver, 1);
        MessageRecorder recorder;
        Soundtrack sound;
        sound.SoundInit(nullptr);
        sound.SoundLoad(c.path.c_str());
        sound.SoundPlay(0.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Spectrum s;
        EXPECT_EQ(sound.SoundGetFFT(s.bins), kSoundRequestFailed);
        EXPECT_TRUE(s.Untouched());
        std::vector<std::string> boxes;
        std::vector<std::string> notices;
        for (const auto &m : recorder.messages)
            (m.caption == "BASS" ? boxes : notices).push_back(m.text);
        EXPECT_EQ(boxes, c.messages);
        if (c.reasonNames) {
            ASSERT_EQ(notices.size(), 1u);
            EXPECT_EQ(notices[0].rfind("no sound: ", 0), 0u) << notices[0];
            EXPECT_NE(notices[0].find(c.reasonNames), std::string::npos) << notices[0];
            EXPECT_EQ(recorder.messages[0].text, notices[0]) << "the reason comes before the box";
        } else {
            EXPECT_TRUE(notices.empty());
        }
    }
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("PULSE_SERVER");
    unsetenv("PIPEWIRE_REMOTE");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

// A soundtrack that ends before the presentation is said once, with its
// length, when decoding reaches its end; one that lasts is not mentioned.
TEST_F(SoundtrackTest, SoundtrackShorterThanThePresentationIsReported)
{
    std::vector<int16_t> whole; // the presentation's length, small and quick to encode
    AppendTone(whole, 1, 8000, 225 * 8000, 440.0, 0.0, 0.5);
    const std::string wholeFile = dir.File("whole.mp3");
    ASSERT_TRUE(WriteMp3(wholeFile, whole, 8000, 1, 32));
    const std::string shortFile = ToneFile("short.mp3", {4, 8, 12});
    const struct {
        std::string path;
        std::string said;
    } cases[] = {
        {shortFile, shortFile + ": the soundtrack decodes to 3.0 s of sound, not the presentation's 225 s; "
                                "the rest is silent\n"},
        {wholeFile, ""},
    };
    for (const auto &c : cases) {
        testing::internal::CaptureStderr();
        Soundtrack sound(&clock);
        sound.SoundInit(nullptr);
        sound.SoundLoad(c.path.c_str());
        sound.SoundPlay(0.0);
        sound.WaitUntilDecoded();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
    }
}

// In a fixed-step run no device is opened, so a missing sound card is no failure.
TEST_F(SoundtrackTest, FixedStepRunOpensNoDevice)
{
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    MessageRecorder recorder;
    const Spectrum s = FixedStepSpectrum(ToneFile("tone.mp3", {4}), 0.0, 3);
    EXPECT_TRUE(recorder.messages.empty());
    EXPECT_NEAR(s.bins[4], 1.0f, 0.05f);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

TEST_F(SoundtrackTest, MonoAt22050HzPlaysAt44100HzStereo)
{
    std::vector<int16_t> pcm;
    AppendTone(pcm, 1, 22050, 22050, BinCentre(25), 0.0, 0.98);
    const std::string path = dir.File("mono.mp3");
    ASSERT_TRUE(WriteMp3(path, pcm, 22050, 1, 128));
    // Bin 25 of a 44100 Hz spectrum: right only if the audio was resampled to 44100 Hz.
    const Spectrum s = FixedStepSpectrum(path, 0.0, 5);
    // libmpg123's resampler is simple: it loses a little of the level.
    EXPECT_NEAR(s.bins[25], 1.0f, 0.1f);
    EXPECT_EQ(std::max_element(s.bins, s.bins + 512) - s.bins, 25);
    EXPECT_LT(s.bins[50], 0.01f);
    EXPECT_LT(s.bins[12], 0.01f);
}
} // namespace
