#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "capture/writer.h"
#include "media_probe.h"
#include "support/temp_dir.h"
#include "tone_mp3.h"

extern char **environ;

namespace fs = std::filesystem;

namespace {
// The program as users run it, in a directory of its own whose data/ holds
// the build's media set and a soundtrack of the test's making.
class CaptureRunTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::is_directory(directory));
        fs::create_directories(directory + "/data");
        std::error_code error;
        for (const auto &entry : fs::directory_iterator(QUILLANE_DATA_DIR, error))
            fs::create_symlink(entry.path(), directory + "/data/" + entry.path().filename().string());
        fs::remove(directory + "/data/morvane.mp3");
        // Under the sanitizers the program unloads Mesa's driver before it exits,
        // and the leak checker then finds the driver's own allocations under an
        // unknown module, which no suppression can name. Memory errors are still
        // checked in the program; the writer's leaks are checked in-process.
        if (const char *asan = std::getenv("ASAN_OPTIONS"))
            setenv("ASAN_OPTIONS", (std::string(asan) + ":detect_leaks=0").c_str(), 1);
    }

    // A soundtrack: silence, then a loud tone from onsetSample to the end.
    void WriteSoundtrack(double seconds, int64_t onsetSample, double frequency)
    {
        const auto samples = static_cast<int64_t>(seconds * 44100.0);
        ASSERT_TRUE(WriteMp3(directory + "/data/morvane.mp3",
                             ToneAfterSilence(samples, onsetSample, frequency, 0.9)));
    }

    CommandResult Quillane(const std::string &arguments)
    {
        return RunCommand(ShellQuote(QUILLANE_BINARY) + " -C " + ShellQuote(directory) + " " + arguments);
    }

    // A whole-length capture at 30 fps started in the background, its
    // standard error going to log; the child's pid, or 0.
    pid_t StartCapture(const std::string &path, const std::string &log)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        const std::string binary = QUILLANE_BINARY;
        std::vector<std::string> args = {binary,  "-C", directory, "--capture", path,
                                         "--fps", "30", "--size",  "320x240"};
        std::vector<char *> argv;
        for (std::string &arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid_t child = 0;
        if (posix_spawn(&child, binary.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            child = 0;
        posix_spawn_file_actions_destroy(&actions);
        return child;
    }

    // Waits (two minutes at most) until the log shows a tenth of the presentation captured.
    static void WaitForATenth(const std::string &log)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (ReadText(log).find("capture 10%") == std::string::npos &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    static std::string ReadText(const std::string &path)
    {
        std::ifstream in(path);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    TempDir temp;
    const std::string directory = temp.path.string();
};

double MeanFrameDifference(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b, int width,
                           int height)
{
    return MeanDifference(a, b, width, 0, 0, width, height);
}
} // namespace

TEST_F(CaptureRunTest, ShortCaptureHasEveryFrameAndSoundAsLongAsThePicture)
{
    WriteSoundtrack(5.0, 22050, 440.0);
    struct Case {
        std::string arguments;
        int width, height;
        const char *rate;
        int64_t numerator, denominator, frames;
    };
    const Case cases[] = {
        {"--fps 10 --duration 2", 800, 600, "10/1", 10, 1, 20},
        {"--fps 30000/1001 --duration 1 --size 1920x1080", 1920, 1080, "30000/1001", 30000, 1001, 30},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments);
        const std::string path = directory + "/capture.mp4";
        const CommandResult run = Quillane("--capture " + ShellQuote(path) + " " + c.arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, path + "\n"); // the file is named in the output

        auto video = ProbeStream(path, "v:0");
        EXPECT_EQ(video["codec_name"], "h264");
        EXPECT_EQ(video["pix_fmt"], "yuv420p");
        EXPECT_EQ(video["width"], std::to_string(c.width));
        EXPECT_EQ(video["height"], std::to_string(c.height));
        EXPECT_EQ(video["r_frame_rate"], c.rate);
        EXPECT_EQ(video["nb_read_frames"], std::to_string(c.frames));
        EXPECT_EQ(std::stod(video["start_time"]), 0.0);

        auto audio = ProbeStream(path, "a:0");
        EXPECT_EQ(audio["codec_name"], "aac");
        EXPECT_EQ(std::stod(audio["start_time"]), 0.0);
        EXPECT_EQ(audio["duration_ts"],
                  std::to_string(SamplesForFrames(c.frames, c.numerator, c.denominator)));
        EXPECT_NEAR(std::stod(audio["duration"]), std::stod(video["duration"]), 0.5 / 44100.0);

        if (c.width * 3 != c.height * 4) {
            // Pillarboxed: black bars beside a 4:3 picture (a pixel of margin for chroma).
            const std::vector<uint8_t> frame = DecodeFrame(path, c.frames - 1, "", c.width, c.height);
            ASSERT_FALSE(frame.empty());
            const int bar = (c.width - c.height * 4 / 3) / 2;
            EXPECT_LE(MaxValue(frame, c.width, 0, 0, bar - 2, c.height), 20);
            EXPECT_LE(MaxValue(frame, c.width, c.width - bar + 2, 0, bar - 2, c.height), 20);
            EXPECT_GT(MaxValue(frame, c.width, bar + 2, 0, c.width - 2 * bar - 4, c.height), 60);
        }
        fs::remove(path);
    }
}

// A tone at spectrum entry 30 switched on so that the spectrum of the frame
// at 3.0 s is the first to hear it: the opening's logo jumps in that frame
// and not before, and the video's sound has the tone from its own sample;
// so too in a capture that begins later, at its frame and sample of 3.0 s.
TEST_F(CaptureRunTest, LogoJumpsWithTheToneInTheFrameOfItsTime)
{
    constexpr int kFps = 10;
    constexpr int kJumpPass = 30;
    constexpr int64_t kOnset = kJumpPass * 44100 / kFps - 1024; // the spectrum sees 1024 samples
    WriteSoundtrack(6.0, kOnset, 30.0 * 44100.0 / 1024.0);
    for (const int startPass : {0, 12}) {
        SCOPED_TRACE("--start " + std::to_string(startPass / kFps) + "." + std::to_string(startPass % kFps));
        const int jumpFrame = kJumpPass - startPass;
        const std::string path = directory + "/sync.mp4";
        const CommandResult run = Quillane("--capture " + ShellQuote(path) + " --fps 10 --duration " +
                                           std::to_string(3.5 - startPass / 10.0) + " --start " +
                                           std::to_string(startPass / 10.0) + " --size 320x240");
        ASSERT_EQ(run.status, 0) << run.err;

        const std::vector<int16_t> sound = DecodeAudioMono(path);
        EXPECT_NEAR(FirstLoudSample(sound, static_cast<int>(0.3 * 0.9 * 32767)),
                    kOnset - startPass * 44100 / kFps, 88); // within 2 ms

        const auto frames = DecodeFrames(path, jumpFrame + 3, 320, 240);
        ASSERT_EQ(frames.size(), size_t(jumpFrame + 3));
        std::vector<double> change(frames.size(), 0.0); // change[k]: from frame k - 1 to frame k
        for (size_t k = 1; k < frames.size(); ++k)
            change[k] = MeanFrameDifference(frames[k - 1], frames[k], 320, 240);
        double before = 0.0;
        for (int k = 1; k < jumpFrame; ++k)
            before = std::max(before, change[k]);
        EXPECT_GT(change[jumpFrame], 1.0) << "the logo does not jump at 3.0 s";
        EXPECT_GT(change[jumpFrame], 3.0 * before) << "the picture moved as much before the tone";
        fs::remove(path);
    }
}

TEST_F(CaptureRunTest, InterruptionLeavesAFileWithEveryFrameWritten)
{
    WriteSoundtrack(3.0, 0, 440.0);
    // Ctrl+C, a kill, and a terminal closed or an ssh session dropped.
    const std::pair<int, const char *> signals[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};
    for (const auto &[signal, name] : signals) {
        SCOPED_TRACE(name);
        const std::string path = directory + "/interrupted.mp4";
        const std::string log = directory + "/capture.log";
        const pid_t child = StartCapture(path, log);
        ASSERT_GT(child, 0);
        WaitForATenth(log);
        kill(child, signal);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        const std::string text = ReadText(log);
        ASSERT_TRUE(WIFEXITED(status)) << text;
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal) << text;
        EXPECT_NE(text.find(std::string("interrupted by ") + name), std::string::npos) << text;

        const size_t said = text.find("holds the ");
        ASSERT_NE(said, std::string::npos) << text;
        const int64_t frames = std::atoll(text.c_str() + said + 10);
        EXPECT_GE(frames, 675);
        EXPECT_LT(frames, 6750);
        auto video = ProbeStream(path, "v:0");
        EXPECT_EQ(video["nb_read_frames"], std::to_string(frames));
        EXPECT_EQ(ProbeStream(path, "a:0")["duration_ts"], std::to_string(SamplesForFrames(frames, 30, 1)));
        fs::remove(path);
    }
}

// Progress piped into a program that stops reading (`| head -1`): the capture
// ends as on Ctrl+C, with a file that plays, and writing to the closed pipe
// does not end the process first.
TEST_F(CaptureRunTest, ClosedProgressPipeEndsTheCaptureWithAPlayableFile)
{
    WriteSoundtrack(3.0, 0, 440.0);
    const std::string path = directory + "/piped.mp4";
    const CommandResult run = RunCommand("{ " + ShellQuote(QUILLANE_BINARY) + " -C " + ShellQuote(directory) +
                                         " --capture " + ShellQuote(path) +
                                         " --fps 30 --size 320x240 2>&1; echo $? >" +
                                         ShellQuote(directory + "/status") + "; } | head -1");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadText(directory + "/status"), std::to_string(128 + SIGPIPE) + "\n") << run.out;
    // The pipe closed after the first line, at the latest at a tenth of the way.
    const int frames = std::atoi(ProbeStream(path, "v:0")["nb_read_frames"].c_str());
    EXPECT_GE(frames, 1);
    EXPECT_LT(frames, 6750);
}

// Killed outright, the capture leaves the file the name held as it was: never
// a cut-off video that does not play.
TEST_F(CaptureRunTest, KilledCaptureLeavesTheNameAsItWas)
{
    WriteSoundtrack(3.0, 0, 440.0);
    const std::string path = directory + "/kept.mp4";
    std::ofstream(path) << "an older file";
    const std::string log = directory + "/capture.log";
    const pid_t child = StartCapture(path, log);
    ASSERT_GT(child, 0);
    WaitForATenth(log);
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(ReadText(path), "an older file");
}

TEST_F(CaptureRunTest, UnwritableFileOrFullDiskFailsAndLeavesNoFile)
{
    WriteSoundtrack(3.0, 0, 440.0);
    struct Case {
        std::string limit; // shell set-up before the run
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {"", directory + "/missing/out.mp4", "cannot write " + directory + "/missing/out.mp4"},
        // The file may grow to 64 KiB: the disk fills in mid-capture.
        {"ulimit -f 64; trap '' XFSZ; ", directory + "/full.mp4", "cannot write " + directory + "/full.mp4"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const CommandResult run =
            RunCommand(c.limit + ShellQuote(QUILLANE_BINARY) + " -C " + ShellQuote(directory) +
                       " --capture " + ShellQuote(c.path) + " --fps 10 --duration 10");
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(fs::exists(c.path));
    }
}

// The same moments rendered at other sizes are the 800x600 picture scaled,
// quadrants included, with black bars where the aspect differs; so are
// frames rendered at 800x600 and scaled up to the display.
TEST_F(CaptureRunTest, OtherSizesShowTheSamePictureScaled)
{
    WriteSoundtrack(3.0, 0, 440.0);
    const char *times[] = {"005.000.png", "058.000.png"}; // the opening; a four-quadrant window
    const auto shoot = [&](const std::string &size, const std::string &render) {
        const std::string shots = directory + "/shots-" + size + "-" + render;
        const CommandResult run = Quillane("--shots " + ShellQuote(shots) + " --at 5,58 --fps 2 --size " +
                                           size + " --render-size " + render);
        EXPECT_EQ(run.status, 0) << run.err;
        return shots;
    };
    const std::string reference = shoot("800x600", "native");
    struct Case {
        std::string size;
        int width, height;
        std::string render; // rendered at that size and scaled up, or natively
    };
    for (const Case &c : {Case{"1600x1200", 1600, 1200, "native"}, Case{"1920x1080", 1920, 1080, "native"},
                          Case{"1024x768", 1024, 768, "native"}, Case{"1920x1080", 1920, 1080, "800x600"}}) {
        SCOPED_TRACE(c.size + " rendering " + c.render);
        const std::string shots = shoot(c.size, c.render);
        const int pictureWidth = std::min(c.width, c.height * 4 / 3);
        const int pictureHeight = pictureWidth * 3 / 4;
        const int barX = (c.width - pictureWidth) / 2;
        const int barY = (c.height - pictureHeight) / 2;
        const std::string toDesign = "crop=" + std::to_string(pictureWidth) + ":" +
                                     std::to_string(pictureHeight) + ":" + std::to_string(barX) + ":" +
                                     std::to_string(barY) + ",scale=800:600:flags=area";
        for (const char *time : times) {
            SCOPED_TRACE(time);
            const std::vector<uint8_t> expected = DecodeFrame(reference + "/" + time, 0, "", 800, 600);
            const std::vector<uint8_t> scaled = DecodeFrame(shots + "/" + time, 0, toDesign, 800, 600);
            ASSERT_FALSE(expected.empty());
            ASSERT_FALSE(scaled.empty());
            // Quarter by quarter: each quadrant window fills its own quarter.
            for (int q = 0; q < 4; ++q)
                EXPECT_LT(MeanDifference(expected, scaled, 800, (q % 2) * 400, (q / 2) * 300, 400, 300), 6.0)
                    << "quarter " << q;
            if (barX > 0) {
                const std::vector<uint8_t> full = DecodeFrame(shots + "/" + time, 0, "", c.width, c.height);
                ASSERT_FALSE(full.empty());
                EXPECT_EQ(MaxValue(full, c.width, 0, 0, barX, c.height), 0);
                EXPECT_EQ(MaxValue(full, c.width, barX + pictureWidth, 0, barX, c.height), 0);
            }
        }
    }
}

// The program reads its media after opening what it writes: an output that is
// one of them (by a link, a hard link or its own name) would be destroyed
// before it is read, so it is refused and left whole.
TEST_F(CaptureRunTest, OutputThatIsAMediaFileIsRefusedAndLeftWhole)
{
    WriteSoundtrack(3.0, 0, 440.0);
    const std::string soundtrack = directory + "/data/morvane.mp3";
    const std::string before = ReadText(soundtrack);
    fs::create_symlink("data/morvane.mp3", directory + "/linked.mp4");
    fs::create_hard_link(soundtrack, directory + "/hard.mkv");
    for (const std::string arguments :
         {"--capture linked.mp4 --duration 1", "--capture hard.mkv --duration 1",
          "--windowed --frame-log data/morvane.mp3"}) {
        SCOPED_TRACE(arguments);
        const CommandResult run = Quillane(arguments);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find("a file the presentation reads"), std::string::npos) << run.err;
        EXPECT_EQ(ReadText(soundtrack), before);
    }
}

// The container is the one the name asks for.
TEST_F(CaptureRunTest, ContainerFollowsTheFileName)
{
    WriteSoundtrack(3.0, 0, 440.0);
    const std::pair<std::string, std::string> cases[] = {{"clip.mkv", "matroska,webm"},
                                                          {"clip.MOV", "mov,mp4,m4a,3gp,3g2,mj2"}};
    for (const auto &[name, format] : cases) {
        SCOPED_TRACE(name);
        const std::string path = directory + "/" + name;
        const CommandResult run = Quillane("--capture " + ShellQuote(path) + " --fps 10 --duration 1");
        ASSERT_EQ(run.status, 0) << run.err;
        const CommandResult probe =
            RunCommand("ffprobe -v error -show_entries format=format_name -of default=nw=1:nk=1 " +
                       ShellQuote(path));
        EXPECT_EQ(probe.out, format + "\n");
        EXPECT_EQ(ProbeStream(path, "v:0")["nb_read_frames"], "10");
        EXPECT_EQ(ProbeStream(path, "a:0")["codec_name"], "aac");
    }
}

// Frame shots into a disk that fills: no cut-off picture under a shot's
// name, and the system's reason in the message with the file. A small
// memory file system in a mount namespace of the run's own is a real full
// disk; where namespaces are not allowed, a file size limit stands in.
TEST_F(CaptureRunTest, ShotsIntoAFullDiskSayWhyAndLeaveNoBrokenPicture)
{
    WriteSoundtrack(3.0, 0, 440.0);
    const std::string shots = directory + "/full";
    fs::create_directories(shots);
    const std::string run = ShellQuote(QUILLANE_BINARY) + " -C " + ShellQuote(directory) + " --shots " +
                            ShellQuote(shots) + " --at 1,2,3 --fps 2";
    const bool namespaces = RunCommand("unshare -rm true").status == 0;
    const std::string reason = namespaces ? "No space left on device" : "File too large";
    const CommandResult shot =
        namespaces ? RunCommand("unshare -rm sh -c " +
                                ShellQuote("mount -t tmpfs -o size=300k none " + ShellQuote(shots) + " && " +
                                           "head -c 200000 /dev/zero >" + ShellQuote(shots + "/filler") +
                                           " && " + run + "; status=$?; ls -a " + ShellQuote(shots) +
                                           "; exit $status"))
                   : RunCommand("ulimit -f 64; trap '' XFSZ; " + run + "; status=$?; ls -a " +
                                ShellQuote(shots) + "; exit $status");
    EXPECT_EQ(shot.status, 1) << shot.err;
    EXPECT_NE(shot.err.find("cannot write " + shots + "/00"), std::string::npos) << shot.err;
    EXPECT_NE(shot.err.find(".png: " + reason), std::string::npos) << shot.err;
    // What the full disk held when the run ended: no shot, nothing half-written.
    EXPECT_EQ(shot.out.find(".png"), std::string::npos) << shot.out;
}

// A soundtrack cut short is said once, even in a capture, which decodes it twice.
TEST_F(CaptureRunTest, ShortSoundtrackIsReportedOnce)
{
    WriteSoundtrack(2.0, 0, 440.0);
    const CommandResult run = Quillane("--capture " + ShellQuote(directory + "/short.mp4") +
                                       " --fps 10 --duration 3 --size 320x240");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string said = "data/morvane.mp3: the soundtrack decodes to 2.0 s of sound, not the "
                             "presentation's 225 s; the rest is silent";
    const size_t first = run.err.find(said);
    EXPECT_NE(first, std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(said, first + 1), std::string::npos) << run.err;
}

// A folder without media: each missing file is named once, though the media
// set loads two of them twice.
TEST_F(CaptureRunTest, EmptyMediaFolderNamesEachFileOnce)
{
    const std::string empty = directory + "/empty";
    fs::create_directories(empty + "/data");
    const CommandResult run =
        RunCommand(ShellQuote(QUILLANE_BINARY) + " -C " + ShellQuote(empty) + " --shots shots --at 0");
    ASSERT_EQ(run.status, 0) << run.err;
    std::error_code error;
    int files = 0;
    for (const auto &entry : fs::directory_iterator(QUILLANE_DATA_DIR, error)) {
        const std::string name = "data/" + entry.path().filename().string() + ":";
        if (name == "data/morvane.mp3:")
            continue; // the soundtrack's messages have their own caption
        SCOPED_TRACE(name);
        const size_t first = run.err.find(name);
        EXPECT_NE(first, std::string::npos) << run.err;
        EXPECT_EQ(run.err.find(name, first + 1), std::string::npos) << run.err;
        ++files;
    }
    EXPECT_EQ(files, 35);
}
