// Pitch-point markers drawn from cached sprites: they must look like the stroked rings they
// replace, wherever they land between device pixels, at every physical scale, and the cache that
// holds them must stay bounded.

#include "pianoroll/RollRig.h"
#include "pianoroll/paint/GridCache.h"
#include "pianoroll/paint/MarkerSprites.h"
#include "pianoroll/paint/PointMarkers.h"
#include "support/ComponentPictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <thread>
#include <iostream>

using namespace quillotone;

namespace
{
// A few bent notes and two flat ones zoomed in, one of each selected and one point hovered, as a
// user looks at them.
void buildScene (rollrig::RollRig& rig)
{
    NoteSequence::NoteList notes;
    const auto bent = [] (int pitch, double start, double length, std::initializer_list<double> values) {
        NoteData n;
        n.noteNumber = pitch;
        n.startBeat = start;
        n.lengthBeats = length;
        int i = 0;
        for (const double v : values)
        {
            PitchPoint p;
            p.time = i++ / (double) (values.size() - 1);
            p.value = v;
            n.pitchPoints.push_back (p);
        }
        return n;
    };
    notes.push_back (bent (72, 0.3, 1.7, { 0.0, 1.3, -0.7, 0.4, 0.0 }));
    notes.push_back (bent (69, 1.1, 1.3, { 0.0, -1.1, 0.6, 0.2 }));
    notes.push_back (bent (66, 0.6, 2.2, { 0.0, 0.45, -0.35, 1.2, -1.6, 0.0 }));
    notes.back().customColours = true;
    notes.back().colourA = 0xFF3B82F6u;
    notes.back().colourB = 0xFF1D4ED8u;
    NoteData flat;
    flat.noteNumber = 65;
    flat.startBeat = 1.9;
    flat.lengthBeats = 0.6;
    notes.push_back (flat);
    flat.noteNumber = 73;
    flat.startBeat = 2.2;
    notes.push_back (flat);
    rig.sequence.setNotesRenumbered (notes);
    rig.tick();
    auto& v = rig.view();
    v.zoomX = 14.0f;
    v.zoomY = 10.0f;
    v.scrollX = 0.2f;
    v.scrollY = 53.0f;
    const auto& local = rig->getLocalNotes();
    rig->getState().selection.noteIds.insert (local[1].id);
    rig->getState().selection.noteIds.insert (local[4].id);
    rig->getState().hoveredPointNote = local[2].id;
    rig->getState().hoveredPointIndex = 2;
}

juce::Image paintAt (rollrig::RollRig& rig, float scale)
{
    juce::Image image (juce::Image::ARGB, (int) (rig->getWidth() * scale), (int) (rig->getHeight() * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    rig->paintEntireComponent (g, true);
    return image;
}
} // namespace

namespace
{
struct Difference
{
    int maxChannel = 0;
    double coverageA = 0, coverageB = 0; // summed alpha change against the background
    juce::Point<double> centroidA, centroidB;
};

Difference compare (const juce::Image& a, const juce::Image& b, juce::Colour background)
{
    Difference d;
    const auto bg = background.getPixelARGB();
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto pa = a.getPixelAt (x, y).getPixelARGB(), pb = b.getPixelAt (x, y).getPixelARGB();
            for (int c = 0; c < 4; ++c)
                d.maxChannel = std::max (d.maxChannel, std::abs ((int) ((const juce::uint8*) &pa)[c] - (int) ((const juce::uint8*) &pb)[c]));
            const auto change = [&] (juce::PixelARGB p) {
                int sum = 0;
                for (int c = 0; c < 4; ++c)
                    sum += std::abs ((int) ((const juce::uint8*) &p)[c] - (int) ((const juce::uint8*) &bg)[c]);
                return (double) sum;
            };
            const double ca = change (pa), cb = change (pb);
            d.coverageA += ca;
            d.coverageB += cb;
            d.centroidA += juce::Point<double> (x * ca, y * ca);
            d.centroidB += juce::Point<double> (x * cb, y * cb);
        }
    if (d.coverageA > 0)
        d.centroidA /= d.coverageA;
    if (d.coverageB > 0)
        d.centroidB /= d.coverageB;
    return d;
}

// One marker painted both ways on the same background under the same transform and clip.
std::pair<juce::Image, juce::Image> bothWays (const RingMarker& m, float scale, juce::Colour background, juce::Rectangle<int> clip)
{
    const int size = (int) std::ceil (48.0f * scale);
    juce::Image stroked (juce::Image::ARGB, size, size, true), sprited (juce::Image::ARGB, size, size, true);
    MarkerSprites sprites;
    for (auto* image : { &stroked, &sprited })
    {
        juce::Graphics g (*image);
        g.fillAll (background);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.reduceClipRegion (clip);
        if (image == &stroked)
            strokeRingMarker (g, m);
        else
            EXPECT_TRUE (sprites.draw (g, m));
    }
    return { stroked, sprited };
}
} // namespace

// Where the ring lands on a quarter of a device pixel the sprite is the stroke itself (up to the
// rounding of blending the two rings together first, a few levels); elsewhere it moves by at most an eighth of
// a pixel, so the ink it lays down and where it lies stay put.
TEST (MarkerSprites, LookLikeTheStrokesTheyReplace)
{
    struct Case
    {
        float scale, x, y, diameter; // the ring box's corner and size
        bool onQuarter;              // the corner on a quarter of a device pixel
    };
    const Case cases[] = {
        { 1.0f, 16.0f, 16.0f, 9.31f, true },   { 1.0f, 16.25f, 15.5f, 9.31f, true },  { 1.0f, 15.13f, 16.61f, 9.31f, false },
        { 1.0f, 10.9f, 12.37f, 10.81f, false }, { 1.0f, 22.0f, 14.75f, 4.6f, true },   { 2.0f, 16.0f, 16.0f, 9.31f, true },
        { 2.0f, 16.375f, 15.125f, 9.31f, true }, { 2.0f, 15.3f, 13.07f, 10.81f, false }, { 1.5f, 14.4f, 15.9f, 9.31f, false },
        { 3.0f, 14.1f, 13.6f, 6.2f, false },    { 4.0f, 16.0f, 17.0f, 10.0f, true }, { 1.5f, 14.0f, 15.5f, 9.0f, true },
        // Big rings (a large point size at a high scale) are blitted round their blank middle.
        { 4.0f, 8.25f, 8.5f, 16.0f, true },    { 3.0f, 9.1f, 8.7f, 18.0f, false },
    };
    const juce::Colour backgrounds[] = { juce::Colour (0xFF1E2230u), juce::Colours::transparentBlack };
    for (const auto& c : cases)
        for (const auto background : backgrounds)
        {
            const RingMarker m { { c.x, c.y, c.diameter, c.diameter }, 1.6f, { 0.8f, 0.8f },
                                 juce::Colours::black.withAlpha (0.35f * 0.75f * 0.6f), juce::Colour (0xFF4ADE80u).withAlpha (0.55f * 0.75f * 0.6f) };
            const auto [stroked, sprited] = bothWays (m, c.scale, background, { 0, 0, 48, 48 });
            const auto d = compare (stroked, sprited, background);
            SCOPED_TRACE (juce::String ("scale ") + juce::String (c.scale) + " at " + juce::String (c.x) + ", " + juce::String (c.y)
                          + " d " + juce::String (c.diameter) + (background.isTransparent() ? " on nothing" : " on the roll"));
            ASSERT_GT (d.coverageA, 0.0);
            if (c.onQuarter)
            {
                EXPECT_LE (d.maxChannel, 5); // two truncating blends in another order
            }
            EXPECT_NEAR (d.coverageB / d.coverageA, 1.0, 0.03);
            // An eighth of a device pixel each way at most.
            EXPECT_LT (d.centroidA.getDistanceFrom (d.centroidB), 0.19);
        }
}

// Any other look (a selected note's filled, outlined and highlighted marker) is painted into its
// image by the same calls that would paint it in place: the two agree like the rings do.
TEST (MarkerSprites, PaintedLooksLookLikeTheirCalls)
{
    const auto selectedLook = [] (juce::Graphics& g, juce::Rectangle<float> b) {
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.fillEllipse (b.translated (1.0f, 1.5f));
        g.setColour (juce::Colour (0xFF22C55Eu));
        g.fillEllipse (b);
        g.setColour (juce::Colour (0xFF16833Eu));
        g.drawEllipse (b, 1.2f);
        g.setColour (juce::Colours::white.withAlpha (0.45f));
        g.fillEllipse (b.getCentreX() - 0.385f * b.getWidth(), b.getCentreY() - 0.385f * b.getWidth(), 0.55f * b.getWidth(),
                       0.55f * b.getWidth());
    };
    struct Case
    {
        float scale, x, y, diameter;
        bool onQuarter;
    };
    const Case cases[] = { { 1.0f, 16.0f, 16.0f, 9.31f, true }, { 1.0f, 15.13f, 16.61f, 10.81f, false }, { 2.0f, 16.25f, 15.5f, 9.31f, true },
                           { 2.0f, 15.3f, 13.07f, 9.31f, false }, { 1.5f, 14.4f, 15.9f, 12.0f, false } };
    for (const auto& c : cases)
    {
        const int size = (int) std::ceil (48.0f * c.scale);
        juce::Image direct (juce::Image::ARGB, size, size, true), sprited (juce::Image::ARGB, size, size, true);
        MarkerSprites sprites;
        const juce::Rectangle<float> box (c.x, c.y, c.diameter, c.diameter);
        for (auto* image : { &direct, &sprited })
        {
            juce::Graphics g (*image);
            g.fillAll (juce::Colour (0xFF1E2230u));
            g.addTransform (juce::AffineTransform::scale (c.scale));
            if (image == &direct)
                selectedLook (g, box);
            else
                ASSERT_TRUE (sprites.drawPainted (g, box, 2.5f, 1, selectedLook));
        }
        const auto d = compare (direct, sprited, juce::Colour (0xFF1E2230u));
        SCOPED_TRACE (juce::String ("scale ") + juce::String (c.scale) + " at " + juce::String (c.x) + ", " + juce::String (c.y));
        if (c.onQuarter)
        {
            EXPECT_LE (d.maxChannel, 6);
        }
        EXPECT_NEAR (d.coverageB / d.coverageA, 1.0, 0.03);
        EXPECT_LT (d.centroidA.getDistanceFrom (d.centroidB), 0.19);
    }
    // One image per look and offset: the same look again is reused, another look is painted anew.
    MarkerSprites sprites;
    juce::Image image (juce::Image::ARGB, 100, 100, true);
    juce::Graphics g (image);
    int calls = 0;
    const auto counted = [&] (juce::Graphics& mg, juce::Rectangle<float> b) { ++calls; selectedLook (mg, b); };
    for (int i = 0; i < 10; ++i)
        sprites.drawPainted (g, { 10.0f + 7.0f * (float) i, 20.0f, 9.0f, 9.0f }, 2.5f, 7, counted);
    EXPECT_EQ (calls, 1); // whole-pixel steps: one offset
    sprites.drawPainted (g, { 10.0f, 40.0f, 9.0f, 9.0f }, 2.5f, 8, counted);
    EXPECT_EQ (calls, 2);
    EXPECT_EQ (sprites.paintedCount(), 2);
}

// A marker across the edge of the clip (a tile of the layer) shows the same part either way, and
// its two tiles make up the marker painted whole.
TEST (MarkerSprites, StayInsideTheClip)
{
    const RingMarker m { { 16.0f, 16.0f, 10.0f, 10.0f }, 1.6f, { 0.8f, 0.8f }, juce::Colours::black.withAlpha (0.3f),
                         juce::Colour (0xFFEF4444u).withAlpha (0.8f) };
    for (const float scale : { 1.0f, 2.0f })
    {
        const auto [stroked, sprited] = bothWays (m, scale, juce::Colours::transparentBlack, { 0, 0, 21, 48 });
        const auto d = compare (stroked, sprited, juce::Colours::transparentBlack);
        EXPECT_LE (d.maxChannel, 3) << scale;
        const int edge = (int) (21 * scale);
        for (int y = 0; y < sprited.getHeight(); ++y)
            for (int x = edge; x < sprited.getWidth(); ++x)
                ASSERT_EQ (sprited.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;

        // Painted in two tiles, left and right of the edge, it is the marker painted whole.
        const int size = (int) std::ceil (48.0f * scale);
        juce::Image whole (juce::Image::ARGB, size, size, true), tiled (juce::Image::ARGB, size, size, true);
        MarkerSprites sprites;
        for (const auto clip : { juce::Rectangle<int> (0, 0, 48, 48), juce::Rectangle<int> (0, 0, 21, 48), juce::Rectangle<int> (21, 0, 27, 48) })
        {
            juce::Graphics g (clip.getWidth() == 48 ? whole : tiled);
            g.addTransform (juce::AffineTransform::scale (scale));
            g.reduceClipRegion (clip);
            ASSERT_TRUE (sprites.draw (g, m));
        }
        EXPECT_EQ (compare (whole, tiled, juce::Colours::transparentBlack).maxChannel, 0) << scale;
    }
}

// Thousands of markers in hundreds of colours at every offset: the masks and coloured images held
// stay within their bounds, and one colour at one size reuses its images.
TEST (MarkerSprites, CacheStaysBounded)
{
    MarkerSprites sprites;
    juce::Image image (juce::Image::ARGB, 400, 400, true);
    juce::Graphics g (image);
    for (int i = 0; i < 4000; ++i)
    {
        const float x = 10.0f + (float) (i % 97) * 3.77f, y = 10.0f + (float) (i % 89) * 4.13f;
        const RingMarker m { { x, y, 9.0f + (float) (i % 7), 9.0f + (float) (i % 7) }, 1.6f, { 0.8f, 0.8f },
                             juce::Colours::black.withAlpha (0.3f), juce::Colour ((juce::uint32) (0xFF000000u | (std::uint32_t) (i * 2654435761u))) };
        ASSERT_TRUE (sprites.draw (g, m));
        ASSERT_LE (sprites.maskCount(), MarkerSprites::maxMasks);
    }
    EXPECT_EQ (sprites.spritesReused(), 0); // every colour was new

    MarkerSprites same;
    for (int i = 0; i < 2000; ++i)
    {
        const float x = 10.0f + (float) (i % 97) * 3.77f, y = 10.0f + (float) (i % 89) * 4.13f;
        same.draw (g, { { x, y, 9.3f, 9.3f }, 1.6f, { 0.8f, 0.8f }, juce::Colours::black.withAlpha (0.3f), juce::Colours::orange });
    }
    EXPECT_LE (same.maskCount(), 16); // one per quarter-pixel offset
    EXPECT_LE (same.spritesColoured(), same.maskCount());
    EXPECT_EQ (same.spritesColoured() + same.spritesReused(), 2000);
}

// Markers of two sizes at every quarter-pixel offset, in a mixed order, drawn with one set of
// sprites: each lands exactly as it does drawn alone with a fresh set (the right mask is found
// whichever came before it), and each size and offset has one mask.
TEST (MarkerSprites, EachMarkerFindsItsOwnMaskWhicheverCameBefore)
{
    // 32 kinds (a size, a quarter across, a quarter down), taken in a scattered order, three times.
    const auto markerAt = [] (int i) {
        const int kind = (i * 37) % 32;
        const float d = kind >= 16 ? 11.0f : 9.3f;
        const float x = 20.0f + (float) (kind % 4) * 0.25f + (float) (i % 5) * 14.0f, y = 20.0f + (float) ((kind / 4) % 4) * 0.25f + (float) (i % 4) * 14.0f;
        return RingMarker { { x, y, d, d }, 1.6f, { 0.8f, 0.8f }, juce::Colours::black.withAlpha (0.3f), juce::Colour (0xFF4ADE80u).withAlpha (0.5f) };
    };
    MarkerSprites shared;
    for (int i = 0; i < 96; ++i)
    {
        const auto m = markerAt (i);
        juce::Image one (juce::Image::ARGB, 120, 120, true), alone (juce::Image::ARGB, 120, 120, true);
        {
            juce::Graphics g (one);
            ASSERT_TRUE (shared.draw (g, m));
        }
        {
            MarkerSprites fresh;
            juce::Graphics g (alone);
            ASSERT_TRUE (fresh.draw (g, m));
        }
        ASSERT_EQ (testenv::differingPixels (one, alone), 0) << "marker " << i;
    }
    EXPECT_EQ (shared.maskCount(), 2 * 16);
}

// Markers noted in a batch and laid band by band once it ends land exactly as each blended at
// once: thousands of them piled over one another across the bands, in more colours per mask than
// a mask holds and more sizes than the set keeps (its images change while blits are noted), mixed
// with painted looks, with markers too big for a sprite (stroked by the caller) and with other
// drawing after a flush, under a plain clip and under one with a hole, at 1x and 2x.
TEST (MarkerSprites, MarkersLaidAsABatchAreTheMarkersBlendedOneByOne)
{
    const auto selectedLook = [] (juce::Graphics& g, juce::Rectangle<float> b) {
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.fillEllipse (b.translated (1.0f, 1.5f));
        g.setColour (juce::Colour (0xFFF59E0Bu).withAlpha (0.8f));
        g.fillEllipse (b);
    };
    struct Case
    {
        float scale;
        bool holedClip;
    };
    for (const auto c : { Case { 1.0f, false }, Case { 1.0f, true }, Case { 2.0f, false }, Case { 2.0f, true } })
    {
        SCOPED_TRACE (juce::String ("scale ") + juce::String (c.scale) + (c.holedClip ? ", clip with a hole" : ""));
        // Wide enough that a band of the target is a few dozen rows: the markers cross bands.
        const int w = (int) (1600 * c.scale), h = (int) (120 * c.scale);
        juce::Image oneByOne (juce::Image::ARGB, w, h, true), batched (juce::Image::ARGB, w, h, true);
        int mostNoted = 0;
        for (auto* image : { &oneByOne, &batched })
        {
            MarkerSprites sprites;
            juce::Graphics g (*image);
            g.fillAll (juce::Colour (0xFF1E2230u));
            g.addTransform (juce::AffineTransform::scale (c.scale));
            if (c.holedClip)
                g.excludeClipRegion ({ 400, 30, 500, 50 });
            std::optional<MarkerSprites::Batch> batch;
            if (image == &batched)
                batch.emplace (&sprites);
            for (int i = 0; i < 4000; ++i)
            {
                // Sizes and colours change in runs, as along a layer's notes.
                const float d = 8.0f + (float) ((i / 800) % 5) * 1.3f;
                const float x = (float) ((i * 7919) % 1580) + (float) (i % 4) * 0.25f;
                const float y = (float) ((i * 104729) % 112) - 4.0f + (float) ((i / 4) % 4) * 0.25f;
                // Long runs of a colour first, then a new colour every few dozen markers.
                const int colour = i < 2000 ? i / 500 : i / 16;
                const juce::Colour ring ((juce::uint32) (0xFF000000u | (std::uint32_t) ((colour % 13) * 0x13579Bu)));
                RingMarker m { { x, y, d, d }, 1.6f, { 0.8f, 0.8f }, juce::Colours::black.withAlpha (0.3f), ring.withAlpha (0.55f + 0.03f * (float) (colour % 9)) };
                if (i % 397 == 0)
                    m.box = { x, y - 60.0f, 200.0f, 200.0f }; // no sprite that big: stroked
                if (i % 89 == 0)
                {
                    // Two looks at whole pixels: painted once each, then blitted.
                    const juce::Rectangle<float> box (std::floor (x), std::floor (y), 9.0f, 9.0f);
                    if (!sprites.drawPainted (g, box, 2.5f, (std::uint64_t) (i % 2), selectedLook))
                        selectedLook (g, box);
                }
                else if (!sprites.draw (g, m))
                    strokeRingMarker (g, m);
                if (i % 311 == 0)
                {
                    sprites.flush();
                    g.setColour (juce::Colours::white.withAlpha (0.2f));
                    g.fillRect (juce::Rectangle<float> (x, 0.0f, 30.0f, 120.0f));
                }
                mostNoted = std::max (mostNoted, sprites.blitsNoted());
            }
        }
        EXPECT_GT (mostNoted, 200); // the batch did hold its blits back
        EXPECT_EQ (testenv::differingPixels (oneByOne, batched), 0);
    }
}

// Painting from another thread (an export rendering the roll) strokes: the images are the
// message thread's alone.
TEST (MarkerSprites, OnlyTheMessageThreadUsesThem)
{
    EXPECT_NE (MarkerSprites::forThisThread(), nullptr);
    MarkerSprites* elsewhere = reinterpret_cast<MarkerSprites*> (1);
    std::thread ([&] { elsewhere = MarkerSprites::forThisThread(); }).join();
    EXPECT_EQ (elsewhere, nullptr);
    MarkerSprites::setEnabled (false);
    EXPECT_EQ (MarkerSprites::forThisThread(), nullptr);
    MarkerSprites::setEnabled (true);
}

// The roll as a user sees it, at 1x and 2x: with sprites it matches the stroked markers but for
// a few levels on the rings' soft edges. Saves both and a magnified side-by-side for a look.
TEST (MarkerSprites, RollLooksTheSame)
{
    rollrig::RollRig rig (560, 420);
    buildScene (rig);
    for (const float scale : { 1.0f, 2.0f })
    {
        MarkerSprites::setEnabled (false);
        rig->getNotesCache().valid = false;
        const auto stroked = paintAt (rig, scale);
        MarkerSprites::setEnabled (true);
        rig->getNotesCache().valid = false;
        const auto sprited = paintAt (rig, scale);
        const auto d = compare (stroked, sprited, juce::Colours::black);
        EXPECT_LE (d.maxChannel, 48) << scale;
        EXPECT_NEAR (d.coverageB / d.coverageA, 1.0, 0.002) << scale;

        // Before (left) and after (right), the selected bent note's markers magnified.
        const auto& v = rig.view();
        const auto& n = rig->getLocalNotes()[1];
        const auto area = juce::Rectangle<float> (v.beatToX (n.startBeat) - 12.0f, v.pitchToY (n.exactPitch() + 2.0) - 4.0f,
                                                  v.getPixelsPerBeat() * (float) n.lengthBeats + 24.0f, v.getRowHeight() * 4.0f)
                              .toNearestInt();
        const auto px = (area.toFloat() * scale).toNearestInt();
        const int zoom = scale > 1.5f ? 2 : 4;
        juce::Image pair (juce::Image::ARGB, px.getWidth() * zoom * 2 + 4, px.getHeight() * zoom, true);
        {
            juce::Graphics g (pair);
            g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
            g.drawImage (stroked, 0, 0, px.getWidth() * zoom, px.getHeight() * zoom, px.getX(), px.getY(), px.getWidth(), px.getHeight());
            g.drawImage (sprited, px.getWidth() * zoom + 4, 0, px.getWidth() * zoom, px.getHeight() * zoom, px.getX(), px.getY(),
                         px.getWidth(), px.getHeight());
        }
        const auto tag = juce::String ((int) scale) + "x.png";
        std::cout << rig.savePng (stroked, ("markers-stroked-" + tag).toRawUTF8()) << "\n"
                  << rig.savePng (sprited, ("markers-sprited-" + tag).toRawUTF8()) << "\n"
                  << rig.savePng (pair, ("markers-before-after-" + tag).toRawUTF8()) << "\n";
    }
}
