#include "StandaloneRig.h"
#include "editor/QuillotoneAudioProcessorEditor.h"
#include "pianoroll/settings/ShortcutOverlay.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/ToolCatalog.h"
#include "support/ChildProgram.h"
#include "support/TestEnvironment.h"
#include "support/X11Window.h"

#include <gtest/gtest.h>

#include <csignal>

// The built program on the test display: its status bar shows the Pencil hint with the key bound
// now, "?" opens the shortcut card, typing "zoom" leaves its three rows and Escape closes it. Each
// picture is compared with an editor of the same size made here, painted in the same state.

using namespace standalone;

namespace
{
    // Pixels whose colours differ by more than 60 (summed over the channels), per thousand.
    int differingPerMille (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> r)
    {
        int n = 0, all = 0;
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
            {
                const auto c = a.getPixelAt (x, y), d = b.getPixelAt (x, y);
                n += std::abs (c.getRed() - d.getRed()) + std::abs (c.getGreen() - d.getGreen()) + std::abs (c.getBlue() - d.getBlue()) > 60 ? 1 : 0;
                ++all;
            }
        return all > 0 ? n * 1000 / all : 1000;
    }

    juce::KeyPress typed (juce::juce_wchar c)
    {
        const int code = (c >= 'a' && c <= 'z') ? (int) juce::CharacterFunctions::toUpperCase (c) : (int) c;
        return juce::KeyPress (code, 0, c);
    }

    // The editor here after enough loop ticks for the status bar to fade in, as a picture.
    juce::Image settledPicture (QuillotoneAudioProcessorEditor& editor)
    {
        for (int i = 0; i < 15; ++i)
            editor.runLoopTickForTests();
        pump (300);
        return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    }
} // namespace

TEST (StandaloneShortcuts, TheStatusBarHintAndTheHelpCardFilteredByTypedText)
{
    juce::MemoryBlock state;
    {
        QuillotoneAudioProcessor processor;
        processor.getStateInformation (state);
    }
    ASSERT_TRUE (writeStartState (state));
    ToolCatalog::instance().resetToDefaults();
    RunningProgram run ("standalone-shortcuts");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    const Mirror mirror (state);
    auto& editor = *mirror.editor;
    auto& roll = editor.getPianoRoll();
    const ScreenMap screen (editor, run.bounds);
    const auto inImage = [&] (juce::Rectangle<int> inEditor) { return inEditor + screen.contentOrigin - run.bounds.getPosition(); };

    // The pointer over an empty part of the grid gives the window the keys.
    run.x11.movePointer (screen.at (8.0, 76));
    pumpWaking (run.x11, run.window, 600);

    // The status bar: the Pencil hint naming V, not the one a rebinding to N would show.
    auto here = settledPicture (editor);
    const juce::Image* icon = nullptr;
    ASSERT_TRUE (roll.getStatusBarText (icon).startsWith ("(V) Pencil  |  LClick: Draw"));
    auto& bar = editor.headerButtons().status;
    ASSERT_TRUE (bar.isVisible());
    const auto barHere = editor.getLocalArea (&bar, bar.getLocalBounds());
    const auto barArea = inImage (barHere);
    ASSERT_FALSE (barArea.isEmpty());
    const auto withV = here;
    ToolCatalog::instance().assignToolKey (0, 'n');
    const auto withN = settledPicture (editor);
    ToolCatalog::instance().resetToDefaults();
    settledPicture (editor);
    ASSERT_GT (differingPerMille (withV, withN, barHere), 0) << "the two hints differ where the key is drawn";
    auto shot = run.captureUntil ([&] (const juce::Image& i) { return differingPerMille (withV.getClippedImage (barHere), i.getClippedImage (barArea), { barHere.getWidth(), barHere.getHeight() }) < 20; });
    testenv::X11Session::savePng (shot, run.folder.getChildFile ("status-bar.png"));
    testenv::X11Session::savePng (withV, run.folder.getChildFile ("status-bar-here.png"));
    const juce::Rectangle<int> barLocal (barHere.getWidth(), barHere.getHeight());
    const int againstV = differingPerMille (withV.getClippedImage (barHere), shot.getClippedImage (barArea), barLocal);
    const int againstN = differingPerMille (withN.getClippedImage (barHere), shot.getClippedImage (barArea), barLocal);
    EXPECT_LT (againstV, 20) << "the program's status bar is not the Pencil hint; see " << run.folder.getFullPathName();
    EXPECT_LT (againstV, againstN) << "the picture matches the hint of another key better";

    // "?" and "zoom" in the program and here: the card with three rows.
    run.x11.typeText ("?");
    pumpWaking (run.x11, run.window, 400);
    run.x11.typeText ("zoom");
    pumpWaking (run.x11, run.window, 400);
    roll.keyPressed (typed ('?'));
    for (auto c : juce::String ("zoom"))
        roll.keyPressed (typed (c));
    const auto& overlay = roll.getKeys().overlay;
    ASSERT_EQ (overlay.search, "zoom");
    pump (400); // the card's fade-in
    here = settledPicture (editor);
    testenv::X11Session::savePng (here, run.folder.getChildFile ("zoom-here.png"));
    ASSERT_EQ (overlay.shownRows, 3);
    const auto card = editor.getLocalArea (&roll, overlay.tabRects[0].getUnion (overlay.closeButton).getUnion (overlay.customiseButton)
                                                      .getSmallestIntegerContainer());
    ASSERT_FALSE (card.isEmpty());
    const juce::Rectangle<int> cardLocal (card.getWidth(), card.getHeight());
    const auto zoomHere = here.getClippedImage (card);
    shot = run.captureUntil ([&] (const juce::Image& i) { return differingPerMille (zoomHere, i.getClippedImage (inImage (card)), cardLocal) < 30; });
    testenv::X11Session::savePng (shot, run.folder.getChildFile ("zoom.png"));
    const int againstZoom = differingPerMille (zoomHere, shot.getClippedImage (inImage (card)), cardLocal);
    EXPECT_LT (againstZoom, 30) << "the program's card is not the three-row card; see " << run.folder.getFullPathName();

    // The same card with the search cut to "zo" lists more rows: the program's picture is not that one.
    roll.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey));
    roll.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey));
    const auto zoHere = settledPicture (editor).getClippedImage (card);
    EXPECT_GT (overlay.shownRows, 3);
    EXPECT_LT (againstZoom, differingPerMille (zoHere, shot.getClippedImage (inImage (card)), cardLocal));

    // Escape closes the card.
    run.x11.typeKey ("Escape");
    pumpWaking (run.x11, run.window, 300);
    shot = run.captureUntil ([&] (const juce::Image& i) { return differingPerMille (zoomHere, i.getClippedImage (inImage (card)), cardLocal) > 200; });
    testenv::X11Session::savePng (shot, run.folder.getChildFile ("closed.png"));
    EXPECT_GT (differingPerMille (zoomHere, shot.getClippedImage (inImage (card)), cardLocal), 200) << "the card stayed open";

    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (15000), 0) << run.log.loadFileAsString();
}
