/*
 * Feeds note lists to the clip player one block at a time and compares the exact MIDI it writes
 * with the expected events and sample positions. A small fixture keeps the player, the MIDI buffer
 * and the per-key offsets together, so voices and offsets carry over from one run to the next
 * inside a test. The order of the start beats therefore matters: a block that follows on from the
 * last one continues the voices, while one that lies too far away counts as a jump and cuts them.
 */
#include "processor/triggers/TriggerClipPlayer.h"

#include "support/AllocationGuard.h"

#include "support/NoteBuilders.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    struct Ev
    {
        bool on;
        int note;
        int sample;
        bool operator== (const Ev&) const = default;
    };

    std::ostream& operator<< (std::ostream& os, const Ev& e)
    {
        return os << (e.on ? "on " : "off ") << e.note << " @" << e.sample;
    }

    std::vector<Ev> eventsOf (const juce::MidiBuffer& midi)
    {
        std::vector<Ev> out;
        for (const auto meta : midi)
        {
            const auto m = meta.getMessage();
            EXPECT_EQ (m.getChannel(), TriggerClipPlayer::channel);
            out.push_back ({m.isNoteOn(), m.getNoteNumber(), meta.samplePosition});
        }
        return out;
    }

    using testenv::makeNote;

    // 1 beat per 1000-sample block.
    struct Player
    {
        TriggerClipPlayer player;
        juce::MidiBuffer midi;
        std::array<double, 128> offsets{};

        Player() { midi.ensureSize (4096); }
        // Renders one block of 1 beat and 1000 samples, so a beat offset inside the block times
        // 1000 is the expected sample. The buffer is cleared first and the result holds this
        // block's events alone, while the voices and offsets persist.
        std::vector<Ev> run (double startBeat, const std::vector<NoteData>& notes, bool playing = true)
        {
            midi.clear();
            player.renderBlock ({playing, startBeat, 1.0, 1000}, notes, midi, offsets);
            return eventsOf (midi);
        }
    };
} // namespace

TEST (TriggerClipPlayer, ShortNoteStartsAndEndsInsideOneBlock)
{
    Player p;
    // Starts at 0.25 x 1000 = 250 and ends at beat 0.75, which is sample 750.
    const std::vector<NoteData> notes{makeNote (60, 0.25, 0.5)};
    EXPECT_EQ (p.run (0.0, notes), (std::vector<Ev>{{true, 60, 250}, {false, 60, 750}}));
    EXPECT_FALSE (p.player.anyVoiceActive());
}

TEST (TriggerClipPlayer, BackToBackNotesOnOneKeyReleaseBeforeTheNextStarts)
{
    Player p;
    // The later note is listed first on purpose: the expected order must come from the beats, not
    // from the order of the vector.
    const std::vector<NoteData> notes{makeNote (62, 0.5, 0.5), makeNote (62, 0.0, 0.5)};
    EXPECT_EQ (p.run (0.0, notes), (std::vector<Ev>{{true, 62, 0}, {false, 62, 500}, {true, 62, 500}}));
    // The second note ends exactly at beat 1.0, the block boundary, so its release belongs to
    // sample 0 of the next block and not to the end of the first.
    EXPECT_EQ (p.run (1.0, notes), (std::vector<Ev>{{false, 62, 0}}));
}

TEST (TriggerClipPlayer, OnlySixteenCandidatesAndSixteenVoices)
{
    Player p;
    std::vector<NoteData> notes;
    for (int i = 0; i < 17; ++i)
        notes.push_back (makeNote (40 + i, 0.0, 4.0));
    const auto events = p.run (0.0, notes);
    ASSERT_EQ (events.size(), 16u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (events[(size_t)i], (Ev{true, 40 + i, 0}));
    // The 17th note does not start later either: it did not start inside the next block.
    EXPECT_TRUE (p.run (1.0, notes).empty());
}

TEST (TriggerClipPlayer, ChasesNotesAfterAJumpAndRecordsTheirOffsets)
{
    Player p;
    const std::vector<NoteData> notes{makeNote (60, 0.0, 8.0), makeNote (64, 6.0, 1.0), makeNote (67, 10.5, 1.0)};
    EXPECT_EQ (p.run (0.0, notes), (std::vector<Ev>{{true, 60, 0}}));
    EXPECT_DOUBLE_EQ (p.offsets[60], 0.0);
    // Continuing: nothing new.
    EXPECT_TRUE (p.run (1.0, notes).empty());

    // Jump to beat 6.5: every voice is cut at sample 0, notes sounding there restart at sample 0.
    const auto jumped = p.run (6.5, notes);
    // Note 64 ends at beat 7.0, half a beat into this block, so it restarts and is released at
    // sample 500 in the same block.
    EXPECT_EQ (jumped, (std::vector<Ev>{{false, 60, 0}, {true, 60, 0}, {true, 64, 0}, {false, 64, 500}}));
    // The offset is how far into the note playback begins: 6.5 - 0.0 for note 60 and 6.5 - 6.0 for
    // note 64.
    EXPECT_DOUBLE_EQ (p.offsets[60], 6.5);
    EXPECT_DOUBLE_EQ (p.offsets[64], 0.5);

    // A note starting inside a block sets its offset to 0 even though note 60 was chased.
    p.offsets.fill (0.0);
    // A stale value is planted so that the check below proves the start at beat 10.5 writes 0 and
    // does not merely leave the key alone.
    p.offsets[67] = 3.0;
    EXPECT_EQ (p.run (10.0, notes), (std::vector<Ev>{{false, 60, 0}, {true, 67, 500}}));
    EXPECT_DOUBLE_EQ (p.offsets[67], 0.0);
}

TEST (TriggerClipPlayer, SmallGapsAreNoJump)
{
    Player p;
    const std::vector<NoteData> notes{makeNote (60, 0.0, 8.0)};
    p.run (0.0, notes);
    // 1.4 beats off with 1-beat blocks is within 1.5 x the block length: the voice survives.
    EXPECT_TRUE (p.run (2.4, notes).empty());
    // 2 beats off is a jump.
    EXPECT_EQ (p.run (5.4, notes), (std::vector<Ev>{{false, 60, 0}, {true, 60, 0}}));
}

TEST (TriggerClipPlayer, EditedNotesChangeTheRelease)
{
    Player p;
    std::vector<NoteData> notes{makeNote (60, 0.0, 4.0)};
    p.run (0.0, notes);
    notes[0].lengthBeats = 1.5; // shortened while it sounds
    EXPECT_EQ (p.run (1.0, notes), (std::vector<Ev>{{false, 60, 500}}));

    std::vector<NoteData> moved{makeNote (62, 0.0, 4.0)};
    // Going back to beat 0 starts the moved note afresh; the next block only carries its voice on,
    // so the edit below meets a sounding note.
    p.run (0.0, moved);
    p.run (1.0, moved);
    moved[0].startBeat = 0.5; // moving its start ends it at sample 0
    // The new span, 0.5 to 4.5, still covers beat 2, yet the note does not restart, because this
    // block follows on and notes are chased only after a jump.
    EXPECT_EQ (p.run (2.0, moved), (std::vector<Ev>{{false, 62, 0}}));
}

TEST (TriggerClipPlayer, StoppingReleasesEverythingAtSampleZero)
{
    Player p;
    const std::vector<NoteData> notes{makeNote (60, 0.0, 8.0), makeNote (65, 0.5, 8.0, 0)};
    p.run (0.0, notes);
    const auto stopped = p.run (1.0, notes, false);
    EXPECT_EQ (stopped, (std::vector<Ev>{{false, 60, 0}, {false, 65, 0}}));
    EXPECT_FALSE (p.player.anyVoiceActive());
}

TEST (TriggerClipPlayer, VelocityIsClampedAndHighNotesNeverPlay)
{
    Player p;
    const std::vector<NoteData> notes{makeNote (130, 0.0, 1.0), makeNote (60, 0.0, 0.5, 0), makeNote (61, 0.0, 0.5, 300)};
    p.midi.clear();
    p.player.renderBlock ({true, 0.0, 1.0, 1000}, notes, p.midi, p.offsets);
    std::vector<int> velocities;
    for (const auto meta : p.midi)
        if (meta.getMessage().isNoteOn())
            velocities.push_back (meta.getMessage().getVelocity());
    // A note-on with velocity 0 means note-off in MIDI, so 0 has to become 1 for the key to sound;
    // 300 is held to 127. Only two velocities arrive because key 130 is above the MIDI range.
    EXPECT_EQ (velocities, (std::vector<int>{1, 127}));
}

TEST (TriggerClipPlayer, RenderingDoesNotAllocate)
{
    Player p;
    std::vector<NoteData> notes;
    // Starts lie 0.25 beats apart and each note lasts 0.75, so voices overlap, start and end
    // throughout the measured blocks; the last one ends at beat 6.5, within the 8 beats rendered.
    for (int i = 0; i < 24; ++i)
        notes.push_back (makeNote (40 + i, i * 0.25, 0.75));
    EXPECT_NO_ALLOCATION ({
        for (int b = 0; b < 8; ++b)
        {
            p.midi.clear();
            p.player.renderBlock ({true, (double)b, 1.0, 1000}, notes, p.midi, p.offsets);
        }
    });
}
