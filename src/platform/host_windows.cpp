/*
 * Windows versions of the host functions: UTF-8 paths become UTF-16 for the wide Win32 calls, and
 * Win32 failures map through ErrnoFrom onto errno values for strerror. The console switches to
 * UTF-8 and gets its old code page back at exit; folder syncing and permissions do nothing.
 */
#include "platform/host.h"

#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>

namespace {
std::wstring Wide(const std::string &text)
{
    // UTF-8 in, UTF-16 out, through the path type's own conversion.
    return PathFromUtf8(text).wstring();
}

// The errno value closest to a Windows error, for the messages strerror gives.
int ErrnoFrom(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    // Every other error reads as a general input/output failure.
    default:
        return EIO;
    }
}
} // namespace

namespace {
// The console's code page before the program's, given back when it ends: the
// console is the user's, and outlives the program.
UINT consoleCodePage = 0;

void RestoreConsoleCodePage()
{
    SetConsoleOutputCP(consoleCodePage);
}
} // namespace

void UseUtf8Console()
{
    // 0 means no console is attached; the old page is restored at exit only when it was actually
    // changed.
    consoleCodePage = GetConsoleOutputCP();
    if (consoleCodePage != 0 && consoleCodePage != CP_UTF8 && SetConsoleOutputCP(CP_UTF8))
        std::atexit(RestoreConsoleCodePage);
}

std::FILE *OpenFileUtf8(const std::string &path, const char *mode)
{
    const std::string modeText = mode;
    // Each mode byte widens to one wide character, which holds for ASCII letters such as "wb".
    return _wfopen(Wide(path).c_str(), std::wstring(modeText.begin(), modeText.end()).c_str());
}

std::filesystem::path ExecutablePath()
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        // A length below the buffer's size is the whole name; equal to it means cut short, so the
        // buffer doubles from 260 up to 33280, where a still-cut name gives an empty path.
        if (length < buffer.size()) {
            buffer.resize(length);
            return std::filesystem::path(buffer);
        }
        if (buffer.size() >= 32768) // the longest path Windows has
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

bool IsTerminal(std::FILE *stream)
{
    return _isatty(_fileno(stream)) != 0;
}

bool HasDesktop()
{
    // No check is made: a desktop is assumed.
    return true;
}

int CreateNewFile(const std::string &path)
{
    // CREATE_NEW fails with ERROR_FILE_EXISTS on an existing name, which maps to EEXIST so
    // ReplacingFile tries another suffix.
    const HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return ErrnoFrom(GetLastError());
    CloseHandle(file);
    return 0;
}

int SyncFile(const std::string &path)
{
    // Opened for writing because FlushFileBuffers needs a handle with write access.
    const HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return ErrnoFrom(GetLastError());
    const int result = FlushFileBuffers(file) ? 0 : ErrnoFrom(GetLastError());
    CloseHandle(file);
    return result;
}

void SyncFolder(const std::string &)
{
    // Windows makes a rename durable with the move itself (MOVEFILE_WRITE_THROUGH).
}

int MoveOverFile(const std::string &from, const std::string &to)
{
    return MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? 0
               : ErrnoFrom(GetLastError());
}

void RemoveFile(const std::string &path)
{
    DeleteFileW(Wide(path).c_str());
}

int SetPermissions(const std::string &, std::filesystem::perms)
{
    return 0;
}
