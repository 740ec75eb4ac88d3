/*
 * Runs the CMake configure step into temporary folders and reads the generated Ninja,
 * compile-command and cache files, to check which programs each configuration links and which
 * flags it passes. It also runs the dependency script in its listing mode to check how its package
 * sets nest inside one another. ReadText and Lines turn generated files and command output into
 * non-empty lines, and InstallDeps runs the script from the source tree named by
 * QUILLANE_SOURCE_DIR. Only the configure step runs here; nothing is compiled.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "capture/media_probe.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {
std::string ReadText(const fs::path &path)
{
    // Binary mode returns the bytes unchanged. A file that cannot be opened gives an empty string,
    // which the later searches simply treat as missing text.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // Blank lines are dropped, so "a\n\nb\n" gives {"a", "b"} and a trailing newline never counts
    // as an entry or a package.
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

const std::string kSource = QUILLANE_SOURCE_DIR;

CommandResult InstallDeps(const std::string &arguments)
{
    // The script path is quoted, but the arguments are not, so "play --list" reaches the script as
    // two separate words.
    return RunCommand("bash " + ShellQuote(kSource + "/scripts/install-deps.sh") + " " + arguments);
}
} // namespace

// The play preset configured into a fresh folder: the only programs it links
// are the presentation and its media generator, and no warning is an error.
TEST(PlayPreset, BuildsOnlyTheProgramAndItsMediaWithoutWarningsAsErrors)
{
    const TempDir work;
    const fs::path build = work.path / "play";
    const CommandResult configure = RunCommand("cd " + ShellQuote(kSource) + " && " + ShellQuote(QUILLANE_CMAKE) +
                                               " --preset play -B " + ShellQuote(build.string()));
    ASSERT_EQ(configure.status, 0) << configure.out << configure.err;

    const std::string ninja = ReadText(build / "build.ninja");
    // Ninja's link statements: "build OUTPUT: C_EXECUTABLE_LINKER..." or CXX_.
    std::set<std::string> programs;
    for (const std::string &line : Lines(ninja)) {
        // For "build src/driver/quillane: CXX_EXECUTABLE_LINKER...", the text from offset 6 up to
        // the colon is "src/driver/quillane". Lines that use other rules, such as compile steps,
        // are skipped.
        const size_t colon = line.find(": ");
        if (!line.starts_with("build ") || colon == std::string::npos)
            continue;
        const std::string rule = line.substr(colon + 2);
        if (rule.starts_with("C_EXECUTABLE_LINKER") || rule.starts_with("CXX_EXECUTABLE_LINKER"))
            programs.insert(line.substr(6, colon - 6));
    }
    // The set must match exactly, so any further linked executable, such as a test program, fails
    // the check.
    EXPECT_EQ(programs, (std::set<std::string>{"src/driver/quillane", "tools/quillane-media"}));

    const std::string commands = ReadText(build / "compile_commands.json");
    // Both searches run over the whole JSON text. One -Wall anywhere is enough, while -Werror must
    // appear in no command at all.
    EXPECT_NE(commands.find("-Wall"), std::string::npos) << "the warnings are still shown";
    EXPECT_EQ(commands.find("-Werror"), std::string::npos) << "a new compiler warning would stop the build";
    EXPECT_NE(ReadText(build / "CMakeCache.txt").find("CMAKE_BUILD_TYPE:STRING=Release"), std::string::npos);
}

// The program alone, as the portable release builds it in an older system's
// root: no media generator (its libraries are not there), no packaging, and
// neither tests nor benchmarks, which would want the media set.
TEST(PlayerOnlyBuild, LinksTheProgramAloneAndRefusesTestsWithoutMedia)
{
    const TempDir work;
    // These options are shared by both configure runs below; each run adds its own switches and
    // build folder.
    const std::string configure = "cd " + ShellQuote(kSource) + " && " + ShellQuote(QUILLANE_CMAKE) +
                                  " -G Ninja -S . -DQUILLANE_MEDIA=OFF -DQUILLANE_FUZZERS=OFF";
    const fs::path alone = work.path / "alone";
    const CommandResult run = RunCommand(configure + " -DQUILLANE_TESTS=OFF -DQUILLANE_BENCHMARKS=OFF -B " +
                                         ShellQuote(alone.string()));
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    std::set<std::string> programs;
    for (const std::string &line : Lines(ReadText(alone / "build.ninja"))) {
        const size_t colon = line.find(": ");
        // Matching "EXECUTABLE_LINKER" anywhere in the rule covers both the C and the C++ linker
        // rules.
        if (line.starts_with("build ") && colon != std::string::npos &&
            line.substr(colon + 2).find("EXECUTABLE_LINKER") != std::string::npos)
            programs.insert(line.substr(6, colon - 6));
    }
    EXPECT_EQ(programs, (std::set<std::string>{"src/driver/quillane"}));
    // The name must not appear anywhere in the file, not even as a target that is never built.
    EXPECT_EQ(ReadText(alone / "build.ninja").find("quillane-media"), std::string::npos);

    const CommandResult withTests =
        RunCommand(configure + " -DQUILLANE_TESTS=ON -B " + ShellQuote((work.path / "tests").string()));
    EXPECT_NE(withTests.status, 0);
    EXPECT_NE(withTests.err.find("QUILLANE_MEDIA=ON"), std::string::npos) << withTests.err;
}

// What building a release adds lies between the player's set and the full one.
TEST(InstallDeps, TheReleaseSetsAddTheirBuildersToThePlaySet)
{
    const CommandResult play = InstallDeps("play --list");
    const CommandResult all = InstallDeps("all --list");
    const std::vector<std::string> playList = Lines(play.out);
    const std::vector<std::string> allList = Lines(all.out);
    const std::set<std::string> playSet(playList.begin(), playList.end());
    const std::set<std::string> allSet(allList.begin(), allList.end());
    struct Case {
        const char *set;
        std::vector<std::string> builders;
    };
    const Case cases[] = {
        {"portable", {"debootstrap", "dpkg-dev"}},
        {"windows", {"g++-mingw-w64-x86-64-posix", "libz-mingw-w64-dev", "dpkg-dev"}},
        {"web", {"emscripten", "binaryen", "dpkg-dev", "zip"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.set);
        const CommandResult release = InstallDeps(std::string(c.set) + " --list");
        ASSERT_EQ(release.status, 0) << release.err;
        const std::vector<std::string> releaseList = Lines(release.out);
        const std::set<std::string> releaseSet(releaseList.begin(), releaseList.end());
        // The set is smaller than the list only when some line repeats, so equal sizes mean no
        // package is named twice.
        EXPECT_EQ(releaseSet.size(), releaseList.size()) << "a package named twice";
        // std::includes needs sorted ranges, which std::set provides. Together these checks
        // require play ⊆ release ⊆ all.
        EXPECT_TRUE(std::includes(releaseSet.begin(), releaseSet.end(), playSet.begin(), playSet.end()));
        EXPECT_TRUE(std::includes(allSet.begin(), allSet.end(), releaseSet.begin(), releaseSet.end()));
        for (const std::string &builder : c.builders)
            EXPECT_EQ(releaseSet.count(builder), 1u) << builder << " in " << release.out;
        EXPECT_EQ(releaseSet.count("libgtest-dev"), 0u) << "the tests' own packages are not the release's";
    }
}

// What playing needs is part of what the tests need, and is less.
TEST(InstallDeps, ThePlaySetIsPartOfTheFullSet)
{
    const CommandResult play = InstallDeps("play --list");
    const CommandResult all = InstallDeps("all --list");
    const CommandResult byDefault = InstallDeps("--list");
    ASSERT_EQ(play.status, 0) << play.err;
    ASSERT_EQ(all.status, 0) << all.err;
    ASSERT_EQ(byDefault.status, 0) << byDefault.err;
    // The raw outputs are compared, so the default must list the same packages in the same order
    // as "all".
    EXPECT_EQ(byDefault.out, all.out) << "everything is the default";

    const std::vector<std::string> playList = Lines(play.out);
    const std::vector<std::string> allList = Lines(all.out);
    const std::set<std::string> playSet(playList.begin(), playList.end());
    const std::set<std::string> allSet(allList.begin(), allList.end());
    EXPECT_EQ(playSet.size(), playList.size()) << "a package named twice";
    EXPECT_EQ(allSet.size(), allList.size()) << "a package named twice";
    EXPECT_TRUE(std::includes(allSet.begin(), allSet.end(), playSet.begin(), playSet.end()));
    // Being strictly smaller means the play set cannot simply be the full set again.
    EXPECT_LT(playSet.size(), allSet.size());
    EXPECT_TRUE(playSet.count("cmake") == 1 && playSet.count("libsdl2-dev") == 1) << play.out;
    EXPECT_EQ(playSet.count("libgtest-dev"), 0u) << "the tests' own packages are not the player's";
}

// A set it does not know is refused before anything is installed.
TEST(InstallDeps, RefusesAnUnknownSet)
{
    const CommandResult run = InstallDeps("everything");
    // Exit status 2 together with a usage line on stderr, and no "Installing" on stdout, shows the
    // script stopped before any install step.
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("usage:"), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("Installing"), std::string::npos) << run.out;
}
