/*
 * Checks a dialog of three choices, two switches and a cancel button that hands one integer to its
 * onResult callback. Made-up mouse and key events go straight to the dialog's handlers, and Shown
 * collects the delivered results. Hit testing and hover number the items 0 to 2 for the choices, 3
 * for cancel, 4 and 5 for the switches, while a result is 0 for cancel and 1 to 3 for the choices.
 * The first result ends the exchange, so the tests send more input after it and expect nothing
 * further.
 */
#include "editor/SketchOpenDialog.h"

#include <gtest/gtest.h>

namespace
{
    // Builds an event at p in c's own coordinates, with no button held. The press position equals
    // the current one, so nothing looks dragged.
    juce::MouseEvent mouseAt (juce::Component& c, juce::Point<int> p)
    {
        const auto pos = p.toFloat();
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, juce::ModifierKeys(),
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, pos, now,
                                 1, false);
    }

    // The dialog over a window of its own, as the editor shows it.
    struct Shown
    {
        explicit Shown (float scale = 1.0f) : dialog ("My Tune", scale)
        {
            window.setSize (800, 600);
            window.setVisible (true);
            dialog.setBounds (window.getLocalBounds());
            // Captures this, so the fixture has to stay where it was built while the dialog can
            // still report.
            dialog.onResult = [this] (int r) { results.push_back (r); };
            window.addAndMakeVisible (dialog);
        }

        // Sends the press alone, without a release, so a result has to come from mouseDown itself.
        void click (juce::Point<int> p) { dialog.mouseDown (mouseAt (dialog, p)); }
        // Calls the handler directly, so keyboard focus plays no part; the return value tells
        // whether the dialog consumed the key.
        bool key (int code, juce::ModifierKeys mods = {}) { return dialog.keyPressed (juce::KeyPress (code, mods, 0)); }

        // Declared before the dialog, so it is destroyed after the child it shows.
        juce::Component window;
        SketchOpenDialog dialog;
        std::vector<int> results;
    };

    TEST (SketchOpenDialog, LayoutScalesAndStaysCentred)
    {
        struct Case
        {
            float scale;
            juce::Rectangle<int> panel, firstChoice, secondToggle, cancel;
        };
        // At scale 1 the 390 px panel leaves 410 of the 800 px, hence x = 205; at 1.5 the 585 px
        // panel leaves 215, and half of that truncates to 107. Vertically the panel sits a little
        // above the middle: 104 of the 233 spare pixels lie over it at scale 1.
        const Case cases[] = {
            {1.0f, {205, 104, 390, 367}, {223, 169, 354, 48}, {223, 377, 354, 32}, {355, 421, 90, 30}},
            {1.5f, {107, 22, 585, 551}, {134, 120, 531, 72}, {134, 432, 531, 48}, {332, 498, 135, 45}},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.scale);
            SketchOpenDialog dialog ("x", c.scale);
            dialog.setSize (800, 600);
            EXPECT_EQ (dialog.getPanelBounds(), c.panel);
            EXPECT_EQ (dialog.getChoiceBounds (0), c.firstChoice);
            EXPECT_EQ (dialog.getToggleBounds (1), c.secondToggle);
            EXPECT_EQ (dialog.getCancelBounds(), c.cancel);
            // The step from one choice to the next is its height plus a gap: 48 + 8 = 56 at scale
            // 1, 72 + 12 = 84 at 1.5.
            EXPECT_EQ (dialog.getChoiceBounds (2).getY() - dialog.getChoiceBounds (1).getY(),
                       (int)std::lround (56 * c.scale));
            // Every item is inside the panel and none overlap.
            for (int i = 0; i < 6; ++i)
            {
                const auto r = i < 3 ? dialog.getChoiceBounds (i)
                                     : (i == 3 ? dialog.getCancelBounds() : dialog.getToggleBounds (i - 4));
                EXPECT_TRUE (c.panel.contains (r)) << i;
                EXPECT_EQ (dialog.itemAt (r.getCentre()), i) << i;
            }
        }
    }

    TEST (SketchOpenDialog, ClicksDeliverOneResult)
    {
        struct Case
        {
            const char* what;
            std::function<juce::Point<int> (const SketchOpenDialog&)> where;
            std::vector<int> expected;
        };
        // The backdrop point is (200, 99), outside the panel, and counts as cancel. The gap point
        // (400, 334), 5 px under the third choice, and the title point (235, 124), above the
        // first, are inside the panel and deliver nothing.
        const Case cases[] = {
            {"everything", [] (const SketchOpenDialog& d) { return d.getChoiceBounds (0).getCentre(); }, {1}},
            {"midi only", [] (const SketchOpenDialog& d) { return d.getChoiceBounds (1).getCentre(); }, {2}},
            {"synth only", [] (const SketchOpenDialog& d) { return d.getChoiceBounds (2).getCentre(); }, {3}},
            {"cancel button", [] (const SketchOpenDialog& d) { return d.getCancelBounds().getCentre(); }, {0}},
            {"backdrop",
             [] (const SketchOpenDialog& d) { return d.getPanelBounds().getTopLeft() - juce::Point<int> (5, 5); },
             {0}},
            {"panel gap",
             [] (const SketchOpenDialog& d)
             { return juce::Point<int> (d.getPanelBounds().getCentreX(), d.getChoiceBounds (2).getBottom() + 5); },
             {}},
            {"title",
             [] (const SketchOpenDialog& d) { return d.getPanelBounds().getTopLeft() + juce::Point<int> (30, 20); },
             {}},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            Shown shown;
            shown.click (c.where (shown.dialog));
            EXPECT_EQ (shown.results, c.expected);
            // Whatever follows is ignored once a result went out.
            shown.click (shown.dialog.getCancelBounds().getCentre());
            shown.key (juce::KeyPress::returnKey);
            // A click that hit nothing leaves the dialog open: the cancel click after it delivers
            // the 0, and the Return after that adds nothing.
            if (c.expected.empty())
                EXPECT_EQ (shown.results, std::vector<int> ({0}));
            else
                EXPECT_EQ (shown.results, c.expected);
        }
    }

    TEST (SketchOpenDialog, SwitchesFlipAndTravelWithTheResult)
    {
        Shown shown;
        bool seenAdd = false, seenKeep = false;
        // Replaces the fixture's callback to read the switches during delivery, which shows that
        // they already hold their final values then.
        shown.dialog.onResult = [&] (int r)
        {
            shown.results.push_back (r);
            seenAdd = shown.dialog.addToRoll;
            seenKeep = shown.dialog.keepLook;
        };
        shown.click (shown.dialog.getToggleBounds (0).getCentre());
        shown.click (shown.dialog.getToggleBounds (1).getCentre());
        shown.click (shown.dialog.getToggleBounds (1).getCentre());
        EXPECT_TRUE (shown.results.empty());
        EXPECT_TRUE (shown.dialog.addToRoll);
        EXPECT_FALSE (shown.dialog.keepLook);
        shown.click (shown.dialog.getChoiceBounds (1).getCentre());
        EXPECT_EQ (shown.results, std::vector<int> ({2}));
        EXPECT_TRUE (seenAdd);
        EXPECT_FALSE (seenKeep);
    }

    TEST (SketchOpenDialog, KeysAreSwallowedAndOnlyPlainOnesAct)
    {
        struct Case
        {
            int key;
            juce::ModifierKeys mods;
            std::vector<int> expected;
        };
        const Case cases[] = {
            {juce::KeyPress::escapeKey, {}, {0}},
            {juce::KeyPress::returnKey, {}, {1}},
            {juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, {}},
            {juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier, {}},
            {juce::KeyPress::escapeKey, juce::ModifierKeys::altModifier, {}},
            {'a', {}, {}},
            {juce::KeyPress::spaceKey, {}, {}},
        };
        for (const auto& c : cases)
        {
            Shown shown;
            // True also for the keys that do nothing here, so they do not travel on to parent
            // components.
            EXPECT_TRUE (shown.key (c.key, c.mods)) << c.key;
            EXPECT_EQ (shown.results, c.expected) << c.key;
            // A second Return never adds a second result.
            shown.key (juce::KeyPress::returnKey);
            // After an idle key the first Return delivers 1 and this one is ignored; after a key
            // that acted both are ignored. The count is 1 either way.
            shown.key (juce::KeyPress::returnKey);
            EXPECT_EQ (shown.results.size(), 1u) << c.key;
        }
    }

    TEST (SketchOpenDialog, WithoutCallbackOnlyMarksTheResult)
    {
        SketchOpenDialog dialog ("x");
        dialog.setSize (800, 600);
        EXPECT_FALSE (dialog.hasSentResult());
        dialog.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        EXPECT_TRUE (dialog.hasSentResult());
    }

    TEST (SketchOpenDialog, HoverFollowsTheMouseAndPaints)
    {
        Shown shown (1.5f);
        auto& d = shown.dialog;
        d.mouseMove (mouseAt (d, d.getChoiceBounds (2).getCentre()));
        EXPECT_EQ (d.getHoverItem(), 2);
        d.mouseMove (mouseAt (d, d.getToggleBounds (0).getCentre()));
        EXPECT_EQ (d.getHoverItem(), 4);
        d.mouseMove (mouseAt (d, d.getCancelBounds().getCentre()));
        EXPECT_EQ (d.getHoverItem(), 3);
        d.keepLook = true;
        const auto image = d.createComponentSnapshot (d.getLocalBounds());
        EXPECT_EQ (image.getWidth(), 800);
        // The backdrop is dimmed, not left transparent.
        EXPECT_GT (image.getPixelAt (2, 2).getAlpha(), 0);
        d.mouseExit (mouseAt (d, {0, 0}));
        // -1 means no item, as 0 is already the first choice.
        EXPECT_EQ (d.getHoverItem(), -1);
        EXPECT_TRUE (shown.results.empty());
    }
} // namespace
