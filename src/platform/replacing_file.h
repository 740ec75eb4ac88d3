#pragma once

#include <filesystem>
#include <string>

// A file written under a temporary name beside the one asked for, and put in
// its place only when complete: a full disk, a signal, a crash or a power cut
// never leaves a cut-off file under the name the user gave, and an old file of
// that name stays whole until the new one replaces it.
//
// A link is followed: the file it names is replaced and the link stays, and the
// new file has the replaced one's permission bits. A name that is not a
// regular file (/dev/null, a pipe) is written directly, as nothing can be put
// in its place.
class ReplacingFile {
  public:
    // Creates the temporary file (empty); Ok() tells whether that worked.
    explicit ReplacingFile(const std::string &path);
    // Removes the temporary file unless it was put in place or kept.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;

    bool Ok() const { return error.empty(); }
    // "cannot write PATH: the system's reason", naming the path asked for.
    const std::string &Error() const { return error; }

    // Where to write the contents.
    const std::string &WritePath() const { return writePath; }

    // Makes the written contents durable and puts them in place. False, with
    // Error() set, when that fails: the temporary file is removed, unless
    // only the final move failed (on Windows, a player holding the old file
    // open): then the finished contents stay as KeptPath(), and Error() says so.
    bool Commit();

    // Where the finished contents stayed when they could not be put in place;
    // empty otherwise.
    const std::string &KeptPath() const { return keptPath; }

    // Notes a failure of the caller's own writing (errno's reason) and gives
    // the file up; Commit then fails.
    void Fail(int errorNumber);

  private:
    // Removes the temporary file after a failure: it holds no finished contents.
    void Discard();

    std::string path;       // as asked for, for messages
    std::string targetPath; // the file replaced: path with links followed
    std::string writePath;
    std::string error;
    std::string keptPath;
    // The replaced file's, given to the new one; unknown when there is none.
    std::filesystem::perms replacedPermissions = std::filesystem::perms::unknown;
    bool direct = false;    // writing the target itself
    bool committed = false;
};
