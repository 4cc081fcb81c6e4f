// The LFO Generator opened from the roll on a run of a note's pitch points, with the real dialog on
// an unshown roll: previews live in the note without an undo step, Apply, Bake and Delete are one
// step each, Cancel gives the opening state back byte for byte, and an edit left open by a second
// opening, a pattern switch or the roll's end is cancelled first.

#include "pianoroll/RollRig.h"

#include "model/CurveEvaluation.h"
#include "model/LfoGeneration.h"
#include "model/LfoShapes.h"
#include "pianoroll/lfo/LfoDialog.h"
#include "pianoroll/lfo/LfoEditing.h"
#include "pianoroll/lfo/LfoPresses.h"
#include "settings/AppSettings.h"
#include "sketch/CCLaneXml.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone;

namespace
{
// Sets only time and value; handles and flags keep PitchPoint's defaults, so a test that cares
// about handles, handlesBroken or autoEndPoint sets them on the result.
PitchPoint pt (double t, double v)
{
    PitchPoint p;
    p.time = t;
    p.value = v;
    return p;
}

// One note of three pitch points (0, 0.5, 1) over two beats, plus a longer and a bare one.
struct LfoSketch
{
    // The rig is reached in two ways: `rig.` gives the sequence, the key and mouse helpers and the
    // recorded menus, while `rig->` goes to the roll itself. A test that resets rig.roll may use
    // only the first way afterwards.
    rollrig::RollRig rig;
    // The ids are -1 until the constructor has added the notes. The tests pass them around instead
    // of note references, because edits and undo work on the sequence's own notes.
    int id = -1, longId = -1, bareId = -1;

    LfoSketch()
    {
        id = rig.addNote (60, 1.0, 2.0);
        rig.sequence.setPitchPoints (id, { pt (0.0, 0.0), pt (0.5, 2.0), pt (1.0, 0.0) });
        longId = rig.addNote (64, 4.0, 4.0);
        rig.sequence.setPitchPoints (longId, { pt (0.0, 1.0), pt (1.0, 1.0) });
        bareId = rig.addNote (67, 9.0, 2.0);
        rig.sequence.setPitchPoints (bareId, {});
        // The points went straight into the sequence, past the roll, so the roll is brought up to
        // date before a test opens an edit on them. Tests that write points themselves mostly
        // repeat this call.
        rig->resyncFromSequence();
    }

    // The notes section as text, used as a fingerprint of the state: two equal strings before and
    // after an edit show that nothing serialised was left behind. It covers notes only;
    // LaneLfoSketch::everything() adds the CC lanes.
    juce::String serialised()
    {
        const auto all = rig.sequence.getNotes();
        auto xml = notesSectionToXml ({ all.begin(), all.end() });
        return xml != nullptr ? xml->toString() : juce::String();
    }

    // Returns a copy, so a value taken before an edit stays as it was for later comparison. The
    // lookup is dereferenced unchecked: the id must still be in the sequence, which rules this
    // helper out once the note has been removed.
    NoteData note (int which) { return *rig.sequence.findNote (which); }
    // Null while no LFO dialog is open. It asks the roll, so it must not be called after rig.roll
    // has been reset.
    LFODialog* dialog() { return rig->getLfoDialog(); }
    int undoDepth() { return rig.sequence.getUndoDepth(); }

    // A settings change through the dialog's own slider (its preview runs at once).
    void changeCycles (double cycles)
    {
        // A failing ASSERT leaves only this helper, not the calling test, so callers that go on to
        // use the dialog check it themselves.
        ASSERT_NE (dialog(), nullptr);
        // The synchronous notification runs the slider's listeners before setValue returns, so the
        // preview can be checked on the next line. A slider notifies only when its value really
        // changes, so a test has to pick a number other than the one showing.
        dialog()->cyclesSlider.setValue (cycles, juce::sendNotificationSync);
    }

    // The closed dialog's posted deletion has run.
    void settle (juce::Component::SafePointer<LFODialog> closed)
    {
        // A closed dialog leaves the roll at once but is deleted later by a posted message. The
        // caller takes its SafePointer before closing, since dialog() no longer returns it
        // afterwards; the pointer turns null when the component is destroyed, and that is what
        // this waits for.
        EXPECT_TRUE (testenv::waitFor ([&] { return closed == nullptr; }));
    }

    // An LFO on the note over (t0, t1) with its curve generated.
    void addLfo (int which, double t0, double t1, int a, int b)
    {
        // Writes the record directly into the sequence without the dialog, so a test can start
        // from a note that already has an LFO. The anchors are stored as given and are not checked
        // against t0 and t1.
        const auto n = note (which);
        PitchLfo l;
        l.startTime = t0;
        l.endTime = t1;
        l.startAnchor = a;
        l.endAnchor = b;
        l.cycles = 3.0;
        l.shapePoints = lfoShapeSine();
        const auto base = n.pitchPoints;
        // The curve is computed over the note's plain points. The lambda holds its own copy of
        // them, so the generator does not depend on the note while it evaluates the base.
        l.generatedPoints = generatePitchLfoPoints (l, [base] (double x) { return evaluatePitchPoints (base, x); });
        rig.sequence.addPitchLfo (which, l);
        rig->resyncFromSequence();
    }
};
} // namespace

TEST (LfoEditing, CancelAfterPreviewsGivesTheOpeningStateBackWithTheEditedCurve)
{
    LfoSketch s;
    s.addLfo (s.id, 0.0, 1.0, 0, 2);
    // Opening the dialog empties the record's curve, so it is copied first; the non-empty check
    // that follows keeps the last comparison of the test from passing on two empty lists.
    const auto curve = s.note (s.id).pitchLfos.front().generatedPoints;
    ASSERT_FALSE (curve.empty());
    // Taken before the opening, because the opening alone already changes the note by clearing the
    // curve.
    const auto before = s.serialised();
    const int depth = s.undoDepth();

    // Points 0 to 2 lie at 0.0 and 1.0, exactly the span of the LFO just added, so the roll edits
    // that record instead of starting a new one.
    s.rig->openLfoOnPointRange (s.id, 0, 2);
    ASSERT_NE (s.dialog(), nullptr);
    EXPECT_TRUE (s.dialog()->editingExisting);
    EXPECT_TRUE (s.dialog()->deleteButton.isVisible());
    EXPECT_TRUE (s.note (s.id).pitchLfos.front().generatedPoints.empty()) << "the note plays its plain points meanwhile";
    // Several previews in a row, so that Cancel has to go back to the opening state and not just
    // to the preview before the last.
    for (const double c : { 5.0, 7.0, 9.0 })
        s.changeCycles (c);
    EXPECT_NE (s.serialised(), before) << "the previews are in the note";
    EXPECT_GT (s.note (s.id).pitchPoints.size(), 3u);

    juce::Component::SafePointer<LFODialog> open (s.dialog());
    // The callback is called directly, as a press on the button would end up doing. The roll
    // forgets the dialog at once, while the object itself lives on until its posted deletion.
    open->onCancel();
    EXPECT_EQ (s.dialog(), nullptr);
    s.settle (open);
    EXPECT_EQ (s.serialised(), before);
    EXPECT_EQ (s.undoDepth(), depth);
    EXPECT_EQ (s.note (s.id).pitchLfos.front().generatedPoints, curve);
}

TEST (LfoEditing, ApplyBakeAndDeleteAreOneUndoStepEach)
{
    struct Row
    {
        // The name also selects the extra checks further down, so renaming a row silently changes
        // what it tests.
        const char* name;
        std::function<void (LFODialog&)> press;
        int lfosAfter;
    };
    const std::vector<Row> rows {
        { "apply", [] (LFODialog& d) { d.onApply(); }, 1 },
        { "bake", [] (LFODialog& d) { d.onBake(); }, 0 },
        { "delete", [] (LFODialog& d) { d.onDelete(); }, 0 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        LfoSketch s;
        // Delete needs a record to remove, so this row starts from a note with an LFO; the other
        // two open on plain points and create a new one.
        const bool editing = juce::String (row.name) == "delete";
        if (editing)
            s.addLfo (s.id, 0.0, 1.0, 0, 2);
        s.rig.sequence.pushUndoState(); // something to undo past
        const auto before = s.serialised();
        const auto pointsBefore = s.note (s.id).pitchPoints;
        // Counted before the opening, so the later depth + 1 covers the opening, the preview and
        // the press together. A preview that pushed a step of its own would show up here.
        const int depth = s.undoDepth();
        s.rig->openLfoOnPointRange (s.id, 0, 2);
        s.changeCycles (6.0);
        juce::Component::SafePointer<LFODialog> open (s.dialog());
        row.press (*open);
        s.settle (open);
        EXPECT_EQ (s.undoDepth(), depth + 1);
        const auto after = s.note (s.id);
        EXPECT_EQ ((int) after.pitchLfos.size(), row.lfosAfter);
        if (juce::String (row.name) == "apply")
        {
            // While the dialog is open the previewed curve stands in pitchPoints. Apply has to
            // take it out again and keep it only as generatedPoints of the new record, otherwise
            // the LFO would be applied on top of itself.
            EXPECT_EQ (after.pitchPoints, pointsBefore) << "the saved points are back under the record";
            EXPECT_FALSE (after.pitchLfos.front().generatedPoints.empty());
            EXPECT_DOUBLE_EQ (after.pitchLfos.front().cycles, 6.0);
        }
        if (juce::String (row.name) == "bake")
        {
            EXPECT_GT (after.pitchPoints.size(), pointsBefore.size()) << "the curve became points";
        }
        // The step pushed by the press must hold the state from before the opening. Had it been
        // taken from the note as it stood at the press, undo would bring back the 6-cycle preview.
        s.rig.sequence.undo();
        EXPECT_EQ (s.serialised(), before) << "one undo gives the opening state, not a preview";
    }
}

TEST (LfoEditing, AnLfoWithin0005OfBothPointsIsEditedAndOne0006AwayIsReplaced)
{
    for (const double off : { 0.004, 0.006 })
    {
        SCOPED_TRACE (off);
        LfoSketch s;
        // The range is points 1 and 2, at 0.5 and 1.0. With 0.004 the LFO spans 0.504 to 0.996 and
        // counts as the one on that range; with 0.006 it spans 0.506 to 0.994 and is taken for
        // another LFO.
        s.addLfo (s.id, 0.5 + off, 1.0 - off, 1, 2);
        s.rig->getState().selection.noteIds = { s.id, s.longId };
        s.rig->openLfoOnPointRange (s.id, 1, 2);
        ASSERT_NE (s.dialog(), nullptr);
        const bool match = off < 0.005;
        EXPECT_EQ (s.dialog()->editingExisting, match);
        // Editing an existing record concerns its own note alone, so the count stays 1 with two
        // notes selected; a new LFO goes to both.
        EXPECT_EQ (s.dialog()->noteCount, match ? 1 : 2) << "other selected notes only for a new LFO";
        s.changeCycles (4.0);
        juce::Component::SafePointer<LFODialog> open (s.dialog());
        open->onApply();
        s.settle (open);
        const auto n = s.note (s.id);
        ASSERT_EQ (n.pitchLfos.size(), 1u) << "the old one is replaced either way";
        // The applied span comes from the points, not from the old record: even the matched LFO at
        // 0.504 ends up starting at 0.5.
        EXPECT_NEAR (n.pitchLfos.front().startTime, 0.5, 1e-9);
        EXPECT_NEAR (n.pitchLfos.front().endTime, 1.0, 1e-9);
        EXPECT_EQ (s.note (s.longId).pitchLfos.size(), match ? 0u : 1u);
    }
}

TEST (LfoEditing, UntiedPreviewReplacesTheEndsAndTiedKeepsThemWithTheCurvesHandles)
{
    LfoSketch s;
    // The last point is automatic: a tied preview gives it the curve's value there.
    auto pts = s.note (s.id).pitchPoints;
    // The flag marks an end whose value follows the curve. It is set before the opening so that
    // the edit's saved points carry it.
    pts.back().autoEndPoint = true;
    s.rig.sequence.setPitchPoints (s.id, pts);
    s.rig->resyncFromSequence();
    s.rig->openLfoOnPointRange (s.id, 1, 2);
    auto* d = s.dialog();
    ASSERT_NE (d, nullptr);

    // The curve shares its start with point 1 (0.5, 2.0) but ends at 0.7, where the note's last
    // point has 0.0, so the checks can tell a kept end from a replaced one. The handles at both
    // ends are set to recognisable numbers for the same reason.
    std::vector<PitchPoint> g { pt (0.5, 2.0), pt (0.6, 3.0), pt (0.8, 1.0), pt (1.0, 0.7) };
    g.front().handleOutX = 0.02;
    g.front().handleOutY = 0.5;
    g.back().handleInX = -0.03;
    g.back().handleInY = 0.25;

    d->shapeCanvas.tiedEndpoints = false;
    d->onPreview (g);
    auto p = s.note (s.id).pitchPoints;
    // Points 1 and 2 are replaced by the four curve points, which with point 0 in front makes
    // five.
    ASSERT_EQ (p.size(), 1 + g.size());
    EXPECT_EQ (p.front(), pts.front());
    for (size_t i = 0; i < g.size(); ++i)
        EXPECT_EQ (p[i + 1], g[i]) << i;

    // The same curve again, now tied. Each preview is built from the saved points, not from the
    // one before, so the untied ends written above must be gone.
    d->shapeCanvas.tiedEndpoints = true;
    d->onPreview (g);
    p = s.note (s.id).pitchPoints;
    ASSERT_EQ (p.size(), 5u); // point 0, the kept start, two inner curve points, the kept end
    EXPECT_DOUBLE_EQ (p[1].value, 2.0);
    EXPECT_DOUBLE_EQ (p[1].handleOutX, 0.02);
    EXPECT_DOUBLE_EQ (p[1].handleOutY, 0.5);
    // The start point now takes its outgoing handle from the curve while its incoming side still
    // belongs to the segment before it, so the two can no longer move as one.
    EXPECT_TRUE (p[1].handlesBroken);
    EXPECT_EQ (p[2], g[1]);
    EXPECT_EQ (p[3], g[2]);
    EXPECT_DOUBLE_EQ (p[4].handleInX, -0.03);
    EXPECT_DOUBLE_EQ (p[4].handleInY, 0.25);
    // The automatic end has been given a real value by the preview, so its flag is cleared in the
    // note; the value is also kept in the edit target's autoEndValue.
    EXPECT_FALSE (p[4].autoEndPoint);
    EXPECT_DOUBLE_EQ (p[4].value, evaluatePitchPoints (g, 1.0));
    EXPECT_DOUBLE_EQ (s.rig->getState().lfoEditTarget.autoEndValue, evaluatePitchPoints (g, 1.0));
    d->onCancel();
}

TEST (LfoEditing, SameSpeedScalesCyclesByLengthAndSameCyclesGivesEveryNoteTheDialogs)
{
    struct Row
    {
        bool matchSpeed;
        int anchor;
        // expectLong is the cycle count the four-beat note should get when the two-beat note is
        // given `cycles`.
        double cycles, expectLong;
    };
    // The long note is twice the edited range's beats (4 against 2).
    const std::vector<Row> rows { { true, 0, 2.6, 5.2 }, { true, 2, 2.6, 5.0 }, { false, 0, 2.6, 2.6 }, { true, 2, 0.2, 1.0 } };
    auto& settings = AppSettings::instance();
    // AppSettings is one shared instance, so the value found here is put back after the rows for
    // the tests that run later.
    const bool kept = settings.lfoMatchSpeed;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << row.matchSpeed << " " << row.anchor << " " << row.cycles);
        settings.lfoMatchSpeed = row.matchSpeed;
        LfoSketch s;
        s.rig->getState().selection.noteIds = { s.id, s.longId, s.bareId };
        s.rig->openLfoOnPointRange (s.id, 0, 2);
        auto* d = s.dialog();
        ASSERT_NE (d, nullptr);
        EXPECT_TRUE (d->multiNote);
        // Set before the cycles change, so the preview it triggers and the Apply after it both
        // work with the row's anchor.
        d->speedAnchor = row.anchor;
        s.changeCycles (row.cycles);
        EXPECT_EQ (s.rig->getNotePass().overlays.lfoPreviewByNote.count (s.longId), 1u) << "the other notes' previews";
        juce::Component::SafePointer<LFODialog> open (s.dialog());
        open->onApply();
        s.settle (open);
        const auto longNote = s.note (s.longId);
        ASSERT_EQ (longNote.pitchLfos.size(), 1u);
        EXPECT_NEAR (longNote.pitchLfos.front().cycles, row.expectLong, 1e-9);
        const auto bare = s.note (s.bareId);
        ASSERT_GE (bare.pitchPoints.size(), 2u) << "a note without points gets end points";
        ASSERT_EQ (bare.pitchLfos.size(), 1u);
        EXPECT_DOUBLE_EQ (bare.pitchLfos.front().startTime, 0.0);
        // The bare note had no points to give a range, so its LFO covers the whole note between
        // the two end points made for it.
        EXPECT_DOUBLE_EQ (bare.pitchLfos.front().endTime, 1.0);
        EXPECT_TRUE (s.rig->getState().selection.empty());
        EXPECT_TRUE (s.rig->getState().lastLfo.present);
    }
    settings.lfoMatchSpeed = kept;
    // The ranges' limits: 0.1 and 1000 cycles, and whole cycles of at least 1 with BOTH.
    EXPECT_DOUBLE_EQ (lfoCyclesForBeats (2.0, 0.01, 0), 0.1);
    EXPECT_DOUBLE_EQ (lfoCyclesForBeats (100.0, 50.0, 1), 1000.0);
    EXPECT_DOUBLE_EQ (lfoCyclesForBeats (2.0, 0.1, 2), 1.0);
    EXPECT_DOUBLE_EQ (lfoCyclesForBeats (2.0, 1.25, 2), 3.0) << "halves away from zero";
}

TEST (LfoEditing, ApplyCoversTheExtraRunsSkippingAnOverlapAndBakeIgnoresThem)
{
    for (const bool bake : { false, true })
    {
        SCOPED_TRACE (bake);
        LfoSketch s;
        s.rig.sequence.setPitchPoints (s.id, { pt (0.0, 0.0), pt (0.2, 1.0), pt (0.4, 0.0), pt (0.6, 1.0), pt (0.8, 0.0), pt (1.0, 1.0) });
        s.rig->resyncFromSequence();
        // The runs are 0.0 to 0.2, 0.4 to 0.6 and 0.8 to 1.0. The list is filled before the
        // opening, which reads it. The opened run {0, 1} is in it too, yet must get one LFO and
        // not two.
        s.rig->getState().lfoEditTarget.extraRanges = { { 0, 1 }, { 2, 3 }, { 4, 5 } };
        s.rig->openLfoOnPointRange (s.id, 0, 1);
        ASSERT_NE (s.dialog(), nullptr);
        // Only one note is involved: further runs on the same note are enough to turn this flag
        // on.
        EXPECT_TRUE (s.dialog()->multiNote);
        juce::Component::SafePointer<LFODialog> open (s.dialog());
        if (bake)
            open->onBake();
        else
            open->onApply();
        s.settle (open);
        const auto n = s.note (s.id);
        if (bake)
        {
            EXPECT_TRUE (n.pitchLfos.empty());
            // The second run goes from 0.4 to 0.6 and has no points between its ends. A baked
            // curve would have put some there; the small margin leaves the two end points
            // themselves out of the check.
            for (const auto& p : n.pitchPoints)
                EXPECT_FALSE (p.time > 0.4 + 1e-9 && p.time < 0.6 - 1e-9) << "only the first run was baked";
        }
        else
        {
            ASSERT_EQ (n.pitchLfos.size(), 3u);
            EXPECT_NEAR (n.pitchLfos[1].startTime, 0.4, 1e-9);
            EXPECT_NEAR (n.pitchLfos[2].endTime, 1.0, 1e-9);
        }
    }
    // A run lying over an LFO already on the note is skipped.
    LfoSketch s;
    s.rig.sequence.setPitchPoints (s.id, { pt (0.0, 0.0), pt (0.3, 1.0), pt (0.6, 0.0), pt (1.0, 1.0) });
    s.rig->resyncFromSequence();
    // This LFO lies inside the run {2, 3}, which goes from 0.6 to 1.0, and away from the opened
    // run from 0.0 to 0.3. Only the opened run may therefore get a new record, added after the old
    // one.
    s.addLfo (s.id, 0.65, 0.9, -1, -1);
    s.rig->getState().lfoEditTarget.extraRanges = { { 0, 1 }, { 2, 3 } };
    s.rig->openLfoOnPointRange (s.id, 0, 1);
    juce::Component::SafePointer<LFODialog> open (s.dialog());
    open->onApply();
    s.settle (open);
    const auto n = s.note (s.id);
    ASSERT_EQ (n.pitchLfos.size(), 2u);
    EXPECT_NEAR (n.pitchLfos[0].startTime, 0.65, 1e-9) << "the old LFO stays";
    EXPECT_NEAR (n.pitchLfos[1].startTime, 0.0, 1e-9);
}

TEST (LfoEditing, ANoteDeletedWhileOpenChangesNothingAndIsNotRemembered)
{
    for (const int which : { 0, 1, 2 })
    {
        SCOPED_TRACE (which);
        LfoSketch s;
        // A copy on purpose: further down the same call is bound as a reference to see the current
        // values. The defaults are not part of the sketch, so they may hold something from an
        // earlier test, and the check is for no change instead of for an unset state.
        const auto remembered = lastLfoDefaults();
        s.rig->openLfoOnPointRange (s.id, 0, 2);
        s.changeCycles (5.0);
        // Removed behind the dialog's back. From here on the edit's note id leads nowhere, and
        // previews, Apply, Bake and Cancel all have to cope with that.
        s.rig.sequence.removeNote (s.id);
        const auto gone = s.serialised();
        s.changeCycles (6.0);
        EXPECT_EQ (s.serialised(), gone);
        juce::Component::SafePointer<LFODialog> open (s.dialog());
        if (which == 0)
            open->onApply();
        else if (which == 1)
            open->onBake();
        else
            open->onCancel();
        EXPECT_EQ (s.dialog(), nullptr);
        s.settle (open);
        // Cancel in particular must not put the saved points, or the note, back.
        EXPECT_EQ (s.serialised(), gone);
        const auto& now = lastLfoDefaults();
        EXPECT_EQ (now.isSet, remembered.isSet);
        EXPECT_EQ (now.cyclesPerBeat, remembered.cyclesPerBeat);
        EXPECT_EQ (now.shape, remembered.shape);
    }
}

TEST (LfoEditing, APreviewAfterTheEditEndedIsDropped)
{
    LfoSketch s;
    s.rig->openLfoOnPointRange (s.id, 0, 2);
    auto* d = s.dialog();
    // The callback is copied out because the dialog is on its way to deletion after Cancel. It
    // stands for a preview that arrives late.
    auto preview = d->onPreview;
    d->onCancel();
    const auto after = s.serialised();
    // Tried by both routes, the dialog's callback and the roll's own method. The value 5.0 occurs
    // nowhere in the note, so a write that got through would change the text.
    preview ({ pt (0.0, 5.0), pt (1.0, 5.0) });
    s.rig->previewLfoEdit ({ pt (0.0, 5.0), pt (1.0, 5.0) });
    EXPECT_EQ (s.serialised(), after);
}

TEST (LfoEditing, ASecondOpeningASwitchAndTheRollsEndEachRestoreTheOpenEdit)
{
    struct Row
    {
        const char* name;
        std::function<void (LfoSketch&)> interrupt;
    };
    // Declared before the sketches so that it outlives the rolls: the pattern switch leaves a roll
    // showing this sequence until its sketch is destroyed.
    NoteSequence other;
    const std::vector<Row> rows {
        { "second opening", [] (LfoSketch& s) { s.rig->openLfoOnPointRange (s.longId, 0, 1); } },
        { "pattern switch", [&other] (LfoSketch& s) { s.rig->setNoteSequence (&other, 0.0); } },
        { "roll destroyed", [] (LfoSketch& s) { s.rig.roll.reset(); } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        LfoSketch s;
        s.addLfo (s.id, 0.0, 1.0, 0, 2);
        const auto before = s.serialised();
        // The note alone is kept as well as the text, because a second opening writes its own
        // preview into the long note and the text then differs rightly.
        const auto firstBefore = s.note (s.id);
        const int depth = s.undoDepth();
        s.rig->openLfoOnPointRange (s.id, 0, 2);
        s.changeCycles (7.0);
        ASSERT_NE (s.serialised(), before);
        juce::Component::SafePointer<LFODialog> first (s.dialog());
        row.interrupt (s);
        // The closed dialog waits for its deletion: a refresh of it then reaches nothing. With its
        // roll gone it went too, so nothing is left to call back.
        if (juce::String (row.name) == "roll destroyed")
        {
            // The roll owns the dialog, so destroying the roll deletes it immediately instead of
            // by a posted message.
            EXPECT_EQ (first, nullptr);
        }
        else
        {
            ASSERT_NE (first, nullptr);
            // This runs between the close and the posted deletion, the one stretch in which a
            // closed dialog still exists and could write into the edit that followed it.
            first->updateRateLabels();
        }
        EXPECT_EQ (s.note (s.id), firstBefore) << "points and the edited LFO's curve are back";
        if (juce::String (row.name) != "second opening") // that one previews on its own note
        {
            EXPECT_EQ (s.serialised(), before);
        }
        EXPECT_EQ (s.undoDepth(), depth);
        // Lets the message loop run for a moment so that the posted deletion is carried out before
        // the sketch goes.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        // The roll is tested first because dialog() goes through it. After a second opening there
        // is still an edit open on the long note, and it is closed here.
        if (s.rig.roll != nullptr && s.dialog() != nullptr)
            s.dialog()->onCancel();
    }
}

TEST (LfoEditing, TheLinkAndTheNoteEndKeepTheRangeOnItsBeats)
{
    LfoSketch s;
    s.rig->openLfoOnPointRange (s.id, 1, 2);
    auto* link = s.rig->getLfoDialogLink();
    ASSERT_NE (link, nullptr);
    EXPECT_TRUE (link->isOpenOn (s.id));
    EXPECT_FALSE (link->isOpenOn (s.longId));
    EXPECT_EQ (link->firstPoint(), 1);
    EXPECT_EQ (link->lastPoint(), 2);

    // A drag of the range's first point to (0.4, 1.5), as the pitch-point drag reports it.
    auto saved = link->originalPoints();
    saved[1].time = 0.4;
    saved[1].value = 1.5;
    link->originalPoints() = saved;
    link->setBaseCurve (saved);
    // The drag changes three things in turn: the saved points that Cancel returns to, the base
    // curve the LFO rides on, and the dialog's span. Leaving one out would let them describe
    // different ranges.
    link->setRangeEndPoints (0.4, 1.5, 1.0, 0.0);
    auto* d = s.dialog();
    EXPECT_DOUBLE_EQ (d->spanStart, 0.4);
    EXPECT_DOUBLE_EQ (d->spanStartValue, 1.5);
    EXPECT_NEAR (s.note (s.id).pitchPoints[1].time, 0.4, 1e-12) << "the preview follows";

    // The note doubled in length: the range keeps its beats, the span halves as a fraction.
    s.rig->rescaleLfoEditToNoteLength (s.id, 4.0);
    EXPECT_DOUBLE_EQ (d->spanStart, 0.2);
    EXPECT_DOUBLE_EQ (d->spanEnd, 0.5);
    EXPECT_DOUBLE_EQ (d->noteBeats, 4.0);
    EXPECT_DOUBLE_EQ (s.rig->getState().lfoEditTarget.savedPoints[2].time, 0.5);
    d->onCancel();
    EXPECT_EQ (s.rig->getLfoDialogLink(), nullptr);
}

TEST (LfoEditing, CtrlLOpensOnTheRunsOfSelectedPointsAndTheDialogLiesInTheRoll)
{
    LfoSketch s;
    // Two neighbouring selected points form one run, so the dialog opens on points 1 to 2 and not
    // on the whole note.
    s.rig->getMouse().selectedPoints = { { s.id, 1 }, { s.id, 2 } };
    s.rig->getState().selection.primaryNoteId = s.id;
    EXPECT_TRUE (s.rig.key (juce::KeyPress ('l', juce::ModifierKeys::ctrlModifier, 0)));
    auto* d = s.dialog();
    ASSERT_NE (d, nullptr);
    EXPECT_EQ (s.rig->getState().lfoEditTarget.firstPoint, 1);
    EXPECT_EQ (s.rig->getState().lfoEditTarget.lastPoint, 2);
    const auto b = d->getBounds();
    // The dialog sits at the lower right, 20 from the right edge and 70 from the bottom. In a roll
    // too small for that, the left and top limits of 10 and 30 win.
    EXPECT_EQ (b.getX(), std::max (10, s.rig->getWidth() - LFODialog::getPreferredWidth() - 20));
    EXPECT_EQ (b.getY(), std::max (30, s.rig->getHeight() - LFODialog::getPreferredHeight() - 70));
    EXPECT_TRUE (s.rig->getNotePass().overlays.lfoDialogOpen);
    EXPECT_EQ (s.rig->getNotePass().overlays.lfoDialogNoteId, s.id);
    // The edit guard holds other edits off meanwhile; Esc at the roll cancels the dialog.
    EXPECT_TRUE (s.rig.key (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (s.dialog(), nullptr);
    EXPECT_FALSE (s.rig->getNotePass().overlays.lfoDialogOpen);
}

//==================================================================================================
// The LFO Generator in the rules every note tool dialog shares, opened with Ctrl+L on the primary
// note of the selection (a note without a curve, given end points for the edit).
#include "ToolDialogSuite.h"

namespace toolsuite
{
namespace
{
LFODialog* lfoOf (DialogSketch& s) { return s.rig->getLfoDialog(); }

// Describes the LFO dialog to the shared suite as a set of callbacks, so the suite can open,
// change and apply it without knowing its type.
DialogRow lfoRow()
{
    DialogRow row;
    row.name = "lfo";
    row.open = [] (DialogSketch& s) { EXPECT_TRUE (s.rig.key (juce::KeyPress ('l', juce::ModifierKeys::ctrlModifier, 0))); };
    row.dialog = [] (DialogSketch& s) -> juce::Component* { return lfoOf (s); };
    row.change = [] (DialogSketch& s, int step)
    {
        // The suite's step indexes this table, so it must stay within 0 to 2. The values differ
        // from one another because the slider reports only a real change.
        static constexpr double cycles[] = { 3.0, 5.0, 7.0 };
        lfoOf (s)->cyclesSlider.setValue (cycles[step], juce::sendNotificationSync);
    };
    // Goes through the button's own click handler, unlike the tests above, which call onApply
    // directly.
    row.apply = [] (DialogSketch& s) { lfoOf (s)->applyButton.onClick(); };
    row.takesKeys = false;
    // What Apply leaves is not the last preview: the previewed points are taken out of the note
    // again and the curve moves into the record.
    row.commitIsLastPreview = false;
    return row;
}
} // namespace

INSTANTIATE_TEST_SUITE_P (Lfo, ToolDialogSuite, ::testing::Values (lfoRow()),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace toolsuite

// The repeat puts the last applied LFO on every selected note in one undo step, its cycles whole.
TEST (LfoEditing, RepeatingTheLastLfoPutsWholeCyclesOnEverySelectedNote)
{
    LfoSketch s;
    s.rig->openLfoOnPointRange (s.id, 0, 2);
    s.changeCycles (2.6);
    juce::Component::SafePointer<LFODialog> open (s.dialog());
    open->onApply();
    s.settle (open);
    ASSERT_TRUE (s.rig->getState().lastLfo.present);
    // Zero here means that no speed was remembered, so the repeat works from the cycle count. The
    // checks below depend on it: 2.6 rounds to 3 on both notes, whereas at 1.3 cycles per beat the
    // four-beat note would get 5.
    EXPECT_DOUBLE_EQ (s.rig->getState().lastLfo.cyclesPerBeat, 0.0);

    s.rig->getState().selection.noteIds = { s.longId, s.bareId };
    const int depth = s.undoDepth();
    const auto before = s.serialised();
    // Plain L without a modifier repeats the last LFO and opens no dialog; with Ctrl the same key
    // opens one.
    EXPECT_TRUE (s.rig.key (juce::KeyPress ('l', 0, 0)));
    EXPECT_EQ (s.undoDepth(), depth + 1);
    for (const int id : { s.longId, s.bareId })
    {
        const auto n = s.note (id);
        ASSERT_EQ (n.pitchLfos.size(), 1u) << id;
        EXPECT_DOUBLE_EQ (n.pitchLfos.front().cycles, 3.0);
        EXPECT_FALSE (n.pitchLfos.front().generatedPoints.empty());
    }
    EXPECT_GE (s.note (s.bareId).pitchPoints.size(), 2u) << "end points first";
    s.rig.sequence.undo();
    // The end points given to the bare note belong to the same step, so one undo takes them away
    // along with both records.
    EXPECT_EQ (s.serialised(), before);
}

//==================================================================================================
#include "pianoroll/lfo/LfoLanes.h"

// Lane values show as -6..+6 in the dialog and come back clamped.
TEST (LfoLanes, ValuesMapBetweenTheLaneAndTheDialog)
{
    // The middle of the lane, 0.5, shows as 0, and the full range is 12 wide: (0.75 - 0.5) x 12 =
    // 3. Going back, 7 / 12 + 0.5 is above 1 and is cut to 1, and -6 gives exactly 0.
    EXPECT_DOUBLE_EQ (laneToDialogValue (0.75), 3.0);
    EXPECT_DOUBLE_EQ (dialogToLaneValue (7.0), 1.0);
    EXPECT_DOUBLE_EQ (dialogToLaneValue (-6.0), 0.0);
    PitchPoint p = pt (0.5, 0.0);
    p.handleOutX = 0.1;
    p.handleOutY = 1.2;
    p.autoEndPoint = true;
    // Time 0.5 on a span from 2 to 4 becomes 2 + 0.5 x 2 = 3. Handles are distances, so they are
    // scaled without the offset: 0.1 x 2 = 0.2 across and 1.2 / 12 = 0.1 up.
    const auto q = dialogPointToLane (p, true, 2.0, 4.0);
    EXPECT_DOUBLE_EQ (q.time, 3.0);
    EXPECT_DOUBLE_EQ (q.value, 0.5);
    EXPECT_DOUBLE_EQ (q.handleOutX, 0.2);
    EXPECT_DOUBLE_EQ (q.handleOutY, 0.1);
    EXPECT_FALSE (q.autoEndPoint);
}

// A pressure lane: previews replace the range, Cancel gives the lane back with no undo step, Apply
// is one step that replaces an overlapping pressure LFO and one undo restores the lane.
TEST (LfoLanes, PressureLaneCancelRestoresAndApplyIsOneUndoStep)
{
    for (const bool apply : { false, true })
    {
        SCOPED_TRACE (apply);
        LfoSketch s;
        s.rig.sequence.setPressurePoints (s.id, { pt (0.0, 0.2), pt (0.5, 0.75), pt (1.0, 0.4) });
        ExprLfo old;
        old.lane = 0;
        // The span overlaps the whole-lane range opened below without matching it, so the record
        // is one to be replaced by Apply, not one to be edited.
        old.startTime = 0.4;
        old.endTime = 0.9;
        s.rig.sequence.addExprLfo (s.id, old);
        const auto before = s.serialised();
        const int depth = s.undoDepth();
        // Lane numbers differ between the two interfaces: pressure is 1 in this call but 0 in
        // ExprLfo::lane.
        s.rig->openLfoOnExpressionLane (s.id, 1, 0, 2);
        auto* d = s.dialog();
        ASSERT_NE (d, nullptr);
        EXPECT_DOUBLE_EQ (d->spanStartValue, laneToDialogValue (0.2));
        // On a lane these callbacks stay empty, so calling them here would throw; only Apply and
        // Cancel may be used.
        EXPECT_FALSE (d->onBake) << "Bake and Delete do nothing on lanes";
        EXPECT_FALSE (d->onDelete);
        EXPECT_FALSE (d->bakeButton.isVisible());
        EXPECT_FALSE (d->deleteButton.isVisible());
        EXPECT_GT (d->applyButton.getWidth(), 0);
        // Closer together than one button's width means that Cancel has moved up beside Apply
        // instead of keeping its place past a hidden button.
        EXPECT_LT (d->cancelButton.getX() - d->applyButton.getRight(), d->applyButton.getWidth()) << "no gap where Bake was";
        s.changeCycles (5.0);
        EXPECT_GT (s.note (s.id).pressurePoints.size(), 3u) << "the preview is in the lane";
        juce::Component::SafePointer<LFODialog> open (d);
        if (apply)
            open->onApply();
        else
            open->onCancel();
        s.settle (open);
        if (!apply)
        {
            EXPECT_EQ (s.serialised(), before);
            EXPECT_EQ (s.undoDepth(), depth);
            continue;
        }
        EXPECT_EQ (s.undoDepth(), depth + 1);
        const auto n = s.note (s.id);
        ASSERT_EQ (n.exprLfos.size(), 1u) << "the overlapping pressure LFO is replaced";
        EXPECT_DOUBLE_EQ (n.exprLfos.front().cycles, 5.0);
        EXPECT_FALSE (n.exprLfos.front().generatedPoints.empty());
        // The preview had grown the lane beyond three points. Apply puts the drawn points back and
        // leaves the curve in the record, as it does for pitch.
        EXPECT_EQ (n.pressurePoints.size(), 3u);
        s.rig.sequence.undo();
        EXPECT_EQ (s.serialised(), before);
    }
}

// A CC range opens only from 0.01 beat; Apply keeps the lane's older record beside the new one.
TEST (LfoLanes, CcLaneRangeAndApplyKeepsTheOlderRecord)
{
    LfoSketch s;
    const int lane = s.rig.sequence.addCCLane (1, "Mod", 0);
    // CC points are timed in beats, not in fractions of a note. The first three are 0.005 beat
    // apart to lie on both sides of the shortest range that opens.
    s.rig.sequence.setCCLanePoints (lane, { pt (1.0, 0.5), pt (1.005, 0.5), pt (1.01, 0.6), pt (3.0, 0.2) });
    s.rig.sequence.editCCLane (lane, [] (CCAutomationLane& l) { CCLaneLfo r; r.startTime = 1.0; r.endTime = 3.0; r.startAnchor = 0; r.endAnchor = 3; l.lfos.push_back (r); });
    const auto lanesBefore = s.rig.sequence.getCCLanes();
    s.rig->resyncFromSequence();
    s.rig->openLfoOnCcLane (lane, 0, 1);
    EXPECT_EQ (s.dialog(), nullptr) << "0.005 beat opens nothing";
    s.rig->openLfoOnCcLane (lane, 0, 2);
    ASSERT_NE (s.dialog(), nullptr) << "0.01 beat opens";
    s.changeCycles (6.0);
    s.dialog()->onCancel();
    EXPECT_EQ (s.rig.sequence.getCCLanes(), lanesBefore) << "Cancel gives the lane back, its records too";
    const int depth = s.undoDepth();
    // Points 0 to 3 cover exactly the span of the record already there. On a pressure lane an
    // overlapping LFO is replaced; a CC lane keeps both.
    s.rig->openLfoOnCcLane (lane, 0, 3);
    ASSERT_NE (s.dialog(), nullptr);
    s.changeCycles (4.0);
    juce::Component::SafePointer<LFODialog> open (s.dialog());
    open->onApply();
    s.settle (open);
    EXPECT_EQ (s.undoDepth(), depth + 1);
    const auto lanes = s.rig.sequence.getCCLanes();
    ASSERT_EQ (lanes.size(), 1u);
    ASSERT_EQ (lanes.front().lfos.size(), 2u);
    EXPECT_DOUBLE_EQ (lanes.front().lfos.back().startTime, 1.0);
    EXPECT_DOUBLE_EQ (lanes.front().lfos.back().endTime, 3.0);
    // Both records run from 1.0 to 3.0, so the times do not tell them apart. The curve does: the
    // older one was added without any.
    EXPECT_FALSE (lanes.front().lfos.back().generatedPoints.empty());
    EXPECT_EQ (lanes.front().points.size(), 4u);
}

//==================================================================================================
namespace
{
// A pressure lane of three points with a pressure LFO over all of it and a pan LFO after it, and a
// CC lane of three points with two records; both pressure and CC records carry generated curves.
struct LaneLfoSketch : LfoSketch
{
    int cc = -1;
    LaneLfoSketch()
    {
        rig.sequence.setPressurePoints (id, { pt (0.0, 0.2), pt (0.5, 0.75), pt (1.0, 0.4) });
        ExprLfo pressure;
        pressure.lane = 0;
        pressure.startTime = 0.0;
        pressure.endTime = 1.0;
        pressure.startAnchor = 0;
        pressure.endAnchor = 2;
        pressure.cycles = 3.0;
        pressure.shapePoints = lfoShapeSine();
        // Written by hand instead of generated, so the bake tests can compare the lane with known
        // points.
        pressure.generatedPoints = { pt (0.0, 0.2), pt (0.25, 0.9), pt (0.5, 0.1), pt (0.75, 0.9), pt (1.0, 0.4) };
        rig.sequence.addExprLfo (id, pressure);
        // A record with no curve, listed after the pressure one. It serves the bake that only
        // removes a record, and its place in the list shows where a cancelled edit puts the other
        // one back.
        ExprLfo pan;
        pan.lane = 2;
        rig.sequence.addExprLfo (id, pan);

        cc = rig.sequence.addCCLane (1, "Mod", 0);
        rig.sequence.setCCLanePoints (cc, { pt (1.0, 0.5), pt (2.0, 0.6), pt (3.0, 0.2), pt (4.0, 0.3) });
        rig.sequence.editCCLane (cc, [] (CCAutomationLane& l) {
            CCLaneLfo a;
            a.startTime = 1.0;
            a.endTime = 3.0;
            a.startAnchor = 0;
            a.endAnchor = 2;
            a.cycles = 3.0;
            a.shapePoints = lfoShapeSine();
            a.generatedPoints = { pt (1.0, 0.5), pt (1.5, 0.9), pt (2.5, 0.1), pt (3.0, 0.2) };
            // The second CC record starts where the first ends and has no curve either, so each
            // kind of lane offers one record with a curve and one without.
            CCLaneLfo b;
            b.startTime = 3.0;
            b.endTime = 4.0;
            b.startAnchor = 2;
            b.endAnchor = 3;
            l.lfos = { a, b };
        });
        rig->resyncFromSequence();
    }

    // A copy like note(), with the same condition that the lane exists.
    CCAutomationLane ccLane() { return *rig.sequence.findCCLane (cc); }
    // The whole sketch, notes and CC lanes, as text.
    juce::String everything()
    {
        const auto lanes = rig.sequence.getCCLanes();
        auto xml = ccLanesSectionToXml ({ lanes.begin(), lanes.end() });
        // Notes and CC lanes are joined so that one comparison also catches an edit that touches
        // the wrong kind of lane.
        return serialised() + "\n" + (xml != nullptr ? xml->toString() : juce::String());
    }
};
} // namespace

// Edit on a lane's LFO takes the record out while the dialog is open (loaded into it): Cancel, a
// pattern switch or the roll's end gives it back as the last of its list, and Apply replaces it in
// one undo step that one undo takes back to the old record.
TEST (LfoLanes, EditOfALaneLfoThenCancelApplyOrAnEndWithoutAnswer)
{
    NoteSequence other;
    const std::vector<std::pair<const char*, std::function<void (LaneLfoSketch&)>>> endings {
        { "cancel", [] (LaneLfoSketch& s) { s.dialog()->onCancel(); } },
        { "apply", [] (LaneLfoSketch& s) { s.dialog()->onApply(); } },
        { "pattern switch", [&other] (LaneLfoSketch& s) { s.rig->setNoteSequence (&other, 0.0); } },
        { "roll destroyed", [] (LaneLfoSketch& s) { s.rig.roll.reset(); } },
    };
    for (const bool ccLane : { false, true })
        for (const auto& [name, end] : endings)
        {
            SCOPED_TRACE (juce::String (ccLane ? "CC lane, " : "pressure lane, ") + name);
            LaneLfoSketch s;
            const auto before = s.everything();
            const int depth = s.undoDepth();
            const auto noteBefore = s.note (s.id);
            const auto laneBefore = s.ccLane();
            if (ccLane)
                s.rig->applyCcLaneLfoMenu (s.cc, 0, 1);
            else
                s.rig->applyExpressionLfoMenu (s.id, 0, 1);
            ASSERT_NE (s.dialog(), nullptr);
            // A reference into the roll's state, to be read only before the ending runs, since one
            // of the endings destroys the roll.
            const auto& e = s.rig->getState().laneLfoEdit;
            EXPECT_EQ (e.isCcLane, ccLane);
            EXPECT_EQ (e.firstPoint, 0);
            EXPECT_EQ (e.lastPoint, 2);
            EXPECT_DOUBLE_EQ (s.dialog()->cyclesSlider.getValue(), 3.0) << "the record is loaded";
            EXPECT_EQ (ccLane ? s.ccLane().lfos.size() : s.note (s.id).exprLfos.size(), 1u) << "the record is out meanwhile";
            s.changeCycles (5.0);
            juce::Component::SafePointer<LFODialog> open (s.dialog());
            end (s);
            // A dialog destroyed with its roll is gone already, and the pattern switch is checked
            // without waiting for its deletion.
            if (s.rig.roll != nullptr && juce::String (name) != "pattern switch")
                s.settle (open);

            const auto note = s.note (s.id);
            const auto lane = s.ccLane();
            if (juce::String (name) == "apply")
            {
                EXPECT_EQ (s.undoDepth(), depth + 1);
                ASSERT_EQ (ccLane ? lane.lfos.size() : note.exprLfos.size(), 2u);
                EXPECT_DOUBLE_EQ (ccLane ? lane.lfos.back().cycles : note.exprLfos.back().cycles, 5.0) << "the new record";
                EXPECT_EQ (note.pressurePoints, noteBefore.pressurePoints);
                EXPECT_EQ (lane.points, laneBefore.points);
                s.rig.sequence.undo();
                // The undo step was taken with the record still in its first place, so undo
                // restores the order too. The other endings give the record back at the end of the
                // list.
                EXPECT_EQ (s.everything(), before) << "one undo gives the old record back where it was";
                continue;
            }
            EXPECT_EQ (s.undoDepth(), depth);
            EXPECT_EQ (note.pressurePoints, noteBefore.pressurePoints);
            EXPECT_EQ (lane.points, laneBefore.points);
            if (ccLane)
            {
                ASSERT_EQ (lane.lfos.size(), 2u);
                // The list went from {first, second} to {second, first}. The text would therefore
                // differ from the opening one, which is why records and points are compared one by
                // one here.
                EXPECT_EQ (lane.lfos.back(), laneBefore.lfos.front()) << "back as the last record";
                EXPECT_EQ (lane.lfos.front(), laneBefore.lfos.back());
                EXPECT_EQ (note.exprLfos, noteBefore.exprLfos);
            }
            else
            {
                ASSERT_EQ (note.exprLfos.size(), 2u);
                EXPECT_EQ (note.exprLfos.back(), noteBefore.exprLfos.front()) << "back as the last record";
                EXPECT_EQ (note.exprLfos.front(), noteBefore.exprLfos.back());
                EXPECT_EQ (lane.lfos, laneBefore.lfos);
            }
        }
}

// Bake turns a lane's LFO into plain points (outside its span kept, 0.0001 clear) in one undo step;
// a record without a curve only goes, in a step of its own; Delete is one step on each kind.
TEST (LfoLanes, BakeAndDeleteFromTheMenusByItemId)
{
    {
        LaneLfoSketch s;
        const auto before = s.everything();
        const int depth = s.undoDepth();
        const auto curve = s.note (s.id).exprLfos.front().generatedPoints;
        s.rig->applyExpressionLfoMenu (s.id, 0, 2);
        EXPECT_EQ (s.undoDepth(), depth + 1);
        const auto n = s.note (s.id);
        // The span runs from 0 to 1, so no drawn point lies clear of it and the lane becomes
        // exactly the curve.
        EXPECT_EQ (n.pressurePoints, curve) << "the span covers the whole lane";
        ASSERT_EQ (n.exprLfos.size(), 1u);
        EXPECT_EQ (n.exprLfos.front().lane, 2);
        s.rig.sequence.undo();
        EXPECT_EQ (s.everything(), before);
    }
    {
        LaneLfoSketch s;
        const auto lane = s.ccLane();
        const int depth = s.undoDepth();
        const auto before = s.everything();
        s.rig->applyCcLaneLfoMenu (s.cc, 1, 2);
        EXPECT_EQ (s.undoDepth(), depth + 1) << "no curve: the record only goes, as a step of its own";
        EXPECT_EQ (s.ccLane().points, lane.points);
        ASSERT_EQ (s.ccLane().lfos.size(), 1u);
        s.rig.sequence.undo();
        EXPECT_EQ (s.everything(), before) << "undo brings the record back and nothing else";
        // The later record goes first, so index 0 still means the record with the curve in the
        // call after it.
        s.rig->applyCcLaneLfoMenu (s.cc, 1, 2);
        s.rig->applyCcLaneLfoMenu (s.cc, 0, 2);
        EXPECT_EQ (s.undoDepth(), depth + 2);
        // The first record spans beats 1 to 3. The drawn points at 1, 2 and 3 give way to its four
        // curve points, and only the one at beat 4 stays.
        auto expected = lane.lfos.front().generatedPoints;
        expected.push_back (lane.points.back()); // beat 4 lies past the span's end
        EXPECT_EQ (s.ccLane().points, expected);
        EXPECT_TRUE (s.ccLane().lfos.empty());
    }
    {
        LaneLfoSketch s;
        s.addLfo (s.id, 0.0, 1.0, 0, 2);
        // Three deletions, one for each kind of LFO, so the depth has to grow by exactly three.
        // Each index picks one record, and the checks below look at the one that must remain.
        const int depth = s.undoDepth();
        s.rig->applyExpressionLfoMenu (s.id, 1, 3);
        s.rig->applyCcLaneLfoMenu (s.cc, 0, 3);
        s.rig->applyPitchLfoMenu (s.id, 0, 3);
        EXPECT_EQ (s.undoDepth(), depth + 3);
        const auto n = s.note (s.id);
        ASSERT_EQ (n.exprLfos.size(), 1u);
        EXPECT_EQ (n.exprLfos.front().lane, 0);
        EXPECT_TRUE (n.pitchLfos.empty());
        ASSERT_EQ (s.ccLane().lfos.size(), 1u);
        EXPECT_DOUBLE_EQ (s.ccLane().lfos.front().startTime, 3.0);
    }
    {
        LaneLfoSketch s;
        s.addLfo (s.id, 0.0, 1.0, 0, 2);
        const auto curve = s.note (s.id).pitchLfos.front().generatedPoints;
        const int depth = s.undoDepth();
        s.rig->applyPitchLfoMenu (s.id, 0, 2);
        EXPECT_EQ (s.undoDepth(), depth + 1);
        EXPECT_TRUE (s.note (s.id).pitchLfos.empty());
        EXPECT_GT (s.note (s.id).pitchPoints.size(), 3u) << "the curve became the note's points";
    }
}

// Bake: lane points clear of the span by more than 0.0001 stay, the curve replaces the rest, the
// record goes, one undo step; an LFO without a curve also goes as one undo step.
TEST (LfoLanes, BakingAnExpressionLfoKeepsOnlyThePointsClearOfItsSpan)
{
    LaneLfoSketch s;
    // The span is 0.3 to 0.7. A point 0.0002 outside either end stays, one only 0.00005 outside is
    // treated as lying on the end and goes, and so does the one at 0.5. Otherwise the lane would
    // hold two points almost on top of each other at the seam.
    s.rig.sequence.setSlidePoints (s.id, { pt (0.0, 0.5), pt (0.3 - 0.0002, 0.6), pt (0.3 - 0.00005, 0.7), pt (0.5, 0.2),
                                           pt (0.7 + 0.00005, 0.3), pt (0.7 + 0.0002, 0.4) });
    ExprLfo slide;
    slide.lane = 1;
    slide.startTime = 0.3;
    slide.endTime = 0.7;
    slide.generatedPoints = { pt (0.3, 0.1), pt (0.5, 0.9), pt (0.7, 0.1) };
    s.rig.sequence.addExprLfo (s.id, slide);
    s.rig->resyncFromSequence();
    // The new record is the last one, so its index is also the number of records that must be left
    // after the bake.
    const int index = (int) s.note (s.id).exprLfos.size() - 1;
    const int depth = s.undoDepth();
    s.rig->applyExpressionLfoMenu (s.id, index, 2);
    EXPECT_EQ (s.undoDepth(), depth + 1);
    const std::vector<PitchPoint> expected { pt (0.0, 0.5), pt (0.3 - 0.0002, 0.6), pt (0.3, 0.1), pt (0.5, 0.9), pt (0.7, 0.1), pt (0.7 + 0.0002, 0.4) };
    EXPECT_EQ (s.note (s.id).slidePoints, expected);
    EXPECT_EQ ((int) s.note (s.id).exprLfos.size(), index);
    EXPECT_EQ (s.note (s.id).pressurePoints.size(), 3u) << "the other lanes stay";

    // The pan LFO has no curve: it goes, undoably.
    const auto before = s.everything();
    // Index 1 is still the pan record, because the slide record that was baked came after it.
    s.rig->applyExpressionLfoMenu (s.id, 1, 2);
    EXPECT_EQ (s.undoDepth(), depth + 2);
    EXPECT_EQ (s.note (s.id).exprLfos.size(), 1u);
    s.rig.sequence.undo();
    EXPECT_EQ (s.everything(), before);
}

// Edit of a pitch LFO whose start lies between two points opens on the first point after it; a
// menu answered after its roll has gone does nothing.
TEST (LfoLanes, PitchEditRangeAndAMenuAnsweredAfterTheRollWent)
{
    {
        LaneLfoSketch s;
        // The start at 0.3 lies between the points at 0.0 and 0.5, so the edit opens on point 1.
        // existingIndex is 0 all the same: the record is known from the menu and not searched for
        // by its span.
        s.addLfo (s.id, 0.3, 1.0, -1, -1);
        s.rig->applyPitchLfoMenu (s.id, 0, 1);
        ASSERT_NE (s.dialog(), nullptr);
        EXPECT_EQ (s.rig->getState().lfoEditTarget.firstPoint, 1);
        EXPECT_EQ (s.rig->getState().lfoEditTarget.lastPoint, 2);
        EXPECT_EQ (s.rig->getState().lfoEditTarget.existingIndex, 0);
        s.dialog()->onCancel();
    }
    for (const int kind : { 0, 1, 2 })
    {
        SCOPED_TRACE (kind);
        LaneLfoSketch s;
        s.addLfo (s.id, 0.0, 1.0, 0, 2);
        const auto before = s.everything();
        if (kind == 0)
            s.rig->showPitchLfoMenu (s.id, 0, 10.0f, 10.0f);
        else if (kind == 1)
            s.rig->showExpressionLfoMenu (s.id, 0, 10.0f, 10.0f);
        else
            s.rig->showCcLaneLfoMenu (s.cc, 0, 10.0f, 10.0f);
        ASSERT_FALSE (s.rig.shownMenus.empty());
        juce::StringArray texts;
        for (juce::PopupMenu::MenuItemIterator it (s.rig.shownMenus.back().menu); it.next();)
            if (!it.getItem().isSeparator)
                texts.add (it.getItem().text + "#" + juce::String (it.getItem().itemID));
        // Texts are paired with their ids, because the handlers act on the ids. Only the CC menu
        // writes its edit item with dots.
        EXPECT_EQ (texts, juce::StringArray ({ kind == 2 ? "Edit LFO...#1" : "Edit LFO#1", "Bake LFO to Points#2", "Delete LFO#3" }));
        // Copied out first and answered with Delete, the item whose effect on the sequence would
        // be plain to see. The sequence outlives the roll, so it can be compared afterwards.
        const auto answer = s.rig.shownMenus.back().callback;
        s.rig.roll.reset();
        answer (3);
        EXPECT_EQ (s.everything(), before);
    }
}

// A lane changed by someone else while the dialog is open (a point before the range and the range's
// end moved) becomes the edit's saved lane on the roll's tick: the dialog's span follows, Cancel
// gives the lane as changed, and a tick with nothing changed writes nothing.
TEST (LfoLanes, TheTickFollowsALaneChangedWhileTheDialogIsOpen)
{
    LfoSketch s;
    s.rig.sequence.setPressurePoints (s.id, { pt (0.0, 0.2), pt (0.25, 0.5), pt (0.5, 0.75), pt (1.0, 0.4) });
    s.rig->resyncFromSequence();
    s.rig->openLfoOnExpressionLane (s.id, 1, 1, 3);
    ASSERT_NE (s.dialog(), nullptr);
    s.changeCycles (5.0);
    // A reference to the live state, so the reads after the later ticks see what the tick has
    // written.
    const auto& e = s.rig->getState().laneLfoEdit;
    auto lane = s.note (s.id).pressurePoints;
    // One drawn point lies before the range and none after it, so everything past the first point
    // is preview.
    ASSERT_EQ ((int) lane.size(), 1 + e.previewPointCount);
    s.rig.tick();
    EXPECT_EQ (s.note (s.id).pressurePoints, lane) << "nothing changed: the tick leaves the lane alone";

    // Changes made to the lane as it stands, preview included: the first point lies outside the
    // range and the last is the range's end. The tick has to tell these from the preview's own
    // points.
    lane.front().value = 0.9;
    lane.back().value = 0.6;
    s.rig.sequence.setPressurePoints (s.id, lane);
    s.rig->resyncFromSequence();
    s.rig.tick();
    EXPECT_DOUBLE_EQ (e.savedPoints.front().value, 0.9);
    EXPECT_DOUBLE_EQ (e.rangeEndValue, 0.6);
    EXPECT_DOUBLE_EQ (s.dialog()->spanEndValue, laneToDialogValue (0.6));
    const auto followed = s.note (s.id).pressurePoints;
    // Following the change rewrote the preview, so the lane differs from before once more. If the
    // edit did not recognise its own writing, every tick would start another round.
    s.rig.tick();
    EXPECT_EQ (s.note (s.id).pressurePoints, followed) << "the edit's own preview is not taken for a change";

    juce::Component::SafePointer<LFODialog> open (s.dialog());
    open->onCancel();
    s.settle (open);
    // Cancel takes out the preview only: points 0.25 and 0.5 are back as drawn, while the 0.9 and
    // 0.6 written from outside are kept.
    EXPECT_EQ (s.note (s.id).pressurePoints, (std::vector<PitchPoint> { pt (0.0, 0.9), pt (0.25, 0.5), pt (0.5, 0.75), pt (1.0, 0.6) }));
}

// A right press on the part of a pitch curve a pitch LFO covers shows that LFO's menu at the press;
// its Delete and its Bake are one undo step each. The same curve outside the LFO's span shows no
// LFO menu.
TEST (LfoLanes, ARightPressOnAPitchLfoShowsItsMenu)
{
    const auto right = juce::ModifierKeys::rightButtonModifier;
    const auto itemTexts = [] (const juce::PopupMenu& menu) {
        juce::StringArray texts;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (!it.getItem().isSeparator)
                texts.add (it.getItem().text);
        return texts;
    };
    for (const int item : { 3, 2 })
    {
        SCOPED_TRACE (item);
        LfoSketch s;
        s.addLfo (s.longId, 0.25, 0.75, 0, 1);
        s.rig.paint();
        // The note starts at beat 4 and lasts 4 beats, so beat 6 is fraction 0.5, inside 0.25 to
        // 0.75. Its points have value 1 on pitch 64, which puts the curve at 65.
        const auto p = s.rig.at (6.0, 65.0); // the note's flat curve, halfway through the LFO
        s.rig.press (p, right);
        s.rig.release (p);
        ASSERT_EQ (s.rig.shownMenus.size(), 1u);
        EXPECT_EQ (itemTexts (s.rig.shownMenus.back().menu), juce::StringArray ({ "Edit LFO", "Bake LFO to Points", "Delete LFO" }));
        EXPECT_EQ (s.rig.shownMenus.back().options.getTargetScreenArea().getPosition(), s.rig->localPointToGlobal (p).roundToInt());
        const int depth = s.undoDepth();
        s.rig.chooseMenuItem (item);
        EXPECT_EQ (s.undoDepth(), depth + 1);
        const auto n = s.note (s.longId);
        EXPECT_TRUE (n.pitchLfos.empty());
        // The flat curve has two points. Delete leaves those two, while a bake adds the LFO's.
        EXPECT_EQ (n.pitchPoints.size() > 2, item == 2) << "a bake leaves the LFO's curve as points";
    }

    LfoSketch s;
    s.addLfo (s.longId, 0.25, 0.75, 0, 1);
    s.rig.paint();
    // Beat 4.4 is fraction 0.1 of the note, on the same curve but before the LFO's start at 0.25.
    const auto before = s.rig.at (4.4, 65.0);
    s.rig.press (before, right);
    s.rig.release (before);
    // Another menu may appear for this press, so the check is only that none of them offers the
    // LFO's items.
    for (const auto& shown : s.rig.shownMenus)
        EXPECT_FALSE (itemTexts (shown.menu).contains ("Delete LFO"));
    EXPECT_EQ (s.note (s.longId).pitchLfos.size(), 1u);
}
