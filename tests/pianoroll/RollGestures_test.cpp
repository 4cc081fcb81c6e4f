#include "pianoroll/RollRig.h"
#include "extraction/ScanFixtures.h"
#include "processor/QuillotoneAudioProcessor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <algorithm>
#include <functional>

// Note gestures on the one roll rig that depend on the roll's own view: moves over tuned (folded)
// rows, and Highlight's grab of the selection box handle.

using rollrig::RollRig;

namespace
{
    struct RollGestures : ::testing::Test
    {
        RollRig rig;

        NoteData note (int id) { return *rig.sequence.findNote (id); }
        void select (std::set<int> ids)
        {
            auto& s = rig->getState().selection;
            s.noteIds = ids;
            s.primaryNoteId = *ids.begin();
        }
        // Press at the row of `pressed` at the beat, drag `rows` rows up in four events, release.
        void dragRowsUp (double beat, int pressed, int rows, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
        {
            const auto from = rig.at (beat, pressed);
            const auto to = from.translated (0.0f, -(float) rows * rig.view().getRowHeight());
            rig.dragGesture (from, to, 4, mods);
        }
    };
} // namespace

TEST_F (RollGestures, OverTunedRowsNotesMoveRowByRowAndGroupsKeepTheirRows)
{
    // The rows folded to C major pentatonic (C D E G A in every octave).
    auto& state = rig->getState();
    state.scaleHighlight = state.foldToScale = true;
    state.scaleRoot = 0;
    state.scaleIndex = 9;
    rig.view().zoomY = 8.0f;
    const auto frame = [this]
    {
        rig.paint();
        auto& v = rig.view();
        // Row 62 in the middle of the grid, away from the autoscroll edges.
        v.scrollY = (float) v.pitchToRowPosition (62.0) - 0.5f * v.getNoteArea()[3] / v.getRowHeight();
    };

    const struct
    {
        std::vector<int> notes; // the first is pressed
        int rows;
        std::vector<int> expected;
    } cases[] = {
        {{60}, 1, {62}},
        {{60}, 3, {67}},
        {{64}, -1, {62}},
        {{69}, 2, {74}},
        {{62}, -2, {57}},
        {{60, 64}, 1, {62, 67}},
        {{67, 72}, 1, {69, 74}},
        {{64, 69}, -2, {60, 64}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::PrintToString (c.notes) + " by " + std::to_string (c.rows));
        rig.sequence.clearNotes();
        std::vector<int> ids;
        for (size_t k = 0; k < c.notes.size(); ++k)
            ids.push_back (rig.addNote (c.notes[k], 2.0 + (double) k, 1.0));
        rig->resyncFromSequence();
        select ({ids.begin(), ids.end()});
        frame();
        ASSERT_TRUE (rig.view().foldedRowsActive);
        const auto p = rig.at (2.5, c.notes[0]);
        ASSERT_TRUE (rig->getView().getNoteArea()[1] + 60.0f < p.y && p.y < 440.0f) << "the pressed row is on screen";
        const int depth = rig.sequence.getUndoDepth();
        dragRowsUp (2.5, c.notes[0], c.rows);
        for (size_t k = 0; k < ids.size(); ++k)
        {
            EXPECT_EQ (note (ids[k]).noteNumber, c.expected[k]);
            EXPECT_DOUBLE_EQ (note (ids[k]).startBeat, 2.0 + (double) k) << "no time change";
        }
        EXPECT_EQ (rig.sequence.getUndoDepth(), depth + 1);
    }
    rig.savePng (rig.paint(), "tuned-rows-moved.png");

    // Ctrl (free pitch) leaves the rows to the semitones.
    rig.sequence.clearNotes();
    const int id = rig.addNote (60, 2.0, 1.0);
    rig->resyncFromSequence();
    select ({id});
    frame();
    dragRowsUp (2.5, 60, 1, juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    EXPECT_NEAR (note (id).exactPitch(), 62.0, 0.5) << "a free drag follows the pointer's pitch";
}

TEST_F (RollGestures, HighlightPressOnTheSelectionBoxCornerGrabsTheBoxNotANewBox)
{
    const int a = rig.addNote (60, 2.0, 1.0), b = rig.addNote (64, 3.0, 2.0);
    rig->resyncFromSequence();
    select ({a, b});
    rig->getState().currentTool = 2; // Highlight
    rig.savePng (rig.paint(), "highlight-selection.png");

    const auto& v = rig.view();
    const juce::Point<float> corner{v.beatToX (5.0), v.pitchToY (60) + 0.85f * v.getRowHeight()};
    rig.press (corner);
    const auto& g = rig->getMouse().gestures;
    EXPECT_TRUE (g.selectionBox.active);
    EXPECT_EQ (g.selectionBox.handle, 4);
    EXPECT_EQ (g.selectionBox.notes.size(), 2u);
    EXPECT_FALSE (g.boxActive);
    rig.release (corner);
    EXPECT_TRUE (rig->getState().selection.isSelected (a) && rig->getState().selection.isSelected (b));
    EXPECT_EQ (rig.sequence.getUndoDepth(), 0);

    // Well inside the box, off the notes: a box selection starts and clears the selection.
    const juce::Point<float> inside{v.beatToX (2.5), v.pitchToY (62) + 0.5f * v.getRowHeight()};
    rig.press (inside);
    EXPECT_FALSE (rig->getMouse().gestures.selectionBox.active);
    EXPECT_TRUE (rig->getMouse().gestures.boxActive);
    rig.release (inside);
}

namespace
{
    // One drag kind: the notes it starts from, the press and the end point, and what to select.
    struct DriftCase
    {
        const char* name;
        std::function<void (RollRig&)> setUp; // adds the notes, selects, arms nothing
        std::function<juce::Point<float> (RollRig&)> from, to;
    };

    NoteSequence::NoteList dragInSteps (const DriftCase& c, int events, std::uint64_t& publishes, int undoSteps = 1)
    {
        RollRig rig;
        // Beats 4 onwards and rows around 62 in the middle of the grid, away from the autoscroll edges.
        rig.view().scrollX = 4.0f;
        rig.view().scrollY = 127.0f - 62.0f - 0.5f * (float) (rig.view().getNoteArea()[3] / rig.view().getRowHeight());
        c.setUp (rig);
        rig->resyncFromSequence();
        rig.paint();
        const auto from = c.from (rig), to = c.to (rig);
        const auto before = rig.sequence.getVersion();
        rig.press (from);
        for (int k = 1; k <= events; ++k)
            rig.dragTo (from + (to - from) * ((float) k / (float) events));
        rig.release (to);
        publishes = rig.sequence.getVersion() - before;
        EXPECT_EQ (rig.sequence.getUndoDepth(), undoSteps) << c.name;
        auto notes = rig.sequence.getNotes();
        std::sort (notes.begin(), notes.end(), [] (const NoteData& a, const NoteData& b) { return a.id < b.id; });
        return notes;
    }

    void selectAll (RollRig& rig, int current)
    {
        auto& s = rig->getState().selection;
        for (const auto& n : rig.sequence.getNotes())
            s.noteIds.insert (n.id);
        s.primaryNoteId = current;
    }
} // namespace

TEST (RollDrift, TwentyEventsEndingAtAPointGiveWhatOneEventThereGives)
{
    const DriftCase cases[] = {
        {"body", [] (RollRig& r) { r.addNote (60, 10.0, 1.0); },
         [] (RollRig& r) { return r.at (10.5, 60); }, [] (RollRig& r) { return r.at (12.37, 62.3); }},
        {"group", [] (RollRig& r)
         {
             const int a = r.addNote (60, 10.0, 1.0);
             r.addNote (64, 11.0, 2.0);
             r.addNote (67, 10.5, 0.5);
             selectAll (r, a);
         },
         [] (RollRig& r) { return r.at (10.5, 60); }, [] (RollRig& r) { return r.at (11.81, 58.2); }},
        {"start edge", [] (RollRig& r) { r.addNote (60, 10.0, 2.0); },
         [] (RollRig& r) { return r.at (10.0, 60).translated (1.0f, 0.0f); }, [] (RollRig& r) { return r.at (9.13, 60); }},
        {"end edge of three", [] (RollRig& r)
         {
             const int a = r.addNote (60, 10.0, 1.0);
             r.addNote (64, 9.0, 3.0);
             r.addNote (67, 11.0, 0.5);
             selectAll (r, a);
         },
         [] (RollRig& r) { return r.at (11.0, 60).translated (-1.0f, 0.0f); }, [] (RollRig& r) { return r.at (12.62, 60); }},
        {"point", [] (RollRig& r)
         {
             const int a = r.addNote (60, 10.0, 2.0);
             r.sequence.setPitchPoints (a, {{0.0, 0.0}, {0.5, 0.0}, {1.0, 0.0}});
             selectAll (r, a);
         },
         [] (RollRig& r) { return r.at (11.0, 60); }, [] (RollRig& r) { return r.at (11.41, 63.2); }},
        {"segment", [] (RollRig& r)
         {
             const int a = r.addNote (60, 10.0, 2.0);
             r.sequence.setPitchPoints (a, {{0.0, 0.0}, {0.5, 2.0}, {1.0, 2.0}});
             selectAll (r, a);
             r->getMouse().selectedSegments = {{a, 1}};
         },
         [] (RollRig& r) { return r.at (11.5, 62); }, [] (RollRig& r) { return r.at (12.1, 64.4); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::uint64_t manyPublishes = 0, onePublish = 0;
        const auto many = dragInSteps (c, 20, manyPublishes);
        const auto one = dragInSteps (c, 1, onePublish);
        ASSERT_EQ (many.size(), one.size());
        for (size_t i = 0; i < many.size(); ++i)
            EXPECT_EQ (many[i], one[i]) << "note " << i;
        EXPECT_NE (many, dragInSteps (DriftCase{c.name, c.setUp, c.from, c.from}, 1, onePublish, 0))
            << "the drag changed something";
        EXPECT_LE (manyPublishes, 21u) << "one publish per event, whatever the number of notes";
    }
}

// The scan gestures against a real scan layer of the processor: its start handle (where the
// spectrogram painter draws it) moves the layer by the dragged beats, and a trace over the layer
// samples it.
TEST (RollScan, TheStartHandleMovesTheActiveLayerAndATraceRunsOverIt)
{
    QuillotoneAudioProcessor processor;
    const auto file = scanfix::tempFile ("scan-tone.wav");
    std::vector<float> tone (22050);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.4f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 261.63 * (double) i / 22050.0);
    ASSERT_TRUE (scanfix::writeWav (file, tone, 22050.0));
    auto analyser = std::make_shared<SpectralAnalyzer>();
    auto& layer = processor.scanLayers.appendLayer ("tone", analyser, 0, file.getFullPathName(), false);
    processor.scanLayers.selectLayer ((int) layer.id);
    ASSERT_TRUE (scanfix::load (*analyser, file, 120.0, 1.0));

    RollRig rig (1000, 600, &processor);
    rig.paint();
    auto& v = rig.view();
    auto& mouse = rig->getMouse();
    const float top = v.getNoteArea()[1];
    mouse.scanAnchorHandle = {v.beatToX (1.0) - 7.0f, top, 14.0f, 18.0f};
    const juce::Point<float> handle{v.beatToX (1.0), top + 9.0f};
    rig.dragGesture (handle, handle.translated (2.1f * v.getPixelsPerBeat(), 0.0f), 6);
    EXPECT_TRUE (rig.statusMessages.contains ("Drag to move the scan (snapping - ALIGN > Snap anchor)"));
    EXPECT_EQ (rig.statusMessages.joinIntoString ("|").fromLastOccurrenceOf ("|", false, false), juce::String ("Scan offset 3.00 b"));
    EXPECT_DOUBLE_EQ (analyser->getBeatOffset(), 3.0) << "the anchor snaps to the grid";
    EXPECT_EQ (rig.sequence.getNoteCount(), 0);
    ASSERT_TRUE (scanfix::waitForLoad (*analyser)) << "the layer reloads at its new place";

    // A second of audio at 120 BPM: beats 3 to 5. A Pencil trace over it becomes the traced note,
    // once the picture shows the reloaded layer's finished analysis: the load ends before the
    // analysis is published, and a picture of the old place may still be valid meanwhile, so a
    // newer snapshot could arrive mid-stroke and end the trace.
    const auto settled = [&]
    {
        const auto analysis = analyser->getAnalysisSnapshot();
        return analyser->isAnalysisComplete() && analysis != nullptr && analyser->getLatestSnapshot() == analysis
               && analyser->getColourView().valid;
    };
    const auto pictured = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    while (!settled() && std::chrono::steady_clock::now() < pictured)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    ASSERT_TRUE (settled());
    mouse.traceMode = true;
    const auto from = rig.at (3.5, 70);
    rig.press (from);
    EXPECT_TRUE (mouse.gestures.trace.active);
    for (int k = 1; k <= 4; ++k)
        rig.dragTo (from.translated (10.0f * (float) k, -3.0f * (float) k));
    EXPECT_GE (mouse.gestures.trace.points.size(), 3u);
    rig.release (from.translated (40.0f, -12.0f));
    EXPECT_FALSE (mouse.gestures.trace.active);
    EXPECT_FALSE (rig.statusMessages.contains ("Trace: not available yet"));
    EXPECT_EQ (rig.sequence.getNoteCount(), 1) << "the stroke became one note";

    // Past the layer's end the Pencil draws again.
    rig.press (rig.at (6.5, 70));
    rig.release (rig.at (6.5, 70));
    EXPECT_EQ (rig.sequence.getNoteCount(), 2);
    processor.scanLayers.clear();
}
