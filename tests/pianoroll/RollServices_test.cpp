#include "pianoroll/settings/RollServices.h"

#include <gtest/gtest.h>

using namespace quillotone;

TEST (RollSmallServices, AKeyPressMatchesItsBindingWithTheSameModifiersAndKeyLettersWithoutCase)
{
    using juce::KeyPress;
    using juce::ModifierKeys;
    const int ctrl = ModifierKeys::ctrlModifier, shift = ModifierKeys::shiftModifier;
    const int leftButton = ModifierKeys::leftButtonModifier;
    struct Row
    {
        KeyPress stored, press;
        bool matches;
    };
    const Row rows[] = {
        {KeyPress ('d', ctrl, 0), KeyPress ('D', ctrl, 0), true},
        {KeyPress ('d', ctrl, 0), KeyPress ('d', ctrl | leftButton, 0), true}, // a held mouse button is ignored
        {KeyPress ('d', ctrl, 0), KeyPress ('d', ctrl | shift, 0), false},
        {KeyPress ('d', ctrl, 0), KeyPress ('d', 0, 0), false},
        {KeyPress ('d', 0, 0), KeyPress ('e', 0, 0), false},
        {KeyPress (KeyPress::F1Key, 0, 0), KeyPress (KeyPress::F1Key, 0, 0), true},
        {KeyPress (KeyPress::F1Key, 0, 0), KeyPress (KeyPress::F2Key, 0, 0), false},
    };
    for (const auto& r : rows)
        EXPECT_EQ (keyPressMatchesBinding (r.stored, r.press), r.matches)
            << r.stored.getTextDescription() << " vs " << r.press.getTextDescription();
}

TEST (RollSmallServices, TuningStepsCountOctavesDownwardFromTheRoot)
{
    std::vector<double> twelve;
    for (int i = 0; i < 12; ++i)
        twelve.push_back (100.0 * i);
    struct Row
    {
        std::vector<double> cents;
        TuningDivision division;
        int step, root;
        double offset;
        int octave, degree;
        double semitones;
    };
    const std::vector<double> quarterTones = {0.0, 50.0, 100.0, 150.0}; // four steps of a half octave
    const Row rows[] = {
        {twelve, {12, 0.0}, 47, 60, 0.0, -2, 11, 47.0},
        {twelve, {12, 0.0}, 60, 60, 0.0, 0, 0, 60.0},
        {twelve, {12, 0.0}, 59, 60, 0.0, -1, 11, 59.0},
        {twelve, {12, 0.5}, 73, 60, 1.0, 1, 1, 74.5},
        {quarterTones, {4, 0.0}, 9, 2, 0.0, 1, 3, 12.0 + 6.0 + 1.5},
    };
    for (const auto& r : rows)
    {
        const auto s = tuningStepPitch (r.cents, r.division, r.step, r.root, r.offset);
        EXPECT_EQ (s.octave, r.octave) << r.step;
        EXPECT_EQ (s.degree, r.degree) << r.step;
        EXPECT_DOUBLE_EQ (s.semitones, r.semitones) << r.step;
    }
}

TEST (RollSmallServices, FormattingAndSetComparison)
{
    EXPECT_EQ (formatIntPair (-3, 12), "-3, 12");
    EXPECT_TRUE (isSetEqual ({1, 2, 3}, {3, 2, 1}));
    EXPECT_FALSE (isSetEqual ({1, 2}, {1, 2, 3}));
    EXPECT_FALSE (isSetEqual ({1, 2, 4}, {1, 2, 3}));
}

TEST (RollSmallServices, ToolPredicatesBindingOrdersAndButtonRows)
{
    for (int tool = -1; tool < 10; ++tool)
        EXPECT_EQ (isEditingToolId (tool), tool < 8 && tool != 6) << tool;
    EXPECT_TRUE (pairsDiffer ({1, 2}, {1, 3}));
    EXPECT_FALSE (pairsDiffer ({4, 5}, {4, 5}));
    const std::vector<int> expected{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 22, 23, 14, 15, 16, 17, 18, 19, 21};
    EXPECT_EQ (bindingDisplayOrder(), expected);
    EXPECT_EQ (&bindingDisplayOrder(), &bindingDisplayOrder()) << "made once";
    EXPECT_EQ (secondaryBindingOrder(), (std::vector<int>{0, 1}));

    // Three 20-px buttons 4 px apart from x 10: they end at 10 + 3 x 24 - 4 = 78.
    const ButtonRow row{10.0f, 5.0f, 20.0f, 4.0f, 20.0f, 3};
    struct Point
    {
        float x, y;
        bool over;
    };
    for (const auto& p : {Point{10.0f, 5.0f, true}, Point{78.0f, 25.0f, true}, Point{78.5f, 10.0f, false},
                          Point{9.5f, 10.0f, false}, Point{40.0f, 25.5f, false}})
        EXPECT_EQ (isOverButtonRow (row, p.x, p.y), p.over) << p.x << "," << p.y;
}
