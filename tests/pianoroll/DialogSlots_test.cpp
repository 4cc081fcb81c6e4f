// A dialog closed through its slot: it leaves its parent at once and is deleted by a posted call,
// or with its parent should the parent go first, so calls posted to it meanwhile find it gone.

#include "pianoroll/core/DialogSlots.h"
#include "support/PostedCalls.h"

#include <gtest/gtest.h>

namespace
{
struct ClosedEditor
{
    std::unique_ptr<juce::Component> parent = std::make_unique<juce::Component>();
    std::unique_ptr<juce::TextEditor> slot = std::make_unique<juce::TextEditor>();
    juce::Component::SafePointer<juce::TextEditor> editor { slot.get() };
    int changes = 0;

    ClosedEditor()
    {
        slot->onTextChange = [this] { ++changes; };
        parent->addAndMakeVisible (*slot);
        slot->setText ("typed", true); // its change notice is posted
        quillotone::closeDialogSlot (*parent, slot);
    }
};
} // namespace

TEST (DialogSlots, AClosedDialogLeavesAtOnceAndIsDeletedByThePostedCall)
{
    ClosedEditor c;
    EXPECT_EQ (c.slot, nullptr);
    ASSERT_NE (c.editor.getComponent(), nullptr);
    EXPECT_EQ (c.editor->getParentComponent(), nullptr);
    EXPECT_TRUE (quillotone::isRetiredDialog (*c.editor));
    ASSERT_TRUE (testenv::runPostedCalls (2));
    EXPECT_EQ (c.editor.getComponent(), nullptr);
    EXPECT_EQ (c.changes, 1) << "with its parent still there, the notice posted before the close runs";
    c.parent.reset(); // nothing of the dialog is left listening to it
}

TEST (DialogSlots, AParentDeletedFirstTakesTheDialogBeforeItsPostedCallsRun)
{
    ClosedEditor c;
    ASSERT_NE (c.editor.getComponent(), nullptr);
    c.parent.reset();
    EXPECT_EQ (c.editor.getComponent(), nullptr);
    ASSERT_TRUE (testenv::runPostedCalls (2));
    EXPECT_EQ (c.changes, 0) << "the change notice found its editor gone";
}
