#include "pianoroll/RollRig.h"
#include "pianoroll/core/EdoNames.h"
#include "pianoroll/paint/NoteOverlays.h"
#include "pianoroll/paint/NoteRender.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone;

namespace
{
constexpr juce::uint32 red = 0xFFEF4444u;

NoteData solid (int note, double start, double length, juce::uint32 colour = red)
{
    NoteData n;
    n.noteNumber = note;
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

// Pressure rising from 0 at the start to 1 at the end: the lane a width source reads.
void risingPressure (NoteData& n)
{
    n.pressurePoints = { point (0.0, 0.0), point (1.0, 1.0) };
    n.pressureEdited = true;
}

// The width source setting for one test, put back after it.
struct WidthSource
{
    explicit WidthSource (int source) { AppSettings::instance().setAssignWidthSource (source); }
    ~WidthSource() { AppSettings::instance().setAssignWidthSource (0); }
};

// The note's red, also under the shading's light and dark bands.
bool isRed (juce::Colour c) { return c.getRed() > 170 && c.getGreen() < 140 && c.getBlue() < 140; }

struct Roll
{
    rollrig::RollRig rig;
    explicit Roll (const NoteSequence::NoteList& notes, QuillotoneAudioProcessor* p = nullptr) : rig (1000, 600, p)
    {
        rig.view().scrollY = 55.0f; // rows 72 .. 48
        rig.sequence.setNotesRenumbered (notes);
        rig.tick();
    }
    const RollView& v() { return rig.view(); }
    float centre (double pitch) { return v().pitchToY (pitch) + v().getRowHeight() * 0.5f; }
    float x (double beat) { return v().beatToX (beat); }
    float row() { return v().getRowHeight(); }
    int id (size_t index) { return rig->getLocalNotes()[index].id; }
};
} // namespace

// A flat note whose width source is pressure is a band as thick as its pressure: thin where the
// pressure is low, beyond the row where it is high. At 8 px or less it keeps its plain body.
TEST (NoteShapes, FlatNoteWithAWidthSourceFollowsItsLane)
{
    WidthSource pressure (1);
    auto shaped = solid (64, 1.0, 6.0);
    risingPressure (shaped);
    Roll r ({ shaped });
    const auto image = r.rig.paint();
    r.rig.savePng (image, "expression-shape.png");
    const float rowH = r.row(), maxT = (rowH - 4.0f) * 1.5f, c = r.centre (64);
    const float d = 0.3f * maxT; // above the centre: inside the half thickness from pressure 0.6 on
    EXPECT_TRUE (isRed (image.getPixelAt ((int) r.x (1.0 + 6.0 * 0.9), (int) (c - d))));
    EXPECT_FALSE (isRed (image.getPixelAt ((int) r.x (1.0 + 6.0 * 0.2), (int) (c - d))));
    // Beyond the plain body's top (row top + 2) near the end, where the pressure is high.
    EXPECT_TRUE (isRed (image.getPixelAt ((int) r.x (1.0 + 6.0 * 0.9), (int) (r.v().pitchToY (64) + 1.0f))));
    // Thin at the start but not gone: the centre line is drawn.
    EXPECT_TRUE (isRed (image.getPixelAt ((int) r.x (1.0 + 6.0 * 0.2), (int) c)));

    // A note 6 px wide keeps its rounded bar.
    auto narrow = solid (64, 1.0, 6.0 / r.v().getPixelsPerBeat());
    risingPressure (narrow);
    Roll small ({ narrow });
    const auto bar = small.rig.paint();
    EXPECT_TRUE (isRed (bar.getPixelAt ((int) small.x (1.0) + 3, (int) (small.v().pitchToY (64) + 3.0f))));
}

// A bent note with a width source: the ribbon's thickness follows the pressure (thin at the start,
// thick at the end), with a faint centre line; without the source it is one line width all along.
TEST (NoteShapes, BentRibbonThicknessFollowsTheWidthSource)
{
    auto bent = solid (60, 1.0, 8.0);
    bent.pitchPoints = { point (0.0, 0.0), point (1.0, 0.0) };
    risingPressure (bent);
    const auto paintWith = [&] (int source, const char* png) {
        WidthSource ws (source);
        Roll r ({ bent });
        const auto image = r.rig.paint();
        r.rig.savePng (image, png);
        const float y = r.centre (60) - 0.15f * r.row();
        return std::pair { isRed (image.getPixelAt ((int) r.x (1.0 + 8.0 * 0.2), (int) y)),
                           isRed (image.getPixelAt ((int) r.x (1.0 + 8.0 * 0.9), (int) y)) };
    };
    const auto [thinStart, thickEnd] = paintWith (1, "width-profile.png");
    EXPECT_FALSE (thinStart);
    EXPECT_TRUE (thickEnd);
    const auto [plainStart, plainEnd] = paintWith (0, "envelope.png");
    EXPECT_TRUE (plainStart);
    EXPECT_TRUE (plainEnd);
}

// Which ribbon a bent note gets, from the speed of its wiggle.
TEST (NoteShapes, VibratoFasterThanEightPixelsACycleStaysAnEnvelope)
{
    NoteData n;
    n.pitchPoints = { point (0.0, 0.0), point (1.0, 0.0) };
    PitchLfo lfo;
    lfo.cycles = 8.0;
    n.pitchLfos = { lfo };
    struct Case
    {
        double cycles;
        float cw;
        bool source, envelope;
    };
    for (const auto c : { Case { 8.0, 400.0f, true, false }, Case { 100.0, 400.0f, true, true }, Case { 8.0, 400.0f, false, true },
                          Case { 60.0, 480.0f, true, false } })
    {
        n.pitchLfos[0].cycles = c.cycles;
        const float cycle = ribbonCyclePixels (n, 1.0, c.cw);
        EXPECT_FLOAT_EQ (cycle, c.cw / (float) c.cycles);
        EXPECT_EQ (ribbonUsesEnvelope (c.source, true, cycle), c.envelope) << c.cycles << " " << c.cw;
    }
    // Without LFOs: four times the point spacing (2 points over 12 px: 24 px).
    n.pitchLfos.clear();
    EXPECT_FLOAT_EQ (ribbonCyclePixels (n, 1.0, 12.0f), 24.0f);
    n.pitchPoints.resize (1);
    EXPECT_GT (ribbonCyclePixels (n, 1.0, 12.0f), 1e8f);
}

// The painter records the top of every drawn pitch LFO's ribbon: the row above it is empty, the
// ribbon is just below it. The record empties once it holds more than 4096 entries.
TEST (NoteShapes, LfoTopEdgesAreRecordedWhereTheRibbonTops)
{
    auto n = solid (60, 1.0, 4.0);
    n.pitchPoints = { point (0.0, 0.0), point (1.0, 0.0) };
    PitchLfo lfo;
    lfo.startTime = 0.25;
    lfo.endTime = 0.75;
    lfo.cycles = 2.0;
    for (int i = 0; i <= 64; ++i)
    {
        const double t = 0.25 + 0.5 * i / 64.0;
        lfo.generatedPoints.push_back (point (t, 2.0 * std::sin ((t - 0.25) / 0.5 * 2.0 * juce::MathConstants<double>::twoPi)));
    }
    n.pitchLfos = { lfo };
    Roll r ({ n });
    const auto image = r.rig.paint();
    r.rig.savePng (image, "lfo-top-edge.png");
    const auto* top = r.rig->getNotePass().lfoTopEdges.find (r.id (0), 0);
    ASSERT_NE (top, nullptr);
    // The first crest is 2 semitones up at a quarter of its first cycle.
    const float crestX = r.x (1.0 + 4.0 * (0.25 + 0.5 / 8.0));
    EXPECT_NEAR (*top, r.centre (62) - std::max (1.5f, r.row() * 0.5f) * 0.5f, 1.5f);
    EXPECT_TRUE (isRed (image.getPixelAt ((int) crestX, (int) std::ceil (*top + 1.5f))));
    EXPECT_FALSE (isRed (image.getPixelAt ((int) crestX, (int) (*top - 2.0f))));

    LfoTopEdgeCache cache;
    for (int i = 0; i < (int) LfoTopEdgeCache::maxEntries; ++i)
        cache.store (i, 0, 1.0f);
    EXPECT_EQ (cache.tops.size(), LfoTopEdgeCache::maxEntries);
    cache.store (-1, 0, 1.0f);
    EXPECT_TRUE (cache.tops.empty());
}

// The equation preview outlines the notes it would write in green; with the preview off, nothing.
TEST (NoteShapes, EquationPreviewNotesAreDrawnFromTheirList)
{
    Roll r ({ solid (72, 6.0, 1.0) });
    auto& overlays = r.rig->getNotePass().overlays;
    const auto plain = r.rig.paint();
    overlays.equationPreviewNotes = { solid (64, 2.0, 2.0), solid (66, 2.5, 1.0) };
    overlays.equationPreviewOn = true;
    ++overlays.revision;
    const auto image = r.rig.paint();
    r.rig.savePng (image, "equation-preview.png");
    for (const auto& [pitch, beat] : { std::pair { 64.0, 3.0 }, std::pair { 66.0, 3.0 } })
    {
        const auto inside = image.getPixelAt ((int) r.x (beat), (int) r.centre (pitch));
        const auto before = plain.getPixelAt ((int) r.x (beat), (int) r.centre (pitch));
        EXPECT_GT (inside.getGreen(), before.getGreen() + 15) << pitch;
        EXPECT_LE (std::abs (inside.getRed() - before.getRed()), 12) << pitch;
        // The outline, dashed on the row's top edge: the strongest green along it.
        int strongest = 0;
        for (int dx = 0; dx < 10; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                strongest = std::max (strongest, (int) image.getPixelAt ((int) r.x (beat) + dx, (int) r.v().pitchToY (pitch) + dy).getGreen());
        EXPECT_GT (strongest, 120) << pitch;
    }
    overlays.equationPreviewOn = false;
    ++overlays.revision;
    const auto off = r.rig.paint();
    EXPECT_EQ (off.getPixelAt ((int) r.x (3.0), (int) r.centre (64)), plain.getPixelAt ((int) r.x (3.0), (int) r.centre (64)));
}

// Ghosts of the notes a timing dialog moved: an outline where each was, none for a pitch change
// alone; the Adjust Timing panel's list wins while it is open.
TEST (NoteShapes, DragGhostsOutlineWhereMovedNotesCameFrom)
{
    Roll r ({ solid (64, 4.0, 2.0), solid (68, 4.0, 2.0) });
    auto& overlays = r.rig->getNotePass().overlays;
    auto movedFrom = r.rig->getLocalNotes()[0];
    movedFrom.startBeat = 1.0;
    auto transposed = r.rig->getLocalNotes()[1];
    transposed.noteNumber = 66;
    overlays.quantizeKept = { movedFrom, transposed };
    const auto plain = r.rig.paint();
    overlays.quantizeOpen = true;
    ++overlays.revision;
    const auto image = r.rig.paint();
    r.rig.savePng (image, "drag-ghosts.png");
    const auto changed = [&] (const juce::Image& a, double beat, double pitch) {
        const int x = (int) r.x (beat), y = (int) (r.v().pitchToY (pitch) + 1.0f);
        return a.getPixelAt (x, y) != plain.getPixelAt (x, y);
    };
    EXPECT_TRUE (changed (image, 2.0, 64));   // the old place's top edge
    EXPECT_FALSE (changed (image, 5.0, 66));  // pitch alone: no ghost
    ASSERT_NE (dragGhostSource (overlays), nullptr);
    EXPECT_EQ (dragGhostSource (overlays), &overlays.quantizeKept);

    overlays.adjustTimingOpen = true; // open with an empty list: its list is walked, and shows nothing
    ++overlays.revision;
    EXPECT_EQ (dragGhostSource (overlays), nullptr);
    EXPECT_FALSE (changed (r.rig.paint(), 2.0, 64));
    overlays.adjustTimingKept = { movedFrom };
    overlays.adjustTimingMode = 1; // only its first mode shows ghosts
    EXPECT_EQ (dragGhostSource (overlays), nullptr);
    overlays.adjustTimingMode = 0;
    EXPECT_EQ (dragGhostSource (overlays), &overlays.adjustTimingKept);
}

// In the single-channel bend mode a note overlapped by a later bent note shows the band along the
// bend the channel will carry; notes that agree show nothing.
TEST (NoteShapes, SharedBendBandShowsWhereTheChannelLeavesTheNote)
{
    auto flat = solid (64, 1.0, 4.0, 0xFF3B82F6u);
    auto bent = solid (60, 3.0, 4.0);
    bent.pitchPoints = { point (0.0, 0.0), point (1.0, 3.0) };
    QuillotoneAudioProcessor processor;
    Roll r ({ flat, bent }, &processor);
    const auto before = r.rig.paint();
    processor.setMidiOutputMode (1);
    const auto image = r.rig.paint();
    r.rig.savePng (image, "shared-bend.png");
    // Over the overlap the channel carries the bent note's curve: at beat 4.5 it is 1.125 up, so
    // the band sits over row 65 of the flat note.
    const int bx = (int) r.x (4.5), by = (int) (r.centre (64) - 1.125f * r.row());
    const int above = by - (int) (r.row() * 0.3f); // inside the band, above the flat note's row
    EXPECT_NE (image.getPixelAt (bx, above), before.getPixelAt (bx, above));
    EXPECT_EQ (image.getPixelAt ((int) r.x (2.0), (int) r.centre (66)), before.getPixelAt ((int) r.x (2.0), (int) r.centre (66)));

    const auto& notes = r.rig->getLocalNotes();
    EXPECT_TRUE (sharedBendDeviates (r.v(), notes[0], notes));
    EXPECT_FALSE (sharedBendDeviates (r.v(), notes[1], notes)); // the bent note itself carries its own bend
    NoteSequence::NoteList alone { notes[0] };
    EXPECT_FALSE (sharedBendDeviates (r.v(), notes[0], alone));
}

// The LFO dialog's preview replaces the note it previews on, with two flat ends when it had fewer.
TEST (NoteShapes, LfoPreviewDrawsTheNoteWithItsPreviewedLfos)
{
    auto n = solid (60, 1.0, 4.0);
    n.pitchPoints = { point (0.0, 1.0) };
    PitchLfo lfo;
    lfo.generatedPoints = { point (0.0, 1.0), point (0.5, 4.0), point (1.0, 1.0) };
    const auto copy = withLfoPreview (n, { lfo });
    ASSERT_EQ (copy.pitchPoints.size(), 2u);
    EXPECT_DOUBLE_EQ (copy.pitchPoints[0].time, 0.0);
    EXPECT_DOUBLE_EQ (copy.pitchPoints[1].time, 1.0);
    EXPECT_DOUBLE_EQ (copy.pitchPoints[1].value, 1.0);
    ASSERT_EQ (copy.pitchLfos.size(), 1u);

    Roll r ({ n });
    auto& overlays = r.rig->getNotePass().overlays;
    overlays.lfoPreviewByNote[r.id (0)] = { lfo };
    EXPECT_EQ (lfoPreviewFor (overlays, r.id (0)), nullptr); // dialog closed
    overlays.lfoDialogOpen = true;
    overlays.lfoDialogNoteId = r.id (0);
    ++overlays.revision;
    ASSERT_NE (lfoPreviewFor (overlays, r.id (0)), nullptr);
    const auto image = r.rig.paint();
    r.rig.savePng (image, "lfo-preview.png");
    // At the middle the preview's curve is 4 semitones up.
    EXPECT_TRUE (isRed (image.getPixelAt ((int) r.x (3.0), (int) r.centre (64))));
    EXPECT_FALSE (isRed (image.getPixelAt ((int) r.x (3.0), (int) r.centre (61))));
}

// While the processor's statistics are on the pass keeps its decaying peak time.
TEST (NoteShapes, NotePassTimeIsKeptWhileStatisticsAreOn)
{
    QuillotoneAudioProcessor processor;
    Roll r ({ solid (64, 1.0, 2.0) }, &processor);
    r.rig.paint();
    EXPECT_EQ (r.rig->getNotePass().notePassTimeMs, 0.0f);
    processor.perfOverlayOn.store (true);
    r.rig.paint();
    const float first = r.rig->getNotePass().notePassTimeMs;
    EXPECT_GT (first, 0.0f);
    r.rig->getNotePass().notePassTimeMs = 1000.0f; // a slow frame long ago decays by 0.5 % a frame
    r.rig.paint();
    EXPECT_NEAR (r.rig->getNotePass().notePassTimeMs, 995.0f, 0.01f);
}

// Labels in an equal division name the step in ups-and-downs notation, with cents off the step.
TEST (NoteShapes, EqualDivisionLabels)
{
    RollView v;
    v.edoDivisions = 24;
    NoteData n;
    n.noteNumber = 60;
    const juce::String cent (juce::CharPointer_UTF8 ("\xc2\xa2"));
    EXPECT_EQ (pitchLabelText (n, 0.5, v), "^C5");
    EXPECT_EQ (pitchLabelText (n, 0.3, v), "^C5 -20" + cent);
    EXPECT_EQ (pitchLabelText (n, 0.0, v), "C5");
    struct Name
    {
        double pitch;
        int divisions;
        const char* text;
    };
    for (const auto c : { Name { 61.0, 12, "C#5" }, Name { 63.0, 12, "D#5" }, Name { 60.5, 24, "^C5" }, Name { 59.0, 12, "B4" },
                          Name { 60.0, 0, "" } })
        EXPECT_EQ (edoNoteName (c.pitch, c.divisions), c.text) << c.pitch << " " << c.divisions;
    // 7 steps: no sharps, every step a letter.
    for (int step = 0; step < 7; ++step)
        EXPECT_EQ (edoNoteName (60.0 + step * 12.0 / 7.0, 7).length(), 2) << step;
}
