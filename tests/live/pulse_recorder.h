#pragma once

#include <string>

// Records a PulseAudio source (the rig's sink monitor) to a raw s16le 44100 Hz
// stereo file until SIGINT or SIGTERM, or the time limit. For every fragment
// it notes, in stampsPath, "<frames recorded before it> <monotonic ns>
// <stream latency in us>", which places each recorded frame on the clock the
// program's frame log uses. The server is the one PULSE_SERVER names, or the
// default. Returns 0, or 1 with a message on standard error.
int RecordSource(const std::string &device, const std::string &pcmPath, const std::string &stampsPath,
                 double maxSeconds);
