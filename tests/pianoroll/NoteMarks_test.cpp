// Note looks that depend on more than the note: expression colours, the scan ghost dimming, the
// marks of joinable notes, and the states that hide a note's Bezier handles.
#include "pianoroll/RollRig.h"
#include "pianoroll/paint/DuplicateMarks.h"
#include "pianoroll/paint/JoinMarks.h"
#include "pianoroll/paint/NoteColours.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
NoteData note (int number, double start, double length, juce::uint32 colour = 0xFFEF4444u)
{
    NoteData n;
    n.noteNumber = number;
    n.startBeat = start;
    n.lengthBeats = length;
    n.customColours = true;
    n.colourA = n.colourB = colour;
    return n;
}

PitchPoint point (double t, double v)
{
    PitchPoint p;
    p.time = t;
    p.value = v;
    return p;
}

struct Painted
{
    rollrig::RollRig rig;

    explicit Painted (const NoteSequence::NoteList& notes)
    {
        rig.sequence.setNotesRenumbered (notes);
        rig.tick();
        rig.view().scrollY = 55.0f; // rows 72 .. 48
    }
    juce::Image paint (const char* png = nullptr)
    {
        auto image = rig.paint();
        if (png != nullptr)
            rig.savePng (image, png);
        return image;
    }
    int id (int index) { return rig->getLocalNotes()[(size_t) index].id; }
    float rowMid (double pitch) { return rig.view().pitchToY (pitch) + rig.view().getRowHeight() * 0.5f; }
    float xAt (double beat) { return rig.view().beatToX (beat); }
};

juce::Colour at (const juce::Image& image, float x, float y) { return image.getPixelAt ((int) x, (int) y); }
int distance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
}

const juce::Colour coolBlue (0xFF0066FFu), hotRed (0xFFEF4444u);
} // namespace

TEST (ExpressionColours, StopsPresetsAndGradientSegments)
{
    const auto& presets = expressionGradientPresets();
    ASSERT_EQ (presets.size(), 8u);
    EXPECT_STREQ (presets[0].name, "Cool \xe2\x86\x92 Hot");
    EXPECT_STREQ (presets[7].name, "Thermal");
    // Held beyond the ends, linear between stops.
    const auto& cool = presets[0].stops;
    EXPECT_EQ (colourAtStops (cool, -1.0f), coolBlue);
    EXPECT_EQ (colourAtStops (cool, 2.0f), hotRed);
    EXPECT_EQ (colourAtStops (cool, 0.5f), juce::Colour (0xFF22C55Eu));
    EXPECT_EQ (colourAtStops (cool, 0.125f), coolBlue.interpolatedWith (juce::Colour (0xFF00CCFFu), 0.5f));

    // Velocity colours the whole note in one colour; curves get width / 6 segments (8..128).
    ExpressionColourInputs in;
    auto n = note (60, 0.0, 1.0);
    n.exprColourMode = 1;
    n.velocity = 127;
    auto g = makeNoteExpressionGradient (n, { 0, 0, 300, 10 }, in);
    EXPECT_EQ (g.getColourAtPosition (0.0), hotRed);
    EXPECT_EQ (g.getColourAtPosition (1.0), hotRed);
    n.exprColourMode = 4; // pressure, rising 0 -> 1
    n.pressurePoints = { point (0.0, 0.0), point (1.0, 1.0) };
    n.pressureEdited = true;
    const struct { float width; int colours; } widths[] = { { 30.0f, 9 }, { 600.0f, 101 }, { 2000.0f, 129 } };
    for (const auto& w : widths)
        EXPECT_EQ (makeNoteExpressionGradient (n, { 0, 0, w.width, 10 }, in).getNumColours(), w.colours) << w.width;
    g = makeNoteExpressionGradient (n, { 0, 0, 600, 10 }, in);
    EXPECT_EQ (g.getColourAtPosition (0.0), coolBlue);
    EXPECT_EQ (g.getColourAtPosition (1.0), hotRed);
    // The note's own stops win over its preset.
    n.exprGradientStops = { { 0.0f, 0xFF000000u }, { 1.0f, 0xFFFFFFFFu } };
    EXPECT_EQ (getNoteColourAt (n, 1.0, in, {}, {}), juce::Colours::white);
}

// The colour position of a note at the ends of the pitch range and beyond them, as a table: held
// at 0 and 1 outside, and the middle for a source that reads nothing.
TEST (ExpressionColours, PositionsAtTheRangeEndsAndBeyondThemAreHeld)
{
    ExpressionColourInputs in;
    in.pitchLow = 60.0;
    in.pitchHigh = 72.0;
    const struct
    {
        int source, pitch;
        double expected;
    } cases[] = {{3, 60, 0.0}, {3, 72, 1.0}, {3, 66, 0.5}, {3, 40, 0.0}, {3, 100, 1.0}, {9, 66, 0.5}, {0, 66, 0.5}};
    for (const auto& c : cases)
    {
        auto n = note (c.pitch, 0.0, 1.0);
        n.exprColourMode = c.source;
        EXPECT_DOUBLE_EQ (noteExpressionValueAt (n, 0.5, in), c.expected) << c.source << " " << c.pitch;
    }
    // A pressure curve pushed past 1 is held at 1.
    auto pressed = note (64, 0.0, 1.0);
    pressed.exprColourMode = 4;
    pressed.pressurePoints = {point (0.0, 1.4), point (1.0, 1.4)};
    pressed.pressureEdited = true;
    EXPECT_LE (noteExpressionValueAt (pressed, 0.5, in), 1.0);
}

TEST (ExpressionColours, PitchSpansTheNotesRangeAndCcReadsItsLane)
{
    // All notes on one flat pitch: the range is 12 semitones from it, so that pitch is the cold end.
    auto a = note (60, 0.0, 1.0), b = note (60, 2.0, 1.0);
    a.exprColourMode = 3;
    auto in = expressionColourInputsFor ({ a, b }, nullptr);
    EXPECT_DOUBLE_EQ (in.pitchLow, 60.0);
    EXPECT_DOUBLE_EQ (in.pitchHigh, 72.0);
    EXPECT_DOUBLE_EQ (noteExpressionValueAt (a, 0.5, in), 0.0);
    // A bend reaching 66 is half way through the range 60..72 (the range counts pitch points).
    a.pitchPoints = { point (0.0, 0.0), point (1.0, 6.0) };
    in = expressionColourInputsFor ({ a, b, note (72, 4.0, 1.0) }, nullptr);
    EXPECT_NEAR (noteExpressionValueAt (a, 1.0, in), 0.5, 1e-9);

    NoteSequence::CCLaneList lanes (1);
    lanes[0].id = 7;
    lanes[0].points = { point (0.0, 0.2), point (4.0, 0.2) };
    in = expressionColourInputsFor ({}, &lanes);
    auto c = note (60, 0.0, 4.0);
    c.exprColourMode = 7;
    EXPECT_DOUBLE_EQ (noteExpressionValueAt (c, 1.0, in), 0.5); // no lane chosen
    c.exprCCLane = 7;
    EXPECT_NEAR (noteExpressionValueAt (c, 1.0, in), 0.2, 1e-9);
    c.exprCCLane = 8; // a lane that is gone
    EXPECT_DOUBLE_EQ (noteExpressionValueAt (c, 1.0, in), 0.5);
}

TEST (ExpressionColours, FlatAndBentNotesAreFilledAlongTheirExpression)
{
    auto flat = note (64, 1.0, 4.0);
    flat.exprColourMode = 4;
    flat.pressurePoints = { point (0.0, 0.0), point (1.0, 1.0) };
    flat.pressureEdited = true;
    auto bent = flat;
    bent.noteNumber = 56;
    bent.pitchPoints = { point (0.0, 0.0), point (1.0, 0.0) };
    Painted p ({ flat, bent });
    auto image = p.paint ("expression-fills.png");
    for (double pitch : { 64.0, 56.0 })
    {
        const float y = p.rowMid (pitch);
        // Cold at the start, hot at the end; the label sits at the start, so look past it.
        EXPECT_LT (distance (at (image, p.xAt (1.05), y + 1.0f), coolBlue), 120) << pitch << at (image, p.xAt (1.05), y + 1.0f).toDisplayString (true);
        EXPECT_LT (distance (at (image, p.xAt (4.95), y), hotRed), 90) << pitch;
        EXPECT_LT (distance (at (image, p.xAt (3.0), y), juce::Colour (0xFF22C55Eu)), 90) << pitch;
    }
    // Selected, the flat note still shows its expression rather than the selection colour.
    p.rig->getState().selection.primaryNoteId = p.id (0);
    image = p.paint ("expression-fills-selected.png");
    EXPECT_LT (distance (at (image, p.xAt (4.95), p.rowMid (64)), hotRed), 90);
}

TEST (ExpressionColours, ThePitchBandOrdersAndWidensItsRangeAndItsEdgesAreHit)
{
    // A band with its ends swapped acts as the ordered band; one narrower than half a semitone widens.
    auto n = note (60, 0.0, 1.0);
    n.exprColourMode = 3;
    ExpressionColourInputs in;
    in.pitchBandOn = true;
    const struct { double low, high, pitch, value; } bands[] = {
        { 48.0, 72.0, 66.0, 0.75 }, { 72.0, 48.0, 66.0, 0.75 }, { 60.0, 60.1, 60.25, 0.5 }, { 60.1, 60.0, 60.25, 0.5 },
    };
    for (const auto& b : bands)
    {
        in.pitchBandLow = b.low;
        in.pitchBandHigh = b.high;
        n.noteNumber = (int) b.pitch;
        const double bend = b.pitch - (int) b.pitch; // colour follows the bent pitch
        n.pitchPoints = { point (0.0, bend), point (1.0, bend) };
        EXPECT_NEAR (noteExpressionValueAt (n, 0.5, in), b.value, 1e-9) << b.low << ".." << b.high;
    }

    // No source and no custom colours: the halfway mix of highlight and note colour everywhere.
    auto plain = note (60, 0.0, 1.0);
    plain.customColours = false;
    const juce::Colour highlight (0xFF4ADE80u), theme (0xFF102030u);
    for (double u : { 0.0, 0.3, 1.0 })
        EXPECT_EQ (getNoteColourAt (plain, u, {}, highlight, theme), highlight.interpolatedWith (theme, 0.5f)) << u;

    // The edges at the centres of the band's rows, 6 px either side; a tie goes to the low edge.
    n.pitchPoints.clear();
    Painted p ({ n });
    auto& band = p.rig->getState().pitchColourBand;
    band = { true, p.id (0), true, 60.0, 62.0 };
    const float x = p.xAt (2.0), lowY = p.rowMid (60.0), highY = p.rowMid (62.0), mid = (lowY + highY) * 0.5f;
    ASSERT_GT (p.rig.view().getRowHeight() * 2.0f, 12.0f); // the edges lie apart
    const struct { const char* name; float x, y; int edge; } hits[] = {
        { "low centre", x, lowY, 1 },         { "low, 5.5 px below", x, lowY + 5.5f, 1 }, { "low, 6.5 px below", x, lowY + 6.5f, 0 },
        { "high centre", x, highY, 2 },       { "high, 5.5 px above", x, highY - 5.5f, 2 }, { "between, far from both", x, mid, 0 },
        { "left of the note area", 10.0f, lowY, 0 },
    };
    for (const auto& h : hits)
        EXPECT_EQ (p.rig->hitTestPitchColourBandEdge (h.x, h.y), h.edge) << h.name;
    // Two edges one row apart on short rows: a point halfway is a tie, won by the low one.
    band.high = 61.0;
    p.rig.view().zoomY = 1.0f; // rows under 12 px: both edges within reach of the midpoint
    const float l = p.rowMid (60.0), hh = p.rowMid (61.0);
    EXPECT_EQ (p.rig->hitTestPitchColourBandEdge (x, (l + hh) * 0.5f), 1);
    EXPECT_EQ (p.rig->hitTestPitchColourBandEdge (x, hh), 2);
    const struct { const char* name; PitchColourBand band; } closed[] = {
        { "hidden", { false, p.id (0), true, 60.0, 61.0 } },
        { "off", { true, p.id (0), false, 60.0, 61.0 } },
        { "no such note", { true, p.id (0) + 99, true, 60.0, 61.0 } },
    };
    for (const auto& c : closed)
    {
        band = c.band;
        EXPECT_EQ (p.rig->hitTestPitchColourBandEdge (x, l), 0) << c.name;
    }
    band = { true, p.id (0), true, 60.0, 61.0 };
    p.rig.sequence.setExprColour (p.id (0), 4, 0); // pressure, not pitch
    p.rig.tick();
    EXPECT_EQ (p.rig->hitTestPitchColourBandEdge (x, l), 0) << "not coloured by pitch";
}

TEST (NoteMarks, ScanGhostNotesDimUnselectedNotesWhileAScanHoldsASource)
{
    Painted p ({ note (64, 1.0, 2.0), note (70, 1.0, 2.0) });
    p.rig->getState().selection.primaryNoteId = p.id (1);
    const float x = p.xAt (2.5);
    const auto before = p.paint();
    struct Setting
    {
        Setting() { AppSettings::instance().scanGhostNotes = true; }
        ~Setting() { AppSettings::instance().scanGhostNotes = false; }
    } on;
    // The setting alone does nothing: no scan layer holds a source.
    EXPECT_EQ (at (p.paint(), x, p.rowMid (64)), at (before, x, p.rowMid (64)));
    p.rig->getNotePass().scanSourceLoaded = true;
    const auto dimmed = p.paint ("scan-ghost.png");
    const auto grid = at (dimmed, x, p.rowMid (67));
    // 45 % of the note over the grid; the selected note keeps its full colour.
    EXPECT_NEAR (at (dimmed, x, p.rowMid (64)).getRed(), grid.getRed() + (0xEF - grid.getRed()) * 0.45, 14);
    EXPECT_EQ (at (dimmed, x, p.rowMid (70)), at (before, x, p.rowMid (70)));
}

TEST (JoinableNotes, PairsEndToStartAtNearlyOnePitch)
{
    const auto base = note (60, 0.0, 1.0);
    const struct
    {
        const char* what;
        double start;
        double pitchOffset;
        bool ghosted;
        bool joinable;
    } rows[] = {
        { "touching", 1.0, 0.0, false, true },
        { "within 1/32 beat", 1.03, 0.0, false, true },
        { "gap of 1/16 beat", 1.0625, 0.0, false, false },
        { "overlapping by 1/32", 0.97, 0.0, false, true },
        { "0.3 semitone apart", 1.0, 0.3, false, true },
        { "0.5 semitone apart", 1.0, 0.5, false, false },
        { "ghosted", 1.0, 0.0, true, false },
    };
    for (const auto& r : rows)
    {
        auto next = note (60, r.start, 1.0);
        next.id = 2;
        next.microPitch = r.pitchOffset;
        next.ghosted = r.ghosted;
        EXPECT_EQ (notesJoinable (base, next), r.joinable) << r.what;
    }
    // A bend away from the joint breaks it even when the written pitches agree.
    auto bentAway = note (60, 1.0, 1.0);
    bentAway.id = 2;
    bentAway.pitchPoints = { point (0.0, 1.0), point (1.0, 1.0) };
    EXPECT_FALSE (notesJoinable (base, bentAway));

    // A chain: the middle note is both joinable and a partner; the sets follow edits.
    NoteSequence::NoteList chain { note (60, 0, 1), note (60, 1, 1), note (60, 2, 1), note (67, 3, 1) };
    for (int i = 0; i < 4; ++i)
        chain[(size_t) i].id = i + 1;
    JoinableNotes j;
    updateJoinableNotePairs (j, chain);
    EXPECT_EQ (j.joinableNoteIds, (std::set<int> { 1, 2 }));
    EXPECT_EQ (j.joinPartnerNoteIds, (std::set<int> { 2, 3 }));
    chain[2].noteNumber = 62;
    updateJoinableNotePairs (j, chain);
    EXPECT_EQ (j.joinableNoteIds, (std::set<int> { 1 }));
    EXPECT_EQ (j.joinPartnerNoteIds, (std::set<int> { 2 }));
}

TEST (JoinableNotes, HatchedAndOutlinedOnTheRoll)
{
    Painted p ({ note (64, 1.0, 2.0, 0xFFF59E0Bu), note (64, 3.0, 2.0, 0xFFF59E0Bu), note (60, 1.0, 2.0, 0xFFF59E0Bu) });
    const auto image = p.paint ("joinable.png");
    const auto& v = p.rig.view();
    const float top = v.pitchToY (64), rowH = v.getRowHeight();
    // Hatching: along the middle of the joinable note some pixels are darkened and some are not.
    int dark = 0, plain = 0;
    for (float x = p.xAt (2.0); x < p.xAt (2.0) + 20.0f; x += 1.0f)
        (distance (at (image, x, top + rowH * 0.5f), juce::Colour (0xFFF59E0Bu)) > 60 ? dark : plain)++;
    EXPECT_GT (dark, 2);
    EXPECT_GT (plain, 2);
    // The partner is not hatched but outlined: its middle is plain, its edge darker than the
    // same edge of the lone note.
    for (float x = p.xAt (4.0); x < p.xAt (4.0) + 20.0f; x += 1.0f)
        EXPECT_LT (distance (at (image, x, top + rowH * 0.5f), juce::Colour (0xFFF59E0Bu)), 40) << x;
    const float edgeX = p.xAt (4.0);
    EXPECT_LT (at (image, edgeX, top + 0.5f).getBrightness() + 0.05f, at (image, edgeX, v.pitchToY (60) + 0.5f).getBrightness());
    // The lone note carries no mark.
    for (float x = p.xAt (2.0); x < p.xAt (2.0) + 20.0f; x += 1.0f)
        EXPECT_LT (distance (at (image, x, v.pitchToY (60) + rowH * 0.5f), juce::Colour (0xFFF59E0Bu)), 40) << x;
}

// Down the column through a note's row and a row either side: how many pixels are near the colour.
int pixelsNear (const juce::Image& image, float x, float rowTop, float rowH, juce::Colour colour)
{
    int count = 0;
    for (float y = rowTop - rowH; y < rowTop + 2.0f * rowH; y += 1.0f)
        for (float dx = -1.0f; dx <= 1.0f; dx += 1.0f)
            count += distance (at (image, x + dx, y), colour) < 60 ? 1 : 0;
    return count;
}

TEST (DuplicateNotes, TheDuplicateAndTheNoteItLiesOnAreOutlinedOnTheRoll)
{
    const juce::Colour duplicate (duplicateMarkColour), hasDuplicate (hasDuplicateMarkColour);
    Painted p ({ note (64, 1.0, 2.0, 0xFF3B82F6u), note (64, 1.0, 2.0, 0xFF3B82F6u), note (60, 1.0, 2.0, 0xFF3B82F6u),
                 note (68, 4.0, 2.0, 0xFF3B82F6u), note (68, 4.5, 1.0, 0xFF3B82F6u) });
    const auto image = p.paint ("duplicates.png");
    const auto& v = p.rig.view();
    const float rowH = v.getRowHeight();
    EXPECT_GT (pixelsNear (image, p.xAt (2.0), v.pitchToY (64), rowH, duplicate), 0) << "the twin's outline";
    EXPECT_GT (pixelsNear (image, p.xAt (2.0), v.pitchToY (64), rowH, hasDuplicate), 0) << "the ring of the note it lies on";
    EXPECT_EQ (pixelsNear (image, p.xAt (2.0), v.pitchToY (60), rowH, duplicate), 0) << "a lone note";
    EXPECT_EQ (pixelsNear (image, p.xAt (2.0), v.pitchToY (60), rowH, hasDuplicate), 0);
    // A short note inside a longer earlier one only has a duplicate: no red anywhere along the pair.
    EXPECT_EQ (pixelsNear (image, p.xAt (4.25), v.pitchToY (68), rowH, duplicate), 0);
    EXPECT_EQ (pixelsNear (image, p.xAt (5.0), v.pitchToY (68), rowH, duplicate), 0);
    EXPECT_GT (pixelsNear (image, p.xAt (5.0), v.pitchToY (68), rowH, hasDuplicate), 0);

    // Selecting the earlier twin makes the other one the duplicate, and the marks follow at once.
    const auto& d = p.rig->getNotePass().duplicates;
    const int first = p.id (0), second = p.id (1);
    EXPECT_EQ (d.duplicateNoteIds, (std::set<int> { first }));
    p.rig->getState().selection.noteIds = { first };
    p.paint ("duplicates-selected.png");
    EXPECT_EQ (d.duplicateNoteIds, (std::set<int> { second }));
    EXPECT_EQ (d.notesWithDuplicates.count (first), 1u);
}

TEST (CurveHandlesHidden, WhileAnLfoOnTheNoteIsSelectedOrDragged)
{
    auto bent = note (64, 1.0, 4.0, 0xFF3B82F6u);
    auto mid = point (0.5, 2.0);
    mid.handleOutX = 0.1;
    mid.handleOutY = -1.0; // one row down, clear of the point's pitch tag above it
    bent.pitchPoints = { point (0.0, 0.0), mid, point (1.0, 0.0) };
    Painted p ({ bent });
    auto& state = p.rig->getState();
    state.selection.primaryNoteId = p.id (0);
    p.rig->getMouse().selectedPoints = { { p.id (0), 1 } };
    // The out-handle's diamond: the point plus 0.1 of the note's width, one row down.
    const auto& v = p.rig.view();
    const float hx = p.xAt (3.0) + 0.1f * 4.0f * v.getPixelsPerBeat(), hy = p.rowMid (66) + v.getRowHeight();
    const juce::Colour orange (0xFFF97316u);
    EXPECT_LT (distance (at (p.paint ("handles-shown.png"), hx, hy), orange), 40);
    state.selectedLfoNote = p.id (0);
    EXPECT_GT (distance (at (p.paint ("handles-hidden-lfo-selected.png"), hx, hy), orange), 120);
    state.selectedLfoNote = -1;
    state.lfoDragNote = p.id (0);
    EXPECT_GT (distance (at (p.paint(), hx, hy), orange), 120);
    state.lfoDragNote = p.id (0) + 1; // another note's LFO leaves these handles alone
    EXPECT_LT (distance (at (p.paint(), hx, hy), orange), 40);
}
