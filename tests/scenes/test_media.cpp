/*
 * Writes, under the object's directory, a "data" folder holding one generated file for each name
 * in the media list except the soundtrack. Pictures become flat-coloured JPEGs, or PNGs whose
 * alpha carries either a border band or a centred square, and meshes become cubes or spheres.
 * Every picture's colour comes from one name-to-colour table that tests also read through
 * ColourOf, so a pixel read back can be traced to its file. The constructor writes everything and
 * aborts on any failure, and WorkingDirectory changes the current directory for its own lifetime.
 */
#include "test_media.h"

#include "demo/media_files.h"

#include "assets/jpeg_writer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string_view>

#include "assets/png_writer.h"

namespace fs = std::filesystem;

namespace {

// Distinct, fully saturated-free colours so blends and lighting stay tellable.
const std::map<std::string, Rgb> &Colours()
{
    // Built on the first call and shared afterwards. The keys must match media-list names exactly,
    // because the constructor rejects any picture that has no entry here.
    static const std::map<std::string, Rgb> colours = {
        {"skyting2.jpg", {40, 160, 40}},
        {"blue.jpg", {40, 40, 200}},
        {"red.jpg", {200, 40, 40}},
        {"hahastygt.jpg", {200, 120, 40}},
        {"envmap.jpg", {120, 120, 120}},
        {"new_jesus.jpg", {160, 40, 160}},
        {"garbage_queen.jpg", {40, 160, 160}},
        {"darkramme.png", {20, 20, 20}},
        {"bassramme.png", {80, 0, 0}},
        {"flammekasterramme.png", {250, 100, 0}},
        {"gridramme1.png", {0, 80, 0}},
        {"vanligramme.png", {0, 0, 80}},
        {"tekst-code.png", {10, 200, 200}},
        {"tekst-music.png", {200, 10, 200}},
        {"tekst-graphics.png", {200, 200, 10}},
        {"tekst-pennick.png", {100, 50, 150}},
        {"tekst-holvar.png", {150, 100, 50}},
        {"tekst-traske.png", {50, 150, 100}},
        {"tekst-velmora.png", {250, 200, 0}},
        {"tekst-dunmere.png", {0, 200, 250}},
        {"tekst-scene.png", {200, 0, 250}},
        {"tekst-fenvall.png", {250, 0, 120}},
        {"tekst-brakkon.png", {120, 250, 0}},
        {"tekst-title1.png", {255, 60, 60}},
        {"tekst-title2.png", {60, 255, 60}},
        {"tekst-title3.png", {60, 60, 255}},
        {"tekst-title4.png", {255, 255, 60}},
    };
    return colours;
}

} // namespace

Rgb TestMedia::ColourOf(const std::string &file)
{
    const auto found = Colours().find(file);
    // An unknown name yields black rather than an error, so a misspelt file in a test is compared
    // against (0, 0, 0).
    return found == Colours().end() ? Rgb{0, 0, 0} : found->second;
}

bool WriteFlatJpeg(const std::string &path, int width, int height, Rgb colour)
{
    // Tightly packed RGB, three bytes per pixel. The product is taken in size_t because width is
    // cast before the multiplication.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < pixels.size(); i += 3) {
        pixels[i] = colour.r;
        pixels[i + 1] = colour.g;
        pixels[i + 2] = colour.b;
    }
    return WriteJpeg(path, pixels.data(), width, height, 3, 95);
}

namespace {

// Square RGBA image of a single colour. Alpha is 255 where opaque(x, y) holds and 0 elsewhere, so
// the shape lives only in the alpha channel.
template <typename Opaque> bool WriteShapePng(const std::string &path, int size, Rgb colour, Opaque opaque)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            uint8_t *p = &pixels[(static_cast<size_t>(y) * size + x) * 4];
            p[0] = colour.r;
            p[1] = colour.g;
            p[2] = colour.b;
            p[3] = opaque(x, y) ? 255 : 0;
        }
    }
    return WritePng(path, pixels.data(), size, size, 4);
}

} // namespace

bool WriteFramePng(const std::string &path, int size, Rgb colour)
{
    // For size 64 the band is 8, so the outer 8-pixel ring is opaque and the middle 48x48 stays
    // clear.
    const int band = size / 8;
    return WriteShapePng(path, size, colour, [&](int x, int y) {
        return x < band || y < band || x >= size - band || y >= size - band;
    });
}

bool WriteWordPng(const std::string &path, int size, Rgb colour)
{
    // For size 64 the opaque square spans 16 to 47 on both axes: half the side, centred.
    return WriteShapePng(path, size, colour, [&](int x, int y) {
        return x >= size / 4 && x < 3 * size / 4 && y >= size / 4 && y < 3 * size / 4;
    });
}

EbrObject CubeObject(float halfSide)
{
    EbrObject cube;
    cube.name = "cube";
    const float h = halfSide;
    // Four vertices per face so each face carries the whole texture.
    const float faces[6][4][3] = {
        {{-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}},     // +z
        {{h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}}, // -z
        {{h, -h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h}},     // +x
        {{-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}}, // -x
        {{-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h}},     // +y
        {{-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}}, // -y
    };
    const float st[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int f = 0; f < 6; ++f) {
        // base counts the vertices written so far, so face f's indices start at 4f; for example
        // the third face uses 8 to 11. The cube ends with 24 vertices and 36 indices.
        const uint32_t base = static_cast<uint32_t>(cube.positions.size() / 3);
        for (int v = 0; v < 4; ++v) {
            cube.positions.insert(cube.positions.end(), faces[f][v], faces[f][v] + 3);
            cube.texCoords.insert(cube.texCoords.end(), st[v], st[v] + 2);
        }
        cube.indices.insert(cube.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    return cube;
}

EbrObject SphereObject(float radius, int rings, int segments)
{
    EbrObject sphere;
    sphere.name = "sphere";
    const double pi = std::acos(-1.0);
    // The poles, then the rings between them, from the top down.
    sphere.positions = {0, radius, 0, 0, -radius, 0};
    sphere.texCoords = {0.5f, 0, 0.5f, 1};
    // Ring r sits at polar angle pi*r/rings for r from 1 to rings-1. With 16 rings and 24 segments
    // that gives 15 rings of 24 vertices plus the two poles, 362 in all.
    for (int r = 1; r < rings; ++r) {
        const double theta = pi * r / rings;
        for (int s = 0; s < segments; ++s) {
            const double phi = 2 * pi * s / segments;
            sphere.positions.push_back(static_cast<float>(radius * std::sin(theta) * std::cos(phi)));
            sphere.positions.push_back(static_cast<float>(radius * std::cos(theta)));
            sphere.positions.push_back(static_cast<float>(-radius * std::sin(theta) * std::sin(phi)));
            sphere.texCoords.push_back(static_cast<float>(s) / segments);
            sphere.texCoords.push_back(static_cast<float>(r) / rings);
        }
    }
    const auto ring = [&](int r, int s) {
        // The offset of 2 skips the two poles, and s % segments maps segment `segments` back to 0
        // so the last quad closes the seam; with 24 segments, ring(1, 24) is 2.
        return static_cast<uint32_t>(2 + (r - 1) * segments + s % segments);
    };
    // Each segment adds one triangle at each pole and two for every pair of adjacent rings, which
    // makes 30 triangles per segment with 16 rings.
    for (int s = 0; s < segments; ++s) {
        sphere.indices.insert(sphere.indices.end(), {0, ring(1, s), ring(1, s + 1)});
        sphere.indices.insert(sphere.indices.end(), {1, ring(rings - 1, s + 1), ring(rings - 1, s)});
        for (int r = 1; r + 1 < rings; ++r) {
            sphere.indices.insert(sphere.indices.end(), {ring(r, s), ring(r + 1, s), ring(r + 1, s + 1)});
            sphere.indices.insert(sphere.indices.end(), {ring(r, s), ring(r + 1, s + 1), ring(r, s + 1)});
        }
    }
    return sphere;
}

TestMedia::TestMedia()
{
    const fs::path data = directory.path / "data";
    fs::create_directories(data);
    bool ok = true;
    // Every file of the media list but the soundtrack, so that a file added
    // to the list without a test picture or mesh stops here.
    for (const std::string_view name : kMediaFileNames) {
        const std::string file(name);
        const std::string path = (data / file).string();
        const auto colour = Colours().find(file);
        // Meshes and the soundtrack are handled before the colour lookup is checked, so they need
        // no entry in the colour table.
        if (file.ends_with(".ebr")) {
            // The ripple and the slime deform spheres; the rest are cubes.
            const bool sphere = file == MediaName(MediaFile::Hisphere) || file == MediaName(MediaFile::Slimy);
            // The write sits on the left of &&, so it still runs after an earlier failure and
            // every file is attempted.
            ok = WriteEbr(path, {sphere ? SphereObject(50.0f, 16, 24) : CubeObject(2.0f)}) && ok;
        } else if (file == MediaName(MediaFile::Soundtrack)) {
            continue;
        } else if (colour == Colours().end()) {
            std::fprintf(stderr, "no test colour for %s\n", file.c_str());
            ok = false;
        } else if (file.ends_with(".jpg")) {
            ok = WriteFlatJpeg(path, 64, 64, colour->second) && ok;
        } else if (file.find("ramme") != std::string::npos) {
            ok = WriteFramePng(path, 64, colour->second) && ok;
        } else {
            ok = WriteWordPng(path, 64, colour->second) && ok;
        }
    }
    // By this point every missing colour has been printed; any failed write or missing colour then
    // ends the process.
    if (!ok) {
        std::fprintf(stderr, "cannot write the test media in %s\n", directory.path.c_str());
        std::abort();
    }
}

// previous is read before the change. The throwing overload of current_path means a bad path
// throws from here, before anything is changed.
WorkingDirectory::WorkingDirectory(const fs::path &path) : previous(fs::current_path())
{
    fs::current_path(path);
}

WorkingDirectory::~WorkingDirectory()
{
    std::error_code ignored;
    // Uses the non-throwing overload so the destructor cannot throw; if restoring fails, the error
    // is ignored and the directory stays changed.
    fs::current_path(previous, ignored);
}
