#pragma once

#include <cstdint>
#include <vector>

#include "capture/writer.h"

struct CaptureRequest {
    // The file as it is written; its size is also the picture's (the scenes'
    // frame is scaled into it) and its rate the presentation's fixed step.
    // The pixel layout is the capture's own choice and is set by RunCapture.
    VideoSettings video;
    double durationSeconds = 0.0; // 0: to the end of the presentation
    double startSeconds = 0.0;    // the video begins there, its sound too
    int renderWidth = 0;          // 0: render at the picture's own size
    int renderHeight = 0;
};

// Frames of a capture of the given length: every pass whose time lies before
// it. Without a length, every pass of the presentation.
int64_t CaptureFrameCount(double durationSeconds, int64_t fpsNumerator, int64_t fpsDenominator);

// The same for a capture that begins at the pass `firstPass`: its passes
// before that length from there, or before the end.
int64_t CaptureFrameCountFrom(int64_t firstPass, double durationSeconds, int64_t fpsNumerator,
                              int64_t fpsDenominator);

// Renders the presentation offscreen at the fixed frame rate into an MP4
// video with the soundtrack; progress on standard error, the file's path on
// standard output. Returns the process exit status: 0 when complete, 1 on
// an error (no file is left), 128 + the signal when interrupted (the file
// holds every frame rendered until then).
int RunCapture(const CaptureRequest &request);

// The soundtrack as 44100 Hz interleaved stereo; empty (a silent track) when it cannot be read.
std::vector<int16_t> LoadCaptureSound(const char *path);
