/*
 * Opens a visualiser window on a roll with known notes and calls the functions the roll gave it,
 * comparing the answers with values worked out from those notes. Notes go into the sequence first,
 * open copies them into the roll and opens the window, and playAt or stopAt then sets the beat the
 * feeds look at. Edits made to the sequence after open would need another resync to reach the
 * roll's own notes.
 */
#include "pianoroll/RollRig.h"

#include "pianoroll/scope/OscilloscopeWindows.h"
#include "processor/QuillotoneAudioProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>

// What a visualiser window reads of its roll, through the feeds the roll hands it: asked of a
// window opened on a fixture roll, with the roll stopped or playing at a chosen beat.

using quillotone::OscilloscopeWindow;

namespace
{
    struct FedWindow
    {
        // The processor is declared before the rig because the rig keeps a pointer to it; members
        // are destroyed in reverse order, so the processor outlives the roll.
        QuillotoneAudioProcessor processor;
        rollrig::RollRig rig { 1000, 600, &processor };
        OscilloscopeWindow* window = nullptr;

        // A note with the given velocity; edit changes it before it goes in.
        int add (int noteNumber, double start, double length, int velocity = 100, const std::function<void (NoteData&)>& edit = {})
        {
            // The note is added plain, changed as a copy and then put back under the same id, so
            // the returned id stays valid for the test.
            const int id = rig.addNote (noteNumber, start, length);
            auto note = *rig.sequence.findNote (id);
            note.velocity = velocity;
            if (edit)
                edit (note);
            rig.sequence.replaceNote (id, note);
            return id;
        }
        OscilloscopeWindow& open()
        {
            // The resync must come after the notes are added and before the feeds are asked, as
            // they read the roll's local notes and not the sequence.
            rig->resyncFromSequence();
            rig->openOscilloscope();
            window = rig->getOscilloscopes().newest();
            return *window;
        }
        void playAt (double beat)
        {
            // An active external playhead counts as playing. stopAt sets the same beat with the
            // playhead inactive, which lets a test separate the position from the playing state.
            rig->setExternalPlayheadActive (true);
            rig->setExternalPlayhead (beat);
        }
        void stopAt (double beat)
        {
            rig->setExternalPlayheadActive (false);
            rig->setExternalPlayhead (beat);
        }
    };

    // Two equal points give the same value at any place between them, so the result does not
    // depend on where in the note the playhead is.
    void flatPressure (NoteData& n, double value) { n.pressurePoints = { { 0.0, value }, { 1.0, value } }; }
} // namespace

TEST (ScopeFeeds, TheLevelIsTheLoudestNoteUnderThePlayheadWhilePlaying)
{
    FedWindow f;
    f.add (60, 0.0, 2.0, 127);                                          // ends at beat 2
    f.add (62, 2.0, 1.0, 64);                                           // starts at beat 2
    f.add (64, 2.0, 1.0, 127, [] (NoteData& n) { n.ghosted = true; }); // never counts
    f.add (65, 4.0, 1.0, 127, [] (NoteData& n) { flatPressure (n, 0.0); });
    f.add (67, 6.0, 1.0, 120, [] (NoteData& n) { flatPressure (n, 0.5); });
    f.add (69, 6.0, 1.0, 50);
    auto& w = f.open();
    // Calling an empty std::function throws, so a feed that was not handed over ends the test
    // here.
    ASSERT_TRUE (w.level);

    // Playing at 2.5 would give 64 / 127, about 0.504, so the comparison is exact to tell the
    // resting value from that near neighbour.
    f.stopAt (2.5);
    EXPECT_EQ (w.level(), 0.5f) << "stopped: exactly 0.5 whatever sounds";
    struct Case
    {
        double beat;
        float level;
        const char* why;
    } cases[] = {
        { 2.0, 64.0f / 127.0f, "the note ending here is out, the one starting here in, the ghost never" },
        { 1.0, 1.0f, "velocity 127 without pressure data" },
        { 3.5, 0.5f, "a rest" },
        { 4.5, 0.0f, "pressure 0 stays 0" },
        { 6.5, 60.0f / 127.0f, "the largest of 0.5 x 120 / 127 and 50 / 127" },
    };
    // A rest gives 0.5 but a note with pressure 0 gives 0, so the resting value must not stand in
    // for a sounding note whose level happens to be 0.
    for (const auto& c : cases)
    {
        f.playAt (c.beat);
        EXPECT_NEAR (w.level(), c.level, 1e-6f) << c.why << " at beat " << c.beat;
    }
}

TEST (ScopeFeeds, GrooveHitsTakeStartsAfterFromUpToAndIncludingTo)
{
    FedWindow f;
    f.add (60, 1.0, 0.5, 127);
    const int half = f.add (62, 1.5, 0.25, 64);
    const int atTo = f.add (64, 2.0, 1.0, 100);
    f.add (65, 1.75, 0.25, 127, [] (NoteData& n) { n.ghosted = true; });
    f.add (67, 2.5, 0.5, 90);
    auto& w = f.open();
    ASSERT_TRUE (w.grooveHits);
    // Leaving out the start and keeping the end lets ranges such as 0 to 1 and 1 to 2 follow each
    // other without counting a note on the boundary twice or missing it.
    const auto hits = w.grooveHits (1.0, 2.0);
    ASSERT_EQ (hits.size(), 2u) << "not the one at from, not the ghost, not the one past to";
    const auto& notes = f.rig->getLocalNotes();
    // Looks up the start in the roll's own copy, which allows an exact comparison. The result is
    // dereferenced without a check, so the id must exist.
    const auto startOf = [&] (int id) { return std::find_if (notes.begin(), notes.end(), [id] (const NoteData& n) { return n.id == id; })->startBeat; };
    EXPECT_EQ (hits[0].start, startOf (half));
    EXPECT_FLOAT_EQ (hits[0].offset, 0.5f);
    EXPECT_FLOAT_EQ (hits[0].strength, 64.0f / 127.0f);
    EXPECT_DOUBLE_EQ (hits[0].end, 1.75);
    EXPECT_EQ (hits[1].start, startOf (atTo));
    EXPECT_FLOAT_EQ (hits[1].offset, 0.0f);
    EXPECT_DOUBLE_EQ (hits[1].end, 3.0);
    // The last start is at 2.5, so nothing begins in this range.
    EXPECT_TRUE (w.grooveHits (3.0, 8.0).empty());
}

TEST (ScopeFeeds, NoteFrequencyFocusPlayheadAndChord)
{
    FedWindow f;
    const int c = f.add (60, 0.0, 4.0);
    const int a = f.add (69, 0.0, 4.0);
    const int bent = f.add (69, 8.0, 2.0, 100, [] (NoteData& n) { n.pitchPoints = { { 0.0, 12.0 }, { 1.0, 12.0 } }; });
    auto& w = f.open();
    f.stopAt (1.0);
    EXPECT_NEAR (w.noteFrequency (c), 261.6256f, 1e-3f);
    EXPECT_FLOAT_EQ (w.noteFrequency (a), 440.0f);
    EXPECT_EQ (w.noteFrequency (12345), 0.0f) << "no note has the id";
    // Beat 9 is inside the bent note, which lasts from 8 to 10. Twelve semitones up from 440 Hz is
    // 880 Hz.
    f.stopAt (9.0);
    EXPECT_FLOAT_EQ (w.noteFrequency (bent), 880.0f) << "the bend at the playhead";
    EXPECT_EQ (w.playheadBeat(), 9.0);

    auto& selection = f.rig->getState().selection;
    struct Case
    {
        int primary;
        std::set<int> selected;
        std::pair<int, int> focus;
    } cases[] = {
        { a, { c }, { a, 69 } },
        { -1, { bent, c }, { c, 60 } },
        { 777, { c }, { c, 60 } }, // a primary id no note has falls through to the selection
        { -1, {}, { -1, -1 } },
    };
    for (const auto& k : cases)
    {
        selection.primaryNoteId = k.primary;
        selection.noteIds = k.selected;
        EXPECT_EQ (w.pickedNote(), k.focus) << "primary " << k.primary;
    }
    selection.clear();

    // Playing over the two held notes, the chord is what sounds there.
    f.playAt (2.0);
    auto chord = w.chordPitches();
    // Sorting keeps the check independent of the order in which the feed lists the notes.
    std::sort (chord.begin(), chord.end());
    EXPECT_EQ (chord, (std::vector<double> { 60.0, 69.0 }));
}
