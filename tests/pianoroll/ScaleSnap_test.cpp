// The key's commands on the roll: notes outside the scale snapped onto it or deleted, each one undo
// step; duplicates removed in one publish; what a drag export counts as its selection.
#include "pianoroll/RollRig.h"

#include "pianoroll/core/ScaleQueries.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    // Notes are written straight to the rig's sequence, while commands act on the roll's own copy,
    // so run() resyncs the roll before each command. A test that reads the roll or sets a
    // selection itself resyncs first.
    struct KeyRoll
    {
        KeyRoll() { rig->setScale (true, 0, 0, false); } // C major, highlighted

        // Each note is one beat long. A curve is put on by a second edit after the note exists, so
        // tests read the undo depth only once their notes are in place.
        int add (int number, double start, std::vector<PitchPoint> points = {})
        {
            const int id = rig.addNote (number, start, 1.0);
            if (!points.empty())
                rig.sequence.editNote (id, [&] (NoteData& n) { n.pitchPoints = points; });
            return id;
        }
        // Looks the command up by its exact name; at() throws on an unknown one, so a renamed
        // command fails the test instead of passing as a command that did nothing.
        void run (const char* command)
        {
            rig->resyncFromSequence();
            rig->getKeys().commands.at (command)();
        }
        // The id must still be in the sequence, because the result of findNote is dereferenced
        // unchecked. Tests that expect a note to be gone ask has_value() instead.
        int numberOf (int id) { return rig.sequence.findNote (id)->noteNumber; }
        // Numbers come in the sequence's order, not sorted, so comparing them after an undo also
        // checks that notes return to their old places.
        std::vector<int> numbers()
        {
            std::vector<int> out;
            for (const auto& n : rig.sequence.getNotes())
                out.push_back (n.noteNumber);
            return out;
        }
        RollSelection& selection() { return rig->getState().selection; }

        rollrig::RollRig rig;
    };

    // Ends half a semitone above its start, enough to break a tie upwards: 61 lies 1 from both 60
    // and 62, and with this curve goes to 62.
    const std::vector<PitchPoint> rising { PitchPoint { 0.0, 0.0 }, PitchPoint { 0.5, 0.5 } };
} // namespace

TEST (ScaleSnapRoll, EveryNoteOrTheSelectionSnapsAsOneUndoStep)
{
    KeyRoll r;
    const int plain = r.add (61, 0), curved = r.add (61, 1, rising), far = r.add (66, 2), inside = r.add (64, 3);
    // F# at 126 bending up 2: 127 (G) would take its curve off the keys, so it goes down to 125.
    const int top = r.add (126, 4, { PitchPoint { 0.0, 0.0 }, PitchPoint { 0.5, 2.0 } });
    // Starts as true so that the check for false below proves the call wrote it.
    bool used = true;
    std::vector<int> ids;
    EXPECT_EQ (r.rig->countNotesOutsideScale (0, 0, used, &ids), 4);
    EXPECT_FALSE (used) << "nothing selected: every note";
    EXPECT_EQ (ids, (std::vector<int> { plain, curved, far, top }));

    // Read after the notes are added, so the difference counts the command alone.
    const int depth = r.rig.sequence.getUndoDepth();
    r.run ("Snap to Scale");
    EXPECT_EQ (r.numberOf (plain), 60);
    EXPECT_EQ (r.numberOf (curved), 62) << "a rising curve takes the upper of two equal neighbours";
    EXPECT_EQ (r.numberOf (far), 65) << "F and G are as near: the lower";
    EXPECT_EQ (r.numberOf (inside), 64);
    EXPECT_EQ (r.numberOf (top), 125);
    EXPECT_EQ (r.rig.statusMessages.strings.getLast(), "Snapped 4 notes to C major");
    EXPECT_EQ (r.rig.sequence.getUndoDepth(), depth + 1);
    r.rig.sequence.undo();
    EXPECT_EQ (r.numbers(), (std::vector<int> { 61, 61, 66, 64, 126 }));

    // A primary note alone: only that note.
    r.rig->resyncFromSequence();
    // Set after the resync that follows the undo. The selection has to outlast the further resync
    // inside run(), or all four notes would move again.
    r.selection().primaryNoteId = far;
    EXPECT_EQ (r.rig->countNotesOutsideScale (0, 0, used, nullptr), 1);
    EXPECT_TRUE (used);
    r.run ("Snap to Scale");
    EXPECT_EQ (r.numbers(), (std::vector<int> { 61, 61, 65, 64, 126 }));
    EXPECT_EQ (r.rig.statusMessages.strings.getLast(), "Snapped 1 note to C major");
}

TEST (ScaleSnapRoll, NotesWithoutRoomAreLeftAloneAndCounted)
{
    KeyRoll r;
    r.rig->setScale (true, 9, 11, false); // A Blues
    // Bent from 61 below to 66 above: only note number 61 keeps the curve on the keys.
    const int stuck = r.add (61, 0, { PitchPoint { 0.0, -61.0 }, PitchPoint { 0.5, 66.0 } });
    const int loose = r.add (61, 1); // C# in A Blues: up to D (62) is 1 away, down to C (60) 1: the lower
    r.run ("Snap to Scale");
    EXPECT_EQ (r.numberOf (stuck), 61);
    EXPECT_EQ (r.numberOf (loose), 60);
    EXPECT_EQ (r.rig.statusMessages.strings.getLast(), "Snapped 1 note to A Blues (1 bent past the roll's edge, left alone)");
}

TEST (ScaleSnapRoll, DeletingDissolvesAGroupOfOneAndIsOneUndoStep)
{
    KeyRoll r;
    // Two notes start together at beat 0 and share group 5 below; the third is in no group.
    // Deleting 61 leaves 60 as the group's last member.
    const int out1 = r.add (61, 0), out2 = r.add (63, 1), kept = r.add (60, 0);
    r.rig.sequence.editNote (out1, [] (NoteData& n) { n.stackGroup = 5; });
    r.rig.sequence.editNote (kept, [] (NoteData& n) { n.stackGroup = 5; });
    r.rig->resyncFromSequence();
    // The selection includes a note of the scale, which must be neither deleted nor deselected.
    r.selection().noteIds = { out1, out2, kept };
    const int depth = r.rig.sequence.getUndoDepth();
    // The version counts publishes and the undo depth counts steps. Clearing the survivor's group
    // must share both with the deletion.
    const auto before = r.rig.sequence.getVersion();
    r.run ("Delete Notes Outside Scale");
    EXPECT_EQ (r.numbers(), (std::vector<int> { 60 }));
    EXPECT_EQ (r.rig.sequence.findNote (kept)->stackGroup, 0) << "its group had only it left";
    EXPECT_EQ (r.selection().noteIds, (std::set<int> { kept }));
    EXPECT_EQ (r.rig.statusMessages.strings.getLast(), "Deleted 2 notes outside C major");
    EXPECT_EQ (r.rig.sequence.getUndoDepth(), depth + 1);
    EXPECT_EQ (r.rig.sequence.getVersion(), before + 1) << "one publish";
    r.rig.sequence.undo();
    EXPECT_EQ (r.numbers(), (std::vector<int> { 61, 63, 60 }));
}

TEST (ScaleSnapRoll, NothingHappensOffTheKeyOrOnAnEqualDivision)
{
    struct Case { const char* what; bool highlight; int divisions; };
    for (const auto& c : { Case { "the highlight off", false, 12 }, Case { "19 equal steps", true, 19 } })
    {
        SCOPED_TRACE (c.what);
        // A new roll for each case, so no note, undo step or status message carries over.
        KeyRoll r;
        r.add (61, 0);
        r.rig->setScaleHighlight (c.highlight);
        r.rig.view().edoDivisions = c.divisions;
        const int depth = r.rig.sequence.getUndoDepth();
        r.run ("Snap to Scale");
        r.run ("Delete Notes Outside Scale");
        EXPECT_EQ (r.numbers(), (std::vector<int> { 61 }));
        EXPECT_EQ (r.rig.sequence.getUndoDepth(), depth);
        EXPECT_TRUE (r.rig.statusMessages.isEmpty());
    }
}

TEST (ScaleSnapRoll, DuplicatesGoInOnePublishAndNothingLeavesNoUndoStep)
{
    KeyRoll r;
    const int first = r.add (60, 0), second = r.add (60, 0), other = r.add (64, 1);
    const int ghostA = r.add (67, 2), ghostCopy = r.add (67, 2);
    // Ghosting one of a pair does not stop the two from being duplicates.
    r.rig.sequence.editNote (ghostCopy, [] (NoteData& n) { n.ghosted = true; });
    r.rig->resyncFromSequence();
    // One note of each pair is selected, and those are the ones removed. The first pair shows that
    // selection decides, not age: the earlier note goes and its later twin stays.
    r.selection().noteIds = { first, ghostCopy };
    r.selection().primaryNoteId = first;
    const int depth = r.rig.sequence.getUndoDepth();
    const auto before = r.rig.sequence.getVersion();
    r.run ("Remove Duplicates"); // two selected: the scope is theirs
    EXPECT_EQ (r.rig.statusMessages.strings.getLast(), "Removed 2 duplicate notes");
    EXPECT_FALSE (r.rig.sequence.findNote (first).has_value());
    EXPECT_FALSE (r.rig.sequence.findNote (ghostCopy).has_value());
    EXPECT_TRUE (r.rig.sequence.findNote (second).has_value());
    EXPECT_TRUE (r.rig.sequence.findNote (ghostA).has_value());
    EXPECT_TRUE (r.rig.sequence.findNote (other).has_value());
    EXPECT_TRUE (r.selection().noteIds.empty());
    EXPECT_EQ (r.selection().primaryNoteId, -1);
    EXPECT_EQ (r.rig.sequence.getUndoDepth(), depth + 1);
    EXPECT_EQ (r.rig.sequence.getVersion(), before + 1) << "one publish";

    // The selection is empty by now and no pair is left, so the command reports that and adds no
    // undo step.
    r.run ("Remove Duplicates");
    EXPECT_EQ (r.rig.statusMessages.strings.getLast(), "No duplicates to remove");
    EXPECT_EQ (r.rig.sequence.getUndoDepth(), depth + 1);
}

TEST (ScaleSnapRoll, ADragExportCountsSoundingSelectedNotes)
{
    KeyRoll r;
    const int a = r.add (60, 0), b = r.add (62, 1);
    r.rig.sequence.editNote (b, [] (NoteData& n) { n.ghosted = true; });
    r.rig->resyncFromSequence();
    auto& settings = AppSettings::instance();
    // The settings object is shared by the whole test program, so the old range is kept to be put
    // back at the end.
    const int range = settings.exportMidiRange;
    struct Case { std::set<int> selected; int primary, exportRange, expected; };
    const Case cases[] = {
        { {}, a, 2, 0 },       // a primary note alone is no selection
        { { a }, -1, 0, 0 },   // one note: the whole sketch
        { { a }, -1, 2, 1 },   //   unless the range is the selection
        { { a, b }, -1, 0, 0 }, // one of the two is ghosted: as one note
        { { a, b }, -1, 2, 1 },
    };
    for (const auto& c : cases)
    {
        r.selection().noteIds = c.selected;
        r.selection().primaryNoteId = c.primary;
        settings.exportMidiRange = c.exportRange;
        EXPECT_EQ (r.rig->countExportSelection(), c.expected) << c.selected.size() << " selected, range " << c.exportRange;
    }
    // A second sounding note: with the ghosted one left out, two of the three selected count,
    // enough to be a selection even at range 0.
    const int third = r.add (64, 2);
    r.rig->resyncFromSequence();
    r.selection().noteIds = { a, b, third };
    settings.exportMidiRange = 0;
    EXPECT_EQ (r.rig->countExportSelection(), 2);
    // Reached even after a failed check, since EXPECT does not leave the test.
    settings.exportMidiRange = range;
}
