/*
 * Exercises the video writer and its helpers end to end. Frames built in memory as bottom-up RGB
 * go through VideoWriter, and the file is read back with the probe and decode helpers to check
 * rate, frame count, orientation, colour and the sound's length. Other tests cover
 * SamplesForFrames, failures at open, on write and at the final rename, and the temporary
 * .partial- file. CaptureSink is tested too, with a real GL window because it reads its frames
 * from the GL.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <GL/gl.h>

#include "capture/sink.h"
#include "capture/writer.h"
#include "media_probe.h"
#include "platform/glwindow.h"
#include "support/temp_dir.h"
#include "tone_mp3.h"

namespace {
// Both sides are even, as a yuv420p video needs.
constexpr int kWidth = 64;
constexpr int kHeight = 48;

// RGB rows bottom-up, as the GL reads them: the bottom half one colour, the top another.
std::vector<uint8_t> TwoToneFrame(const uint8_t top[3], const uint8_t bottom[3])
{
    // Three bytes a pixel: 64 * 48 * 3 = 9216 bytes.
    std::vector<uint8_t> frame(kWidth * kHeight * 3);
    // y counts from the bottom row, so rows 0 to 23 take the bottom colour and rows 24 to 47 the
    // top one.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < 3; ++c)
                frame[(y * kWidth + x) * 3 + c] = y < kHeight / 2 ? bottom[c] : top[c];
    return frame;
}

class VideoWriterTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(std::filesystem::is_directory(directory)); }

    // Only path, size and rate are set; every other field keeps its default, so a test that needs
    // another pixel layout sets it afterwards.
    VideoSettings Settings(const std::string &name, int64_t numerator, int64_t denominator)
    {
        VideoSettings settings;
        settings.path = directory + "/" + name;
        settings.width = kWidth;
        settings.height = kHeight;
        settings.fpsNumerator = numerator;
        settings.fpsDenominator = denominator;
        return settings;
    }

    // temp must stay declared before directory: members initialise in declaration order, and
    // directory reads temp.path.
    TempDir temp;
    const std::string directory = temp.path.string();
};
} // namespace

// The cases fit frames * 44100 * denominator / numerator rounded to the nearest sample. 1 frame at
// 60000/1001 is 735.7, so 736; 3 frames at 30000/1001 is 4414.4, so 4414; 7 frames at 24 is
// 12862.5, which rounds up to 12863.
TEST(SamplesForFramesTest, IsThePictureLengthToTheNearestSample)
{
    struct Case {
        int64_t frames, numerator, denominator, samples;
    };
    for (const Case &c : {Case{0, 60, 1, 0}, Case{60, 60, 1, 44100}, Case{13500, 60, 1, 9922500},
                          Case{1, 60000, 1001, 736}, Case{3, 30000, 1001, 4414}, Case{7, 24, 1, 12863}})
        EXPECT_EQ(SamplesForFrames(c.frames, c.numerator, c.denominator), c.samples)
            << c.frames << " frames at " << c.numerator << "/" << c.denominator;
}

// The picture at the asked rate with every frame, the sound from 0 exactly as
// long as the picture, and a sound event at its own sample.
TEST_F(VideoWriterTest, PictureAndSoundShareOneTimeline)
{
    struct Case {
        int64_t numerator, denominator;
        int frames;
        const char *rate;
    };
    for (const Case &c : {Case{10, 1, 25, "10/1"}, Case{30000, 1001, 31, "30000/1001"}}) {
        SCOPED_TRACE(c.rate);
        VideoWriter writer(Settings(std::string("timeline") + std::to_string(c.numerator) + ".mp4",
                                    c.numerator, c.denominator));
        ASSERT_TRUE(writer.Ok()) << writer.Error();
        // For 10/1, 25 frames are 2.5 s, so 110250 samples and an onset at sample 55248.
        const int64_t samples = SamplesForFrames(c.frames, c.numerator, c.denominator);
        const int64_t onset = samples / 2 + 123; // off any block or frame boundary
        // The soundtrack runs on past the picture; the video's sound must not.
        writer.SetSound(ToneAfterSilence(samples + 30000, onset, 1000.0, 0.5));
        const uint8_t grey[3] = {128, 128, 128};
        const std::vector<uint8_t> frame = TwoToneFrame(grey, grey);
        for (int i = 0; i < c.frames; ++i)
            ASSERT_TRUE(writer.WriteFrame(frame.data())) << writer.Error();
        ASSERT_TRUE(writer.Finish()) << writer.Error();
        // Settings is called again only to recover the path the writer was given.
        const std::string path = Settings(std::string("timeline") + std::to_string(c.numerator) + ".mp4",
                                          c.numerator, c.denominator)
                                     .path;

        auto video = ProbeStream(path, "v:0");
        EXPECT_EQ(video["codec_name"], "h264");
        EXPECT_EQ(video["pix_fmt"], "yuv420p");
        EXPECT_EQ(video["width"], std::to_string(kWidth));
        EXPECT_EQ(video["height"], std::to_string(kHeight));
        EXPECT_EQ(video["r_frame_rate"], c.rate);
        EXPECT_EQ(video["nb_read_frames"], std::to_string(c.frames));
        EXPECT_EQ(std::stod(video["start_time"]), 0.0);

        auto audio = ProbeStream(path, "a:0");
        EXPECT_EQ(audio["codec_name"], "aac");
        EXPECT_EQ(audio["sample_rate"], "44100");
        EXPECT_EQ(audio["channels"], "2");
        EXPECT_EQ(std::stod(audio["start_time"]), 0.0);
        EXPECT_EQ(audio["time_base"], "1/44100");
        EXPECT_EQ(audio["duration_ts"], std::to_string(samples));
        // Both streams must end within half a sample of each other.
        EXPECT_NEAR(std::stod(audio["duration"]), std::stod(video["duration"]), 0.5 / 44100.0);

        const std::vector<int16_t> decoded = DecodeAudioMono(path);
        // A decoder may keep the padding of the last AAC block (under 1024 samples).
        EXPECT_GE(static_cast<int64_t>(decoded.size()), samples);
        EXPECT_LT(static_cast<int64_t>(decoded.size()), samples + 1024);
        // The threshold is a quarter of the tone's 0.5 amplitude, and the first loud sample must
        // land within 24 samples of the onset.
        EXPECT_NEAR(FirstLoudSample(decoded, 0.25 * 0.5 * 32767), onset, 24);
    }
}

TEST_F(VideoWriterTest, PictureIsUprightWithItsColours)
{
    const VideoSettings settings = Settings("upright.mp4", 25, 1);
    VideoWriter writer(settings);
    ASSERT_TRUE(writer.Ok()) << writer.Error();
    const uint8_t red[3] = {220, 30, 30};
    const uint8_t blue[3] = {30, 30, 220};
    const std::vector<uint8_t> frame = TwoToneFrame(red, blue);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(writer.WriteFrame(frame.data()));
    ASSERT_TRUE(writer.Finish()) << writer.Error();

    // Frame 2 is the middle one of the five.
    const std::vector<uint8_t> decoded = DecodeFrame(settings.path, 2, "", kWidth, kHeight);
    ASSERT_EQ(decoded.size(), size_t{kWidth * kHeight * 3});
    // Rows come back top first: red on top, blue below, within coding error.
    for (int c = 0; c < 3; ++c) {
        // Row 4 of the decoded, top-first image lies in the half that TwoToneFrame filled with the
        // top colour, so a flipped picture would show blue here.
        EXPECT_NEAR(decoded[(4 * kWidth + 8) * 3 + c], red[c], 12) << "top, channel " << c;
        EXPECT_NEAR(decoded[((kHeight - 4) * kWidth + 8) * 3 + c], blue[c], 12) << "bottom, channel " << c;
    }
}

TEST_F(VideoWriterTest, SoundShorterThanThePictureEndsInSilence)
{
    const VideoSettings settings = Settings("short.mp4", 10, 1);
    VideoWriter writer(settings);
    ASSERT_TRUE(writer.Ok()) << writer.Error();
    writer.SetSound(ToneAfterSilence(22050, 0, 500.0, 0.5)); // half a second of tone
    const uint8_t grey[3] = {90, 90, 90};
    const std::vector<uint8_t> frame = TwoToneFrame(grey, grey);
    for (int i = 0; i < 20; ++i) // two seconds of picture
        ASSERT_TRUE(writer.WriteFrame(frame.data()));
    ASSERT_TRUE(writer.Finish()) << writer.Error();

    // 20 frames at 10 fps are 2 s, so the half-second tone is padded with silence to 88200
    // samples.
    EXPECT_EQ(ProbeStream(settings.path, "a:0")["duration_ts"], "88200");
    const std::vector<int16_t> decoded = DecodeAudioMono(settings.path);
    ASSERT_GE(decoded.size(), size_t{88200});
    int loudAfterEnd = 0;
    // Starts 2048 samples, two 1024-sample AAC blocks, past the tone's end so that the coded tail
    // of the tone is not counted.
    for (size_t i = 22050 + 2048; i < 88200; ++i)
        loudAfterEnd = std::max(loudAfterEnd, std::abs(int(decoded[i])));
    // Anything under 64 against a 32767 peak counts as silence.
    EXPECT_LT(loudAfterEnd, 64);
}

TEST_F(VideoWriterTest, UnwritablePlacesAreClearErrors)
{
    struct Case {
        std::string path;
        bool failsAtOpen;
    };
    // A missing parent folder and a path that is itself a folder fail at open; /dev/full opens,
    // but every write to it fails for lack of space.
    for (const Case &c :
         {Case{directory + "/missing/dir/out.mp4", true}, Case{directory, true}, Case{"/dev/full", false}}) {
        SCOPED_TRACE(c.path);
        VideoSettings settings = Settings("unused.mp4", 10, 1);
        settings.path = c.path;
        VideoWriter writer(settings);
        // If /dev/full cannot be opened at all, the writer still has to name the path in its
        // error.
        if (c.failsAtOpen) {
            ASSERT_FALSE(writer.Ok());
        } else if (writer.Ok()) {
            // A full disk shows once the buffered bytes are written.
            const uint8_t grey[3] = {90, 90, 90};
            const std::vector<uint8_t> frame = TwoToneFrame(grey, grey);
            // Writes until the first failure or ten frames; all the loop's work is in its
            // condition.
            for (int i = 0; i < 10 && writer.WriteFrame(frame.data()); ++i) {
            }
            EXPECT_FALSE(writer.Finish());
        }
        EXPECT_NE(writer.Error().find(c.path), std::string::npos) << writer.Error();
    }
    // Never removed: only a regular file the writer made is its to remove.
    struct stat info {};
    EXPECT_EQ(stat("/dev/full", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    EXPECT_TRUE(std::filesystem::is_directory(directory));
}

TEST_F(VideoWriterTest, UnfinishedOrFailedFilesLeaveNothingBehind)
{
    // Every name in the directory: while writing, only the temporary file.
    const auto names = [this] {
        std::vector<std::string> found;
        for (const auto &entry : std::filesystem::directory_iterator(directory))
            found.push_back(entry.path().filename().string());
        return found;
    };
    const uint8_t grey[3] = {90, 90, 90};
    const std::vector<uint8_t> frame = TwoToneFrame(grey, grey);
    const VideoSettings dropped = Settings("dropped.mp4", 10, 1);
    {
        // Dropped without Finish: the temporary file has to disappear when the writer goes out of
        // scope.
        VideoWriter writer(dropped);
        ASSERT_TRUE(writer.WriteFrame(frame.data()));
        const std::vector<std::string> writing = names();
        ASSERT_EQ(writing.size(), 1u);
        // While writing, the file lives under the target name followed by .partial- and more,
        // never under the target name itself.
        EXPECT_EQ(writing[0].rfind("dropped.mp4.partial-", 0), 0u) << writing[0];
    }
    EXPECT_TRUE(names().empty());

    const VideoSettings abandoned = Settings("abandoned.mp4", 10, 1);
    VideoWriter writer(abandoned);
    ASSERT_TRUE(writer.WriteFrame(frame.data()));
    // After Abandon every later call fails, Error returns the given reason word for word, and the
    // temporary file is gone.
    writer.Abandon("the picture went wrong");
    EXPECT_FALSE(writer.WriteFrame(frame.data()));
    EXPECT_FALSE(writer.Finish());
    EXPECT_EQ(writer.Error(), "the picture went wrong");
    EXPECT_TRUE(names().empty());
}

// A finished video that cannot take its name (here a folder took it meanwhile;
// on Windows, a player holding the old file) is kept whole under its temporary
// name, and the error tells where.
TEST_F(VideoWriterTest, AFinishedVideoThatCannotTakeItsNameIsKept)
{
    const VideoSettings settings = Settings("blocked.mp4", 10, 1);
    VideoWriter writer(settings);
    const uint8_t grey[3] = {90, 90, 90};
    const std::vector<uint8_t> frame = TwoToneFrame(grey, grey);
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(writer.WriteFrame(frame.data())) << writer.Error();
    // A folder created at the target name after the frames are written makes the final move onto
    // that name fail.
    ASSERT_TRUE(std::filesystem::create_directory(settings.path));

    EXPECT_FALSE(writer.Finish());
    // KeptPath is where the finished but unnamed video remains; the probe below finds all 7 frames
    // in it.
    const std::string kept = writer.KeptPath();
    EXPECT_EQ(kept.rfind(settings.path + ".partial-", 0), 0u) << kept;
    EXPECT_NE(writer.Error().find("cannot write " + settings.path + ": "), std::string::npos) << writer.Error();
    EXPECT_NE(writer.Error().find(kept), std::string::npos) << writer.Error();
    EXPECT_EQ(ProbeStream(kept, "v:0")["nb_read_frames"], "7");
    // The folder that blocked the name is left empty.
    EXPECT_TRUE(std::filesystem::is_empty(settings.path));
}

// The capture sink reads each frame from the GL straight into a buffer of its
// queue and hands it to the encoder thread: past the queue's length, each
// frame whole and in its turn, in the GL's own layout.
TEST_F(VideoWriterTest, TheSinkQueuesFramesReadFromTheGL)
{
    // The 800x600 window gives the sink a GL context and a framebuffer to read; TakeFrame is asked
    // for only a 64x48 frame of it.
    GLWindow window(800, 600, 32, false, "quillane capture sink test");
    ASSERT_TRUE(window.IsWindowReady());
    VideoSettings settings = Settings("sink.mp4", 10, 1);
    // The writer is told that frames arrive as BGRA, the layout the sink reads from the GL in this
    // test.
    settings.layout = PixelLayout::Bgra;
    VideoWriter writer(settings);
    ASSERT_TRUE(writer.Ok()) << writer.Error();
    const uint32_t colours[] = {0xFFDC1E1Eu, 0xFF1EDC1Eu, 0xFF1E1EDCu, 0xFFDCDCDCu, 0xFF202020u};
    // Twice the queue's length plus three, so the queue's buffers are reused more than twice
    // before the end.
    constexpr int kFrames = CaptureSink::kQueuedFrames * 2 + 3;
    {
        int64_t reported = 0;
        // The callback keeps the latest frame count the sink reports.
        CaptureSink sink(writer, kFrames, {}, [&](int64_t frames) { reported = frames; });
        for (int n = 0; n < kFrames; ++n) {
            const uint32_t word = colours[n % 5];
            // Bits 16 to 23 of each word give red, bits 8 to 15 green and bits 0 to 7 blue; the
            // clear fills the whole window with that colour.
            glClearColor(static_cast<float>(word >> 16 & 255) / 255.0f, static_cast<float>(word >> 8 & 255) / 255.0f,
                         static_cast<float>(word & 255) / 255.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            // TakeFrame returns true until it takes the last allowed frame; that call returns
            // false and leaves the stop reason at Limit.
            EXPECT_EQ(sink.TakeFrame(kWidth, kHeight), n + 1 < kFrames) << n;
            EXPECT_EQ(reported, n + 1);
        }
        EXPECT_EQ(sink.StopReason(), CaptureSink::Stop::Limit);
        // Finish must let the queued frames reach the writer; FramesWritten is checked only after
        // it.
        ASSERT_TRUE(sink.Finish()) << writer.Error();
    }
    EXPECT_EQ(writer.FramesWritten(), kFrames);
    const std::vector<std::vector<uint8_t>> decoded = DecodeFrames(settings.path, kFrames, kWidth, kHeight);
    ASSERT_EQ(decoded.size(), static_cast<size_t>(kFrames));
    for (int n = 0; n < kFrames; ++n) {
        const uint32_t word = colours[n % 5];
        const int expected[3] = {static_cast<int>(word >> 16 & 255), static_cast<int>(word >> 8 & 255),
                                 static_cast<int>(word & 255)};
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(decoded[n][(20 * kWidth + 30) * 3 + c], expected[c], 12)
                << "frame " << n << " channel " << c;
    }
}
