/*
 * Exercises a note sequence's undo history and its list of saved states, with gtest and on one
 * thread. Notes, CC lanes and groove values are edited in place, while the states sit in a shared
 * const list that is replaced as a whole. Undo steps are taken by pushUndoState or by the state
 * calls that replace or remove something, and undo and redo then restore the edited model from
 * them. Several tests write guarded fields such as currentStateId directly, under the sequence's
 * mutex, to reach a starting point the public calls would not give. Id 0 stands for no state
 * throughout, and a call that hands out an id returns 0 when it fails.
 */
#include "model/NoteSequence.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
    NoteData note (int noteNumber, double start = 0.0, int id = 0)
    {
        NoteData n;
        n.noteNumber = noteNumber;
        n.startBeat = start;
        n.id = id;
        return n;
    }

    CCAutomationLane lane (int id, int cc)
    {
        CCAutomationLane l;
        l.id = id;
        l.ccNumber = cc;
        return l;
    }

    // Reduces notes to their numbers in stored order, so the expectations check content and order
    // without depending on the ids the sequence gives out.
    std::vector<int> noteNumbers (const std::vector<NoteData>& notes)
    {
        std::vector<int> out;
        for (const auto& n : notes)
            out.push_back (n.noteNumber);
        return out;
    }

    std::vector<int> noteNumbers (NoteSequence& seq)
    {
        return noteNumbers (seq.getNotes());
    }

    // The range expression keeps only a reference to the list, so these loops rely on the sequence
    // holding on to its current list while they run. Nothing replaces it meanwhile in these
    // single-threaded tests.
    std::vector<int> stateIds (NoteSequence& seq)
    {
        std::vector<int> out;
        for (const auto& s : *seq.getStates())
            out.push_back (s.id);
        return out;
    }

    std::vector<std::string> stateNames (NoteSequence& seq)
    {
        std::vector<std::string> out;
        for (const auto& s : *seq.getStates())
            out.push_back (s.name);
        return out;
    }

    // The result points into the list, so the caller must keep its own StateListPtr for as long as
    // it uses the pointer. Calling this on a temporary from getStates could leave it dangling once
    // the sequence replaces its list.
    const NoteSequence::SequenceState* state (const NoteSequence::StateListPtr& list, int id)
    {
        for (const auto& s : *list)
            if (s.id == id)
                return &s;
        return nullptr;
    }

    // Builds a state without going through addState, which lets a test pick the state id and the
    // note ids. ccLanes is left unset, which a switch reads as "leave the lanes alone".
    NoteSequence::SequenceState storedState (int id, std::vector<NoteData> notes, bool userCreated = true)
    {
        NoteSequence::SequenceState s;
        s.id = id;
        s.name = "State " + std::to_string (id);
        s.notes = std::make_shared<const std::vector<NoteData>> (std::move (notes));
        s.userCreated = userCreated;
        return s;
    }
} // namespace

// ---- Labels ----

TEST (SequenceStateLabels, FollowThePosition)
{
    // The index counts from 0. The first 26 positions give a letter and later ones give S plus the
    // position counted from 1, so 25 is Z and 26 is S27.
    struct Case
    {
        int index;
        std::string label;
    };
    for (const auto& c : std::vector<Case>{{0, "A"}, {3, "D"}, {25, "Z"}, {26, "S27"}, {99, "S100"}})
        EXPECT_EQ (stateLabel (c.index), c.label) << c.index;
}

// ---- Undo and redo ----

TEST (SequenceUndo, HistoryKeepsAtMost100Steps)
{
    NoteSequence seq;
    EXPECT_FALSE (seq.canUndo());
    // Step i holds i notes, because it is taken before insert i. The 101st push drops the step
    // with no notes, which leaves the steps holding 1 to 100 notes.
    for (int i = 0; i <= NoteSequence::kMaxUndoSteps; ++i) // 101 steps, taken before each insert
    {
        seq.pushUndoState();
        seq.insertNote (note (i % 128));
    }
    EXPECT_EQ (seq.undoSteps.size(), 100u);

    int undone = 0;
    while (seq.canUndo())
    {
        seq.undo();
        ++undone;
    }
    EXPECT_EQ (undone, 100);
    // With all 101 steps kept, the last undo would reach an empty sequence and the count would be
    // 0.
    EXPECT_EQ (seq.getNoteCount(), 1) << "the step taken before the first insert was dropped";
    EXPECT_EQ (seq.redoSteps.size(), 100u);
}

// Every part that a step covers gets a different value after the step, apart from grooveCurve,
// which stays at 0.5. An undo that forgot one of the changed parts would therefore show up.
TEST (SequenceUndo, UndoRedoRoundTripRestoresTheWholeModel)
{
    NoteSequence seq;
    seq.insertNote (note (60));
    seq.setCCLanes ({lane (1, 74)});
    seq.grooveSwing = 0.25f;
    seq.grooveCurve = 0.5f;
    seq.grooveDivision = 3;
    seq.grooveActive = true;
    // Adding a state takes no undo step of its own, nor do the inserts and lane changes. That is
    // why canUndo is false again after the single undo below.
    const int stateId = seq.addState ("Verse");

    const auto notesBefore = seq.getNotes();
    const auto lanesBefore = seq.getCCLanes();
    seq.pushUndoState();

    seq.insertNote (note (67));
    seq.setCCLanes ({lane (1, 74), lane (2, 1)});
    seq.grooveSwing = 0.75f;
    seq.grooveDivision = 8;
    seq.grooveActive = false;
    // This keeps the list pointer, not a copy. The comparison after redo therefore asks for the
    // very same list object.
    const auto statesAfterEdit = seq.getStates();
    {
        // currentStateId is a plain member guarded by the mutex. Clearing it gives undo a current
        // state to bring back and redo a 0 to return to.
        std::lock_guard<std::mutex> lock (seq.mutex);
        seq.currentStateId = 0;
    }
    const auto notesAfter = seq.getNotes();
    const auto lanesAfter = seq.getCCLanes();

    // The edits above have already raised both counters, so they are read only now. The undo must
    // then add exactly one to each.
    const auto versionBefore = seq.getVersion();
    const auto ccVersionBefore = seq.ccVersion.load();
    seq.undo();
    EXPECT_EQ (seq.getNotes(), notesBefore);
    EXPECT_EQ (seq.getCCLanes(), lanesBefore);
    EXPECT_EQ (seq.grooveSwing.load(), 0.25f);
    EXPECT_EQ (seq.grooveCurve.load(), 0.5f);
    EXPECT_EQ (seq.grooveDivision.load(), 3);
    EXPECT_TRUE (seq.grooveActive.load());
    EXPECT_EQ (seq.getCurrentStateId(), stateId);
    EXPECT_TRUE (seq.canRedo());
    EXPECT_FALSE (seq.canUndo());

    // Undo publishes both snapshot kinds.
    EXPECT_EQ (seq.getVersion(), versionBefore + 1);
    EXPECT_EQ (seq.ccVersion.load(), ccVersionBefore + 1);
    // The guard is a temporary that lives to the end of the whole expression, long enough for
    // noteNumbers to copy what it needs.
    EXPECT_EQ (noteNumbers (seq.acquireNotesSnapshot().notes()), noteNumbers (notesBefore));
    EXPECT_EQ (seq.acquireCCLanesSnapshot().lanes().size(), 1u);

    seq.redo();
    EXPECT_EQ (seq.getNotes(), notesAfter);
    EXPECT_EQ (seq.getCCLanes(), lanesAfter);
    EXPECT_EQ (seq.grooveSwing.load(), 0.75f);
    EXPECT_EQ (seq.grooveDivision.load(), 8);
    EXPECT_FALSE (seq.grooveActive.load());
    EXPECT_EQ (seq.getCurrentStateId(), 0);
    EXPECT_EQ (seq.getStates(), statesAfterEdit);
    EXPECT_TRUE (seq.canUndo());
    EXPECT_FALSE (seq.canRedo());
    EXPECT_EQ (seq.acquireCCLanesSnapshot().lanes().size(), 2u);
}

// Two steps are undone and one is redone, which leaves the notes at 60 with one redo step pending.
// The next push discards that step, since it would lead to a future that no longer follows from
// the current notes.
TEST (SequenceUndo, ANewStepEmptiesRedo)
{
    NoteSequence seq;
    seq.pushUndoState();
    seq.insertNote (note (60));
    seq.pushUndoState();
    seq.insertNote (note (62));
    seq.undo();
    seq.undo();
    EXPECT_EQ (seq.redoSteps.size(), 2u);
    seq.redo();
    EXPECT_EQ (seq.redoSteps.size(), 1u) << "redo keeps the rest of the redo history";
    seq.pushUndoState();
    EXPECT_FALSE (seq.canRedo());
    EXPECT_EQ (noteNumbers (seq), (std::vector{60}));
}

TEST (SequenceUndo, UndoAndRedoOnEmptyHistoriesDoNothing)
{
    NoteSequence seq;
    seq.insertNote (note (60));
    // Taken after the insert, so an undo or redo that published something despite an empty history
    // would change it.
    const auto v = seq.getVersion();
    seq.undo();
    seq.redo();
    EXPECT_EQ (seq.getVersion(), v);
    EXPECT_EQ (noteNumbers (seq), (std::vector{60}));
}

// The step knows of no states, yet undo does not throw away a state the user saved later. Only the
// notes and the current state go back, so the sequence ends with a state in the list and none
// selected.
TEST (SequenceUndo, UserStatesMadeAfterTheStepSurviveIt)
{
    NoteSequence seq;
    seq.insertNote (note (60));
    seq.pushUndoState();
    const int added = seq.addState ("Chorus");
    seq.insertNote (note (64));

    seq.undo();
    EXPECT_EQ (stateIds (seq), (std::vector{added}));
    EXPECT_EQ (noteNumbers (seq), (std::vector{60}));
    EXPECT_EQ (seq.getCurrentStateId(), 0) << "the step's current state (none) is restored";
}

// A state saved automatically by a switch belongs to that switch, so undoing the switch removes it
// as well. This is the opposite of what happens to user-created states.
TEST (SequenceUndo, AutomaticStateOfASwitchIsDroppedByUndo)
{
    NoteSequence seq;
    seq.insertNote (note (60));
    const int a = seq.addState ("");
    {
        // With no current state the switch has nowhere to store the edited notes, which forces the
        // automatic save.
        std::lock_guard<std::mutex> lock (seq.mutex);
        seq.currentStateId = 0; // the edited notes are unsaved again
    }
    seq.insertNote (note (62));

    ASSERT_TRUE (seq.switchToState (a)); // saves the unsaved notes as an automatic state first
    const int automatic = seq.getAutoSavedStateId();
    EXPECT_NE (automatic, 0);
    EXPECT_EQ (stateIds (seq), (std::vector{a, automatic}));
    EXPECT_EQ (noteNumbers (seq), (std::vector{60}));

    seq.undo();
    EXPECT_EQ (stateIds (seq), (std::vector{a}));
    // The extra parentheses keep the macro from splitting the braced list at its comma.
    EXPECT_EQ (noteNumbers (seq), (std::vector{60, 62}));
    EXPECT_EQ (seq.getCurrentStateId(), 0);
}

// The state with id 1 outlives both undos, so the counter must stay at 2. If undo put the counter
// back along with the rest, the next state would get id 1 again and two states would share it.
TEST (SequenceUndo, NeverLowersTheNextStateId)
{
    NoteSequence seq;
    seq.insertNote (note (60));
    seq.pushUndoState();
    const int first = seq.addState ("");
    seq.deleteState (first);
    seq.undo(); // back before the delete
    seq.undo(); // back before the add: the user state survives
    const int next = seq.getNextStateId();
    EXPECT_EQ (next, first + 1);
    const int second = seq.addState ("");
    EXPECT_EQ (second, next);
    EXPECT_NE (second, first);
}

// Ids make this easy to follow. The step holds 1 to 6, the live list becomes 3 to 6 and then gains
// 7, 8 and 9. Undo brings back 1 to 6 and has room for two more, so 7 and 8 are carried over and 9
// is lost.
TEST (SequenceUndo, CarriedOverStatesStayWithinTheLimit)
{
    NoteSequence seq;
    seq.insertNote (note (60));
    for (int i = 0; i < 6; ++i)
        seq.addState ("");
    seq.pushUndoState(); // 6 states in the step
    {
        // Two of them go, three new user states arrive: 7 in the live list.
        std::lock_guard<std::mutex> lock (seq.mutex);
        // The list behind the pointer is const and may be shared, so the change is made on a copy
        // that then replaces it. Calling deleteState instead would take further undo steps, and
        // the single undo below would no longer reach the step with six states.
        auto list = *seq.states;
        list.erase (list.begin(), list.begin() + 2);
        seq.states = std::make_shared<const NoteSequence::StateList> (std::move (list));
    }
    std::vector<int> newer;
    for (int i = 0; i < 3; ++i)
        newer.push_back (seq.addState ("new"));
    const auto before = stateIds (seq);
    ASSERT_EQ (before.size(), 7u);

    seq.undo();
    const auto after = stateIds (seq);
    ASSERT_EQ (after.size(), 8u) << "the step's six states plus newer ones up to eight";
    // The step's own states come first and keep their places, with the newer ones behind them in
    // the order they were added.
    EXPECT_EQ (std::vector<int> (after.begin() + 6, after.end()), (std::vector{newer[0], newer[1]}));
}

// ---- States ----

TEST (SequenceStates, AddStateNamesSavesAndSelects)
{
    NoteSequence seq;
    seq.insertNote (note (60));
    seq.setCCLanes ({lane (1, 74)});
    // Read after the insert and the lane change, so the only difference left is the one made by
    // the first addState.
    const auto v = seq.getVersion();

    const int a = seq.addState ("");
    EXPECT_EQ (a, 1);
    EXPECT_EQ (seq.getCurrentStateId(), a);
    EXPECT_EQ (seq.getVersion(), v + 1);
    // A given name still uses up its position. The unnamed state after Bridge sits at index 2 and
    // is therefore called C, not B.
    const int b = seq.addState ("Bridge");
    seq.addState ("");
    const int d = seq.addState ("");
    EXPECT_EQ (stateNames (seq), (std::vector<std::string>{"A", "Bridge", "C", "D"}));
    EXPECT_EQ (seq.getCurrentStateId(), d);

    // Holding the list here keeps the pointer from the lookup valid for the checks that follow.
    const auto states = seq.getStates();
    const auto* sb = state (states, b);
    ASSERT_NE (sb, nullptr);
    EXPECT_TRUE (sb->userCreated);
    ASSERT_TRUE (sb->notes);
    EXPECT_EQ (noteNumbers (*sb->notes), (std::vector{60}));
    ASSERT_TRUE (sb->ccLanes);
    EXPECT_EQ (sb->ccLanes->size(), 1u);
}

TEST (SequenceStates, ListIsFullAtEight)
{
    NoteSequence seq;
    seq.insertNote (note (60));
    // Each of the eight calls must return a real id, since a 0 here would mean the list filled up
    // too early.
    for (int i = 0; i < NoteSequence::kMaxStates; ++i)
        EXPECT_NE (seq.addState (""), 0);
    // Pointer, next id and current id are recorded so that the rejected ninth call can be shown to
    // leave all three alone, without using up an id.
    const auto list = seq.getStates();
    const int next = seq.getNextStateId();
    const int current = seq.getCurrentStateId();

    EXPECT_EQ (seq.addState ("ninth"), 0);
    EXPECT_EQ (seq.getStates(), list) << "the list is not replaced";
    EXPECT_EQ (seq.getNextStateId(), next);
    EXPECT_EQ (seq.getCurrentStateId(), current);

    // Unsaved notes cannot be saved automatically into a full list: the switch fails untouched.
    {
        std::lock_guard<std::mutex> lock (seq.mutex);
        seq.currentStateId = 0;
    }
    seq.insertNote (note (72));
    // The insert has raised the version, so it is read afterwards. The failed switch must neither
    // publish nor take an undo step.
    const auto version = seq.getVersion();
    EXPECT_FALSE (seq.switchToState (list->front().id));
    EXPECT_FALSE (seq.canUndo());
    EXPECT_EQ (seq.getStates(), list);
    EXPECT_EQ (seq.getCurrentStateId(), 0);
    EXPECT_EQ (seq.getVersion(), version);
    EXPECT_EQ (noteNumbers (seq), (std::vector{60, 72}));
}

// Traces the contents of two states. A is saved as 60 and B as 60, 62, and adding B does not write
// 62 back into A. Leaving B for A stores 64 into B, so coming back gives 60, 62, 64.
TEST (SequenceStates, SwitchingSavesTheEditedNotesIntoTheCurrentState)
{
    NoteSequence seq;
    seq.insertNote (note (60));
    const int a = seq.addState ("A");
    seq.insertNote (note (62)); // edits while A is current
    const int b = seq.addState ("B");
    seq.insertNote (note (64)); // edits while B is current

    ASSERT_TRUE (seq.switchToState (a));
    EXPECT_EQ (seq.getCurrentStateId(), a);
    EXPECT_EQ (noteNumbers (seq), (std::vector{60})) << "A holds what it was saved with";
    // Nothing was saved automatically, because B was current and could take the edits itself.
    EXPECT_EQ (seq.getAutoSavedStateId(), 0);
    EXPECT_TRUE (seq.canUndo());
    EXPECT_EQ (noteNumbers (seq.acquireNotesSnapshot().notes()), (std::vector{60}));

    ASSERT_TRUE (seq.switchToState (b));
    EXPECT_EQ (noteNumbers (seq), (std::vector{60, 62, 64})) << "B took the edits made while it was current";

    seq.insertNote (note (65));
    // A reload must not store the edits first, or 65 would become part of B. It is dropped from
    // the notes and survives only in the undo step.
    ASSERT_TRUE (seq.switchToState (b)) << "switching to the current state reloads it";
    EXPECT_EQ (noteNumbers (seq), (std::vector{60, 62, 64}));
    seq.undo();
    EXPECT_EQ (noteNumbers (seq), (std::vector{60, 62, 64, 65})) << "the undo step keeps discarded edits";

    EXPECT_FALSE (seq.switchToState (99));
}

TEST (SequenceStates, SwitchRaisesCountersAndSwapsCCLanesOnlyWhenTheStateHasThem)
{
    NoteSequence seq;
    auto withLanes = storedState (5, {note (60, 0.0, 40), note (61, 1.0, 41)});
    withLanes.ccLanes = std::make_shared<const std::vector<CCAutomationLane>> (std::vector{lane (12, 74)});
    const auto withoutLanes = storedState (6, {note (70, 0.0, 50)});
    {
        std::lock_guard<std::mutex> lock (seq.mutex);
        // The list is put in place directly because setStates would renumber the notes, and the
        // counter checks below depend on the ids 40, 41 and 50.
        seq.states = std::make_shared<const NoteSequence::StateList> (NoteSequence::StateList{withLanes, withoutLanes});
        // Must lie above the stored ids 5 and 6, so that a newly added state could not take one of
        // them.
        seq.nextStateId = 7;
    }
    seq.setCCLanes ({lane (1, 1)});
    const auto cc = seq.ccVersion.load();

    // No notes and no current state: nothing to save, the switch just loads.
    ASSERT_TRUE (seq.switchToState (6));
    EXPECT_EQ (seq.getAutoSavedStateId(), 0);
    EXPECT_EQ (seq.getStates()->size(), 2u);
    EXPECT_EQ (noteNumbers (seq), (std::vector{70}));
    // Loading a note with id 50 lifts the counter to 51, so a note inserted later cannot repeat a
    // loaded id. The lane counter follows the same rule below, where lane 12 leads to 13.
    EXPECT_EQ (seq.nextNoteId, 51);
    ASSERT_EQ (seq.getCCLanes().size(), 1u);
    EXPECT_EQ (seq.getCCLanes()[0].id, 1) << "a state without lanes leaves the lanes";
    EXPECT_EQ (seq.ccVersion.load(), cc);

    // State 6 is current at this point, so its notes and the live lanes are stored into it before
    // state 5 is loaded.
    ASSERT_TRUE (seq.switchToState (5));
    EXPECT_EQ (noteNumbers (seq), (std::vector{60, 61}));
    ASSERT_EQ (seq.getCCLanes().size(), 1u);
    EXPECT_EQ (seq.getCCLanes()[0].id, 12);
    EXPECT_EQ (seq.nextCCLaneId, 13);
    EXPECT_EQ (seq.ccVersion.load(), cc + 1);
    EXPECT_EQ (seq.acquireCCLanesSnapshot().lanes()[0].ccNumber, 74);

    // State 6 took the edited notes and lanes when the switch left it.
    const auto list = seq.getStates();
    const auto* six = state (list, 6);
    ASSERT_NE (six, nullptr);
    EXPECT_EQ (noteNumbers (*six->notes), (std::vector{70}));
    // State 6 began without lanes and has gained the live ones. A later switch back to it would
    // therefore replace the lanes.
    ASSERT_TRUE (six->ccLanes);
    EXPECT_EQ ((*six->ccLanes)[0].id, 1);
}

// The state is in the list but its notes pointer is null, so finding the id is not enough. All
// four calls must refuse before they take an undo step.
TEST (SequenceStates, StatesWithoutNotesCannotBePlayedOrSwitchedTo)
{
    NoteSequence seq;
    NoteSequence::SequenceState empty;
    empty.id = 3;
    {
        std::lock_guard<std::mutex> lock (seq.mutex);
        seq.states = std::make_shared<const NoteSequence::StateList> (NoteSequence::StateList{empty});
    }
    EXPECT_FALSE (seq.playState (3));
    EXPECT_FALSE (seq.switchToState (3));
    EXPECT_FALSE (seq.keepOnlyState (99));
    EXPECT_FALSE (seq.keepOnlyState (3));
    EXPECT_FALSE (seq.canUndo());
}

TEST (SequenceStates, PlayState)
{
    NoteSequence seq;
    seq.insertNote (note (60));
    const int a = seq.addState ("");
    seq.insertNote (note (62));
    const int b = seq.addState ("");

    ASSERT_TRUE (seq.playState (a));
    EXPECT_EQ (seq.getPlayingStateId(), a);
    {
        // One guard supplies both lists, so they come from the same snapshot. Playing a state
        // changes what is heard while the edited notes stay as they are. The block ends the hold
        // before the next publication.
        auto guard = seq.acquireNotesSnapshot();
        EXPECT_EQ (noteNumbers (guard.notesToPlay()), (std::vector{60}));
        EXPECT_EQ (noteNumbers (guard.notes()), (std::vector{60, 62}));
    }

    const auto v = seq.getVersion();
    EXPECT_FALSE (seq.playState (42));
    EXPECT_EQ (seq.getPlayingStateId(), a) << "an unknown state changes nothing";
    EXPECT_EQ (seq.getVersion(), v);

    ASSERT_TRUE (seq.playState (b)) << "the edited state: the edited notes play again";
    EXPECT_EQ (seq.getPlayingStateId(), 0);
    // A null pointer is how a snapshot says that the edited notes are the ones to play.
    EXPECT_EQ (seq.acquireNotesSnapshot().get()->playingStateNotes, nullptr);

    ASSERT_TRUE (seq.playState (a));
    seq.clearPlayingState();
    EXPECT_EQ (seq.getPlayingStateId(), 0);
    EXPECT_EQ (noteNumbers (seq.acquireNotesSnapshot().notesToPlay()), (std::vector{60, 62}));

    EXPECT_FALSE (seq.editPlayingState()) << "nothing plays";
    ASSERT_TRUE (seq.playState (a));
    // Acts like a switch to the state that plays, then ends its playback, since its notes have
    // become the edited ones.
    ASSERT_TRUE (seq.editPlayingState());
    EXPECT_EQ (seq.getCurrentStateId(), a);
    EXPECT_EQ (seq.getPlayingStateId(), 0);
    EXPECT_EQ (noteNumbers (seq), (std::vector{60}));
}

TEST (SequenceStates, DeleteState)
{
    NoteSequence seq;
    seq.insertNote (note (60));
    const int a = seq.addState ("");
    seq.insertNote (note (62));
    const int b = seq.addState ("");
    const int c = seq.addState ("");

    ASSERT_TRUE (seq.playState (a));
    ASSERT_TRUE (seq.deleteState (a));
    EXPECT_EQ (seq.getPlayingStateId(), 0) << "deleting the playing state stops it";
    EXPECT_EQ (stateIds (seq), (std::vector{b, c}));
    EXPECT_EQ (seq.acquireNotesSnapshot().get()->playingStateNotes, nullptr);

    ASSERT_TRUE (seq.deleteState (c)); // the current one
    EXPECT_EQ (seq.getCurrentStateId(), 0);
    EXPECT_EQ (noteNumbers (seq), (std::vector{60, 62})) << "the notes stay";

    // A failed delete must not take an undo step. The undo below then goes back to before c was
    // deleted; with an extra step it would only return to the list holding b alone.
    EXPECT_FALSE (seq.deleteState (c));
    seq.undo();
    EXPECT_EQ (stateIds (seq), (std::vector{b, c}));
    EXPECT_EQ (seq.getCurrentStateId(), c);
}

TEST (SequenceStates, KeepOnlyState)
{
    {
        // Keeping the current state stores the edits into it first.
        NoteSequence seq;
        seq.insertNote (note (60));
        seq.addState ("");
        // Saved with 60 alone, so the 64 found in it at the end can only have come from the store
        // made by keepOnlyState.
        const int b = seq.addState ("");
        seq.insertNote (note (64));
        ASSERT_TRUE (seq.keepOnlyState (b));
        EXPECT_EQ (stateIds (seq), (std::vector{b}));
        const auto list = seq.getStates();
        EXPECT_EQ (noteNumbers (*list->front().notes), (std::vector{60, 64}));
        EXPECT_TRUE (seq.canUndo());
    }
    {
        // Keeping another state switches to it.
        NoteSequence seq;
        seq.insertNote (note (60));
        const int a = seq.addState ("");
        seq.insertNote (note (64));
        seq.addState ("");
        ASSERT_TRUE (seq.keepOnlyState (a));
        EXPECT_EQ (stateIds (seq), (std::vector{a}));
        EXPECT_EQ (seq.getCurrentStateId(), a);
        EXPECT_EQ (noteNumbers (seq), (std::vector{60}));
    }
}

// The stored notes reuse ids 1 to 3, which the sequence's own notes already have. setStates must
// give them fresh ids, so that loading a state later cannot clash with notes already there.
TEST (SequenceStates, SetStatesRenumbersStoredNotes)
{
    NoteSequence seq;
    seq.setNotes ({note (60, 0, 1), note (61, 0, 2), note (62, 0, 3)});
    NoteSequence::StateList list{storedState (4, {note (70, 0, 1), note (71, 0, 2)}),
                                 storedState (9, {note (72, 0, 3)})};
    NoteSequence::SequenceState noNotes;
    // A state without notes has nothing to renumber, but it can still be named as the current one.
    noNotes.id = 6;
    list.push_back (noNotes);

    struct Case
    {
        int current, next;
        int expectedCurrent, expectedNext;
    };
    // In the first case next id 3 is too low for a list containing 9, so it becomes 10. In the
    // second no state has id 5, so the current id falls back to 0 and the larger next id 20 stays.
    // In the third both values fit as given.
    for (const auto& c : std::vector<Case>{{9, 3, 9, 10}, {5, 20, 0, 20}, {6, 10, 6, 10}})
    {
        // Read anew in each pass, because every call uses up three ids.
        const int firstId = seq.nextNoteId;
        {
            std::lock_guard<std::mutex> lock (seq.mutex);
            // An invented playing state that is not in the list, there to show that setStates
            // clears it.
            seq.playingStateId = 77;
            seq.playingStateNotes = std::make_shared<const std::vector<NoteData>>();
        }
        seq.setStates (list, c.current, c.next);
        EXPECT_EQ (seq.getCurrentStateId(), c.expectedCurrent);
        EXPECT_EQ (seq.getNextStateId(), c.expectedNext);
        EXPECT_EQ (seq.getPlayingStateId(), 0);

        const auto states = seq.getStates();
        ASSERT_EQ (states->size(), 3u);
        std::vector<int> ids;
        for (const auto& s : *states)
            if (s.notes)
                for (const auto& n : *s.notes)
                    ids.push_back (n.id);
        EXPECT_EQ (ids, (std::vector{firstId, firstId + 1, firstId + 2}));
        EXPECT_GE (firstId, 4);
        EXPECT_EQ (seq.nextNoteId, firstId + 3);
        // Renumbering has to build new note vectors, since the stored ones are const and shared
        // with the caller. It also lets each pass start from the same ids.
        EXPECT_EQ ((*list[0].notes)[0].id, 1) << "the caller's notes are not changed";
    }
}

TEST (SequenceStates, ShareStatesFrom)
{
    NoteSequence source, target;
    source.insertNote (note (60));
    source.addState ("Shared");
    target.insertNote (note (50));
    // Both sequences start numbering at 1, so this id also names the source's state. Playback has
    // to stop on sharing, or id 1 would now refer to different notes.
    const int own = target.addState ("");
    target.insertNote (note (52));
    target.addState ("");
    ASSERT_TRUE (target.playState (own));

    target.shareStatesFrom (source);
    // Compares pointers: the target takes over the same list object and not a copy with equal
    // content.
    EXPECT_EQ (target.getStates(), source.getStates());
    EXPECT_EQ (target.getCurrentStateId(), source.getCurrentStateId());
    EXPECT_EQ (target.getNextStateId(), source.getNextStateId());
    EXPECT_EQ (target.getPlayingStateId(), 0);
    EXPECT_EQ (noteNumbers (target), (std::vector{50, 52})) << "the notes stay";

    // A std::mutex must not be locked twice by one thread, so sharing with itself cannot simply
    // lock both sides.
    target.shareStatesFrom (target); // with itself: no deadlock, nothing changes
    EXPECT_EQ (target.getStates(), source.getStates());
}
