// Windows of the roll's own on the test display: the gradient stop's colour call-out and the
// window limits the Help overlay's scale buttons set.

#include "pianoroll/RollRig.h"
#include "extraction/ScanLayerList.h"
#include "extraction/ScanLayerLook.h"
#include "pianoroll/panels/HelpOverlay.h"
#include "pianoroll/scan/GradientStopSelector.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "support/WaitFor.h"
#include "ui/UiScale.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    // Call-outs and change messages arrive through the message loop, which doesn't run by itself
    // while a test body executes.
    void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    // The stop selector of the call-out on the desktop, once it is there.
    GradientStopSelector* shownSelector (juce::CallOutBox** box = nullptr)
    {
        // A call-out on the desktop is a top-level window and not a child of the roll, so the
        // search goes through the desktop's components.
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* callOut = dynamic_cast<juce::CallOutBox*> (juce::Desktop::getInstance().getComponent (i)))
                for (auto* child : callOut->getChildren())
                    if (auto* selector = dynamic_cast<GradientStopSelector*> (child))
                    {
                        // Written on a find only; otherwise the caller's pointer keeps its value.
                        if (box != nullptr)
                            *box = callOut;
                        return selector;
                    }
        return nullptr;
    }

    // Counts the change messages a selector sends (as its own listener sees them).
    struct Changes : juce::ChangeListener
    {
        int count = 0;
        // Change messages are asynchronous, and several changes made before delivery arrive as one
        // callback. The test therefore waits for the count after each colour.
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    };
} // namespace

TEST (GradientStopSelector, TheCallOutWritesTheStopOfTheLayerFoundAtEachChange)
{
    // The index is clamped to the stops there are: -3 gives the first, and 7 of three gives 2.
    EXPECT_EQ (gradientStopFor (-3, 3), 0);
    EXPECT_EQ (gradientStopFor (7, 3), 2);
    EXPECT_EQ (gradientStopFor (2, 2), 1) << "high on a two-stop strip edits the last";

    QuillotoneAudioProcessor processor;
    // The test shares ownership of the analyser, so it can still read the stops after the layer
    // has been removed.
    auto analyser = std::make_shared<SpectralAnalyzer>();
    const int id = (int) processor.scanLayers.appendLayer ("voice", analyser, 0, {}, false).id;
    rollrig::RollRig rig (800, 500, &processor);
    // No layer has this id, so the request opens nothing, and the call-out found below belongs to
    // the second one.
    rig->openGradientStopPicker (id + 100, 0);
    rig->openGradientStopPicker (id, 9); // past the end: the last stop
    juce::CallOutBox* box = nullptr;
    GradientStopSelector* selector = nullptr;
    ASSERT_TRUE (testenv::waitFor ([&] { return (selector = shownSelector (&box)) != nullptr; }, [] { pump (20); }))
        << "no call-out came up (the unknown layer opened none)";
    EXPECT_EQ (selector->getWidth(), 260);
    EXPECT_EQ (selector->getHeight(), 300);
    EXPECT_TRUE (box->isOnDesktop());
    EXPECT_TRUE (box->getScreenBounds().expanded (40).contains (juce::Desktop::getMousePosition())) << "it opens at the mouse";
    rig.savePng (box->createComponentSnapshot (box->getLocalBounds()), "gradient-stop-callout.png");

    Changes changes;
    selector->addChangeListener (&changes);
    // The last entry of the colour table shows whether a new colour in the last stop has reached
    // the map.
    const auto tableTop = [&] { return analyser->getColourTable().back(); };
    const auto before = tableTop();
    // Half-transparent on purpose: 0x80FF0000 has to be stored as 0xFFFF0000.
    selector->setCurrentColour (juce::Colour (0x80FF0000));
    ASSERT_TRUE (testenv::waitFor ([&] { return changes.count >= 1; }, [] { pump (10); }));
    EXPECT_EQ (analyser->gradientStops[2].argb, 0xFFFF0000u) << "opaque, in the last stop";
    EXPECT_EQ (tableTop(), before) << "the map stays while the custom gradient is off";

    analyser->customGradient = true;
    // Each step picks a colour different from the one before, as the selector sends no message
    // when its colour stays the same.
    selector->setCurrentColour (juce::Colour (0xFF0000FF));
    ASSERT_TRUE (testenv::waitFor ([&] { return changes.count >= 2; }, [] { pump (10); }));
    EXPECT_EQ (analyser->gradientStops[2].argb, 0xFF0000FFu);
    EXPECT_EQ (juce::Colour (tableTop()).getBlue(), 255);
    EXPECT_EQ (juce::Colour (tableTop()).getRed(), 0);

    // The strip loses its middle stop while the call-out is open: the request still names the last.
    ASSERT_TRUE (scan::removeGradientStop (*analyser, 1));
    // The index is fitted to the strip again at this change: with two stops left, the last is 1.
    // An index fixed at opening would point past the end.
    selector->setCurrentColour (juce::Colour (0xFFFFFF00));
    ASSERT_TRUE (testenv::waitFor ([&] { return changes.count >= 3; }, [] { pump (10); }));
    ASSERT_EQ (analyser->gradientStops.size(), 2u);
    EXPECT_EQ (analyser->gradientStops[1].argb, 0xFFFFFF00u);
    EXPECT_NE (analyser->gradientStops[0].argb, 0xFFFFFF00u);

    ASSERT_TRUE (processor.scanLayers.removeLayer (id));
    selector->setCurrentColour (juce::Colour (0xFF00FF00));
    // The selector still reports its change, so waiting for the count proves that the message was
    // delivered and the layer simply wasn't found.
    ASSERT_TRUE (testenv::waitFor ([&] { return changes.count >= 4; }, [] { pump (10); }));
    EXPECT_EQ (analyser->gradientStops[1].argb, 0xFFFFFF00u) << "a removed layer takes nothing";
    // The listener is a local object, and the selector lives on until the dismissal has gone
    // through the message loop. It has to be taken off before it goes out of scope.
    selector->removeChangeListener (&changes);
    box->dismiss();
    // Lets the call-out close while the roll and the processor still exist, and keeps it from
    // being found by a later search.
    testenv::waitFor ([] { return shownSelector() == nullptr; }, [] { pump (20); });
}

TEST (HelpOverlayWindow, TwoHundredPercentSetsTheWindowLimits)
{
    auto& settings = AppSettings::instance();
    const int scaleBefore = settings.uiScale;
    const bool chosenBefore = settings.uiScaleChosen;
    settings.uiScale = 100;
    {
        juce::ResizableWindow window ("roll", true);
        auto* editor = new juce::Component();
        // The window takes ownership of the editor and deletes it; false keeps the window from
        // resizing itself to fit it.
        window.setContentOwned (editor, false);
        window.setBounds (40, 40, 1100, 700);
        rollrig::RollRig rig (1000, 600);
        // The editor merely shows the roll, which the rig goes on owning.
        editor->addAndMakeVisible (*rig.roll);
        window.setVisible (true);
        auto& panels = rig->getPanels();
        panels.helpOverlayOpen = true;
        rig.paint();
        rig.advance (200);
        rig.paint();
        const auto press = [&] (int i)
        {
            // The rectangle is read anew at each press, and the paint afterwards lets the overlay
            // lay itself out at the new scale. Index 1 stands for 100 %, 3 for 150 % and 5 for 200
            // %.
            const auto p = panels.help.scale[(size_t) i].getCentre();
            rig.press (p);
            rig.release (p);
            rig.paint();
        };
        press (5);
        EXPECT_EQ (uiScalePercent (settings), 200);
        auto* limits = window.getConstrainer();
        ASSERT_NE (limits, nullptr);
        // The limits grow with the scale from 600 x 400 and 1200 x 800 at 100 %: doubled here, and
        // 600 * 1.5 = 900 wide at least for 150 % below.
        EXPECT_EQ (limits->getMinimumWidth(), 1200);
        EXPECT_EQ (limits->getMinimumHeight(), 800);
        EXPECT_EQ (limits->getMaximumWidth(), 2400);
        EXPECT_EQ (limits->getMaximumHeight(), 1600);
        const auto size = editor->getBounds();
        press (5); // the scale in use again: nothing changes
        EXPECT_EQ (editor->getBounds(), size);
        EXPECT_EQ (limits->getMinimumWidth(), 1200);

        // From 100 % to 150 %: the editor grows by half; 150 % again leaves size, limits and scale.
        press (1);
        ASSERT_EQ (uiScalePercent (settings), 100);
        // A known size to start from: 800 x 500 times 1.5 gives 1200 x 750.
        editor->setSize (800, 500);
        press (3);
        EXPECT_EQ (uiScalePercent (settings), 150);
        EXPECT_EQ (editor->getWidth(), 1200);
        EXPECT_EQ (editor->getHeight(), 750);
        EXPECT_EQ (limits->getMinimumWidth(), 900);
        EXPECT_EQ (limits->getMinimumHeight(), 600);
        const auto at150 = editor->getBounds();
        press (3);
        EXPECT_EQ (uiScalePercent (settings), 150);
        EXPECT_EQ (editor->getBounds(), at150);
        EXPECT_EQ (limits->getMinimumWidth(), 900);
        // The rig is declared after the window and so is destroyed first. Its roll leaves the
        // editor before that.
        editor->removeChildComponent (rig.roll.get());
    }
    settings.uiScale = scaleBefore;
    settings.uiScaleChosen = chosenBefore;
    // Saved as well, so that the stored settings match the restored values.
    settings.save();
}
