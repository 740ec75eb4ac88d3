#pragma once

#include <string>

// The rig's checks of a play the viewer moved about in (live_probe's
// check-parts and check-still); each prints its figures and returns the
// process's exit status (1 when a goal is missed).

// Every part of the play (play_parts.h) heard whole at one offset and in
// step with the picture's clock within a frame, from half a second after it
// began; `expectedParts` of them when above 0. With pausesSilent, the
// recording is silent where the clock stood between two parts.
int CheckParts(const std::string &referencePath, const std::string &recordingPath, const std::string &stampsPath,
               const std::string &frameLogPath, int expectedParts, bool pausesSilent);

// The screen grabbed twice, `seconds` apart, shows the same picture.
int CheckStill(double seconds);
