/*
 * Tests of the EBR mesh format: EncodeEbr turns objects into bytes, ParseEbr reads bytes back into
 * SubMeshes, and Mesh loads a file from disk, reporting problems as messages that MessageRecorder
 * captures. The tests pin a byte-exact layout, round trips, empty cases and the longest name, and
 * require that any truncated or corrupted file yields no objects and exactly one "damaged"
 * message. Corruption is done by overwriting 32-bit little-endian fields at offsets worked out
 * from the layout.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "assets/asset_files.h"
#include "assets/ebr_reader.h"
#include "assets/ebr_writer.h"
#include "assets/mesh.h"
#include "support/offscreen_gl.h"
#include "support/temp_dir.h"

namespace {
// Assembles a little-endian value from offset + 3 down to offset; at() throws if the field runs
// past the end of the bytes.
uint32_t U32At(const std::vector<uint8_t> &bytes, size_t offset)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | bytes.at(offset + static_cast<size_t>(i));
    return v;
}

// Reinterprets the stored bits as a float, so floats in the file can be compared exactly.
float F32At(const std::vector<uint8_t> &bytes, size_t offset)
{
    return std::bit_cast<float>(U32At(bytes, offset));
}

// Writes v low byte first, the inverse of U32At, with the same bounds check.
void PutU32At(std::vector<uint8_t> &bytes, size_t offset, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes.at(offset + static_cast<size_t>(i)) = static_cast<uint8_t>(v >> (8 * i));
}

// The worked file: one object "abc", three vertices, one triangle.
EbrObject Triangle(const std::string &name = "abc")
{
    // Nine position floats (three vertices of x, y, z), six texture floats (s, t per vertex) and
    // one index triple.
    return {name, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}, {0, 1, 2}};
}

// A quad as two triangles whose indices count from 0 in their own object.
EbrObject Quad()
{
    // Four vertices at z = 5 and two triangles sharing corners 0 and 2.
    return {"quad", {0, 0, 5, 2, 0, 5, 2, 2, 5, 0, 2, 5}, {0, 0, 1, 0, 1, 1, 0, 1}, {0, 1, 2, 0, 2, 3}};
}

// The counts are asserted first so that the loops below never index past the parsed arrays; a
// failed ASSERT returns only from this helper.
void ExpectObject(const SubMesh &object, const EbrObject &expected)
{
    ASSERT_EQ(object.vertexCount, static_cast<int>(expected.positions.size() / 3));
    ASSERT_EQ(object.triangleCount, static_cast<int>(expected.indices.size() / 3));
    for (size_t i = 0; i < expected.positions.size(); ++i)
        EXPECT_EQ(object.positions[i], expected.positions[i]) << "position component " << i;
    for (size_t i = 0; i < expected.texCoords.size(); ++i)
        EXPECT_EQ(object.texCoords[i], expected.texCoords[i]) << "texture coordinate " << i;
    for (size_t i = 0; i < expected.indices.size(); ++i)
        EXPECT_EQ(object.indices[i], expected.indices[i]) << "index " << i;
}

struct LoadedMesh {
    std::unique_ptr<Mesh> mesh;
    std::vector<MessageRecorder::Message> messages;
};

// The recorder exists while the Mesh is built, so whatever loading reports is captured and then
// copied out before the recorder goes away.
LoadedMesh LoadFromBytes(const TempDir &dir, const std::vector<uint8_t> &bytes)
{
    const std::string path = dir.File("mesh.ebr");
    EXPECT_TRUE(WriteBytes(path, bytes));
    MessageRecorder recorder;
    LoadedMesh loaded;
    loaded.mesh = std::make_unique<Mesh>(path.c_str());
    loaded.messages = recorder.messages;
    return loaded;
}
} // namespace

// Layout traced from the checks: object count at 0, then per object V at 4, T at 8, name length at
// 12 and the 3 name bytes at 16; five floats x, y, z, s, t per vertex (20 bytes) from 19, so
// vertex 1 starts at 39; the index triples from 19 + 3 × 20 = 79, ending at 79 + 12 = 91.
TEST(EbrFormat, WorkedLayoutOfNinetyOneBytes)
{
    const std::vector<uint8_t> bytes = EncodeEbr({Triangle()});
    ASSERT_EQ(bytes.size(), 91u);
    EXPECT_EQ(U32At(bytes, 0), 1u);
    EXPECT_EQ(U32At(bytes, 4), 3u);
    EXPECT_EQ(U32At(bytes, 8), 1u);
    EXPECT_EQ(U32At(bytes, 12), 3u);
    EXPECT_EQ(std::string(bytes.begin() + 16, bytes.begin() + 19), "abc");
    EXPECT_EQ(F32At(bytes, 39), 1.0f); // x of vertex 1
    EXPECT_EQ(F32At(bytes, 67), 0.0f); // z of vertex 2
    EXPECT_EQ(F32At(bytes, 71), 0.5f); // s of vertex 2
    EXPECT_EQ(F32At(bytes, 75), 0.6f); // t of vertex 2
    EXPECT_EQ(U32At(bytes, 79), 0u);
    EXPECT_EQ(U32At(bytes, 83), 1u);
    EXPECT_EQ(U32At(bytes, 87), 2u);

    TempDir dir;
    LoadedMesh loaded = LoadFromBytes(dir, bytes);
    EXPECT_TRUE(loaded.messages.empty());
    ASSERT_EQ(loaded.mesh->objectCount, 1);
    ExpectObject(*loaded.mesh->objects[0], Triangle());
    // The triangle lies in z = 0 with counter-clockwise corners, so every vertex normal points to
    // +z.
    for (int k = 0; k < 3; ++k) // normals are computed as the object is read
        EXPECT_EQ(loaded.mesh->objects[0]->normals[3 * k + 2], 1.0f);
}

TEST(EbrFormat, ObjectsBackToBackWithEmptyNamesAndTrailingBytes)
{
    const std::vector<EbrObject> objects{Triangle(""), Quad()};
    std::vector<uint8_t> bytes = EncodeEbr(objects);
    // The second object's V follows the first object's last triangle at once.
    ASSERT_EQ(U32At(bytes, 4 + 12 + 3 * 20 + 12), 4u);
    // Bytes after the last object are ignored by the parser.
    bytes.insert(bytes.end(), {0xde, 0xad, 0xbe, 0xef, 0x01});

    std::vector<std::unique_ptr<SubMesh>> parsed;
    ASSERT_TRUE(ParseEbr(bytes, parsed));
    ASSERT_EQ(parsed.size(), 2u);
    ExpectObject(*parsed[0], objects[0]);
    ExpectObject(*parsed[1], objects[1]);
}

TEST(EbrFormat, EmptyObjectsAndEmptyFiles)
{
    std::vector<std::unique_ptr<SubMesh>> parsed;
    // Zero objects is a valid file and parses to an empty list.
    ASSERT_TRUE(ParseEbr(EncodeEbr({}), parsed));
    EXPECT_TRUE(parsed.empty());

    // Vertices with no triangles, and an object with no name, vertices or triangles, both parse.
    const EbrObject noTriangles{"points", {1, 2, 3}, {0, 0}, {}};
    const EbrObject nothing{"", {}, {}, {}};
    ASSERT_TRUE(ParseEbr(EncodeEbr({noTriangles, nothing}), parsed));
    ASSERT_EQ(parsed.size(), 2u);
    ExpectObject(*parsed[0], noTriangles);
    EXPECT_EQ(parsed[1]->vertexCount, 0);
    EXPECT_EQ(parsed[1]->triangleCount, 0);
}

TEST(EbrFormat, LongestNameIsAccepted)
{
    std::vector<std::unique_ptr<SubMesh>> parsed;
    // A name of 100 bytes is accepted (101 is rejected below); ExpectObject checks only geometry,
    // so the plain Triangle() serves as the expectation.
    ASSERT_TRUE(ParseEbr(EncodeEbr({Triangle(std::string(100, 'n'))}), parsed));
    ASSERT_EQ(parsed.size(), 1u);
    ExpectObject(*parsed[0], Triangle());
}

TEST(EbrFormat, MissingFileIsReportedAndLeavesNoObjects)
{
    TempDir dir;
    const std::string path = dir.File("absent.ebr");
    MessageRecorder recorder;
    Mesh mesh(path.c_str());
    EXPECT_EQ(mesh.objectCount, 0);
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].text, "Error: .ebr file not found");
    EXPECT_EQ(recorder.messages[0].caption, path);
}

// Every prefix from 0 bytes up to one byte short of the whole file must load no objects and give
// one message whose caption is the file's path.
TEST(EbrFormat, EveryTruncationIsReportedAsDamaged)
{
    const std::vector<uint8_t> whole = EncodeEbr({Triangle(), Quad()});
    TempDir dir;
    for (size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE("file cut to " + std::to_string(length) + " bytes");
        LoadedMesh loaded = LoadFromBytes(dir, std::vector<uint8_t>(whole.begin(), whole.begin() + length));
        EXPECT_EQ(loaded.mesh->objectCount, 0);
        ASSERT_EQ(loaded.messages.size(), 1u);
        EXPECT_EQ(loaded.messages[0].text, "Error: .ebr file is damaged");
        EXPECT_EQ(loaded.messages[0].caption, dir.File("mesh.ebr"));
    }
}

TEST(EbrFormat, HostileFieldsAreReportedAsDamaged)
{
    const std::vector<uint8_t> good = EncodeEbr({Quad(), Triangle()});
    // 4 + 12 + 4 ("quad") + 80 (four vertices) + 24 (two triangles) = 124, where the triangle
    // object starts.
    const size_t second = 4 + 12 + 4 + 4 * 20 + 2 * 12; // offset of the second object
    struct Case {
        const char *what;
        size_t offset;
        uint32_t value;
    };
    // Quad indices start at 4 + 12 + 4 + 80 = 100, so + 5 × 4 is its sixth index; the second
    // object's indices start after its 12-byte header, 3-byte name and 60 bytes of vertices, and +
    // 8 is its third index. Each bad index is set to the object's own vertex count, one past the
    // last valid one.
    const Case cases[] = {
        {"negative object count", 0, 0xFFFFFFFFu},
        {"huge object count", 0, 0x7FFFFFFFu},
        {"one object more than the file holds", 0, 3},
        {"negative vertex count", 4, 0xFFFFFFFFu},
        {"huge vertex count", 4, 0x7FFFFFFFu},
        {"vertex count past the end", 4, 100},
        {"negative triangle count", 8, 0x80000000u},
        {"huge triangle count", 8, 0x7FFFFFFFu},
        {"negative name length", 12, 0xFFFFFFFFu},
        {"name length 101", 12, 101},
        {"index equal to V", 4 + 12 + 4 + 4 * 20 + 5 * 4, 4},
        {"index far out", 4 + 12 + 4 + 4 * 20, 0xFFFFFFFFu},
        {"index equal to V in the second object", second + 12 + 3 + 3 * 20 + 8, 3},
        {"second object with no vertices but a triangle", second, 0},
        {"second object's name length past the end", second + 8, 100},
    };
    TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        PutU32At(bytes, c.offset, c.value);
        std::vector<std::unique_ptr<SubMesh>> parsed;
        // The parser must give no objects at all, even when the first object was valid before the
        // bad field.
        EXPECT_FALSE(ParseEbr(bytes, parsed));
        EXPECT_TRUE(parsed.empty());

        // The same bytes through the file loader must also give no objects and one damaged
        // message.
        LoadedMesh loaded = LoadFromBytes(dir, bytes);
        EXPECT_EQ(loaded.mesh->objectCount, 0);
        ASSERT_EQ(loaded.messages.size(), 1u);
        EXPECT_EQ(loaded.messages[0].text, "Error: .ebr file is damaged");
    }
}
