/*
 * Runs a processor through whole blocks and follows a cue's note through its stages. Arming names
 * the cue, the block only parks the played note as pending, and a later call outside the block
 * writes it to the cue and ends the learning. That later call is the housekeeping in one test and
 * a read of the recorded notes in another; the last test cancels in between.
 */
#include "processor/QuillotoneAudioProcessor.h"

#include "support/ProcessorRig.h"

#include <gtest/gtest.h>

// Learning a cue's note exists once: the processor's calls and the trigger interface's token are one
// learning, whichever side arms it, and the note played in the next block lands on the armed cue.

namespace
{
    struct CueLearn : testenv::ProcessorBlockTest
    {
        // Clearing first means the block carries exactly one note-on, at sample 10.
        void playNote (int note)
        {
            midi.clear();
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8)90), 10);
            guardedBlock();
        }
    };

    TEST_F (CueLearn, BothCallersShareOneLearningAndThePlayedNoteLandsOnTheCue)
    {
        processor.getTriggerCues().resize (4);
        auto& publisher = processor.getTriggerBlock().publisher;

        struct Case
        {
            const char* name;
            bool armThroughProcessor;
            int cue;
            int note;
        };
        const Case cases[] = {{"processor arms", true, 2, 67}, {"trigger interface arms", false, 3, 55}};
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            // Both cases run on the same processor, so the second also shows that a finished
            // learning leaves nothing behind that blocks the next. The interface side passes a
            // token one above the current one along with its target.
            if (c.armThroughProcessor)
                processor.armCueLearn (c.cue);
            else
                publisher.setCueLearnTarget (c.cue, publisher.getCueLearnToken() + 1);
            EXPECT_EQ (processor.getArmedCueLearn(), c.cue);
            EXPECT_EQ (publisher.getCueLearnTarget(), c.cue);

            playNote (c.note);
            EXPECT_EQ (processor.getPendingLearnedNote(), c.note) << "the block offered the played note";
            processor.runTriggerHousekeeping();
            EXPECT_EQ (processor.getTriggerCues()[(size_t)c.cue].note, c.note);
            EXPECT_EQ (processor.getArmedCueLearn(), -1) << "the learning ends with the note";
        }
    }

    TEST_F (CueLearn, ReadingTheRecordedNotesAppliesTheLearnedNoteFirst)
    {
        processor.getTriggerCues().resize (4);
        processor.armCueLearn (2);
        playNote (62);
        ASSERT_EQ (processor.getPendingLearnedNote(), 62);
        NoteData n;
        // The popped notes are thrown away; only the act of reading matters, since housekeeping is
        // not called in this test.
        while (processor.popRecordedNote (n)) {}
        EXPECT_EQ (processor.getTriggerCues()[2].note, 62) << "no timer ran: the read applied it";
        EXPECT_EQ (processor.getArmedCueLearn(), -1);
        EXPECT_EQ (processor.getPendingLearnedNote(), -1);
    }

    TEST_F (CueLearn, ANoteOfferedBeforeACancelIsNeverApplied)
    {
        processor.getTriggerCues().resize (4);
        // Read before arming, so the check after the cancel does not depend on what a fresh cue
        // holds.
        const int before = processor.getTriggerCues()[1].note;
        processor.armCueLearn (1);
        playNote (70);
        // The cancel returns the index of the cue that was armed.
        EXPECT_EQ (processor.cancelCueLearn(), 1);
        EXPECT_EQ (processor.getPendingLearnedNote(), -1);
        processor.runTriggerHousekeeping();
        EXPECT_EQ (processor.getTriggerCues()[1].note, before);

        // A new learning takes new notes at once.
        processor.armCueLearn (1);
        playNote (72);
        processor.runTriggerHousekeeping();
        EXPECT_EQ (processor.getTriggerCues()[1].note, 72);
    }
} // namespace
