#include "StandaloneRig.h"
#include "pianoroll/expression/ExpressionPanel.h"
#include "pianoroll/paint/HeaderTipPaint.h"
#include "pianoroll/paint/RulerSoundToggle.h"
#include "pianoroll/panels/TopBarTools.h"
#include "pianoroll/stamps/StampTool.h"
#include "settings/AppSettings.h"
#include "support/ComponentPictures.h"
#include "support/WaitFor.h"
#include "ui/UiScale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cmath>
#include <functional>

// The built program opens a sketch with the expression panel open. The pointer moved (XTest) onto
// the panel's SNAP toggle, where an editor of the same size made here draws it, brings up the "Snap"
// card where the twin draws it; moved away, the card goes. With the Stamp tool, the cursor the X
// server shows over the Stamp panel follows what a press there would take. The ruler's sound switch
// shows the hand, and a click turns the ruler's sound off in the program's saved settings.

using namespace standalone;

namespace
{
    juce::MemoryBlock sketchWithThePanelOpen()
    {
        QuillotoneAudioProcessor processor;
        processor.getLiveSequence().addNote (64, 1.0, 1.0);
        processor.getSketchSettings().exprPanelOpen = true;
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return state;
    }

    // Pixels of the area that match the twin's picture there (within a small tolerance).
    int matching (const juce::Image& shot, juce::Point<int> origin, const juce::Image& twin, juce::Rectangle<int> area)
    {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto a = twin.getPixelAt (x, y), b = shot.getPixelAt (x + origin.x, y + origin.y);
                count += std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()) < 30
                             ? 1
                             : 0;
            }
        return count;
    }

    juce::Image cursorOtherThan (RunningProgram& run, const std::vector<juce::Image>& others)
    {
        return run.cursorWhen ([&] (const juce::Image& p, juce::Point<int>) {
            return std::none_of (others.begin(), others.end(), [&] (const juce::Image& o) { return testenv::samePixels (p, o); });
        });
    }
    // The Pencil's cursor, told by its hotspot (2, 22) of 24.
    juce::Image pencilCursor (RunningProgram& run)
    {
        return run.cursorWhen ([] (const juce::Image& p, juce::Point<int> hotspot) {
            const double k = p.getWidth() / 24.0;
            return hotspot == juce::Point<int> ((int) std::lround (2 * k), (int) std::lround (22 * k));
        });
    }
    bool cursorBecomes (RunningProgram& run, const juce::Image& expected)
    {
        return testenv::samePixels (run.cursorWhen ([&] (const juce::Image& p, juce::Point<int>) { return testenv::samePixels (p, expected); }), expected);
    }
} // namespace

TEST (StandaloneHover, TheSnapToggleBringsUpItsCardWhereTheTwinDrawsItAndLeavingTakesItAway)
{
    const auto state = sketchWithThePanelOpen();
    auto& settings = testInterfaceSettings();
    ASSERT_TRUE (settings.save());
    ASSERT_TRUE (writeStartState (state));
    RunningProgram run ("standalone-hover-card");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();

    Mirror twin (state);
    auto& editor = *twin.editor;
    settle (editor);
    auto& roll = editor.getPianoRoll();
    ASSERT_TRUE (roll.getExprPanelOpen());
    const auto first = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    run.moveTo (run.bounds.getCentre());
    const auto opened = run.captureUntil ([] (const juce::Image& image) { return image.isValid(); });
    const auto origin = locateTwin (opened, first);
    ASSERT_GE (origin.x, 0) << "the twin fits in the window";
    const auto inEditor = [&] (juce::Rectangle<float> r) { return editor.getLocalArea (&roll, r.getSmallestIntegerContainer()); };

    // The pressure lane, whose strip has the SNAP toggle, in the program and in the twin.
    auto& panel = roll.getNotePass().expression;
    const auto pressureTab = panel.laneTabRects[1];
    ASSERT_FALSE (pressureTab.isEmpty());
    ASSERT_TRUE (run.clickAt (run.bounds.getPosition() + origin + inEditor (pressureTab).getCentre()));
    panel.lane = quillotone::expression::pressure;
    const auto plain = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    const auto snap = panel.snapToggleRect;
    ASSERT_FALSE (snap.isEmpty());
    const auto snapArea = inEditor (snap);
    const auto before = run.captureUntil ([&] (const juce::Image& shot)
                                          { return matching (shot, origin, plain, snapArea) > snapArea.getWidth() * snapArea.getHeight() * 9 / 10; });

    // The twin hovers the toggle and draws its card (its delay is the fake-clock test's, not this one's).
    const auto snapCentre = snap.getCentre().roundToInt();
    roll.mouseMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), snapCentre.toFloat(), {}, 1.0f, 0.0f, 0.0f,
                                      0.0f, 0.0f, &roll, &roll, juce::Time::getCurrentTime(), snapCentre.toFloat(),
                                      juce::Time::getCurrentTime(), 0, false));
    auto& tip = roll.getPanels().headerTip;
    ASSERT_EQ (tip.title, "Snap");
    tip.showAtMs = 0.0;
    const auto withCard = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    ASSERT_TRUE (tip.visible);
    const auto card = inEditor (quillotone::headertip::bubbleBounds (tip, (float) roll.getWidth(), (float) roll.getHeight(), currentUiScaleFactor()))
                          .reduced (3);
    ASSERT_FALSE (card.isEmpty());
    const int cardPixels = card.getWidth() * card.getHeight();
    ASSERT_LT (matching (before, origin, withCard, card), cardPixels / 2) << "the card differs from the plain roll there";

    // The pointer onto SNAP in the program: polled until its card shows where the twin drew it.
    const auto onSnap = run.bounds.getPosition() + origin + inEditor (snap).getCentre();
    ASSERT_TRUE (run.moveTo (onSnap));
    const auto shown = run.captureUntil ([&] (const juce::Image& shot) { return matching (shot, origin, withCard, card) > cardPixels * 9 / 10; });
    testenv::X11Session::savePng (before, run.folder.getChildFile ("before.png"));
    testenv::X11Session::savePng (shown, run.folder.getChildFile ("snap-card.png"));
    testenv::X11Session::savePng (withCard, run.folder.getChildFile ("twin-card.png"));
    EXPECT_GT (matching (shown, origin, withCard, card), cardPixels * 9 / 10) << "the card in " << run.folder.getFullPathName();

    // Away from the toggle, over the grid: the card goes.
    const auto away = run.bounds.getPosition() + origin + inEditor (roll.getNotePass().expression.laneRect).getCentre().translated (0, -200);
    ASSERT_TRUE (run.moveTo (away));
    const auto gone = run.captureUntil ([&] (const juce::Image& shot) { return matching (shot, origin, withCard, card) < cardPixels / 2; });
    testenv::X11Session::savePng (gone, run.folder.getChildFile ("card-gone.png"));
    EXPECT_LT (matching (gone, origin, withCard, card), cardPixels / 2);

    ASSERT_TRUE (run.handled());
    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
}

TEST (StandaloneHover, OverTheStampPanelTheCursorSaysWhatAPressThereTakes)
{
    ASSERT_TRUE (testInterfaceSettings().save());
    ProgramWithTwin program ("standalone-hover-stamp");
    ASSERT_TRUE (program.start (freshProgramState())) << program.run.log.loadFileAsString();
    auto& run = program.run;
    const auto& map = *program.map;
    const auto onScreen = [&] (juce::Point<float> p) { return program.onScreen (p); };

    // The twin with the Stamp tool: where the program draws its tool button and its panel.
    auto& editor = program.editor();
    auto& roll = program.roll();
    const auto layout = quillotone::topbar::toolRowLayout (roll.getView(), roll.getState(), currentUiScaleFactor(), false);
    const auto stampButton = quillotone::topbar::toolButtonBounds (layout, 5);
    roll.setTool (5);
    editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    const auto panel = roll.getPlumbing().stampTool.panel;
    ASSERT_FALSE (panel.isEmpty());
    ASSERT_GE (panel.chords.size(), 2u);
    const auto grid = map.at (2.0, 72);

    // The program's own cursors to tell the rows apart: the Pencil's over the grid (its hotspot
    // (2, 22) of 24), the hand over the Stamp button, the Stamp's over the grid.
    ASSERT_TRUE (run.moveTo (grid));
    const auto pencil = pencilCursor (run);
    ASSERT_TRUE (run.moveTo (onScreen (stampButton.getCentre())));
    const auto hand = cursorOtherThan (run, {pencil});
    // The panel's rectangles are recorded when it is painted, and the paint follows the click
    // later than the click is handled: a move before it would find no panel there.
    const auto chipBox = map.inCapture (panel.chords[1].bounds, run.bounds);
    const auto beforeClick = run.x11.capture (run.window);
    ASSERT_TRUE (run.clickAt (onScreen (stampButton.getCentre())));
    bool panelPainted = false;
    run.captureUntil ([&] (const juce::Image& shot) {
        panelPainted = changedPixels (shot, beforeClick, chipBox) * 4 > chipBox.getWidth() * chipBox.getHeight();
        return panelPainted;
    });
    ASSERT_TRUE (panelPainted) << "the Stamp panel shown where the twin draws its chips";
    ASSERT_TRUE (run.moveTo (grid + juce::Point<int> (5, 0)));
    const auto stamp = cursorOtherThan (run, {pencil, hand});
    ASSERT_FALSE (testenv::samePixels (stamp, hand));

    // A chord chip: the hand, as over any button.
    const auto chip = onScreen (panel.chords[1].bounds.getCentre());
    ASSERT_TRUE (run.moveTo (chip));
    EXPECT_TRUE (cursorBecomes (run, hand)) << "the hand over a chord chip";
    // The header strip: the grip's dragging hand, neither the hand nor the Stamp's cursor.
    const juce::Point<float> header (panel.panel.getX() + 30.0f, panel.panel.getY() + 4.0f);
    ASSERT_FALSE (panel.chordsTab.contains (header) || panel.patternsTab.contains (header) || panel.previewToggle.contains (header)
                  || panel.collapseButton.contains (header));
    ASSERT_TRUE (run.moveTo (onScreen (header)));
    const auto grip = cursorOtherThan (run, {hand, stamp});
    EXPECT_FALSE (testenv::samePixels (grip, hand) || testenv::samePixels (grip, stamp)) << "in " << run.folder.getFullPathName();
    testenv::X11Session::savePng (grip, run.folder.getChildFile ("cursor-grip.png"));
    testenv::X11Session::savePng (hand, run.folder.getChildFile ("cursor-hand.png"));
    testenv::X11Session::savePng (stamp, run.folder.getChildFile ("cursor-stamp.png"));
    // Back on the chip the hand again: the cursor follows each move.
    ASSERT_TRUE (run.moveTo (chip + juce::Point<int> (1, 0)));
    EXPECT_TRUE (cursorBecomes (run, hand));
    testenv::X11Session::savePng (run.x11.capture (run.window), run.folder.getChildFile ("stamp-panel.png"));

    ASSERT_TRUE (run.handled());
    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
}

TEST (StandaloneHover, TheRulerSoundSwitchShowsTheHandAndAClickTurnsTheSoundOff)
{
    auto& settings = testInterfaceSettings();
    settings.rulerSound = true;
    ASSERT_TRUE (settings.save());
    ProgramWithTwin program ("standalone-hover-ruler-sound");
    ASSERT_TRUE (program.start (freshProgramState())) << program.run.log.loadFileAsString();
    auto& run = program.run;
    const auto& map = *program.map;
    const auto onScreen = [&] (juce::Point<float> p) { return program.onScreen (p); };
    auto& editor = program.editor();
    auto& roll = program.roll();
    const auto lit = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    const auto sw = quillotone::rulersound::recorded (roll.getHitZones());
    ASSERT_FALSE (sw.isEmpty()) << "the twin paints the switch";
    const auto layout = quillotone::topbar::toolRowLayout (roll.getView(), roll.getState(), currentUiScaleFactor(), false);

    // The program's own cursors: the Pencil's over the grid, the hand over a tool button.
    ASSERT_TRUE (run.moveTo (map.at (2.0, 72)));
    const auto pencil = pencilCursor (run);
    ASSERT_TRUE (run.moveTo (onScreen (quillotone::topbar::toolButtonBounds (layout, 2).getCentre())));
    const auto hand = cursorOtherThan (run, {pencil});
    ASSERT_TRUE (run.moveTo (map.at (2.0, 72) + juce::Point<int> (4, 0)));
    ASSERT_TRUE (cursorBecomes (run, pencil));

    ASSERT_TRUE (run.moveTo (onScreen (sw.getCentre())));
    EXPECT_TRUE (cursorBecomes (run, hand)) << "the hand over the switch";
    // The switch on is a green speaker and off a grey one, with or without the hover's box around
    // it: its green pixels tell the two apart whichever paint the look meets.
    const auto area = map.inCapture (sw, run.bounds);
    const auto greenPixels = [&] (const juce::Image& shot) {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = shot.getPixelAt (x, y);
                count += c.getGreen() > c.getRed() + 60 && c.getGreen() > c.getBlue() + 60 ? 1 : 0;
            }
        return count;
    };
    const int greenWhenOn = greenPixels (run.x11.capture (run.window));
    ASSERT_GT (greenWhenOn, 20) << "the switch shows the sound on";

    ASSERT_TRUE (run.clickAt (onScreen (sw.getCentre())));
    const auto file = AppSettings::getSettingsFile();
    EXPECT_TRUE (testenv::waitFor ([&] { return !(bool) juce::JSON::parse (file).getProperty ("rulerSound", true); }))
        << "the program saves the ruler's sound off";
    const auto after = run.captureUntil ([&] (const juce::Image& shot) { return greenPixels (shot) * 4 < greenWhenOn; });
    testenv::X11Session::savePng (after, run.folder.getChildFile ("ruler-sound-off.png"));
    testenv::X11Session::savePng (lit, run.folder.getChildFile ("twin-ruler-sound-on.png"));
    EXPECT_LT (greenPixels (after) * 4, greenWhenOn) << "the switch shows the sound off, in " << run.folder.getFullPathName();

    ASSERT_TRUE (run.handled());
    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
}
