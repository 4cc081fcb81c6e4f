/*
 * Drives the built program with X11 pointer and key input and judges it by window captures, the
 * server's cursor picture and the state saved when it ends. A fixture writes one start state to
 * disk and builds an editor from the same state in this process; that editor is never clicked and
 * serves as the source of positions, menu entries and layout. Each test starts the program first,
 * since screen positions need its window bounds, then sends input and waits for a visible effect.
 * SIGTERM and a zero exit code come before the saved data is read, because the sketch is written
 * at quit.
 */
#include "editor/QuillotoneAudioProcessorEditor.h"
#include "ui/UiScale.h"
#include "pianoroll/panels/TopBarTools.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/ThemeColours.h"
#include "StandaloneRig.h"
#include "pianoroll/menus/CanvasMenu.h"
#include "pianoroll/menus/NoteMenu.h"

#include <gtest/gtest.h>

#include <csignal>

// The top bar in the built program: the Pencil's button lit at start and its cursor over the grid
// (as the X server shows it), a click on the fourth button lighting that one and giving the Cut
// cursor, and a click on the grid with Cut creating no note; a ruler click placing the paste cursor,
// and the menu button's roll settings menu walked with the keyboard to Time Signature > 3/4, which the
// sketch saved at quit keeps. Positions come from an editor of the same size made here.

using namespace standalone;

namespace
{
    // The play colour with each channel at 80 percent and full opacity, so a play channel of 200
    // gives 160 here.
    juce::Colour litColour()
    {
        const auto play = juce::Colour (PianoColors::playColour());
        return juce::Colour::fromFloatRGBA (play.getFloatRed() * 0.8f, play.getFloatGreen() * 0.8f, play.getFloatBlue() * 0.8f, 1.0f);
    }

    // The tolerance holds for each channel by itself, not for the sum: with 40, a colour that is
    // off by 40 in all three channels still matches, and one that is off by 41 in a single channel
    // does not. Alpha is not compared.
    bool near (juce::Colour a, juce::Colour b, int tolerance)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
               && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    // Constructing this does not launch the program: the start state is written while the mirror
    // is being initialised, and the test calls run.start() afterwards, so the program finds the
    // state on disk.
    struct TopBarProgram
    {
        explicit TopBarProgram (const char* name) : run (name), mirror (startState())
        {
            editor = mirror.editor.get();
        }

        // Returns the very block it writes, so the mirror and the program begin from the same
        // sketch and their layouts can be compared.
        static juce::MemoryBlock startState()
        {
            juce::MemoryBlock state;
            QuillotoneAudioProcessor p;
            p.getStateInformation (state);
            writeStartState (state);
            return state;
        }

        // A button's spot clear of its picture and outline, on the screen.
        juce::Point<int> buttonSpot (int i)
        {
            auto& roll = editor->getPianoRoll();
            // The layout is computed afresh from the mirror's roll at each call, with the tool-row
            // function of the roll's own top bar code, so no button coordinates are written into
            // the tests.
            const auto layout = quillotone::topbar::toolRowLayout (roll.getView(), roll.getState(), currentUiScaleFactor(), false);
            const auto b = quillotone::topbar::toolButtonBounds (layout, i);
            return map().contentOrigin + editor->getLocalPoint (&roll, b.getTopLeft() + juce::Point<float> (4.0f, b.getHeight() * 0.3f)).roundToInt();
        }
        // The place to click. Colours are read at buttonSpot instead, since the button's picture
        // covers its middle.
        juce::Point<int> buttonCentre (int i)
        {
            auto& roll = editor->getPianoRoll();
            const auto layout = quillotone::topbar::toolRowLayout (roll.getView(), roll.getState(), currentUiScaleFactor(), false);
            return map().contentOrigin + editor->getLocalPoint (&roll, quillotone::topbar::toolButtonBounds (layout, i).getCentre()).roundToInt();
        }
        // Reads run.bounds at the time of the call, so it is of use only once the program has
        // started.
        ScreenMap map() { return ScreenMap (*editor, run.bounds); }

        // Waits until the screen shows button `lit` lit and the others not.
        bool waitForLit (int lit, juce::Image& shot)
        {
            // The last capture stays in `shot` even when the wait times out, so the caller can
            // still save it as a picture of the failure.
            return testenv::waitFor (
                [&] {
                    run.x11.raise (run.window);
                    shot = run.x11.capture (run.window);
                    bool ok = shot.isValid();
                    for (int i = 0; i < 7 && ok; ++i)
                    {
                        // buttonSpot is in screen coordinates and the capture begins at the
                        // window's corner, hence the subtraction.
                        const auto p = buttonSpot (i) - run.bounds.getPosition();
                        // Both sides are truth values, so the line fails an unlit button that
                        // should be lit and also a lit one that should not. With `lit` 3, buttons
                        // 0 to 2 and 4 to 6 must be away from the lit colour, and the loop ends at
                        // the first mismatch.
                        ok = near (shot.getPixelAt (p.x, p.y), litColour(), 40) == (i == lit);
                    }
                    return ok;
                },
                [] { pump (50); });
        }

        // Waits for the server's cursor to have this hotspot (24-unit coordinates scaled to its picture).
        bool waitForCursor (juce::Point<int> hotspot24, juce::Image& picture, juce::Point<int>& hotspot)
        {
            return testenv::waitFor (
                [&] {
                    if (!run.x11.cursorImage (picture, hotspot))
                        return false;
                    // The server may hold the cursor at another size. For a 32 pixel picture k is
                    // 1.333, so hotspot (2, 22) is expected at (3, 29); for 48 pixels it is (4,
                    // 44). The width scales both axes, which takes the picture to be square.
                    const double k = picture.getWidth() / 24.0;
                    return hotspot == juce::Point<int> ((int) std::lround (hotspot24.x * k), (int) std::lround (hotspot24.y * k));
                },
                [] { pump (50); });
        }

        // Members are initialised in this order and destroyed in reverse, so the mirror's editor
        // goes before the run does. `editor` only points into the mirror and owns nothing.
        RunningProgram run;
        Mirror mirror;
        QuillotoneAudioProcessorEditor* editor = nullptr;
    };
} // namespace

TEST (StandaloneTopBar, ToolButtonsLightTheirToolAndTheCursorFollows)
{
    TopBarProgram t ("standalone-topbar");
    ASSERT_TRUE (t.run.start()) << t.run.log.loadFileAsString();

    juce::Image shot;
    EXPECT_TRUE (t.waitForLit (0, shot)) << t.run.folder.getFullPathName();
    testenv::X11Session::savePng (shot, t.run.folder.getChildFile ("topbar-pencil.png"));

    // Over the grid the Pencil's cursor, hotspot (2, 22).
    const auto grid = t.map().at (6.0, 72);
    // The pointer stops 3 pixels to the right first, so that the final move is a short one that
    // starts over the grid.
    t.run.moveTo (grid + juce::Point<int> (3, 0));
    t.run.x11.movePointer (grid);
    juce::Image cursor;
    juce::Point<int> hotspot;
    EXPECT_TRUE (t.waitForCursor ({ 2, 22 }, cursor, hotspot)) << hotspot.toString() << " of " << cursor.getWidth();
    if (cursor.isValid())
        testenv::X11Session::savePng (cursor, t.run.folder.getChildFile ("cursor-pencil.png"));

    // The fourth button: Cut.
    ASSERT_TRUE (t.run.clickAt (t.buttonCentre (3)));
    EXPECT_TRUE (t.waitForLit (3, shot)) << t.run.folder.getFullPathName();
    testenv::X11Session::savePng (shot, t.run.folder.getChildFile ("topbar-cut.png"));
    t.run.moveTo (grid + juce::Point<int> (3, 0));
    t.run.x11.movePointer (grid);
    EXPECT_TRUE (t.waitForCursor ({ 2, 4 }, cursor, hotspot)) << hotspot.toString() << " of " << cursor.getWidth();

    // A click on the grid with Cut makes no note.
    t.run.x11.click (1);
    // The Cut cursor was waited for before this click, so the Pencil is no longer the tool in use.
    // Handling the click before the signal matters too: a click lost in the quit would also leave
    // no notes and prove nothing.
    ASSERT_TRUE (t.run.handled());
    t.run.program->signal (SIGTERM);
    EXPECT_EQ (t.run.program->waitForExit (testenv::waitCeilingMs), 0) << t.run.log.loadFileAsString();
    EXPECT_TRUE (savedNotes().empty());
}

TEST (StandaloneTopBar, ARulerClickPlacesThePasteCursorAndTheMenuButtonSetsTheMeter)
{
    TopBarProgram t ("standalone-topbar-menu");
    ASSERT_TRUE (t.run.start()) << t.run.log.loadFileAsString();
    auto& roll = t.editor->getPianoRoll();
    const auto& view = roll.getView();
    const auto origin = t.map().contentOrigin;
    const auto toScreen = [&] (juce::Point<float> inRoll) { return origin + t.editor->getLocalPoint (&roll, inRoll).roundToInt(); };

    // The ruler strip at beat 4 before and after a click there: the paste cursor is drawn at beat 4
    // and nowhere else changes.
    const float rulerY = (float) view.noteAreaTop - 6.0f;
    // An area in capture coordinates, 13 pixels wide with the beat in its middle column, from the
    // bottom of the navigation bar to the top of the note area.
    const auto strip = [&] (double beat)
    {
        const auto p = toScreen ({ view.beatToX (beat), (float) view.navBarHeight }) - t.run.bounds.getPosition();
        return juce::Rectangle<int> (p.x - 6, p.y, 13, view.noteAreaTop - view.navBarHeight);
    };
    const auto difference = [] (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> r)
    {
        int n = 0;
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
            {
                const auto c = a.getPixelAt (x, y), d = b.getPixelAt (x, y);
                // The three channel differences are added up, and a pixel counts above 60: a
                // change of 20 in each channel is not counted, 21, 20 and 20 is.
                n += std::abs (c.getRed() - d.getRed()) + std::abs (c.getGreen() - d.getGreen()) + std::abs (c.getBlue() - d.getBlue()) > 60 ? 1 : 0;
            }
        return n;
    };
    const auto before = t.run.captureUntil ([] (const juce::Image&) { return true; });
    ASSERT_TRUE (before.isValid());
    ASSERT_TRUE (t.run.clickAt (toScreen ({ view.beatToX (4.0), rulerY })));
    const auto after = t.run.captureUntil ([&] (const juce::Image& i) { return difference (before, i, strip (4.0)) > 10; });
    testenv::X11Session::savePng (after, t.run.folder.getChildFile ("ruler-beat-4.png"));
    EXPECT_GT (difference (before, after, strip (4.0)), 10) << t.run.folder.getFullPathName();
    // A strip away from the click must not differ in a single counted pixel, which rules out a
    // ruler that was redrawn or scrolled as a whole.
    EXPECT_EQ (difference (before, after, strip (6.5)), 0);

    // The menu button, then the keyboard: down to Time Signature, into it, down to 3/4, Return.
    const auto& rects = roll.getPanels().topBar;
    ASSERT_FALSE (rects[quillotone::TopBarElement::menu].isEmpty());
    auto target = quillotone::menus::menuTargetOf (roll);
    // The number of key presses is worked out from the menu as built here, so entries added or
    // disabled above Time Signature do not break the walk. `entries` has to outlive `signatures`,
    // which points into it.
    const auto entries = quillotone::menus::buildCanvasMenu (target);
    int downs = 0;
    const quillotone::menus::MenuEntry* signatures = nullptr;
    for (const auto& e : entries)
    {
        if (e.separator || !e.enabled)
            continue;
        // Separators and disabled entries are passed over by the Down key and so are not counted.
        // The target itself is: if it is the third enabled entry, downs is 3, as the first press
        // lands on the first entry.
        ++downs;
        if (e.isSubmenu && e.text.startsWith ("Time Signature"))
        {
            signatures = &e;
            break;
        }
    }
    ASSERT_NE (signatures, nullptr);
    int inner = 0; // from the first item of the submenu to 3/4
    for (const auto& e : signatures->submenu)
    {
        if (e.id == 702)
            break;
        if (!e.separator && e.enabled && e.id != 700)
            ++inner;
    }
    // Each key goes in once the menu it is meant for is up, and is handled before the next.
    const auto shown = t.run.windowsNow();
    ASSERT_TRUE (t.run.clickAt (toScreen (rects[quillotone::TopBarElement::menu].getCentre())));
    ASSERT_NE (t.run.waitForNewWindow (shown), 0u) << "the menu";
    for (int i = 0; i < downs; ++i)
    {
        t.run.x11.typeKey ("Down");
        EXPECT_TRUE (t.run.handled());
    }
    // Listed again with the menu already open, so that only the submenu can count as a new window.
    const auto withMenu = t.run.windowsNow();
    t.run.x11.typeKey ("Right");
    ASSERT_NE (t.run.waitForNewWindow (withMenu), 0u) << "the Time Signature submenu";
    // One press more than `inner`, because the first Down only enters the list: with one counted
    // entry before id 702, inner is 1 and Down is pressed twice.
    for (int i = 0; i < inner + 1; ++i)
    {
        t.run.x11.typeKey ("Down");
        EXPECT_TRUE (t.run.handled());
    }
    const auto menuShot = t.run.x11.capture (t.run.window);
    testenv::X11Session::savePng (menuShot, t.run.folder.getChildFile ("menu-walk.png"));
    t.run.x11.typeKey ("Return");
    EXPECT_TRUE (t.run.handled());

    t.run.program->signal (SIGTERM);
    EXPECT_EQ (t.run.program->waitForExit (testenv::waitCeilingMs), 0) << t.run.log.loadFileAsString();
    const auto xml = juce::parseXML (settingsFile());
    ASSERT_NE (xml, nullptr);
    juce::String state;
    // The settings file holds the plugin state as base64 text in the child named filterState.
    // Without that child the string stays empty and the decoding below fails the test.
    for (auto* e : xml->getChildIterator())
        if (e->getStringAttribute ("name") == "filterState")
            state = e->getStringAttribute ("val");
    juce::MemoryBlock data;
    ASSERT_TRUE (data.fromBase64Encoding (state));
    QuillotoneAudioProcessor saved;
    saved.setStateInformation (data.getData(), (int) data.getSize());
    // Lets calls posted while the state was being restored run before the meter is read.
    testenv::drainPostedCalls();
    EXPECT_EQ (saved.getTimeSignature(), std::make_pair (3, 4)) << t.run.folder.getFullPathName();
}

TEST (StandaloneTopBar, TriggerThenOffAreSavedAtQuit)
{
    // Positions from a standalone-typed twin: the program shows no Space pill, so neither may it.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    // The wrapper type is taken by a processor as it is constructed, so it is set before the
    // fixture builds its own and put back right after; otherwise the processor that later reads
    // the saved state would be standalone-typed as well.
    TopBarProgram t ("standalone-playback-switches");
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    ASSERT_EQ (t.mirror.processor.wrapperType, juce::AudioProcessor::wrapperType_Standalone);
    ASSERT_TRUE (t.run.start()) << t.run.log.loadFileAsString();
    auto& roll = t.editor->getPianoRoll();
    const auto& rects = roll.getPanels().topBar;
    ASSERT_TRUE (rects[quillotone::TopBarElement::space].isEmpty());
    ASSERT_FALSE (rects[quillotone::TopBarElement::trigger].isEmpty());
    const auto origin = t.map().contentOrigin;
    const auto toScreen = [&] (juce::Point<float> inRoll) { return origin + t.editor->getLocalPoint (&roll, inRoll).roundToInt(); };
    const auto spot = [&] (quillotone::TopBarElement e)
    {
        const auto r = rects[e];
        // Off the segment's centre, 4 units in from its left edge and 2 below its middle line, in
        // capture coordinates.
        return toScreen ({ r.getX() + 4.0f, r.getCentreY() + 2.0f }) - t.run.bounds.getPosition();
    };
    // The segment shows lit when its spot is nearer the play colour than the unlit shade.
    const auto lit = [&] (const juce::Image& shot, quillotone::TopBarElement e)
    {
        const auto p = spot (e);
        const auto c = shot.getPixelAt (p.x, p.y);
        const auto play = juce::Colour (PianoColors::playColour());
        const juce::Colour shade (getThemeShadeColour (false));
        const auto dist = [] (juce::Colour a, juce::Colour b)
        { return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()); };
        // A comparison of two distances needs no tolerance: a pixel 100 from the play colour and
        // 140 from the shade is lit, and a tie counts as unlit.
        return dist (c, play) < dist (c, shade);
    };

    ASSERT_TRUE (t.run.clickAt (toScreen (rects[quillotone::TopBarElement::trigger].getCentre())));
    auto shot = t.run.captureUntil ([&] (const juce::Image& i) { return lit (i, quillotone::TopBarElement::trigger); });
    testenv::X11Session::savePng (shot, t.run.folder.getChildFile ("playback-trigger.png"));
    EXPECT_TRUE (lit (shot, quillotone::TopBarElement::trigger)) << t.run.folder.getFullPathName();
    EXPECT_FALSE (lit (shot, quillotone::TopBarElement::autoMode));

    ASSERT_TRUE (t.run.clickAt (toScreen (rects[quillotone::TopBarElement::off].getCentre())));
    // This condition would hold at once if Trigger had never lit, so it means something only after
    // the check above that it did.
    shot = t.run.captureUntil ([&] (const juce::Image& i) { return !lit (i, quillotone::TopBarElement::trigger); });
    testenv::X11Session::savePng (shot, t.run.folder.getChildFile ("playback-off.png"));
    EXPECT_FALSE (lit (shot, quillotone::TopBarElement::trigger)) << "OFF unlights the mode";

    t.run.program->signal (SIGTERM);
    EXPECT_EQ (t.run.program->waitForExit (testenv::waitCeilingMs), 0) << t.run.log.loadFileAsString();
    const auto xml = juce::parseXML (settingsFile());
    ASSERT_NE (xml, nullptr);
    juce::String state;
    for (auto* e : xml->getChildIterator())
        if (e->getStringAttribute ("name") == "filterState")
            state = e->getStringAttribute ("val");
    juce::MemoryBlock data;
    ASSERT_TRUE (data.fromBase64Encoding (state));
    QuillotoneAudioProcessor saved;
    saved.setStateInformation (data.getData(), (int) data.getSize());
    // OFF disables the output but leaves the chosen mode in the sketch, so both values are
    // checked: the unlit Trigger segment does not mean that the mode was reset.
    EXPECT_EQ (saved.getSketchSettings().playbackMode, 1) << t.run.folder.getFullPathName();
    EXPECT_FALSE (saved.getSketchSettings().outputEnabled);
}
