#pragma once

#include <cstdint>
#include <ostream>

// A colour of eight bits a channel, as the tests draw and read it back.
struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb &) const = default;
};

// How a failed check names a colour.
inline std::ostream &operator<<(std::ostream &out, const Rgb &c)
{
    return out << '(' << int{c.r} << ", " << int{c.g} << ", " << int{c.b} << ')';
}
