#include "StandaloneRig.h"
#include "pianoroll/expression/LaneColourPick.h"
#include "pianoroll/paint/PlayheadSkin.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"

#include <gtest/gtest.h>

#include <csignal>

// The built program opens a sketch of four notes. A click (xdotool) on the EXPRESSION tab, where an
// editor of the same size made here draws it (its picture found in a screenshot), opens the panel:
// the velocity stems show in the theme's note colour inside it, and the state saved at quit has the
// panel open.

using namespace standalone;

namespace
{
    juce::MemoryBlock sketchWithFourNotes()
    {
        QuillotoneAudioProcessor processor;
        auto& sequence = processor.getLiveSequence();
        for (int i = 0; i < 4; ++i)
            sequence.addNote (60 + i * 2, 1.0 + i, 1.0);
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return state;
    }

    // A sketch with one CC lane and the expression panel open; the lane's colour given back.
    juce::MemoryBlock sketchWithOneLane (juce::uint32& laneColour)
    {
        QuillotoneAudioProcessor processor;
        const int id = processor.getLiveSequence().addCCLane (74, "", 0);
        laneColour = processor.getLiveSequence().findCCLane (id)->colour;
        processor.getSketchSettings().exprPanelOpen = true;
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return state;
    }

    // The interface settings and the sketch the program opens, written before it starts.
    bool startWith (const juce::MemoryBlock& state)
    {
        auto& settings = testInterfaceSettings();
        quillotone::PlayheadPicture().clearPicture();
        return settings.save() && writeStartState (state);
    }

    // Pixels of the area near the note colour.
    int noteColoured (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
    {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                count += std::abs (c.getRed() - colour.getRed()) + std::abs (c.getGreen() - colour.getGreen())
                                     + std::abs (c.getBlue() - colour.getBlue()) < 60 ? 1 : 0;
            }
        return count;
    }

    bool savedPanelOpen()
    {
        bool open = false;
        readSavedState ([&] (QuillotoneAudioProcessor& p) { open = p.getSketchSettings().exprPanelOpen; });
        return open;
    }
} // namespace

TEST (StandaloneExpression, TheTabOpensThePanelWithItsStemsAndTheStateKeepsItOpen)
{
    const auto state = sketchWithFourNotes();
    auto& settings = testInterfaceSettings();
    quillotone::PlayheadPicture().clearPicture();
    ASSERT_TRUE (settings.save());
    ASSERT_TRUE (writeStartState (state));
    RunningProgram run ("standalone-expression");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    auto& x11 = run.x11;

    // The twin: its picture found in a screenshot of the window gives where the tab is, and where
    // the lane and its stems will be once open.
    Mirror twin (state);
    auto& editor = *twin.editor;
    settle (editor);
    auto& roll = editor.getPianoRoll();
    const auto twinPicture = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    const auto tab = roll.getNotePass().expression.expressionTabRect;
    ASSERT_FALSE (tab.isEmpty());
    run.moveTo (run.bounds.getCentre());
    const auto before = run.captureUntil ([] (const juce::Image& image) { return image.isValid(); });
    const auto origin = locateTwin (before, twinPicture);
    ASSERT_GE (origin.x, 0) << "the twin fits in the window";
    const auto inWindow = [&] (juce::Point<float> p) { return origin + editor.getLocalPoint (&roll, p).roundToInt(); };
    // The twin's picture matches the screenshot where it was found.
    {
        int same = 0, all = 0;
        for (int y = 10; y < twinPicture.getHeight() - 10; y += 23)
            for (int x = 10; x < twinPicture.getWidth() - 10; x += 31, ++all)
                same += twinPicture.getPixelAt (x, y) == before.getPixelAt (x + origin.x, y + origin.y) ? 1 : 0;
        EXPECT_GT (same, all * 3 / 4) << "found at " << origin.toString();
    }
    roll.setExprPanelOpen (true);
    editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    const auto lane = roll.getNotePass().expression.laneRect;
    ASSERT_FALSE (lane.isEmpty());
    const auto laneTopLeft = inWindow (lane.getTopLeft());
    const juce::Rectangle<int> stems (inWindow ({ roll.getView().beatToX (1.0) - 4.0f, 0.0f }).x, laneTopLeft.y,
                                      (int) (roll.getView().getPixelsPerBeat() * 3.0f) + 8, (int) lane.getHeight());
    const auto colour = juce::Colour (PianoColors::noteDefault());
    // The stems' heads as the twin draws them (velocity 100).
    std::vector<juce::Rectangle<int>> heads;
    for (int i = 0; i < 4; ++i)
    {
        const float y = lane.getBottom() - lane.getHeight() * 99.0f / 126.0f;
        heads.push_back (juce::Rectangle<int> (5, 5).withCentre (inWindow ({ roll.getView().beatToX (1.0 + i), y })));
    }
    const auto headsShown = [&] (const juce::Image& image) {
        int shown = 0;
        for (const auto& h : heads)
            shown += noteColoured (image, h, colour) >= 4 ? 1 : 0;
        return shown;
    };
    const auto changedIn = [] (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area) {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return count;
    };
    EXPECT_LT (headsShown (before), 3) << "no stems while the panel is closed (a note of the grid may lie under one)";

    ASSERT_TRUE (xdotoolClick (run.bounds.getPosition() + inWindow (tab.getCentre()))) << "xdotool clicks the tab";
    pumpWaking (x11, run.window, 200);
    // 200 ms on the stems show (a loaded machine may take a few more captures).
    const auto after = run.captureUntil ([&] (const juce::Image& image) { return headsShown (image) >= 3; });
    testenv::X11Session::savePng (before, run.folder.getChildFile ("before.png"));
    testenv::X11Session::savePng (after, run.folder.getChildFile ("panel-open.png"));
    EXPECT_GE (headsShown (after), 3) << "the stems' heads in " << run.folder.getFullPathName();
    EXPECT_GT (changedIn (after, before, stems), stems.getWidth() * stems.getHeight() / 3) << "the panel over the grid";

    ASSERT_TRUE (run.handled()) << "the program handled the input before the quit";
    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
    EXPECT_TRUE (savedPanelOpen());
}

// A sketch with one CC lane and the panel open: a click on the lane's tab shows the lane, a click in
// the empty lane adds its first point, and the state saved at quit has it at the clicked beat.
TEST (StandaloneExpression, AClickInAnEmptyAutomationLaneAddsAPointTheStateKeeps)
{
    juce::uint32 laneColour = 0;
    const auto state = sketchWithOneLane (laneColour);
    ASSERT_TRUE (startWith (state));
    RunningProgram run ("standalone-automation-lane");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();

    Mirror twin (state);
    auto& editor = *twin.editor;
    settle (editor);
    auto& roll = editor.getPianoRoll();
    const auto& panel = roll.getNotePass().expression;
    ASSERT_TRUE (roll.getExprPanelOpen());
    ASSERT_EQ (panel.ccTabRects.size(), 1u);
    const auto twinPicture = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    run.moveTo (run.bounds.getCentre());
    const auto before = run.captureUntil ([] (const juce::Image& image) { return image.isValid(); });
    const auto origin = locateTwin (before, twinPicture);
    ASSERT_GE (origin.x, 0) << "the twin fits in the window";
    const auto inWindow = [&] (juce::Point<float> p) { return origin + editor.getLocalPoint (&roll, p).roundToInt(); };

    // The tab, filled with the lane's green once its lane is shown.
    const auto tab = panel.ccTabRects.front();
    const auto tabFill = inWindow ({ tab.getX() + 3.0f, tab.getY() + 3.0f });
    const auto green = juce::Colour (0xFF22C55Eu);
    const auto isGreen = [&] (const juce::Image& image) {
        const auto c = image.getPixelAt (tabFill.x, tabFill.y);
        return std::abs (c.getRed() - green.getRed()) + std::abs (c.getGreen() - green.getGreen()) + std::abs (c.getBlue() - green.getBlue()) < 40;
    };
    EXPECT_FALSE (isGreen (before));
    ASSERT_TRUE (run.clickAt (run.bounds.getPosition() + inWindow (tab.getCentre()))) << "the tab click";
    const auto shown = run.captureUntil ([&] (const juce::Image& image) { return isGreen (image); });
    testenv::X11Session::savePng (shown, run.folder.getChildFile ("lane-shown.png"));
    ASSERT_TRUE (isGreen (shown)) << "the lane's tab selected, in " << run.folder.getFullPathName();

    // The twin shows the lane too: where its beats and values lie.
    roll.getNotePass().expression.lane = quillotone::expression::automation;
    roll.getNotePass().expression.ccLaneId = panel.ccTabLaneIds.front();
    editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    const auto lane = panel.laneRect;
    ASSERT_FALSE (lane.isEmpty());
    const double beat = 2.5;
    const juce::Point<float> target (roll.getView().beatToX (beat), lane.getY() + lane.getHeight() * 0.4f);
    ASSERT_TRUE (run.clickAt (run.bounds.getPosition() + inWindow (target))) << "the click in the lane";
    const auto point = inWindow (target);
    const auto drawn = run.captureUntil ([&] (const juce::Image& image) { return image.getPixelAt (point.x, point.y) != shown.getPixelAt (point.x, point.y); });
    testenv::X11Session::savePng (drawn, run.folder.getChildFile ("lane-point.png"));

    ASSERT_TRUE (run.handled()) << "the program handled the input before the quit";
    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
    std::vector<AutomationPoint> points;
    readSavedState ([&] (QuillotoneAudioProcessor& p) {
        const auto lanes = p.getLiveSequence().getCCLanes();
        if (!lanes.empty())
            points = lanes.front().points;
    });
    ASSERT_EQ (points.size(), 1u) << "in " << run.folder.getFullPathName();
    EXPECT_NEAR (points.front().time, beat, 1.0 / roll.getView().getPixelsPerBeat());
}

// The same sketch: the lane's tab pressed with the right button opens its menu, Colour > Custom...
// opens the colour picker, and a click into its colour space (xdotool) recolours the lane. The
// tab shows the new colour, and the state saved at quit holds it, opaque.
TEST (StandaloneExpression, TheLaneMenusColourPickerRecoloursTheLaneAndTheStateKeepsIt)
{
    juce::uint32 original = 0;
    const auto state = sketchWithOneLane (original);
    ASSERT_TRUE (startWith (state));
    RunningProgram run ("standalone-lane-colour");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();

    Mirror twin (state);
    auto& editor = *twin.editor;
    settle (editor);
    auto& roll = editor.getPianoRoll();
    const auto& panel = roll.getNotePass().expression;
    ASSERT_EQ (panel.ccTabRects.size(), 1u);
    const auto twinPicture = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    run.moveTo (run.bounds.getCentre());
    const auto before = run.captureUntil ([] (const juce::Image& image) { return image.isValid(); });
    const auto origin = locateTwin (before, twinPicture);
    ASSERT_GE (origin.x, 0) << "the twin fits in the window";
    const auto inWindow = [&] (juce::Point<float> p) { return origin + editor.getLocalPoint (&roll, p).roundToInt(); };
    const auto tab = panel.ccTabRects.front();
    const auto tabFill = inWindow ({tab.getX() + 3.0f, tab.getY() + 3.0f});
    const auto near = [] (juce::Colour a, juce::Colour b)
    { return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()) < 40; };
    const juce::Colour laneColour (original);
    ASSERT_TRUE (run.xdotoolClickAt (run.bounds.getPosition() + inWindow (tab.getCentre()))) << "the tab click";
    const auto shown = run.captureUntil ([&] (const juce::Image& image) { return near (image.getPixelAt (tabFill.x, tabFill.y), laneColour); });
    ASSERT_TRUE (near (shown.getPixelAt (tabFill.x, tabFill.y), laneColour)) << "the tab filled with the lane's colour, in " << run.folder.getFullPathName();

    // The right button on the tab: Learn, Change CC Number..., MIDI Channel, Colour; in Colour the
    // eight palette colours, then Custom...
    auto known = run.windowsNow();
    ASSERT_TRUE (xdotool ({"mousemove", juce::String (run.bounds.getX() + inWindow (tab.getCentre()).x),
                           juce::String (run.bounds.getY() + inWindow (tab.getCentre()).y)}));
    ASSERT_TRUE (run.handled());
    ASSERT_TRUE (xdotool ({"click", "3"}));
    ASSERT_NE (run.waitForNewWindow (known), 0u) << "the lane's menu";
    ASSERT_TRUE (run.handled());
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE (run.xdotoolKey ("Down"));
    known = run.windowsNow();
    ASSERT_TRUE (xdotool ({"key", "Right"}));
    ASSERT_NE (run.waitForNewWindow (known), 0u) << "the Colour submenu";
    ASSERT_TRUE (run.handled());
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE (run.xdotoolKey ("Down"));
    ASSERT_TRUE (xdotool ({"key", "Return"}));
    ASSERT_TRUE (run.handled());
    // The picker's call-out opens over the roll at the pointer, the tab: the twin opens the same one
    // there, which says where its colour space (the selector's largest part) lies.
    quillotone::expression::launchLaneColourPick (roll, panel.ccTabLaneIds.front(), juce::Rectangle<int> (1, 1).withPosition (tab.getCentre().toInt()));
    juce::Component* box = nullptr;
    ASSERT_TRUE (testenv::waitFor ([&] {
        for (auto* child : roll.getChildren())
            if (dynamic_cast<juce::CallOutBox*> (child) != nullptr)
                box = child;
        return box != nullptr && box->getNumChildComponents() > 0;
    }, [] { pump (10); }));
    auto* pick = box->getChildComponent (0);
    juce::Component* space = nullptr;
    for (auto* child : pick->getChildren())
        if (space == nullptr || child->getWidth() * child->getHeight() > space->getWidth() * space->getHeight())
            space = child;
    ASSERT_NE (space, nullptr);
    const auto spaceAt = origin + editor.getLocalPoint (space, space->getLocalBounds().getCentre());
    const auto pickerShot = run.captureUntil ([&] (const juce::Image& image) { return image.getPixelAt (spaceAt.x, spaceAt.y) != shown.getPixelAt (spaceAt.x, spaceAt.y); });
    testenv::X11Session::savePng (pickerShot, run.folder.getChildFile ("lane-colour-picker.png"));
    ASSERT_NE (pickerShot.getPixelAt (spaceAt.x, spaceAt.y), shown.getPixelAt (spaceAt.x, spaceAt.y)) << "the picker over the roll";
    ASSERT_TRUE (xdotool ({"mousemove", juce::String (run.bounds.getX() + spaceAt.x), juce::String (run.bounds.getY() + spaceAt.y)}));
    ASSERT_TRUE (run.handled());
    ASSERT_TRUE (xdotool ({"click", "1"}));
    const auto recoloured = run.captureUntil ([&] (const juce::Image& image) { return !near (image.getPixelAt (tabFill.x, tabFill.y), laneColour); });
    testenv::X11Session::savePng (recoloured, run.folder.getChildFile ("lane-recoloured.png"));
    const auto tabNow = recoloured.getPixelAt (tabFill.x, tabFill.y);
    ASSERT_FALSE (near (tabNow, laneColour)) << "the tab in the picked colour";

    ASSERT_TRUE (run.handled()) << "the program handled the input before the quit";
    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
    juce::uint32 saved = 0;
    ASSERT_TRUE (readSavedState ([&] (QuillotoneAudioProcessor& p) {
        const auto lanes = p.getLiveSequence().getCCLanes();
        if (!lanes.empty())
            saved = lanes.front().colour;
    }));
    EXPECT_NE (saved, original) << "in " << run.folder.getFullPathName();
    EXPECT_EQ (saved >> 24, 0xFFu) << "opaque";
    EXPECT_TRUE (near (juce::Colour (saved), tabNow)) << "the saved colour is the one the tab showed";
}
