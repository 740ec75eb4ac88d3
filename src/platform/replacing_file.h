#pragma once

#include <string>

// A file written under a temporary name beside the one asked for, and put in
// its place only when complete: a full disk, a signal, a crash or a power cut
// never leaves a cut-off file under the name the user gave, and an old file of
// that name stays whole until the new one replaces it.
//
// A link is followed: the file it names is replaced and the link stays. A name
// that is not a regular file (/dev/null, a pipe) is written directly, as
// nothing can be put in its place.
class ReplacingFile {
  public:
    // Creates the temporary file (empty); Ok() tells whether that worked.
    explicit ReplacingFile(const std::string &path);
    // Removes the temporary file unless it was put in place.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;

    bool Ok() const { return error.empty(); }
    // "cannot write PATH: the system's reason", naming the path asked for.
    const std::string &Error() const { return error; }

    // Where to write the contents.
    const std::string &WritePath() const { return writePath; }

    // Makes the written contents durable and puts them in place. False, with
    // Error() set and the temporary file removed, when that fails.
    bool Commit();

    // Notes a failure of the caller's own writing (errno's reason) and gives
    // the file up; Commit then fails.
    void Fail(int errorNumber);

  private:
    std::string path;       // as asked for, for messages
    std::string targetPath; // the file replaced: path with links followed
    std::string writePath;
    std::string error;
    bool direct = false;    // writing the target itself
    bool committed = false;
};
