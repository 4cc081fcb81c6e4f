/*
 * Checks which pitch-point markers a note shows, how big they are and where they land, largely by
 * painting a picture and reading pixels back. Expected positions come from the same RollView
 * mapping the painter is given: beatToX for time, and pitchToY plus half a row for the middle of a
 * pitch's row. Colours are judged by loose thresholds that tolerate some blending, while the clip
 * test compares two renderings pixel by pixel. The hold ring is computed from state and a clock
 * value passed in, so no test has to wait.
 */
#include "pianoroll/RollRig.h"
#include "pianoroll/paint/MarkerSprites.h"
#include "pianoroll/paint/PointMarkers.h"
#include "support/ComponentPictures.h"
#include "support/NoteBuilders.h"

#include <gtest/gtest.h>

#include <optional>

using namespace quillotone;

namespace
{
    // Size and scroll are fixed so that pixel positions repeat; the zoom stays at RollView's
    // defaults.
    RollView thousandWideView (float scrollY)
    {
        RollView v;
        v.width = 1000;
        v.height = 600;
        v.scrollY = scrollY;
        return v;
    }
} // namespace

TEST (PointMarkers, DecimationAboveEightHundredPoints)
{
    std::vector<int> drawn;
    for (int i = 0; i < 801; ++i)
        if (isMarkerDrawn (i, 801, i == 7))
            drawn.push_back (i);
    EXPECT_EQ (drawn.size(), 401u + 1u); // 0, 2, 4 ... 800 and the highlighted 7
    EXPECT_TRUE (isMarkerDrawn (7, 801, true));
    EXPECT_FALSE (isMarkerDrawn (7, 801, false));
    // 800 is the last count at which nothing is dropped, so odd indices are drawn here without a
    // highlight.
    for (int i = 0; i < 800; ++i)
        EXPECT_TRUE (isMarkerDrawn (i, 800, false));
}

TEST (PointMarkers, SizeFollowsRowsSettingAndHover)
{
    RollView v;
    v.width = 1000;
    v.height = 600;
    auto m = getNotePaintMetrics (v); // rows of 20.48 px
    EXPECT_NEAR (m.labelScale, 20.48f / 22.0f, 1e-6);
    EXPECT_FLOAT_EQ (m.detailFade, 1.0f);
    const float d = markerDiameter (m, 10.0f, true, false);
    // Markers shrink with the row: 10 * 20.48 / 22 is about 9.31 px. The 1.5 px of hover below is
    // added after that scaling, so it does not shrink.
    EXPECT_NEAR (d, 10.0f * 20.48f / 22.0f, 1e-5);
    EXPECT_FLOAT_EQ (markerDiameter (m, 10.0f, true, true), d + 1.5f);
    // With the third argument false the diameter is zero, whatever the size setting.
    EXPECT_FLOAT_EQ (markerDiameter (m, 10.0f, false, false), 0.0f);
    v.zoomY = 1.5f; // rows under 7 px fade unselected markers out
    EXPECT_FLOAT_EQ (getNotePaintMetrics (v).detailFade, 0.0f);
}

TEST (PointMarkers, MarkersSitOnTheCurveAndGhostsShowNone)
{
    rollrig::RollRig rig;
    NoteData n;
    n.noteNumber = 72;
    n.startBeat = 2.0;
    n.lengthBeats = 4.0;
    n.customColours = true;
    n.colourA = n.colourB = 0xFF3B82F6u;
    n.pointColourOn = true;
    n.pointColour = 0xFFEF4444u;
    PitchPoint a, b, end;
    b.time = 0.5;
    b.value = -2.0;
    end.time = 1.0;
    end.value = 9.0; // an automatic end point is drawn at the curve's value, not its own
    end.autoEndPoint = true;
    n.pitchPoints = { a, b, end };
    // The copy shares the curve and the red point colour, so a marker painted for it would pass
    // the red check at its own row.
    auto ghost = n;
    ghost.noteNumber = 64;
    ghost.ghosted = true;
    rig.sequence.setNotesRenumbered ({ n, ghost });
    rig.tick();
    // The id is read back from the roll's list after the tick, because n.id was never set here.
    rig->getState().selection.primaryNoteId = rig->getLocalNotes()[0].id;
    const auto image = rig.paint();
    rig.savePng (image, "markers.png");
    const auto& v = rig.view();
    // The point colour has red 239 and green 68, the note's blue has red 59 and green 130, so
    // these limits tell a marker from the note body under it.
    const auto red = [] (juce::Colour c) { return c.getRed() > 180 && c.getGreen() < 110; };
    // The middle point is at beat 2 + 0.5 * 4 = 4 and pitch 72 - 2 = 70.
    const float mx = v.beatToX (4.0), my = v.pitchToY (70.0) + v.getRowHeight() * 0.5f;
    EXPECT_TRUE (red (image.getPixelAt ((int) mx + 2, (int) my + 2))) << image.getPixelAt ((int) mx, (int) my).toDisplayString (true);
    const float ex = v.beatToX (6.0) - 2.0f, ey = v.pitchToY (70.0) + v.getRowHeight() * 0.5f; // held at −2 to the end
    // Pitch 81 is 72 + 9, where the end marker would sit if its own value were used.
    EXPECT_FALSE (red (image.getPixelAt ((int) ex, (int) (v.pitchToY (81.0) + v.getRowHeight() * 0.5f))));
    juce::ignoreUnused (ey);
    // The ghost's middle point would be at the same beat, at pitch 64 - 2 = 62.
    const float gx = v.beatToX (4.0), gy = v.pitchToY (62.0) + v.getRowHeight() * 0.5f;
    EXPECT_FALSE (red (image.getPixelAt ((int) gx + 2, (int) gy + 2)));
}

TEST (HoldRing, GrowsBetween120And400MillisecondsAroundTheHandle)
{
    auto v = thousandWideView (43.0f);
    RollState s;
    NoteData n;
    n.id = 7;
    n.noteNumber = 72;
    n.startBeat = 2.0;
    n.lengthBeats = 4.0;
    PitchPoint p;
    p.time = 0.5;
    p.value = 1.0;
    p.handleOutX = 0.1;
    p.handleOutY = 0.5;
    n.pitchPoints = { p };
    const NoteSequence::NoteList notes { n };
    // The hold is on note 7 and starts at 1000 ms, so the clock values below are 1000 plus the
    // time held.
    s.handleHold = { 1, 7, 0, false, false, 1000 };

    EXPECT_FALSE (holdRingFor (v, s, notes, {}, 0, 1100, 1.0f).has_value()); // released by 100 ms: never shown
    const auto half = holdRingFor (v, s, notes, {}, 0, 1260, 1.0f);
    ASSERT_TRUE (half.has_value());
    // 260 ms held is (260 - 120) / (400 - 120) = 0.5 of the growing time.
    EXPECT_NEAR (half->progress, 0.5f, 1e-6);
    // The ring is centred on the handle, not the point: 0.5 + 0.1 = 0.6 of 4 beats puts it at beat
    // 4.4.
    EXPECT_NEAR (half->centre.x, v.beatToX (2.0) + 4.0f * v.getPixelsPerBeat() * 0.6f, 1e-3);
    // Higher pitch means smaller y, so from the middle of row 72 one row is taken off for the
    // point's value and half a row for handleOutY.
    EXPECT_NEAR (half->centre.y, v.pitchToY (72.0) + v.getRowHeight() * 0.5f - v.getRowHeight() - 0.5f * v.getRowHeight(), 1e-3);
    EXPECT_FLOAT_EQ (holdRingFor (v, s, notes, {}, 0, 1260, 1.5f)->radius, 14.2f);
    // After 4000 ms the progress stays at 1 instead of growing past it.
    EXPECT_FLOAT_EQ (holdRingFor (v, s, notes, {}, 0, 5000, 1.0f)->progress, 1.0f);
    EXPECT_FALSE (holdRingFor (v, s, notes, {}, 1, 1260, 1.0f).has_value()); // another mode's hold
    s.handleHold.targetId = 8; // the note is gone
    EXPECT_FALSE (holdRingFor (v, s, notes, {}, 0, 1260, 1.0f).has_value());
    // This also puts the target back to note 7, so the result depends on the completed flag, which
    // overrides the mere 10 ms held.
    s.handleHold = { 1, 7, 0, false, true, 1000 };
    EXPECT_FLOAT_EQ (holdRingFor (v, s, notes, {}, 0, 1010, 1.0f)->progress, 1.0f); // completed: full at once
}

// With the LFO dialog open on points 0..3 of a note: the range's old curve dashed and its inner
// points as dots, even with markers hidden; the note's own points inside the LFO span are left out.
TEST (PointMarkers, LfoRangePreviewShowsTheOldPointsOfTheRange)
{
    auto v = thousandWideView (55.0f);
    RollState s;
    NoteData n;
    n.id = 4;
    n.noteNumber = 64;
    n.startBeat = 1.0;
    n.lengthBeats = 6.0;
    n.pointColourOn = true;
    n.pointColour = 0xFFEF4444u;
    const auto pt = [] (double t, double value) {
        PitchPoint p;
        p.time = t;
        p.value = value;
        return p;
    };
    // The present points lie flat at 0, so colour found at +3 or -2 has to come from the saved
    // ones.
    n.pitchPoints = { pt (0.0, 0.0), pt (1.0, 0.0) }; // the LFO replaced the inner points
    NoteOverlays overlays;
    overlays.lfoDialogOpen = true;
    auto& r = overlays.lfoPointRange;
    r.present = true;
    r.noteId = 4;
    // Both ends are inclusive indices into savedPoints, so the inner points that must appear as
    // dots are 1 and 2.
    r.first = 0;
    r.last = 3;
    r.savedPoints = { pt (0.0, 0.0), pt (0.3, 3.0), pt (0.6, -2.0), pt (1.0, 0.0) };
    r.spanStart = 0.0;
    r.spanEnd = 1.0;
    const auto m = getNotePaintMetrics (v);
    const NotePaintStyle style;
    // Captures by reference, so the later change to r.last reaches the next painting without new
    // overlays. The image starts transparent, so alpha alone tells whether something was drawn.
    const auto paint = [&] (const NoteOverlays* o) {
        juce::Image image (juce::Image::ARGB, 1000, 600, true);
        juce::Graphics g (image);
        drawNotePitchPoints (g, v, s, style, n, m, false, false, o); // markers hidden
        return image;
    };
    const auto image = paint (&overlays);
    const auto red = [] (juce::Colour c) { return c.getAlpha() > 150 && c.getRed() > 180 && c.getGreen() < 110; };
    // Turns a point of this note into a pixel: t 0.3 with value 3 is beat 1 + 1.8 = 2.8 at pitch
    // 67.
    const auto at = [&] (const juce::Image& i, double t, double value) {
        return i.getPixelAt ((int) (v.beatToX (1.0 + 6.0 * t)), (int) (v.pitchToY (64.0 + value) + v.getRowHeight() * 0.5f));
    };
    EXPECT_TRUE (red (at (image, 0.3, 3.0)));
    EXPECT_TRUE (red (at (image, 0.6, -2.0)));
    // The dashed old curve between them: some of its pixels along the segment are drawn.
    int drawn = 0;
    // Walks the segment from (0.3, +3) to (0.6, -2) in twentieths, leaving out both ends, where
    // the dots sit. Step 10 is t 0.45 and value 0.5.
    for (int k = 1; k < 20; ++k)
    {
        const int x = (int) v.beatToX (1.0 + 6.0 * (0.3 + 0.3 * k / 20.0));
        const int y = (int) (v.pitchToY (64.0 + 3.0 - 5.0 * k / 20.0) + v.getRowHeight() * 0.5f);
        int strongest = 0;
        // The line need not fall on the truncated row, so two pixels above and below are searched
        // as well.
        for (int dy = -2; dy <= 2; ++dy)
            strongest = std::max (strongest, (int) image.getPixelAt (x, y + dy).getAlpha());
        drawn += strongest > 40;
    }
    // Gaps between the dashes leave some of the 19 samples blank, so six drawn ones are enough.
    EXPECT_GT (drawn, 5);
    EXPECT_EQ (at (paint (nullptr), 0.3, 3.0).getAlpha(), 0); // the dialog closed: nothing
    r.last = 4; // beyond the saved points: no preview
    EXPECT_EQ (at (paint (&overlays), 0.3, 3.0).getAlpha(), 0);
}

// A note's markers drawn with the note's clip left pending (the sprites cut to it, anything else
// applies it first) land exactly as drawn under the clip applied beforehand: ring markers, markers
// too big for a sprite (stroked), a selected note's markers (painted looks) and the LFO range
// preview, with the clip cutting through them or around them all, noted in a batch or blitted at
// once, at 1x and 2x.
TEST (PointMarkers, AClipLeftPendingDrawsWhatTheAppliedClipDraws)
{
    auto v = thousandWideView (55.0f);
    auto n = testenv::makeNote (64, 1.0, 6.0);
    n.id = 4;
    for (int i = 0; i < 9; ++i)
    {
        PitchPoint p;
        p.time = i / 8.0;
        // The values cycle through -1, 0 and 1, which spreads the markers over three rows.
        p.value = (i % 3) - 1.0;
        n.pitchPoints.push_back (p);
    }
    const float x0 = v.beatToX (1.0), x1 = v.beatToX (7.0), y = v.pitchToY (64.0);
    struct Look
    {
        const char* name;
        float pointSize;
        bool selected, rangePreview;
    };
    const Look looks[] = { { "rings", 10.0f, false, false }, { "stroked", 220.0f, false, false },
                           { "selected", 10.0f, true, false }, { "range preview", 10.0f, false, true } };
    // A box through the middle of the markers, and one round them all.
    const juce::Rectangle<int> boxes[] = { juce::Rectangle<float> (x0 + 40.0f, y - 30.0f, (x1 - x0) * 0.5f, 50.0f).toNearestInt(),
                                           juce::Rectangle<float> (x0 - 40.0f, y - 80.0f, x1 - x0 + 80.0f, 200.0f).toNearestInt() };
    const NotePaintStyle style;
    // Four looks, two boxes, two scales and batching on or off make 32 combinations, each painted
    // twice: once per way of clipping.
    for (const auto& look : looks)
        for (const auto& box : boxes)
            for (const float scale : { 1.0f, 2.0f })
                for (const bool batched : { false, true })
                {
                    SCOPED_TRACE (juce::String (look.name) + ", box " + box.toString() + ", scale " + juce::String (scale)
                                  + (batched ? ", batched" : ""));
                    RollState s;
                    s.pitchPointSize = look.pointSize;
                    if (look.selected)
                        s.selection.noteIds.insert (n.id);
                    NoteOverlays overlays;
                    if (look.rangePreview)
                    {
                        overlays.lfoDialogOpen = true;
                        auto& r = overlays.lfoPointRange;
                        r.present = true;
                        r.noteId = n.id;
                        // Points 1 to 5 of the nine span t 0.125 to 0.625, so the preview covers
                        // part of the note and ordinary points remain on both sides.
                        r.first = 1;
                        r.last = 5;
                        r.savedPoints = n.pitchPoints;
                        r.spanStart = n.pitchPoints[1].time;
                        r.spanEnd = n.pitchPoints[5].time;
                    }
                    const auto m = getNotePaintMetrics (v);
                    juce::Image applied (juce::Image::ARGB, (int) (1000 * scale), (int) (600 * scale), true),
                        pending (juce::Image::ARGB, (int) (1000 * scale), (int) (600 * scale), true);
                    for (auto* image : { &applied, &pending })
                    {
                        juce::Graphics g (*image);
                        g.addTransform (juce::AffineTransform::scale (scale));
                        // Declared after g, so it is destroyed before g at the end of each pass,
                        // while the context and image still exist. It stays empty when not
                        // batched.
                        std::optional<MarkerSprites::Batch> batch;
                        if (batched)
                            batch.emplace (MarkerSprites::forThisThread());
                        if (image == &applied)
                        {
                            // The reference picture: the context's own clip is reduced before
                            // drawing, and restored when this scope ends.
                            juce::Graphics::ScopedSaveState saved (g);
                            g.reduceClipRegion (box);
                            drawNotePitchPoints (g, v, s, style, n, m, false, true, &overlays);
                        }
                        else
                        {
                            // Here the box travels to the painter as an object instead of being
                            // applied by the test. Its scope ends before the batch is destroyed.
                            PendingClip clip (g, box);
                            drawNotePitchPoints (g, v, s, style, n, m, false, true, &overlays, nullptr, &clip);
                        }
                    }
                    int inked = 0, outside = 0;
                    for (int py = 0; py < pending.getHeight(); ++py)
                        for (int px = 0; px < pending.getWidth(); ++px)
                            if (pending.getPixelAt (px, py).getAlpha() != 0)
                            {
                                ++inked;
                                // The box is in unscaled coordinates but the image in physical
                                // pixels, so positions are divided by the scale: at 2x, column 101
                                // belongs to x 50.
                                outside += !box.contains ((int) ((float) px / scale), (int) ((float) py / scale));
                            }
                    // Two blank images would also be equal; the ink count rules that out.
                    EXPECT_GT (inked, 50);
                    EXPECT_EQ (outside, 0);
                    EXPECT_EQ (testenv::differingPixels (applied, pending), 0);
                }
}
