/*
 * Moves one open trigger dialog between the roll and a desktop window and back, by the window's
 * close button, by the pop-out control and by closing the dialog. The same dialog object makes
 * every move, so edits travel in its fields and reach the processor when the dialog itself closes.
 * A window leaves the roll at once but is deleted by a posted call, so the test watches it through
 * a SafePointer.
 */
#include "pianoroll/RollRig.h"

#include "pianoroll/dialogs/MidiTriggerDialog.h"
#include "pianoroll/dialogs/TriggerPopoutWindow.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"

#include "support/PostedCalls.h"
#include <gtest/gtest.h>

// The trigger dialog's pop-out window: it goes on the desktop, so these run with a display.

using namespace quillotone;

namespace
{
    struct Host
    {
        explicit Host (int width = 1000) : rig (width, 600, &processor) {}
        PianoRollEditor& roll() { return *rig.roll; }
        MidiTriggerDialog& dialog()
        {
            auto* d = roll().getTriggerDialog();
            EXPECT_NE (d, nullptr);
            return *d;
        }
        // Declared before rig so that it is built first and destroyed last; the roll holds its
        // address.
        QuillotoneAudioProcessor processor;
        rollrig::RollRig rig;
    };
} // namespace

TEST (TriggerPopout, PoppingOutAndClosingTheWindowDocksWithTheEditsAndPublishesNothing)
{
    Host h (1000);
    h.roll().toggleTriggerDialog();
    auto& d = h.dialog();
    // Kept to show that docking again restores the exact place and size.
    const auto docked = d.getBounds();
    // Written without calling onChanged, so the processor knows nothing of it and the version
    // below must hold through the moves.
    d.cues[0].name = "Edited";
    const auto version = h.processor.getTriggerStateVersion();

    d.onPopOut();
    auto* window = h.roll().getTriggerPopoutWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (d.poppedOut);
    EXPECT_EQ (window->getContentComponent(), &d);
    EXPECT_NE (d.getParentComponent(), &h.roll());
    EXPECT_EQ (window->getName(), "MIDI Triggers - Quillotone");
    EXPECT_EQ (window->getBackgroundColour(), juce::Colour (0xFF0A0E1Au));
    EXPECT_EQ (window->getDesktopWindowStyleFlags() & juce::ComponentPeer::windowHasCloseButton, juce::ComponentPeer::windowHasCloseButton);
    EXPECT_EQ (window->getDesktopWindowStyleFlags() & juce::ComponentPeer::windowHasMinimiseButton, 0);
    EXPECT_TRUE (window->isUsingNativeTitleBar());
    EXPECT_FALSE (window->isResizable());
    EXPECT_FALSE (window->getWantsKeyboardFocus());
    EXPECT_EQ (window->isAlwaysOnTop(), AppSettings::instance().detachedSynthOnTop);
    EXPECT_TRUE (window->isOnDesktop());

    // Turns null when the window is deleted, where the raw pointer would dangle.
    juce::Component::SafePointer<juce::Component> windowAlive (window);
    // This call runs inside the window, so the window cannot be deleted before it returns.
    window->closeButtonPressed();
    EXPECT_EQ (h.roll().getTriggerPopoutWindow(), nullptr);
    EXPECT_FALSE (d.poppedOut);
    EXPECT_EQ (d.getParentComponent(), &h.roll());
    EXPECT_EQ (d.getBounds(), docked);
    EXPECT_EQ (d.cues[0].name, "Edited");
    EXPECT_EQ (h.processor.getTriggerStateVersion(), version) << "moving hands nothing over";
    EXPECT_TRUE (h.processor.getTriggerCues().empty());
    ASSERT_TRUE (testenv::runPostedCalls());
    EXPECT_EQ (windowAlive.getComponent(), nullptr) << "the window went once its call returned";

    // Out again, then the dialog's own close: the window goes too, the edits reach the processor.
    d.onPopOut();
    ASSERT_NE (h.roll().getTriggerPopoutWindow(), nullptr);
    d.onPopOut(); // the pop-out control while out docks
    EXPECT_EQ (h.roll().getTriggerPopoutWindow(), nullptr);
    d.onPopOut();
    // Follows the newest window, as the pointer went null with the first one.
    windowAlive = h.roll().getTriggerPopoutWindow();
    h.roll().closeTriggerDialog();
    EXPECT_EQ (h.roll().getTriggerPopoutWindow(), nullptr);
    // The window is hidden at once but still exists until the posted calls run, so it may be read
    // here.
    EXPECT_FALSE (windowAlive->isVisible());
    ASSERT_EQ (h.processor.getTriggerCues().size(), 1u);
    EXPECT_EQ (h.processor.getTriggerCues()[0].name, "Edited");
    ASSERT_TRUE (testenv::runPostedCalls());
    EXPECT_EQ (windowAlive.getComponent(), nullptr);
}

