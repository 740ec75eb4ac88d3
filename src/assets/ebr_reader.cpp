/*
 * Turns the bytes of a .ebr file into SubMesh objects. ReadEbrFile loads the whole file into
 * memory and hands it to ParseEbr, which reads an object count and then calls ParseObject once per
 * object over one shared ByteReader, so each object starts where the previous one ended.
 * ByteReader reads little-endian 32-bit fields and refuses any read past the end instead of going
 * out of range. Any failed read or check drops every object parsed so far.
 */
#include "assets/ebr_reader.h"

#include "platform/host.h"

#include <cstdio>
#include <cstring>

namespace {
// Three 32-bit counts open each object, so no object can take fewer bytes than this.
constexpr int64_t kHeaderBytes = 12; // V, T, L
constexpr int64_t kVertexBytes = 20; // x, y, z, s, t
constexpr int64_t kTriangleBytes = 12;
constexpr int32_t kMaxNameBytes = 100;

// A cursor over the file's bytes; every read says whether the bytes were there.
class ByteReader {
  public:
    explicit ByteReader(std::span<const uint8_t> bytes) : data(bytes) {}

    int64_t Left() const { return static_cast<int64_t>(data.size() - offset); }

    // Bytes are put together low byte first: 01 02 00 00 gives 513.
    bool U32(uint32_t &value)
    {
        if (Left() < 4)
            return false;
        value = uint32_t{data[offset]} | uint32_t{data[offset + 1]} << 8 | uint32_t{data[offset + 2]} << 16 |
                uint32_t{data[offset + 3]} << 24;
        offset += 4;
        return true;
    }

    bool I32(int32_t &value)
    {
        uint32_t raw = 0;
        if (!U32(raw))
            return false;
        value = static_cast<int32_t>(raw); // two's complement, as C++20 defines it
        return true;
    }

    bool F32(float &value)
    {
        uint32_t raw = 0;
        if (!U32(raw))
            return false;
        // memcpy rather than std::bit_cast: GCC 10, which the portable release
        // builds with, lacks it.
        std::memcpy(&value, &raw, sizeof value);
        return true;
    }

    bool Skip(int64_t count)
    {
        // A negative count is refused as well, so the cursor only ever moves forward.
        if (count < 0 || Left() < count)
            return false;
        offset += static_cast<size_t>(count);
        return true;
    }

  private:
    std::span<const uint8_t> data;
    size_t offset = 0;
};

std::unique_ptr<SubMesh> ParseObject(ByteReader &reader)
{
    int32_t vertexCount = 0;
    int32_t triangleCount = 0;
    int32_t nameLength = 0;
    if (!reader.I32(vertexCount) || !reader.I32(triangleCount) || !reader.I32(nameLength))
        return nullptr;
    // Negative counts are refused here, before they can be multiplied into sizes, and the name is
    // capped at kMaxNameBytes.
    if (vertexCount < 0 || triangleCount < 0 || nameLength < 0 || nameLength > kMaxNameBytes)
        return nullptr;
    // The records must be in the file before we allocate room for them.
    const int64_t recordBytes =
        int64_t{nameLength} + kVertexBytes * vertexCount + kTriangleBytes * int64_t{triangleCount};
    // The sum is taken in 64 bits, so even huge counts compare cleanly against what is left. For
    // example, 2 vertices, 1 triangle and a 4-byte name need 4 + 40 + 12 = 56 bytes.
    if (recordBytes > reader.Left())
        return nullptr;
    reader.Skip(nameLength); // the name is not kept

    auto object = std::make_unique<SubMesh>(vertexCount, triangleCount);
    for (int32_t k = 0; k < vertexCount; ++k) {
        float *position = object->positions + 3 * static_cast<size_t>(k);
        float *texCoord = object->texCoords + 2 * static_cast<size_t>(k);
        if (!reader.F32(position[0]) || !reader.F32(position[1]) || !reader.F32(position[2]) ||
            !reader.F32(texCoord[0]) || !reader.F32(texCoord[1]))
            return nullptr;
    }
    const size_t indexCount = 3 * static_cast<size_t>(triangleCount);
    for (size_t i = 0; i < indexCount; ++i) {
        uint32_t index = 0;
        // Each index must name one of this object's vertices. With no vertices every index fails,
        // so an object with triangles but no vertices is refused.
        if (!reader.U32(index) || index >= static_cast<uint32_t>(vertexCount))
            return nullptr;
        object->indices[i] = index;
    }
    object->ComputeNormals();
    return object;
}
} // namespace

bool ParseEbr(std::span<const uint8_t> bytes, std::vector<std::unique_ptr<SubMesh>> &objects)
{
    objects.clear();
    ByteReader reader(bytes);
    int32_t objectCount = 0;
    // Each object needs at least its 12-byte header, so a count of 1000 with 100 bytes left is
    // refused before reserve allocates for it.
    if (!reader.I32(objectCount) || objectCount < 0 || kHeaderBytes * objectCount > reader.Left())
        return false;
    objects.reserve(static_cast<size_t>(objectCount));
    for (int32_t i = 0; i < objectCount; ++i) {
        std::unique_ptr<SubMesh> object = ParseObject(reader);
        // The objects parsed so far are dropped, so a failure never leaves a partial list.
        if (!object) {
            objects.clear();
            return false;
        }
        objects.push_back(std::move(object));
    }
    return true;
}

EbrReadResult ReadEbrFile(const char *path, std::vector<std::unique_ptr<SubMesh>> &objects)
{
    objects.clear();
    std::FILE *file = OpenFileUtf8(path, "rb");
    if (!file)
        return EbrReadResult::NotFound;
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t got = 0;
    // Reading stops once the buffer passes the limit. It may go one chunk past it, and readAll
    // then counts that as damage.
    while (bytes.size() <= kEbrMaxFileBytes && (got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    const bool readAll = std::ferror(file) == 0 && bytes.size() <= kEbrMaxFileBytes;
    std::fclose(file);
    // A read error or an oversized file gives Damaged, not NotFound, because the file did open.
    if (!readAll || !ParseEbr(bytes, objects))
        return EbrReadResult::Damaged;
    return EbrReadResult::Read;
}
