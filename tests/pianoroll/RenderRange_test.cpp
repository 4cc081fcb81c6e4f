/*
 * Checks on a roll with a real processor when hasRenderRange and hasRenderableNotes find something
 * to export. Ranges 1, 2 and 3 are the loop, the selection and the song, and 0 or an unknown
 * number is the whole sketch. The loop and selection answers follow from the roll's state, the
 * song's from the processor's pattern bank and its playlist flag together.
 */
#include "pianoroll/RollRig.h"

#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

// Whether an export range has anything in it, on a roll with its processor.

using namespace quillotone;

namespace
{
    // A playlist that adds something: one clip of a pattern, later than beat 0.
    void makeNonTrivialPlaylist (QuillotoneAudioProcessor& p)
    {
        auto& bank = p.getPatternBank();
        auto* pattern = bank.addPattern ("P", 4.0);
        pattern->sequence->addNote (60, 1.0, 1.0);
        auto& clip = bank.addClip (bank.addTrack ("T"), 1, pattern->id);
        clip.startBeat = 8.0;
        bank.changed = true;
    }
} // namespace

TEST (RenderRange, EachRangeAsksForItsOwnContent)
{
    // Declared before the rig, which holds its address, so that it is destroyed after it.
    QuillotoneAudioProcessor processor;
    rollrig::RollRig rig (1000, 600, &processor);
    const int a = rig.addNote (60, 2.0, 1.0);
    const int b = rig.addNote (64, 3.0, 2.0);
    rig->resyncFromSequence();
    auto& state = rig->getState();

    EXPECT_TRUE (rig->hasRenderRange (0)) << "the whole sketch always";
    EXPECT_TRUE (rig->hasRenderRange (7)) << "an unknown range is the whole sketch";

    // The loop: a bounded sketch past the loop start; an unbounded one has none.
    state.unbounded = false;
    state.loopStart = 0.0;
    EXPECT_TRUE (rig->hasRenderRange (1));
    state.loopEndSet = true;
    state.loopEnd = 4.0;
    // Start and end are both 4.0, so the range is empty; moving the start back to 1.0 leaves three
    // beats and the range exists again.
    state.loopStart = 4.0;
    EXPECT_FALSE (rig->hasRenderRange (1)) << "a loop that ends where it starts";
    state.loopStart = 1.0;
    EXPECT_TRUE (rig->hasRenderRange (1));
    state.unbounded = true;
    EXPECT_FALSE (rig->hasRenderRange (1)) << "unbounded: no loop range";

    // The selection: selected notes that span time.
    state.selection.noteIds.clear();
    EXPECT_FALSE (rig->hasRenderRange (2));
    state.selection.noteIds = {a, b};
    EXPECT_TRUE (rig->hasRenderRange (2));
    state.selection.noteIds = {999};
    EXPECT_FALSE (rig->hasRenderRange (2)) << "an id that is no note";

    // The song: the playlist on and adding something.
    EXPECT_FALSE (rig->hasRenderRange (3));
    // The song's two conditions are added one at a time: content alone is not enough while
    // playlistMode is off.
    makeNonTrivialPlaylist (processor);
    EXPECT_FALSE (rig->hasRenderRange (3)) << "the playlist is off";
    processor.getPlaylistFlags().playlistMode.store (true);
    EXPECT_TRUE (rig->hasRenderRange (3));
}

TEST (RenderRange, GhostedNotesCountOnlyForASongThatAddsSomething)
{
    QuillotoneAudioProcessor processor;
    rollrig::RollRig rig (1000, 600, &processor);
    const int a = rig.addNote (60, 2.0, 1.0);
    rig->resyncFromSequence();
    EXPECT_TRUE (rig->hasRenderableNotes());

    rig.sequence.setGhosted (a, true);
    rig->resyncFromSequence();
    auto& settings = AppSettings::instance();
    // AppSettings is shared by the whole process, so the range is put back after the loop.
    const int before = settings.exportMidiRange;
    // Each of the first three rows lacks one condition: the song range, the playlist switched on,
    // or a playlist that adds something. Only the last has all three, and only there does a roll
    // whose single note is ghosted have notes to render.
    const struct
    {
        int range;
        bool playlistOn, nonTrivial, expected;
    } cases[] = {{0, true, true, false}, {3, false, true, false}, {3, true, false, false}, {3, true, true, true}};
    for (const auto& c : cases)
    {
        // A new processor and roll for each row, so that a playlist made for one row can't count
        // in the next.
        QuillotoneAudioProcessor p;
        rollrig::RollRig r (1000, 600, &p);
        r.sequence.setGhosted (r.addNote (60, 2.0, 1.0), true);
        r->resyncFromSequence();
        if (c.nonTrivial)
            makeNonTrivialPlaylist (p);
        p.getPlaylistFlags().playlistMode.store (c.playlistOn);
        settings.exportMidiRange = c.range;
        EXPECT_EQ (r->hasRenderableNotes(), c.expected) << c.range << " " << c.playlistOn << " " << c.nonTrivial;
    }
    settings.exportMidiRange = before;
    // This roll's processor never got a playlist, so its ghosted note does not count.
    EXPECT_FALSE (rig->hasRenderableNotes());
}
