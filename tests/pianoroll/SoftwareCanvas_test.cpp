// The blit and the image fill done straight on the target's pixels must leave every pixel exactly
// as the framework's own calls leave it, under every transform, clip and layer the notes are drawn
// with, and must hand back to the framework what it cannot place on whole pixels.

#include "pianoroll/paint/SoftwareCanvas.h"

#include "pianoroll/paint/RibbonFill.h"

#include "pianoroll/RollRig.h"
#include "support/ComponentPictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

using namespace quillotone;

namespace
{
// A premultiplied picture with blank, opaque and partly covered pixels, as a sprite or a scratch
// fill has them.
juce::Image mixedPicture (int w, int h, unsigned seed)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    std::mt19937 rng (seed);
    std::uniform_int_distribution<int> byte (0, 255), kind (0, 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const int k = kind (rng);
            const auto alpha = (juce::uint8) (k == 0 ? 0 : k == 1 ? 255 : byte (rng));
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) byte (rng), (juce::uint8) byte (rng), (juce::uint8) byte (rng), alpha));
        }
    return image;
}

// A layer with something under the draw: stripes of several colours and opacities.
juce::Image underlay (int w, int h)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    for (int i = 0; i < 12; ++i)
    {
        g.setColour (juce::Colour::fromHSV ((float) i / 12.0f, 0.7f, 0.8f, i % 3 == 0 ? 1.0f : 0.45f));
        g.fillRect (juce::Rectangle<int> (i * w / 12, 0, w / 24 + 3, h));
    }
    return image;
}

// A ribbon's closed outline as the painter builds one: its upper edge through steps + 1 columns left
// to right (raised from `start` by rise (i)), then its lower edge (thickness (i) below it) back.
juce::Path wavyRibbon (juce::Point<float> start, int steps, float step, const std::function<float (int)>& rise,
                       const std::function<float (int)>& thickness)
{
    juce::Path p;
    for (int i = 0; i <= steps; ++i)
    {
        const juce::Point<float> at (start.x + (float) i * step, start.y + rise (i));
        if (i == 0)
            p.startNewSubPath (at);
        else
            p.lineTo (at);
    }
    for (int i = steps; i >= 0; --i)
        p.lineTo (start.x + (float) i * step, start.y + rise (i) + thickness (i));
    p.closeSubPath();
    return p;
}

// How the context is set up before the draw, in user units after the scale.
struct Setting
{
    const char* name;
    float scale;
    juce::Point<int> origin;
    int clip; // 0 none, 1 a rectangle, 2 a rectangle with a hole, 3 an ellipse
    bool layer; // inside a transparency layer
    bool turned; // a slight rotation: nothing lands on whole pixels
};

const Setting settings[] = {
    { "plain", 1.0f, {}, 0, false, false },         { "scale 2", 2.0f, {}, 0, false, false },
    { "scale 3, origin", 3.0f, { 3, -2 }, 0, false, false }, { "rectangle clip", 1.0f, { 5, 7 }, 1, false, false },
    { "clip with a hole", 2.0f, {}, 2, false, false }, { "ellipse clip", 1.0f, {}, 3, false, false },
    { "layer", 2.0f, { 1, 1 }, 1, true, false },    { "scale 1.5", 1.5f, {}, 0, false, false },
    { "turned", 1.0f, {}, 1, false, true },
};

void prepare (juce::Graphics& g, const Setting& s)
{
    g.addTransform (juce::AffineTransform::scale (s.scale));
    g.setOrigin (s.origin);
    if (s.turned)
        g.addTransform (juce::AffineTransform::rotation (0.05f, 30.0f, 20.0f));
    if (s.clip == 1)
        g.reduceClipRegion (4, 3, 50, 38);
    else if (s.clip == 2)
    {
        g.reduceClipRegion (2, 2, 60, 44);
        g.excludeClipRegion ({ 12, 10, 14, 9 });
    }
    else if (s.clip == 3)
    {
        juce::Path ellipse;
        ellipse.addEllipse (3.0f, 4.0f, 52.0f, 33.0f);
        g.reduceClipRegion (ellipse);
    }
    if (s.layer)
        g.beginTransparencyLayer (0.6f);
}

// The same drawing once through our calls and once through the framework's, on the same layer.
struct Pair
{
    juce::Image ours, framework;
    bool drawnDirectly = true;
};

Pair drawBoth (const Setting& s, const std::function<bool (juce::Graphics&)>& draw)
{
    const int w = (int) std::ceil (70.0f * s.scale), h = (int) std::ceil (52.0f * s.scale);
    Pair p { underlay (w, h), underlay (w, h) };
    for (const bool direct : { true, false })
    {
        softwarecanvas::setEnabled (direct);
        juce::Graphics g (direct ? p.ours : p.framework);
        prepare (g, s);
        const bool drawn = draw (g);
        if (direct)
            p.drawnDirectly = drawn;
        if (s.layer)
            g.endTransparencyLayer();
    }
    softwarecanvas::setEnabled (true);
    return p;
}
} // namespace

TEST (SoftwareCanvas, ABlitLeavesEveryPixelAsTheFrameworksDrawImageDoes)
{
    const auto sprite = mixedPicture (17, 13, 3);
    int directCount = 0;
    for (const auto& s : settings)
        // Sprites half off the layer's edges, on it, across the clip's edges, and at positions a
        // hair past a whole device pixel (where the renderer rounds to the nearest one).
        for (const auto at : { juce::Point<float> (-6.0f, -5.0f), { 9.0f, 4.0f }, { 20.0f, 14.0f }, { 45.0f, 33.0f }, { 65.0f, 48.0f } })
            for (const float nudge : { 0.0f, 1.0f / 64.0f, 0.4f })
            {
                const float inverse = 1.0f / s.scale;
                const auto placement = juce::AffineTransform (inverse, 0.0f, (std::round (at.x * s.scale) + nudge) * inverse, 0.0f,
                                                              inverse, (std::round (at.y * s.scale) + nudge) * inverse);
                const auto p = drawBoth (s, [&] (juce::Graphics& g) {
                    g.setColour (juce::Colours::black);
                    if (softwarecanvas::blitImage (g, sprite, placement))
                        return true;
                    g.drawImageTransformed (sprite, placement, false);
                    return false;
                });
                const auto where = testing::Message() << s.name << " at " << at.x << "," << at.y << " nudged " << nudge;
                EXPECT_EQ (testenv::differingPixels (p.ours, p.framework), 0) << where;
                // A shape clip or a placement off whole pixels is the framework's to draw.
                const bool reachable = !s.turned && s.clip != 3 && nudge < 0.1f;
                EXPECT_EQ (p.drawnDirectly, reachable) << where;
                directCount += p.drawnDirectly ? 1 : 0;
                if (std::string (s.name) == "clip with a hole" && at.x == 9.0f && nudge == 0.0f)
                    testenv::savePng (p.ours, "software-canvas-blit.png");
            }
    EXPECT_GT (directCount, 40);
}

// An opaque picture (a cached grid or composite) copied onto a layer or onto an opaque frame.
TEST (SoftwareCanvas, ACopyOfAnOpaqueImageLeavesEveryPixelAsTheFrameworksDrawImageDoes)
{
    juce::Image picture (juce::Image::RGB, 23, 19, false);
    {
        std::mt19937 rng (5);
        std::uniform_int_distribution<int> byte (0, 255);
        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
                picture.setPixelAt (x, y, juce::Colour ((juce::uint8) byte (rng), (juce::uint8) byte (rng), (juce::uint8) byte (rng)));
    }
    const auto opaque = [] (const juce::Image& im) { return im.convertedToFormat (juce::Image::RGB); };
    int directCount = 0;
    for (const bool opaqueTarget : { false, true })
        for (const auto& s : settings)
            for (const auto at : { juce::Point<float> (-6.0f, -5.0f), { 20.0f, 14.0f }, { 60.0f, 40.0f } })
                for (const float nudge : { 0.0f, 0.4f })
                {
                    const float inverse = 1.0f / s.scale;
                    const auto placement = juce::AffineTransform (inverse, 0.0f, (std::round (at.x * s.scale) + nudge) * inverse, 0.0f,
                                                                  inverse, (std::round (at.y * s.scale) + nudge) * inverse);
                    const int w = (int) std::ceil (70.0f * s.scale), h = (int) std::ceil (52.0f * s.scale);
                    juce::Image ours = opaqueTarget ? opaque (underlay (w, h)) : underlay (w, h);
                    juce::Image framework = ours.createCopy();
                    bool drawnDirectly = false;
                    for (const bool direct : { true, false })
                    {
                        softwarecanvas::setEnabled (direct);
                        juce::Graphics g (direct ? ours : framework);
                        prepare (g, s);
                        g.setOpacity (1.0f);
                        const bool drawn = softwarecanvas::copyOpaqueImage (g, picture, placement);
                        if (!drawn)
                            g.drawImageTransformed (picture, placement, false);
                        if (direct)
                            drawnDirectly = drawn;
                        if (s.layer)
                            g.endTransparencyLayer();
                    }
                    softwarecanvas::setEnabled (true);
                    const auto where = testing::Message() << s.name << (opaqueTarget ? " on RGB" : " on ARGB") << " at " << at.x << ","
                                                          << at.y << " nudged " << nudge;
                    EXPECT_EQ (testenv::differingPixels (ours, framework), 0) << where;
                    const bool reachable = !s.turned && s.clip != 3 && nudge < 0.1f;
                    EXPECT_EQ (drawnDirectly, reachable) << where;
                    directCount += drawnDirectly ? 1 : 0;
                }
    EXPECT_GT (directCount, 20);
    // Not opaque, or not full strength: the framework's.
    juce::Image layer (juce::Image::ARGB, 40, 30, true);
    juce::Graphics g (layer);
    EXPECT_FALSE (softwarecanvas::copyOpaqueImage (g, juce::Image (juce::Image::ARGB, 8, 8, true), {}));
    g.setOpacity (0.5f);
    EXPECT_FALSE (softwarecanvas::copyOpaqueImage (g, picture, {}));
}

TEST (SoftwareCanvas, AnImageFillOfAPathLeavesEveryPixelAsTheFrameworksFillDoes)
{
    // A bent ribbon (thin slanted ends, a steep rise) and a rounded body, filled with a picture that
    // holds them, or a smaller one it repeats across.
    const auto ribbon = wavyRibbon ({ 3.3f, 20.2f }, 24, 2.6f, [] (int i) { return -11.0f * std::sin ((float) i * 0.31f); },
                                    [] (int i) { return 8.5f + (float) (i % 5) * 0.4f; });
    juce::Path bodyShape;
    bodyShape.addRoundedRectangle (6.4f, 31.6f, 49.1f, 13.7f, 3.0f);
    const juce::Path body = bodyShape;
    const auto large = mixedPicture (240, 170, 5), small = mixedPicture (23, 9, 6);

    int directCount = 0;
    for (const auto& s : settings)
        for (const auto* path : { &ribbon, &body })
            for (const auto* picture : { &large, &small })
                for (const juce::Point<int> corner : { juce::Point<int> (-1, -1), { 5, 17 }, { -40, 3 } })
                    for (const float nudge : { 0.0f, 0.3f })
                    {
                        const auto placement = juce::AffineTransform::translation ((float) corner.x + nudge, (float) corner.y).scaled (1.0f / s.scale);
                        const auto p = drawBoth (s, [&] (juce::Graphics& g) {
                            if (softwarecanvas::fillPathWithImage (g, *path, *picture, placement))
                                return true;
                            g.setFillType (juce::FillType (*picture, placement));
                            g.fillPath (*path);
                            return false;
                        });
                        const auto where = testing::Message() << s.name << (path == &ribbon ? " ribbon" : " body")
                                                              << (picture == &large ? " large" : " small") << " from " << corner.x << ","
                                                              << corner.y << " nudged " << nudge;
                        EXPECT_EQ (testenv::differingPixels (p.ours, p.framework), 0) << where;
                        EXPECT_EQ (p.drawnDirectly, !s.turned && nudge == 0.0f) << where;
                        directCount += p.drawnDirectly ? 1 : 0;
                        if (std::string (s.name) == "ellipse clip" && path == &ribbon && picture == &small && corner.x == 5 && nudge == 0.0f)
                            testenv::savePng (p.ours, "software-canvas-fill.png");
                    }
    EXPECT_GT (directCount, 60);
}

TEST (SoftwareCanvas, AColourFillOfAPathLeavesEveryPixelAsTheFrameworksFillDoes)
{
    // A shadow's shape moved by half a pixel, a thin sliver, and an empty path, in an opaque, a
    // translucent and a faint colour.
    const auto ribbon = wavyRibbon ({ 4.1f, 12.4f }, 20, 2.9f, [] (int i) { return 9.0f * std::cos ((float) i * 0.4f) - 9.0f; },
                                    [] (int) { return 7.5f; });
    juce::Path sliverShape;
    sliverShape.addRectangle (10.3f, 40.2f, 37.0f, 0.6f);
    const juce::Path sliver = sliverShape, nothing;

    int directCount = 0;
    for (const auto& s : settings)
        for (const auto* path : { &ribbon, &sliver, &nothing })
            for (const auto colour : { juce::Colour (0xff2a6fdbu), juce::Colours::black.withAlpha (0.22f), juce::Colour (0x0cffffffu) })
                for (const auto& moved : { juce::AffineTransform(), juce::AffineTransform::translation (2.5f, 2.5f) })
                {
                    const auto p = drawBoth (s, [&] (juce::Graphics& g) {
                        g.setColour (colour);
                        if (softwarecanvas::fillPath (g, *path, moved))
                            return true;
                        g.fillPath (*path, moved);
                        return false;
                    });
                    const auto where = testing::Message() << s.name << (path == &ribbon ? " ribbon" : path == &sliver ? " sliver" : " nothing")
                                                          << " colour " << colour.toString() << (moved.isIdentity() ? "" : " moved");
                    EXPECT_EQ (testenv::differingPixels (p.ours, p.framework), 0) << where;
                    EXPECT_TRUE (p.drawnDirectly) << where; // any transform: the edge table takes it
                    directCount += p.drawnDirectly ? 1 : 0;
                    if (std::string (s.name) == "scale 2" && path == &ribbon && colour.getAlpha() < 0xff && colour.getAlpha() > 0x20)
                        testenv::savePng (p.ours, moved.isIdentity() ? "software-canvas-colour.png" : "software-canvas-colour-moved.png");
                }
    EXPECT_GT (directCount, 100);
    // A gradient is the framework's.
    juce::Image target (juce::Image::ARGB, 20, 20, true);
    juce::Graphics g (target);
    g.setGradientFill (juce::ColourGradient (juce::Colours::red, 0.0f, 0.0f, juce::Colours::blue, 0.0f, 20.0f, false));
    EXPECT_FALSE (softwarecanvas::fillPath (g, ribbon));
}

TEST (SoftwareCanvas, ALayerThatIsNotTheSoftwareRenderersIsLeftToTheFramework)
{
    // A single-channel target (a mask) cannot take ARGB pixels: nothing is drawn, false is given.
    juce::Image mask (juce::Image::SingleChannel, 30, 30, true);
    juce::Graphics g (mask);
    EXPECT_FALSE (softwarecanvas::blitImage (g, mixedPicture (5, 5, 1), {}));
    juce::Path square;
    square.addRectangle (2.0f, 2.0f, 10.0f, 10.0f);
    EXPECT_FALSE (softwarecanvas::fillPathWithImage (g, square, mixedPicture (20, 20, 2), {}));
    g.setColour (juce::Colours::white);
    EXPECT_FALSE (softwarecanvas::fillPath (g, square));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ (mask.getPixelAt (x, y).getAlpha(), 0);
}

TEST (SoftwareCanvas, TheRollPaintedStraightOnItsPixelsIsTheRollPaintedThroughTheFramework)
{
    // Bent notes of every size crossing one another, two of them selected (their filled markers and
    // wash), painted whole at scales 1 and 2 both ways.
    rollrig::RollRig rig;
    NoteSequence::NoteList notes;
    std::mt19937 rng (17);
    std::uniform_real_distribution<double> start (0.2, 2.6), length (0.3, 1.4), bend (-1.5, 1.5);
    std::uniform_int_distribution<int> pitch (64, 72), points (3, 9);
    for (int i = 0; i < 24; ++i)
    {
        NoteData n;
        n.noteNumber = pitch (rng);
        n.startBeat = start (rng);
        n.lengthBeats = length (rng);
        const int count = points (rng);
        for (int k = 0; k < count; ++k)
        {
            PitchPoint p;
            p.time = k / (double) (count - 1);
            p.value = k == 0 ? 0.0 : bend (rng);
            n.pitchPoints.push_back (p);
        }
        notes.push_back (n);
    }
    rig.sequence.setNotesRenumbered (notes);
    rig.tick();
    for (const int index : { 3, 11 })
        rig->getState().selection.noteIds.insert (rig->getLocalNotes()[(size_t) index].id);
    auto& v = rig.view();
    v.zoomX = 14.0f;
    v.zoomY = 10.0f;
    v.scrollX = 0.2f;
    v.scrollY = 53.0f;
    rig.tick();

    for (const float scale : { 1.0f, 2.0f })
    {
        juce::Image pictures[2];
        for (const bool direct : { true, false })
        {
            softwarecanvas::setEnabled (direct);
            rig->getNotesCache().valid = false;
            auto& image = pictures[direct ? 0 : 1];
            image = juce::Image (juce::Image::ARGB, (int) ((float) rig->getWidth() * scale), (int) ((float) rig->getHeight() * scale), true);
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            rig->paintEntireComponent (g, true);
        }
        softwarecanvas::setEnabled (true);
        EXPECT_EQ (testenv::differingPixels (pictures[0], pictures[1]), 0) << "at scale " << scale;
        testenv::savePng (pictures[0], scale == 1.0f ? "software-canvas-roll-1.png" : "software-canvas-roll-2.png");
    }
}

namespace
{
// The centre of a picture's alpha and its sum (alpha levels over all pixels).
struct AlphaMass
{
    double x = 0.0, y = 0.0, sum = 0.0;
};
AlphaMass alphaMassOf (const juce::Image& image)
{
    AlphaMass m;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const double a = image.getPixelAt (x, y).getAlpha();
            m.x += a * (x + 0.5);
            m.y += a * (y + 0.5);
            m.sum += a;
        }
    if (m.sum > 0.0)
    {
        m.x /= m.sum;
        m.y /= m.sum;
    }
    return m;
}
} // namespace

TEST (SoftwareCanvas, AShadowIsTheShapesCoverageMovedByItsOffset)
{
    const auto ribbon = wavyRibbon ({ 6.2f, 24.7f }, 18, 2.7f, [] (int i) { return -10.0f * std::sin ((float) i * 0.37f); },
                                    [] (int) { return 8.0f; });
    const auto shadow = juce::Colours::black.withAlpha (0.6f);
    for (const float scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (testing::Message() << "scale " << scale);
        const int w = (int) (70.0f * scale), h = (int) (52.0f * scale);
        juce::Image ours (juce::Image::ARGB, w, h, true), moved (juce::Image::ARGB, w, h, true);
        {
            juce::Graphics g (ours);
            g.addTransform (juce::AffineTransform::scale (scale));
            softwarecanvas::fillShadow (g, ribbon, shadow, 2.5f);
        }
        {
            // The shape itself, moved by the offset through the framework.
            softwarecanvas::setEnabled (false);
            juce::Graphics g (moved);
            g.addTransform (juce::AffineTransform::scale (scale));
            g.setColour (shadow);
            g.fillPath (ribbon, juce::AffineTransform::translation (2.5f, 2.5f));
            softwarecanvas::setEnabled (true);
        }
        const auto a = alphaMassOf (ours), b = alphaMassOf (moved);
        ASSERT_GT (b.sum, 255.0 * 100.0);
        // As much shadow as shape, in the same place (to a fiftieth of a pixel).
        EXPECT_NEAR (a.sum / b.sum, 1.0, 0.01);
        EXPECT_NEAR (a.x, b.x, 0.02 * scale);
        EXPECT_NEAR (a.y, b.y, 0.02 * scale);
        // On whole pixels the moved coverage is the shape's own, pixel for pixel, but for the single
        // colour fill's rounding of a run (a level at most).
        if (scale == 2.0f)
        {
            int worst = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    worst = std::max (worst, std::abs ((int) ours.getPixelAt (x, y).getAlpha() - (int) moved.getPixelAt (x, y).getAlpha()));
            EXPECT_LE (worst, 1);
        }
    }
}

TEST (SoftwareCanvas, AShadowLeavesEveryPixelAsItsMaskLaidThroughTheFrameworkDoes)
{
    const auto ribbon = wavyRibbon ({ 3.3f, 20.2f }, 24, 2.6f, [] (int i) { return -11.0f * std::sin ((float) i * 0.31f); },
                                    [] (int i) { return 8.5f + (float) (i % 5) * 0.4f; });
    juce::Path bodyShape;
    bodyShape.addRoundedRectangle (6.4f, 31.6f, 49.1f, 13.7f, 3.0f);
    const juce::Path body = bodyShape;
    for (const auto& s : settings)
        for (const auto* path : { &ribbon, &body })
            for (const float offset : { 2.5f, 1.3f })
            {
                const auto p = drawBoth (s, [&] (juce::Graphics& g) {
                    softwarecanvas::fillShadow (g, *path, juce::Colours::black.withAlpha (0.22f), offset);
                    return true;
                });
                EXPECT_EQ (testenv::differingPixels (p.ours, p.framework), 0)
                    << s.name << (path == &ribbon ? " ribbon" : " body") << " offset " << offset;
            }
}

TEST (SoftwareCanvas, AShadowedImageFillIsTheShadowTheWashAndTheFillOneAfterTheOther)
{
    const auto ribbon = wavyRibbon ({ 3.3f, 20.2f }, 24, 2.6f, [] (int i) { return -11.0f * std::sin ((float) i * 0.31f); },
                                    [] (int i) { return 8.5f + (float) (i % 5) * 0.4f; });
    juce::Path bodyShape;
    bodyShape.addRoundedRectangle (6.4f, 31.6f, 49.1f, 13.7f, 3.0f);
    const juce::Path body = bodyShape;
    const auto large = mixedPicture (240, 170, 7), opaque = [] {
        auto image = mixedPicture (240, 170, 8);
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                image.setPixelAt (x, y, image.getPixelAt (x, y).withAlpha ((juce::uint8) 255));
        return image;
    }();
    const auto shadow = juce::Colours::black.withAlpha (0.22f);
    int directCount = 0;
    for (const auto& s : settings)
        for (const auto* path : { &ribbon, &body })
            for (const auto* picture : { &large, &opaque })
                for (const auto wash : { juce::Colours::transparentBlack, juce::Colour (0x338be2abu) })
                {
                    const auto placement = juce::AffineTransform::translation (-1.0f, -1.0f).scaled (1.0f / s.scale);
                    const auto p = drawBoth (s, [&] (juce::Graphics& g) {
                        if (softwarecanvas::fillPathWithImageOverShadow (g, *path, *picture, placement, shadow, 2.5f, wash))
                            return true;
                        softwarecanvas::fillShadow (g, *path, shadow, 2.5f);
                        if (!wash.isTransparent())
                        {
                            g.setColour (wash);
                            g.fillPath (*path);
                        }
                        g.setFillType (juce::FillType (*picture, placement));
                        g.fillPath (*path);
                        return false;
                    });
                    const auto where = testing::Message() << s.name << (path == &ribbon ? " ribbon" : " body")
                                                          << (picture == &large ? " translucent" : " opaque") << (wash.isTransparent() ? "" : " washed");
                    EXPECT_EQ (testenv::differingPixels (p.ours, p.framework), 0) << where;
                    // One rectangle of clip on whole pixels: the one walk.
                    const bool oneRectangle = s.clip <= 1 && !s.turned;
                    EXPECT_EQ (p.drawnDirectly, oneRectangle) << where;
                    directCount += p.drawnDirectly ? 1 : 0;
                    if (std::string (s.name) == "rectangle clip" && path == &ribbon && picture == &opaque && !wash.isTransparent())
                        testenv::savePng (p.ours, "software-canvas-shadowed-fill.png");
                }
    EXPECT_GT (directCount, 20);
}

namespace
{
// A thin ribbon as the note painter hands one over: its top and bottom at each x (ascending), and
// the closed outline through them.
struct ThinRibbon
{
    std::vector<float> x, top, bottom;

    RibbonEdges edges() const { return { x.data(), top.data(), bottom.data(), x.size() }; }
    juce::Path outline() const
    {
        juce::Path p;
        p.startNewSubPath (x[0], top[0]);
        for (size_t i = 1; i < x.size(); ++i)
            p.lineTo (x[i], top[i]);
        for (size_t i = x.size(); i-- > 0;)
            p.lineTo (x[i], bottom[i]);
        p.closeSubPath();
        return p;
    }
};
ThinRibbon thinRibbon (juce::Point<float> start, int steps, float step, const std::function<float (int)>& rise,
                       const std::function<float (int)>& thickness)
{
    ThinRibbon r;
    for (int i = 0; i <= steps; ++i)
    {
        r.x.push_back (start.x + (float) i * step);
        r.top.push_back (start.y + rise (i));
        r.bottom.push_back (start.y + rise (i) + thickness (i));
    }
    return r;
}
// A gentle rise, a steep zigzag (edges crossing several rows a pixel) and one on fractional places.
std::vector<ThinRibbon> thinRibbons()
{
    return { thinRibbon ({ 4.0f, 20.0f }, 24, 2.0f, [] (int i) { return -6.0f * std::sin ((float) i * 0.2f); }, [] (int) { return 7.0f; }),
             thinRibbon ({ 6.3f, 18.6f }, 14, 2.1f, [] (int i) { return i % 2 == 0 ? -9.0f : 9.0f; },
                         [] (int i) { return 6.0f + (float) (i % 3) * 0.7f; }),
             thinRibbon ({ 3.37f, 24.81f }, 30, 1.53f, [] (int i) { return -11.0f * std::sin ((float) i * 0.31f); },
                        [] (int i) { return 4.6f + 1.9f * std::cos ((float) i * 0.5f); }) };
}
} // namespace

// Through the framework (the canvas off, a clip of more than one rectangle, a shaped clip, inside a
// transparency layer) a thin ribbon is laid as images of the very pixels it lays straight on the
// target: every pixel the same, for a shaded gradient body and a translucent one, washed or not.
TEST (SoftwareCanvas, AThinRibbonLaidThroughTheFrameworkIsTheOneLaidStraightOnThePixels)
{
    const juce::FillType gradient (juce::ColourGradient (juce::Colour (0xFF4ADE80u), 0.0f, 10.0f, juce::Colour (0xFF16A34Au), 0.0f, 36.0f, false));
    const juce::FillType translucent (juce::Colour (0x9922C55Eu));
    const RibbonBand bands[] = { { true, 3.0f, 0.45f, juce::Colours::white.withAlpha (0.2f) },
                                 { false, 2.2f, 0.35f, juce::Colours::black.withAlpha (0.22f) } };
    int drawnCount = 0;
    for (const auto& ribbon : thinRibbons())
        for (const auto& s : settings)
            for (const auto* body : { &gradient, &translucent })
                for (const auto wash : { juce::Colours::transparentBlack, juce::Colour (0x338be2abu) })
                {
                    const RibbonUnderlay under { juce::Colours::black.withAlpha (0.22f), 2.5f, wash };
                    const auto p = drawBoth (s, [&] (juce::Graphics& g) { return fillThinRibbon (g, ribbon.edges(), *body, bands, 2, under); });
                    const auto where = testing::Message() << s.name << (body == &gradient ? " gradient" : " translucent")
                                                          << (wash.isTransparent() ? "" : " washed");
                    // Only at a whole-number scale, unturned, does it draw at all (else the caller's fills do).
                    const bool wholePixels = s.scale == std::round (s.scale) && !s.turned;
                    EXPECT_EQ (p.drawnDirectly, wholePixels) << where;
                    if (!wholePixels)
                        continue;
                    ++drawnCount;
                    const auto untouched = underlay (p.ours.getWidth(), p.ours.getHeight());
                    EXPECT_GT (testenv::differingPixels (p.ours, untouched), 100) << where << ": the ribbon is drawn";
                    EXPECT_EQ (testenv::differingPixels (p.ours, p.framework), 0) << where;
                }
    EXPECT_GT (drawnCount, 50);
}

// A band of no colour leaves every pixel of a thin ribbon as it was: a band along each edge laid
// alone, and with a clear band beside the top one (before or after it) or beside the bottom one,
// give the same pixels, for gentle, steep and fractionally placed ribbons at scales 1 and 2 under a
// gradient body and a translucent one. The bands themselves show.
TEST (SoftwareCanvas, AClearBandLeavesEveryPixelOfAThinRibbonAsItWas)
{
    const juce::FillType gradient (juce::ColourGradient (juce::Colour (0xFF4ADE80u), 0.0f, 10.0f, juce::Colour (0xFF16A34Au), 0.0f, 36.0f, false));
    const juce::FillType translucent (juce::Colour (0x9922C55Eu));
    const RibbonBand top { true, 3.0f, 0.45f, juce::Colours::white.withAlpha (0.2f) };
    const RibbonBand bottom { false, 2.2f, 0.35f, juce::Colours::black.withAlpha (0.22f) };
    const RibbonBand clearTop { true, 1.0f, 0.5f, juce::Colours::transparentBlack };
    const RibbonBand clearBottom { false, 1.0f, 0.5f, juce::Colours::transparentBlack };
    const std::vector<RibbonBand> withClear[] = { { top, clearTop, bottom }, { clearTop, top, bottom }, { top, bottom, clearBottom } };
    const RibbonUnderlay under { juce::Colours::black.withAlpha (0.22f), 2.5f, juce::Colours::transparentBlack };
    for (const auto& ribbon : thinRibbons())
        for (const float scale : { 1.0f, 2.0f })
            for (const auto* body : { &gradient, &translucent })
            {
                const auto draw = [&] (const RibbonBand* bands, int count) {
                    auto image = underlay ((int) std::ceil (70.0f * scale), (int) std::ceil (52.0f * scale));
                    juce::Graphics g (image);
                    g.addTransform (juce::AffineTransform::scale (scale));
                    EXPECT_TRUE (fillThinRibbon (g, ribbon.edges(), *body, bands, count, under));
                    return image;
                };
                const RibbonBand twoBands[] = { top, bottom };
                const auto banded = draw (twoBands, 2);
                const auto where = testing::Message() << "scale " << scale << (body == &gradient ? " gradient" : " translucent");
                EXPECT_GT (testenv::differingPixels (banded, draw (nullptr, 0)), 50) << where << ": the bands show";
                for (const auto& bands : withClear)
                    EXPECT_EQ (testenv::differingPixels (banded, draw (bands.data(), (int) bands.size())), 0) << where;
            }
}

// A thin ribbon's share of each pixel is the area of the pixel between its two edges: for gentle,
// steep and fractionally placed ribbons at scales 1 and 2, a white body laid on a clear layer has
// every pixel's alpha within 2 levels of the exact area of the pixel inside the outline (the
// renderer's own fill, which steps an edge once a pixel row, is off it by up to 26 levels on steep
// edges). Its shadow is that coverage moved by the offset: 2.5 px, each pixel the mean of the four
// it falls between, within 2 levels.
TEST (SoftwareCanvas, AThinRibbonsShareOfAPixelIsTheAreaItCovers)
{
    const auto shadowColour = juce::Colours::black.withAlpha (0.6f);
    int index = 0;
    for (const auto& ribbon : thinRibbons())
    {
        for (const float scale : { 1.0f, 2.0f })
        {
            SCOPED_TRACE (testing::Message() << "ribbon " << index << " scale " << scale);
            const int w = (int) (70.0f * scale), h = (int) (52.0f * scale);
            const auto paint = [&] (juce::Colour body, juce::Colour shadow) {
                juce::Image image (juce::Image::ARGB, w, h, true);
                juce::Graphics g (image);
                g.addTransform (juce::AffineTransform::scale (scale));
                EXPECT_TRUE (fillThinRibbon (g, ribbon.edges(), juce::FillType (body), nullptr, 0, { shadow, 2.5f, {} }));
                return image;
            };
            const auto body = paint (juce::Colours::white, juce::Colours::transparentBlack);
            const auto shadow = paint (juce::Colours::transparentWhite, shadowColour);
            // The area of each device pixel inside the ribbon: its outline cut to the pixel's square
            // (one side at a time), and the area of what is left.
            std::vector<juce::Point<double>> outline;
            for (size_t i = 0; i < ribbon.x.size(); ++i)
                outline.push_back ({ ribbon.x[i] * (double) scale, ribbon.top[i] * (double) scale });
            for (size_t i = ribbon.x.size(); i-- > 0;)
                outline.push_back ({ ribbon.x[i] * (double) scale, ribbon.bottom[i] * (double) scale });
            const auto areaInside = [&] (double x0, double y0) {
                auto polygon = outline;
                const auto cut = [&] (auto keeps, auto crossing) {
                    std::vector<juce::Point<double>> kept;
                    for (size_t i = 0; i < polygon.size(); ++i)
                    {
                        const auto a = polygon[i], b = polygon[(i + 1) % polygon.size()];
                        if (keeps (a))
                            kept.push_back (a);
                        if (keeps (a) != keeps (b))
                            kept.push_back (crossing (a, b));
                    }
                    polygon = kept;
                };
                const auto along = [] (juce::Point<double> a, juce::Point<double> b, double t) { return a + (b - a) * t; };
                cut ([&] (auto p) { return p.x >= x0; }, [&] (auto a, auto b) { return along (a, b, (x0 - a.x) / (b.x - a.x)); });
                cut ([&] (auto p) { return p.x <= x0 + 1.0; }, [&] (auto a, auto b) { return along (a, b, (x0 + 1.0 - a.x) / (b.x - a.x)); });
                cut ([&] (auto p) { return p.y >= y0; }, [&] (auto a, auto b) { return along (a, b, (y0 - a.y) / (b.y - a.y)); });
                cut ([&] (auto p) { return p.y <= y0 + 1.0; }, [&] (auto a, auto b) { return along (a, b, (y0 + 1.0 - a.y) / (b.y - a.y)); });
                double twice = 0.0;
                for (size_t i = 0; i < polygon.size(); ++i)
                {
                    const auto a = polygon[i], b = polygon[(i + 1) % polygon.size()];
                    twice += a.x * b.y - b.x * a.y;
                }
                return (float) std::abs (0.5 * twice);
            };
            std::vector<float> area ((size_t) (w * h), 0.0f);
            for (int py = 0; py < h; ++py)
                for (int px = 0; px < w; ++px)
                    area[(size_t) (py * w + px)] = areaInside (px, py);
            const auto areaAt = [&] (int px, int py) { return px < 0 || py < 0 ? 0.0f : area[(size_t) (py * w + px)]; };
            // The shadow's offset in device pixels: whole pixels, and the share of the next.
            const float offset = 2.5f * scale;
            const int whole = (int) offset;
            const float part = offset - (float) whole;
            int worstBody = 0, worstShadow = 0, covered = 0;
            for (int py = 0; py < h; ++py)
                for (int px = 0; px < w; ++px)
                {
                    covered += areaAt (px, py) > 0.0f ? 1 : 0;
                    worstBody = std::max (worstBody, std::abs (body.getPixelAt (px, py).getAlpha() - juce::roundToInt (255.0f * areaAt (px, py))));
                    const float moved = (1.0f - part) * ((1.0f - part) * areaAt (px - whole, py - whole) + part * areaAt (px - whole - 1, py - whole))
                                        + part * ((1.0f - part) * areaAt (px - whole, py - whole - 1) + part * areaAt (px - whole - 1, py - whole - 1));
                    worstShadow = std::max (worstShadow, std::abs (shadow.getPixelAt (px, py).getAlpha() - juce::roundToInt (153.0f * moved)));
                }
            EXPECT_GT (covered, 200);
            EXPECT_LE (worstBody, 2);
            EXPECT_LE (worstShadow, 2);
            if (index == 1 && scale == 1.0f)
                testenv::savePng (body, "thin-ribbon-coverage.png");
        }
        ++index;
    }
}
