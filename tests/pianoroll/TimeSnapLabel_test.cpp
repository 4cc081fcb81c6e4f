/*
 * Checks the text shown for a grid setting, built from a snap index, dotted and triplet flags and
 * a division count, through getTimeSnapLabel and through formatGridDivision directly.
 */
#include "pianoroll/mouse/TimeSnapLabel.h"

#include <gtest/gtest.h>

using namespace quillotone::snaplabel;

TEST (TimeSnapLabel, DivisionsDottedAndAutomaticReadAsThePillShowsThem)
{
    // An index of -1 adds "Auto" and ignores the dot. Index 1 with the triplet flag but one
    // division stays "1/4", and a bar takes no suffix.
    const struct
    {
        int k;
        bool dotted, triplet;
        int divisions;
        const char* label;
    } cases[] = {
        {-1, false, false, 4, "Auto 1/16"}, {2, false, false, 4, "1/16"},  {1, false, false, 1, "1/4"},
        {3, true, false, 4, "1/16D"},       {1, true, false, 1, "1/4D"},   {-1, true, false, 2, "Auto 1/8"},
        {0, false, false, 0, "Bar"},        {2, false, true, 3, "1/8T"},   {3, false, true, 6, "1/16T"},
        {1, false, true, 1, "1/4"},         {0, true, false, 0, "Bar"},
    };
    for (const auto& c : cases)
        EXPECT_EQ (getTimeSnapLabel (c.k, c.dotted, c.triplet, c.divisions), juce::String (c.label))
            << c.k << " " << c.dotted << " " << c.triplet << " " << c.divisions;
    // A negative count reads as a bar, just as 0 does. One division is 1/4 and each doubling
    // halves the fraction, so 8 gives 1/32.
    EXPECT_EQ (formatGridDivision (-3, false), "Bar");
    EXPECT_EQ (formatGridDivision (8, false), "1/32");
}
