#pragma once

#include <cstdio>
#include <functional>
#include <string>

struct Demo;

// A timing record of live play, for measuring the picture against the sound
// from outside. The first line gives the monotonic time of the clock's zero;
// then one line per pass of the main loop, written right after the frame was
// handed to the display:
//   <monotonic ns> <clock reading, tenths> <soundtrack frame heard, or -1>
//   <spectrum[4]> <spectrum[7]> <spectrum[25]> <spectrum[30]>
//   <clock reading at the monotonic time, tenths>
//   <underruns of the sound so far> <frames of silence they are known to have cost>
//   <soundtrack frame the sound server reports heard, or -1>
//   <frames of that silence the program failed to supply (its decoder behind)>
class FrameLog {
  public:
    explicit FrameLog(const std::string &path);
    // The lines handed to `lines` instead, each pass's as it is noted (a page
    // keeps them where its test reads them).
    using LineSink = std::function<void(const char *lines)>;
    explicit FrameLog(LineSink lines);
    ~FrameLog();
    FrameLog(const FrameLog &) = delete;
    FrameLog &operator=(const FrameLog &) = delete;

    bool IsOpen() const { return file != nullptr || sink; }
    void Note(const Demo &demo);

  private:
    std::FILE *file = nullptr;
    LineSink sink;
    bool zeroWritten = false;
};
