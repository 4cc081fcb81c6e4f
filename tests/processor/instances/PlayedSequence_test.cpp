// Which notes the processor's audio block plays: the live sketch, an audition, the preview overlay
// or the flattened playlist.

#include "processor/QuillotoneAudioProcessor.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;

    NoteData note (int number, double start, double length = 0.25)
    {
        NoteData n;
        n.noteNumber = number;
        n.startBeat = start;
        n.lengthBeats = length;
        return n;
    }

    struct PlayedSequenceTest : ::testing::Test
    {
        void SetUp() override
        {
            processor.prepareToPlay (rate, blockSize);
            // The sketch holds pitch 60 in each test, so 60 in a result means that the sketch was
            // heard.
            processor.getLiveSequence().addNote (60, 0.25, 0.25);
        }

        // The note numbers that start while the transport plays from beat 0 for one beat.
        std::set<int> playOneBeat()
        {
            processor.prepareNotePlayback();
            // A stopped transport is rewound to beat 0, so repeated calls in one test hear the
            // same beat. One that already runs keeps its position.
            if (!processor.isInternalTransportPlaying())
            {
                processor.setInternalPosition (0.0);
                processor.startInternalTransport();
            }
            std::set<int> started;
            // 48000 * 0.5 / 512 = 46.875, cut to 46 blocks or 23552 samples: about 0.98 of a beat.
            // A test note has to start before that to be collected.
            const int blocks = (int)(rate * 0.5 / blockSize); // one beat at 120 per minute
            for (int b = 0; b < blocks; ++b)
            {
                buffer.clear();
                midi.clear();
                // The count is read right after processBlock, before the set below inserts
                // anything, because those inserts allocate.
                testenv::ScopedAllocationGuard guard;
                processor.processBlock (buffer, midi);
                EXPECT_EQ (guard.allocations(), 0) << "block " << b;
                for (const auto e : midi)
                    if (e.getMessage().isNoteOn())
                        started.insert (e.getMessage().getNoteNumber());
            }
            processor.stopInternalTransport();
            // Two blocks with the transport stopped let the processor see the stop before the next
            // run. Their events stay out of the result.
            for (int b = 0; b < 2; ++b)
            {
                midi.clear();
                processor.processBlock (buffer, midi);
            }
            return started;
        }

        QuillotoneAudioProcessor processor;
        juce::AudioBuffer<float> buffer{2, blockSize};
        juce::MidiBuffer midi;
    };

    TEST_F (PlayedSequenceTest, LiveSketchPlaysByDefault)
    {
        EXPECT_EQ (playOneBeat(), std::set<int> ({60}));
    }

    TEST_F (PlayedSequenceTest, PreviewOverlayPlaysWithTheSketchUntilCleared)
    {
        processor.setNotePreview ({note (72, 0.5)});
        EXPECT_EQ (playOneBeat(), std::set<int> ({60, 72})) << "the generated notes sound as if placed";

        processor.clearNotePreview();
        EXPECT_EQ (playOneBeat(), std::set<int> ({60}));
    }

    TEST_F (PlayedSequenceTest, AuditionPlaysAloneAndWinsOverTheOverlay)
    {
        // Sketch, overlay and audition hold different pitches (60, 72, 48), so the set tells which
        // of them sounded.
        processor.setNotePreview ({note (72, 0.5)});
        ASSERT_TRUE (processor.startPreview ({note (48, 0.1)}, 0.0, 1.0, false, 0));
        EXPECT_EQ (playOneBeat(), std::set<int> ({48})) << "the sketch is silent during an audition";
        processor.stopPreview (-1);
        // The overlay outlives the audition: 72 is back without a second setNotePreview.
        EXPECT_EQ (playOneBeat(), std::set<int> ({60, 72}));
    }

    TEST_F (PlayedSequenceTest, FlattenedPlaylistPlaysWhileItsPlaybackIsOn)
    {
        processor.getPlaylistSequence().addNote (55, 0.5, 0.25);
        // Just this flag changes between the two runs. Note 55 stays in the playlist sequence, so
        // the flag alone decides whether it sounds.
        processor.getPlaylistFlags().playlistPlayback = true;
        EXPECT_EQ (playOneBeat(), std::set<int> ({55}));
        processor.getPlaylistFlags().playlistPlayback = false;
        EXPECT_EQ (playOneBeat(), std::set<int> ({60}));
    }
} // namespace
