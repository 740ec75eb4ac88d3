#pragma once

#include "support/billboard_view.h"

// Where the scenes put their word pictures, in the scenes' own numbers, for
// tests that check the pictures against the places they are drawn.

// The credits: each role word beside the handle of its person, down the left
// side, drawn in this order over the grid frame, seen from z = 200.
struct Credit {
    const char *file;
    double x, y, z;
};
inline constexpr Credit kCredits[] = {
    {"tekst-pennick.png", -290, 70, -500},  {"tekst-code.png", -200, 20, -700},
    {"tekst-holvar.png", -300, -90, -600},  {"tekst-music.png", -200, -180, -700},
    {"tekst-traske.png", -320, -280, -600}, {"tekst-graphics.png", -200, -370, -700},
};
inline constexpr double kCreditsCameraZ = 200;

// The title words: 30 units above the centre, under the plain frame at the
// same depth, seen from z = 200.
inline constexpr Billboard kTitleWord{0, 30, 30, 200};
inline constexpr Billboard kTitleFrame{0, 0, 30, 200};

// The logo at spectrum entry value e: s = 32 e up and to the right, seen from z = 100.
inline Billboard LogoAt(double entry)
{
    const double s = 32.0 * entry;
    return {s - 80.0, s - 120.0, -230.0, 100.0};
}

// The greetings at t tenths of a second, seen from z = 30: three words
// sliding across, the grid frame over them, then the music word, nearer by
// 64 units at spectrum entry 7 value e (the four-quarter scene stands it
// 20 units further left and down).
struct Greetings {
    Billboard scene, fenvall, brakkon, frame, dunmere;
};
inline Greetings GreetingsAt(double tenths, double entry7, bool quarters)
{
    const double v = tenths * 0.2 * 8.0;
    const double dunmereX = quarters ? -260.0 : -240.0, dunmereY = quarters ? -200.0 : -180.0;
    return {{1850.0 - v, 25, -5, 30},
            {v - 1900.0, 20, -5, 30},
            {1900.0 - v, 15, -5, 30},
            {0, 0, -170, 30},
            {dunmereX, dunmereY, entry7 * 64.0 - 600.0, 30}};
}
