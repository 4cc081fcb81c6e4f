#include "editor/QuillotoneAudioProcessorEditor.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "support/X11Window.h"

#include <gtest/gtest.h>

#include <unistd.h>

// The roll's keys through a real window: the editor in a window on the test display, keys typed
// with XTest reach the roll (which holds the keyboard focus) and, for Space, the transport.

namespace
{
    void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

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

    const char* title = "Quillotone keys window test";
    auto editor = std::make_unique<QuillotoneAudioProcessorEditor> (processor);
    auto window = std::make_unique<juce::DocumentWindow> (title, juce::Colours::black, 0, true);
    window->setUsingNativeTitleBar (true);
    window->setContentNonOwned (editor.get(), true);
    window->setTopLeftPosition (20, 20);
    window->setVisible (true);

    testenv::X11Session x11;
    ASSERT_TRUE (x11.isOpen());
    const auto xWindow = x11.waitForWindow (title, ::getpid(), 5000, [] { pump (20); });
    ASSERT_NE (xWindow, 0u);
    x11.raise (xWindow);
    window->toFront (true);
    x11.movePointer (x11.screenBounds (xWindow).getCentre());
    // The editor's loop hands the roll the keyboard focus; under load that takes a few ticks.
    for (int i = 0; i < 100 && !editor->getPianoRoll().hasKeyboardFocus (false); ++i)
        pump (50);
    ASSERT_TRUE (editor->getPianoRoll().hasKeyboardFocus (false));
    pump (100);

    const auto typed = [&] (const char* sym, bool ctrl)
    {
        x11.typeKey (sym, ctrl);
        pump (150);
    };
    // A loaded machine may hold a typed key back for seconds before the window sees it.
    const auto eventually = [&] (auto holds) {
        for (int i = 0; i < 200 && !holds(); ++i)
        {
            x11.wake (xWindow);
            pump (50);
        }
        return holds();
    };
    const std::vector<double> moved { 1.25, 2.25, 3.25 };
    typed ("a", true);
    typed ("Right", false);
    EXPECT_TRUE (eventually ([&] { return starts (sequence) == moved; })) << "one grid step later";
    typed ("Delete", false);
    EXPECT_TRUE (eventually ([&] { return sequence.getNoteCount() == 0; }));
    typed ("z", true);
    EXPECT_TRUE (eventually ([&] { return starts (sequence) == moved; })) << "Ctrl+Z restores them";
    typed ("space", false);
    EXPECT_TRUE (eventually ([&] { return processor.isInternalTransportPlaying(); }));
    // While it plays, the editor's loop moves the roll's playhead with the transport.
    processor.setInternalPosition (6.0);
    eventually ([&] { return editor->getPianoRoll().getPlayheadBeat() == 6.0; });
    EXPECT_TRUE (editor->getPianoRoll().isPlaying());
    EXPECT_DOUBLE_EQ (editor->getPianoRoll().getPlayheadBeat(), 6.0);
    processor.stopInternalTransport();

    window->clearContentComponent();
    window.reset();
    editor.reset();
}
