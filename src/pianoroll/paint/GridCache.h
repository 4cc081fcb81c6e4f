#pragma once

#include "pianoroll/core/HitZones.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <cstring>

namespace quillotone
{

struct RollFrame;

// The grid pass's image cache: one image of the roll at the physical pixel scale, keyed by a hash
// of what shapes the grid. It is rebuilt only once a key has held for two frames, so a view that
// keeps scrolling draws directly and builds nothing. Owned by the roll; message thread only.
struct GridCache
{
    juce::Image image;
    std::uint64_t key = 0;
    std::uint64_t lastSeenKey = 0;
    float scale = 0.0f;
    bool valid = false;
    int builds = 0;      // cache renders (for tests)
    int cachedDraws = 0; // frames drawn from the image
};

// The notes layer's cache, kept the same way, with the hit zones the notes recorded when it was
// built (a frame drawn from the image hands those on, so presses still find the notes).
struct NotesCache
{
    juce::Image image;
    std::uint64_t key = 0;
    std::uint64_t lastSeenKey = 0;
    float scale = 0.0f;
    bool valid = false;
    int builds = 0;
    int cachedDraws = 0;
    std::vector<HitZone> zones;
};

// FNV-1a over 64-bit words: each value xored in, then multiplied by the prime.
struct Fnv1a
{
    std::uint64_t hash = 14695981039346656037ull;
    void add (std::uint64_t v) noexcept
    {
        hash ^= v;
        hash *= 1099511628211ull;
    }
    void add (float f) noexcept
    {
        std::uint32_t bits = 0;
        std::memcpy (&bits, &f, sizeof bits);
        add ((std::uint64_t) bits);
    }
    void add (int i) noexcept { add ((std::uint64_t) (std::uint32_t) i); }
};

std::uint64_t gridViewHash (const RollFrame&) noexcept;
std::uint64_t notesLayerHash (const RollFrame&) noexcept;

} // namespace quillotone
