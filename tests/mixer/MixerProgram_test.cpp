// The mixer in the real program: a sketch with "Test Gain" in FX slot 1, an X11 click on the
// header's mixer button, and the window read back where an editor of the same size and chain here
// places and paints the panel.
#include "hosting/PluginScanner.h"
#include "hosting/TestBundles.h"
#include "mixer/FxEditorFrame.h"
#include "mixer/FxFloatWindow.h"
#include "mixer/FxMixerPanel.h"
#include "plugins/TestEditors.h"
#include "pianoroll/StandaloneRig.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"
#include "support/JackServer.h"

#include <gtest/gtest.h>

#include <csignal>

namespace
{
    int countBright (const juce::Image& img, juce::Rectangle<int> r, float brightness)
    {
        int n = 0;
        r = r.getIntersection (img.getBounds());
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                n += img.getPixelAt (x, y).getBrightness() > brightness ? 1 : 0;
        return n;
    }

    double meanDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> r)
    {
        double total = 0;
        int n = 0;
        r = r.getIntersection (a.getBounds()).getIntersection (b.getBounds());
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                total += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue());
                ++n;
            }
        return n > 0 ? total / (3.0 * n) : 1.0e9;
    }

    // A test effect loaded into a slot of a processor's chain (false when the load failed).
    bool loadInto (QuillotoneAudioProcessor& processor, juce::AudioPluginFormatManager& formats, int slot, const juce::String& name)
    {
        int reports = 0;
        processor.getFxChain().loadSlot (slot, testbundles::bundle (name).getFullPathName(), formats,
                                         [&reports] (bool, juce::String) { ++reports; });
        testenv::waitFor ([&reports] { return reports > 0; }, [] { standalone::pump (20); });
        return processor.getFxChain().getSlot (slot).plugin != nullptr;
    }

    // A test plug-in loaded as the chain's MIDI generator (false when the load failed).
    bool loadGeneratorInto (QuillotoneAudioProcessor& processor, juce::AudioPluginFormatManager& formats, const juce::String& name)
    {
        int reports = 0;
        processor.getMidiGenerator().loadPluginFile (testbundles::bundle (name).getFullPathName(), formats,
                                                     [&reports] (bool, juce::String) { ++reports; });
        testenv::waitFor ([&reports] { return reports > 0; }, [] { standalone::pump (20); });
        return processor.getMidiGenerator().generator != nullptr;
    }

    // Test Gain loaded into slot 1 of a processor's chain (false when the load failed).
    bool loadGain (QuillotoneAudioProcessor& processor, juce::AudioPluginFormatManager& formats)
    {
        return loadInto (processor, formats, 1, "Test Gain");
    }

    // The interface settings each program here starts with: no first-run notices, the mixer
    // closed at its own place.
    bool saveStartSettings()
    {
        auto& settings = standalone::testInterfaceSettings();
        settings.showWhatsNewOnStartup = false;
        settings.midiInputsChosen = true;
        settings.mixerPanelOpen = false;
        settings.mixerPanelX = settings.mixerPanelY = -1;
        return settings.save();
    }

    // The sketch the program starts with: the effect in slot 1 of the chain and, when asked, one
    // middle C of that many beats (false when the load or the write failed).
    bool writeStartSketch (juce::AudioPluginFormatManager& formats, const juce::String& effect, double noteBeats = 0.0,
                           const juce::String& generator = {})
    {
        juce::MemoryBlock state;
        {
            QuillotoneAudioProcessor source;
            source.prepareToPlay (48000.0, 512);
            if (!loadInto (source, formats, 1, effect))
                return false;
            if (generator.isNotEmpty() && !loadGeneratorInto (source, formats, generator))
                return false;
            if (noteBeats > 0.0)
                source.getLiveSequence().addNote (60, 0.0, noteBeats);
            source.getStateInformation (state);
            source.releaseResources();
        }
        return standalone::writeStartState (state);
    }

    // The twin: an editor of the program's window size over a chain like the program's, its mixer
    // open and placed where the program places it.
    std::unique_ptr<QuillotoneAudioProcessorEditor> twinWithMixerOpen (QuillotoneAudioProcessor& processor,
                                                                       const standalone::RunningProgram& run)
    {
        auto editor = std::make_unique<QuillotoneAudioProcessorEditor> (processor);
        standalone::pump (50);
        editor->setSize (run.bounds.getWidth(), run.bounds.getHeight());
        standalone::settle (*editor);
        auto& mixer = editor->getMixerPanel();
        editor->setMixerPanelOpen (true);
        mixer.tick();
        editor->placeMixerPanel();
        standalone::settle (*editor);
        mixer.layoutAreas();
        return editor;
    }
} // namespace

TEST (MixerProgram, TheHeadersMixerButtonShowsTheChainsStrips)
{
    ASSERT_TRUE (saveStartSettings());

    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    ASSERT_TRUE (writeStartSketch (formats, "Test Gain"));

    standalone::RunningProgram run ("mixer-program");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();

    // The twin: an editor of the program's size over a chain holding the same effect.
    standalone::StandaloneWindowing windowing;
    QuillotoneAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    ASSERT_TRUE (loadGain (processor, formats));
    auto editor = std::make_unique<QuillotoneAudioProcessorEditor> (processor);
    standalone::pump (50);
    editor->setSize (run.bounds.getWidth(), run.bounds.getHeight());
    standalone::settle (*editor);
    const auto button = editor->getHeaderPlacement().mixerNav;
    ASSERT_FALSE (button.isEmpty());
    auto& mixer = editor->getMixerPanel();
    ASSERT_FALSE (mixer.isVisible());
    editor->setMixerPanelOpen (true);
    mixer.tick();
    editor->placeMixerPanel();
    standalone::settle (*editor);
    const auto expected = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    mixer.layoutAreas();
    const auto strip = mixer.getAreas().strip[1].toNearestInt() + mixer.getPosition();
    const auto name = strip.withTrimmedLeft (20).withWidth (80);
    ASSERT_EQ (mixer.getStripRowCount(), 3);
    EXPECT_GT (countBright (expected, name, 0.7f), 20) << "the twin names the effect";

    const auto before = run.captureUntil ([&] (const juce::Image&) { return true; });
    EXPECT_LT (countBright (before, name, 0.7f), countBright (expected, name, 0.7f)) << "no panel before the click";
    EXPECT_TRUE (run.clickAt (run.bounds.getPosition() + button.getCentre())) << "a click the program never handled";
    // The effect's strip as the twin paints it, once the program has loaded the sketch's effect.
    const auto shot = run.captureUntil ([&] (const juce::Image& img) { return meanDifference (expected, img, strip) < 6.0; });
    testenv::X11Session::savePng (shot, run.folder.getChildFile ("mixer-open.png"));
    testenv::X11Session::savePng (expected, run.folder.getChildFile ("mixer-twin.png"));
    EXPECT_LT (meanDifference (expected, shot, strip), 6.0);
    EXPECT_GT (countBright (shot, name, 0.7f), 20) << "the program's strip reads the effect's name";
    EXPECT_LT (meanDifference (expected, shot, mixer.getBounds().withHeight (150)), 8.0) << "the panel's top rows";

    editor = nullptr;
    processor.releaseResources();
    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
}

TEST (MixerProgram, AnEffectPickedFromThePickerIsSavedAndTheWheelReordersTwo)
{
    ASSERT_TRUE (saveStartSettings());

    // ~/.vst3 links the test bundles, and a deep scan here leaves the list the program's picker reads.
    const auto home = juce::File (juce::String (testenv::homeFolder().string()));
    const auto vst3 = home.getChildFile (".vst3");
    ASSERT_TRUE (vst3.createDirectory());
    for (const auto* name : {"Test Gain", "Test MPE Sine"})
        ASSERT_TRUE (testbundles::bundle (name).createSymbolicLink (vst3.getChildFile (juce::String (name) + ".vst3"), true));
    {
        quillotone::PluginScanner scanner;
        scanner.runDeepScan();
        bool listed = false;
        for (const auto& e : scanner.getEntries())
            listed = listed || (e.name == "Test Gain" && (e.tier == 2 || e.tier == 3));
        ASSERT_TRUE (listed) << "the scan lists Test Gain as an effect";
    }

    // The start sketch holds a second effect in slot 1.
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    ASSERT_TRUE (writeStartSketch (formats, "Test MPE Sine"));

    standalone::RunningProgram run ("mixer-picker");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();

    // The twin places the panel and its strips where the program does.
    standalone::StandaloneWindowing windowing;
    QuillotoneAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    ASSERT_TRUE (loadInto (processor, formats, 1, "Test MPE Sine"));
    auto editor = twinWithMixerOpen (processor, run);
    auto& mixer = editor->getMixerPanel();
    auto stripOnScreen = [&] (int slot)
    {
        mixer.layoutAreas();
        return mixer.getAreas().strip[(size_t) slot].toNearestInt() + mixer.getPosition();
    };
    ASSERT_EQ (mixer.getStripRowCount(), 3);
    const auto strip0 = stripOnScreen (0), strip1 = stripOnScreen (1);

    // The program's strips match the twin's once it shows what the twin shows.
    auto twinShot = [&]
    {
        mixer.tick();
        standalone::settle (*editor);
        return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    };
    auto matches = [&] (const juce::Image& twin, juce::Rectangle<int> area)
    {
        return [&twin, area] (const juce::Image& shot) { return meanDifference (twin, shot, area) < 6.0; };
    };

    ASSERT_TRUE (run.clickAt (run.bounds.getPosition() + editor->getHeaderPlacement().mixerNav.getCentre()));
    auto twin = twinShot();
    auto shot = run.captureUntil (matches (twin, strip1));
    ASSERT_LT (meanDifference (twin, shot, strip1), 6.0) << "the panel opened with the sketch's effect in slot 1";

    // "+ Add effect" opens the picker in a call-out box, the list centred in it; its first row is
    // the one effect the scan found.
    const auto before = run.windowsNow();
    ASSERT_TRUE (run.clickAt (run.bounds.getPosition() + strip0.getCentre()));
    const auto popup = run.waitForNewWindow (before);
    ASSERT_NE (popup, 0u) << "no picker";
    const auto box = run.x11.screenBounds (popup);
    const FxPickerPopup sized ({}, true);
    const juce::Point<int> list ((box.getWidth() - sized.getWidth()) / 2, (box.getHeight() - sized.getHeight()) / 2);
    const auto firstRow = box.getPosition() + list + juce::Point<int> (sized.getWidth() / 2, 40 + 12);
    // Clicked once the list shows: its fill under the first row.
    const auto painted = run.captureUntil (popup,
                                           [&] (const juce::Image& img)
                                           {
                                               const auto p = img.getPixelAt (list.x + 4, list.y + sized.getHeight() / 2);
                                               return std::abs (p.getRed() - 0x0D) < 6 && std::abs (p.getBlue() - 0x20) < 6;
                                           });
    testenv::X11Session::savePng (painted, run.folder.getChildFile ("picker.png"));
    ASSERT_TRUE (run.clickAt (firstRow));
    // Away from the strips, so neither shows the pointer's hover.
    ASSERT_TRUE (run.moveTo (run.bounds.getPosition() + juce::Point<int> (20, run.bounds.getHeight() - 20)));
    ASSERT_TRUE (loadInto (processor, formats, 0, "Test Gain"));
    twin = twinShot();
    shot = run.captureUntil (matches (twin, strip0));
    testenv::X11Session::savePng (shot, run.folder.getChildFile ("picked.png"));
    testenv::X11Session::savePng (twin, run.folder.getChildFile ("picked-twin.png"));
    ASSERT_LT (meanDifference (twin, shot, strip0), 6.0) << "slot 0 reads Test Gain";

    // Five notches up over slot 1 (one X11 notch is 50/256 of a wheel step) move it above slot 0.
    ASSERT_TRUE (run.moveTo (run.bounds.getPosition() + strip1.getCentre()));
    run.x11.wheel (5);
    ASSERT_TRUE (run.handled());
    ASSERT_TRUE (run.moveTo (run.bounds.getPosition() + juce::Point<int> (20, run.bounds.getHeight() - 20)));
    swapSlotsLocked (processor.getFxChain(), 0, 1);
    twin = twinShot();
    shot = run.captureUntil ([&] (const juce::Image& img) { return meanDifference (twin, img, strip0.getUnion (strip1)) < 6.0; });
    testenv::X11Session::savePng (shot, run.folder.getChildFile ("wheeled.png"));
    EXPECT_LT (meanDifference (twin, shot, strip0.getUnion (strip1)), 6.0) << "the two effects changed places";

    editor = nullptr;
    processor.releaseResources();
    run.program->signal (SIGTERM);
    ASSERT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
    juce::String saved0, saved1;
    ASSERT_TRUE (standalone::readSavedState ([&] (QuillotoneAudioProcessor& p)
                                             {
                                                 saved0 = p.getFxChain().getSlot (0).name;
                                                 saved1 = p.getFxChain().getSlot (1).name;
                                             }));
    EXPECT_EQ (saved0, "Test MPE Sine");
    EXPECT_EQ (saved1, "Test Gain") << "the picked effect was saved with the sketch";
}

TEST (MixerProgram, TheMeterMovesWhileANotePlaysThroughTheChain)
{
    if (!testenv::JackDummyServer::available())
        GTEST_SKIP() << "needs jackd2 (scripts/install-deps)";
    const auto folder = juce::File (juce::String (testenv::makeTempSubfolder ("mixer-meter").string()));
    testenv::JackDummyServer jack (folder, "mixer-meter", 0, 2);
    ASSERT_TRUE (jack.waitUntilRunning ([] (int ms) { standalone::pump (ms); })) << jack.logText();

    ASSERT_TRUE (saveStartSettings());

    // Eight beats of one note through the built-in synth and Test Gain in slot 1.
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    ASSERT_TRUE (writeStartSketch (formats, "Test Gain", 8.0));
    standalone::writeJackAudioSetup();

    standalone::RunningProgram run ("mixer-meter-run");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();

    standalone::StandaloneWindowing windowing;
    QuillotoneAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    ASSERT_TRUE (loadGain (processor, formats));
    auto editor = std::make_unique<QuillotoneAudioProcessorEditor> (processor);
    standalone::pump (50);
    editor->setSize (run.bounds.getWidth(), run.bounds.getHeight());
    standalone::settle (*editor);
    auto& mixer = editor->getMixerPanel();
    editor->setMixerPanelOpen (true);
    mixer.tick();
    editor->placeMixerPanel();
    standalone::settle (*editor);
    mixer.layoutAreas();
    const auto meter = mixer.getAreas().meter.toNearestInt() + mixer.getPosition();
    const auto strip = mixer.getAreas().strip[1].toNearestInt() + mixer.getPosition();
    const auto expected = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);

    ASSERT_TRUE (run.clickAt (run.bounds.getPosition() + editor->getHeaderPlacement().mixerNav.getCentre()));
    const auto silent = run.captureUntil ([&] (const juce::Image& img) { return meanDifference (expected, img, strip) < 6.0; });
    ASSERT_LT (meanDifference (expected, silent, strip), 6.0) << "the panel is open";
    EXPECT_LT (meanDifference (expected, silent, meter), 6.0) << "a silent meter before playing";

    // Space plays from the start; the meter's bars light while the note sounds.
    ASSERT_TRUE (run.moveTo (run.bounds.getPosition() + juce::Point<int> (run.bounds.getWidth() / 3, run.bounds.getHeight() / 2)));
    run.x11.typeKey ("space");
    ASSERT_TRUE (run.handled());
    const auto lit = [&] (const juce::Image& img) { return standalone::changedPixels (silent, img, meter) > 200; };
    const auto first = run.captureUntil (lit);
    testenv::X11Session::savePng (silent, folder.getChildFile ("silent.png"));
    testenv::X11Session::savePng (first, folder.getChildFile ("sounding.png"));
    EXPECT_TRUE (lit (first)) << "the meter never lit\n" << run.log.loadFileAsString();
    // And it keeps moving: a later picture differs from the first inside the meter.
    const auto second = run.captureUntil ([&] (const juce::Image& img) { return standalone::changedPixels (first, img, meter) > 20; });
    EXPECT_GT (standalone::changedPixels (first, second, meter), 20) << "the meter stood still";

    editor = nullptr;
    processor.releaseResources();
    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
}

namespace
{
    // The test plug-ins' editor mode, for this process and the programs it starts.
    struct TestEditorMode
    {
        explicit TestEditorMode (const char* mode) { ::setenv ("QUILLOTONE_TEST_EDITOR", mode, 1); }
        ~TestEditorMode() { ::unsetenv ("QUILLOTONE_TEST_EDITOR"); }
    };

    // The share of an area's pixels near a colour.
    double shareNear (const juce::Image& img, juce::Rectangle<int> r, juce::Colour c, int tolerance)
    {
        int n = 0, all = 0;
        r = r.getIntersection (img.getBounds());
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
            {
                const auto p = img.getPixelAt (x, y);
                n += std::abs (p.getRed() - c.getRed()) <= tolerance && std::abs (p.getGreen() - c.getGreen()) <= tolerance
                             && std::abs (p.getBlue() - c.getBlue()) <= tolerance
                         ? 1
                         : 0;
                ++all;
            }
        return all > 0 ? (double) n / all : 0.0;
    }

    // The program with "Test Gain" in slot 1 and "Test Transpose" as the generator, its mixer open,
    // beside a twin editor of its size over the same chain that says where things are.
    struct EditorsRun
    {
        juce::AudioPluginFormatManager formats;
        std::unique_ptr<standalone::RunningProgram> run;
        standalone::StandaloneWindowing windowing;
        QuillotoneAudioProcessor processor;
        std::unique_ptr<QuillotoneAudioProcessorEditor> editor;
        juce::Rectangle<int> strip1, midiGenRow;

        bool start (const char* name)
        {
            formats.addDefaultFormats();
            if (!saveStartSettings() || !writeStartSketch (formats, "Test Gain", 0.0, "Test Transpose"))
                return false;
            run = std::make_unique<standalone::RunningProgram> (name);
            if (!run->start())
                return false;
            processor.prepareToPlay (48000.0, 512);
            if (!loadGain (processor, formats) || !loadGeneratorInto (processor, formats, "Test Transpose"))
                return false;
            editor = twinWithMixerOpen (processor, *run);
            auto& mixer = editor->getMixerPanel();
            strip1 = mixer.getAreas().strip[1].toNearestInt() + mixer.getPosition();
            midiGenRow = mixer.getAreas().midiGenRow.toNearestInt() + mixer.getPosition();
            const auto expected = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
            if (!run->clickAt (screen (editor->getHeaderPlacement().mixerNav.getCentre())))
                return false;
            const auto shot = run->captureUntil ([&] (const juce::Image& img) { return meanDifference (expected, img, strip1) < 6.0; });
            return meanDifference (expected, shot, strip1) < 6.0;
        }

        juce::Point<int> screen (juce::Point<int> inEditor) const { return run->bounds.getPosition() + inEditor; }
        juce::Point<int> stripName() const { return screen ({strip1.getX() + 40, strip1.getCentreY()}); }

        ~EditorsRun()
        {
            editor = nullptr;
            processor.releaseResources();
            if (run != nullptr && run->program->started())
            {
                run->program->signal (SIGTERM);
                run->program->waitForExit (testenv::waitCeilingMs);
            }
        }
    };
} // namespace

// A click on the effect's name docks its editor in a frame where the twin places it; the float
// button makes it a window of its own titled with the effect, whose close lets the editor go (a
// second click docks a new one); the generator's editor opens in its " — MIDI GEN" window.
TEST (MixerProgram, AnEffectsEditorDocksFloatsAndClosesAndTheGeneratorOpensItsWindow)
{
    TestEditorMode mode ("fixed");
    const juce::Colour editorColour (testplugins::editorColour (testplugins::EditorMode::fixed));
    EditorsRun r;
    ASSERT_TRUE (r.start ("fx-editors")) << (r.run != nullptr ? r.run->log.loadFileAsString() : juce::String());
    auto& run = *r.run;

    // Where the twin docks the same editor.
    auto& mixer = r.editor->getMixerPanel();
    mixer.openSlotEditor (1);
    auto* twinFrame = mixer.getSlotFrame (1);
    ASSERT_NE (twinFrame, nullptr);
    const bool overHostedPanel = twinFrame->getParentComponent() == mixer.getFrameHost();
    const auto frame = r.editor->getLocalArea (twinFrame->getParentComponent(), twinFrame->getBounds());
    const auto inner = frame.reduced (8).withTrimmedTop (30);
    const auto buttons = FxMixerPanel::FxEditorFrame::buttonsFor ((float) frame.getWidth(), 1.0f);
    const auto header = juce::Rectangle<int> (frame.getX() + 100, frame.getY() + 2, (int) buttons.midiButton.getX() - 110, 4);
    mixer.closeDockedEditor (1);

    const auto docked = [&] (const juce::Image& img)
    { return shareNear (img, inner, editorColour, 8) > 0.95 && shareNear (img, header, juce::Colour (0xFF161D2Bu), 10) > 0.8; };
    ASSERT_TRUE (run.clickAt (r.stripName()));
    auto shot = run.captureUntil (docked);
    testenv::X11Session::savePng (shot, run.folder.getChildFile ("fx-docked.png"));
    ASSERT_TRUE (docked (shot)) << "the frame and its editor where the twin docks them"
                                << (overHostedPanel ? " (over the hosted panel)" : " (over the editor)");

    // Float: a top-level window titled "Test Gain" with the editor in it; the frame is gone.
    ASSERT_TRUE (run.clickAt (r.screen (frame.getPosition() + buttons.floatButton.getCentre().toInt())));
    // The window may be made more than once on its way up (the framework makes it again for the
    // stacking it keeps), so the one looked at is whichever carries the system's title bar.
    unsigned long floating = 0;
    ASSERT_TRUE (testenv::waitFor ([&]
                                   {
                                       floating = run.x11.waitForWindow ("Test Gain", run.program->processId(), 0);
                                       return floating != 0u && run.x11.hasSystemTitleBar (floating);
                                   },
                                   [&] { run.pumpAwake(); }))
        << "a floating window titled \"Test Gain\" with the system's title bar";
    // It can be made again after it was first seen, and a picture of the one let go is empty, so
    // each look finds the window anew.
    juce::Image inWindow;
    testenv::waitFor ([&]
                      {
                          floating = run.x11.waitForWindow ("Test Gain", run.program->processId(), 0);
                          if (floating == 0u || !run.x11.hasSystemTitleBar (floating))
                              return false;
                          inWindow = run.x11.capture (floating);
                          return inWindow.isValid()
                                 && shareNear (inWindow, inWindow.getBounds().withTrimmedTop (30).reduced (4), editorColour, 8) > 0.9;
                      },
                      [&] { run.pumpAwake(); });
    testenv::X11Session::savePng (inWindow, run.folder.getChildFile ("fx-floating.png"));
    EXPECT_GT (shareNear (inWindow, inWindow.getBounds().withTrimmedTop (30).reduced (4), editorColour, 8), 0.9);
    // The frame left: its place shows no editor (beside the floating window, which lies over the
    // program's window on this display).
    const auto floatArea = run.x11.screenBounds (floating) - run.bounds.getPosition();
    const auto left = inner.withRight (std::min (inner.getRight(), floatArea.getX()));
    ASSERT_GT (left.getWidth(), 50);
    shot = run.captureUntil ([&] (const juce::Image& img) { return shareNear (img, left, editorColour, 8) < 0.05; });
    EXPECT_LT (shareNear (shot, left, editorColour, 8), 0.05) << "the frame left when the editor floated";

    // PINNED to AUTO: the window is made again with normal stacking, the editor still in it.
    const auto pills = FxMixerPanel::FxFloatHost::pillsFor (true, 1.0f);
    ASSERT_TRUE (run.clickAt (run.x11.screenBounds (floating).getPosition() + pills.pin.getCentre().toInt()));
    const auto shows = [&] (unsigned long w)
    {
        const auto img = run.x11.capture (w);
        return img.isValid() && shareNear (img, img.getBounds().withTrimmedTop (30).reduced (4), editorColour, 8) > 0.9
               && shareNear (img, pills.pin.reduced (6.0f, 4.0f).toNearestInt(), juce::Colour (PianoColors::accent()), 60) < 0.2;
    };
    unsigned long unpinned = 0;
    ASSERT_TRUE (testenv::waitFor ([&]
                                   {
                                       unpinned = run.x11.waitForWindow ("Test Gain", run.program->processId(), 0);
                                       return unpinned != 0u && shows (unpinned);
                                   },
                                   [&] { run.pumpAwake(); }))
        << "the editor stays in the window once it no longer stays on top";
    testenv::X11Session::savePng (run.x11.capture (unpinned), run.folder.getChildFile ("fx-floating-auto.png"));

    // The title bar's close: the window goes, and a new click docks a new editor, which the
    // plug-in makes only once its last editor was let go.
    floating = unpinned;
    run.x11.requestClose (floating);
    ASSERT_TRUE (testenv::waitFor ([&]
                                   {
                                       const auto now = run.windowsNow();
                                       return std::find (now.begin(), now.end(), floating) == now.end();
                                   },
                                   [&] { run.pumpAwake(); }));
    // The stacking change made the window anew while its pill was pressed: the first click into
    // the program's window reaches the mixer all the same.
    ASSERT_TRUE (run.clickAt (r.stripName()));
    shot = run.captureUntil (docked);
    testenv::X11Session::savePng (shot, run.folder.getChildFile ("fx-docked-again.png"));
    EXPECT_TRUE (docked (shot)) << "docked again after the window closed";

    // The generator's window.
    const auto before = run.windowsNow();
    ASSERT_TRUE (run.clickAt (r.screen (r.midiGenRow.getCentre())));
    const auto gen = run.waitForNewWindow (before);
    ASSERT_NE (gen, 0u) << "no generator window";
    // The framework writes the title through the C locale here, which drops the dash (the
    // window's own name keeps it; the mixer panel's tests read that).
    const auto title = run.x11.windowTitle (gen);
    EXPECT_TRUE (title.startsWith ("Test Transpose ") && title.endsWith (" MIDI GEN")) << title;
    const auto genShot = run.captureUntil (gen, [&] (const juce::Image& img) { return shareNear (img, img.getBounds().reduced (40), editorColour, 8) > 0.9; });
    testenv::X11Session::savePng (genShot, run.folder.getChildFile ("gen-window.png"));
    EXPECT_GT (shareNear (genShot, genShot.getBounds().reduced (40), editorColour, 8), 0.9);
}

// Plug-ins without an editor: a click on the effect's name and on the generator's row open nothing.
TEST (MixerProgram, PlugInsWithoutAnEditorOpenNothing)
{
    TestEditorMode mode ("none");
    EditorsRun r;
    ASSERT_TRUE (r.start ("fx-no-editors")) << (r.run != nullptr ? r.run->log.loadFileAsString() : juce::String());
    auto& run = *r.run;
    const auto before = run.windowsNow();
    const auto quiet = run.waitUntilStill (run.window);
    ASSERT_TRUE (run.clickAt (r.stripName()));
    ASSERT_TRUE (run.clickAt (r.screen (r.midiGenRow.getCentre())));
    // Away from the panel, so no hover differs; then the picture holds still with nothing new.
    ASSERT_TRUE (run.moveTo (r.screen ({20, run.bounds.getHeight() - 20})));
    const auto after = run.waitUntilStill (run.window);
    testenv::X11Session::savePng (after, run.folder.getChildFile ("no-editors.png"));
    EXPECT_EQ (run.windowsNow(), before) << "no window opened";
    EXPECT_LT (standalone::changedPixels (quiet, after, after.getBounds().withTrimmedLeft (r.strip1.getRight() + 4)), 50)
        << "nothing docked beside the mixer";
}
