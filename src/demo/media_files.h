#pragma once

#include <cstddef>
#include <string_view>

// The files of the media set, by the names the code gives them. The list
// itself is in media_files.def.
enum class MediaFile {
#define QUILLANE_MEDIA_FILE(id, file) id,
#include "demo/media_files.def"
#undef QUILLANE_MEDIA_FILE
};

// Each file's name under data/, in the list's order.
inline constexpr std::string_view kMediaFileNames[] = {
#define QUILLANE_MEDIA_FILE(id, file) file,
#include "demo/media_files.def"
#undef QUILLANE_MEDIA_FILE
};

// Each file as the presentation opens it: relative to where it runs.
inline constexpr const char *kMediaPaths[] = {
#define QUILLANE_MEDIA_FILE(id, file) "data/" file,
#include "demo/media_files.def"
#undef QUILLANE_MEDIA_FILE
};

constexpr std::string_view MediaName(MediaFile file)
{
    return kMediaFileNames[static_cast<size_t>(file)];
}

constexpr const char *MediaPath(MediaFile file)
{
    return kMediaPaths[static_cast<size_t>(file)];
}
