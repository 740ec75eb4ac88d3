/*
 * Runs the ffmpeg and ffprobe programs through the shell to inspect media files written by the
 * code under test, then offers small helpers to compare decoded pictures and find sound.
 * RunCommand is the single path to the shell: each probe or decode builds a command line, passes
 * every path through ShellQuote, and parses the captured standard output. ProbeStream turns
 * ffprobe's key=value lines into a map, the Decode functions turn raw ffmpeg output into RGB bytes
 * or 16-bit samples, and MeanDifference, MaxValue and FirstLoudSample measure those buffers. Any
 * failing command yields an empty map or vector rather than an error.
 */
#include "media_probe.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {
std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
} // namespace

// Each embedded single quote becomes '\'' (close the quote, an escaped quote, reopen), so it's
// turns into 'it'\''s' and the shell passes the text through unchanged.
std::string ShellQuote(const std::string &text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

int64_t FirstLoudSample(const std::vector<int16_t> &samples, int threshold)
{
    // The sample is promoted to int before std::abs, so -32768 gives 32768. The test is strictly
    // greater, so a sample equal to the threshold does not count.
    for (size_t i = 0; i < samples.size(); ++i)
        if (std::abs(samples[i]) > threshold)
            return static_cast<int64_t>(i);
    return -1;
}

CommandResult RunCommand(const std::string &command)
{
    // The process id and this counter give each call its own pair of temporary file names.
    static int counter = 0;
    const std::string base = (std::filesystem::temp_directory_path() /
                              ("quillane-cmd-" + std::to_string(getpid()) + "-" + std::to_string(counter++)))
                                 .string();
    // The subshell makes both redirections apply to the whole command, even when it is a pipeline
    // or a list joined with && or ;.
    const std::string full = "( " + command + " ) >" + base + ".out 2>" + base + ".err";
    const int status = std::system(full.c_str());
    CommandResult result;
    // A status that is neither an exit nor a signal leaves the default of -1 in place.
    if (WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.status = 128 + WTERMSIG(status);
    result.out = ReadFile(base + ".out");
    result.err = ReadFile(base + ".err");
    std::remove((base + ".out").c_str());
    std::remove((base + ".err").c_str());
    return result;
}

std::map<std::string, std::string> ProbeStream(const std::string &path, const std::string &stream)
{
    const CommandResult probe =
        RunCommand("ffprobe -v error -count_frames -select_streams " + stream +
                   " -show_entries stream=codec_name,pix_fmt,width,height,r_frame_rate,start_time,duration,"
                   "duration_ts,time_base,sample_rate,channels,nb_read_frames -of default=nw=1 " +
                   ShellQuote(path));
    std::map<std::string, std::string> fields;
    if (probe.status != 0)
        return fields;
    // With -of default=nw=1, ffprobe prints bare key=value lines. Everything after the first '='
    // is kept, and a repeated key keeps its last value.
    std::istringstream lines(probe.out);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t equals = line.find('=');
        if (equals != std::string::npos)
            fields[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return fields;
}

std::vector<int16_t> DecodeAudioMono(const std::string &path)
{
    const CommandResult decoded =
        RunCommand("ffmpeg -v error -i " + ShellQuote(path) + " -map 0:a:0 -ac 1 -ar 44100 -f s16le -");
    // Any odd trailing byte is dropped. The bytes are copied unchanged, so samples are read in the
    // host's byte order.
    std::vector<int16_t> samples(decoded.out.size() / 2);
    if (decoded.status == 0 && !samples.empty())
        std::memcpy(samples.data(), decoded.out.data(), samples.size() * 2);
    else
        samples.clear();
    return samples;
}

std::vector<uint8_t> DecodeFrame(const std::string &path, int frameIndex, const std::string &filter,
                                 int width, int height)
{
    // The comma inside eq() is escaped so the filter graph does not treat it as a filter
    // separator. For frame 3 and filter "scale=80:60" the chain is select=eq(n\,3),scale=80:60.
    std::string chain = "select=eq(n\\," + std::to_string(frameIndex) + ")";
    if (!filter.empty())
        chain += "," + filter;
    const CommandResult decoded = RunCommand("ffmpeg -v error -i " + ShellQuote(path) + " -vf " +
                                             ShellQuote(chain) + " -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
    // width and height are the size the caller expects after the filter. An 80x60 frame must come
    // out at exactly 14400 bytes, or the result is empty.
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
    if (decoded.status != 0 || decoded.out.size() != bytes)
        return {};
    return std::vector<uint8_t>(decoded.out.begin(), decoded.out.end());
}

std::vector<std::vector<uint8_t>> DecodeFrames(const std::string &path, int count, int width, int height)
{
    const CommandResult decoded = RunCommand("ffmpeg -v error -i " + ShellQuote(path) + " -frames:v " +
                                             std::to_string(count) + " -f rawvideo -pix_fmt rgb24 -");
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
    std::vector<std::vector<uint8_t>> frames;
    // Standard output is cut into whole frames, and a trailing partial frame is discarded. A
    // failed command yields no frames, and fewer than count frames come back when the file is
    // shorter.
    for (size_t at = 0; decoded.status == 0 && at + bytes <= decoded.out.size(); at += bytes)
        frames.emplace_back(decoded.out.begin() + static_cast<ptrdiff_t>(at),
                            decoded.out.begin() + static_cast<ptrdiff_t>(at + bytes));
    return frames;
}

double MeanDifference(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b, int width, int x, int y,
                      int w, int h)
{
    double sum = 0.0;
    // The rectangle must lie inside both pictures, since the indexes are not checked.
    for (int row = y; row < y + h; ++row)
        for (int col = x; col < x + w; ++col)
            for (int c = 0; c < 3; ++c) {
                const size_t i = (static_cast<size_t>(row) * width + col) * 3 + c;
                sum += std::abs(int(a[i]) - int(b[i]));
            }
    // Divides by the number of channel values. For a 2x1 rectangle where every channel differs by
    // 10, that is 60 / 6 = 10.
    return sum / (3.0 * w * h);
}

int MaxValue(const std::vector<uint8_t> &rgb, int width, int x, int y, int w, int h)
{
    // Starting from 0 means an empty rectangle reports 0.
    int largest = 0;
    for (int row = y; row < y + h; ++row)
        for (int col = x; col < x + w; ++col)
            for (int c = 0; c < 3; ++c)
                largest = std::max(largest, int(rgb[(static_cast<size_t>(row) * width + col) * 3 + c]));
    return largest;
}
