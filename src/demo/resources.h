#pragma once

#include <vector>

#include "assets/geometry.h"
#include "assets/mesh.h"
#include "assets/texture.h"
#include "demo/media_files.h"
#include "effects/warp_image.h"

// The square root of each rest vertex's distance from the origin, for the
// first object of the slime mesh (empty when it has none).
std::vector<float> SlimyRadius(const Mesh &slimy);

// The media set, loaded once before the clock starts. Members are constructed
// in declaration order, which is the loading order, and destroyed in reverse.
// A file that fails to load is handled by its own object; loading goes on.
struct Resources {
    Texture texSkyting2{MediaPath(MediaFile::Skyting2)};
    Texture texBlue{MediaPath(MediaFile::Blue)};
    Texture texRed{MediaPath(MediaFile::Red)};
    Texture texHahastygt{MediaPath(MediaFile::Hahastygt)};
    Texture texEnvmap{MediaPath(MediaFile::Envmap)};
    Mesh meshSpiky3{MediaPath(MediaFile::Spiky3)};
    Mesh meshSpiky4{MediaPath(MediaFile::Spiky4)};
    Mesh meshBump3{MediaPath(MediaFile::Bump3)};
    Mesh meshHisphere{MediaPath(MediaFile::Hisphere)};  // rippled in place every frame
    Mesh meshHisphereB{MediaPath(MediaFile::Hisphere)}; // the rest shape, never changed
    Mesh meshBump2{MediaPath(MediaFile::Bump2)};
    Mesh meshBump{MediaPath(MediaFile::Bump)};
    Mesh meshTwisty4{MediaPath(MediaFile::Twisty4)};
    Mesh meshSlimy{MediaPath(MediaFile::Slimy)};  // twisted in place every frame
    Mesh meshSlimyB{MediaPath(MediaFile::Slimy)}; // the rest shape, never changed
    std::vector<float> slimyRadius = SlimyRadius(meshSlimy);
    std::vector<Vec3> slimyOffset = std::vector<Vec3>(slimyRadius.size(), Vec3{0.0f, 0.0f, 0.0f});
    Texture texNewJesus{MediaPath(MediaFile::NewJesus)};
    Texture texDarkramme{MediaPath(MediaFile::Darkramme)};
    Texture texBassramme{MediaPath(MediaFile::Bassramme)};
    Texture texFlammekasterramme{MediaPath(MediaFile::Flammekasterramme)};
    Texture texGridramme1{MediaPath(MediaFile::Gridramme1)};
    Texture texVanligramme{MediaPath(MediaFile::Vanligramme)};
    Texture texCode{MediaPath(MediaFile::TekstCode)};
    Texture texMusic{MediaPath(MediaFile::TekstMusic)};
    Texture texGraphics{MediaPath(MediaFile::TekstGraphics)};
    Texture texPennick{MediaPath(MediaFile::TekstPennick)};
    Texture texHolvar{MediaPath(MediaFile::TekstHolvar)};
    Texture texTraske{MediaPath(MediaFile::TekstTraske)};
    Texture texVelmora{MediaPath(MediaFile::TekstVelmora)};
    Texture texDunmere{MediaPath(MediaFile::TekstDunmere)};
    Texture texScene{MediaPath(MediaFile::TekstScene)};
    Texture texFenvall{MediaPath(MediaFile::TekstFenvall)};
    Texture texBrakkon{MediaPath(MediaFile::TekstBrakkon)};
    Texture texTitle1{MediaPath(MediaFile::TekstTitle1)};
    Texture texTitle2{MediaPath(MediaFile::TekstTitle2)};
    Texture texTitle3{MediaPath(MediaFile::TekstTitle3)};
    Texture texTitle4{MediaPath(MediaFile::TekstTitle4)};
    WarpImage warpGarbageQueen{MediaPath(MediaFile::GarbageQueen)};

    // The meshes deformed in place back to their rest shapes (with the rest
    // normals), and the slime's lag back to none: as loaded.
    void RestoreRestShapes();
};
