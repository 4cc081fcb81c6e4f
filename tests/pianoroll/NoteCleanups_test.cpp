// The note menus' clean-ups on the roll rig: Remove LFOs, Flatten and Polish Take, their counted
// messages and their single undo steps (none when nothing changes).

#include "pianoroll/RollRig.h"

#include "pianoroll/menus/NoteEdits.h"
#include "pianoroll/menus/NoteMenu.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone;

namespace
{
// Sets time and value only, so the handles keep PitchPoint's defaults. Time is a fraction of the
// note's length and value an offset in semitones from its noteNumber.
PitchPoint pt (double t, double v)
{
    PitchPoint p;
    p.time = t;
    p.value = v;
    return p;
}

// A held pitch a little off the grid, with a wobble: the polish snaps it.
std::vector<PitchPoint> take()
{
    std::vector<PitchPoint> points;
    // 41 evenly spaced points with values between 0.14 and 0.16. The formula has no random part,
    // so a second call gives equal points, and a later test compares against a fresh take() for
    // that reason.
    for (int i = 0; i <= 40; ++i)
        points.push_back (pt (i / 40.0, 0.15 + 0.01 * std::sin (i * 1.3)));
    return points;
}

// An empty string stands for "nothing reported yet", so a test that expects a message fails on its
// text instead of reading past the end of the array.
juce::String lastMessage (rollrig::RollRig& rig) { return rig.statusMessages.isEmpty() ? juce::String() : rig.statusMessages[rig.statusMessages.size() - 1]; }
} // namespace

// Note b never gets an LFO. Passing all three ids therefore shows that the count is of notes
// changed, not of notes given.
TEST (NoteCleanups, RemoveLfosCountsTheNotesThatHadThemInOneStep)
{
    rollrig::RollRig rig;
    const int a = rig.addNote (60, 0.0, 1.0), b = rig.addNote (62, 1.0, 1.0), c = rig.addNote (64, 2.0, 1.0);
    rig.sequence.editNote (a, [] (NoteData& n) { n.pitchLfos.resize (1); });
    rig.sequence.editNote (c, [] (NoteData& n) { n.exprLfos.resize (2); });
    // The LFOs were put on the sequence directly, so the roll has to take them in before a menu
    // target is made from it.
    rig->resyncFromSequence();
    auto t = menus::menuTargetOf (*rig);
    // Read after the set-up, so that adding and editing the notes does not count towards the steps
    // checked below.
    const int depth = rig.sequence.getUndoDepth();
    EXPECT_EQ (edits::removeNoteLfos (t, { a, b, c }), 2);
    // The count is of notes, not LFOs: three LFOs were removed here, one from a and two from c.
    EXPECT_EQ (lastMessage (rig), "Deleted LFOs from 2 notes");
    EXPECT_EQ (rig.sequence.getUndoDepth(), depth + 1);
    EXPECT_TRUE (rig.sequence.findNote (a)->pitchLfos.empty());
    EXPECT_TRUE (rig.sequence.findNote (c)->exprLfos.empty());
    // A single undo has to bring back the LFOs of both notes, which shows that they went in one
    // step.
    rig.sequence.undo();
    EXPECT_EQ (rig.sequence.findNote (a)->pitchLfos.size(), 1u);
    EXPECT_EQ (rig.sequence.findNote (c)->exprLfos.size(), 2u);
    rig->resyncFromSequence();
    EXPECT_EQ (edits::removeNoteLfos (t, { b }), 0);
    EXPECT_EQ (lastMessage (rig), "No LFOs on these notes");
    // Back at the starting depth: the undo took the removal off, and the call on b pushed nothing
    // in its place.
    EXPECT_EQ (rig.sequence.getUndoDepth(), depth);
}

// Note a has an expression LFO but no pitch points, and note b has points but no LFO, so each can
// show what the flatten counts and what it leaves alone.
TEST (NoteCleanups, FlattenLeavesExpressionLfosAndCountsOnlyBentNotes)
{
    rollrig::RollRig rig;
    const int a = rig.addNote (60, 0.0, 1.0), b = rig.addNote (62, 1.0, 1.0);
    rig.sequence.editNote (a, [] (NoteData& n) { n.exprLfos.resize (1); });
    rig.sequence.setPitchPoints (b, take());
    rig->resyncFromSequence();
    auto t = menus::menuTargetOf (*rig);
    const int depth = rig.sequence.getUndoDepth();
    // With no points to remove the result is 0, the step count stays put and the expression LFO
    // survives.
    EXPECT_EQ (edits::flattenPitchPoints (t, { a }), 0);
    EXPECT_EQ (lastMessage (rig), "No pitch points to remove");
    EXPECT_EQ (rig.sequence.getUndoDepth(), depth);
    EXPECT_EQ (rig.sequence.findNote (a)->exprLfos.size(), 1u);
    EXPECT_EQ (edits::flattenPitchPoints (t, { a, b }), 1);
    // Two ids went in but only b had points, so the message counts one and uses the singular.
    EXPECT_EQ (lastMessage (rig), "Flattened 1 note");
    EXPECT_TRUE (rig.sequence.findNote (b)->pitchPoints.empty());
    EXPECT_EQ (rig.sequence.getUndoDepth(), depth + 1);
}

TEST (NoteCleanups, PolishCountsChangedNotesAndPushesNoStepWhenNothingChanges)
{
    rollrig::RollRig rig;
    std::vector<int> ids;
    for (int i = 0; i < 5; ++i)
        ids.push_back (rig.addNote (60 + i, i * 2.0, 2.0));
    // Only notes 0, 2 and 4 get a take. Notes 1 and 3 stay flat and give the polish something to
    // pass over.
    for (int i : { 0, 2, 4 })
        rig.sequence.setPitchPoints (ids[(size_t) i], take());
    rig->resyncFromSequence();
    auto t = menus::menuTargetOf (*rig);
    const int depth = rig.sequence.getUndoDepth();
    // A flat note has nothing to snap, so the result is 0. With one id the message speaks of "this
    // note" and gives no count.
    EXPECT_EQ (edits::polishTakeNotes (t, { ids[1] }), 0);
    EXPECT_EQ (lastMessage (rig), "Nothing to polish on this note");
    EXPECT_EQ (rig.sequence.getUndoDepth(), depth) << "a polish that changes nothing leaves no step";
    EXPECT_EQ (edits::polishTakeNotes (t, ids), 3);
    EXPECT_EQ (lastMessage (rig), "Polished 3 of 5 notes: clean levels, easy glides");
    EXPECT_EQ (rig.sequence.getUndoDepth(), depth + 1);
    rig.sequence.undo();
    // The undo must restore the points exactly, as this compares whole points and allows no
    // tolerance.
    EXPECT_EQ (rig.sequence.findNote (ids[0])->pitchPoints, take());

    // On a 19-division grid the step is 12 / 19 and note 60's offset against it 0.
    rig.view().edoDivisions = 19;
    // This note is never added to the sequence: the parameters come from the view's grid and the
    // note passed in.
    NoteData n;
    n.noteNumber = 60;
    const auto p = edits::polishParamsFor (rig.view(), n);
    EXPECT_DOUBLE_EQ (p.pitchStep, 12.0 / 19.0);
    EXPECT_DOUBLE_EQ (p.pitchOffset, 0.0);
    EXPECT_DOUBLE_EQ (p.snapFraction, 0.35);
    EXPECT_DOUBLE_EQ (p.flatStep, 0.02);
}

namespace
{
// Two beats at 120 BPM (one second) wobbling at 5.5 Hz by 0.4 semitone, 200 points.
std::vector<PitchPoint> vibrato()
{
    std::vector<PitchPoint> points;
    for (int i = 0; i < 200; ++i)
    {
        // Dividing by 199 puts the first point at 0 and the last at exactly 1. The 5.5 cycles then
        // have about 36 points each.
        const double u = i / 199.0;
        points.push_back (pt (u, 0.4 * std::sin (2.0 * 3.141592653589793 * 5.5 * u)));
    }
    return points;
}
} // namespace

TEST (VibratoCapture, ASteadyVibratoBecomesOneLfoOnASmoothBase)
{
    rollrig::RollRig rig;
    const int a = rig.addNote (60, 0.0, 2.0), b = rig.addNote (62, 2.0, 2.0), c = rig.addNote (64, 4.0, 2.0);
    rig.sequence.setPitchPoints (a, vibrato());
    rig->resyncFromSequence();
    auto t = menus::menuTargetOf (*rig);
    const int depth = rig.sequence.getUndoDepth();
    // Only a has points to search, so one of the three notes is converted. The message gives the
    // LFO count and the note count separately.
    EXPECT_EQ (edits::convertVibratoToLfos (t, { a, b, c }, a), 1);
    EXPECT_EQ (lastMessage (rig), "1 LFO captured on 1 of 3 notes");
    EXPECT_EQ (rig.sequence.getUndoDepth(), depth + 1);
    // A copy, so the checks below do not depend on the sequence's own storage.
    const auto n = *rig.sequence.findNote (a);
    ASSERT_EQ (n.pitchLfos.size(), 1u);
    double wobble = 0.0;
    for (size_t i = 1; i < n.pitchPoints.size(); ++i)
        wobble = std::max (wobble, std::abs (n.pitchPoints[i].value - n.pitchPoints[i - 1].value));
    EXPECT_LT (wobble, 0.2) << "the base under the LFO is smooth";

    rig->resyncFromSequence();
    // Note b is flat, so there are no swings to count and the message gives that as the reason.
    EXPECT_EQ (edits::convertVibratoToLfos (t, { b }, b), 0);
    EXPECT_EQ (lastMessage (rig), "No capture: only 0 swings detected");
    EXPECT_EQ (rig.sequence.getUndoDepth(), depth + 1) << "nothing captured, no step";
}

TEST (VibratoCapture, FailuresInWords)
{
    // Builds a detection report by hand, so each message can be checked without shaping a curve
    // that fails in just that way. A negative fit error stands for no fit measured.
    const auto report = [] (int swings, int candidates, double fit, double allowed, int longest, int irregular)
    {
        LfoDetectReport r;
        r.swings = swings, r.candidates = candidates, r.bestFitError = fit, r.allowedFitError = allowed;
        r.longestRun = longest, r.irregularRuns = irregular;
        return r;
    };
    EXPECT_EQ (edits::vibratoFailureMessage (report (4, 0, -1.0, 0.0, 0, 0)), "No capture: only 4 swings detected");
    // The errors are in semitones and the message in cents: 0.123 becomes 12.3 and 0.08 becomes 8.
    EXPECT_EQ (edits::vibratoFailureMessage (report (12, 1, 0.123, 0.08, 0, 0)), "No capture: fit off by 12.3 cents (allowed 8)");
    // There are candidates but no measured fit, so no figure can be given and the general message
    // is used.
    EXPECT_EQ (edits::vibratoFailureMessage (report (12, 2, -1.0, 0.0, 0, 0)), "No capture: no steady vibrato found");
    // The longest run is counted in half cycles: 5 of them make 2 whole cycles, rounded down.
    EXPECT_EQ (edits::vibratoFailureMessage (report (12, 0, -1.0, 0.0, 5, 0)), "No capture: longest steady run 2 cycles (need 3)");
    // The same run of 5 as above, but one irregular run is enough for the irregular message to
    // come before the one about length.
    EXPECT_EQ (edits::vibratoFailureMessage (report (12, 0, -1.0, 0.0, 5, 1)), "No capture: wobble too irregular (period spread)");
}

// One note rises a semitone halfway through, and the other is shorter than the 0.05-beat step, so
// it cannot be cut at all.
TEST (SteppedConversion, ARiseMeetsOnTheGridAndAShortNoteKeepsItsStartPitch)
{
    rollrig::RollRig rig;
    const int rise = rig.addNote (60, 1.0, 1.0), shortNote = rig.addNote (64, 3.0, 0.04);
    // The rise runs from beat 1.48 to 1.52 and passes the half semitone at 1.5, where note 60
    // gives way to note 61.
    rig.sequence.setPitchPoints (rise, { pt (0.0, 0.0), pt (0.48, 0.0), pt (0.52, 1.0), pt (1.0, 1.0) });
    rig.sequence.setPitchPoints (shortNote, { pt (0.0, 0.0), pt (1.0, 3.0) });
    rig.sequence.setOutputChannel (rise, 4);
    rig->resyncFromSequence();
    // Unlike the clean-ups above, the conversion is given no ids. It works on the roll's
    // selection, which must be set first.
    rig->getState().selection.noteIds = { rise, shortNote };
    auto t = menus::menuTargetOf (*rig);
    const int depth = rig.sequence.getUndoDepth();
    edits::convertToStandardMidi (t);
    EXPECT_EQ (rig.sequence.getUndoDepth(), depth + 1);
    auto notes = rig.sequence.getNotes();
    // Sorted by start, so the indices below hold whatever order the sequence keeps: 0 and 1 are
    // the halves of the rise, 2 is the short note.
    std::sort (notes.begin(), notes.end(), [] (const NoteData& a, const NoteData& b) { return a.startBeat < b.startBeat; });
    ASSERT_EQ (notes.size(), 3u);
    EXPECT_EQ (notes[0].noteNumber, 60);
    EXPECT_EQ (notes[1].noteNumber, 61);
    EXPECT_NEAR (notes[0].startBeat + notes[0].lengthBeats, notes[1].startBeat, 1e-9) << "they meet";
    // The cut's distance from the note's start in steps of 0.05 beat. A cut at 1.5 would give 10.
    const double onGrid = (notes[1].startBeat - 1.0) / 0.05;
    EXPECT_NEAR (onGrid, std::round (onGrid), 1e-9) << "on the 0.05-beat grid from the note's start";
    EXPECT_EQ (notes[0].outputChannel, 4);
    EXPECT_TRUE (notes[0].pitchPoints.empty());
    // The short note's bend climbs to +3 semitones, yet the result stays at 64.
    EXPECT_EQ (notes[2].noteNumber, 64) << "shorter than a step: one note of its start pitch";
    EXPECT_NEAR (notes[2].lengthBeats, 0.04, 1e-9);
}

// An excursion and back gives three notes, the first of them primary; a selected note without points
// is left alone and unselected.
TEST (SteppedConversion, AnExcursionGivesThreeNotesAndAPlainNoteStays)
{
    rollrig::RollRig rig;
    const int trip = rig.addNote (60, 1.0, 1.0), plain = rig.addNote (72, 4.0, 1.0);
    // Down two semitones around beat 1.3 and back around beat 1.6, which gives 60, 58 and 60.
    rig.sequence.setPitchPoints (trip, { pt (0.0, 0.0), pt (0.3, 0.0), pt (0.32, -2.0), pt (0.6, -2.0), pt (0.62, 0.0), pt (1.0, 0.0) });
    rig->resyncFromSequence();
    rig->getState().selection.noteIds = { trip, plain };
    // Copied before the conversion, so the whole note can be compared afterwards and not just its
    // pitch.
    const auto plainBefore = *rig.sequence.findNote (plain);
    auto t = menus::menuTargetOf (*rig);
    edits::convertToStandardMidi (t);
    auto notes = rig.sequence.getNotes();
    std::sort (notes.begin(), notes.end(), [] (const NoteData& a, const NoteData& b) { return a.startBeat < b.startBeat; });
    // Three pieces of the trip and the plain note, which starts at beat 4 and so sorts last.
    ASSERT_EQ (notes.size(), 4u);
    EXPECT_EQ (notes[0].noteNumber, 60);
    EXPECT_EQ (notes[1].noteNumber, 58);
    EXPECT_EQ (notes[2].noteNumber, 60);
    // The last piece ends where the original did, at beat 1 + 1.
    EXPECT_NEAR (notes[2].startBeat + notes[2].lengthBeats, 2.0, 1e-9);
    EXPECT_EQ (rig->getState().selection.primaryNoteId, notes[0].id) << "the first new note is primary";
    ASSERT_TRUE (rig.sequence.findNote (plain));
    EXPECT_EQ (*rig.sequence.findNote (plain), plainBefore);
    EXPECT_FALSE (rig->getState().selection.isSelected (plain));
}
