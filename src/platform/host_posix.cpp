/*
 * Linux versions of the host functions: thin POSIX calls that report a failure as its errno value,
 * or as an empty path or silence where the header says so; file and folder syncing share one
 * open-and-fsync helper.
 */
#include "platform/host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

void UseUtf8Console() {}

std::FILE *OpenFileUtf8(const std::string &path, const char *mode)
{
    return std::fopen(path.c_str(), mode);
}

std::filesystem::path ExecutablePath()
{
    std::error_code error;
    // /proc/self/exe links to the running program's file; any read error gives an empty path.
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
}

bool IsTerminal(std::FILE *stream)
{
    return isatty(fileno(stream)) != 0;
}

bool HasDesktop()
{
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

int CreateNewFile(const std::string &path)
{
    // O_EXCL makes an existing name fail with EEXIST, on which ReplacingFile tries another suffix;
    // the umask trims 0666.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    close(fd);
    return 0;
}

namespace {
// Some file systems cannot flush a folder (EINVAL); that costs nothing but
// the durability of the name.
int SyncPath(const std::string &path, int flags)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0)
        return errno;
    // EINVAL from fsync counts as success; any other failure's errno is taken before close can
    // change it.
    const int result = fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    close(fd);
    return result;
}
} // namespace

int SyncFile(const std::string &path)
{
    return SyncPath(path, 0);
}

void SyncFolder(const std::string &path)
{
    SyncPath(path, O_DIRECTORY);
}

int MoveOverFile(const std::string &from, const std::string &to)
{
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

void RemoveFile(const std::string &path)
{
    unlink(path.c_str());
}

int SetPermissions(const std::string &path, std::filesystem::perms bits)
{
    // Only the nine rwx bits pass: owner read and write plus group read give mode 0640.
    const auto mode = static_cast<mode_t>(bits & std::filesystem::perms::all);
    return chmod(path.c_str(), mode) == 0 ? 0 : errno;
}
