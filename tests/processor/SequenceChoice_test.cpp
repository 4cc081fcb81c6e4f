// Which notes the audio block plays: the overlay, then the flattened playlist, then the live sketch
// (the audition comes before all of them and has its own tests).

#include "processor/QuillotoneAudioProcessor.h"

#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
    // At 120 BPM a block covers about 0.021 beat.
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;

    TEST (SequenceChoice, OverlayThenPlaylistThenLive)
    {
        struct Case
        {
            const char* name;
            bool playlist, overlay;
            std::set<int> expected;
        };
        // The playlist replaces the live sketch, while the overlay is added to whichever of the
        // two plays: 72 joins 60 or 64.
        const Case cases[] = {
            {"live sketch", false, false, {60}},
            {"playlist", true, false, {64}},
            {"overlay over the live sketch", false, true, {60, 72}},
            {"overlay over the playlist", true, true, {64, 72}},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            QuillotoneAudioProcessor p;
            p.prepareToPlay (rate, blockSize);
            // Both sequences are filled in every case with different note numbers, so the numbers
            // played tell which source was used.
            p.getLiveSequence().addNote (60, 0.1, 0.5);
            p.getPlaylistSequence().addNote (64, 0.1, 0.5);
            p.getPlaylistFlags().playlistPlayback.store (c.playlist);
            if (c.overlay)
            {
                NoteData n;
                n.noteNumber = 72;
                n.startBeat = 0.2;
                n.lengthBeats = 0.5;
                p.setNotePreview ({n});
                ASSERT_TRUE (p.getNotePreviewOverlay().isActive());
            }
            // Called after the notes, flag and overlay are set and before the transport starts,
            // because a real-time block plays the prepared list.
            p.prepareNotePlayback();
            p.setInternalPosition (0.0);
            p.startInternalTransport();

            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            // Reserves room outside the guard, so that events written by processBlock don't grow
            // the buffer and count as allocations.
            midi.ensureSize (8192);
            std::set<int> played;
            long allocations = 0;
            // 20 blocks are 10240 samples, about 0.43 beat, which passes the starts at 0.1 and
            // 0.2.
            for (int b = 0; b < 20; ++b)
            {
                midi.clear();
                testenv::ScopedAllocationGuard guard;
                p.processBlock (buffer, midi);
                // Read before the loop below, whose set insertions allocate while the guard is
                // still open.
                allocations += guard.allocations();
                for (const auto e : midi)
                    if (e.getMessage().isNoteOn())
                        played.insert (e.getMessage().getNoteNumber());
            }
            EXPECT_EQ (played, c.expected);
            EXPECT_EQ (allocations, 0);
        }
    }
} // namespace
