#include "editor/QuillotoneAudioProcessorEditor.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "support/ShownWindow.h"

#include <gtest/gtest.h>

// The roll's keys through a real window: the editor in a window on the test display, keys typed
// with XTest reach the roll (which holds the keyboard focus) and, for Space, the transport.

namespace
{
    std::vector<double> starts (NoteSequence& sequence)
    {
        std::vector<double> out;
        for (const auto& n : sequence.getNotes())
            out.push_back (n.startBeat);
        std::sort (out.begin(), out.end());
        return out;
    }
} // namespace

TEST (EditorKeysWindow, TypedKeysMoveDeleteRestoreAndPlay)
{
    QuillotoneAudioProcessor processor;
    auto& sequence = processor.getLiveSequence();
    sequence.addNote (60, 1.0, 1.0);
    sequence.addNote (64, 2.0, 1.0);
    sequence.addNote (67, 3.0, 1.0);

    auto editor = std::make_unique<QuillotoneAudioProcessorEditor> (processor);
    testenv::ShownWindow shown (*editor, "Quillotone keys window test");
    ASSERT_TRUE (shown.isReady());
    ASSERT_TRUE (shown.moveTo (shown.x11.screenBounds (shown.xWindow).getCentre()));
    // The editor's loop hands the roll the keyboard focus; under load that takes a few ticks.
    ASSERT_TRUE (shown.waitFor ([&] { return editor->getPianoRoll().hasKeyboardFocus (false); }));

    // Each key once the window has handled it; what it does may take the editor's loop a tick more.
    const std::vector<double> moved { 1.25, 2.25, 3.25 };
    ASSERT_TRUE (shown.typeKey ("a", true));
    ASSERT_TRUE (shown.typeKey ("Right"));
    EXPECT_TRUE (shown.waitFor ([&] { return starts (sequence) == moved; })) << "one grid step later";
    ASSERT_TRUE (shown.typeKey ("Delete"));
    EXPECT_TRUE (shown.waitFor ([&] { return sequence.getNoteCount() == 0; }));
    ASSERT_TRUE (shown.typeKey ("z", true));
    EXPECT_TRUE (shown.waitFor ([&] { return starts (sequence) == moved; })) << "Ctrl+Z restores them";
    ASSERT_TRUE (shown.typeKey ("space"));
    EXPECT_TRUE (shown.waitFor ([&] { return processor.isInternalTransportPlaying(); }));
    // While it plays, the editor's loop moves the roll's playhead with the transport.
    processor.setInternalPosition (6.0);
    shown.waitFor ([&] { return editor->getPianoRoll().getPlayheadBeat() == 6.0; });
    EXPECT_TRUE (editor->getPianoRoll().isPlaying());
    EXPECT_DOUBLE_EQ (editor->getPianoRoll().getPlayheadBeat(), 6.0);
    processor.stopInternalTransport();
}
