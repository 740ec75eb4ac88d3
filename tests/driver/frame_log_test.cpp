#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "demo/demo.h"
#include "driver/frame_log.h"
#include "platform/clock.h"
#include "platform/timer.h"
#include "support/offscreen_gl.h"

namespace {
class FrameLogTest : public OffscreenGLTest {};

std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A line less its first field, the monotonic time it was written at.
std::string AfterFirstField(const std::string &line)
{
    return line.substr(line.find(' ') + 1);
}
} // namespace

// The page's log is handed the very lines the desktop's writes to its file:
// the zero line first, then one line per pass, alike but for when each was noted.
TEST_F(FrameLogTest, ASinkIsHandedTheLinesAFileIsWritten)
{
    FixedStepClock clock(10, 1); // one pass a tenth of a second
    Timer timer(clock);
    Demo demo{*window, timer};
    const std::string path = ::testing::TempDir() + "frame_log_test.log";
    std::string handed;
    int calls = 0;
    {
        FrameLog file(path);
        FrameLog sink([&](const char *lines) {
            handed += lines;
            ++calls;
        });
        ASSERT_TRUE(file.IsOpen());
        ASSERT_TRUE(sink.IsOpen());
        for (int pass = 0; pass < 5; ++pass) {
            clock.SetPass(pass);
            timer.GetTime();
            demo.spectrum[4] = 0.25f * static_cast<float>(pass);
            demo.spectrum[30] = 1.0f / static_cast<float>(pass + 1);
            file.Note(demo);
            sink.Note(demo);
        }
    }
    EXPECT_EQ(calls, 5) << "once a pass, the zero line with the first";
    std::ifstream in(path);
    std::stringstream written;
    written << in.rdbuf();
    const std::vector<std::string> fromFile = Lines(written.str());
    const std::vector<std::string> fromSink = Lines(handed);
    ASSERT_EQ(fromFile.size(), 6u);
    ASSERT_EQ(fromSink.size(), 6u);
    EXPECT_EQ(fromSink[0].rfind("zero ", 0), 0u) << fromSink[0];
    EXPECT_EQ(fromSink[0], fromFile[0]);
    for (size_t k = 1; k < fromSink.size(); ++k) {
        EXPECT_EQ(AfterFirstField(fromSink[k]), AfterFirstField(fromFile[k])) << "pass " << k - 1;
        // The clock's reading, in tenths: pass k-1 of a run at 10 a second.
        std::istringstream fields(fromSink[k]);
        std::string monotonic;
        double tenths = -1.0;
        fields >> monotonic >> tenths;
        EXPECT_DOUBLE_EQ(tenths, static_cast<double>(k - 1)) << fromSink[k];
    }
    std::remove(path.c_str());
}
