// The Stamp tool in the grid: a click or a drag places the current chord as one undo step, Enter
// and Escape on a root note, the wheel's empty family, and the ghost's label beside the mouse.

#include "pianoroll/RollRig.h"

#include "pianoroll/stamps/StampTool.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    // SetUp passes this number to setTool, so every StampRoll test begins with this tool chosen.
    constexpr int stampTool = 5;

    // Holds just pitch, start and length, so a test can compare notes with a literal list without
    // knowing the ids. The defaulted equality compares the doubles exactly, which suits beats such
    // as 2.0 and 4.0 that a double holds without rounding.
    struct Placed
    {
        int note;
        double start, length;
        bool operator== (const Placed&) const = default;
    };

    // Copies the notes into a sorted list, so that the checks don't depend on the order in which
    // the sequence stores them.
    std::vector<Placed> placedNotes (NoteSequence& seq)
    {
        std::vector<Placed> out;
        for (const auto& n : seq.getNotes())
            out.push_back ({ n.noteNumber, n.startBeat, n.lengthBeats });
        // The start is compared first, then the pitch, then the length. The tones of one chord
        // share a start and so come out from low to high, for example 60, 64, 67.
        std::sort (out.begin(), out.end(), [] (const Placed& a, const Placed& b)
                   { return std::tie (a.start, a.note, a.length) < std::tie (b.start, b.note, b.length); });
        return out;
    }

    // The test library builds a new fixture for each test, so the roll, its notes and its chord
    // choice start afresh. What a test sets through AppSettings::instance() is not part of the
    // fixture, so the tests that depend on the collapsed setting set it themselves.
    struct StampRoll : ::testing::Test
    {
        rollrig::RollRig rig { 2400, 600 }; // wide: the palette keeps to the right, clear of the clicks
        // Members are initialised in the order they are declared, so rig must stay above this
        // reference, which is taken from it.
        PianoRollEditor& roll = *rig;
        void SetUp() override
        {
            roll.setTool (stampTool);
            auto& sel = roll.getChords().selection;
            sel.family = 2; // Triads
            sel.index = 0;  // Major
            roll.getState().gridDivisionChoice = 3; // sixteenths
            // A sixteenth is a quarter of a beat. Most beats used below, such as 1.5 or 2.5, lie
            // on this grid, so the expected starts and lengths can be written as plain numbers.
            ASSERT_DOUBLE_EQ (roll.getGridStepBeats(), 0.25);
            rig.view().scrollY = 57.0f; // MIDI 70 on top, 60 well inside
            const auto area = rig.view().getNoteArea();
            // Checks that both rows lie between the top of the note area (area[1]) and its bottom
            // (area[1] plus the height in area[3]). A press outside it would miss the grid, and a
            // failed assertion here keeps the test body from running.
            for (const int pitch : { 60, 70 })
                ASSERT_TRUE (rig.at (0.0, pitch).y > area[1] && rig.at (0.0, pitch).y < area[1] + area[3]) << pitch;
            rig.paint();
        }
        // Presses and releases at one point with no move between, so the placement takes the
        // stored click length instead of a dragged one.
        void click (double beat, double pitch)
        {
            rig.press (rig.at (beat, pitch));
            rig.release (rig.at (beat, pitch));
        }
    };
} // namespace

TEST_F (StampRoll, AClickPlacesTheChordOfFourBeatsSelectedAndOneUndoRemovesIt)
{
    const auto at = rig.at (2.0, 60.0);
    rig.press (at);
    // A plain click raises this flag too: the press can't know yet whether a drag follows, and the
    // release decides.
    EXPECT_TRUE (roll.getPlumbing().stampTool.lengthDragOn) << "the press starts a placement";
    EXPECT_EQ (rig.sequence.getNoteCount(), 0) << "nothing goes down before the release";
    rig.release (at);

    // The major triad on 60 is the root, the root + 4 and the root + 7. The length of 4.0 is what
    // a click gives while no drag has set another.
    const std::vector<Placed> chord { { 60, 2.0, 4.0 }, { 64, 2.0, 4.0 }, { 67, 2.0, 4.0 } };
    ASSERT_EQ (placedNotes (rig.sequence), chord);
    const auto& sel = roll.getState().selection;
    EXPECT_EQ (sel.noteIds.size(), 3u);
    const auto notes = rig.sequence.getNotes();
    // The comparison above has already proved that there is a note 60, so this is sure to be
    // replaced by a real id in the loop.
    int lowest = -1;
    for (const auto& n : notes)
    {
        EXPECT_TRUE (sel.noteIds.count (n.id)) << n.noteNumber;
        EXPECT_EQ (n.velocity, 100);
        if (n.noteNumber == 60)
            lowest = n.id;
    }
    EXPECT_EQ (sel.primaryNoteId, lowest) << "the first placed note is current";

    // The shown root is brought up to date by the tick, so it must run before the check. Note 60
    // is now the primary note, which elsewhere is enough to make a root; here the note belongs to
    // a chord just placed, and the value must stay negative, meaning no root.
    rig.tick();
    EXPECT_LT (roll.getState().stampRootNote, 0) << "a placed chord shows no chord on itself";

    rig.sequence.undo();
    EXPECT_EQ (rig.sequence.getNoteCount(), 0) << "the placement is one undo step";
}

// Press and release beats → the placed length and the next click's.
TEST_F (StampRoll, ADragSetsTheLengthAndADragEndingLeftOfItsPressIsAClick)
{
    // One gesture and what it leaves: placed is the length of the new notes, nextClick the length
    // stored for a later click.
    struct Step
    {
        const char* what;
        double pressBeat, releaseBeat;
        double placed, nextClick;
    };
    // The rows depend on their order, because the stored length carries over from one to the next.
    // The first row leaves it at 4.0, the 1.5 beat drag changes it, and the click after that
    // therefore places 1.5. The drag from 8.0 to 8.1 covers only 0.1 beat, so it counts as a click
    // and leaves the 1.5 alone.
    const Step steps[] = {
        { "a drag ending left of its press", 3.0, 1.0, 4.0, 4.0 },
        { "a drag of 1.5 beats", 1.0, 2.5, 1.5, 1.5 },
        { "a click takes the dragged length", 6.0, 6.0, 1.5, 1.5 },
        { "a drag shorter than a quarter beat", 8.0, 8.1, 1.5, 1.5 },
        { "a drag of 2 beats", 10.0, 12.0, 2.0, 2.0 },
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.what);
        // Emptying the sequence makes the count of three below belong to this row alone. The roll
        // is resynced since the notes were changed behind its back; the stored click length
        // survives both calls.
        rig.sequence.clearNotes();
        roll.resyncFromSequence();
        rig.dragGesture (rig.at (s.pressBeat, 62.0), rig.at (s.releaseBeat, 62.0), 4);
        const auto placed = placedNotes (rig.sequence);
        ASSERT_EQ (placed.size(), 3u);
        for (const auto& p : placed)
        {
            // The start is the press beat even when the release lies to its left: pressing at 3.0
            // and releasing at 1.0 still starts the chord at 3.0.
            EXPECT_DOUBLE_EQ (p.start, s.pressBeat);
            EXPECT_DOUBLE_EQ (p.length, s.placed);
        }
        EXPECT_DOUBLE_EQ (roll.getPlumbing().stampLengthBeats, s.nextClick);
    }
}

// Scale lock on the release of a placement: the stamped tones that leave the scale go onto it (the
// nearest scale note, below first), in the placement's one undo step; without the lock they stay.
TEST_F (StampRoll, AStampDragUnderScaleLockLandsInTheScale)
{
    // root is the pitch under the mouse, scaleRoot the note the scale is built on (0 for C, 7 for
    // G), and notes the expected pitches from low to high.
    struct Case
    {
        bool lock;
        int root, scaleRoot;
        // In the last row the chord on 61 is 61, 65, 68. In C major 61 goes down to 60, 65 stays,
        // and 68, which is as near to 67 as to 69, takes the lower one: 60, 65, 67.
        std::vector<int> notes;
    };
    // D major's F sharp leaves C major and lands on F; in G major it stays; without the lock it stays.
    const Case cases[] = {
        { false, 62, 0, { 62, 66, 69 } },
        { true, 62, 0, { 62, 65, 69 } },
        { true, 62, 7, { 62, 66, 69 } },
        { true, 61, 0, { 60, 65, 67 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.root) + (c.lock ? " locked" : " free") + " in " + juce::String (c.scaleRoot));
        rig.sequence.clearNotes();
        roll.resyncFromSequence();
        auto& st = roll.getState();
        st.scaleLockOn = st.scaleLockSnap = c.lock;
        st.scaleRoot = c.scaleRoot;
        // The same mask serves every row. Only scaleRoot moves it, which is why F sharp is outside
        // the scale with root 0 and inside it with root 7.
        st.scaleMask = 0x0AB5;
        // Read after the clearing and before the gesture, so whatever the clearing or an earlier
        // row did to the undo history does not count.
        const auto undoBefore = rig.sequence.getUndoDepth();
        rig.dragGesture (rig.at (1.0, c.root), rig.at (3.0, c.root), 4);
        std::vector<int> got;
        for (const auto& p : placedNotes (rig.sequence))
        {
            got.push_back (p.note);
            // Snapping changes the pitch alone; the length stays the dragged 3.0 - 1.0 = 2.0
            // beats.
            EXPECT_DOUBLE_EQ (p.length, 2.0);
        }
        EXPECT_EQ (got, c.notes);
        // Exactly one more step: the move into the scale must not be recorded apart from the
        // placement, or one undo would bring back the unsnapped chord.
        EXPECT_EQ (rig.sequence.getUndoDepth(), undoBefore + 1);
        EXPECT_EQ (roll.getState().selection.noteIds.size(), c.notes.size()) << "the snapped chord stays selected";
    }
    roll.getState().scaleLockOn = roll.getState().scaleLockSnap = false;
}

// While a placement is dragged the ghost follows the pointer: its length grows with the drag
// before anything is placed.
TEST_F (StampRoll, TheGhostFollowsTheDragBeforeTheRelease)
{
    const auto& st = roll.getPlumbing().stampTool;
    // The button stays down through the whole loop, so each dragTo belongs to this one placement
    // and the sequence must stay empty until the release.
    rig.press (rig.at (1.0, 62.0));
    for (const double beat : { 2.0, 3.5 })
    {
        const auto p = rig.at (beat, 62.0);
        rig.dragTo (p);
        EXPECT_NEAR (st.mouseX, p.x, 1.0f) << beat; // events come in whole pixels
        EXPECT_NEAR (st.mouseY, p.y, 1.0f) << beat;
        EXPECT_EQ (rig.sequence.getNoteCount(), 0) << "nothing goes down before the release";
    }
    // Released at 3.5 after a press at 1.0, which gives the 2.5 beats checked below.
    rig.release (rig.at (3.5, 62.0));
    for (const auto& n : rig.sequence.getNotes())
        EXPECT_DOUBLE_EQ (n.lengthBeats, 2.5);
}

// Tests the length rule by itself, without a roll or mouse events, so the beats reach it without
// any rounding to pixels.
TEST (StampPlacedLength, ShortAndBackwardDragsAreClicksAndTheEndIsNeverBeforeZero)
{
    struct Row
    {
        double start, release, click, length;
    };
    // A drag of exactly 0.25 beat (1.0 to 1.25) already counts as a drag, while 0.2 falls back to
    // the click length. The row with a click length of 3.0 shows that the fallback is the value
    // passed in and not a fixed 4.0.
    for (const auto& r : { Row { 1.0, 2.5, 4.0, 1.5 }, Row { 1.0, 1.2, 4.0, 4.0 }, Row { 1.0, 1.25, 4.0, 0.25 },
                           Row { 2.0, -3.0, 3.0, 3.0 }, Row { 0.0, -1.0, 4.0, 4.0 } })
        EXPECT_DOUBLE_EQ (stampPlacedLength (r.start, r.release, r.click), r.length) << r.start << " " << r.release;
}

// Enter on a shown root puts the chord down beside it; with the arpeggio on the root goes.
TEST_F (StampRoll, EnterOnARootAddsTheChordAndAnArpeggioReplacesTheRoot)
{
    for (const bool arp : { false, true })
    {
        SCOPED_TRACE (arp ? "arpeggio" : "block chord");
        rig.sequence.clearNotes();
        // The id is kept to tell later whether this very note survived.
        const int root = rig.addNote (60, 0.0, 2.0);
        roll.resyncFromSequence();
        roll.getChords().selection.arpOn = arp;
        // Only the primary note is set and the set of selected ids is left empty; the tick then
        // takes the shown root from the primary note.
        roll.getState().selection.clear();
        roll.getState().selection.primaryNoteId = root;
        rig.tick();
        ASSERT_EQ (roll.getState().stampRootNote, root);
        // The button's rectangle is filled in by painting, so it can't be checked before this
        // call.
        rig.paint();
        EXPECT_FALSE (roll.getPlumbing().stampTool.addChordButton.isEmpty()) << "the button is painted over the root";

        EXPECT_TRUE (rig.key (juce::KeyPress (juce::KeyPress::returnKey)));
        const auto notes = rig.sequence.getNotes();
        // Looked up by id and not by pitch, so that a new arpeggio note on 60 can't pass for the
        // old root.
        const bool rootKept = std::any_of (notes.begin(), notes.end(), [root] (const NoteData& n) { return n.id == root; });
        EXPECT_EQ (rootKept, !arp);
        if (!arp)
        {
            std::vector<int> pitches;
            for (const auto& n : notes)
                pitches.push_back (n.noteNumber);
            std::sort (pitches.begin(), pitches.end());
            // The root already in the grid serves as the chord's lowest tone: only 64 and 67 are
            // added and 60 is not doubled.
            EXPECT_EQ (pitches, (std::vector<int> { 60, 64, 67 }));
            EXPECT_EQ (roll.getState().selection.primaryNoteId, root);
        }
        else
            EXPECT_GE (notes.size(), 3u) << "the arpeggio's steps";
        // Compared with all the notes in the sequence, so for the block chord the kept root has to
        // be selected as well.
        EXPECT_EQ (roll.getState().selection.noteIds.size(), notes.size()) << "everything it put down is selected";

        rig.sequence.undo();
        roll.resyncFromSequence();
        ASSERT_EQ (rig.sequence.getNoteCount(), 1) << "one undo step";
        // In the arpeggio case the root had been removed, so the undo must bring it back under its
        // old id.
        EXPECT_EQ (rig.sequence.getNotes().front().id, root);
    }
}

TEST_F (StampRoll, TheAddChordButtonCommitsAndEscapeDismissesUntilAnotherChord)
{
    const int root = rig.addNote (60, 2.0, 2.0);
    roll.resyncFromSequence();
    // Makes the note a root without a click, which with this tool would have placed a chord.
    roll.getState().selection.primaryNoteId = root;
    rig.tick();
    rig.paint();
    // A copy, so the press and the release use the same point even if the roll changes its own
    // rectangle in between.
    const auto button = roll.getPlumbing().stampTool.addChordButton;
    ASSERT_FALSE (button.isEmpty());
    rig.press (button.getCentre());
    rig.release (button.getCentre());
    EXPECT_EQ (rig.sequence.getNoteCount(), 3) << "the button puts the chord down";

    rig.sequence.undo();
    roll.resyncFromSequence();
    // The placement changed the selection, so it is rebuilt by hand to make the lone note the root
    // again.
    roll.getState().selection.clear();
    roll.getState().selection.primaryNoteId = root;
    rig.tick();
    ASSERT_EQ (roll.getState().stampRootNote, root);
    EXPECT_TRUE (rig.key (juce::KeyPress (juce::KeyPress::escapeKey)));
    // The note is still the primary one, so without a remembered dismissal this tick would show
    // the root again.
    rig.tick();
    EXPECT_LT (roll.getState().stampRootNote, 0) << "dismissed";
    // The key press runs first, and its result may be either true or false. The check fails only
    // if the key was taken and notes were added.
    EXPECT_FALSE (rig.key (juce::KeyPress (juce::KeyPress::returnKey)) && rig.sequence.getNoteCount() > 1)
        << "Enter puts nothing down on a dismissed root";
    EXPECT_EQ (rig.sequence.getNoteCount(), 1);

    // The dismissal holds only for the chord that was chosen at the time, so changing the choice
    // must lift it although the note is the same.
    roll.getChords().selection.index = 1; // another triad
    rig.tick();
    EXPECT_EQ (roll.getState().stampRootNote, root) << "a new chord choice shows it again";
}

TEST_F (StampRoll, CtrlWheelOntoAnEmptyCustomFamilyLeavesAOneNoteGhost)
{
    auto& sel = roll.getChords().selection;
    sel.family = 5; // Special
    // With no custom chords, family 6 has nothing to offer, which is the case under test.
    roll.getAssets().customChords.clear();
    const auto over = rig.at (4.0, 60.0);
    // The ghost is worked out from the mouse position, so the mouse has to be over the grid before
    // its pitches are read.
    roll.mouseMove (rig.mouseAt (over));
    EXPECT_GT (roll.getStampGhostPitches().size(), 1u);
    rig.wheel (over, 0.5f, juce::ModifierKeys::ctrlModifier);
    // The wheel stops on the empty family, unlike the panel's steppers, which pass over it.
    EXPECT_EQ (sel.family, 6);
    // With no chord to stamp, the ghost falls back to the bare pitch under the mouse.
    EXPECT_EQ (roll.getStampGhostPitches(), (std::vector<double> { 60.0 }));
    click (4.0, 60.0);
    EXPECT_EQ (rig.sequence.getNoteCount(), 1) << "the placement is the single note too";
}

TEST (StampLabelCard, FlipsLeftNearTheRightEdgeAndBelowNearTheTop)
{
    struct Row
    {
        const char* what;
        float x, y;
        juce::Rectangle<float> card;
    };
    const float w = 200.0f;
    // With room, the card sits 18 right of the mouse and its top 46 above: 300 gives 318 and 254.
    // At x = 900 it would end at 900 + 18 + 200 = 1118, past 1000, so it goes left to 900 - 8 -
    // 200 = 692. At y = 120 its top would be 74, above 88, so it goes 20 below the mouse, to 140.
    for (const auto& r : { Row { "room on both sides", 300.0f, 300.0f, { 318.0f, 254.0f, w, 42.0f } },
                           Row { "near the right edge", 900.0f, 300.0f, { 692.0f, 254.0f, w, 42.0f } },
                           Row { "near the grid top", 300.0f, 120.0f, { 318.0f, 140.0f, w, 42.0f } },
                           Row { "in the top right corner", 900.0f, 100.0f, { 692.0f, 120.0f, w, 42.0f } } })
        EXPECT_EQ (stampLabelCardBounds (r.x, r.y, w, 1000.0f, 88.0f), r.card) << r.what;
}

// The painted ghost: its label lies beside the mouse and flips at the edges; the ghost itself
// starts at beat 0 or later, whatever lies left of beat 0 under the mouse.
TEST_F (StampRoll, ThePaintedGhostFlipsItsLabelAndNeverStartsBeforeBeatZero)
{
    // A reference, so labelCard shows the result of the latest paint at each pass.
    const auto& st = roll.getPlumbing().stampTool;
    const float width = (float) roll.getWidth();
    // The second point lies 10 pixels from the right edge and the third 10 pixels under the top of
    // the note area, both too close for the label's usual place.
    const juce::Point<float> middle (500.0f, 300.0f), right (width - 10.0f, 300.0f), top (500.0f, (float) rig.view().noteAreaTop + 10.0f);
    for (const auto& [p, flippedLeft, flippedDown] : { std::tuple { middle, false, false }, std::tuple { right, true, false },
                                                       std::tuple { top, false, true } })
    {
        // The move sets where the ghost is and the paint then lays out the label, so the two must
        // come in this order.
        roll.mouseMove (rig.mouseAt (p));
        const auto image = rig.paint();
        ASSERT_FALSE (st.labelCard.isEmpty()) << p.toString();
        EXPECT_EQ (st.labelCard.getX() < p.x, flippedLeft) << p.toString();
        EXPECT_EQ (st.labelCard.getY() > p.y, flippedDown) << p.toString();
        EXPECT_LE (st.labelCard.getRight(), width) << p.toString();
        rig.savePng (image, flippedLeft ? "ghost-right.png" : flippedDown ? "ghost-top.png" : "ghost-middle.png");
    }

    // Left of beat 0 (the view scrolled before bar one; a press there only shows a hint) the ghost
    // starts at 0.
    rig.view().scrollX = -4.0f;
    const auto beforeZero = rig.at (-2.0, 60.0);
    // Makes sure that the point really lies before beat 0; otherwise the check on the start would
    // pass without testing anything.
    ASSERT_LT (rig.view().xToBeat (beforeZero.x), 0.0);
    roll.mouseMove (rig.mouseAt (beforeZero));
    std::vector<NoteData> notes;
    // Both begin with values the checks below reject, so a placement that left them unset would
    // fail.
    double start = -1.0, length = 0.0;
    ASSERT_TRUE (roll.computeStampPlacement (notes, start, length));
    EXPECT_EQ (start, 0.0);
    for (const auto& n : notes)
        EXPECT_EQ (n.startBeat, 0.0) << n.noteNumber;
    // The ghost is shifted and not cut: it keeps its four beats instead of losing the part left of
    // beat 0.
    EXPECT_EQ (length, 4.0);
}

// The panel's steppers: a family change keeps the chord index where the new family has it and
// clamps it where it does not, an empty Custom family is skipped, and the inversion wraps after at
// most four (or the chord's tone count).
TEST_F (StampRoll, SteppingTheFamilyClampsTheChordAndTheInversionWraps)
{
    auto& sel = roll.getChords().selection;
    roll.getAssets().customChords.clear();
    struct Step
    {
        const char* what;
        // Going by the rows, what_ is 0 for the family, 1 for the chord and 2 for the inversion;
        // delta is the direction of the step.
        int what_, delta;
        int family, index, inversion;
    };
    sel.family = 3; // 7ths
    sel.index = 8;
    // Each row starts from the state the one before it left. Index 8 is clamped to 3 in Special
    // and to 0 in Single, and going back to Special leaves it at 0, since the earlier index is not
    // remembered. A chord of five tones still has only inversions 0 to 3, and moving from
    // inversion 3 to a chord of three tones gives 2.
    const Step steps[] = {
        { "7ths to Extended keeps index 8", 0, 1, 4, 8, 0 },
        { "Extended to Special clamps to its last", 0, 1, 5, 3, 0 },
        { "Special past the empty Custom to Single", 0, 1, 0, 0, 0 },
        { "back from Single skips Custom", 0, -1, 5, 0, 0 },
        { "the chord steps round the family", 1, -1, 5, 3, 0 },
        { "inversion 1 of So What", 2, 1, 5, 3, 1 },
        { "inversion 2", 2, 1, 5, 3, 2 },
        { "inversion 3", 2, 1, 5, 3, 3 },
        { "five tones wrap after four", 2, 1, 5, 3, 0 },
        { "below the first wraps to the fourth", 2, -1, 5, 3, 3 },
        { "a three-tone chord clamps the inversion", 1, -1, 5, 2, 2 },
    };
    for (const auto& s : steps)
    {
        roll.stepStampSelection (s.what_, s.delta);
        EXPECT_EQ (sel.family, s.family) << s.what;
        EXPECT_EQ (sel.index, s.index) << s.what;
        EXPECT_EQ (sel.inversion, s.inversion) << s.what;
    }
}

//==================================================================================================
// The palette keeps one height whatever the family: the chip rows are reserved for the largest.
TEST (StampPalette, AFourteenAndAThreeChordFamilyGiveOnePanelHeight)
{
    // These two lists take the place of families 6 and 5 below, so the test controls how many
    // chips each has.
    std::vector<ChordType> fourteen, three;
    for (int i = 0; i < 14; ++i)
        fourteen.push_back ({ "Chord " + juce::String (i + 1), { 0, 4, 7 } });
    for (int i = 0; i < 3; ++i)
        three.push_back ({ "Three " + juce::String (i + 1), { 0, 3, 7 } });
    ChordSelection sel;
    for (const float scale : { 1.0f, 1.5f })
    {
        SCOPED_TRACE (scale);
        // Rebuilt for each scale, with the same roll size and grid, so the scale is the only
        // difference between the two passes.
        stamppanel::Inputs in;
        in.scale = scale;
        in.rollWidth = 2400.0f;
        in.rollHeight = 1400.0f;
        in.gridArea = { 46.0f, 88.0f, 2300.0f, 1300.0f };
        in.selection = &sel;
        // The return type is written out because a lambda would otherwise return the list by
        // value, and the reference handed on would point to a destroyed copy. The lists and sel
        // must outlive the inputs.
        in.familyChords = [&] (int family) -> const std::vector<ChordType>&
        { return family == 6 ? fourteen : family == 5 ? three : chordFamilyChords (sel, family); };

        std::vector<float> threeWidths;
        for (const auto& c : three)
            threeWidths.push_back (stamppanel::chordChipWidth (c.name, scale));
        // A precondition: if both families needed the same number of rows, equal heights would
        // prove nothing about the reserved space.
        ASSERT_GT (stamppanel::chordPaletteRowCount (in), stamppanel::countChipRows (threeWidths, scale))
            << "the fourteen chips wrap onto more rows than the three";

        // The inputs hold a pointer to sel, so changing the family here is enough for the next
        // layout call to see it.
        sel.family = 6;
        const auto large = stamppanel::layout (in);
        sel.family = 5;
        const auto small = stamppanel::layout (in);
        EXPECT_FLOAT_EQ (large.panel.getHeight(), small.panel.getHeight());
        EXPECT_EQ (large.chords.size(), 14u);
        EXPECT_EQ (small.chords.size(), 3u);
        // The width grows with the scale: 380 at 1.0 and 570 at 1.5.
        EXPECT_FLOAT_EQ (large.panel.getWidth(), 380.0f * scale);
    }
}

TEST_F (StampRoll, PressesOnThePaletteChooseTheFamilyChordAndInversion)
{
    auto& sel = roll.getChords().selection;
    sel.family = 3; // 7ths
    sel.index = 8;
    rig.paint();
    // A reference, so after each repaint it shows the chips of the family chosen by then.
    const auto& panel = roll.getPlumbing().stampTool.panel;
    ASSERT_FALSE (panel.isEmpty());
    EXPECT_EQ (roll.getPanels().chordStampPanel, panel.panel) << "the cursors and the ghost keep off it";
    // Finds a chip by its text and returns its centre. An unknown text records a failure and gives
    // the point (0, 0), so the test goes on instead of stopping.
    const auto chip = [&] (const std::vector<stamppanel::Chip>& chips, const juce::String& text)
    {
        for (const auto& c : chips)
            if (c.text == text)
                return c.bounds.getCentre();
        ADD_FAILURE() << "no chip " << text;
        return juce::Point<float>();
    };
    const auto pressAt = [&] (juce::Point<float> p)
    {
        rig.press (p);
        rig.release (p);
        // The chips change with the family and the chord, so the palette is painted again before
        // the next chip is looked up.
        rig.paint();
    };
    pressAt (chip (panel.families, "Extended"));
    EXPECT_EQ (sel.family, 4);
    EXPECT_EQ (sel.index, 8) << "Extended has a ninth chord";
    pressAt (chip (panel.families, "Special"));
    EXPECT_EQ (sel.family, 5);
    EXPECT_EQ (sel.index, 3) << "Special has four";
    pressAt (chip (panel.chords, "Quintal"));
    EXPECT_EQ (sel.index, 1);
    pressAt (chip (panel.inversions, "2nd"));
    EXPECT_EQ (sel.inversion, 2);
    pressAt (chip (panel.families, "Intervals"));
    // Two tones allow only inversions 0 and 1, so the 2 chosen just before drops to 1.
    EXPECT_EQ (sel.inversion, 1) << "a two-tone chord clamps the inversion";
    std::vector<juce::String> inversions;
    for (const auto& i : panel.inversions)
        inversions.push_back (i.text);
    EXPECT_EQ (inversions, (std::vector<juce::String> { "Root", "1st" })) << "a two-tone chord draws two buttons";
    EXPECT_EQ (rig.sequence.getNoteCount(), 0) << "no press in the palette reaches the grid";
    rig.savePng (rig.paint(), "palette.png");
}

TEST_F (StampRoll, TheGateStaysWithinItsRangeAndTheHeaderDragStopsAtTheGrid)
{
    auto& sel = roll.getChords().selection;
    sel.arpOn = true;
    sel.arpGate = 0.5;
    rig.paint();
    const auto& panel = roll.getPlumbing().stampTool.panel;
    ASSERT_FALSE (panel.gateTrack.isEmpty());
    // Copied along with the row's centre, so the points of the whole drag are measured from where
    // the track was at the press.
    const auto track = panel.gateTrack;
    const float rowY = panel.gateRow.getCentreY();

    rig.press ({ track.getX() - 1.0f, rowY });
    rig.release ({ track.getX() - 1.0f, rowY });
    EXPECT_EQ (sel.arpGate, 0.5) << "just left of the track is not the gate";

    struct Step
    {
        float x;
        double gate;
    };
    rig.press ({ track.getX(), rowY });
    EXPECT_DOUBLE_EQ (sel.arpGate, 0.05) << "the track's left end";
    // The gate is the fraction of the track's width, held between 0.05 and 1.0: the middle gives
    // 0.5 and not the 0.525 halfway between the limits. Once pressed, the drag keeps hold far
    // outside the track and stays at the nearer limit.
    for (const auto& s : { Step { track.getCentreX(), 0.5 }, Step { track.getX() - 300.0f, 0.05 }, Step { track.getRight() + 300.0f, 1.0 } })
    {
        rig.dragTo ({ s.x, rowY });
        EXPECT_NEAR (sel.arpGate, s.gate, 0.01) << s.x;
    }
    rig.release ({ track.getRight() + 300.0f, rowY });

    // The header dragged far past the roll's right and top edges: the panel stays on the grid.
    const auto area = rig.view().getNoteArea();
    // A point near the top of the panel, 6 pixels down, which falls in the header and so starts a
    // move of the panel.
    const juce::Point<float> grip (panel.panel.getX() + 100.0f, panel.panel.getY() + 6.0f);
    rig.press (grip);
    ASSERT_TRUE (roll.getPlumbing().stampTool.panelDragOn);
    rig.dragTo (grip + juce::Point<float> (3000.0f, -800.0f));
    rig.release (grip + juce::Point<float> (3000.0f, -800.0f));
    EXPECT_FALSE (roll.getPlumbing().stampTool.panelDragOn);
    // The panel's rectangle comes from the layout made while painting, so it is read only after a
    // new paint.
    rig.paint();
    // The small allowance covers float rounding in the sum of the position and the width.
    EXPECT_LE (panel.panel.getRight(), area[0] + area[2] + 0.01f);
    EXPECT_GE (panel.panel.getY(), area[1]);
    EXPECT_EQ (rig.sequence.getNoteCount(), 0);
}

//==================================================================================================
namespace
{
    // Reads the settings file from disk instead of asking the settings object, so it shows what
    // was really written. A file without the property gives false.
    bool savedCollapsed()
    {
        const auto file = AppSettings::instance().getSettingsFile();
        return (bool) juce::JSON::parse (file.loadFileAsString()).getProperty ("stampPanelCollapsed", false);
    }

    // Pixels of the image inside r that differ between two paints.
    int differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<float> r)
    {
        int n = 0;
        // The rectangle is rounded outwards, so pixels it only partly covers count too, and is
        // then cut to the first image. The second image must be at least as large. A pixel counts
        // once however much it differs.
        const auto area = r.getSmallestIntegerContainer().getIntersection (a.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return n;
    }
} // namespace

// The collapse button folds the palette into its bar (saved at once); the bar's steppers step the
// family, chord and inversion (back with Shift); a press anywhere else on it drags it; the expand
// button opens the palette again.
TEST_F (StampRoll, TheCollapsedBarStepsTheChordAndDragsFromAnywhereElse)
{
    auto& settings = AppSettings::instance();
    // The settings object is shared by the whole test program, so the open state is set here
    // instead of being assumed.
    settings.setStampPanelCollapsed (false);
    auto& sel = roll.getChords().selection;
    const auto& st = roll.getPlumbing().stampTool;
    rig.paint();
    // A copy, since st.panel is replaced when the bar is painted and the open panel's right edge
    // is needed for the comparison below.
    const auto open = st.panel;
    ASSERT_FALSE (open.collapseButton.isEmpty());
    EXPECT_TRUE (open.panel.contains (open.collapseButton)) << "the collapse button sits in the panel's header";
    EXPECT_FALSE (open.collapsed);

    rig.press (open.collapseButton.getCentre());
    rig.release (open.collapseButton.getCentre());
    EXPECT_TRUE (settings.getStampPanelCollapsed());
    EXPECT_TRUE (savedCollapsed()) << "the choice is saved as it changes";
    const auto image = rig.paint();
    rig.savePng (image, "collapsed-bar.png");
    const auto bar = st.panel;
    ASSERT_TRUE (bar.collapsed);
    EXPECT_FLOAT_EQ (bar.panel.getHeight(), 30.0f);
    EXPECT_FLOAT_EQ (bar.panel.getRight(), open.panel.getRight()) << "anchored at the open panel's right edge";
    EXPECT_EQ (roll.getPanels().chordStampPanel, bar.panel) << "the ghost keeps off the bar";
    std::vector<juce::String> texts;
    for (const auto& c : bar.steppers)
        texts.push_back (c.text);
    ASSERT_EQ (texts, (std::vector<juce::String> { "Triads", "Major", "Root" }));
    EXPECT_TRUE (bar.panel.contains (bar.previewSquare));
    EXPECT_TRUE (bar.panel.contains (bar.collapseButton));
    EXPECT_LT (bar.previewSquare.getRight(), bar.collapseButton.getX()) << "the switch, then the expand button";

    struct Step
    {
        const char* what;
        // An index into the bar's chips in the order checked above: 0 is the family, 1 the chord
        // and 2 the inversion.
        int stepper;
        bool shift;
        int family, index, inversion;
    };
    // The rows follow on from one another. Inversion 1, set in the third row, stays through both
    // family steps because the chord at index 0 has that inversion in either family.
    const Step steps[] = {
        { "the chord stepper", 1, false, 2, 1, 0 },
        { "the chord stepper with Shift", 1, true, 2, 0, 0 },
        { "the inversion stepper", 2, false, 2, 0, 1 },
        { "the family stepper", 0, false, 3, 0, 1 },
        { "the family stepper with Shift", 0, true, 2, 0, 1 },
    };
    for (const auto& s : steps)
    {
        rig.paint(); // the chips' widths follow their texts
        const auto p = st.panel.steppers[(size_t) s.stepper].bounds.getCentre();
        // Shift is added to the left button and does not replace it, so the press is still a left
        // press.
        rig.press (p, s.shift ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier)
                              : juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
        rig.release (p);
        EXPECT_EQ (sel.family, s.family) << s.what;
        EXPECT_EQ (sel.index, s.index) << s.what;
        EXPECT_EQ (sel.inversion, s.inversion) << s.what;
    }

    // The grip (left of the chips) drags the bar.
    rig.paint();
    // Copied before the drag, as the checks afterwards need the old position.
    const auto before = st.panel.panel;
    const auto grip = juce::Point<float> (before.getX() + 9.0f, before.getCentreY());
    rig.press (grip);
    EXPECT_TRUE (roll.getPlumbing().stampTool.panelDragOn);
    rig.dragTo (grip + juce::Point<float> (-200.0f, 100.0f));
    rig.release (grip + juce::Point<float> (-200.0f, 100.0f));
    rig.paint();
    EXPECT_NEAR (st.panel.panel.getX(), before.getX() - 200.0f, 1.0f); // the events land on whole pixels
    EXPECT_NEAR (st.panel.panel.getY(), before.getY() + 100.0f, 1.0f);
    EXPECT_EQ (rig.sequence.getNoteCount(), 0) << "no press on the bar reaches the grid";

    // The Patterns tab shows its one chip, which steps nothing.
    roll.getPlumbing().stampTool.panelTab = 1;
    rig.paint();
    ASSERT_EQ (st.panel.steppers.size(), 1u);
    EXPECT_EQ (st.panel.steppers[0].text, "Patterns");
    rig.savePng (rig.paint(), "collapsed-patterns.png");
    roll.getPlumbing().stampTool.panelTab = 0;

    rig.paint();
    // Read after the drag and a new paint, since the button has moved along with the bar.
    const auto expand = st.panel.collapseButton.getCentre();
    rig.press (expand);
    rig.release (expand);
    EXPECT_FALSE (settings.getStampPanelCollapsed());
    EXPECT_FALSE (savedCollapsed());
    rig.paint();
    EXPECT_FALSE (st.panel.collapsed);
}

// The preview switch: its label reads "CHORD PREVIEW" and the glyph shows waves; a press turns it
// off, says so in the status line, crosses the glyph out and reads "PREVIEW OFF"; with it off a
// click in the grid starts no audition. Too little room leaves only the square.
TEST_F (StampRoll, ThePreviewSwitchSilencesClicksAndSaysSo)
{
    AppSettings::instance().setStampPanelCollapsed (false);
    auto& sel = roll.getChords().selection;
    const auto& st = roll.getPlumbing().stampTool;
    // The test relies on the preview being on at the start; otherwise the first press would turn
    // it on and the later checks would be reversed.
    ASSERT_TRUE (sel.chordPreviewOn);
    const auto on = rig.paint();
    const auto layout = st.panel;
    ASSERT_FALSE (layout.previewLabel.isEmpty()) << "the open panel has room for the label";
    // The area that reacts to a press spans the square and the label together, so either can be
    // pressed.
    EXPECT_EQ (layout.previewToggle, layout.previewSquare.getUnion (layout.previewLabel));
    EXPECT_LE (layout.previewToggle.getRight(), layout.panel.getRight() - 18.0f);
    EXPECT_GT (layout.previewLabel.getX(), layout.auditionKey.getRight()) << "right of the audition key";

    // The label toggles too.
    rig.press (layout.previewLabel.getCentre());
    rig.release (layout.previewLabel.getCentre());
    EXPECT_FALSE (sel.chordPreviewOn);
    const juce::Image* icon = nullptr;
    EXPECT_EQ (roll.getStatusBarText (icon), "Chord preview off (the song still plays)");
    ASSERT_FALSE (rig.statusDurations.empty());
    EXPECT_EQ (rig.statusDurations.back(), 1600);
    roll.mouseMove (rig.mouseAt ({ 10.0f, 590.0f })); // away, so no hover wash colours the glyph
    // Turns the preview on for one paint only and then off again. The first image was painted
    // before the mouse was moved away, so this one is compared with the off image instead: the two
    // then differ by the switch alone.
    const auto onAway = [&]
    {
        sel.chordPreviewOn = true;
        auto image = rig.paint();
        sel.chordPreviewOn = false;
        return image;
    }();
    const auto off = rig.paint();
    rig.savePng (on, "preview-on.png");
    rig.savePng (off, "preview-off.png");
    // Asking for more than 20 changed pixels keeps a few stray ones from passing as a new glyph.
    EXPECT_GT (differingPixels (onAway, off, st.panel.previewSquare), 20) << "the waves become a cross";
    EXPECT_GT (differingPixels (onAway, off, st.panel.previewLabel), 20) << "the label changes";
    EXPECT_EQ (differingPixels (onAway, off, st.panel.auditionKey), 0) << "nothing else of the row changes";

    rig.press (rig.at (2.0, 60.0));
    // Checked while the button is still down, before the release places the chord.
    EXPECT_FALSE (roll.getState().chordAuditionRunning) << "a click with the preview off starts no audition";
    rig.release (rig.at (2.0, 60.0));
    EXPECT_EQ (rig.sequence.getNoteCount(), 3) << "but it still places the chord";

    rig.press (st.panel.previewSquare.getCentre());
    rig.release (st.panel.previewSquare.getCentre());
    EXPECT_TRUE (sel.chordPreviewOn);
    EXPECT_EQ (roll.getStatusBarText (icon), "Chord preview on");
    // Beat 8.0 is clear of the first chord, which runs from 2.0 to 6.0, so this press lands on
    // empty grid too.
    rig.press (rig.at (8.0, 60.0));
    EXPECT_TRUE (roll.getState().chordAuditionRunning) << "with it on the click auditions";
    rig.release (rig.at (8.0, 60.0));

    // A long audition key leaves no room for the label: the switch is the square alone.
    stamppanel::Inputs in;
    in.rollWidth = 2400.0f;
    in.rollHeight = 1400.0f;
    in.gridArea = { 46.0f, 88.0f, 2300.0f, 1300.0f };
    in.selection = &sel;
    in.familyChords = [&] (int family) -> const std::vector<ChordType>& { return roll.getChordFamilyChords (family); };
    // The long text widens the audition key, which stands left of the label, until the label no
    // longer fits.
    in.auditionKeyText = "Shift+Alt+Really Long Key Name";
    in.auditionKeyStored = true;
    const auto narrow = stamppanel::layout (in);
    EXPECT_TRUE (narrow.previewLabel.isEmpty());
    EXPECT_EQ (narrow.previewToggle, narrow.previewSquare);
}
