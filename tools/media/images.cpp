// The whole set of pictures: each family is painted in a file of its own;
// this names the files and puts them in the set's order.
#include "images.h"

#include "demo/media_files.h"
#include "words.h"

#include <string>

namespace {
std::string Name(MediaFile file)
{
    return std::string(MediaName(file));
}
} // namespace

std::vector<MediaImage> MakeImages()
{
    std::vector<MediaImage> images;
    images.push_back({Name(MediaFile::Skyting2), MakeReflectionMap("sky"), false});
    images.push_back({Name(MediaFile::Blue), MakeReflectionMap("blue"), false});
    images.push_back({Name(MediaFile::Red), MakeReflectionMap("red"), false});
    images.push_back({Name(MediaFile::Hahastygt), MakeUglyPattern(), false});
    images.push_back({Name(MediaFile::Envmap), MakeReflectionMap("studio"), false});
    images.push_back({Name(MediaFile::NewJesus), MakePortrait(), false});
    const struct {
        MediaFile file;
        const char *theme;
    } frames[] = {{MediaFile::Darkramme, "dark"},
                  {MediaFile::Bassramme, "bass"},
                  {MediaFile::Flammekasterramme, "flammekaster"},
                  {MediaFile::Gridramme1, "grid1"},
                  {MediaFile::Vanligramme, "vanlig"}};
    for (const auto &frame : frames)
        images.push_back({Name(frame.file), MakeFrame(frame.theme), true});

    const WordStyle credits{"DejaVuSansCondensed-Bold.ttf", Rgb(0.95f, 0.95f, 1.0f), Rgb(0.55f, 0.65f, 0.85f),
                            Rgb(0.05f, 0.05f, 0.15f)};
    const WordStyle handles{"DejaVuSansMono-Bold.ttf", Rgb(1.0f, 0.92f, 0.2f), Rgb(1.0f, 0.45f, 0.05f),
                            Rgb(0.12f, 0.03f, 0.02f)};
    const WordStyle logo{"DejaVuSans-BoldOblique.ttf", Rgb(0.35f, 0.95f, 1.0f), Rgb(0.10f, 0.25f, 0.85f),
                         Rgb(0.02f, 0.03f, 0.12f)};
    const WordStyle greet{"DejaVuSans-Bold.ttf", Rgb(0.75f, 1.0f, 0.2f), Rgb(0.05f, 0.65f, 0.45f),
                          Rgb(0.02f, 0.10f, 0.06f)};
    const WordStyle title{"DejaVuSans-Bold.ttf", Rgb(1.0f, 0.35f, 0.75f), Rgb(0.85f, 0.10f, 0.25f),
                          Rgb(0.10f, 0.02f, 0.08f)};
    auto word = [&](MediaFile file, const char *text, const WordStyle &style, float x, float y, float w,
                    float h, float stretch) {
        images.push_back(
            {Name(file), MakeWord(text, style, x * 512, y * 512, w * 512, h * 512, stretch), true});
    };
    word(MediaFile::TekstCode, "code", credits, 0.1f, 0.41f, 0.8f, 0.18f, 1.0f);
    word(MediaFile::TekstMusic, "music", credits, 0.1f, 0.41f, 0.8f, 0.18f, 1.0f);
    word(MediaFile::TekstGraphics, "graphics", credits, 0.1f, 0.41f, 0.8f, 0.18f, 1.0f);
    word(MediaFile::TekstPennick, "pennick", handles, 0.1f, 0.42f, 0.8f, 0.16f, 1.0f);
    word(MediaFile::TekstHolvar, "holvar", handles, 0.1f, 0.42f, 0.8f, 0.16f, 1.0f);
    word(MediaFile::TekstTraske, "traske", handles, 0.1f, 0.42f, 0.8f, 0.16f, 1.0f);
    word(MediaFile::TekstVelmora, "velmora", logo, 0.025f, 0.2f, 0.925f, 0.3f, 1.6f);
    // The music word stands far off at the lower left, over the frame's
    // bottom border: its rows stay below the lowest greeting, and it stays
    // on screen when it comes nearer and when it is drawn in a quarter.
    word(MediaFile::TekstDunmere, "dunmere", greet, 0.15f, 0.635f, 0.7f, 0.1f, 1.2f);
    // The sliding greetings stand 135 units from the eye, under the grid frame
    // 300 units away, which leaves clear only the middle 113 x 81 units of the
    // view: image columns 31%-69% and, as each word is raised by 25, 20 or 15
    // units, rows from about 45% (scene), 43% (fenvall) or 42% (brakkon) down to
    // 72%, 70% or 68%. Each word keeps to its own rows, so that the two that
    // travel together never print over each other, and is 22% of the picture
    // wide at most, so that at 16 units a second it passes whole through the
    // clear window in about three seconds. The letters fill their rows.
    word(MediaFile::TekstScene, "scene", greet, 0.39f, 0.459f, 0.22f, 0.034f, 1.6f);
    word(MediaFile::TekstFenvall, "fenvall", greet, 0.39f, 0.527f, 0.22f, 0.086f, 1.6f);
    word(MediaFile::TekstBrakkon, "brakkon", greet, 0.39f, 0.647f, 0.22f, 0.027f, 1.6f);
    // Title words: letters about a tenth of the picture high, centred.
    word(MediaFile::TekstTitle1, "velmora", title, 0.1f, 0.445f, 0.8f, 0.11f, 1.0f);
    word(MediaFile::TekstTitle2, "presents", title, 0.1f, 0.445f, 0.8f, 0.11f, 1.0f);
    word(MediaFile::TekstTitle3, "in realtime", title, 0.1f, 0.445f, 0.8f, 0.11f, 1.0f);
    word(MediaFile::TekstTitle4, "quillane", title, 0.1f, 0.445f, 0.8f, 0.11f, 1.0f);
    images.push_back({Name(MediaFile::GarbageQueen), MakeGarbageQueen(), false});
    return images;
}
