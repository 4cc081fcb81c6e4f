// The roll's text prompt: the confirm dialog with its name field over the whole roll, answered once,
// closed from inside its own handler, and silent once the roll is gone.

#include "pianoroll/RollRig.h"
#include "dialogs/ConfirmDialog.h"
#include "support/PostedCalls.h"

#include <gtest/gtest.h>

namespace
{
    // Runs the dialog's posted answer and close, and what those post in turn.
    void pump() { ASSERT_TRUE (testenv::runPostedCalls (2)); }
} // namespace

TEST (RollPrompt, ConfirmHandsOverTheTypedTextAndCancelDoesNot)
{
    rollrig::RollRig rig;
    juce::StringArray answers;
    const auto ask = [&]
    {
        // The callback appends, so the list shows how often an answer came as well as what it was.
        rig->showConfirmDialog ("Tag", "Name the tag", "Save", "first", "Tag", [&] (const juce::String& t) { answers.add (t); });
    };
    ask();
    auto* dialog = rig->getConfirmDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getParentComponent(), rig.roll.get());
    EXPECT_EQ (dialog->getBounds(), rig->getLocalBounds()) << "over the whole roll";
    ASSERT_NE (dialog->getNameEditor(), nullptr);
    EXPECT_EQ (dialog->getNamePromptText(), "first");
    dialog->getNameEditor()->setText ("drums");
    // Calls the dialog's result handler directly, as pressing its button would. The text arrives
    // during this call, before anything posted has run.
    dialog->onResult (true);
    EXPECT_EQ (answers, juce::StringArray ("drums"));
    EXPECT_EQ (rig->getConfirmDialog(), nullptr) << "the slot empties at once";
    // Only compares the pointer with the roll's children. The detached dialog itself still exists
    // until pump().
    EXPECT_EQ (rig->getNumChildComponents() > 0 && rig->getIndexOfChildComponent (dialog) >= 0, false);
    pump(); // the dialog itself goes once its handler returned

    ask();
    rig->getConfirmDialog()->onResult (false);
    EXPECT_EQ (answers.size(), 1) << "cancel hands nothing over";
    pump();

    // A second prompt replaces the first.
    ask();
    // Remembered so that, after the second prompt opens, the first can be shown to have left the
    // roll.
    auto* first = rig->getConfirmDialog();
    ask();
    EXPECT_NE (rig->getConfirmDialog(), nullptr);
    EXPECT_LT (rig->getIndexOfChildComponent (first), 0);
    pump();
}

TEST (RollPrompt, ConfirmingAfterTheRollClosedDoesNothing)
{
    int calls = 0;
    std::function<void (bool)> answer;
    {
        rollrig::RollRig rig;
        rig->showConfirmDialog ("Name", "", "OK", "x", "Name", [&] (const juce::String&) { ++calls; });
        // Copied out so that the handler can still be called once the block has destroyed the roll
        // and its dialog.
        answer = rig->getConfirmDialog()->onResult;
    }
    ASSERT_TRUE (answer != nullptr);
    answer (true);
    EXPECT_EQ (calls, 0);
}

TEST (RollPrompt, TheMenusNamePromptsUseIt)
{
    rollrig::RollRig rig;
    ASSERT_TRUE (rig->getMenus().confirmDialog != nullptr);
    juce::String got;
    // Goes through the menus' hook instead of the roll's own method and must end up in the same
    // prompt slot. The text is confirmed unedited, so the starting text comes back.
    rig->getMenus().confirmDialog ({ "Title", "Message", "Label", "start", "Apply", [&] (const juce::String& t) { got = t; } });
    ASSERT_NE (rig->getConfirmDialog(), nullptr);
    EXPECT_EQ (rig->getConfirmDialog()->getNamePromptText(), "start");
    rig->getConfirmDialog()->onResult (true);
    EXPECT_EQ (got, "start");
    pump();
}

TEST (RollPrompt, AnEmptyTextIsStillAnAnswerGivenOnceThePromptIsGone)
{
    rollrig::RollRig rig;
    juce::StringArray answers;
    // Starts as true, so it can only read false below if the callback really ran and found the
    // prompt gone.
    bool promptSeen = true;
    // The callback holds this variable by reference, because the dialog exists only after the call
    // that takes the callback.
    ConfirmDialog* dialog = nullptr;
    rig->showConfirmDialog ("Rename", "", "OK", "old", "Name", [&] (const juce::String& t)
    {
        answers.add (t);
        promptSeen = rig->getConfirmDialog() != nullptr || rig->getIndexOfChildComponent (dialog) >= 0;
    });
    dialog = rig->getConfirmDialog();
    ASSERT_NE (dialog, nullptr);
    dialog->getNameEditor()->setText ("");
    dialog->onResult (true);
    // This is a list with one empty entry, which is not the same as an empty list.
    EXPECT_EQ (answers, juce::StringArray (juce::String())) << "the callers decide what empty means";
    EXPECT_FALSE (promptSeen) << "the caller runs after the prompt left the roll";
    pump();
}
