// The roll switched to another pattern of the sketch on a real editor: an unknown id changes
// nothing, the shown pattern at its offset only says so again, and another pattern drops the old
// pattern's tools, binds the roll to its notes and takes the notes recorded next.
#include "editor/QuillotoneAudioProcessorEditor.h"
#include "editor/FakeWindowing.h"
#include "editor/Scale100.h"
#include "editor/transport/EditorTransport.h"
#include "model/Patterns.h"
#include "processor/QuillotoneAudioProcessor.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    // Each test gets its own processor and a real editor on it. The live sequence holds one note
    // and the second pattern two, so a note count or a pitch is enough to tell which of them the
    // roll is bound to.
    struct PatternInRollTest : ::testing::Test
    {
        edtest::Scale100 scale;
        FakeWindowing windowing;
        QuillotoneAudioProcessor processor;
        std::unique_ptr<QuillotoneAudioProcessorEditor> editor;
        // Points into the processor's pattern bank and is not owned here; SetUp sets it before any
        // test body runs.
        Pattern* second = nullptr;

        void SetUp() override
        {
            processor.getLiveSequence().addNote (60, 0.0, 1.0);
            second = processor.getPatternBank().addPattern ("Verse", 8.0);
            second->sequence->addNote (72, 2.0, 1.0);
            second->sequence->addNote (74, 3.0, 1.0);
            editor = std::make_unique<QuillotoneAudioProcessorEditor> (processor);
        }
        // The editor holds on to the processor, so it is destroyed first, while the processor and
        // the fakes are still alive.
        void TearDown() override { editor = nullptr; }

        PianoRollEditor& roll() { return editor->getPianoRoll(); }
        // The "-" passed in is the fallback text: getting it back means that no status message is
        // showing.
        juce::String status() { return roll().getStatusBarText ("-"); }
        void openRowDialog() { roll().openNoteRowSettings (60, 100.0f); }
        bool rowDialogOpen() { return roll().getRowSettings().dialog != nullptr; }
    };
} // namespace

TEST_F (PatternInRollTest, AnUnknownPatternChangesNothingNotEvenTheStatus)
{
    openRowDialog();
    // The open dialog and this selection are markers: a rebind would clear both, so finding them
    // afterwards shows that the call returned without touching the roll.
    roll().getState().selection.noteIds = {1};
    const int shown = editor->getShownPatternId();
    editor->showPatternInRoll (9999, 0.0);
    // Compares addresses, so an equal copy of the live sequence would not pass.
    EXPECT_EQ (&roll().getSequence(), &processor.getLiveSequence());
    EXPECT_EQ (editor->getShownPatternId(), shown);
    EXPECT_EQ (status(), "-");
    EXPECT_TRUE (rowDialogOpen());
    EXPECT_EQ (roll().getState().selection.noteIds.size(), 1u);
}

TEST_F (PatternInRollTest, AnotherPatternRebindsTheRollAndTheSamePatternOnlySaysSoAgain)
{
    openRowDialog();
    roll().getState().selection.noteIds = {1};
    editor->showPatternInRoll (second->id, 4.0);
    EXPECT_EQ (&roll().getSequence(), second->sequence);
    EXPECT_DOUBLE_EQ (roll().getPatternOffsetBeats(), 4.0);
    EXPECT_EQ (editor->getShownPatternId(), second->id);
    EXPECT_EQ (processor.currentPatternId.load(), second->id);
    ASSERT_EQ (roll().getLocalNotes().size(), 2u) << "the new pattern's notes, copied anew";
    // Pitch 72 exists only in the second pattern; the live sequence's single note is 60.
    EXPECT_EQ (roll().getLocalNotes()[0].noteNumber, 72);
    EXPECT_FALSE (rowDialogOpen()) << "the old pattern's dialog closes";
    EXPECT_TRUE (roll().getState().selection.empty());
    EXPECT_EQ (status(), "Editing Verse");

    // The same pattern at the same offset: the dialog opened now stays, only the message repeats.
    openRowDialog();
    roll().getState().selection.noteIds = {2};
    // Overwrites the earlier "Editing Verse"; without this the last check could pass on the old
    // message even if the second call said nothing.
    roll().showStatusMessage ("other", 5000);
    editor->showPatternInRoll (second->id, 4.0);
    EXPECT_TRUE (rowDialogOpen());
    EXPECT_EQ (roll().getState().selection.noteIds.size(), 1u);
    EXPECT_EQ (status(), "Editing Verse");

    // The same pattern at another offset is bound again.
    editor->showPatternInRoll (second->id, 0.0);
    // The pattern id is unchanged, so the closed dialog shows that a new offset alone is enough to
    // rebind.
    EXPECT_FALSE (rowDialogOpen());
    EXPECT_DOUBLE_EQ (roll().getPatternOffsetBeats(), 0.0);
}

TEST_F (PatternInRollTest, NotesRecordedAfterTheSwitchLandInTheShownPattern)
{
    editor->showPatternInRoll (second->id, 0.0);
    auto& record = processor.getTriggerBlock().record;
    record.armed.store (true);
    processor.prepareToPlay (48000.0, 512);
    processor.setInternalPosition (0.0);
    processor.startInternalTransport();
    juce::AudioBuffer<float> audio (2, 512);
    juce::MidiBuffer midi;
    processor.processBlock (audio, midi);
    // Both events fall inside one 512-sample block: on at sample 10, off at 200, a note of 190
    // samples or about 4 ms at 48 kHz.
    midi.addEvent (juce::MidiMessage::noteOn (1, 65, (juce::uint8) 100), 10);
    midi.addEvent (juce::MidiMessage::noteOff (1, 65), 200);
    processor.processBlock (audio, midi);
    // The counts are read only after this drain, which moves what the audio side recorded into the
    // pattern.
    editor->getTransport().drainRecorded();
    // The two notes from SetUp plus the recorded one; the live sequence keeps its single note.
    EXPECT_EQ (second->sequence->getNoteCount(), 3);
    EXPECT_EQ (processor.getLiveSequence().getNoteCount(), 1);
    processor.releaseResources();
}

TEST_F (PatternInRollTest, ThePlaylistOpensAPatternAtAnOffsetOrAtItsFirstClip)
{
    auto& bank = processor.getPatternBank();
    auto& track = bank.addTrack ("Lead");
    auto& clip = bank.addClip (track, 50, second->id);
    // The clip is held by reference, so these writes reach the bank's own clip: it starts at beat
    // 16, 4 beats into the pattern, which puts the pattern's beat 0 at 16 - 4 = 12.
    clip.startBeat = 16.0;
    clip.patternOffsetBeats = 4.0;
    auto& playlist = editor->getPlaylistView();

    // An unset callback ends the test here instead of being called on the next line.
    ASSERT_TRUE (playlist.openPattern != nullptr);
    playlist.openPattern (second->id);
    EXPECT_EQ (editor->getShownPatternId(), second->id);
    EXPECT_DOUBLE_EQ (roll().getPatternOffsetBeats(), 12.0) << "the first clip's start minus its offset";

    ASSERT_TRUE (playlist.openPatternAt != nullptr);
    // The offset given wins over the 12 worked out from the clip, although the pattern is already
    // shown.
    playlist.openPatternAt (second->id, 2.0);
    EXPECT_DOUBLE_EQ (roll().getPatternOffsetBeats(), 2.0);

    ASSERT_TRUE (playlist.changedRelayout != nullptr);
    playlist.changedRelayout();
}
