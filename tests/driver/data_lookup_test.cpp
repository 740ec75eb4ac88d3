/*
 * Checks where the program looks for its media folder and what it says when it finds none. The
 * fixture builds a throwaway tree in which each directory stands for one situation the lookup
 * meets. One table test traces FindData's search order, where it stops and the directory it runs
 * in, while a second test checks NoDataMessage. The last two tests start the built program itself
 * through the shell: once with no data anywhere, and once as a copy installed under a prefix whose
 * data is linked to the real data.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "driver/data_lookup.h"
#include "platform/host.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {
// A small file system with every shape the lookup meets: working directories
// with and without data/, an installed prefix, a prefix without data, a
// link to the installed program and a program unpacked beside its data.
class DataLookupTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // create_directories also makes every parent, so prefix/share/quillane/data brings
        // prefix/share/quillane with it.
        for (const char *dir : {"work", "workdata/data", "workfile", "worklink", "elsewhere/data", "chosen",
                                "prefix/bin", "prefix/share/quillane/data", "bare/bin", "links",
                                "unpacked/data"})
            fs::create_directories(root / dir);
        // A plain file named data lets the "a file named data is no media folder" case check that
        // the lookup requires a directory rather than any existing path.
        std::ofstream(root / "workfile" / "data") << "not a folder";
        // worklink/data is a directory symlink to elsewhere/data, for the case where ./data is a
        // link.
        fs::create_directory_symlink(root / "elsewhere" / "data", root / "worklink" / "data");
        // The program files only need to exist at their paths, because FindData is never asked to
        // run them.
        std::ofstream(root / "prefix" / "bin" / "quillane") << "program";
        std::ofstream(root / "bare" / "bin" / "quillane") << "program";
        std::ofstream(root / "unpacked" / "quillane") << "program";
        // Through links/quillane, the lookup must resolve the real path under prefix/bin to reach
        // prefix/share/quillane/data.
        fs::create_symlink(root / "prefix" / "bin" / "quillane", root / "links" / "quillane");
    }

    TempDir temp;
    // Declared after temp, so temp is already constructed when root is initialised from its path.
    const fs::path root = temp.path;
};

// Normalises without touching the file system. For example, root/workdata/../chosen, the first
// case's -C relative to its working directory, compares equal to root/chosen.
std::string Normal(const fs::path &path)
{
    return path.lexically_normal().string();
}

// Gives an empty string when the file cannot be opened.
std::string ReadFile(const fs::path &path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a shell command and gives its exit status (-1 when it did not exit).
int ExitStatus(const std::string &command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
} // namespace

TEST_F(DataLookupTest, LooksInOrderAndStopsAtTheFirstFolder)
{
    struct Case {
        const char *what;
        std::string explicitDirectory; // -C
        std::string working;           // under root
        std::string executable;        // under root; empty: unknown
        DataSource source;
        std::string runDirectory; // under root; empty: none
        std::vector<std::string> tried;
    };
    const std::string installed = "prefix/share/quillane";
    // Read from the tried lists, the order is: the -C directory alone; otherwise ./data, then data
    // beside the program, then ../share/quillane/data from the program's directory. The search
    // stops at the first directory it finds.
    const Case cases[] = {
        {"-C wins over ./data and the installed data, relative to the working directory",
         "../chosen",
         "workdata",
         "prefix/bin/quillane",
         DataSource::Directory,
         "chosen",
         {"chosen/data"}},
        {"-C runs in its directory even without data/ there, as it always did",
         (root / "chosen").string(),
         "work",
         "prefix/bin/quillane",
         DataSource::Directory,
         "chosen",
         {"chosen/data"}},
        {"./data comes before the installed data",
         "",
         "workdata",
         "prefix/bin/quillane",
         DataSource::WorkingDirectory,
         "workdata",
         {"workdata/data"}},
        {"./data may be a link to a folder",
         "",
         "worklink",
         "prefix/bin/quillane",
         DataSource::WorkingDirectory,
         "worklink",
         {"worklink/data"}},
        {"a file named data is no media folder",
         "",
         "workfile",
         "prefix/bin/quillane",
         DataSource::Installed,
         installed,
         {"workfile/data", "prefix/bin/data", installed + "/data"}},
        {"the data installed beside the executable",
         "",
         "work",
         "prefix/bin/quillane",
         DataSource::Installed,
         installed,
         {"work/data", "prefix/bin/data", installed + "/data"}},
        {"a link to the program finds the data beside its real path",
         "",
         "work",
         "links/quillane",
         DataSource::Installed,
         installed,
         {"work/data", "prefix/bin/data", installed + "/data"}},
        {"a program unpacked with data/ in its own folder (the Windows archive)",
         "",
         "work",
         "unpacked/quillane",
         DataSource::BesideProgram,
         "unpacked",
         {"work/data", "unpacked/data"}},
        {"./data comes before the data beside the program",
         "",
         "workdata",
         "unpacked/quillane",
         DataSource::WorkingDirectory,
         "workdata",
         {"workdata/data"}},
        {"nothing anywhere",
         "",
         "work",
         "bare/bin/quillane",
         DataSource::None,
         "",
         {"work/data", "bare/bin/data", "bare/share/quillane/data"}},
        {"an unknown executable leaves only the working directory",
         "",
         "work",
         "",
         DataSource::None,
         "",
         {"work/data"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // An empty executable string becomes an empty path, which FindData takes as an unknown
        // program location.
        const DataLookup lookup = FindData(c.explicitDirectory, root / c.working,
                                           c.executable.empty() ? fs::path() : root / c.executable);
        EXPECT_EQ(lookup.source, c.source);
        // When no directory is chosen the run directory must be empty, and Normal of an empty path
        // is "".
        EXPECT_EQ(Normal(lookup.runDirectory), c.runDirectory.empty() ? "" : Normal(root / c.runDirectory));
        std::vector<std::string> tried, expected;
        for (const fs::path &path : lookup.tried)
            tried.push_back(Normal(path));
        for (const std::string &path : c.tried)
            expected.push_back(Normal(root / path));
        // The whole list is compared, so both the order and the early stop are checked, as in the
        // workdata case, which expects a single entry.
        EXPECT_EQ(tried, expected);
    }
}

TEST_F(DataLookupTest, TheMessageNamesEveryPlaceOnOneLine)
{
    const DataLookup lookup = FindData("", root / "work", root / "bare" / "bin" / "quillane");
    ASSERT_EQ(lookup.source, DataSource::None);
    const std::string message = NoDataMessage(lookup);
    // The message must name the first and the last place tried, the -C DIR hint, and no line
    // break.
    EXPECT_NE(message.find((root / "work" / "data").string()), std::string::npos) << message;
    EXPECT_NE(message.find((root / "bare" / "share" / "quillane" / "data").string()), std::string::npos)
        << message;
    EXPECT_NE(message.find("-C DIR"), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
}

TEST(DataLookup, ExecutablePathIsThisProgram)
{
    const fs::path path = ExecutablePath();
    EXPECT_TRUE(path.is_absolute()) << path;
    EXPECT_EQ(path.filename(), "driver_tests");
    EXPECT_TRUE(fs::exists(path));
}

// The program itself, started where there is no data and from a build tree
// that has no installed data beside it: one message, status 1, nothing else.
TEST_F(DataLookupTest, TheProgramWithoutDataSaysSoOnceAndExitsWithOne)
{
    const fs::path err = root / "stderr.txt";
    // QUILLANE_BINARY is joined to the neighbouring string literals at compile time, so it must
    // expand to a string literal. The offscreen and dummy drivers let the program start without a
    // display or a sound device.
    const std::string command = "cd '" + (root / "work").string() +
                                "' && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "
                                "ASAN_OPTIONS=detect_leaks=0 '" QUILLANE_BINARY "' 2>'" +
                                err.string() + "' >/dev/null";
    ASSERT_EQ(ExitStatus(command), 1);
    // The expected text is built from the same lookup the program performs, so the test does not
    // repeat the list of paths. The single prefix and trailing newline show the message is printed
    // once.
    const DataLookup expected = FindData("", root / "work", QUILLANE_BINARY);
    EXPECT_EQ(ReadFile(err), "quillane: " + NoDataMessage(expected) + "\n");
}

// An installed copy run from an unrelated directory finds its data, and the
// frames land in the directory the user named, relative to where they are.
TEST_F(DataLookupTest, AnInstalledCopyFindsItsDataAndWritesWhereItWasAsked)
{
    const fs::path program = root / "prefix" / "bin" / "quillane";
    fs::copy_file(QUILLANE_BINARY, program, fs::copy_options::overwrite_existing);
    // The copy is given owner read, write and execute permission so the shell can run it.
    fs::permissions(program, fs::perms::owner_all);
    // The empty data folder from SetUp is removed first, because the symlink cannot be created
    // where a directory already exists.
    fs::remove(root / "prefix" / "share" / "quillane" / "data");
    fs::create_directory_symlink(QUILLANE_DATA_DIR, root / "prefix" / "share" / "quillane" / "data");
    const std::string environment = "SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0 ";
    const std::string shots = " --shots shots --at 5 --fps 2 >/dev/null 2>&1";

    // The installed copy runs from work with a relative --shots, so its frames should land in
    // work/shots.
    ASSERT_EQ(ExitStatus("cd '" + (root / "work").string() + "' && " + environment + "'" + program.string() +
                         "'" + shots),
              0);
    // The reference run uses the build binary with -C set to the folder holding the real data and
    // an absolute shots path, giving a picture to compare against.
    ASSERT_EQ(ExitStatus("cd '" + root.string() + "' && " + environment + "'" QUILLANE_BINARY "' -C '" +
                         fs::path(QUILLANE_DATA_DIR).parent_path().string() + "' --shots '" +
                         (root / "reference").string() + "' --at 5 --fps 2 >/dev/null 2>&1"),
              0);
    // No shots folder beside the installed data shows the relative --shots path was resolved
    // against the working directory rather than the run directory.
    EXPECT_FALSE(fs::exists(root / "prefix" / "share" / "quillane" / "shots"));
    const std::string frame = ReadFile(root / "work" / "shots" / "005.000.png");
    // More than 1000 bytes rules out an empty or truncated file before the byte-for-byte
    // comparison.
    EXPECT_GT(frame.size(), 1000u);
    EXPECT_TRUE(frame == ReadFile(root / "reference" / "005.000.png"))
        << "the installed copy draws another picture than the build tree";
}
