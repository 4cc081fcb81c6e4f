#include "StandaloneRig.h"

#include "pianoroll/dialogs/KeyboardMidiDialog.h"
#include "pianoroll/menus/CanvasMenu.h"
#include "pianoroll/menus/NoteMenu.h"
#include "support/JackServer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>

// Computer-keyboard notes in the built program on a private JACK server's dummy device (so its
// transport runs and records): the Computer Keyboard dialog opened from the top bar's menu and
// switched on, recording started from the header, then the lowest key of each layout typed under
// that layout's X keyboard map (Z with "us" in QWERTY, W with "fr" in AZERTY, Y with "de" in
// QWERTZ), the layout chosen by a click in the dialog. Each note is recorded at its key's release;
// the sketch, saved with Ctrl+S after each, is waited for until it holds the note. Positions come
// from an editor of the same size made here.

using namespace standalone;

namespace
{
    // Sets the test display's keyboard map; false when setxkbmap is missing or refuses.
    bool keyboardMap (const char* layout)
    {
        juce::ChildProcess setxkbmap;
        if (!setxkbmap.start (juce::StringArray { "setxkbmap", layout }))
            return false;
        return setxkbmap.waitForProcessToFinish (10000) && setxkbmap.getExitCode() == 0;
    }

    // Keys by xdotool (XTEST): a new process reads the keyboard map as it is now, where this
    // process's display connection keeps the map it first read.
    // Pixels of an area that changed by much (a key's fill going lit), not by the few steps the
    // playhead passing under the dialog's nearly opaque background makes.
    int litPixels (const juce::Image& now, const juce::Image& before, juce::Rectangle<int> area)
    {
        int count = 0;
        area = area.getIntersection (now.getBounds()).getIntersection (before.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto a = now.getPixelAt (x, y), b = before.getPixelAt (x, y);
                count += std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()) > 60 ? 1 : 0;
            }
        return count;
    }

    int notesAt (const std::vector<NoteData>& notes, int pitch)
    {
        return (int) std::count_if (notes.begin(), notes.end(), [pitch] (const NoteData& n) { return n.noteNumber == pitch; });
    }
} // namespace

TEST (StandaloneKeyboardMidi, TheLowestKeyOfEachLayoutRecordsTheSameNote)
{
    if (!testenv::JackDummyServer::available())
        GTEST_SKIP() << "needs jackd2 (scripts/install-deps)";
    if (!keyboardMap ("us"))
        GTEST_SKIP() << "needs setxkbmap";
    const juce::File folder (juce::String (testenv::makeTempSubfolder ("standalone-keyboard-midi").string()));
    // Synchronous: on a loaded machine the server waits for a late program instead of dropping it,
    // which would stop its transport and so the recording.
    testenv::JackDummyServer jack (folder, "kbmidi", 0, 2, true);
    ASSERT_TRUE (jack.waitUntilRunning ([] (int ms) { pump (ms); })) << jack.logText();

    auto& settings = testInterfaceSettings();
    settings.keyboardLayout = 0;
    settings.save();
    // The slowest tempo: a key held 64 beats or more is not recorded (a stuck key), and a loaded
    // machine may keep a key down for tens of seconds before the dialog shows it pressed.
    juce::MemoryBlock empty;
    {
        QuillotoneAudioProcessor processor;
        processor.setTempoBpm (QuillotoneAudioProcessor::minTempoBpm);
        processor.getStateInformation (empty);
    }
    ASSERT_TRUE (writeStartState (empty));
    writeJackAudioSetup();
    const auto sketch = folder.getChildFile ("keys.qo");
    ASSERT_TRUE (sketch.replaceWithData (empty.getData(), empty.getSize()));

    RunningProgram run ("standalone-keyboard-midi-program", { sketch.getFullPathName() });
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    auto& x11 = run.x11;
    ASSERT_TRUE (run.waitForLog ("opened sketch"))
        << run.log.loadFileAsString();

    // The twin is of the program's kind on its windowing: the header has the standalone's buttons.
    StandaloneWindowing windowing;
    StandaloneWrapperType kind;
    Mirror mirror (empty);
    auto& editor = *mirror.editor;
    settle (editor);
    auto& roll = editor.getPianoRoll();
    const ScreenMap screen (editor, run.bounds);
    const auto toScreen = [&] (juce::Component& c, juce::Point<float> p) { return screen.contentOrigin + editor.getLocalPoint (&c, p).roundToInt(); };

    // The top bar's menu, walked with the keys to "Computer Keyboard".
    auto target = quillotone::menus::menuTargetOf (roll);
    int downs = 0;
    for (const auto& e : quillotone::menus::buildCanvasMenu (target))
    {
        if (e.separator || !e.enabled)
            continue;
        ++downs;
        if (e.id == quillotone::menus::canvasKeyboard)
            break;
    }
    const auto menuButton = roll.getPanels().topBar[quillotone::TopBarElement::menu];
    ASSERT_FALSE (menuButton.isEmpty());
    const auto beforeMenu = x11.capture (run.window);
    const auto shown = run.windowsNow();
    ASSERT_TRUE (run.clickAt (toScreen (roll, menuButton.getCentre())));
    ASSERT_NE (run.waitForNewMenu (shown), 0u) << "the menu";
    for (int i = 0; i < downs; ++i)
    {
        x11.typeKey ("Down");
        ASSERT_TRUE (run.handled());
    }
    x11.typeKey ("Return");
    ASSERT_TRUE (run.handled());

    // The same dialog here, painted so that its controls' rectangles are known.
    roll.openKeyboardMidiDialog();
    auto* dialog = roll.getKeyboardMidiDialog();
    ASSERT_NE (dialog, nullptr);
    dialog->createComponentSnapshot (dialog->getLocalBounds());
    ASSERT_FALSE (dialog->toggleButton.isEmpty());
    const auto dialogArea = juce::Rectangle<int> (toScreen (*dialog, {}), toScreen (*dialog, dialog->getLocalBounds().getBottomRight().toFloat()))
                            - run.bounds.getPosition();
    // The program's dialog painted over the roll where this one sits.
    const int dialogPixels = dialogArea.getWidth() * dialogArea.getHeight();
    const auto opened = run.captureUntil ([&] (const juce::Image& shot) { return changedPixels (shot, beforeMenu, dialogArea) > dialogPixels / 3; });
    testenv::X11Session::savePng (opened, folder.getChildFile ("dialog.png"));
    ASSERT_GT (changedPixels (opened, beforeMenu, dialogArea), dialogPixels / 3) << "the dialog opened; " << folder.getFullPathName();

    // Switched on, then recording and playing from the header.
    const auto pictureOf = [&] { return x11.capture (run.window); };
    auto last = pictureOf();
    ASSERT_TRUE (run.clickAt (toScreen (*dialog, dialog->toggleButton.getCentre())));
    const auto lit = run.captureUntil ([&] (const juce::Image& shot) { return changedPixels (shot, last, dialogArea) > 20; });
    ASSERT_GT (changedPixels (lit, last, dialogArea), 20) << "the switch went on; " << folder.getFullPathName();
    // Each header button clicked, and seen to light before the next.
    auto buttons = editor.headerButtons();
    const auto clickHeader = [&] (juce::Component& button)
    {
        const auto area = juce::Rectangle<int> (toScreen (button, {}), toScreen (button, button.getLocalBounds().getBottomRight().toFloat()))
                          - run.bounds.getPosition();
        if (!run.moveTo (toScreen (button, button.getLocalBounds().getCentre().toFloat())))
            return false;
        // The button's hover look first, held still over two looks, so what changes next is the click's.
        juce::Image before = pictureOf();
        run.captureUntil ([&] (const juce::Image& shot)
                          {
                              const bool still = changedPixels (shot, before, area) == 0;
                              before = shot;
                              return still;
                          });
        run.x11.click();
        if (!run.handled())
            return false;
        const auto after = run.captureUntil ([&] (const juce::Image& shot) { return changedPixels (shot, before, area) > 10; });
        return changedPixels (after, before, area) > 10;
    };
    ASSERT_TRUE (clickHeader (buttons.record)) << "recording armed; " << folder.getFullPathName();
    ASSERT_TRUE (clickHeader (buttons.play)) << "playing";
    testenv::X11Session::savePng (pictureOf(), folder.getChildFile ("recording.png"));

    // Ctrl+S until the saved sketch holds what is asked: a note recorded at a key's release
    // reaches the sketch at the editor's next tick, which a save may come before. Each save is
    // seen by the file's time, dated back an hour before the keys go (the file system's times
    // count whole seconds, and saves come faster).
    const auto saveUntil = [&] (const std::function<bool()>& holds)
    {
        juce::Time datedBack;
        bool saving = false;
        return testenv::waitFor (
            [&]
            {
                if (saving && sketch.getLastModificationTime() == datedBack)
                    return false; // that save is not written yet
                saving = false;
                return holds();
            },
            [&]
            {
                if (!saving && sketch.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1.0)))
                {
                    datedBack = sketch.getLastModificationTime();
                    saving = standalone::xdotool ({ "key", "ctrl+s" });
                }
                pumpWaking (x11, run.window, 50);
            });
    };

    // The lowest key of every layout: the first slot of the lower white row, as the dialog lays it
    // out at the test's scale of 1 (its keys are drawn inside their slots' rounded frames).
    const float slotWidth = (dialog->getWidth() - 24.0f - 27.0f) / 10.0f;
    const auto lowestKey = (juce::Rectangle<int> (toScreen (*dialog, { 12.0f + 4.0f, 237.0f + 14.0f }),
                                                  toScreen (*dialog, { 12.0f + slotWidth - 4.0f, 237.0f + 38.0f }))
                            - run.bounds.getPosition());
    const int lowestKeyPixels = lowestKey.getWidth() * lowestKey.getHeight();

    // Keys are held until the dialog shows them, which on a loaded machine outlasts the display's
    // repeat delay: the toolkit tells a repeat's release from a real one only when the repeated
    // press is already queued behind it, so the repeats go off while the keys are held.
    x11.keyAutoRepeat (false);
    struct RepeatBack
    {
        testenv::X11Session& x11;
        ~RepeatBack() { x11.keyAutoRepeat (true); }
    } repeatBack { x11 };

    struct Layout
    {
        const char* map;
        int layout;
        const char* key;
    };
    const Layout layouts[] = { { "us", 0, "z" }, { "fr", 1, "w" }, { "de", 2, "y" } };
    int recorded = 0;
    for (const auto& l : layouts)
    {
        SCOPED_TRACE (l.map);
        ASSERT_TRUE (keyboardMap (l.map));
        x11.keyAutoRepeat (false); // a new map may bring its own repeat
        if (l.layout != 0)
        {
            last = pictureOf();
            ASSERT_TRUE (run.clickAt (toScreen (*dialog, dialog->layoutButtons[(size_t) l.layout].getCentre())));
            const auto chosen = run.captureUntil ([&] (const juce::Image& shot) { return changedPixels (shot, last, dialogArea) > 20; });
            ASSERT_GT (changedPixels (chosen, last, dialogArea), 20) << "the layout button lit; " << folder.getFullPathName();
        }
        // The key held until the dialog shows it pressed, so the note has a length to record.
        last = pictureOf();
        ASSERT_TRUE (standalone::xdotool ({ "keydown", l.key }));
        const auto held = run.captureUntil ([&] (const juce::Image& shot) { return litPixels (shot, last, lowestKey) > lowestKeyPixels / 2; });
        testenv::X11Session::savePng (held, folder.getChildFile (juce::String ("held-") + l.map + ".png"));
        EXPECT_GT (litPixels (held, last, lowestKey), lowestKeyPixels / 2) << "the dialog shows the key pressed";
        ASSERT_TRUE (standalone::xdotool ({ "keyup", l.key }));
        ASSERT_TRUE (run.handled());
        ++recorded;
        ASSERT_TRUE (saveUntil ([&] { return notesAt (notesOfSketch (sketch), 36) >= recorded; }))
            << "the note of key " << l.key << " was recorded; " << folder.getFullPathName() << "\n"
            << run.log.loadFileAsString();
    }
    ASSERT_TRUE (keyboardMap ("us"));

    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
    const auto notes = notesOfSketch (sketch);
    EXPECT_EQ (notesAt (notes, 36), 3) << "one note at MIDI 36 from each layout's lowest key";
    EXPECT_EQ ((int) notes.size(), 3) << "and no other";
}
