#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace quillotone
{

// A ring marker: an ellipse outline over its shadow, the same outline offset by `shadowOffset`.
struct RingMarker
{
    juce::Rectangle<float> box; // the ring's ellipse, in the context's user coordinates
    float stroke = 1.0f;
    juce::Point<float> shadowOffset;
    juce::Colour shadow, ring;
};

// Strokes a ring marker as paths: the shadow ring, then the ring.
void strokeRingMarker (juce::Graphics&, const RingMarker&);

// A clip to a rectangle a caller has not applied yet: sprites noted straight onto the pixels are cut
// to it instead (no saved state, no new clip for each note's few markers); anything else drawn
// applies it first, and it is undone when this goes.
struct PendingClip
{
    juce::Graphics& g;
    juce::Rectangle<int> box;
    bool applied = false;

    PendingClip (juce::Graphics& context, juce::Rectangle<int> b) noexcept : g (context), box (b) {}
    ~PendingClip()
    {
        if (applied)
            g.restoreState();
    }
    PendingClip (const PendingClip&) = delete;
    PendingClip& operator= (const PendingClip&) = delete;
    void apply()
    {
        if (applied)
            return;
        g.saveState();
        g.reduceClipRegion (box);
        applied = true;
    }
    // The cut sprites take while the clip is not applied.
    const juce::Rectangle<int>* cut() const noexcept { return applied ? nullptr : &box; }
};
static inline void applyClip (PendingClip* clip)
{
    if (clip != nullptr)
        clip->apply();
}

// Ring markers drawn from small cached images instead of two stroked ellipses each: stroking
// builds a path, its outline and an edge table per ring, and a layer full of bent notes has tens of
// thousands of them. An image is rendered once per ring size, stroke, shadow offset, physical scale
// and quarter-pixel offset (alpha masks), coloured once per colour pair, then blitted at whole
// device pixels, straight onto the layer's pixels where the context allows it (softwarecanvas),
// otherwise by the software renderer, without any path work either way. A ring lands at most an
// eighth of a device pixel from where the stroke would put it.
//
// The images are bounded (a fixed number of masks and coloured slots). The message thread has one
// set, and each thread of the roll's paint pool a set of its own; any other thread gets none and
// strokes, as the caller does for a context it cannot blit into (a rotated or non-uniform
// transform, a ring too big).
class MarkerSprites
{
public:
    static constexpr int maxMasks = 64;
    static constexpr int coloursPerMask = 8;
    static constexpr int maxSpritePixels = 160; // wider or taller rings are stroked

    // Draws the marker; false when it was not drawn (the caller strokes it).
    // With `clip`, the caller's clip still to be applied (applied here before anything but a
    // noted blit, and before returning false).
    bool draw (juce::Graphics&, const RingMarker&, PendingClip* clip = nullptr);

    // A marker of any other look (a selected note's: filled, outlined, highlighted): `paint` draws
    // it into an image once, relative to the box it is given, for every quarter-pixel offset of
    // `box`; `look` names everything else it depends on (its colours and kind). `reach` is how far
    // beyond the box it paints, in user units. False when it was not drawn (the caller paints it).
    bool drawPainted (juce::Graphics&, juce::Rectangle<float> box, float reach, std::uint64_t look,
                      const std::function<void (juce::Graphics&, juce::Rectangle<float>)>& paint, PendingClip* clip = nullptr);
    static constexpr int maxPainted = 512;

    // While a batch is open the sprites this set draws are noted, not blended: when the batch is
    // laid (flush, or the batch's end) they are blended a band of device rows at a time, every pixel
    // taking its blends in the order they were drawn, so the pixels are those of blending each at
    // once. A layer's markers come in model order from all over it: band by band, the rows they
    // blend stay in the cache. Whatever else is drawn into the same image while a batch is open
    // must come after a flush (a marker this set cannot blit flushes before it returns false).
    class Batch
    {
    public:
        explicit Batch (MarkerSprites* s) noexcept : sprites (s)
        {
            if (sprites != nullptr)
                sprites->batching = true;
        }
        ~Batch()
        {
            if (sprites != nullptr)
            {
                sprites->batching = false;
                sprites->flush();
            }
        }
        Batch (const Batch&) = delete;
        Batch& operator= (const Batch&) = delete;

    private:
        MarkerSprites* sprites;
    };
    // Blends what the open batch noted.
    void flush();
    int blitsNoted() const noexcept { return noted; }

    // The set this thread paints with (the message thread's, or a paint pool thread's own); null on
    // any other thread, or when switched off.
    static MarkerSprites* forThisThread();
    // Off: every marker is stroked (the reference the sprites are compared with).
    static void setEnabled (bool) noexcept;

    int maskCount() const noexcept { return (int) masks.size(); }
    int paintedCount() const noexcept { return (int) painted.size(); }
    int spritesColoured() const noexcept { return coloured; }
    int spritesReused() const noexcept { return reused; }
    void clear();

private:
    struct MaskKey
    {
        float scale = 0, width = 0, height = 0, stroke = 0, shadowX = 0, shadowY = 0;
        int quarterX = 0, quarterY = 0;
        bool operator== (const MaskKey&) const = default;
    };
    struct Piece
    {
        juce::Point<int> at;
        juce::Image image; // a view of the coloured image
    };
    // An image's pixels as a batch reads them (software images keep theirs in place).
    // Where a sprite has ink and, for whole groups of four pixels from each row's first inked
    // column, its pixels as the blend takes them (each channel and 256 - its pixel's alpha in 16-bit
    // lanes), worked out once per sprite instead of for every blit.
    static constexpr int maxLanePixels = 1024;
    struct SpriteInk
    {
        // Per row, the first column and the count of the columns a blit lays: every pixel with ink,
        // widened to whole groups of four where the row allows (a blank pixel blends as nothing).
        std::vector<std::int16_t> spans;
        std::vector<std::int32_t> firstGroup; // per row, its first group in `lanes` (four entries a group)
        std::vector<std::uint8_t> blank;      // per group: no ink in it
        std::vector<std::array<std::uint16_t, 32>> lanes;
    };
    struct Pixels
    {
        const juce::uint8* data = nullptr;
        int lineStride = 0;
        const SpriteInk* ink = nullptr;
    };
    static Pixels pixelsOf (const juce::Image&);
    static void findInk (const juce::Image&, SpriteInk&);
    struct Coloured
    {
        std::uint32_t shadowArgb = 0, ringArgb = 0;
        juce::Image image; // premultiplied ARGB, the mask's size
        Pixels pixels;
        SpriteInk ink;
        std::vector<Piece> pieces; // round the mask's hole; none when it has no hole
    };
    struct Mask
    {
        MaskKey key;
        int padX = 0, padY = 0; // device pixels from the sprite's corner to the ring box's whole-pixel corner
        juce::Image ring, shadow; // single channel, the same size
        juce::Rectangle<int> hole; // blank in both, left out of the blits; empty when not worth it
        Coloured colours[coloursPerMask];
        int used = 0, next = 0; // colours held; the one replaced next when all are
    };

    Mask& maskFor (const MaskKey&);
    const Coloured& spriteFor (Mask&, juce::Colour shadow, juce::Colour ring);
    static void cropToInk (Mask&);
    static juce::Rectangle<int> clearHole (const Mask&);

    struct PaintedKey
    {
        float scale = 0, width = 0, height = 0, reach = 0;
        int quarterX = 0, quarterY = 0;
        std::uint64_t look = 0;
        bool operator== (const PaintedKey&) const = default;
    };
    struct Painted
    {
        PaintedKey key;
        int pad = 0;
        juce::Image image;
        Pixels pixels;
        SpriteInk ink;
    };
    std::unordered_map<std::uint64_t, Painted> painted;

    // The sprite's pixels at `corner` (its own pixel at the image's top left) blitted by `placement`:
    // blended now, or noted while a batch is open. False when it could not be (nothing noted).
    bool blit (juce::Graphics&, const juce::Image& image, Pixels pixels, juce::Point<int> corner, const juce::AffineTransform& placement,
               PendingClip* clip);

    // One noted blit: `source` the sprite's pixel at the device rectangle's corner.
    struct Noted
    {
        const juce::uint8* source;
        int sourceStride;
        juce::Rectangle<int> rect;
        const SpriteInk* ink; // the sprite's ink (null: the rectangle is laid whole)
        int row, column; // the sprite's row and column at the rectangle's corner
    };
    bool batching = false;
    int noted = 0;
    juce::Image batchTarget; // the image the noted blits go to
    int bandRows = 0;
    // The noted blits by band of the target's rows, each cut to its band, in the order noted.
    std::vector<std::vector<Noted>> bands;

    std::vector<Mask> masks;
    int lastMask[16] = {}; // by quarter-pixel offset
    int coloured = 0, reused = 0;
};

} // namespace quillotone
