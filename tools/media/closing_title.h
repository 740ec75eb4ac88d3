#pragma once

// Where the closing picture's title is painted, as fractions of the picture's
// side: the box its letters fill (across from the left, down from the top).
// The closing scene shows the picture mirrored left-right and only about its
// middle 83%, so the box stays clear of the outer 10% on every side.
struct TitleBox {
    float x, y, w, h;
};
inline constexpr TitleBox kClosingTitleBox{0.15f, 0.78f, 0.7f, 0.07f};
inline constexpr const char *kClosingTitle = "GARBAGE QUEEN";
