#include "platform/replacing_file.h"

#include <fcntl.h>
#include <unistd.h>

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

// Flushes a file's contents (or a folder's entries) to the disk. Some file
// systems cannot flush a folder; that costs nothing but the durability of
// the name.
bool SyncPath(const std::string &path, int flags)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0)
        return false;
    const bool synced = fsync(fd) == 0 || errno == EINVAL;
    const int saved = errno;
    close(fd);
    errno = saved;
    return synced;
}
} // namespace

ReplacingFile::ReplacingFile(const std::string &pathAsked) : path(pathAsked), targetPath(pathAsked)
{
    std::error_code failure;
    const fs::file_status status = fs::status(path, failure);
    if (fs::is_directory(status)) {
        Fail(EISDIR);
        return;
    }
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        direct = true;
        writePath = path;
        return;
    }
    if (fs::is_symlink(fs::symlink_status(path, failure))) {
        const fs::path resolved = fs::weakly_canonical(path, failure);
        if (!failure)
            targetPath = resolved.string();
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        writePath = targetPath + ".partial-" + RandomSuffix();
        const int fd = open(writePath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            return;
        }
        if (errno != EEXIST)
            break;
    }
    const int reason = errno;
    writePath.clear();
    Fail(reason);
}

ReplacingFile::~ReplacingFile()
{
    if (!direct && !committed && !writePath.empty())
        unlink(writePath.c_str());
}

void ReplacingFile::Fail(int errorNumber)
{
    if (error.empty())
        error = "cannot write " + path + ": " + std::strerror(errorNumber);
}

bool ReplacingFile::Commit()
{
    if (committed)
        return Ok();
    if (Ok() && direct) {
        committed = true;
        return true;
    }
    if (Ok() && !SyncPath(writePath, 0))
        Fail(errno);
    if (Ok() && rename(writePath.c_str(), targetPath.c_str()) != 0)
        Fail(errno);
    if (!Ok()) {
        if (!direct && !writePath.empty())
            unlink(writePath.c_str());
        writePath.clear();
        return false;
    }
    committed = true;
    const fs::path folder = fs::path(targetPath).parent_path();
    SyncPath(folder.empty() ? "." : folder.string(), O_DIRECTORY);
    return true;
}
