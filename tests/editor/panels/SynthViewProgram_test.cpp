// The synth tab in the real standalone program: an X11 click hides the roll (its white keys leave
// the screenshot), shows the synth view and relabels the tab "Piano Roll" (the tab's pixels match an
// in-process editor's in that view); a second click brings the roll back.

#include "editor/FakeWindowing.h"
#include "pianoroll/StandaloneRig.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace standalone;

namespace
{
    // Bright pixels (the roll's white keys) in an area of the window's picture.
    int brightPixels (const juce::Image& image, juce::Rectangle<int> area)
    {
        int count = 0;
        area = area.getIntersection (image.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += image.getPixelAt (x, y).getBrightness() > 0.85f;
        return count;
    }
    // Mean difference per channel between an area of the window's picture and the same area of an
    // in-process editor's snapshot.
    double difference (const juce::Image& window, juce::Point<int> offset, const juce::Image& editor, juce::Rectangle<int> area)
    {
        double sum = 0.0;
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x, ++n)
            {
                const auto a = window.getPixelAt (x + offset.x, y + offset.y), b = editor.getPixelAt (x, y);
                sum += std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
            }
        return n == 0 ? 1e9 : sum / (3.0 * n);
    }
} // namespace

TEST (SynthViewProgram, TheSynthTabSwitchesBetweenTheRollAndTheSynthView)
{
    auto& settings = testInterfaceSettings();
    settings.viewTipDismissed = true;
    settings.showSynthQuickStart = false; // the first visit's card would take the second click
    ASSERT_TRUE (settings.save());

    RunningProgram run ("synth-view-program");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    auto& x11 = run.x11;

    StandaloneMirror mirror;
    auto& editor = mirror.editor;
    const ScreenMap screen (editor, run.bounds);
    const auto offset = screen.contentOrigin - run.bounds.getPosition();
    const auto tab = editor.getHeaderPlacement().synthTab;
    const auto& rollBounds = editor.getPianoRoll().getBounds();
    const auto keys = juce::Rectangle<int> (rollBounds.getX(), rollBounds.getY() + 120, editor.getPianoRoll().getView().keyColumnWidth - 4,
                                            rollBounds.getHeight() - 240)
                      + offset;
    const auto rollTabShot = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    editor.setActiveTab (QuillotoneAudioProcessorEditor::synthViewTab);
    const auto synthTabShot = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    editor.setActiveTab (QuillotoneAudioProcessorEditor::pianoRollTab);

    const auto click = [&]
    {
        x11.movePointer (screen.contentOrigin + tab.getCentre());
        pump (150);
        x11.click();
    };
    const auto before = x11.capture (run.window);
    ASSERT_GT (brightPixels (before, keys), 500) << "the roll's keys show first";
    testenv::X11Session::savePng (before, run.folder.getChildFile ("roll.png"));

    click();
    juce::Image synth;
    for (int i = 0; i < 60; ++i)
    {
        pump (50);
        synth = x11.capture (run.window);
        if (brightPixels (synth, keys) == 0)
            break;
    }
    testenv::X11Session::savePng (synth, run.folder.getChildFile ("synth-view.png"));
    EXPECT_EQ (brightPixels (synth, keys), 0) << "the roll is gone";
    const double toSynthLabel = difference (synth, offset, synthTabShot, tab);
    const double toRollLabel = difference (synth, offset, rollTabShot, tab);
    EXPECT_LT (toSynthLabel, toRollLabel) << "the tab reads \"Piano Roll\"";
    EXPECT_LT (toSynthLabel, 12.0);

    click();
    juce::Image back;
    for (int i = 0; i < 60; ++i)
    {
        pump (50);
        back = x11.capture (run.window);
        if (brightPixels (back, keys) > 500)
            break;
    }
    testenv::X11Session::savePng (back, run.folder.getChildFile ("roll-again.png"));
    EXPECT_GT (brightPixels (back, keys), 500) << "the second click brings the roll back";

    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
}

// A fresh program shows the view-switch tip under the tab. In the synth view its card sits below the
// hosted panel's strip, so "Choose synth" and the gear show as in an editor here; its close square
// dismisses it into the settings, and a restarted program shows no tip.
TEST (SynthViewProgram, TheTipShowsFreshKeepsOffTheSynthButtonsAndStaysClosedAfterARestart)
{
    auto& settings = testInterfaceSettings();
    settings.viewTipDismissed = false;
    settings.showSynthQuickStart = false;
    ASSERT_TRUE (settings.save());

    StandaloneMirror mirror;
    auto& editor = mirror.editor;
    auto& tip = editor.getViewSwitchTip();
    ASSERT_TRUE (tip.isVisible()) << "the tip shows while it was never dismissed";
    const auto rollTip = tip.getBounds();
    const auto rollWithTip = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    const auto closeCentre = tip.getPosition() + tip.closeArea.getCentre().roundToInt();
    ASSERT_FALSE (tip.closeArea.isEmpty());
    // The card below its leader: the part that takes clicks.
    const auto cardOf = [] (const ViewSwitchTip& t) { return t.getBounds().withTrimmedTop ((int) t.leaderLength + 7); };

    editor.setActiveTab (QuillotoneAudioProcessorEditor::synthViewTab);
    settle (editor);
    auto& hosted = editor.getHostedPanel();
    ASSERT_TRUE (hosted.isVisible());
    const auto synthButton = hosted.getSynthButtonArea() + hosted.getPosition();
    const auto gear = hosted.getGearButtonArea() + hosted.getPosition();
    EXPECT_FALSE (cardOf (tip).intersects (synthButton)) << cardOf (tip).toString() << " over " << synthButton.toString();
    EXPECT_FALSE (cardOf (tip).intersects (gear));
    const auto synthWithTip = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    editor.setActiveTab (QuillotoneAudioProcessorEditor::pianoRollTab);
    settle (editor);
    tip.setVisible (false);
    const auto rollWithoutTip = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    tip.setVisible (true);
    ASSERT_GT (difference (rollWithTip, {}, rollWithoutTip, rollTip), 10.0) << "the card changes its area";

    RunningProgram run ("view-tip-program");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    auto& x11 = run.x11;
    const ScreenMap screen (editor, run.bounds);
    const auto offset = screen.contentOrigin - run.bounds.getPosition();
    const auto first = x11.capture (run.window);
    testenv::X11Session::savePng (first, run.folder.getChildFile ("fresh-with-tip.png"));
    EXPECT_LT (difference (first, offset, rollWithTip, rollTip), 12.0) << "the fresh program shows the tip";

    // The tab to the synth view, then the strip's buttons as an editor here paints them.
    const auto tab = editor.getHeaderPlacement().synthTab;
    x11.movePointer (screen.contentOrigin + tab.getCentre());
    ASSERT_TRUE (run.handled());
    pump (150);
    x11.click();
    const auto synth = run.captureUntil ([&] (const juce::Image& shot) { return difference (shot, offset, synthWithTip, synthButton) < 12.0; });
    testenv::X11Session::savePng (synth, run.folder.getChildFile ("synth-view-with-tip.png"));
    EXPECT_LT (difference (synth, offset, synthWithTip, synthButton), 12.0) << "\"Choose synth\" shows whole";
    EXPECT_LT (difference (synth, offset, synthWithTip, gear), 12.0) << "the gear shows whole";

    // Back to the roll; the close square dismisses the tip for good.
    x11.movePointer (screen.contentOrigin + tab.getCentre());
    ASSERT_TRUE (run.handled());
    pump (150);
    x11.click();
    run.captureUntil ([&] (const juce::Image& shot) { return difference (shot, offset, rollWithTip, rollTip) < 12.0; });
    x11.movePointer (screen.contentOrigin + closeCentre);
    ASSERT_TRUE (run.handled());
    x11.click();
    const auto closed = run.captureUntil ([&] (const juce::Image& shot) { return difference (shot, offset, rollWithoutTip, rollTip) < 12.0; });
    testenv::X11Session::savePng (closed, run.folder.getChildFile ("tip-closed.png"));
    EXPECT_LT (difference (closed, offset, rollWithoutTip, rollTip), 12.0) << "the card went";
    run.program->signal (SIGTERM);
    ASSERT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
    settings.load();
    EXPECT_TRUE (settings.viewTipDismissed) << "the dismissal is in the settings file";

    RunningProgram again ("view-tip-restart");
    ASSERT_TRUE (again.start()) << again.log.loadFileAsString();
    const auto restarted = again.x11.capture (again.window);
    testenv::X11Session::savePng (restarted, again.folder.getChildFile ("restarted.png"));
    const auto againOffset = ScreenMap (editor, again.bounds).contentOrigin - again.bounds.getPosition();
    EXPECT_LT (difference (restarted, againOffset, rollWithoutTip, rollTip), 12.0) << "no tip after the restart";
    again.program->signal (SIGTERM);
    EXPECT_EQ (again.program->waitForExit (testenv::waitCeilingMs), 0) << again.log.loadFileAsString();
    settings.viewTipDismissed = false;
}
