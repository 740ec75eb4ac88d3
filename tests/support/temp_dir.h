#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

// A fresh directory under the system's temporary one for one test's files,
// removed with everything in it.
class TempDir {
  public:
    TempDir()
    {
        // mkdtemp: a name no other test program running at once can take.
        std::string pattern = (std::filesystem::temp_directory_path() / "quillane-test-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            ADD_FAILURE() << "cannot make a temporary directory";
        path = pattern;
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    std::string File(const std::string &name) const { return (path / name).string(); }

    std::filesystem::path path;
};
