#include "StandaloneRig.h"
#include "pianoroll/expression/ExpressionPanel.h"
#include "pianoroll/paint/HeaderTipPaint.h"
#include "settings/AppSettings.h"
#include "ui/UiScale.h"

#include <gtest/gtest.h>

#include <csignal>

// The built program opens a sketch with the expression panel open. The pointer moved (XTest) onto
// the panel's SNAP toggle, where an editor of the same size made here draws it, brings up the "Snap"
// card where the twin draws it; moved away, the card goes.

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
