#include "StandaloneRig.h"
#include "editor/QuillotoneAudioProcessorEditor.h"
#include "ui/UiScale.h"
#include "pianoroll/panels/TopBarTools.h"
#include "pianoroll/settings/ShortcutOverlay.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "settings/ToolCatalog.h"
#include "support/ChildProgram.h"
#include "support/TestEnvironment.h"
#include "support/X11Window.h"

#include <gtest/gtest.h>

#include <csignal>

// The built program on the test display: its status bar shows the Pencil hint with the key bound
// now, "?" opens the shortcut card, typing "zoom" leaves its three rows and Escape closes it. Each
// status bar is compared with an editor of the same size made here, painted in the same state; the
// card's rows are found where that editor places them.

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

    // Captures until the picture holds, waking the program between tries: a loaded display may
    // deliver the typed keys late.
    juce::Image captureWaking (RunningProgram& run, const std::function<bool (const juce::Image&)>& done)
    {
        juce::Image image;
        for (int i = 0; i < 40; ++i)
        {
            pumpWaking (run.x11, run.window, 200);
            image = run.captureUntil (done, 1);
            if (image.isValid() && done (image))
                break;
        }
        return image;
    }

    // The editor here after enough loop ticks for the status bar to fade in, as a picture.
    juce::Image settledPicture (QuillotoneAudioProcessorEditor& editor)
    {
        for (int i = 0; i < 15; ++i)
            editor.runLoopTickForTests();
        pump (300);
        return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    }
    // An empty sketch for the program to open, with the default key bindings and no release notes
    // over the roll at start, in the program or here.
    bool writeFreshStart (juce::MemoryBlock& state)
    {
        {
            QuillotoneAudioProcessor processor;
            processor.getStateInformation (state);
        }
        if (!writeStartState (state))
            return false;
        ToolCatalog::instance().resetToDefaults();
        AppSettings::instance().showWhatsNewOnStartup = false;
        return AppSettings::instance().save();
    }
} // namespace

TEST (StandaloneShortcuts, TheStatusBarHintAndTheHelpCardFilteredByTypedText)
{
    juce::MemoryBlock state;
    ASSERT_TRUE (writeFreshStart (state));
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

    // The twin's pointer rests there too: over the grid the Pencil's hover line names its key (and
    // is written again by the next move).
    const auto hoverTwin = [&roll]
    {
        const auto& view = roll.getView();
        const juce::Point<float> inRoll (view.beatToX (8.0), view.noteNumberToY (76) + view.getRowHeight() * 0.5f);
        const auto now = juce::Time::getCurrentTime();
        roll.mouseMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), inRoll.roundToInt().toFloat(), {}, 1.0f, 0.0f,
                                          0.0f, 0.0f, 0.0f, &roll, &roll, now, inRoll, now, 0, false));
    };
    hoverTwin();

    // The status bar: the Pencil hint naming V, not the one a rebinding to N would show.
    auto here = settledPicture (editor);
    const juce::Image* icon = nullptr;
    ASSERT_TRUE (roll.getStatusBarText (icon).startsWith ("(V) Pencil  |  ")) << roll.getStatusBarText (icon);
    auto& bar = editor.headerButtons().status;
    ASSERT_TRUE (bar.isVisible());
    const auto barHere = editor.getLocalArea (&bar, bar.getLocalBounds());
    const auto barArea = inImage (barHere);
    ASSERT_FALSE (barArea.isEmpty());
    const auto withV = here;
    ToolCatalog::instance().assignToolKey (0, 'n');
    hoverTwin();
    const auto withN = settledPicture (editor);
    ToolCatalog::instance().resetToDefaults();
    hoverTwin();
    settledPicture (editor);
    ASSERT_GT (differingPerMille (withV, withN, barHere), 0) << "the two hints differ where the key is drawn";
    auto shot = captureWaking (run, [&] (const juce::Image& i) { return differingPerMille (withV.getClippedImage (barHere), i.getClippedImage (barArea), { barHere.getWidth(), barHere.getHeight() }) < 20; });
    testenv::X11Session::savePng (shot, run.folder.getChildFile ("status-bar.png"));
    testenv::X11Session::savePng (withV, run.folder.getChildFile ("status-bar-here.png"));
    const juce::Rectangle<int> barLocal (barHere.getWidth(), barHere.getHeight());
    const int againstV = differingPerMille (withV.getClippedImage (barHere), shot.getClippedImage (barArea), barLocal);
    const int againstN = differingPerMille (withN.getClippedImage (barHere), shot.getClippedImage (barArea), barLocal);
    EXPECT_LT (againstV, 20) << "the program's status bar is not the Pencil hint; see " << run.folder.getFullPathName();
    EXPECT_LT (againstV, againstN) << "the picture matches the hint of another key better";

    // "?" and "zoom" in the program; here the same keys give the card's geometry (the roll has the
    // program's size, so the card lies where the program draws it).
    const auto before = captureWaking (run, [] (const juce::Image&) { return true; });
    run.x11.typeText ("?");
    pumpWaking (run.x11, run.window, 400);
    run.x11.typeText ("zoom");
    pumpWaking (run.x11, run.window, 400);
    roll.keyPressed (typed ('?'));
    for (auto c : juce::String ("zoom"))
        roll.keyPressed (typed (c));
    const auto& overlay = roll.getKeys().overlay;
    ASSERT_EQ (overlay.search, "zoom");
    settledPicture (editor);
    ASSERT_EQ (overlay.shownRows, 3);
    ASSERT_FALSE (overlay.listHeader.isEmpty());
    // The left part of list row i (32 px at the interface scale each, below the list header): a row
    // holds its key box and its light text, an empty place only the card's dark fill.
    const float s = currentUiScaleFactor();
    const auto rowBand = [&] (int i)
    {
        const auto header = editor.getLocalArea (&roll, overlay.listHeader.getSmallestIntegerContainer());
        const int top = header.getBottom() + juce::roundToInt ((float) i * 32.0f * s + 4.0f * s);
        return inImage (juce::Rectangle<int> (header.getX() + 4, top, juce::roundToInt (200.0f * s), juce::roundToInt (24.0f * s)));
    };
    const auto lightPixels = [] (const juce::Image& image, juce::Rectangle<int> r)
    {
        int n = 0;
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                n += image.getPixelAt (x, y).getBrightness() > 0.6f ? 1 : 0;
        return n;
    };
    const auto rowsShown = [&] (const juce::Image& image)
    {
        int rows = 0;
        while (rows < 8 && lightPixels (image, rowBand (rows)) > 20)
            ++rows;
        return rows;
    };
    EXPECT_EQ (rowsShown (before), 0) << "no card before the keys";
    shot = captureWaking (run, [&] (const juce::Image& i) { return rowsShown (i) == 3 && lightPixels (i, rowBand (3)) == 0; });
    testenv::X11Session::savePng (shot, run.folder.getChildFile ("zoom.png"));
    EXPECT_EQ (rowsShown (shot), 3) << "see " << run.folder.getFullPathName();
    EXPECT_EQ (lightPixels (shot, rowBand (3)), 0) << "nothing below the third row";

    // Escape closes the card.
    run.x11.typeKey ("Escape");
    shot = captureWaking (run, [&] (const juce::Image& i) { return rowsShown (i) == 0; });
    testenv::X11Session::savePng (shot, run.folder.getChildFile ("closed.png"));
    EXPECT_EQ (rowsShown (shot), 0) << "the card stayed open";

    ASSERT_TRUE (run.handled()) << "the program handled the input before the quit";
    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
}

// The Perform tool's button in the program, then "w": the status bar names the wheel's new axis.
TEST (StandaloneShortcuts, ThePerformToolsWKeyNamesTheWheelAxisInTheStatusBar)
{
    juce::MemoryBlock state;
    ASSERT_TRUE (writeFreshStart (state));
    RunningProgram run ("standalone-perform-axis");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    const Mirror mirror (state);
    auto& editor = *mirror.editor;
    auto& roll = editor.getPianoRoll();
    const ScreenMap screen (editor, run.bounds);
    const auto inImage = [&] (juce::Rectangle<int> inEditor) { return inEditor + screen.contentOrigin - run.bounds.getPosition(); };

    // Button 6 of the top bar's tool row is the Perform tool's.
    const auto layout = quillotone::topbar::toolRowLayout (roll.getView(), roll.getState(), currentUiScaleFactor(), false);
    const auto button = screen.contentOrigin
                        + editor.getLocalPoint (&roll, quillotone::topbar::toolButtonBounds (layout, 6).getCentre()).roundToInt();
    run.x11.movePointer (button);
    pumpWaking (run.x11, run.window, 300);
    run.x11.click (1);
    pumpWaking (run.x11, run.window, 400);
    run.x11.movePointer (screen.at (8.0, 76));
    pumpWaking (run.x11, run.window, 400);
    run.x11.typeText ("w");
    pumpWaking (run.x11, run.window, 400);

    // Here: the same tool and the two axes, as pictures of the status bar.
    roll.getState().currentTool = 6;
    auto& bar = editor.headerButtons().status;
    const auto barHere = editor.getLocalArea (&bar, bar.getLocalBounds());
    const auto barArea = inImage (barHere);
    const juce::Image* icon = nullptr;
    ASSERT_EQ (roll.getStatusBarText (icon), "Perform  |  Press Play, then click+drag to record sliding pitch");
    const auto withoutAxis = settledPicture (editor);
    ASSERT_TRUE (roll.keyPressed (typed ('w')));
    ASSERT_TRUE (roll.getStatusBarText (icon).endsWith ("  |  Scroll: Pressure"));
    const auto withPressure = settledPicture (editor);
    const juce::Rectangle<int> barLocal (barHere.getWidth(), barHere.getHeight());
    ASSERT_GT (differingPerMille (withoutAxis, withPressure, barHere), 0) << "the two lines differ where the axis is named";

    const auto against = [&] (const juce::Image& here, const juce::Image& shot)
    {
        return differingPerMille (here.getClippedImage (barHere), shot.getClippedImage (barArea), barLocal);
    };
    const auto shot = captureWaking (run, [&] (const juce::Image& i) { return against (withPressure, i) < 20; });
    testenv::X11Session::savePng (shot, run.folder.getChildFile ("perform-axis.png"));
    testenv::X11Session::savePng (withPressure, run.folder.getChildFile ("perform-axis-here.png"));
    EXPECT_LT (against (withPressure, shot), 20) << "the program's status bar does not name the pressure axis; see "
                                                 << run.folder.getFullPathName();
    EXPECT_LT (against (withPressure, shot), against (withoutAxis, shot)) << "it matches the line without an axis better";

    ASSERT_TRUE (run.handled()) << "the program handled the input before the quit";
    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
}
