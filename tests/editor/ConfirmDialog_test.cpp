// The question dialog's name prompt: one answer per dialog, by keys or clicks.
#include "dialogs/ConfirmDialog.h"

#include "settings/AppSettings.h"

#include "editor/Scale100.h"
#include "support/PostedCalls.h"

#include <gtest/gtest.h>

using edtest::Scale100;

TEST (ConfirmDialog, NamePromptAnswersOnce)
{
    Scale100 scale;
    ConfirmDialog dialog ("Rename pad", "A name for the pad", "Rename", false);
    EXPECT_EQ (dialog.getNamePromptText(), ""); // no prompt yet
    dialog.setSize (800, 600);
    std::vector<bool> answers;
    dialog.onResult = [&] (bool ok) { answers.push_back (ok); };
    dialog.showNamePrompt ("Kick", "Name");
    ASSERT_NE (dialog.getNameEditor(), nullptr);
    EXPECT_EQ (dialog.getNamePromptText(), "Kick");
    EXPECT_TRUE (dialog.getNameEditor()->isVisible());
    EXPECT_GT (dialog.getNameEditor()->getY(), (int)dialog.getCardBounds().getY());
    auto* editor = dialog.getNameEditor();
    // The field delivers its keys through the message loop.
    auto key = [&] (int code)
    {
        editor->keyPressed (juce::KeyPress (code));
        ASSERT_TRUE (testenv::runPostedCalls (2)); // the field's posted key and what it posts
    };
    key (juce::KeyPress::returnKey);
    key (juce::KeyPress::returnKey);
    key (juce::KeyPress::escapeKey);
    ASSERT_EQ (answers.size(), 1u);
    EXPECT_TRUE (answers[0]);

    // Showing a prompt again replaces the field.
    dialog.showNamePrompt ("Snare", "Name");
    EXPECT_NE (dialog.getNameEditor(), nullptr);
    EXPECT_EQ (dialog.getNamePromptText(), "Snare");
}

TEST (ConfirmDialog, KeysAndClicksWithoutAField)
{
    Scale100 scale;
    ConfirmDialog dialog ("Replace rhythm?", "The current rhythm is replaced.", "Replace", true);
    dialog.setSize (800, 600);
    std::vector<bool> answers;
    dialog.onResult = [&] (bool ok) { answers.push_back (ok); };
    EXPECT_TRUE (dialog.keyPressed (juce::KeyPress ('a'))); // every key is taken
    EXPECT_TRUE (answers.empty());
    EXPECT_TRUE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE (answers.empty()); // Shift-Escape is not an answer
    auto click = [&] (juce::Point<float> p)
    {
        dialog.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys::leftButtonModifier,
                                            1.0f, 0, 0, 0, 0, &dialog, &dialog, juce::Time::getCurrentTime(), p,
                                            juce::Time::getCurrentTime(), 1, false));
    };
    click (dialog.getCardBounds().getCentre().translated (0, -30)); // inside the card: nothing
    EXPECT_TRUE (answers.empty());
    click ({5, 5}); // the backdrop cancels
    ASSERT_EQ (answers.size(), 1u);
    EXPECT_FALSE (answers[0]);
    click (dialog.getConfirmBounds().getCentre());
    EXPECT_EQ (answers.size(), 1u); // answered already
    // Card and buttons by the layout: 380 wide, the confirm 108 x 32 inside the right edge.
    EXPECT_FLOAT_EQ (dialog.getCardBounds().getWidth(), 380.0f);
    EXPECT_FLOAT_EQ (dialog.getConfirmBounds().getRight(), dialog.getCardBounds().getRight() - 18.0f);
    EXPECT_FLOAT_EQ (dialog.getCancelBounds().getRight(), dialog.getConfirmBounds().getX() - 8.0f);
}
