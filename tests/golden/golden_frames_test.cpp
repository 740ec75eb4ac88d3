#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "frame_compare.h"

namespace fs = std::filesystem;

namespace {
// One instant per time window, two in the windows of ten seconds or more,
// each where the window shows what makes it itself.
struct GoldenInstant {
    const char *seconds; // as --at takes it and the shot is named
    const char *window;
};
constexpr GoldenInstant kInstants[] = {
    {"7", "portrait and logo"},
    {"12.5", "portrait and logo"},
    {"17.5", "stepped spin"},
    {"25", "double spin"},
    {"33", "double spin"},
    {"37", "title planes"},
    {"39", "title 1"},
    {"41", "title 2"},
    {"43", "title 3"},
    {"47", "title 4"},
    {"54", "title 4"},
    {"58.5", "title quadrants"},
    {"60", "metaballs, first frame: the surface of the balls where the titles left them"},
    {"64", "metaballs"},
    {"71", "metaballs"},
    {"78", "bump trio"},
    {"86", "bump trio"},
    {"93", "ripple"},
    {"100", "ripple"},
    {"115.6", "greetings: scene"},
    {"118.75", "greetings: fenvall and brakkon"},
    {"133", "greetings quadrants"},
    {"140.5", "spike ball"},
    {"146", "spike ball"},
    {"153", "bump with spikes"},
    {"160", "bump with spikes"},
    {"166", "credits"},
    {"174", "credits"},
    {"178.25", "credits quadrants"},
    {"182", "twin bumps"},
    {"187", "twin bumps"},
    {"194", "slime"},
    {"203", "slime"},
    {"212", "closing picture"},
    {"221", "closing picture"},
};
constexpr const char *kFramesPerSecond = "20";
constexpr int kShrink = 4; // 800x600 frames kept as 200x150

// Limits in 0..255 per channel, over tiles of kTileSide pixels of the small
// picture. Another rasteriser's rounding (Mesa's softpipe against llvmpipe)
// reaches half of them: tiles stay below 1.2 but for the metaballs' thin lines
// (11.1, mean 2.15).
constexpr double kWorstTileLimit = 24.0;
constexpr double kMeanLimit = 4.0;

std::string ShotName(const char *seconds)
{
    char name[32];
    std::snprintf(name, sizeof name, "%07.3f.png", std::strtod(seconds, nullptr));
    return name;
}

// Renders the instants with a program and holds each against its reference;
// with refresh, writes the references instead. Side-by-side pictures of
// what differs (or of every refreshed frame) go to the review directory.
void HoldAgainstReferences(const std::string &render, const fs::path &review, bool refresh)
{
    const fs::path shots = fs::temp_directory_path() / ("quillane-golden-" + std::to_string(getpid()));
    fs::remove_all(shots);
    fs::remove_all(review);
    fs::create_directories(review);

    std::string at;
    for (const GoldenInstant &instant : kInstants) {
        if (!at.empty())
            at += ',';
        at += instant.seconds;
    }
    // The child's GL driver is unloaded at exit, which LeakSanitizer would take for leaks.
    const std::string command = std::string("SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0 ") +
                                render + " --shots " + shots.string() +
                                " --at " + at + " --fps " + kFramesPerSecond + " 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    for (const GoldenInstant &instant : kInstants) {
        const std::string name = ShotName(instant.seconds);
        SCOPED_TRACE(name + " (" + instant.window + ")");
        const Picture full = ReadPicture((shots / name).string());
        ASSERT_EQ(full.width, 800);
        ASSERT_EQ(full.height, 600);
        const Picture frame = Shrink(full, kShrink);
        const fs::path referencePath = fs::path(QUILLANE_GOLDEN_DIR) / name;
        if (refresh) {
            const Picture previous = ReadPicture(referencePath.string());
            ASSERT_TRUE(WritePicture(referencePath.string(), frame));
            WritePicture((review / name).string(), SideBySide(previous, frame));
            continue;
        }
        const Picture reference = ReadPicture(referencePath.string());
        ASSERT_EQ(reference.width, frame.width) << "no reference at " << referencePath;
        const FrameDifference difference = Compare(reference, frame);
        // Every instant's figures, in the XML report (--gtest_output), passing or not.
        ::testing::Test::RecordProperty("mean_" + name, std::to_string(difference.mean));
        ::testing::Test::RecordProperty("worst_tile_" + name, std::to_string(difference.worstTile));
        const bool same = difference.worstTile <= kWorstTileLimit && difference.mean <= kMeanLimit;
        EXPECT_TRUE(same) << "worst tile " << difference.worstTile << " at column " << difference.worstTileX
                          << ", row " << difference.worstTileY << " (of " << kTileSide << " pixels); mean "
                          << difference.mean << "; see " << (review / name);
        if (!same)
            WritePicture((review / name).string(), SideBySide(reference, frame));
    }
    fs::remove_all(shots);
}
} // namespace

// Renders the instants with the program itself on the build's media and
// holds each against its reference. QUILLANE_GOLDEN_REFRESH=1 writes the
// references instead (scripts/refresh-golden-frames.sh); either way the
// side-by-side pictures go to the review directory. QUILLANE_GOLDEN_PROGRAM
// names another command to render with, on its own media: the portable
// release inside another system's root, which sees this machine's /tmp.
TEST(GoldenFrames, EveryWindowLooksAsItsReferences)
{
    const bool refresh = std::getenv("QUILLANE_GOLDEN_REFRESH") != nullptr;
    const char *program = std::getenv("QUILLANE_GOLDEN_PROGRAM");
    ASSERT_FALSE(refresh && program != nullptr) << "references come from this build's own program";
    const std::string render =
        program != nullptr ? std::string(program) : std::string(QUILLANE_BINARY) + " -C " + QUILLANE_BUILD_DIR;
    HoldAgainstReferences(render, QUILLANE_GOLDEN_REVIEW_DIR, refresh);
}

#ifdef QUILLANE_GLES_BINARY
// The program built on OpenGL ES 3 through the fixed-function layer draws
// what the GL 1.1 program drew: the same references, measure and limits.
TEST(GoldenFrames, LayerBuildLooksAsItsReferences)
{
    if (std::getenv("QUILLANE_GOLDEN_PROGRAM") != nullptr || std::getenv("QUILLANE_GOLDEN_REFRESH") != nullptr)
        GTEST_SKIP() << "another program, or references being written: the GL 1.1 program's business";
    HoldAgainstReferences(std::string(QUILLANE_GLES_BINARY) + " -C " + QUILLANE_BUILD_DIR,
                          std::string(QUILLANE_GOLDEN_REVIEW_DIR) + "-gles", false);
}
#endif
