// Two runs of the generator give the same bytes: the build's set and a fresh
// run. The fresh run writes exactly the files of the media list, so every
// file the presentation opens is made, and nothing else.
#include "demo/media_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {
std::vector<char> Bytes(const std::filesystem::path &path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(MediaGenerator, TwoRunsWriteIdenticalFiles)
{
    const TempDir temp;
    const std::filesystem::path fresh = temp.path / "media"; // the tool makes it
    const std::string command = std::string("\"") + QUILLANE_MEDIA_TOOL + "\" \"" + fresh.string() + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::filesystem::path built(QUILLANE_DATA_DIR);
    std::set<std::string> written;
    for (const auto &entry : std::filesystem::directory_iterator(fresh))
        written.insert(entry.path().filename().string());
    const std::set<std::string> listed(std::begin(kMediaFileNames), std::end(kMediaFileNames));
    EXPECT_EQ(written, listed);
    for (const std::string &name : written) {
        SCOPED_TRACE(name);
        const std::vector<char> a = Bytes(fresh / name), b = Bytes(built / name);
        EXPECT_FALSE(a.empty());
        EXPECT_TRUE(a == b) << "differs between runs";
    }
}
} // namespace
