// The faint curves of the selected notes in the pressure, slide and pan lanes: gathered into one
// picture that looks as the renderer's own path fills and strokes would, and drawn anew whenever a
// selected note, the selection or the view changes what it shows.
#include "pianoroll/RollRig.h"
#include "pianoroll/core/RollGeometry.h"
#include "pianoroll/expression/FaintCurveLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <vector>

using namespace quillotone;

namespace
{
constexpr float fillAlpha = 0.12f * 0.4f, strokeAlpha = 0.8f * 0.4f;
const juce::Colour laneColour (0xFFF97316u), ground (0xFF141821u);

using Curve = std::vector<juce::Point<float>>;

Curve sampled (float x0, float x1, int count, const std::function<float (float)>& yOf)
{
    Curve c;
    for (int k = 0; k <= count; ++k)
    {
        const float x = x0 + (x1 - x0) * (float) k / (float) count;
        c.emplace_back (x, yOf (x));
    }
    return c;
}

// The curves as the renderer draws them one by one, the area under each and then its stroke, with
// the layers composed exactly: the renderer gives each shape's coverage (drawn alone, opaque), and
// n layers of alpha a each over a pixel leave 1 - (1 - a)^n of colour. (Composed in 8 bits layer
// upon layer instead, dozens of faint layers drift by rounding alone.)
juce::Image byPaths (const std::vector<Curve>& curves, juce::Rectangle<int> area)
{
    const int w = area.getRight(), h = area.getBottom();
    std::vector<double> clear ((size_t) (w * h), 1.0); // the part of the ground still showing
    juce::Image mask (juce::Image::ARGB, w, h, true);
    const auto layer = [&] (const juce::Path& shape, bool stroked, float alpha) {
        mask.clear (mask.getBounds());
        {
            juce::Graphics g (mask);
            g.reduceClipRegion (area);
            g.setColour (juce::Colours::white);
            if (stroked)
                g.strokePath (shape, juce::PathStrokeType (1.5f));
            else
                g.fillPath (shape);
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                clear[(size_t) (y * w + x)] *= 1.0 - alpha * mask.getPixelAt (x, y).getAlpha() / 255.0;
    };
    for (const auto& c : curves)
    {
        juce::Path line, under;
        line.startNewSubPath (c.front());
        under.startNewSubPath (c.front().x, (float) area.getBottom());
        for (const auto& p : c)
        {
            if (&p != &c.front())
                line.lineTo (p);
            under.lineTo (p);
        }
        under.lineTo (c.back().x, (float) area.getBottom());
        under.closeSubPath();
        layer (under, false, fillAlpha);
        layer (line, true, strokeAlpha);
    }
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics (image).fillAll (ground);
    for (int y = area.getY(); y < h; ++y)
        for (int x = area.getX(); x < w; ++x)
            image.setPixelAt (x, y, ground.interpolatedWith (laneColour, (float) (1.0 - clear[(size_t) (y * w + x)])));
    return image;
}

juce::Image byLayer (const std::vector<Curve>& curves, juce::Rectangle<int> area)
{
    juce::Image image (juce::Image::ARGB, area.getRight(), area.getBottom(), true);
    juce::Graphics g (image);
    g.fillAll (ground);
    expression::FaintCurveLayer layer;
    layer.begin (area);
    for (const auto& c : curves)
        layer.addCurve (c);
    layer.finish (laneColour, fillAlpha, strokeAlpha);
    layer.draw (g);
    return image;
}

struct Difference
{
    double mean = 0.0; // per channel, over the area
    double worstBand = 0.0; // the largest mean over any 8 x 8 block, per channel
};

Difference compare (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    Difference d;
    double total = 0.0;
    for (int by = area.getY(); by < area.getBottom(); by += 8)
        for (int bx = area.getX(); bx < area.getRight(); bx += 8)
        {
            double block = 0.0;
            int n = 0;
            for (int y = by; y < std::min (by + 8, area.getBottom()); ++y)
                for (int x = bx; x < std::min (bx + 8, area.getRight()); ++x, ++n)
                {
                    const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                    block += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue());
                }
            total += block;
            d.worstBand = std::max (d.worstBand, block / (3.0 * n));
        }
    d.mean = total / (3.0 * area.getWidth() * area.getHeight());
    return d;
}
} // namespace

TEST (FaintCurveLayer, LooksAsTheCurvesDrawnOneByOne)
{
    const juce::Rectangle<int> area (40, 30, 400, 150);
    struct Case
    {
        const char* name;
        std::vector<Curve> curves;
    };
    std::vector<Case> cases;
    cases.push_back ({ "one flat curve", { sampled (60.0f, 300.0f, 120, [] (float) { return 100.5f; }) } });
    cases.push_back ({ "one steep wave", { sampled (50.0f, 420.0f, 185, [] (float x) { return 105.0f + 60.0f * std::sin (x * 0.09f); }) } });
    {
        // Many overlapping notes, as a selected chord run shows them, reaching past the area's ends.
        std::vector<Curve> many;
        for (int i = 0; i < 60; ++i)
        {
            const float x0 = 10.0f + (float) i * 7.0f;
            many.push_back (sampled (x0, x0 + 117.0f, 58, [i] (float x) { return 110.0f + 40.0f * std::sin (x * 0.05f + (float) i); }));
        }
        cases.push_back ({ "sixty overlapping curves", many });
    }
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto reference = byPaths (c.curves, area), layer = byLayer (c.curves, area);
        const auto d = compare (reference, layer, area);
        // The curves are there at all: the reference differs from the bare ground well beyond the
        // layer's difference from it. (Drawn one pixel too low, every case fails below.)
        juce::Image bare (juce::Image::ARGB, area.getRight(), area.getBottom(), true);
        juce::Graphics (bare).fillAll (ground);
        const double shown = compare (reference, bare, area).mean;
        ASSERT_GT (shown, 4.0 * d.mean);
        EXPECT_LT (d.mean, 1.5);
        EXPECT_LT (d.worstBand, 6.0);
    }
}

TEST (FaintCurveLayer, AreaEndsAtTheCurveAndOutsideItsSpanNothingIsDrawn)
{
    const juce::Rectangle<int> area (0, 0, 200, 100);
    const auto image = byLayer ({ sampled (50.5f, 150.5f, 50, [] (float) { return 40.0f; }) }, area);
    const auto tinted = [&] (int x, int y) { return image.getPixelAt (x, y) != ground; };
    EXPECT_TRUE (tinted (100, 70));  // under the curve
    EXPECT_TRUE (tinted (100, 40));  // the stroke
    EXPECT_FALSE (tinted (100, 35)); // above it
    EXPECT_FALSE (tinted (40, 70));  // left of the note
    EXPECT_FALSE (tinted (160, 70)); // right of it
    // Deeper under many notes means more colour, never less.
    const auto two = byLayer ({ sampled (50.5f, 150.5f, 50, [] (float) { return 40.0f; }), sampled (50.5f, 150.5f, 50, [] (float) { return 40.0f; }) }, area);
    EXPECT_GT (two.getPixelAt (100, 70).getRed(), image.getPixelAt (100, 70).getRed());
}

namespace
{
// Three notes in the pressure lane, the first current and the other two selected.
struct FaintLanes
{
    rollrig::RollRig rig { 1000, 700 };
    std::vector<int> ids;
    FaintLanes()
    {
        for (int i = 0; i < 3; ++i)
            ids.push_back (rig.addNote (64 + i * 3, 1.0 + 5.0 * i, 4.0));
        for (int i = 0; i < 3; ++i)
            rig.sequence.setPressurePoints (ids[(size_t) i], { point (0.0, 0.7), point (1.0, 0.7) });
        rig.tick();
        auto& v = rig.view();
        v.zoomX = 60.0f / (v.getPixelsPerBeat() / v.zoomX);
        v.scrollX = 0.0f;
        v.expressionPanelHeight = 200;
        auto& sel = rig->getState().selection;
        sel.primaryNoteId = ids[0];
        sel.noteIds = { ids[1], ids[2] };
        rig->setExprPanelOpen (true);
        rig->getNotePass().expression.lane = 1;
        rig.paint();
    }
    static PitchPoint point (double t, double v)
    {
        PitchPoint p;
        p.time = t;
        p.value = v;
        return p;
    }
    juce::Rectangle<float> lane() { return rig->getNotePass().expression.laneRect; }
    // How much more orange than the empty lane at the same height a pixel is.
    int tint (const juce::Image& image, int k, double v)
    {
        // Off the time grid's lines: inside the note, and in the gap after it.
        const float x = rig.view().beatToX (1.0 + 5.0 * k + 2.2);
        const float empty = rig.view().beatToX (1.0 + 5.0 * k + 4.7);
        const int y = (int) expressionValueToY (v, lane());
        return image.getPixelAt ((int) x, y).getRed() - image.getPixelAt ((int) empty, y).getRed();
    }
};
} // namespace

TEST (FaintCurveLayer, TheLaneRedrawsWhatTheSelectedNotesAndTheViewShow)
{
    FaintLanes r;
    auto image = r.rig.paint();
    r.rig.savePng (image, "faint-curves.png");
    // Both selected notes show their area up to value 0.7, faint next to the current note's.
    for (int k : { 1, 2 })
    {
        EXPECT_GT (r.tint (image, k, 0.43), 3) << k;
        EXPECT_LE (std::abs (r.tint (image, k, 0.87)), 1) << k;
        EXPECT_GT (r.tint (image, 0, 0.43), r.tint (image, k, 0.43)) << k;
    }

    // A selected note's points change: the next paint shows the new curve, not the kept picture.
    r.rig.sequence.setPressurePoints (r.ids[1], { FaintLanes::point (0.0, 0.2), FaintLanes::point (1.0, 0.2) });
    r.rig.tick();
    image = r.rig.paint();
    EXPECT_LE (std::abs (r.tint (image, 1, 0.43)), 1);
    EXPECT_GT (r.tint (image, 1, 0.13), 3);
    EXPECT_GT (r.tint (image, 2, 0.43), 3);

    // Leaving the selection takes the note's curve away.
    r.rig->getState().selection.noteIds.erase (r.ids[2]);
    image = r.rig.paint();
    EXPECT_LE (std::abs (r.tint (image, 2, 0.43)), 1);

    // A scroll moves the curve with the notes.
    r.rig.view().scrollX = 2.0f;
    image = r.rig.paint();
    EXPECT_GT (r.tint (image, 1, 0.13), 3);
    r.rig.savePng (image, "faint-curves-scrolled.png");
}

TEST (FaintCurveLayer, ABoxSelectionShowsItsBoxWhileItRuns)
{
    FaintLanes r;
    const auto at = [&] (double t, double v) { return juce::Point<float> (r.rig.view().beatToX (1.0 + 4.0 * t), expressionValueToY (v, r.lane())); };
    const auto inside = at (0.15, 0.83);
    r.rig.press (at (-0.05, 0.93), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier));
    r.rig.dragTo (at (0.3, 0.5));
    const auto during = r.rig.paint();
    EXPECT_EQ (r.rig->getNotePass().expression.lanePointSelection, std::set<int> { 0 });
    r.rig.release (at (0.3, 0.5));
    const auto after = r.rig.paint();
    const auto a = during.getPixelAt ((int) inside.x, (int) inside.y), b = after.getPixelAt ((int) inside.x, (int) inside.y);
    // Amber over the lane: more red and green than the lane alone.
    EXPECT_GT (a.getRed(), b.getRed() + 6);
    EXPECT_GT (a.getGreen(), b.getGreen() + 4);
    EXPECT_EQ (r.rig->getNotePass().expression.lanePointSelection, std::set<int> { 0 });
}
