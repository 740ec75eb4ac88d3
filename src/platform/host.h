#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

// What differs between the systems the program runs on, behind one seam:
// host_posix.cpp on Linux, host_windows.cpp on Windows. Paths are UTF-8
// strings throughout the program (SDL hands Windows' command line over so);
// these functions take them to the system in its own terms.

// A path from its UTF-8 text, and back; the same bytes on Linux.
inline std::filesystem::path PathFromUtf8(const std::string &text)
{
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}
inline std::string Utf8Path(const std::filesystem::path &path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Makes the console show the program's UTF-8 text as such (Windows' console
// takes a code page of its own otherwise); nothing where terminals speak UTF-8.
void UseUtf8Console();

// fopen for a UTF-8 path.
std::FILE *OpenFileUtf8(const std::string &path, const char *mode);

// The running program's real path; empty when unknown.
std::filesystem::path ExecutablePath();

// Whether the stream is a terminal (or a console), where progress may redraw one line.
bool IsTerminal(std::FILE *stream);

// Whether a person may be looking at a desktop, where a message box can be answered.
bool HasDesktop();

// Creates a new, empty file and fails if one is there: 0, or an errno value.
int CreateNewFile(const std::string &path);

// Flushes a file's contents to the disk: 0, or an errno value.
int SyncFile(const std::string &path);

// Makes a folder's entries durable where the system allows it; nothing where it cannot.
void SyncFolder(const std::string &path);

// Puts `from` in the place of `to` in one step, replacing what is there: 0, or an errno value.
int MoveOverFile(const std::string &from, const std::string &to);

// Removes a file; quiet when it is not there.
void RemoveFile(const std::string &path);

// Gives a file these permission bits (rwx for owner, group and others) where
// the system has them: 0, or an errno value. Nothing on Windows, whose
// read-only attribute would only make the next replacement of the file fail.
int SetPermissions(const std::string &path, std::filesystem::perms bits);
