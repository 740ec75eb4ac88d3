#pragma once

// Wider vectors only where the processor has them, chosen when the program runs.
//
// QUILLANE_VECTOR_CLONES compiles one function body once per width. The
// widest also asks for AVX-512's 256-bit forms and its byte and word lanes
// (x86-64-v4: every processor with AVX-512 but the first Xeon Phi), without
// which a shuffle of eight lanes from two vectors takes several instructions.
//
// Where the best code differs by width, a function is written once per width
// instead: QUILLANE_TARGET_WIDE and QUILLANE_TARGET_AVX2 mark the wider
// versions (QUILLANE_VECTOR_WIDTHS is defined where they exist), and the
// caller picks one with QuillaneHasWideVectors and QuillaneHasAvx2.
// Not on Windows: there GCC keeps the stack 16-byte aligned, spills 32- and
// 64-byte vectors with aligned moves all the same (GCC bug 54412), and has no
// ifunc to choose a clone; only the four-lane versions are built.
#if defined(__x86_64__) && defined(__has_attribute) && !defined(_WIN32)
// Nor under ThreadSanitizer: a clone's chooser runs while the program is being
// loaded, before the sanitizer's runtime that its instrumented code calls.
#if defined(__SANITIZE_THREAD__)
#elif __has_attribute(target_clones) && (defined(__clang__) || __GNUC__ < 11)
// clang 14 takes no arch= level in target_clones, and GCC 10 (which builds
// the portable release) has no dispatcher for one.
#define QUILLANE_VECTOR_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#elif __has_attribute(target_clones)
#define QUILLANE_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#endif
#if __has_attribute(target)
#define QUILLANE_VECTOR_WIDTHS 1
#define QUILLANE_TARGET_WIDE __attribute__((target("arch=x86-64-v4")))
#define QUILLANE_TARGET_AVX2 __attribute__((target("avx2")))

inline bool QuillaneHasWideVectors()
{
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq") &&
           __builtin_cpu_supports("avx512cd") && __builtin_cpu_supports("avx2");
}

inline bool QuillaneHasAvx2()
{
    return __builtin_cpu_supports("avx2");
}
#endif
#endif
#ifndef QUILLANE_VECTOR_CLONES
#define QUILLANE_VECTOR_CLONES
#endif

// The versions by vector width: four lanes (every x86-64 processor), AVX2,
// and AVX-512 with its 256-bit forms (x86-64-v4). All give the same bits.
enum class VectorWidth { Base, Avx2, Wide };

// Whether this processor runs the version (tests try every one it does).
inline bool VectorWidthRuns(VectorWidth width)
{
    switch (width) {
    case VectorWidth::Base:
        return true;
#if defined(QUILLANE_VECTOR_WIDTHS)
    case VectorWidth::Avx2:
        return QuillaneHasAvx2();
    case VectorWidth::Wide:
        return QuillaneHasWideVectors();
#else
    case VectorWidth::Avx2:
    case VectorWidth::Wide:
        return false;
#endif
    }
    return false;
}

// __builtin_shufflevector(a, b, indices...): lanes of a, then of b, picked by
// constant indices. GCC 10 (which builds the portable release) lacks the
// builtin; there the lanes are picked one by one, which it merges into the
// same shuffles. Either way the bits are those of the lanes picked.
#if defined(__has_builtin)
#if __has_builtin(__builtin_shufflevector)
#define QUILLANE_SHUFFLE(a, b, ...) __builtin_shufflevector(a, b, __VA_ARGS__)
#endif
#endif
#ifndef QUILLANE_SHUFFLE
// Always inlined, so no vector crosses a call: GCC's note that returning one
// changes the ABI does not apply (-Wno-psabi where this is compiled).
template <int... Index, typename In> [[gnu::always_inline]] inline auto QuillaneShuffle(const In &a, const In &b)
{
    typedef decltype(+a[0]) Lane;
    typedef Lane Out __attribute__((vector_size(sizeof(Lane) * sizeof...(Index))));
    constexpr int lanes = sizeof(In) / sizeof(Lane);
    return Out{(Index < lanes ? a[Index < lanes ? Index : 0] : b[Index >= lanes ? Index - lanes : 0])...};
}
#define QUILLANE_SHUFFLE(a, b, ...) QuillaneShuffle<__VA_ARGS__>(a, b)
#endif
