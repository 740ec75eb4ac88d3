#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "platform/replacing_file.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {
void WriteText(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    ASSERT_TRUE(out.good()) << path;
}

std::string ReadText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::set<std::string> Names(const fs::path &directory)
{
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(directory))
        names.insert(entry.path().filename().string());
    return names;
}

// Permission bits as ls and chmod write them ("0640"), for readable failures.
std::string Octal(fs::perms bits)
{
    char text[8];
    std::snprintf(text, sizeof text, "0%03o", static_cast<unsigned>(bits & fs::perms::all));
    return text;
}

std::string PermissionBits(const std::string &path)
{
    return Octal(fs::status(path).permissions());
}
} // namespace

// Whole contents that cannot take their name are kept under the temporary one
// and named; contents whose writing failed are worth nothing and go. A folder
// that takes the name after the file was begun stops the move for any user,
// root included, and must come out of it untouched.
TEST(ReplacingFileTest, OnlyFinishedContentsOutliveAFailedCommit)
{
    struct Case {
        const char *what;
        bool writingFailed;
    };
    for (const Case &c : {Case{"the move fails", false}, Case{"the writing failed", true}}) {
        SCOPED_TRACE(c.what);
        TempDir temp;
        const std::string target = temp.File("out.mp4");
        std::string partial;
        {
            ReplacingFile file(target);
            ASSERT_TRUE(file.Ok()) << file.Error();
            partial = file.WritePath();
            WriteText(partial, "whole contents");
            if (c.writingFailed)
                file.Fail(ENOSPC);
            ASSERT_TRUE(fs::create_directory(target));
            WriteText(target + "/inside", "the folder's own");

            EXPECT_FALSE(file.Commit());
            EXPECT_FALSE(file.Commit()) << "a second try succeeded or lost the kept file";
            EXPECT_EQ(file.Error().rfind("cannot write " + target + ": ", 0), 0u) << file.Error();
            if (c.writingFailed) {
                EXPECT_EQ(file.KeptPath(), "");
                EXPECT_EQ(file.Error().find("kept"), std::string::npos) << file.Error();
            } else {
                EXPECT_EQ(file.KeptPath(), partial);
                const std::string named = "; the finished file is kept as " + partial;
                ASSERT_GE(file.Error().size(), named.size());
                EXPECT_EQ(file.Error().substr(file.Error().size() - named.size()), named) << file.Error();
            }
        }
        EXPECT_EQ(ReadText(target + "/inside"), "the folder's own");
        if (c.writingFailed) {
            EXPECT_EQ(Names(temp.path), std::set<std::string>{"out.mp4"});
        } else {
            EXPECT_EQ(Names(temp.path), (std::set<std::string>{"out.mp4", fs::path(partial).filename().string()}));
            EXPECT_EQ(ReadText(partial), "whole contents");
        }
    }
}

// The new file takes the old one's permission bits, not the umask's: from
// the start nobody the old bits kept out may read it, and a read-only file
// is still replaced. Through a link, the bits are those of the file it names.
TEST(ReplacingFileTest, AReplacedFileKeepsItsPermissionBits)
{
    struct Case {
        fs::perms mode;
        bool throughLink;
    };
    for (const Case &c : {Case{fs::perms(0640), false}, Case{fs::perms(0444), false}, Case{fs::perms(0600), true}}) {
        SCOPED_TRACE(Octal(c.mode) + (c.throughLink ? " through a link" : ""));
        TempDir temp;
        const std::string target = temp.File("shot.png");
        WriteText(target, "old");
        fs::permissions(target, c.mode);
        std::string asked = target;
        if (c.throughLink) {
            asked = temp.File("link.png");
            fs::create_symlink(target, asked);
        }

        ReplacingFile file(asked);
        ASSERT_TRUE(file.Ok()) << file.Error();
        const fs::perms others = fs::perms::group_all | fs::perms::others_all;
        EXPECT_EQ(Octal(fs::status(file.WritePath()).permissions() & others), Octal(c.mode & others));
        WriteText(file.WritePath(), "new");
        ASSERT_TRUE(file.Commit()) << file.Error();

        EXPECT_EQ(ReadText(asked), "new");
        EXPECT_EQ(PermissionBits(target), Octal(c.mode));
        EXPECT_EQ(c.throughLink, fs::is_symlink(fs::symlink_status(asked)));
    }
}
