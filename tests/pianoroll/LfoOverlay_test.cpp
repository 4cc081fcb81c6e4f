// The LFO overlay: what the pass draws and publishes, the focus dimming and its fade, the pure
// texts and ticks, and the presses on the painted rectangles.
#include "pianoroll/LfoFixtures.h"
#include "pianoroll/RollRig.h"
#include "pianoroll/lfo/LfoOverlay.h"
#include "pianoroll/lfo/LfoPresses.h"
#include "model/LfoShapes.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
const juce::Colour amber (0xFFFBBF24u);
bool isAmber (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 140 && c.getGreen() < 220 && c.getBlue() < 120; }

using lfofix::point;

// A roll with one note (64, beats 2..6, pitch points at 0.25 and 0.75) carrying an LFO between
// them; zoomed so a beat is 60 px and a row 16 px.
struct LfoRoll
{
    rollrig::RollRig rig { 1000, 600 };
    int id = -1;

    explicit LfoRoll (bool withLfo = true, std::vector<PitchPoint> depth = {}, double start = 2.0)
    {
        id = lfofix::addRangeNote (rig, start);
        if (withLfo)
            lfofix::addRangeLfo (rig, id, std::move (depth));
        lfofix::frame (rig, 12.0f);
        rig.paint();
    }
    LfoOverlayState& o() { return rig->getNotePass().lfo; }
    RollState& state() { return rig->getState(); }
    const NoteData& note() { return rig->getLocalNotes().front(); }
    void select()
    {
        state().selectedLfoNote = id;
        state().selectedLfoIndex = 0;
    }
    LfoGeometry geo() { return LfoGeometry { rig.view(), o(), state().defaultLineWidthFraction, &o().speedPanel }; }
    int amberPixels (const juce::Image& image)
    {
        int n = 0;
        for (int y = rig.view().noteAreaTop; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                n += isAmber (image.getPixelAt (x, y)) ? 1 : 0;
        return n;
    }
    bool allEmpty()
    {
        auto& s = o();
        return s.speedPanel.isEmpty() && s.leftLock.isEmpty() && s.rightLock.isEmpty() && s.shapeChip.isEmpty() && s.upDownChip.isEmpty()
               && s.startEdge.isEmpty() && s.endEdge.isEmpty();
    }
};
} // namespace

TEST (LfoOverlay, NothingWithoutLfosAndNothingBelowEightPixelsPerBeat)
{
    LfoRoll plain (false);
    const auto image = plain.rig.paint();
    EXPECT_EQ (plain.amberPixels (image), 0);
    EXPECT_TRUE (plain.allEmpty());
    EXPECT_TRUE (plain.o().rangeButtons.empty());

    // A selected LFO on a grouped note: at 7.9 px per beat none of the pass, at 8 the badges and the rest.
    LfoRoll r (true, {}, 30.0);
    r.rig.sequence.ensureStackGroup (r.id);
    r.rig.tick();
    r.select();
    auto& v = r.rig.view();
    const auto badgeAt = [&] { return juce::Point<float> (v.beatToX (30.0) - 14.0f, v.pitchToY (64) + v.getRowHeight() * 0.5f); };
    struct Case
    {
        float ppb;
        bool drawn;
    };
    for (const auto& c : { Case { 7.9f, false }, Case { 8.001f, true } }) // 8, kept from rounding below it
    {
        // The beat unit follows the canvas length the paint works out: settle it.
        for (int k = 0; k < 3; ++k)
        {
            v.zoomX = c.ppb / (v.getPixelsPerBeat() / v.zoomX);
            v.scrollX = 0.0f;
            r.rig.paint();
        }
        ASSERT_NEAR (v.getPixelsPerBeat(), c.ppb, 0.01f);
        r.o().focusFade = 0.0f;
        const auto image = r.rig.paint();
        r.rig.savePng (image, c.drawn ? "lfo-8ppb.png" : "lfo-7.9ppb.png");
        EXPECT_EQ (!r.o().shapeChip.isEmpty(), c.drawn) << c.ppb;
        EXPECT_EQ (!r.o().startEdge.isEmpty(), c.drawn) << c.ppb;
        const auto p = badgeAt();
        int white = 0;
        for (int dx = -7; dx <= 7; ++dx)
            for (int dy = -7; dy <= 7; ++dy)
                white += image.getPixelAt ((int) p.x + dx, (int) p.y + dy).getBrightness() > 0.7f ? 1 : 0;
        EXPECT_EQ (white > 3, c.drawn) << "badge at " << c.ppb << " px per beat";
    }
}

TEST (LfoOverlay, SelectedLfoShowsItsDepthLineRegionPointsAndChips)
{
    LfoRoll r;
    r.select();
    const auto image = r.rig.paint();
    r.rig.savePng (image, "lfo-selected.png");
    const auto span = r.geo().spanAnchor (r.note(), 0);
    ASSERT_TRUE (span.has_value());
    // The dashed depth line lies on the span anchor's y: amber dashes along it.
    int dashes = 0;
    for (int x = (int) span->x0 + 2; x < (int) span->x1 - 2; ++x)
    {
        bool hit = false;
        for (int y = (int) span->y - 1; y <= (int) span->y + 1; ++y)
        {
            // The dashes at 80 % over the grid or the note beneath: red strong, blue weak.
            const auto c = image.getPixelAt (x, y);
            hit = hit || (c.getRed() > 170 && c.getBlue() < 110 && c.getRed() + 20 >= c.getGreen());
        }
        dashes += hit ? 1 : 0;
    }
    const int width = (int) (span->x1 - span->x0) - 4;
    EXPECT_GT (dashes, width / 3);
    EXPECT_LT (dashes, width); // dashed, not solid
    // Edges and chips published; the region's top stored.
    EXPECT_FALSE (r.o().startEdge.isEmpty());
    EXPECT_FALSE (r.o().endEdge.isEmpty());
    EXPECT_FALSE (r.o().shapeChip.isEmpty());
    EXPECT_FALSE (r.o().upDownChip.isEmpty());
    EXPECT_EQ (r.o().regionTops.count ({ r.id, 0 }), 1u);
    // No speed panel until it is opened; opened, it shows; another LFO selected closes it.
    EXPECT_TRUE (r.o().speedPanel.isEmpty());
    r.o().speedPanelNote = r.id;
    r.o().speedPanelIndex = 0;
    const auto withPanel = r.rig.paint();
    r.rig.savePng (withPanel, "lfo-speed-panel.png");
    EXPECT_FALSE (r.o().speedPanel.isEmpty());
    EXPECT_FALSE (r.o().rightLock.isEmpty());
    r.state().selectedLfoNote = -1;
    r.rig.paint();
    EXPECT_TRUE (r.o().speedPanel.isEmpty());
    EXPECT_EQ (r.o().speedPanelNote, -1);
    EXPECT_TRUE (r.allEmpty());
}

TEST (LfoOverlay, HoveredDepthPointRingIsThickerAndLighter)
{
    LfoRoll r (true, { point (0.0, 1.0), point (0.5, 0.6), point (1.0, 1.0) });
    r.select();
    const auto plain = r.rig.paint();
    const auto pos = r.geo().depthPointPosition (r.note(), 0, 1);
    ASSERT_TRUE (pos.has_value());
    r.o().hoveredLfoNote = r.id;
    r.o().hoveredLfoIndex = 0;
    r.o().hoveredDepthPoint = 1;
    r.o().depthLabelSuppressed = true;
    const auto hovered = r.rig.paint();
    r.rig.savePng (hovered, "lfo-hovered-point.png");
    // Around the point's ring (radius 4): more and lighter ring pixels when hovered.
    const auto ring = [&] (const juce::Image& im, float& lightness) {
        int count = 0;
        float sum = 0.0f;
        for (int dx = -6; dx <= 6; ++dx)
            for (int dy = -6; dy <= 6; ++dy)
            {
                const float d = std::hypot ((float) dx, (float) dy);
                const auto c = im.getPixelAt ((int) pos->x + dx, (int) pos->y + dy);
                if (d > 2.5f && d < 6.0f && c.getRed() > 200 && c.getBlue() > 40)
                    ++count, sum += c.getBlue();
            }
        lightness = count > 0 ? sum / (float) count : 0.0f;
        return count;
    };
    float plainLight = 0.0f, hoveredLight = 0.0f;
    const int plainCount = ring (plain, plainLight), hoveredCount = ring (hovered, hoveredLight);
    EXPECT_GT (hoveredCount, plainCount);
    EXPECT_GT (hoveredLight, plainLight);
}

TEST (LfoOverlay, FocusDimmingAfterSelectingFadesOverTimerTicks)
{
    LfoRoll r;
    auto& v = r.rig.view();
    const juce::Point<int> outside ((int) v.beatToX (12.0), (int) v.pitchToY (52)), inside ((int) v.beatToX (4.0), (int) v.pitchToY (64) + 2);
    const auto before = r.rig.paint();
    r.select();
    r.o().focusOn (r.id);
    const auto dimmed = r.rig.paint();
    r.rig.savePng (dimmed, "lfo-focus.png");
    EXPECT_LT (dimmed.getPixelAt (outside.x, outside.y).getBrightness() + 0.05f, before.getPixelAt (outside.x, outside.y).getBrightness());
    EXPECT_NEAR (dimmed.getPixelAt (inside.x, inside.y).getBrightness(), before.getPixelAt (inside.x, inside.y).getBrightness(), 0.15f);
    float last = r.o().focusFade;
    int ticks = 0;
    while (r.o().focusFade > 0.0f && ticks < 40)
    {
        r.rig.advance (33);
        r.rig.tick();
        EXPECT_LT (r.o().focusFade, last);
        last = r.o().focusFade;
        ++ticks;
    }
    EXPECT_EQ (r.o().focusFade, 0.0f);
    EXPECT_GT (ticks, 5);
    const auto after = r.rig.paint();
    EXPECT_EQ (after.getPixelAt (outside.x, outside.y), before.getPixelAt (outside.x, outside.y));
}

TEST (LfoOverlay, DepthLabelsTicksAndRaisedEnvelope)
{
    const juce::String pm (juce::CharPointer_UTF8 ("\xc2\xb1")), cent (juce::CharPointer_UTF8 ("\xc2\xa2"));
    EXPECT_EQ (lfoDepthLabelText (1.5, false), pm + "1.50 st");
    EXPECT_EQ (lfoDepthLabelText (1.5, true), pm + "150.0" + cent);

    PitchLfo l;
    l.cycles = 4.0;
    l.speedPoints = { point (0.0, 1.0), point (1.0, 1.0) };
    const auto ticks = lfoSpeedPanelTicks (l);
    ASSERT_EQ (ticks.size(), 4u);
    for (size_t k = 0; k < 4; ++k)
        EXPECT_NEAR (ticks[k], 0.25 * (double) (k + 1), 1.0e-9);
    // At half speed: free, the wave travels half its cycles; both ends locked, the count is
    // stretched by cycles over the mean speed and the panel keeps every cycle.
    l.speedPoints = { point (0.0, 0.5), point (1.0, 0.5) };
    EXPECT_EQ (lfoSpeedPanelTicks (l).size(), 2u);
    l.speedMode = 2;
    EXPECT_EQ (lfoSpeedPanelTicks (l).size(), 4u);

    // An envelope lying below the span anchor is raised to it; one reaching above stays.
    LfoRoll low (true, { point (0.0, 0.0), point (1.0, 0.0) });
    const auto span = low.geo().spanAnchor (low.note(), 0);
    const auto line = low.geo().depthLine (low.note(), 0);
    ASSERT_TRUE (span.has_value());
    float top = 1.0e9f;
    for (const auto& p : line)
        top = std::min (top, p.y);
    EXPECT_NEAR (top, span->y, 0.01f);
    EXPECT_LT (top, low.geo().yOf (low.note(), 0.0) - 10.0f); // it did move
    // Selected, the region's top is the anchor and the envelope already reaches it: unmoved.
    LfoRoll high (true, { point (0.0, 1.0), point (1.0, 1.0) });
    high.select();
    high.rig.paint();
    const float unraised = high.geo().yOf (high.note(), 1.5);
    EXPECT_NEAR (high.geo().spanAnchor (high.note(), 0)->y, unraised, 0.01f);
    EXPECT_NEAR (high.geo().depthLine (high.note(), 0).front().y, unraised, 0.01f);
}

TEST (LfoOverlay, LeftLockHiddenAtTheKeysAndNarrowShapeChip)
{
    LfoRoll r;
    r.select();
    r.o().speedPanelNote = r.id;
    r.o().speedPanelIndex = 0;
    auto& v = r.rig.view();
    // The LFO starts at beat 3: scroll so that it starts 6 px right of the keys.
    v.scrollX = (float) (3.0 - (6.0 / v.getPixelsPerBeat()));
    r.rig.paint();
    ASSERT_FALSE (r.o().speedPanel.isEmpty());
    EXPECT_TRUE (r.o().leftLock.isEmpty());
    EXPECT_FALSE (r.o().rightLock.isEmpty());
    // Narrower than 56 px (the LFO covers 2 beats): the chip is as wide as the LFO.
    r.o().speedPanelNote = -1;
    v.scrollX = 0.0f;
    v.zoomX *= 20.0f / v.getPixelsPerBeat(); // 20 px a beat: the LFO is 40 px wide
    r.rig.paint();
    ASSERT_FALSE (r.o().shapeChip.isEmpty());
    EXPECT_NEAR (r.o().shapeChip.getWidth(), 40.0f, 0.5f);
}

// The dialog's edit record starts empty on a new roll, and handing it over moves the saved curve
// rather than leaving a second copy behind in the old record.
TEST (LfoOverlay, EditTargetStartsInactiveAndMovesItsSavedCurve)
{
    rollrig::RollRig rig { 400, 300 };
    const auto& fresh = rig.roll->getState().lfoEditTarget;
    EXPECT_FALSE (fresh.active);
    EXPECT_EQ (fresh.noteId, -1);
    EXPECT_EQ (fresh.lane, 0);
    EXPECT_EQ (fresh.firstPoint, -1);
    EXPECT_EQ (fresh.lastPoint, -1);
    EXPECT_EQ (fresh.draggedPoint, -1);
    EXPECT_TRUE (fresh.savedPoints.empty());
    EXPECT_EQ (std::vector<double> ({ fresh.spanStart, fresh.spanEnd, fresh.depth, fresh.centre, fresh.phase, fresh.rate }),
               std::vector<double> ({ 0.0, 1.0, 0.5, 0.5, 0.0, 1.0 }));

    LfoEditTarget from;
    from.active = true;
    from.noteId = 7;
    from.savedPoints = { point (0.0, 0.0), point (0.5, 1.0), point (1.0, 0.0) };
    const auto* storage = from.savedPoints.data();
    LfoEditTarget to;
    to = std::move (from);
    EXPECT_TRUE (to.active);
    EXPECT_EQ (to.noteId, 7);
    ASSERT_EQ (to.savedPoints.size(), 3u);
    EXPECT_EQ (to.savedPoints.data(), storage);
    EXPECT_TRUE (from.savedPoints.empty());
}

// Where the pointer meets an LFO: at 60 px a beat its line, speed handle, body and depth band each
// answer at their own place; at 7.9 px a beat only the band does; an LFO without a generated curve
// has no span and only its band answers; under an open speed strip the handle keeps 26 px.
TEST (LfoOverlay, HitTestsOfTheLineHandleBodyAndBand)
{
    struct Case
    {
        const char* what;
        float pixelsPerBeat;
        bool emptyCurve;
        bool line, handle, body, band;
    };
    const Case cases[] = {
        { "60 px a beat", 60.0f, false, true, true, true, true },
        { "7.9 px a beat", 7.9f, false, false, false, false, true },
        { "no generated curve", 60.0f, true, false, false, false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LfoRoll r;
        if (c.emptyCurve)
            r.rig.sequence.setPitchLfoCurve (r.id, 0, {});
        auto& v = r.rig.view();
        v.zoomX *= c.pixelsPerBeat / v.getPixelsPerBeat();
        r.rig.tick();
        r.rig.paint();
        const auto& n = r.note();
        const auto g = r.geo();
        // Probes measured at 60 px a beat, where every part is drawn, scaled to this zoom.
        LfoRoll full;
        const auto fg = full.geo();
        const auto span = *fg.spanAnchor (full.note(), 0);
        const float mid = (span.x0 + span.x1) * 0.5f, quarter = span.x0 + (span.x1 - span.x0) * 0.3f;
        const auto stem = *fg.stemAnchor (full.note(), 0);
        const float centre = fg.centreY (full.note());
        const auto scaled = [&] (float x) { return v.beatToX (full.rig.view().xToBeat (x)); };
        EXPECT_EQ (g.lineHit (n, 0, scaled (quarter), fg.depthLineY (full.note(), 0, quarter)), c.line);
        EXPECT_EQ (g.speedHandleHit (n, 0, scaled (stem.x), stem.top + 3.0f), c.handle);
        EXPECT_EQ (g.bodyHit (n, 0, scaled (quarter), centre), c.body);
        EXPECT_EQ (g.depthBandHit (n, 0, scaled (mid), centre + 1.4f * v.getRowHeight()), c.band);
        // Away from it all: nothing.
        EXPECT_FALSE (g.lineHit (n, 0, scaled (span.x1 + 20.0f), 40.0f));
        EXPECT_FALSE (g.depthBandHit (n, 0, scaled (mid), centre + 3.0f * v.getRowHeight()));
    }

    LfoRoll r;
    const auto plain = *r.geo().stemAnchor (r.note(), 0);
    const juce::Rectangle<float> strip (plain.x - 50.0f, plain.top - 40.0f, 100.0f, 50.0f); // reaching below the stem's top
    const LfoGeometry under { r.rig.view(), r.o(), r.state().defaultLineWidthFraction, &strip };
    const auto pushed = *under.stemAnchor (r.note(), 0);
    EXPECT_GE (pushed.top, strip.getBottom() + 4.0f - 1e-3f);
    EXPECT_GE (pushed.bottom - pushed.top, 26.0f - 1e-3f) << "pushed down, at least 26 px tall";
}

// Which LFOs answer the roll's line test: the selected and the hovered one, and one with a selected
// segment among its anchor segments (its anchored range, else the segments overlapping its span).
TEST (LfoOverlay, AnLfoIsShownWhenSelectedHoveredOrOneOfItsSegmentsIsSelected)
{
    struct Case
    {
        const char* what;
        bool anchored;
        int selectedSegment; // -1 none
        bool select, hover, shown;
    };
    const Case cases[] = {
        { "nothing selected", true, -1, false, false, false },
        { "the selected LFO", true, -1, true, false, true },
        { "the hovered LFO", true, -1, false, true, true },
        { "its anchored segment", true, 1, false, false, true },
        { "a segment before its anchors", true, 0, false, false, false },
        { "a segment after its anchors", true, 2, false, false, false },
        { "unanchored: the segment under its span", false, 1, false, false, true },
        { "unanchored: a segment touching its start only", false, 0, false, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LfoRoll r;
        if (!c.anchored)
            r.rig.sequence.editNote (r.id, [] (NoteData& n) { n.pitchLfos[0].startAnchor = n.pitchLfos[0].endAnchor = -1; });
        r.rig.tick();
        if (c.select)
            r.select();
        if (c.hover)
            r.o().hoveredLfoNote = r.id, r.o().hoveredLfoIndex = 0;
        std::set<std::pair<int, int>> segments;
        if (c.selectedSegment >= 0)
            segments.insert ({ r.id, c.selectedSegment });
        EXPECT_EQ (isLfoShown (r.state(), r.o(), segments, r.note(), 0), c.shown);
    }
}

// A double click on an LFO's depth line opens its dialog only where the line is shown; on the speed
// handle of a selected note's LFO it opens it too. The dialog re-edits that LFO's anchored range.
TEST (LfoOverlay, ADoubleClickOnAShownDepthLineOrASpeedHandleOpensTheLfosDialog)
{
    using M = juce::ModifierKeys;
    {
        LfoRoll r;
        const auto span = *r.geo().spanAnchor (r.note(), 0);
        const float x = span.x0 + (span.x1 - span.x0) * 0.3f;
        const juce::Point<float> onLine (x, r.geo().depthLineY (r.note(), 0, x));
        r.rig->mouseDoubleClick (r.rig.mouseAt (onLine, M::leftButtonModifier, 2));
        EXPECT_EQ (r.rig->getLfoDialog(), nullptr) << "an LFO whose handles are hidden is not hit";

        r.rig->getMouse().selectedSegments = { { r.id, 1 } };
        r.rig->mouseDoubleClick (r.rig.mouseAt (onLine, M::leftButtonModifier, 2));
        ASSERT_NE (r.rig->getLfoDialog(), nullptr);
        const auto& target = r.state().lfoEditTarget;
        EXPECT_EQ (target.noteId, r.id);
        EXPECT_EQ (target.firstPoint, 1);
        EXPECT_EQ (target.lastPoint, 2);
    }
    {
        LfoRoll r;
        r.state().selection.noteIds = { r.id };
        r.rig.paint();
        const auto stem = *r.geo().stemAnchor (r.note(), 0);
        const juce::Point<float> onHandle (stem.x, stem.top + 3.0f);
        ASSERT_EQ (r.rig->getLfoDialog(), nullptr);
        r.rig->mouseDoubleClick (r.rig.mouseAt (onHandle, M::leftButtonModifier, 2));
        ASSERT_NE (r.rig->getLfoDialog(), nullptr);
        EXPECT_EQ (r.state().lfoEditTarget.firstPoint, 1);
    }
}

// The top anchor is pulled right of the keys only while the LFO reaches 24 px past them.
TEST (LfoOverlay, TheTopAnchorMovesRightOfTheKeysOnlyWhenTheLfoReachesPastThem)
{
    for (const float endPastKeys : { 20.0f, 30.0f })
    {
        SCOPED_TRACE (endPastKeys);
        LfoRoll r;
        auto& v = r.rig.view();
        const float keys = (float) v.keyColumnWidth;
        // The LFO ends at beat 5: scroll it to end endPastKeys right of the keys.
        v.scrollX = (float) (5.0 - (endPastKeys / v.getPixelsPerBeat()));
        r.rig.paint();
        const auto top = r.geo().peakAnchor (r.note(), 0);
        ASSERT_TRUE (top.has_value());
        if (endPastKeys > 24.0f)
            EXPECT_FLOAT_EQ (top->x, keys + 16.0f);
        else
            EXPECT_LT (top->x, keys) << "left where the curve's top is";
    }
}
