#pragma once

#include "pianoroll/core/HitZones.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <cstring>
#include <unordered_set>
#include <vector>

namespace quillotone
{

struct RollFrame;

// The grid pass's image cache: one opaque image of the roll at the physical pixel scale, keyed
// by a hash of everything the grid body reads. It is rebuilt only once a key has held for two
// frames, so a view that keeps scrolling draws directly and builds nothing. Owned by the roll;
// message thread only.
struct GridCache
{
    juce::Image image;
    std::uint64_t key = 0;
    std::uint64_t lastSeenKey = 0;
    float scale = 0.0f;
    bool valid = false;
    int builds = 0;       // cache renders (for tests)
    int cachedDraws = 0;  // frames drawn from the image
    int directPaints = 0; // grid bodies painted straight onto the frame
    int imagePaints = 0;  // grid bodies painted into the image
};

// The notes layer's cache. Notes are far costlier to paint than the grid (ten thousand curved
// notes take over a second), so the layer is kept as an image and a moved view never repaints it
// whole in one frame. An edit (a new content key) paints the layer into the image at once. A
// scroll or zoom keeps the content: the old image is moved and scaled into place as a preview,
// then the layer is repainted exactly tile by tile, a few milliseconds of tiles a frame, until the
// image is exact again. Hit zones follow the same way: moved with the preview, then replaced by
// the ones the tiles recorded. Owned by the roll; message thread only.
struct NotesCache
{
    // Where the image's content sits: the view's scroll and scale when it was painted.
    struct Placement
    {
        float scrollX = 0.0f, scrollY = 0.0f, pixelsPerBeat = 0.0f, rowHeight = 0.0f;
        bool operator== (const Placement&) const = default;
    };

    juce::Image image, spare;
    std::uint64_t key = 0;      // content: notes, selection, style
    std::uint64_t frameKey = 0; // what a move cannot follow: size, bars, folded rows, scale
    Placement placement;
    float scale = 0.0f;
    bool valid = false;
    std::vector<HitZone> zones;

    // The exact repaint after a move: tiles (component pixels) still to paint, the zones the
    // painted ones recorded, and how many milliseconds of tiles one frame may spend.
    std::vector<juce::Rectangle<int>> pendingTiles;
    std::vector<HitZone> tileZones;
    std::vector<std::uint32_t> tileZoneSeen; // per note index: the regions recorded so far
    std::unordered_set<std::uint64_t> tileZoneSeenOther;
    double frameBudgetMs = 3.0;
    double tileCostMs = 0.0; // running estimate of one tile's paint

    int builds = 0;       // whole-layer paints (content changes)
    int moves = 0;        // previews made by moving the image for a new view
    int tilesPainted = 0; // tiles repainted after moves
    int cachedDraws = 0;  // frames drawn from an exact image

    bool isExact() const noexcept { return valid && pendingTiles.empty(); }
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
    // Floats enter by their double bit pattern.
    void add (double d) noexcept
    {
        std::uint64_t bits = 0;
        std::memcpy (&bits, &d, sizeof bits);
        add (bits);
    }
    void add (float f) noexcept { add ((double) f); }
    void add (int i) noexcept { add ((std::uint64_t) (std::uint32_t) i); }
};

std::uint64_t gridViewHash (const RollFrame&) noexcept;
// What the notes layer's pixels depend on besides the view (notes, selection, style).
std::uint64_t notesLayerHash (const RollFrame&) noexcept;

} // namespace quillotone
