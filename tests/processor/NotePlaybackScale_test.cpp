#include "processor/QuillotoneAudioProcessor.h"

#include "support/AllocationGuard.h"
#include "support/ProcessorRig.h"

#include <gtest/gtest.h>

// A sketch of a long recorded take (20,000 notes with 16 pitch and 16 pressure points): an edit, an
// undo and a state switch each reach the audio block as a prepared played list, and the block that
// swaps it in allocates nothing.

namespace
{
    std::vector<NoteData> recordedTake (int count)
    {
        std::vector<NoteData> notes ((std::size_t)count);
        for (int i = 0; i < count; ++i)
        {
            auto& n = notes[(std::size_t)i];
            n.id = i + 1;
            n.noteNumber = 40 + i % 40;
            n.startBeat = i * 0.125;
            n.lengthBeats = 0.25;
            for (int k = 0; k < 16; ++k)
            {
                n.pitchPoints.push_back (PitchPoint{k / 15.0, 0.1 * (k % 4)});
                n.pressurePoints.push_back (PitchPoint{k / 15.0, 0.5 + 0.02 * k});
            }
        }
        return notes;
    }

    struct NotePlaybackScale : testenv::ProcessorBlockTest
    {
        void blocks (int count)
        {
            for (int b = 0; b < count; ++b)
            {
                midi.clear();
                guardedBlock();
            }
        }
    };

    TEST_F (NotePlaybackScale, EditUndoAndStateSwitchReachTheBlockWithoutAllocating)
    {
        auto& seq = processor.getLiveSequence();
        seq.setNotes (recordedTake (20000));
        processor.prepareNotePlayback();
        processor.setInternalPosition (0.0);
        processor.startInternalTransport();
        blocks (4);
        EXPECT_EQ (processor.getPlayedListVersion(), seq.getVersion());

        struct Step
        {
            const char* name;
            std::function<void()> change;
        };
        int stateA = 0, stateB = 0;
        const Step steps[] = {
            {"edit", [&] { seq.pushUndoState(); seq.setVelocity (3, 33); }},
            {"undo", [&] { seq.undo(); }},
            {"insert", [&] { seq.pushUndoState(); seq.addNote (72, 0.5, 1.0); }},
            {"save state", [&] { stateA = seq.addState (""); }},
            {"edit again", [&] { seq.pushUndoState(); seq.moveNote (10, 70, 2.0); }},
            {"save another", [&] { stateB = seq.addState (""); }},
            {"state switch", [&] { ASSERT_TRUE (seq.switchToState (stateA)); }},
            {"play state", [&] { ASSERT_TRUE (seq.playState (stateB)); }},
            {"undo the switch", [&] { seq.undo(); }},
        };
        for (const auto& s : steps)
        {
            SCOPED_TRACE (s.name);
            const auto before = processor.getPlayedListVersion();
            s.change();
            // The block before the preparation plays the previous list and asks for the new one.
            blocks (1);
            EXPECT_EQ (processor.getPlayedListVersion(), before);
            processor.prepareNotePlayback();
            blocks (1);
            EXPECT_EQ (processor.getPlayedListVersion(), seq.getVersion());
            EXPECT_EQ (processor.getLastPlayedSnapshotVersion(), seq.getVersion());
        }
    }
} // namespace
