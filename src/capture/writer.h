#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/glwindow.h"
#include "platform/replacing_file.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwrContext;

constexpr int kCaptureSampleRate = 44100;

struct VideoSettings {
    std::string path;
    int width = 800; // even
    int height = 600;
    int64_t fpsNumerator = 60;
    int64_t fpsDenominator = 1;
    // libx264's speed/size trade-off. Rendering takes most of both cores; the
    // fastest preset leaves it the most and keeps a full capture within the
    // presentation's own time.
    std::string x264Preset = "ultrafast";
    int crf = 18;
    // libx264's threads (0: its own choice, three or more here). One thread
    // beside the renderer's own does the same work with about half the
    // processor time of x264's frame threads on two cores.
    int threads = 1;
    PixelLayout layout = PixelLayout::Rgb; // of the frames given to WriteFrame
};

// The container a video file's name asks for, by its extension in any
// capitals: "mp4", "mov" or "matroska" (.mkv), the containers FFmpeg muxes
// H.264 with AAC into. nullptr for any other name.
const char *ContainerForPath(const std::string &path);

// Why no H.264 level allows a video of this size and rate ("" when one does):
// the largest level, 6.2, holds at most 139264 macroblocks of 16x16 a frame
// and 16711680 a second; a stream beyond them would be labelled falsely.
std::string H264LimitProblem(int width, int height, int64_t fpsNumerator, int64_t fpsDenominator);

// Samples of audio that last exactly as long as the first `frames` frames,
// to the nearest sample.
int64_t SamplesForFrames(int64_t frames, int64_t fpsNumerator, int64_t fpsDenominator);

// A video file (MP4, QuickTime or Matroska, by the name's extension) with an
// H.264 (yuv420p) picture track and an AAC sound track. Frame n is shown at
// n / fps; the sound is the given PCM (44100 Hz stereo, interleaved) from 0,
// cut or padded with silence to the length of the picture. The file is
// written under a temporary name and takes its own only when finished.
// Errors (an unwritable path, a full disk) are kept as a message; a writer
// that failed, or is destroyed unfinished, leaves nothing under the name. A
// finished file that cannot take its name stays under the temporary one.
class VideoWriter {
  public:
    explicit VideoWriter(const VideoSettings &settings);
    ~VideoWriter();
    VideoWriter(const VideoWriter &) = delete;
    VideoWriter &operator=(const VideoWriter &) = delete;

    bool Ok() const { return error.empty(); }
    const std::string &Error() const { return error; }

    // The sound track's PCM; set before the first frame (silence otherwise).
    void SetSound(std::vector<int16_t> pcm);

    // The next frame: rows bottom-up in the settings' layout, tightly packed.
    // With it goes the sound up to the frame's end.
    bool WriteFrame(const uint8_t *pixelsBottomUp);

    // Gives the file up: Finish then fails with this message and removes it.
    void Abandon(const std::string &why) { Fail(why, 0); }

    // Flushes both encoders and completes the file. False on any error.
    bool Finish();

    // The complete video left under its temporary name when Finish could not
    // give it its own (Error() names it too); empty otherwise.
    const std::string &KeptPath() const { return keptPath; }

    int64_t FramesWritten() const { return frames; }
    int Width() const { return settings.width; }
    int Height() const { return settings.height; }

  private:
    bool Open();
    bool Fail(const std::string &what, int code);
    bool EncodeVideo(AVFrame *frame);
    bool EncodeAudio(AVFrame *frame);
    bool WriteSoundUpTo(int64_t sampleEnd, bool last);
    bool Drain(AVCodecContext *codec, AVStream *stream);
    void Close();

    VideoSettings settings;
    std::unique_ptr<ReplacingFile> file;
    std::string error;
    std::string keptPath;
    std::vector<int16_t> pcm;
    AVFormatContext *format = nullptr;
    AVCodecContext *video = nullptr;
    AVCodecContext *audio = nullptr;
    AVStream *videoStream = nullptr;
    AVStream *audioStream = nullptr;
    AVFrame *picture = nullptr;
    AVFrame *sound = nullptr;
    AVPacket *packet = nullptr;
    SwrContext *converter = nullptr;
    int64_t frames = 0;
    int64_t samples = 0; // sound samples (per channel) sent to the encoder
    bool finished = false;
};
