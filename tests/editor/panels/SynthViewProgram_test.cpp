// The synth tab in the real standalone program: an X11 click hides the roll (its white keys leave
// the screenshot), shows the synth view and relabels the tab "Piano Roll" (the tab's pixels match an
// in-process editor's in that view); a second click brings the roll back.

#include "editor/FakeWindowing.h"
#include "pianoroll/StandaloneRig.h"
#include "instruments/synth/SynthPatch.h"
#include "mixer/TierPanel.h"
#include "processor/InstrumentSelection.h"
#include "instrumentpanels/SynthPanelControls.h"
#include "settings/AppSettings.h"
#include "support/JackServer.h"
#include "support/WaitFor.h"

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

    const auto click = [&] { ASSERT_TRUE (run.clickAt (screen.contentOrigin + tab.getCentre())); };
    const auto before = x11.capture (run.window);
    ASSERT_GT (brightPixels (before, keys), 500) << "the roll's keys show first";
    testenv::X11Session::savePng (before, run.folder.getChildFile ("roll.png"));

    click();
    const auto synth = run.captureUntil ([&] (const juce::Image& shot) { return brightPixels (shot, keys) == 0; });
    testenv::X11Session::savePng (synth, run.folder.getChildFile ("synth-view.png"));
    EXPECT_EQ (brightPixels (synth, keys), 0) << "the roll is gone";
    const double toSynthLabel = difference (synth, offset, synthTabShot, tab);
    const double toRollLabel = difference (synth, offset, rollTabShot, tab);
    EXPECT_LT (toSynthLabel, toRollLabel) << "the tab reads \"Piano Roll\"";
    EXPECT_LT (toSynthLabel, 12.0);

    click();
    const auto back = run.captureUntil ([&] (const juce::Image& shot) { return brightPixels (shot, keys) > 500; });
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
    // No instrument chosen, so the synth view shows the hosted panel with its strip.
    {
        QuillotoneAudioProcessor source;
        source.setRequestedInstrumentKind (quillotone::instrumentKindNone);
        juce::MemoryBlock state;
        source.getStateInformation (state);
        ASSERT_TRUE (writeStartState (state));
    }

    StandaloneMirror mirror;
    auto& editor = mirror.editor;
    mirror.processor.setRequestedInstrumentKind (quillotone::instrumentKindNone);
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
    ASSERT_TRUE (run.clickAt (screen.contentOrigin + tab.getCentre()));
    const auto synth = run.captureUntil ([&] (const juce::Image& shot) { return difference (shot, offset, synthWithTip, synthButton) < 12.0; });
    testenv::X11Session::savePng (synth, run.folder.getChildFile ("synth-view-with-tip.png"));
    EXPECT_LT (difference (synth, offset, synthWithTip, synthButton), 12.0) << "\"Choose synth\" shows whole";
    EXPECT_LT (difference (synth, offset, synthWithTip, gear), 12.0) << "the gear shows whole";

    // Back to the roll; the close square dismisses the tip for good.
    ASSERT_TRUE (run.clickAt (screen.contentOrigin + tab.getCentre()));
    const auto rollAgain = run.captureUntil ([&] (const juce::Image& shot) { return difference (shot, offset, rollWithTip, rollTip) < 12.0; });
    testenv::X11Session::savePng (rollAgain, run.folder.getChildFile ("roll-again-with-tip.png"));
    ASSERT_LT (difference (rollAgain, offset, rollWithTip, rollTip), 12.0) << "back in the roll the tip shows again";
    ASSERT_TRUE (run.clickAt (screen.contentOrigin + closeCentre));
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

// The built-in synth's patch menu in the real program: its button in the panel's header, the menu's
// window, a click on "Initialize patch  (barebones sine)"; the program quits cleanly and its saved
// synth patch is the plain one (positions from an in-process editor of the same size).
TEST (SynthViewProgram, ThePatchMenuInitialisesTheBuiltInSynth)
{
    auto& settings = testInterfaceSettings();
    settings.viewTipDismissed = true;
    settings.showSynthQuickStart = false;
    ASSERT_TRUE (settings.save());

    // The program starts from a sound far from the plain one.
    juce::MemoryBlock state;
    {
        QuillotoneAudioProcessor source;
        auto& synth = source.getBuiltInSynth();
        synth.setTuning (432.0);
        synth.setUnison (5, 0);
        synth.setFilterOn (true);
        synth.setFilterCutoff (900.0);
        synth.setOscOn (true, 1);
        synth.setLevelDb (-2.0f);
        // No instrument chosen yet: the synth view opens on the browser, whose first row picks it.
        source.setRequestedInstrumentKind (quillotone::instrumentKindNone);
        source.getStateInformation (state);
    }
    ASSERT_TRUE (writeStartState (state));

    // The twin: the same steps here give the button's place and the first item's place in its menu.
    StandaloneMirror mirror;
    auto& editor = mirror.editor;
    mirror.processor.setRequestedInstrumentKind (quillotone::instrumentKindNone);
    const auto tab = editor.getHeaderPlacement().synthTab;
    editor.setActiveTab (QuillotoneAudioProcessorEditor::synthViewTab);
    settle (editor);
    auto& hosted = editor.getHostedPanel();
    ASSERT_TRUE (hosted.isVisible());
    // The browser's first row is the built-in synth; a click on its name picks it.
    auto& list = hosted.getColumn (0).list;
    ASSERT_FALSE (list.rows.isEmpty());
    const auto row = list.rowBounds (0).toNearestInt();
    const auto builtInButton = editor.getLocalArea (&list, row.withWidth (juce::jmin (row.getWidth(), 120)));
    const auto hostedShot = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    editor.backToBuiltInSynth();
    settle (editor);
    const auto expected = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    auto& panel = editor.getBuiltInSynthPanel();
    ASSERT_TRUE (panel.isShowing() || panel.isVisible());
    const auto menuButton = editor.getLocalArea (&panel, panel.getMenuArea());
    ASSERT_FALSE (menuButton.isEmpty());

    // The twin's menu window: where its first item sits inside it.
    const auto windowsBefore = juce::Desktop::getInstance().getNumComponents();
    panel.showPatchMenu();
    juce::Component* twinMenu = nullptr;
    ASSERT_TRUE (testenv::waitFor ([&] {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* c = juce::Desktop::getInstance().getComponent (i); c != nullptr && c->isShowing() && i >= windowsBefore - 1
                                                                        && c != &editor && c->getNumChildComponents() >= 3)
                twinMenu = c;
        return twinMenu != nullptr;
    }));
    juce::Rectangle<int> firstItem;
    for (auto* child : twinMenu->getChildren())
        if (child->getHeight() >= 10 && (firstItem.isEmpty() || child->getY() < firstItem.getY()))
            firstItem = child->getBounds();
    ASSERT_FALSE (firstItem.isEmpty());
    const auto twinMenuSize = juce::Point<int> (twinMenu->getWidth(), twinMenu->getHeight());
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (testenv::waitFor ([&] { return !panel.isPatchMenuOpen(); }));

    RunningProgram run ("synth-patch-menu");
    testenv::X11Session::savePng (hostedShot, run.folder.getChildFile ("twin-browser.png"));
    testenv::X11Session::savePng (expected, run.folder.getChildFile ("twin-built-in.png"));
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    const ScreenMap screen (editor, run.bounds);
    const auto offset = screen.contentOrigin - run.bounds.getPosition();
    ASSERT_TRUE (run.clickAt (screen.contentOrigin + tab.getCentre()));
    const auto hostedView = run.captureUntil ([&] (const juce::Image& shot) { return difference (shot, offset, hostedShot, builtInButton) < 12.0; });
    ASSERT_LT (difference (hostedView, offset, hostedShot, builtInButton), 12.0) << "the synth view shows the built-in button";
    ASSERT_TRUE (run.clickAt (screen.contentOrigin + builtInButton.getCentre()));
    // The panel shows with its button, as here.
    const auto shown = run.captureUntil ([&] (const juce::Image& shot) {
        return difference (shot, offset, expected, menuButton) < 12.0
               && difference (shot, offset, expected, menuButton) < difference (shot, offset, hostedShot, menuButton);
    });
    testenv::X11Session::savePng (shown, run.folder.getChildFile ("synth-panel.png"));
    ASSERT_LT (difference (shown, offset, expected, menuButton), 12.0) << "the patch button shows";
    ASSERT_LT (difference (shown, offset, expected, menuButton), difference (shown, offset, hostedShot, menuButton))
        << "the built-in panel, not the browser";

    const auto before = run.windowsNow();
    ASSERT_TRUE (run.clickAt (screen.contentOrigin + menuButton.getCentre()));
    const auto menuWindow = run.waitForNewWindow (before);
    ASSERT_NE (menuWindow, 0ul) << "the menu's window appeared";
    const auto menuBounds = run.x11.screenBounds (menuWindow);
    EXPECT_EQ (juce::Point<int> (menuBounds.getWidth(), menuBounds.getHeight()), twinMenuSize);
    // The menu drawn (its item texts light on the dark ground), then the pointer over the first item
    // until the menu shows it highlighted.
    const auto lightIn = [] (const juce::Image& img, juce::Rectangle<int> area) {
        int n = 0;
        area = area.getIntersection (img.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += img.getPixelAt (x, y).getBrightness() > 0.6f;
        return n;
    };
    const auto drawn = run.captureUntil (menuWindow, [&] (const juce::Image& img) { return lightIn (img, firstItem) > 20; });
    testenv::X11Session::savePng (drawn, run.folder.getChildFile ("patch-menu.png"));
    ASSERT_GT (lightIn (drawn, firstItem), 20) << "the menu's first item is drawn";
    ASSERT_TRUE (run.moveTo (menuBounds.getPosition() + firstItem.getCentre()));
    const auto hovered = run.captureUntil (menuWindow, [&] (const juce::Image& img) {
        return difference (img, {}, drawn, firstItem) > 8.0;
    });
    testenv::X11Session::savePng (hovered, run.folder.getChildFile ("patch-menu-hovered.png"));
    ASSERT_GT (difference (hovered, {}, drawn, firstItem), 8.0) << "the item under the pointer is highlighted";
    // The framework's menu follows the pointer by polling it, and a press and release sent together
    // fall between two polls; the highlighted item is taken with Return, as a user may.
    run.x11.typeKey ("Return");
    ASSERT_TRUE (run.handled());
    ASSERT_TRUE (testenv::waitFor ([&] {
        const auto now = run.windowsNow();
        return std::find (now.begin(), now.end(), menuWindow) == now.end();
    }, [] { pump (20); }));

    run.program->signal (SIGTERM);
    ASSERT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
    juce::XmlElement patch ("Sketch");
    ASSERT_TRUE (readSavedState ([&] (QuillotoneAudioProcessor& p) { writeSynthPatch (p.getBuiltInSynth(), patch); }));
    EXPECT_DOUBLE_EQ (patch.getDoubleAttribute ("bisTune"), 440.0);
    EXPECT_EQ (patch.getIntAttribute ("bisUnison", -1), 1);
    EXPECT_EQ (patch.getIntAttribute ("bisFiltOn", -1), 0);
    EXPECT_DOUBLE_EQ (patch.getDoubleAttribute ("bisFiltCut"), 20000.0);
    EXPECT_EQ (patch.getIntAttribute ("bisBOn", -1), 0);
    EXPECT_DOUBLE_EQ (patch.getDoubleAttribute ("bisLevel"), -8.0);
    EXPECT_EQ (patch.getIntAttribute ("bisWtFactory", -1), 9);
}

// A fresh program's synth view shows the built-in synth's card (its gradient and title as an editor
// here paints them); the card's float button opens a second window of 1020 x 840 with the panel,
// and that window's re-dock control brings the card back and closes the window.
TEST (SynthViewProgram, TheCardFloatsIntoAWindowOfItsOwnAndDocksBack)
{
    auto& settings = testInterfaceSettings();
    settings.viewTipDismissed = true;
    settings.showSynthQuickStart = false;
    ASSERT_TRUE (settings.save());

    StandaloneMirror mirror;
    auto& editor = mirror.editor;
    const auto tab = editor.getHeaderPlacement().synthTab;
    editor.setActiveTab (QuillotoneAudioProcessorEditor::synthViewTab);
    settle (editor);
    auto& shell = editor.getBuiltInShell();
    ASSERT_TRUE (shell.isVisible()) << "the built-in synth is a fresh program's sound";
    const auto cardShot = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    const auto card = (shell.getCardBounds() + shell.getPosition().toFloat()).toNearestInt();
    const auto titleBar = card.withHeight (shell.titleBarHeight()).withTrimmedRight (100);
    const auto floatButton = (shell.getFloatButtonBounds() + shell.getPosition().toFloat()).toNearestInt();
    // Where the floating window's re-dock control sits, from a host of the window's size.
    FloatContentHost twinHost;
    twinHost.setSize (1020, 840);
    const auto redock = twinHost.getPillBounds (FloatContentHost::redockPill).toNearestInt();

    RunningProgram run ("synth-card-float");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    const ScreenMap screen (editor, run.bounds);
    const auto offset = screen.contentOrigin - run.bounds.getPosition();
    ASSERT_TRUE (run.clickAt (screen.contentOrigin + tab.getCentre()));
    const auto docked = run.captureUntil ([&] (const juce::Image& shot) { return difference (shot, offset, cardShot, titleBar) < 12.0; });
    testenv::X11Session::savePng (docked, run.folder.getChildFile ("card.png"));
    ASSERT_LT (difference (docked, offset, cardShot, titleBar), 12.0) << "the card's title bar shows";
    // The card's frame strip left of the panel: its gradient runs from light at the top to dark.
    const auto top = docked.getPixelAt (card.getX() + offset.x + 2, card.getY() + offset.y + 60);
    const auto bottom = docked.getPixelAt (card.getX() + offset.x + 2, card.getBottom() + offset.y - 60);
    EXPECT_GT (top.getBrightness(), bottom.getBrightness());

    const auto before = run.windowsNow();
    ASSERT_TRUE (run.clickAt (screen.contentOrigin + floatButton.getCentre()));
    const auto floating = run.waitForNewWindow (before);
    ASSERT_NE (floating, 0ul) << "a second window";
    const auto floatBounds = run.x11.screenBounds (floating);
    EXPECT_EQ (floatBounds.getWidth(), 1020);
    EXPECT_EQ (floatBounds.getHeight(), 840);
    const auto notice = run.captureUntil ([&] (const juce::Image& shot) { return difference (shot, offset, cardShot, titleBar) > 12.0; });
    testenv::X11Session::savePng (notice, run.folder.getChildFile ("notice.png"));
    EXPECT_GT (difference (notice, offset, cardShot, titleBar), 12.0) << "the card gave way to the notice";
    testenv::X11Session::savePng (run.x11.capture (floating), run.folder.getChildFile ("floating-window.png"));

    ASSERT_TRUE (run.clickAt (floatBounds.getPosition() + redock.getCentre()));
    ASSERT_TRUE (testenv::waitFor ([&] {
        const auto now = run.windowsNow();
        return std::find (now.begin(), now.end(), floating) == now.end();
    }, [] { pump (20); })) << "the window went";
    const auto back = run.captureUntil ([&] (const juce::Image& shot) { return difference (shot, offset, cardShot, titleBar) < 12.0; });
    testenv::X11Session::savePng (back, run.folder.getChildFile ("card-again.png"));
    EXPECT_LT (difference (back, offset, cardShot, titleBar), 12.0) << "the card is back";

    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
}

// The synth panel of the real program shows the live synth: a sketch whose patch has its cutoff at
// 1000 Hz plays one long note (Space in the roll), the synth view opens with an X11 click, and with
// the pointer on CUTOFF its knob reads "1.0 kHz" and the filter curve shows as in a reference paint
// of the same patch here, while the envelope picture has its lit stage dot, which the silent
// reference has not.
TEST (SynthViewProgram, TheSynthPanelShowsTheSoundingPatch)
{
    if (!testenv::JackDummyServer::available())
        GTEST_SKIP() << "needs jackd2 (scripts/install-deps)";
    auto& settings = testInterfaceSettings();
    settings.viewTipDismissed = true;
    settings.showSynthQuickStart = false;
    ASSERT_TRUE (settings.save());
    const auto folder = juce::File (juce::String (testenv::makeTempSubfolder ("synth-panel-live").string()));
    testenv::JackDummyServer jack (folder, "synthpanel", 0, 2);
    ASSERT_TRUE (jack.waitUntilRunning ([] (int ms) { pump (ms); })) << jack.logText();

    juce::MemoryBlock state;
    {
        QuillotoneAudioProcessor source;
        source.getLiveSequence().addNote (60, 0.0, 120.0); // 60 s at 120 BPM
        auto& synth = source.getBuiltInSynth();
        synth.setFilterOn (true);
        synth.setFilterType (0);
        synth.setFilterCutoff (1000.0);
        synth.setSustain (0.7);
        source.getStateInformation (state);
    }
    ASSERT_TRUE (writeStartState (state));
    writeJackAudioSetup();

    // The reference: an editor here on the same patch, its synth view painted with CUTOFF hovered.
    StandaloneMirror mirror;
    mirror.processor.setStateInformation (state.getData(), (int) state.getSize());
    auto& editor = mirror.editor;
    const auto tab = editor.getHeaderPlacement().synthTab;
    editor.setActiveTab (QuillotoneAudioProcessorEditor::synthViewTab);
    settle (editor);
    auto& panel = editor.getBuiltInSynthPanel();
    ASSERT_TRUE (panel.isVisible());
    editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f); // the panel records its knobs
    ASSERT_EQ (panel.knobCount, 24);
    const auto knob = panel.knobCentres[synthpanel::knobCutoff];
    const auto inEditor = [&] (juce::Rectangle<float> design) { return editor.getLocalArea (&panel, panel.designToLocal (design)); };
    const auto knobText = inEditor ({knob.x - 36.0f, knob.y + 27.0f, 72.0f, 14.0f});
    const auto filterCurve = inEditor ({500.0f, 345.0f, 435.0f, 110.0f});
    const auto envelope = inEditor ({25.0f, 345.0f, 435.0f, 140.0f});
    const auto knobOnScreen = editor.getLocalPoint (&panel, panel.designToLocal ({knob.x, knob.y, 1.0f, 1.0f}).getCentre());
    const auto captionShot = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    {
        const auto now = juce::Time::getCurrentTime();
        const auto at = panel.getLocalPoint (&editor, knobOnScreen).toFloat();
        panel.mouseMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, juce::MouseInputSource::defaultPressure,
                                           0.0f, 0.0f, 0.0f, 0.0f, &panel, &panel, now, at, now, 1, false));
    }
    const auto hoveredShot = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    ASSERT_GT (difference (hoveredShot, {}, captionShot, knobText), 3.0) << "the hot text differs from the caption";

    RunningProgram run ("synth-panel-live-run");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    const ScreenMap screen (editor, run.bounds);
    const auto offset = screen.contentOrigin - run.bounds.getPosition();
    // Space in the roll plays the note; then the synth view, and the pointer on CUTOFF.
    ASSERT_TRUE (run.moveTo (run.bounds.getCentre()));
    run.x11.typeKey ("space");
    ASSERT_TRUE (run.handled());
    ASSERT_TRUE (run.clickAt (screen.contentOrigin + tab.getCentre()));
    ASSERT_TRUE (run.moveTo (screen.contentOrigin + knobOnScreen));
    const auto amber = [&] (const juce::Image& shot, juce::Point<int> shift) {
        int n = 0;
        for (int y = envelope.getY(); y < envelope.getBottom(); ++y)
            for (int x = envelope.getX(); x < envelope.getRight(); ++x)
            {
                const auto c = shot.getPixelAt (x + shift.x, y + shift.y);
                n += c.getRed() > 230 && c.getGreen() > 170 && c.getGreen() < 205 && c.getBlue() < 70;
            }
        return n;
    };
    const int silentAmber = amber (hoveredShot, {});
    const auto live = run.captureUntil ([&] (const juce::Image& shot) {
        return difference (shot, offset, hoveredShot, knobText) < difference (shot, offset, captionShot, knobText)
               && amber (shot, offset) > silentAmber + 10;
    });
    testenv::X11Session::savePng (live, folder.getChildFile ("live-panel.png"));
    testenv::X11Session::savePng (hoveredShot, folder.getChildFile ("reference-panel.png"));
    EXPECT_LT (difference (live, offset, hoveredShot, knobText), 12.0) << "CUTOFF reads 1.0 kHz " << folder.getFullPathName();
    EXPECT_LT (difference (live, offset, hoveredShot, knobText), difference (live, offset, captionShot, knobText));
    EXPECT_LT (difference (live, offset, hoveredShot, filterCurve), 12.0) << "the filter curve";
    EXPECT_GT (amber (live, offset), silentAmber + 10) << "a lit envelope stage";

    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
}
