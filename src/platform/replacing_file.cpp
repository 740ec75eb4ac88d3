#include "platform/replacing_file.h"

#include "platform/host.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

namespace {
// Six letters or digits, so two writers of the same name never share a file.
std::string RandomSuffix()
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device device;
    std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
    std::string suffix;
    for (int i = 0; i < 6; ++i)
        suffix += kLetters[pick(device)];
    return suffix;
}
} // namespace

ReplacingFile::ReplacingFile(const std::string &pathAsked) : path(pathAsked), targetPath(pathAsked)
{
    std::error_code failure;
    const fs::file_status status = fs::status(PathFromUtf8(path), failure);
    if (fs::is_directory(status)) {
        Fail(EISDIR);
        return;
    }
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        direct = true;
        writePath = path;
        return;
    }
    if (fs::is_regular_file(status))
        replacedPermissions = status.permissions() & fs::perms::all;
    if (fs::is_symlink(fs::symlink_status(PathFromUtf8(path), failure))) {
        const fs::path resolved = fs::weakly_canonical(PathFromUtf8(path), failure);
        if (!failure)
            targetPath = Utf8Path(resolved);
    }
    int reason = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        writePath = targetPath + ".partial-" + RandomSuffix();
        reason = CreateNewFile(writePath);
        if (reason == 0) {
            // Narrowed at once, so a private file's new contents are never open
            // to others while written; the owner keeps the right to write them.
            // A file system without such bits (FAT) cannot keep them: no failure.
            if (replacedPermissions != fs::perms::unknown)
                SetPermissions(writePath, replacedPermissions | fs::perms::owner_read | fs::perms::owner_write);
            return;
        }
        if (reason != EEXIST)
            break;
    }
    writePath.clear();
    Fail(reason);
}

ReplacingFile::~ReplacingFile()
{
    if (!committed)
        Discard();
}

void ReplacingFile::Fail(int errorNumber)
{
    if (error.empty())
        error = "cannot write " + path + ": " + std::strerror(errorNumber);
}

void ReplacingFile::Discard()
{
    if (!direct && !writePath.empty())
        RemoveFile(writePath);
    writePath.clear();
}

bool ReplacingFile::Commit()
{
    if (committed)
        return Ok();
    if (Ok() && direct) {
        committed = true;
        return true;
    }
    if (const int reason = Ok() ? SyncFile(writePath) : 0; reason != 0)
        Fail(reason);
    if (!Ok()) {
        Discard();
        return false;
    }
    // Only after the sync, which opens the file to read: the bits may forbid that.
    if (replacedPermissions != fs::perms::unknown)
        SetPermissions(writePath, replacedPermissions);
    if (const int reason = MoveOverFile(writePath, targetPath); reason != 0) {
        // The contents are whole and durable: minutes of rendering are worth
        // more than the name, so they stay where the user is told to look.
        Fail(reason);
        keptPath = writePath;
        writePath.clear();
        error += "; the finished file is kept as " + keptPath;
        return false;
    }
    committed = true;
    const fs::path folder = PathFromUtf8(targetPath).parent_path();
    SyncFolder(folder.empty() ? "." : Utf8Path(folder));
    return true;
}
