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

//==================================================================================================
// The roll's own closes, called from inside the dialog's handlers.
#include "pianoroll/RollRig.h"
#include "pianoroll/dialogs/ChopDialog.h"

namespace
{
// A dialog whose button runs a handler that closes it, then goes on using itself.
struct SelfClosing : juce::Component
{
    std::shared_ptr<int> destroyed = std::make_shared<int> (0);
    std::function<void()> onButton;
    int pressesSeen = 0;
    ~SelfClosing() override { ++*destroyed; }
    // Returns how many deletions there had been when the handler returned.
    int press()
    {
        onButton();
        ++pressesSeen; // its own member, after the close
        return *destroyed;
    }
};
} // namespace

TEST (DialogSlots, ADialogClosedByItsOwnButtonOutlivesTheHandler)
{
    rollrig::RollRig rig;
    auto dialog = std::make_unique<SelfClosing>();
    auto* d = dialog.get();
    const auto destroyed = d->destroyed;
    rig->addAndMakeVisible (*d);
    rig->getPlumbing().dialogs.arp = std::move (dialog);
    d->onButton = [&rig] { rig->closeArpDialog(); };
    EXPECT_EQ (d->press(), 0) << "not deleted inside its own handler";
    EXPECT_EQ (rig->getPlumbing().dialogs.arp, nullptr);
    EXPECT_EQ (rig->getIndexOfChildComponent (d), -1) << "it left the roll at once";
    ASSERT_TRUE (testenv::runPostedCalls (2));
    EXPECT_EQ (*destroyed, 1);
}

TEST (DialogSlots, ARollDeletedWithAPostedCloseTakesTheDialogAndThePostedCallDoesNothing)
{
    rollrig::RollRig rig;
    const int id = rig.addNote (60, 0.0, 2.0);
    rig->resyncFromSequence();
    rig->getState().selection.noteIds = { id };
    rig->openChopDialog();
    juce::Component::SafePointer<quillotone::ChopDialog> chop (rig->getChopDialog());
    ASSERT_NE (chop.getComponent(), nullptr);
    ASSERT_TRUE (chop->pressButton ("Save")); // its close is posted
    ASSERT_NE (chop.getComponent(), nullptr);
    const int depth = rig.sequence.getUndoDepth();
    rig.roll.reset();
    EXPECT_EQ (chop.getComponent(), nullptr) << "deleted with the roll";
    ASSERT_TRUE (testenv::runPostedCalls (2));
    EXPECT_TRUE (rig.sequence.findNote (id)->chopOn) << "the saved chop stays";
    EXPECT_EQ (rig.sequence.getUndoDepth(), depth);
}
