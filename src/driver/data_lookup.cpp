/*
 * Tries the places the media folder may be, in order, recording each in `tried` so that a failed
 * search becomes one message naming them all. Separately, checks whether an output path names a
 * file already in the media folder.
 */
#include "driver/data_lookup.h"

#include "platform/host.h"

namespace fs = std::filesystem;

namespace {
bool IsDirectory(const fs::path &path)
{
    // With the error_code overload, a missing or unreadable path counts as no directory instead of
    // throwing.
    std::error_code error;
    return fs::is_directory(path, error);
}
} // namespace

DataLookup FindData(const fs::path &explicitDirectory, const fs::path &workingDirectory,
                    const fs::path &executable)
{
    DataLookup lookup;
    if (!explicitDirectory.empty()) {
        // Missing files in it get their own messages later, as they always did.
        lookup.source = DataSource::Directory;
        // Not checked for a data folder; an absolute explicitDirectory replaces workingDirectory
        // under operator/.
        lookup.runDirectory = workingDirectory / explicitDirectory;
        lookup.tried.push_back(lookup.runDirectory / "data");
        return lookup;
    }

    const fs::path here = workingDirectory / "data";
    lookup.tried.push_back(here);
    if (IsDirectory(here)) {
        lookup.source = DataSource::WorkingDirectory;
        lookup.runDirectory = workingDirectory;
        return lookup;
    }

    if (executable.empty())
        return lookup;
    std::error_code error;
    fs::path real = fs::canonical(executable, error);
    if (error)
        real = executable.lexically_normal();
    // An unpacked archive: data/ in the program's own folder.
    const fs::path beside = real.parent_path();
    lookup.tried.push_back(beside / "data");
    if (IsDirectory(beside / "data")) {
        lookup.source = DataSource::BesideProgram;
        lookup.runDirectory = beside;
        return lookup;
    }
    // <prefix>/bin/quillane -> <prefix>/share/quillane/data
    const fs::path share = real.parent_path().parent_path() / "share" / "quillane";
    lookup.tried.push_back(share / "data");
    if (IsDirectory(share / "data")) {
        lookup.source = DataSource::Installed;
        lookup.runDirectory = share;
    }
    return lookup;
}

std::string NoDataMessage(const DataLookup &lookup)
{
    std::string places;
    for (size_t i = 0; i < lookup.tried.size(); ++i) {
        if (i > 0)
            places += i + 1 == lookup.tried.size() ? " and " : ", ";
        places += Utf8Path(lookup.tried[i]);
    }
    return "cannot find the media folder; looked in " + places +
           ". Name the directory that holds data/ with -C DIR.";
}

std::filesystem::path MediaFileAt(const std::filesystem::path &output, const std::filesystem::path &mediaFolder)
{
    std::error_code error;
    // A missing output overwrites nothing; an error here also returns empty.
    if (!std::filesystem::exists(output, error))
        return {};
    // Only the folder's direct entries are compared; if it cannot be opened, the loop runs zero
    // times.
    for (const auto &entry : std::filesystem::directory_iterator(mediaFolder, error))
        if (std::filesystem::equivalent(output, entry.path(), error))
            return entry.path();
    return {};
}
