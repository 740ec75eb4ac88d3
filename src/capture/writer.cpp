/*
 * Encodes rendered frames and a PCM soundtrack into an H.264 and AAC file through FFmpeg. The
 * constructor runs Open, which checks the name and size, then sets up a ReplacingFile, the muxer,
 * both encoders, two reusable frames, a packet and a sample converter, and writes the header. Any
 * failure keeps a message in error, after which WriteFrame and Finish do no encoding. WriteFrame
 * converts and sends each picture, then sends the sound up to the same instant, so the two tracks
 * interleave as they go. Finish sends the short last sound block, flushes both encoders, writes
 * the trailer and commits the file; Close frees whatever exists, in any state.
 */
#include "capture/writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "capture/colour.h"
#include "platform/host.h"

namespace {
// FFmpeg's text for a negative error code.
std::string AvError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}
} // namespace

// Only ASCII letters are lowered, so ".MP4" and ".Mp4" both match; a name without an extension
// gives nullptr.
const char *ContainerForPath(const std::string &path)
{
    std::string extension = Utf8Path(PathFromUtf8(path).extension());
    for (char &c : extension)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (extension == ".mp4")
        return "mp4";
    if (extension == ".mov")
        return "mov";
    if (extension == ".mkv")
        return "matroska";
    return nullptr;
}

// Each side is rounded up to whole 16-pixel macroblocks: 1920x1080 is 120 x 68 = 8160 a frame, or
// 489600 a second at 60 fps. The rate product is computed in long double so that fractional rates
// such as 60000/1001 stay exact enough.
std::string H264LimitProblem(int width, int height, int64_t fpsNumerator, int64_t fpsDenominator)
{
    constexpr int64_t kMaxFrameMacroblocks = 139264;
    constexpr int64_t kMaxMacroblocksPerSecond = 16711680;
    const int64_t macroblocks = int64_t{(width + 15) / 16} * ((height + 15) / 16);
    char text[200] = "";
    if (macroblocks > kMaxFrameMacroblocks)
        std::snprintf(text, sizeof text,
                      "%dx%d is larger than any H.264 level allows (at most 139264 macroblocks of 16x16 a "
                      "frame, such as 8192x4352)",
                      width, height);
    else if (static_cast<long double>(macroblocks) * fpsNumerator / fpsDenominator > kMaxMacroblocksPerSecond)
        std::snprintf(text, sizeof text,
                      "%dx%d at %.6g frames a second is more than any H.264 level allows (at most 16711680 "
                      "macroblocks of 16x16 a second)",
                      width, height, static_cast<double>(fpsNumerator) / static_cast<double>(fpsDenominator));
    return text;
}

// frames x denominator x 44100 / numerator, rounded. At 60 fps one frame is 735 samples; at
// 30000/1001 it is 1471.47, so 1471. Callers pass the running total of frames, so the rounding
// never accumulates.
int64_t SamplesForFrames(int64_t frames, int64_t fpsNumerator, int64_t fpsDenominator)
{
    const long double samples = static_cast<long double>(frames) * fpsDenominator * kCaptureSampleRate;
    return std::llroundl(samples / fpsNumerator);
}

VideoWriter::VideoWriter(const VideoSettings &videoSettings) : settings(videoSettings)
{
    Open();
}

VideoWriter::~VideoWriter()
{
    Close();
}

void VideoWriter::SetSound(std::vector<int16_t> samplesInterleaved)
{
    pcm = std::move(samplesInterleaved);
}

// Only the first message is kept, so errors during later cleanup cannot hide the cause. A negative
// code adds FFmpeg's text, and 0 adds nothing. Always returns false, so callers can return it
// directly.
bool VideoWriter::Fail(const std::string &what, int code)
{
    if (error.empty())
        error = code < 0 ? what + ": " + AvError(code) : what;
    return false;
}

bool VideoWriter::Open()
{
    // x264's and the muxer's chatter would break the progress bar.
    av_log_set_level(AV_LOG_ERROR);
    const std::string &path = settings.path;

    // These checks come before any file is made, so a bad name or size leaves nothing on disk.
    const char *container = ContainerForPath(path);
    if (!container)
        return Fail("cannot write " + path + ": a video file's name ends in .mp4, .mov or .mkv", 0);
    const std::string limit =
        H264LimitProblem(settings.width, settings.height, settings.fpsNumerator, settings.fpsDenominator);
    if (!limit.empty())
        return Fail("cannot write " + path + ": " + limit, 0);
    // From here on, everything is written to WritePath, never to path itself.
    file = std::make_unique<ReplacingFile>(path);
    if (!file->Ok())
        return Fail(file->Error(), 0);

    int ret = avformat_alloc_output_context2(&format, nullptr, container, file->WritePath().c_str());
    if (ret < 0)
        return Fail("cannot set up the video file", ret);

    const AVCodec *h264 = avcodec_find_encoder_by_name("libx264");
    const AVCodec *aac = avcodec_find_encoder_by_name("aac");
    if (!h264)
        return Fail("FFmpeg has no libx264 encoder for H.264", 0);
    if (!aac)
        return Fail("FFmpeg has no AAC encoder", 0);

    videoStream = avformat_new_stream(format, nullptr);
    audioStream = avformat_new_stream(format, nullptr);
    video = avcodec_alloc_context3(h264);
    audio = avcodec_alloc_context3(aac);
    picture = av_frame_alloc();
    sound = av_frame_alloc();
    packet = av_packet_alloc();
    // One check covers all the allocations; Close later frees whichever of them succeeded.
    if (!videoStream || !audioStream || !video || !audio || !picture || !sound || !packet)
        return Fail("out of memory", AVERROR(ENOMEM));

    const AVRational frameRate{static_cast<int>(settings.fpsNumerator),
                               static_cast<int>(settings.fpsDenominator)};
    video->width = settings.width;
    video->height = settings.height;
    video->time_base = av_inv_q(frameRate);
    video->framerate = frameRate;
    video->pix_fmt = AV_PIX_FMT_YUV420P;
    // A key frame about every two seconds keeps seeking quick.
    video->gop_size = std::max(1, static_cast<int>(std::lround(2.0 * av_q2d(frameRate))));
    // These tags describe what ConvertToYuv420 produces.
    video->color_range = AVCOL_RANGE_MPEG;
    video->colorspace = AVCOL_SPC_BT709;
    video->color_primaries = AVCOL_PRI_BT709;
    video->color_trc = AVCOL_TRC_BT709;
    // A container that asks for global headers gets the codec setup once, in its header, instead
    // of in the stream.
    if (format->oformat->flags & AVFMT_GLOBALHEADER)
        video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    video->thread_count = settings.threads;
    AVDictionary *videoOptions = nullptr;
    av_dict_set(&videoOptions, "preset", settings.x264Preset.c_str(), 0);
    av_dict_set_int(&videoOptions, "crf", settings.crf, 0);
    ret = avcodec_open2(video, h264, &videoOptions);
    av_dict_free(&videoOptions);
    if (ret < 0)
        return Fail("cannot start the H.264 encoder", ret);

    // The AAC encoder takes planar float; the converter set up below turns the interleaved 16-bit
    // PCM into that.
    audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
    audio->sample_rate = kCaptureSampleRate;
    av_channel_layout_default(&audio->ch_layout, 2);
    audio->bit_rate = 192000;
    audio->time_base = AVRational{1, kCaptureSampleRate};
    if (format->oformat->flags & AVFMT_GLOBALHEADER)
        audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ret = avcodec_open2(audio, aac, nullptr);
    if (ret < 0)
        return Fail("cannot start the AAC encoder", ret);

    if ((ret = avcodec_parameters_from_context(videoStream->codecpar, video)) < 0 ||
        (ret = avcodec_parameters_from_context(audioStream->codecpar, audio)) < 0)
        return Fail("cannot set up the MP4 streams", ret);
    videoStream->time_base = video->time_base;
    videoStream->avg_frame_rate = frameRate;
    videoStream->r_frame_rate = frameRate;
    audioStream->time_base = audio->time_base;

    picture->format = video->pix_fmt;
    picture->width = settings.width;
    picture->height = settings.height;
    sound->format = audio->sample_fmt;
    sound->sample_rate = kCaptureSampleRate;
    // A full block of the opened encoder's length, so the buffer allocated below holds any block
    // WriteSoundUpTo sends.
    sound->nb_samples = audio->frame_size;
    if ((ret = av_channel_layout_copy(&sound->ch_layout, &audio->ch_layout)) < 0 ||
        (ret = av_frame_get_buffer(picture, 0)) < 0 || (ret = av_frame_get_buffer(sound, 0)) < 0)
        return Fail("out of memory", ret);

    // The layout and rate are the same on both sides; only the sample format and the interleaving
    // change.
    ret = swr_alloc_set_opts2(&converter, &audio->ch_layout, AV_SAMPLE_FMT_FLTP, kCaptureSampleRate,
                              &audio->ch_layout, AV_SAMPLE_FMT_S16, kCaptureSampleRate, 0, nullptr);
    if (ret < 0 || (ret = swr_init(converter)) < 0)
        return Fail("cannot set up the sound conversion", ret);

    ret = avio_open(&format->pb, file->WritePath().c_str(), AVIO_FLAG_WRITE);
    if (ret < 0)
        return Fail("cannot write " + path, ret);

    AVDictionary *muxOptions = nullptr;
    // These two options are given only when the container is MP4 or QuickTime.
    if (std::string(container) != "matroska") {
        // The index goes to the front, so browsers can play while loading.
        av_dict_set(&muxOptions, "movflags", "+faststart", 0);
        // The edit lists that cut the AAC encoder's priming and padding count in
        // this unit: in samples they are exact, in the default milliseconds not.
        av_dict_set_int(&muxOptions, "movie_timescale", kCaptureSampleRate, 0);
    }
    ret = avformat_write_header(format, &muxOptions);
    av_dict_free(&muxOptions);
    if (ret < 0)
        return Fail("cannot write " + path, ret);
    return true;
}

// Pulls every packet the encoder has ready. EAGAIN (it needs more input) and EOF (it is fully
// flushed) both count as success. Timestamps are rescaled from the codec's ticks, 1/fps or
// 1/44100, to the stream's time base, which writing the header may have changed.
bool VideoWriter::Drain(AVCodecContext *codec, AVStream *stream)
{
    for (;;) {
        int ret = avcodec_receive_packet(codec, packet);
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
            return true;
        if (ret < 0)
            return Fail(codec == video ? "the H.264 encoder failed" : "the AAC encoder failed", ret);
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        ret = av_interleaved_write_frame(format, packet);
        if (ret < 0)
            return Fail("cannot write " + settings.path, ret);
    }
}

// A null frame starts the flush, and Drain then collects the rest.
bool VideoWriter::EncodeVideo(AVFrame *frame)
{
    const int ret = avcodec_send_frame(video, frame);
    if (ret < 0)
        return Fail("the H.264 encoder failed", ret);
    return Drain(video, videoStream);
}

bool VideoWriter::EncodeAudio(AVFrame *frame)
{
    const int ret = avcodec_send_frame(audio, frame);
    if (ret < 0)
        return Fail("the AAC encoder failed", ret);
    return Drain(audio, audioStream);
}

// The picture's pts is the frame's index in 1/fps ticks, and frames grows only once the encoder
// has taken it. The sound then follows up to the end of this frame.
bool VideoWriter::WriteFrame(const uint8_t *pixelsBottomUp)
{
    if (!Ok() || finished)
        return false;
    int ret = av_frame_make_writable(picture);
    if (ret < 0)
        return Fail("out of memory", ret);
    // Full-range RGB to limited-range BT.709, as the stream is tagged.
    ConvertToYuv420(pixelsBottomUp, settings.layout, settings.width, settings.height, picture->data,
                    picture->linesize);
    picture->pts = frames;
    if (!EncodeVideo(picture))
        return false;
    ++frames;
    return WriteSoundUpTo(SamplesForFrames(frames, settings.fpsNumerator, settings.fpsDenominator), false);
}

// Sends whole blocks of frame_size samples from samples on; a shorter tail waits unless last is
// set. With 1024-sample blocks at 60 fps, frame 1 (735 samples) sends nothing. Frame 2 (1470)
// sends samples 0 to 1023, and 446 wait.
bool VideoWriter::WriteSoundUpTo(int64_t sampleEnd, bool last)
{
    const int frameSize = audio->frame_size;
    std::vector<int16_t> block;
    while (samples < sampleEnd) {
        const int64_t count = std::min<int64_t>(frameSize, sampleEnd - samples);
        if (count < frameSize && !last)
            break; // only the last block may be short
        // The soundtrack from `samples` on, silence past its end.
        block.assign(static_cast<size_t>(count) * 2, 0);
        // Stereo samples left in pcm from the current position; at or below 0 the block stays
        // silent.
        const int64_t available = static_cast<int64_t>(pcm.size() / 2) - samples;
        if (available > 0)
            std::copy_n(pcm.begin() + samples * 2, std::min(available, count) * 2, block.begin());

        int ret = av_frame_make_writable(sound);
        if (ret < 0)
            return Fail("out of memory", ret);
        sound->nb_samples = static_cast<int>(count);
        const uint8_t *input[1] = {reinterpret_cast<const uint8_t *>(block.data())};
        ret = swr_convert(converter, sound->data, static_cast<int>(count), input, static_cast<int>(count));
        // Rates are equal in and out, so anything other than count samples out is treated as a
        // failure.
        if (ret != count)
            return Fail("the sound conversion failed", ret < 0 ? ret : 0);
        // The audio time base is 1/44100, so the pts is simply the running sample count.
        sound->pts = samples;
        samples += count;
        if (!EncodeAudio(sound))
            return false;
    }
    return true;
}

// The steps run in order: the last short sound block, the video flush, the audio flush, the
// trailer, closing the output, then commit. Each runs only if all before it succeeded.
bool VideoWriter::Finish()
{
    if (finished)
        return Ok();
    if (Ok()) {
        WriteSoundUpTo(SamplesForFrames(frames, settings.fpsNumerator, settings.fpsDenominator), true);
        if (Ok())
            EncodeVideo(nullptr);
        if (Ok())
            EncodeAudio(nullptr);
        if (Ok()) {
            const int ret = av_write_trailer(format);
            if (ret < 0)
                Fail("cannot write " + settings.path, ret);
        }
        if (Ok()) {
            const int ret = avio_closep(&format->pb);
            if (ret < 0)
                Fail("cannot write " + settings.path, ret);
        }
        // A commit that fails leaves the complete video under its temporary name, recorded in
        // keptPath.
        if (Ok() && !file->Commit()) {
            keptPath = file->KeptPath();
            Fail(file->Error(), 0);
        }
    }
    // finished is set only on success, and Close runs either way.
    finished = Ok();
    Close();
    return finished;
}

// The output is closed before the file is released, so everything written reaches it first. Each
// free call nulls its pointer, so Close can run from both Finish and the destructor.
void VideoWriter::Close()
{
    if (format && format->pb) {
        const int ret = avio_closep(&format->pb);
        if (ret < 0)
            Fail("cannot write " + settings.path, ret);
    }
    // Unfinished, the temporary file goes with it: a half-written video does not play.
    file.reset();
    avformat_free_context(format);
    format = nullptr;
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    av_frame_free(&picture);
    av_frame_free(&sound);
    av_packet_free(&packet);
    swr_free(&converter);
}
