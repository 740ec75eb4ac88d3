#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Where the media folder "data" was found, which decides the directory the
// presentation runs in (it opens its media as "data/..." from there).
enum class DataSource {
    Directory,        // -C DIR: run in DIR whatever it holds, as make -C would
    WorkingDirectory, // ./data
    BesideProgram,    // data/ in the program's own folder, as the Windows archive unpacks
    Installed,        // <prefix>/share/quillane/data, beside <prefix>/bin/quillane
    None,
};

struct DataLookup {
    DataSource source = DataSource::None;
    // The directory that holds data/ (or -C's directory); empty when none was found.
    std::filesystem::path runDirectory;
    // Every data folder looked for, in the order they were tried.
    std::vector<std::filesystem::path> tried;
};

// -C DIR (explicitDirectory, relative to workingDirectory) wins outright.
// Otherwise workingDirectory/data, then data and ../share/quillane/data from
// the directory of the executable's real path (symbolic links resolved, so a
// link in ~/bin to an installed copy works). An empty executable skips that.
DataLookup FindData(const std::filesystem::path &explicitDirectory,
                    const std::filesystem::path &workingDirectory, const std::filesystem::path &executable);

// The one message for a lookup that found nothing: every place looked in.
std::string NoDataMessage(const DataLookup &lookup);

// The file in the media folder (the files the presentation reads) that
// writing `output` would overwrite: the same file once links are followed,
// by device and inode. Empty when there is none (or output does not exist).
std::filesystem::path MediaFileAt(const std::filesystem::path &output, const std::filesystem::path &mediaFolder);
