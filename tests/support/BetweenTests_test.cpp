#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

// What the framework thinks held (the keys and buttons of the last event it saw) is nothing again
// after each test, as in a new process.
TEST (BetweenTests, TheHeldKeysAndButtonsAreNoneAgainAfterEachTest)
{
    juce::ModifierKeys::currentModifiers =
        juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier);
    testenv::runAfterEachTestSteps();
    EXPECT_FALSE (juce::ModifierKeys::currentModifiers.isAnyModifierKeyDown());
    EXPECT_FALSE (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown());
}
