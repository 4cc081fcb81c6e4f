// The stamp's notes fitted to the tuning in force before they are placed: what the ghost shows
// and the audition plays is what the commit's tuning snap then writes.

#include "pianoroll/RollRig.h"
#include "pianoroll/tuning/StampConform.h"
#include "pianoroll/tuning/TuningSnap.h"
#include "transforms/TuningCatalogue.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone;

namespace
{
    int catalogueIndex (const juce::String& name)
    {
        const auto catalogue = buildTuningCatalogue();
        for (size_t i = 0; i < catalogue.size(); ++i)
            if (catalogue[i].name == name)
                return (int) i;
        return -1;
    }

    // Nineteen uneven steps (odd degrees 7 cents sharp), rooted on the sounding bass.
    TuningPreset unevenNineteen()
    {
        std::vector<double> cents;
        for (int i = 0; i < 19; ++i)
            cents.push_back (i * 1200.0 / 19.0 + (i % 2 == 1 ? 7.0 : 0.0));
        auto t = makeScaleTuning ("Uneven 19", "Custom", cents, 1200.0, true);
        t.builtIn = false;
        return t;
    }

    double offsetOf (const NoteData& n) { return n.pitchPoints.empty() ? 0.0 : n.pitchPoints.front().value; }

    NoteData flatNote (int number, double start, double length)
    {
        NoteData n;
        n.noteNumber = number;
        n.startBeat = start;
        n.lengthBeats = length;
        return n;
    }

    struct StampConform : ::testing::Test
    {
        rollrig::RollRig rig { 1000, 800 };
        PianoRollEditor& roll = *rig;
        RollState& state = roll.getState();
        const int fiveLimit = catalogueIndex ("5-Limit Major");

        void SetUp() override
        {
            ASSERT_GE (fiveLimit, 0);
            roll.setTool (5);
            auto& sel = roll.getChords().selection;
            sel.family = 2; // Triads
            sel.index = 0;  // Major
        }
        void useTuning (const TuningPreset& t, int divisions)
        {
            state.tuningSnapOn = true;
            state.activeTuning = t;
            state.hasActiveTuning = true;
            state.tuningId = fiveLimit;
            roll.getView().edoDivisions = divisions;
        }
        void useFiveLimit() { useTuning (buildTuningCatalogue()[(size_t) fiveLimit], 12); }
        std::vector<NoteData> triad (int root, double start)
        {
            return { flatNote (root, start, 2.0), flatNote (root + 4, start, 2.0), flatNote (root + 7, start, 2.0) };
        }
    };
} // namespace

// Where the snap does not apply the notes come back as they went in.
TEST_F (StampConform, WithoutAUsableTuningTheNotesAreUnchanged)
{
    const auto notes = triad (60, 1.0);
    struct Row
    {
        const char* what;
        std::function<void()> arrange;
    };
    const Row rows[] = {
        { "tuning snap off", [&] { useFiveLimit(); state.tuningSnapOn = false; } },
        { "19 divisions with a 12-note tuning", [&] { useTuning (buildTuningCatalogue()[(size_t) fiveLimit], 19); } },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        r.arrange();
        const auto& out = conformStampNotes (roll, notes, nullptr);
        ASSERT_EQ (out.size(), notes.size());
        for (size_t i = 0; i < out.size(); ++i)
        {
            EXPECT_EQ (out[i].noteNumber, notes[i].noteNumber);
            EXPECT_TRUE (out[i].pitchPoints.empty());
        }
    }
    // And in 5-limit the same chord leaves its row: the rows above did test something.
    useFiveLimit();
    EXPECT_GT (std::abs (offsetOf (conformStampNotes (roll, notes, nullptr)[1])), 0.05);
}

// The ghost's pitches are the commit's: the same chord placed and snapped lands where the
// conformed copy said, with the sketch's neighbours in both.
TEST_F (StampConform, TheConformedChordIsWhereThePlacedChordLands)
{
    useFiveLimit();
    rig.addNote (50, 0.0, 8.0); // a D in the bass under everything: the tuning's root follows it
    roll.resyncFromSequence();
    const auto notes = triad (60, 1.0);
    const auto conformed = conformStampNotes (roll, notes, nullptr); // a copy: the cache moves on below

    rig.sequence.pushUndoState();
    std::set<int> ids;
    for (const auto& n : notes)
        ids.insert (rig.sequence.addNote (n.noteNumber, n.startBeat, n.lengthBeats));
    applyTuningSnapToNotes (roll, ids);
    std::map<int, double> placed;
    for (const auto& n : rig.sequence.getNotes())
        if (ids.count (n.id))
            placed[n.noteNumber] = offsetOf (n);
    for (const auto& n : conformed)
    {
        EXPECT_NEAR (offsetOf (n), placed[n.noteNumber], 1e-9) << n.noteNumber;
        EXPECT_NEAR (stampNoteGridOffset (conformed, notes, n.noteNumber, 1.0), offsetOf (n), 1e-12);
    }
    EXPECT_EQ (stampNoteGridOffset (conformed, notes, 61, 1.0), 0.0) << "no such tone";
    EXPECT_EQ (stampNoteGridOffset (conformed, notes, 64, 1.5), 0.0) << "not at that start";
}

TEST_F (StampConform, RepeatedAsksBuildOnceUntilTheSketchOrTheTuningChanges)
{
    useFiveLimit();
    rig.addNote (48, 0.0, 8.0);
    roll.resyncFromSequence();
    const auto notes = triad (60, 1.0);
    const int before = roll.getChords().conform.builds;
    for (int i = 0; i < 10; ++i)
        conformStampNotes (roll, notes, nullptr);
    EXPECT_EQ (roll.getChords().conform.builds, before + 1);

    rig.addNote (43, 0.0, 8.0);
    roll.resyncFromSequence();
    conformStampNotes (roll, notes, nullptr);
    EXPECT_EQ (roll.getChords().conform.builds, before + 2) << "the sketch changed";
    state.tuningReferenceHz = 442.0;
    conformStampNotes (roll, notes, nullptr);
    EXPECT_EQ (roll.getChords().conform.builds, before + 3) << "the tuning changed";
    state.tuningSnapOn = false;
    conformStampNotes (roll, notes, nullptr);
    conformStampNotes (roll, notes, nullptr);
    EXPECT_EQ (roll.getChords().conform.builds, before + 3) << "snap off builds nothing";
}

// A chord on a bent root: its tones keep the root's bend, each moved by its tuning difference to
// the root; a flat root in the preview list takes its own tuned curve.
TEST_F (StampConform, ABentRootsTonesKeepTheBendShiftedByTheirTuningDifference)
{
    useFiveLimit();
    const int rootId = rig.addNote (60, 1.0, 2.0);
    rig.sequence.setPitchPoints (rootId, { { 0.0, 0.0 }, { 1.0, 1.0 } });
    roll.resyncFromSequence();
    const auto root = *rig.sequence.findNote (rootId);
    auto notes = triad (60, 1.0);
    notes.erase (notes.begin()); // the tones a chord on the root adds
    for (auto& n : notes)
        n.pitchPoints = root.pitchPoints;

    const auto& out = conformStampNotes (roll, notes, &root);
    ASSERT_EQ (out.size(), 2u);
    for (size_t i = 0; i < out.size(); ++i)
    {
        const double d = stampNoteTuningOffset (roll, root, notes[i]);
        ASSERT_EQ (out[i].pitchPoints.size(), 2u);
        EXPECT_NEAR (out[i].pitchPoints[0].value, d, 1e-12) << notes[i].noteNumber;
        EXPECT_NEAR (out[i].pitchPoints[1].value, 1.0 + d, 1e-12) << notes[i].noteNumber;
    }
    // A just major third sits about 13.7 cents under the even one.
    EXPECT_NEAR (stampNoteTuningOffset (roll, root, notes[0]), -0.137, 0.005);

    // A flat root: the preview list ends with its tuned copy, without id or group.
    const int flatId = rig.addNote (62, 6.0, 2.0);
    roll.resyncFromSequence();
    const auto flatRoot = *rig.sequence.findNote (flatId);
    std::vector<NoteData> preview;
    buildStampPreviewNotes (roll, flatRoot, triad (62, 6.0), preview);
    ASSERT_EQ (preview.size(), 4u);
    EXPECT_EQ (preview.back().id, -1);
    EXPECT_EQ (preview.back().stackGroup, 0);
    EXPECT_EQ (preview.back().noteNumber, 62);
    rig.sequence.pushUndoState();
    applyTuningSnapToNote (roll, flatId);
    EXPECT_NEAR (offsetOf (preview.back()), offsetOf (*rig.sequence.findNote (flatId)), 1e-9) << "as the snap tunes the root";
}

// An arpeggio takes its root's place: the root is not among the notes the tones are tuned
// against, nor in the preview list.
TEST_F (StampConform, AnArpeggioThatReplacesItsRootLeavesItOut)
{
    useTuning (unevenNineteen(), 19); // the bass under the chord roots the walk
    state.tuningRootSource = 0;
    auto& sel = roll.getChords().selection;
    sel.arpOn = true;
    const int rootId = rig.addNote (50, 1.0, 2.0); // a D under the arpeggio's C chord
    roll.resyncFromSequence();
    const auto root = *rig.sequence.findNote (rootId);
    const auto notes = triad (60, 1.0);

    std::vector<NoteData> withRoot;
    buildStampPreviewNotes (roll, root, notes, withRoot);
    EXPECT_EQ (withRoot.size(), notes.size()) << "no copy of the root";

    rig.sequence.removeNote (rootId);
    roll.resyncFromSequence();
    const auto without = conformStampNotes (roll, notes, nullptr); // a copy: the cache moves on below
    ASSERT_EQ (without.size(), withRoot.size());
    for (size_t i = 0; i < without.size(); ++i)
        EXPECT_NEAR (offsetOf (withRoot[i]), offsetOf (without[i]), 1e-12) << "tuned as if the root were gone: " << i;

    // Without the arpeggio the D under the chord is its bass and moves the tones.
    sel.arpOn = false;
    rig.addNote (50, 1.0, 2.0);
    roll.resyncFromSequence();
    const auto& underD = conformStampNotes (roll, notes, nullptr);
    EXPECT_GT (std::abs (offsetOf (underD[1]) - offsetOf (without[1])), 0.01) << "the context does count";
}

// Enter on a bent root puts down what the ghost showed: the tones with the root's bend, each moved
// by its tuning difference, in one undo step with the root kept.
TEST_F (StampConform, ACommitOnABentRootPlacesTheConformedTones)
{
    useFiveLimit();
    const int rootId = rig.addNote (60, 1.0, 2.0);
    rig.sequence.setPitchPoints (rootId, { { 0.0, 0.0 }, { 1.0, 1.0 } });
    roll.resyncFromSequence();
    auto& sel = state.selection;
    sel.noteIds = { rootId };
    sel.primaryNoteId = rootId;
    state.stampRootNote = rootId;
    const auto* root = roll.getChordStampRootNote();
    ASSERT_NE (root, nullptr);
    const auto ghost = conformStampNotes (roll, roll.getCachedStampNotes (*root), root); // a copy
    ASSERT_EQ (ghost.size(), 2u);

    ASSERT_TRUE (roll.commitChordStamp());
    const auto notes = rig.sequence.getNotes();
    ASSERT_EQ (notes.size(), 3u);
    for (const auto& g : ghost)
    {
        const auto placed = std::find_if (notes.begin(), notes.end(), [&] (const NoteData& n) { return n.noteNumber == g.noteNumber; });
        ASSERT_NE (placed, notes.end()) << g.noteNumber;
        ASSERT_EQ (placed->pitchPoints.size(), g.pitchPoints.size());
        for (size_t i = 0; i < g.pitchPoints.size(); ++i)
            EXPECT_NEAR (placed->pitchPoints[i].value, g.pitchPoints[i].value, 1e-9) << g.noteNumber << " point " << i;
        EXPECT_GT (std::abs (g.pitchPoints.front().value), 0.01) << "off the even grid: " << g.noteNumber;
    }
    EXPECT_EQ (sel.primaryNoteId, rootId) << "the root stays current";
    rig.sequence.undo();
    ASSERT_EQ (rig.sequence.getNoteCount(), 1) << "one undo step";
    EXPECT_EQ (rig.sequence.findNote (rootId)->pitchPoints.back().value, 1.0);
}

// The free chord under the mouse: its placement (what the audition plays) and its painted ghost
// carry the tuned pitches; the ghost's E sits a just third's 13.7 cents under its row.
TEST_F (StampConform, TheGhostAndThePlacementCarryTheTunedTones)
{
    rig.view().scrollY = 127.0f - 66.0f; // 60..66 in the upper grid
    const auto at = rig.at (2.0, 60.0);
    roll.mouseMove (rig.mouseAt (at));
    const auto ghostImage = [&]
    {
        juce::Image image (juce::Image::ARGB, roll.getWidth(), roll.getHeight(), true);
        juce::Graphics g (image);
        roll.drawStampPreview (g);
        return image;
    };
    const auto even = ghostImage();
    useFiveLimit();
    std::vector<NoteData> notes;
    double start = 0.0, length = 0.0;
    ASSERT_TRUE (roll.computeStampPlacement (notes, start, length));
    ASSERT_EQ (notes.size(), 3u);
    EXPECT_NEAR (offsetOf (notes[1]), -0.137, 0.005) << "the E";
    const auto tuned = ghostImage();
    rig.savePng (tuned, "tuned-ghost.png");

    // The E's ghost: its top edge moved down by the offset, within the column under the mouse.
    const auto topInk = [&] (const juce::Image& image, int pitch)
    {
        const int x = (int) at.x + 10;
        const int from = (int) rig.at (2.0, pitch + 0.5).y - 4, to = (int) rig.at (2.0, pitch - 0.5).y + 4;
        for (int y = from; y < to; ++y)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                return y;
        return -1;
    };
    const float rowH = rig.view().getRowHeight();
    ASSERT_GE (topInk (even, 64), 0);
    EXPECT_NEAR ((float) (topInk (tuned, 64) - topInk (even, 64)), 0.137f * rowH, 1.01f);
    EXPECT_EQ (topInk (tuned, 60), topInk (even, 60)) << "the C, the root, stays on its row";
}
