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
    if (fs::is_symlink(fs::symlink_status(PathFromUtf8(path), failure))) {
        const fs::path resolved = fs::weakly_canonical(PathFromUtf8(path), failure);
        if (!failure)
            targetPath = Utf8Path(resolved);
    }
    int reason = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        writePath = targetPath + ".partial-" + RandomSuffix();
        reason = CreateNewFile(writePath);
        if (reason == 0)
            return;
        if (reason != EEXIST)
            break;
    }
    writePath.clear();
    Fail(reason);
}

ReplacingFile::~ReplacingFile()
{
    if (!direct && !committed && !writePath.empty())
        RemoveFile(writePath);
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
    if (const int reason = Ok() ? SyncFile(writePath) : 0; reason != 0)
        Fail(reason);
    if (const int reason = Ok() ? MoveOverFile(writePath, targetPath) : 0; reason != 0)
        Fail(reason);
    if (!Ok()) {
        if (!direct && !writePath.empty())
            RemoveFile(writePath);
        writePath.clear();
        return false;
    }
    committed = true;
    const fs::path folder = PathFromUtf8(targetPath).parent_path();
    SyncFolder(folder.empty() ? "." : Utf8Path(folder));
    return true;
}
