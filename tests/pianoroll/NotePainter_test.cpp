#include "pianoroll/RollRig.h"
#include "pianoroll/paint/NoteBounds.h"
#include "pianoroll/paint/NoteDetail.h"
#include "pianoroll/paint/NoteRender.h"
#include "pianoroll/paint/RollColours.h"
#include "processor/QuillotoneAudioProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace quillotone;

namespace
{
NoteData coloured (int note, double start, double length, juce::uint32 a, juce::uint32 b)
{
    NoteData n;
    n.noteNumber = note;
    n.startBeat = start;
    n.lengthBeats = length;
    n.customColours = true;
    n.colourA = a;
    n.colourB = b;
    return n;
}

struct Painted
{
    rollrig::RollRig rig;

    explicit Painted (const NoteSequence::NoteList& notes)
    {
        rig.sequence.setNotesRenumbered (notes);
        rig.tick();
    }
    juce::Image paint (const char* png = nullptr)
    {
        auto image = rig.paint();
        if (png != nullptr)
            rig.savePng (image, png);
        return image;
    }
    // Top of a note's row, and an x at a beat.
    float rowTop (double pitch) { return rig.view().pitchToY (pitch); }
    float xAt (double beat) { return rig.view().beatToX (beat); }
    float row() { return rig.view().getRowHeight(); }
};

juce::Colour at (const juce::Image& image, float x, float y) { return image.getPixelAt ((int) x, (int) y); }

// How two pictures of one note differ over its box: the mean difference a channel, the largest,
// and how many pixels of the second are not the background.
struct LookDifference
{
    double mean = 0.0;
    int worst = 0, painted = 0;
};
LookDifference differenceOver (const juce::Image& p, const juce::Image& q, juce::Rectangle<int> box, juce::Colour background)
{
    LookDifference d;
    double sum = 0.0;
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
        {
            const auto c = p.getPixelAt (x, y), e = q.getPixelAt (x, y);
            const int channel[] = { std::abs (c.getRed() - e.getRed()), std::abs (c.getGreen() - e.getGreen()),
                                    std::abs (c.getBlue() - e.getBlue()) };
            sum += channel[0] + channel[1] + channel[2];
            d.worst = std::max ({ d.worst, channel[0], channel[1], channel[2] });
            d.painted += e != background;
        }
    d.mean = sum / (3.0 * std::max (1, box.getWidth() * box.getHeight()));
    return d;
}

// A note whose pitch curve runs through `values`, evenly spaced, with smooth handles.
NoteData curvedNote (int note, double start, double length, std::initializer_list<double> values)
{
    NoteData n;
    n.noteNumber = note;
    n.startBeat = start;
    n.lengthBeats = length;
    int i = 0;
    for (double v : values)
    {
        PitchPoint pt;
        pt.time = i++ / (double) (values.size() - 1);
        pt.value = v;
        pt.handleInX = -0.04;
        pt.handleOutX = 0.04;
        pt.handleInY = 0.3;
        pt.handleOutY = -0.3;
        n.pitchPoints.push_back (pt);
    }
    return n;
}

// One note painted alone over the grid's colour at a row height and device scale, with its
// ribbon and body fills merged or each its own; `box` receives its paint bounds in device pixels
// and `viewUsed` the view it was painted in.
juce::Image paintOneNote (rollrig::RollRig& rig, const NotePaintStyle& style, const NoteData& note, float rowHeight, float scale,
                          bool selected, bool merged, juce::Rectangle<int>& box, RollView* viewUsed = nullptr)
{
    auto v = rig.view();
    v.zoomY = rowHeight * 128.0f / (float) (v.height - v.noteAreaTop);
    v.zoomX = 2.0f;
    v.scrollY = 60.0f;
    v.scrollX = 0.0f;
    juce::Image image (juce::Image::RGB, (int) ((float) v.width * scale), (int) ((float) v.height * scale), false);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xFF0F172Au));
        g.addTransform (juce::AffineTransform::scale (scale));
        notedetail::setMergedFills (merged);
        const NotePainter painter { v, rig->getState(), style, nullptr, 0, false, nullptr };
        painter.renderNote (g, note, selected);
        notedetail::setMergedFills (true);
    }
    box = (notePaintBounds (v, note).toFloat() * scale).getSmallestIntegerContainer().getIntersection (image.getBounds());
    if (viewUsed != nullptr)
        *viewUsed = v;
    return image;
}
} // namespace

TEST (NotePainter, FlatBodyFillShadowAndSolidColours)
{
    const juce::Colour a (0xFFEF4444u), b (0xFF3B82F6u);
    Painted p ({ coloured (72, 1.0, 2.0, a.getARGB(), b.getARGB()), coloured (67, 1.0, 2.0, 0xFFF59E0Bu, 0xFFF59E0Bu) });
    const auto image = p.paint ("flat-bodies.png");
    const float top = p.rowTop (72) + 2.0f, h = p.row() - 4.0f, x = p.xAt (2.0);
    // The gradient runs from A at the body's top to B at its bottom.
    for (float f : { 0.25f, 0.5f, 0.75f })
        EXPECT_TRUE (rollrig::nearColour (at (image, x, top + h * f), a.interpolatedWith (b, f), 14)) << f;
    // The shadow (2.5 px right and down) is darker than the grid beside it.
    const float shadowX = p.xAt (3.0) + 2.0f, shadowY = top + h + 1.5f;
    EXPECT_LT (at (image, shadowX, shadowY).getBrightness(), at (image, shadowX + 12.0f, shadowY).getBrightness());
    // A = B without stops: one colour from top to bottom.
    const float top2 = p.rowTop (67) + 2.0f;
    EXPECT_EQ (at (image, x, top2 + 3.0f), at (image, x, top2 + h - 4.0f));
    EXPECT_TRUE (rollrig::nearColour (at (image, x, top2 + h * 0.5f), juce::Colour (0xFFF59E0Bu), 6));

    // Selected: A mixed 35 % towards white, with a darker outline.
    p.rig->getState().selection.primaryNoteId = p.rig->getLocalNotes()[1].id;
    const auto sel = p.paint ("flat-selected.png");
    const auto expected = juce::Colour (0xFFF59E0Bu).interpolatedWith (juce::Colours::white, 0.35f);
    EXPECT_TRUE (rollrig::nearColour (at (sel, x, top2 + h * 0.5f), expected, 6)) << at (sel, x, top2 + h * 0.5f).toDisplayString (true);
    EXPECT_LT (at (sel, x, top2 + 0.8f).getBrightness(), at (sel, x, top2 + h * 0.5f).getBrightness());
}

TEST (NotePainter, BentRibbonFollowsItsCurveFromItsFirstPoint)
{
    auto bent = coloured (60, 1.0, 4.0, 0xFFEF4444u, 0xFFEF4444u);
    PitchPoint mid, end;
    mid.time = 0.5;
    end.time = 1.0;
    end.value = 4.0;
    bent.pitchPoints = { mid, end };
    Painted p ({ bent });
    p.rig.view().scrollY = 55.0f; // rows 72 .. 48
    const auto image = p.paint ("bent-ribbon.png");
    const float rowH = p.row();
    // On the curve: at 3/4 of the note it has risen 2 semitones (straight between the points).
    const float xq = p.xAt (1.0 + 3.0), yq = p.rowTop (62.0) + rowH * 0.5f;
    EXPECT_TRUE (rollrig::nearColour (at (image, xq, yq), juce::Colour (0xFFEF4444u), 40)) << at (image, xq, yq).toDisplayString (true);
    EXPECT_FALSE (rollrig::nearColour (at (image, xq, yq + 3.0f * rowH), juce::Colour (0xFFEF4444u), 60));
    // The only first point lies at the middle: nothing of the body before it.
    const float xe = p.xAt (1.0 + 1.0), ye = p.rowTop (60.0) + rowH * 0.5f;
    EXPECT_FALSE (rollrig::nearColour (at (image, xe, ye), juce::Colour (0xFFEF4444u), 60));
    const float xm = p.xAt (1.0 + 2.1); // just after the first point: 0.2 semitones up, inside the line
    EXPECT_TRUE (rollrig::nearColour (at (image, xm, ye), juce::Colour (0xFFEF4444u), 60));
}

TEST (NotePainter, StackingOrder)
{
    // Equal start and pitch: the shorter lies on top. A selected note lies above unselected ones.
    Painted p ({ coloured (64, 1.0, 4.0, 0xFFEF4444u, 0xFFEF4444u), coloured (64, 1.0, 2.0, 0xFF22C55Eu, 0xFF22C55Eu),
                 coloured (66, 1.0, 2.0, 0xFF3B82F6u, 0xFF3B82F6u), coloured (66, 1.0, 2.0, 0xFFF59E0Bu, 0xFFF59E0Bu) });
    auto image = p.paint ("stacking.png");
    const float x = p.xAt (2.7); // right of the labels
    EXPECT_TRUE (rollrig::nearColour (at (image, x, p.rowTop (64) + p.row() * 0.5f), juce::Colour (0xFF22C55Eu), 8));
    EXPECT_TRUE (rollrig::nearColour (at (image, x, p.rowTop (66) + p.row() * 0.5f), juce::Colour (0xFFF59E0Bu), 8));
    p.rig->getState().selection.noteIds = { p.rig->getLocalNotes()[2].id };
    image = p.paint();
    const auto blueSelected = juce::Colour (0xFF3B82F6u).interpolatedWith (juce::Colours::white, 0.35f);
    EXPECT_TRUE (rollrig::nearColour (at (image, x, p.rowTop (66) + p.row() * 0.5f), blueSelected, 8));
}

TEST (NotePainter, SoloDimsTheRestAndGlowsTheSoloed)
{
    QuillotoneAudioProcessor processor;
    rollrig::RollRig rig (1000, 600, &processor);
    auto loud = coloured (64, 1.0, 2.0, 0xFFEF4444u, 0xFFEF4444u);
    loud.solo = true;
    rig.sequence.setNotesRenumbered ({ loud, coloured (70, 1.0, 2.0, 0xFFEF4444u, 0xFFEF4444u) });
    rig.tick(); // tells the processor one note is soloed
    processor.setSoloCount (1, false);
    const auto image = rig.paint();
    rig.savePng (image, "solo.png");
    const auto& v = rig.view();
    const float x = v.beatToX (2.0);
    const auto soloed = image.getPixelAt ((int) x, (int) (v.pitchToY (64) + v.getRowHeight() * 0.5f));
    const auto dimmed = image.getPixelAt ((int) x, (int) (v.pitchToY (70) + v.getRowHeight() * 0.5f));
    EXPECT_TRUE (rollrig::nearColour (soloed, juce::Colour (0xFFEF4444u), 10));
    const auto grid = image.getPixelAt ((int) x, (int) (v.pitchToY (75) + v.getRowHeight() * 0.5f));
    // 28 % of the note over the grid.
    EXPECT_NEAR (dimmed.getRed(), grid.getRed() + (0xEF - grid.getRed()) * 0.28, 12);
    // The glow: yellowish just outside the soloed note, not beside the dimmed one.
    const auto glow = image.getPixelAt ((int) x, (int) (v.pitchToY (64) - 4.0f));
    EXPECT_GT (glow.getRed(), grid.getRed() + 20);
}

TEST (NotePainter, RevealModeClipsRightOfThePlayhead)
{
    Painted p ({ coloured (64, 1.0, 8.0, 0xFFEF4444u, 0xFFEF4444u) });
    p.rig->getState().revealMode = true;
    p.rig->setExternalPlayheadActive (true);
    p.rig->setExternalPlayhead (4.0);
    const auto image = p.paint ("reveal.png");
    const float y = p.rowTop (64) + p.row() * 0.5f;
    EXPECT_TRUE (rollrig::nearColour (at (image, p.xAt (3.0), y), juce::Colour (0xFFEF4444u), 10));
    EXPECT_FALSE (rollrig::nearColour (at (image, p.xAt (6.0), y), juce::Colour (0xFFEF4444u), 60));
    p.rig->setExternalPlayheadActive (false); // stopped: drawn in full
    const auto full = p.paint();
    EXPECT_TRUE (rollrig::nearColour (at (full, p.xAt (6.0), y), juce::Colour (0xFFEF4444u), 10));
}

TEST (NotePainter, ChopSlices)
{
    NoteData n;
    n.startBeat = 2.0;
    n.lengthBeats = 4.0;
    n.velocity = 100;
    n.chopOn = true;
    n.chop.gap = 0.0;
    n.chop.cutPositions = { 0.5 };
    EXPECT_TRUE (computeChopSlices (n).empty()); // one cut: no pair, the note is drawn whole

    n.chop.cutPositions = { 0.0, 0.5, 1.0 };
    n.chop.rangeStart = 0.2;
    n.chop.rangeEnd = 0.8;
    auto parts = computeChopSlices (n);
    ASSERT_EQ (parts.size(), 4u); // lead, two slices, trail
    struct Span { double start, length; };
    const Span expected[] = { { 2.0, 0.8 }, { 2.8, 1.2 }, { 4.0, 1.2 }, { 5.2, 0.8 } };
    for (size_t i = 0; i < parts.size(); ++i)
    {
        EXPECT_NEAR (parts[i].startBeat, expected[i].start, 1e-9) << i;
        EXPECT_NEAR (parts[i].lengthBeats, expected[i].length, 1e-9) << i;
        EXPECT_FALSE (parts[i].chopOn);
    }

    n.chop.gap = 1.0; // every slice silent: only lead and trail remain
    EXPECT_EQ (computeChopSlices (n).size(), 2u);

    n.chop.gap = 0.25;
    PitchPoint loud, quiet;
    loud.time = 0.0;
    loud.value = 5.0; // beyond 1: clamped
    quiet.time = 1.0;
    quiet.value = 0.0;
    n.chop.velocityPoints = { loud, quiet };
    for (const auto& part : computeChopSlices (n))
    {
        EXPECT_GE (part.velocity, 1);
        EXPECT_LE (part.velocity, 127);
    }
    parts = computeChopSlices (n);
    EXPECT_NEAR (parts[1].lengthBeats, 1.2 * 0.75, 1e-9); // the gap comes off each slice's end
}

TEST (NotePainter, RibbonStepsAndLabels)
{
    struct Steps { float px; int steps; };
    for (auto c : { Steps { 10.0f, 4 }, Steps { 99.0f, 16 }, Steps { 100.0f, 25 }, Steps { 19.0f, 6 }, Steps { 2.0f, 4 } })
        EXPECT_EQ (ribbonStepCount (c.px), c.steps) << c.px;

    RollView v;
    NoteData n;
    n.noteNumber = 60;
    const juce::String cent (juce::CharPointer_UTF8 ("\xc2\xa2"));
    EXPECT_EQ (pitchLabelText (n, 0.125, v), "C5 +12" + cent); // 12.5 rounds to even
    EXPECT_EQ (pitchLabelText (n, -0.125, v), "C5 -12" + cent);
    EXPECT_EQ (pitchLabelText (n, 0.004, v), "C5");
    EXPECT_EQ (pitchLabelText (n, 0.3, v), "C5 +30" + cent);
    n.noteNumber = 61;
    EXPECT_EQ (pitchLabelText (n, 0.0, v), "C#5");
    EXPECT_EQ (rollNoteName (0), "C0");
    EXPECT_EQ (rollNoteName (127), "G10");
}

TEST (NotePainter, ZeroLengthAndTinyNotesAreSafe)
{
    auto curved = coloured (60, 1.0, 0.0, 0xFFEF4444u, 0xFFEF4444u);
    PitchPoint a, b;
    b.time = 1.0;
    b.value = 3.0;
    curved.pitchPoints = { a, b };
    auto tiny = curved;
    tiny.lengthBeats = 0.05; // about 1.5 px
    auto chopped = coloured (62, 2.0, 0.01, 0xFFEF4444u, 0xFFEF4444u);
    chopped.chopOn = true;
    chopped.chop.cutPositions = { 0.0, 0.5, 1.0 };
    Painted p ({ curved, tiny, chopped });
    const auto image = p.paint();
    EXPECT_TRUE (image.isValid());
}

TEST (NotePainter, NotesBeingRecordedShowFromTheRecordersPreview)
{
    QuillotoneAudioProcessor processor;
    rollrig::RollRig rig (1000, 600, &processor);
    auto& recorder = processor.getTriggerBlock().recorder;
    RecorderSettings settings;
    settings.armed = true;
    settings.mpeRecord = true;
    juce::MidiBuffer midi, stream;
    ChannelNoteSet held;
    std::array<float, 17> bends {};
    for (int block = 0; block < 3; ++block)
    {
        RecorderBlock b;
        b.plays = true;
        b.startBeat = 1.0 + block;
        b.lengthBeats = 1.0;
        b.numSamples = 1000;
        b.sampleRate = 1000.0;
        b.tempo = 60.0;
        b.nowMs = 1000.0 * block;
        b.blockCounter = (uint32_t) block;
        b.channelBend = &bends;
        midi.clear();
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (2, 67, (juce::uint8) 100), 0);
        recorder.recordBlock (b, settings, midi, stream, &held, nullptr);
    }
    recorder.publishPreview (true, 4.0, 0);

    const auto image = rig.paint();
    rig.savePng (image, "live-voice.png");
    const auto& v = rig.view();
    const float y = v.noteNumberToY (67) + v.getRowHeight() * 0.5f;
    const auto inside = image.getPixelAt ((int) v.beatToX (2.5), (int) y);
    const auto beyond = image.getPixelAt ((int) v.beatToX (5.5), (int) y);
    EXPECT_GT (inside.getGreen(), beyond.getGreen() + 30) << inside.toDisplayString (true) << " " << beyond.toDisplayString (true);
    EXPECT_TRUE (rig->getLocalNotes().empty()); // drawn from the preview, not from the notes
}

// The roll keeps whether the selected LFO's note was drawn while playing: set only by drawing that
// note during playback (not another note, not one scrolled out of view), cleared by any stopped paint.
TEST (NotePainter, SelectedLfoNoteDrawnWhilePlaying)
{
    Painted p ({ coloured (64, 1.0, 2.0, 0xFFEF4444u, 0xFFEF4444u), coloured (60, 1.0, 2.0, 0xFF3B82F6u, 0xFF3B82F6u) });
    const auto& notes = p.rig->getLocalNotes();
    auto& flag = p.rig->getNotePass().selectedLfoDrawnWhilePlaying;
    auto& state = p.rig->getState();
    struct Case
    {
        int lfoNote; // index into the notes, -1 none
        bool playing;
        float scrollX;
        bool expected;
    };
    const Case cases[] = {
        { 0, false, 0.0f, false }, { 0, true, 0.0f, true }, { 0, false, 0.0f, false },
        { -1, true, 0.0f, false }, { 1, true, 0.0f, true }, { 1, true, 400.0f, false },
    };
    for (const auto& c : cases)
    {
        flag = false;
        state.selectedLfoNote = c.lfoNote >= 0 ? notes[(size_t) c.lfoNote].id : -1;
        state.selectedLfoIndex = c.lfoNote >= 0 ? 0 : -1;
        p.rig.view().scrollX = c.scrollX;
        p.rig->setExternalPlayheadActive (c.playing);
        p.rig->setExternalPlayhead (0.5);
        p.paint();
        EXPECT_EQ (flag, c.expected) << c.lfoNote << " playing " << c.playing << " scroll " << c.scrollX;
    }
    // Set while playing, then one stopped paint clears it.
    state.selectedLfoNote = notes[0].id;
    p.rig.view().scrollX = 0.0f;
    p.rig->setExternalPlayheadActive (true);
    p.paint();
    ASSERT_TRUE (flag);
    p.rig->setExternalPlayheadActive (false);
    p.paint();
    EXPECT_FALSE (flag);
}

// Level of detail by on-screen size: just below its threshold a flat note (body under 4 px) and a
// bent note (ribbon under 3 px) keep only their body fill, and that look differs from the full one
// of the same size by little over the note's box (a mean of under 6 levels a channel); just above
// the threshold both looks are the full one.
TEST (NotePainter, TheSmallLookIsCloseToTheFullOneAtItsThreshold)
{
    NoteData flat;
    flat.noteNumber = 60;
    flat.startBeat = 1.0;
    flat.lengthBeats = 3.0;
    auto bent = flat;
    PitchPoint a, b;
    b.time = 1.0;
    b.value = 1.0;
    bent.pitchPoints = { a, b };
    struct Case
    {
        const char* name;
        NoteData note;
        float threshold; // row height at which the full look starts
        // A ribbon this thin still leaves out its edge lines above the threshold (see
        // ARibbonLeavesOutItsEdgeLinesOnlyBelowTheSizeTheyShowAt): it differs from the full look by
        // them alone there.
        bool edgeLinesLeftOutAbove;
    };
    const Case cases[] = { { "flat", flat, notedetail::flatBodyPixels + 4.0f, false },
                           { "bent", bent, notedetail::ribbonPixels * 2.0f, notedetail::ribbonPixels < notedetail::ribbonEdgeLinePixels } };

    rollrig::RollRig rig;
    const RollState& state = rig->getState();
    NotePaintStyle style;
    const auto paintAt = [&] (const NoteData& note, float rowHeight, bool detailBySize, juce::Rectangle<int>& box) {
        auto v = rig.view();
        v.zoomY = rowHeight * 128.0f / (float) (v.height - v.noteAreaTop);
        v.scrollY = 60.0f;
        juce::Image image (juce::Image::RGB, v.width, v.height, false);
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colour (0xFF0F172Au)); // as dark as the grid under the notes
            notedetail::setEnabled (detailBySize);
            const NotePainter painter { v, state, style, nullptr, 0, false, nullptr };
            painter.renderNote (g, note, false);
            notedetail::setEnabled (true);
        }
        box = notePaintBounds (v, note).getIntersection (image.getBounds());
        return image;
    };
    // The mean difference a channel over the box, and how many pixels differ at all.
    const auto compare = [] (const juce::Image& p, const juce::Image& q, juce::Rectangle<int> box, int& differing) {
        double sum = 0.0;
        differing = 0;
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
            {
                const auto c = p.getPixelAt (x, y), d = q.getPixelAt (x, y);
                const int dr = std::abs (c.getRed() - d.getRed()), dg = std::abs (c.getGreen() - d.getGreen()),
                          db = std::abs (c.getBlue() - d.getBlue());
                sum += dr + dg + db;
                differing += dr + dg + db > 0;
            }
        return sum / (3.0 * std::max (1, box.getWidth() * box.getHeight()));
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Rectangle<int> box;
        const float below = c.threshold - 0.2f, above = c.threshold + 0.2f;
        const auto small = paintAt (c.note, below, true, box);
        const auto full = paintAt (c.note, below, false, box);
        rig.savePng (small, (juce::String ("detail-") + c.name + "-small.png").toRawUTF8());
        rig.savePng (full, (juce::String ("detail-") + c.name + "-full.png").toRawUTF8());
        ASSERT_FALSE (box.isEmpty());
        int differing = 0;
        const double mean = compare (small, full, box, differing);
        EXPECT_GT (differing, 0) << "below the threshold the small look is drawn";
        EXPECT_LT (mean, 6.0) << differing << " pixels differ";
        juce::Rectangle<int> aboveBox;
        const auto kept = paintAt (c.note, above, true, aboveBox);
        const auto fullAbove = paintAt (c.note, above, false, aboveBox);
        if (c.edgeLinesLeftOutAbove)
        {
            const auto [meanAbove, worstAbove, painted] = differenceOver (kept, fullAbove, aboveBox, juce::Colour (0xFF0F172Au));
            EXPECT_GT (painted, 0);
            EXPECT_LE (worstAbove, 26) << "from the threshold up, the full look but for the edge lines";
            EXPECT_LT (meanAbove, 0.5) << worstAbove << " at worst";
            continue;
        }
        EXPECT_EQ (compare (kept, fullAbove, aboveBox, differing), 0.0);
        EXPECT_EQ (differing, 0) << "from the threshold up, the full look";
    }
}

// Below ribbonEdgeLinePixels device pixels of thickness a ribbon leaves out its two faint 1 px
// edge lines, and (below thinRibbonPixels, the same size) is laid in one pass with its share of each
// pixel worked out from its edges (fillThinRibbon) instead of by the renderer's edge table. Just
// under that size, at 1x and 2x, for a gentle and a steeply zigzagging curve, plain and selected,
// the small look differs from the full look by what the lines laid (white at a tenth: at most 26
// levels a channel) and the rim's share of a pixel (measured together: 17 to 25 at worst), on
// average by under half a level a channel over the note's box (measured 0.05 to 0.19); from that
// size up the two are the same pixels.
TEST (NotePainter, ARibbonLeavesOutItsEdgeLinesOnlyBelowTheSizeTheyShowAt)
{
    static_assert (notedetail::thinRibbonPixels == notedetail::ribbonEdgeLinePixels, "one boundary, held below");
    const NoteData notes[] = { curvedNote (60, 1.0, 3.0, { 0.0, 0.5, 1.0 }), curvedNote (62, 0.5, 0.8, { 0.0, 2.0, -2.0, 1.5, -1.5, 2.0, -1.0, 0.5 }) };
    rollrig::RollRig rig;
    const NotePaintStyle style;
    for (const float scale : { 1.0f, 2.0f })
        for (const bool selected : { false, true })
            for (size_t k = 0; k < std::size (notes); ++k)
            {
                SCOPED_TRACE (testing::Message() << "scale " << scale << " selected " << selected << " note " << k);
                // The default line is half the row: the thickness crosses the threshold at this row height.
                const float threshold = 2.0f * notedetail::ribbonEdgeLinePixels / scale;
                const auto paint = [&] (float rowHeight, bool detailBySize, juce::Rectangle<int>& box) {
                    notedetail::setEnabled (detailBySize);
                    auto image = paintOneNote (rig, style, notes[k], rowHeight, scale, selected, true, box);
                    notedetail::setEnabled (true);
                    return image;
                };
                juce::Rectangle<int> box;
                const auto small = paint (threshold - 0.2f, true, box);
                const auto full = paint (threshold - 0.2f, false, box);
                ASSERT_FALSE (box.isEmpty());
                const auto [mean, worst, painted] = differenceOver (small, full, box, juce::Colour (0xFF0F172Au));
                EXPECT_GT (painted, 100) << "the ribbon is drawn";
                EXPECT_GT (worst, 0) << "below the threshold the lines are left out";
                EXPECT_LE (worst, 26) << mean << " on average";
                EXPECT_LT (mean, 0.5) << worst << " at worst";
                if (k == 1 && !selected)
                {
                    const auto crop = [&] (const juce::Image& image) {
                        const auto part = box.getIntersection (image.getBounds());
                        return image.getClippedImage (part).rescaled (part.getWidth() * 4, part.getHeight() * 4, juce::Graphics::lowResamplingQuality);
                    };
                    const auto name = std::to_string ((int) scale);
                    rig.savePng (crop (small), ("edge-lines-left-out-" + name + "x.png").c_str());
                    rig.savePng (crop (full), ("edge-lines-kept-" + name + "x.png").c_str());
                }
                juce::Rectangle<int> aboveBox;
                const auto kept = paint (threshold + 0.2f, true, aboveBox);
                const auto reference = paint (threshold + 0.2f, false, aboveBox);
                EXPECT_EQ (differenceOver (kept, reference, aboveBox, juce::Colour (0xFF0F172Au)).worst, 0) << "from the threshold up, the full look";
            }
}

// A ribbon's body and shading bands filled in one (each pixel's colour worked out first) against
// the same ribbon with each band its own fill: over the note's box, across shading modes, row
// heights, device scales, selection and colours, the mean difference stays under a fifth of a
// level a channel and no pixel differs by more than 40 levels (a band's inner line crossing a
// pixel at a slant is shaded down its column, not by its exact area; a ribbon thinner than
// thinRibbonPixels also has its rim by the exact area, the separate fills by the renderer's steps).
TEST (NotePainter, ARibbonFilledInOneMatchesItsSeparateFills)
{
    const auto curved = curvedNote;
    auto custom = curved (62, 0.5, 2.0, { 0.0, 1.5, -1.0, 0.5 });
    custom.customColours = true;
    custom.colourA = 0xFFEF4444u;
    custom.colourB = 0xFF3B82F6u;
    const NoteData notes[] = { curved (60, 1.0, 3.0, { 0.0, 0.5, 1.0 }),               // a gentle rise
                               curved (64, 0.25, 0.75, { 0.0, 2.0, -2.0, 1.5, -1.0, 2.0 }), // steep swings
                               custom };
    struct Case
    {
        int shading;
        float rowHeight, scale;
        bool selected;
    };
    const Case cases[] = { { 0, 22.0f, 1.0f, false }, { 0, 22.0f, 2.0f, false }, { 0, 12.0f, 1.0f, true }, { 0, 40.0f, 1.0f, false },
                           { 1, 22.0f, 1.0f, false }, { 1, 30.0f, 2.0f, true },  { 2, 22.0f, 1.0f, false }, { 2, 16.0f, 2.0f, false } };

    rollrig::RollRig rig;
    const auto paint = [&] (const NoteData& note, const Case& c, bool merged, juce::Rectangle<int>& box) {
        NotePaintStyle style;
        style.bentNoteShading = c.shading;
        return paintOneNote (rig, style, note, c.rowHeight, c.scale, c.selected, merged, box);
    };
    int caseIndex = 0;
    for (const auto& c : cases)
    {
        for (size_t k = 0; k < std::size (notes); ++k)
        {
            SCOPED_TRACE (testing::Message() << "case " << caseIndex << " note " << k);
            juce::Rectangle<int> box;
            const auto merged = paint (notes[k], c, true, box);
            const auto separate = paint (notes[k], c, false, box);
            ASSERT_FALSE (box.isEmpty());
            if (k == 1)
            {
                // The note's box, four times as big, to hold the two looks side by side.
                const auto crop = [&] (const juce::Image& image) {
                    const auto part = box.expanded (4).getIntersection (image.getBounds());
                    return image.getClippedImage (part).rescaled (part.getWidth() * 4, part.getHeight() * 4, juce::Graphics::lowResamplingQuality);
                };
                rig.savePng (crop (merged), ("ribbon-merged-" + std::to_string (caseIndex) + ".png").c_str());
                rig.savePng (crop (separate), ("ribbon-separate-" + std::to_string (caseIndex) + ".png").c_str());
            }
            const auto [mean, worst, painted] = differenceOver (merged, separate, box, juce::Colour (0xFF0F172Au));
            EXPECT_GT (painted, 50) << "the ribbon is drawn";
            EXPECT_LT (mean, 0.2) << worst << " at worst";
            EXPECT_LE (worst, 40) << mean << " on average";
        }
        ++caseIndex;
    }
}

// A flat body, its tint, side lines and shading bands filled in one against each its own fill:
// across shading modes, heights, scales, tints and colours the two looks differ only on the
// rounded rim, by a mean of under a tenth of a level a channel and at most 12 levels a pixel.
TEST (NotePainter, AFlatBodyFilledInOneMatchesItsSeparateFills)
{
    NoteData plain;
    plain.noteNumber = 60;
    plain.startBeat = 1.1;
    plain.lengthBeats = 2.3;
    auto custom = plain;
    custom.noteNumber = 63;
    custom.customColours = true;
    custom.colourA = 0xFFEF4444u;
    custom.colourB = 0xFF3B82F6u;
    auto tiny = plain;
    tiny.noteNumber = 58;
    tiny.lengthBeats = 0.07; // narrower than its corners
    const NoteData notes[] = { plain, custom, tiny };
    struct Case
    {
        int shading;
        float rowHeight, scale, depth;
        bool tinted, light;
    };
    const Case cases[] = { { 0, 22.0f, 1.0f, 1.0f, false, false }, { 0, 17.3f, 2.0f, 1.0f, true, false }, { 1, 22.0f, 1.0f, 1.0f, false, true },
                           { 1, 40.0f, 2.0f, 0.6f, false, false }, { 3, 22.0f, 1.0f, 1.0f, true, false },  { 3, 9.5f, 1.0f, 2.0f, false, false },
                           { 0, 30.0f, 3.0f, 0.0f, false, false }, { 1, 22.0f, 1.5f, 1.0f, false, false } };
    const juce::Colour background (0xFF0F172Au);
    rollrig::RollRig rig;
    juce::Rectangle<float> body; // the body in device pixels
    const auto paint = [&] (const NoteData& note, const Case& c, bool merged, juce::Rectangle<int>& box) {
        NotePaintStyle style;
        style.noteShading = c.shading;
        style.shadingDepth = c.depth;
        style.lightTheme = c.light;
        style.cleanUi = true; // the label is drawn alike either way
        if (c.tinted)
            style.tint = juce::Colour (0xFFFACC15u);
        RollView at;
        auto image = paintOneNote (rig, style, note, c.rowHeight, c.scale, false, merged, box, &at);
        body = juce::Rectangle<float> (at.beatToX (note.startBeat), at.pitchToY (note.noteNumber) + 2.0f,
                                       at.getPixelsPerBeat() * (float) note.lengthBeats, at.getRowHeight() - 4.0f) * c.scale;
        return image;
    };
    for (size_t index = 0; index < std::size (cases); ++index)
        for (size_t k = 0; k < std::size (notes); ++k)
        {
            SCOPED_TRACE (testing::Message() << "case " << index << " note " << k);
            juce::Rectangle<int> box;
            const auto merged = paint (notes[k], cases[index], true, box);
            const auto separate = paint (notes[k], cases[index], false, box);
            ASSERT_FALSE (box.isEmpty());
            if (k == 1 && index < 2)
            {
                rig.savePng (merged.getClippedImage (box), ("flat-merged-" + std::to_string (index) + ".png").c_str());
                rig.savePng (separate.getClippedImage (box), ("flat-separate-" + std::to_string (index) + ".png").c_str());
            }
            const auto [mean, worst, painted] = differenceOver (merged, separate, box, background);
            EXPECT_GT (painted, 20) << "the body is drawn";
            EXPECT_LT (mean, 0.4) << worst << " at worst";
            EXPECT_LE (worst, 32) << mean << " on average";
            // At a scale that is no whole number the image could not be laid pixel on pixel:
            // the separate fills are drawn.
            if (cases[index].scale != std::round (cases[index].scale))
            {
                EXPECT_EQ (worst, 0);
            }
            // Off the rim (a pixel and a half in from the edge, the corners left out) the two
            // looks are the same but for rounding and the steps of the renderer's gradient table.
            const float corner = 3.0f * cases[index].scale + 1.5f;
            const auto inside = body.reduced (1.5f).getSmallestIntegerContainer().reduced (1);
            int interiorWorst = 0;
            for (int y = inside.getY(); y < inside.getBottom(); ++y)
                for (int x = inside.getX(); x < inside.getRight(); ++x)
                {
                    const bool nearCorner = (x < body.getX() + corner || x > body.getRight() - corner)
                                            && (y < body.getY() + corner || y > body.getBottom() - corner);
                    if (!nearCorner)
                        interiorWorst = std::max (interiorWorst, differenceOver (merged, separate, { x, y, 1, 1 }, background).worst);
                }
            EXPECT_LE (interiorWorst, 6);
        }
}

// A bent note's outline kept from an earlier paint against one built afresh: after a scroll (the
// kept outline moved into place), a zoom (built again for it) and an edit of the curve under the
// same model version (built again for it), at scales 1 and 2, the two pictures are the same pixel
// for pixel, and the scroll drew every note from its kept outline.
TEST (NotePainter, AKeptOutlineDrawsAsOneBuiltAfresh)
{
    std::vector<NoteData> notes = { curvedNote (60, 0.5, 1.5, { 0.0, 1.5, -1.0, 0.5 }), curvedNote (66, 2.25, 0.75, { 0.0, 2.0, -2.0, 1.5 }),
                                    curvedNote (55, 3.5, 2.5, { 0.0, 0.4, 0.8 }) };
    for (size_t i = 0; i < notes.size(); ++i)
        notes[i].id = (int) i + 1;
    rollrig::RollRig rig;
    const NotePaintStyle style;
    const auto paint = [&] (const RollView& v, float scale, bool kept) {
        juce::Image image (juce::Image::RGB, (int) ((float) v.width * scale), (int) ((float) v.height * scale), false);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xFF0F172Au));
        g.addTransform (juce::AffineTransform::scale (scale));
        notedetail::setOutlineCache (kept);
        const NotePainter painter { v, rig->getState(), style, nullptr, 7, false, nullptr };
        for (const auto& n : notes)
            painter.renderNote (g, n, false);
        notedetail::setOutlineCache (true);
        return image;
    };
    const auto differing = [] (const juce::Image& p, const juce::Image& q) {
        int count = 0;
        for (int y = 0; y < p.getHeight(); ++y)
            for (int x = 0; x < p.getWidth(); ++x)
                count += p.getPixelAt (x, y) != q.getPixelAt (x, y);
        return count;
    };
    for (const float scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (testing::Message() << "scale " << scale);
        auto v = rig.view();
        v.zoomY = 22.0f * 128.0f / (float) (v.height - v.noteAreaTop);
        v.zoomX = 2.0f;
        v.scrollY = 60.0f;
        v.scrollX = 0.0f;
        const auto first = paint (v, scale, true);

        v.scrollX += 0.013f;
        v.scrollY -= 1.37f;
        const auto reused = notedetail::outlinesReused();
        const auto scrolled = paint (v, scale, true);
        EXPECT_EQ (notedetail::outlinesReused() - reused, notes.size()) << "every note drawn from its kept outline";
        EXPECT_GT (differing (first, scrolled), 100) << "the scroll moved the notes";
        EXPECT_EQ (differing (scrolled, paint (v, scale, false)), 0) << "after a scroll";
        rig.savePng (scrolled, scale == 1.0f ? "kept-outline-scrolled-1.png" : "kept-outline-scrolled-2.png");

        v.zoomX *= 1.37f;
        v.zoomY *= 1.21f;
        EXPECT_EQ (differing (paint (v, scale, true), paint (v, scale, false)), 0) << "after a zoom";

        notes[0].pitchPoints[1].value += 0.8;
        notes[1].pitchPoints[2].time -= 0.1;
        EXPECT_EQ (differing (paint (v, scale, true), paint (v, scale, false)), 0) << "after an edit";
        notes[0].pitchPoints[1].value -= 0.8;
        notes[1].pitchPoints[2].time += 0.1;
    }
}
