// Notes from audio in the built program, by its menus: a wav dragged onto the roll becomes a scan
// layer, File > Import > "Extract Notes from Scan" previews its notes, "Accept Extracted Notes" puts
// them into the sketch, and the sketch the program saves at quit holds them. The scan panel's
// EXTRACT tab, where an editor here with the same layer draws it, tells when each step is done.
#include "editor/FakeWindowing.h"
#include "extraction/ScanFixtures.h"
#include "pianoroll/core/RollSettings.h"
#include "pianoroll/scan/RollExtraction.h"
#include "StandaloneRig.h"

#include <gtest/gtest.h>

#include <csignal>
#include <set>

using namespace standalone;

namespace
{
    // Pixels of a lit button's text and body: the accent green (a disabled one is grey).
    int greenPixels (const juce::Image& img, juce::Rectangle<int> r)
    {
        int n = 0;
        for (int y = std::max (0, r.getY()); y < std::min (img.getHeight(), r.getBottom()); ++y)
            for (int x = std::max (0, r.getX()); x < std::min (img.getWidth(), r.getRight()); ++x)
            {
                const auto c = img.getPixelAt (x, y);
                n += (c.getGreen() > 150 && c.getRed() < 140 && c.getBlue() < 170) ? 1 : 0;
            }
        return n;
    }

    // Pixels of a chosen tab's white name (the others' names are grey, brighter only under the pointer).
    int whitePixels (const juce::Image& img, juce::Rectangle<int> r)
    {
        int n = 0;
        for (int y = std::max (0, r.getY()); y < std::min (img.getHeight(), r.getBottom()); ++y)
            for (int x = std::max (0, r.getX()); x < std::min (img.getWidth(), r.getRight()); ++x)
            {
                const auto c = img.getPixelAt (x, y);
                n += (c.getRed() > 235 && c.getGreen() > 235 && c.getBlue() > 235) ? 1 : 0;
            }
        return n;
    }
} // namespace

TEST (StandaloneExtraction, AScanIsExtractedAndAcceptedFromTheImportMenuAndSavedWithTheSketch)
{
    settingsFile().deleteFile();
    auto& settings = testInterfaceSettings();
    settings.showWhatsNewOnStartup = false;
    settings.midiInputsChosen = true;
    settings.setScanPanelTab (4); // EXTRACT
    ASSERT_TRUE (settings.save());

    RunningProgram run ("standalone-extraction");
    constexpr double rate = 44100.0;
    const auto wav = run.folder.getChildFile ("three tones.wav");
    ASSERT_TRUE (scanfix::writeWav (wav, scanfix::threeTones (rate), rate));
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    auto& x11 = run.x11;
    const auto window = run.window;

    // An editor here of the program's size with the same layer: where the header's File button and
    // the scan panel's buttons are.
    StandaloneWindowing windowing;
    QuillotoneAudioProcessor processor;
    {
        auto analyser = std::make_shared<SpectralAnalyzer>();
        auto& layer = processor.scanLayers.appendLayer (wav.getFileName(), analyser, 0, wav.getFullPathName(), false);
        processor.scanLayers.selectLayer ((int) layer.id);
        ASSERT_TRUE (scanfix::load (*analyser, wav, 120.0, 0.0));
    }
    auto editor = std::make_unique<QuillotoneAudioProcessorEditor> (processor);
    testenv::drainPostedCalls();
    editor->setSize (run.bounds.getWidth(), run.bounds.getHeight());
    settle (*editor);
    auto& roll = editor->getPianoRoll();
    const auto& panel = roll.getExtraction().panel();
    ASSERT_TRUE (panel.isShown());
    const ScreenMap map (*editor, run.bounds);
    const auto inWindow = [&] (juce::Rectangle<float> inRoll)
    {
        const auto screen = map.contentOrigin + editor->getLocalPoint (&roll, inRoll.getPosition()).roundToInt();
        return juce::Rectangle<int> (screen.x, screen.y, (int) inRoll.getWidth(), (int) inRoll.getHeight()) - run.bounds.getPosition();
    };
    const auto analyzeButton = inWindow (panel.rects.analyze);
    // The first layer shows the LOOK tab, whose taller content lifts the tab row: where LOOK and
    // EXTRACT are then, and where EXTRACT is once chosen.
    settings.setScanPanelTab (1);
    settle (*editor);
    const auto lookTab = inWindow (panel.rects.tabs[1]);
    const auto extractTab = inWindow (panel.rects.tabs[4]);
    settings.setScanPanelTab (4);
    settle (*editor);
    const auto extractChosen = inWindow (panel.rects.tabs[4]);
    const auto acceptButton = analyzeButton.translated (0, juce::roundToInt (34.0f * quillotone::readRollSettings().uiScale));
    const auto placeFile = editor->getHeaderPlacement().file.getCentre();
    // The Scan Audio dialog a drop opens, centred on the roll, with its "Match project tempo" row.
    const float ui = quillotone::readRollSettings().uiScale;
    const auto dialog = juce::Rectangle<float> (720.0f * ui, (62.0f + 276.0f + 5.0f * 44.0f) * ui).withCentre (roll.getLocalBounds().toFloat().getCentre());
    const auto scanButton = inWindow ({dialog.getRight() - 140.0f * ui, dialog.getBottom() - 58.0f * ui, 110.0f * ui, 36.0f * ui});
    const auto dropAt = map.at (4.0, 64);
    editor = nullptr;
    processor.scanLayers.clear();

    const auto shot = [&] (const char* name, const std::function<bool (const juce::Image&)>& ready)
    {
        auto img = run.captureUntil (ready);
        testenv::X11Session::savePng (img, run.folder.getChildFile (name));
        return img;
    };
    const auto lit = [&] (juce::Rectangle<int> r) { return [r] (const juce::Image& img) { return greenPixels (img, r) > 40; }; };
    const auto dark = [&] (juce::Rectangle<int> r) { return [r] (const juce::Image& img) { return greenPixels (img, r) < 10; }; };
    const auto menu = [&] (int downs)
    {
        // File, Import (its seventh entry), then the item `downs` below Import's first one.
        // Each menu is waited for before keys go to it, each key handled before the next.
        auto known = run.windowsNow();
        run.moveTo (run.bounds.getPosition() + placeFile);
        x11.click();
        ASSERT_NE (run.waitForNewWindow (known), 0u) << "the File menu";
        run.handled();
        const auto keys = [&] (const char* sym, int times)
        {
            for (int i = 0; i < times; ++i)
            {
                x11.typeKey (sym);
                run.handled();
            }
        };
        keys ("Down", 7);
        known = run.windowsNow();
        x11.typeKey ("Right");
        ASSERT_NE (run.waitForNewWindow (known), 0u) << "the Import submenu";
        run.handled();
        keys ("Down", downs);
        x11.typeKey ("Return");
        run.handled();
    };

    x11.raise (window);
    run.handled();
    ASSERT_TRUE (x11.dropUriList (window, dropAt, juce::URL (wav).toString (false) + "\r\n", testenv::waitCeilingMs, [&] { x11.wake (window); pump (20); }))
        << run.log.loadFileAsString();
    // The drop asks first: "Scan" in the dialog starts the layer.
    shot ("scan-audio-dialog.png", [&] (const juce::Image& img) { return greenPixels (img, scanButton) > 40; });
    run.moveTo (run.bounds.getPosition() + scanButton.getCentre());
    x11.click();
    run.handled();
    // The first layer shows the panel's LOOK tab; the extraction's buttons are on EXTRACT, which
    // is pressed once the panel shows and seen chosen before its buttons are looked at.
    const auto chosen = [&] (juce::Rectangle<int> r) { return [r] (const juce::Image& img) { return whitePixels (img, r) > 15; }; };
    auto onLook = shot ("look-tab.png", chosen (lookTab));
    ASSERT_TRUE (chosen (lookTab) (onLook)) << "the first layer opened the panel on LOOK";
    ASSERT_TRUE (run.clickAt (run.bounds.getPosition() + extractTab.getCentre()));
    auto onExtract = shot ("extract-tab.png", chosen (extractChosen));
    ASSERT_TRUE (chosen (extractChosen) (onExtract)) << "the press chose EXTRACT";
    // The layer's analysis is done when the panel's Analyze lights up.
    auto scanned = shot ("scanned.png", lit (analyzeButton));
    ASSERT_TRUE (lit (analyzeButton) (scanned)) << "the dropped file became a scan layer; " << run.folder.getFullPathName();
    EXPECT_TRUE (dark (acceptButton) (scanned)) << "nothing to accept yet";

    // Import: MIDI / MPE..., Merge..., Scan Audio..., Image..., Video..., Clear All Scans, Extract Notes from Scan.
    menu (6);
    auto previewed = shot ("previewed.png", lit (acceptButton));
    ASSERT_TRUE (lit (acceptButton) (previewed)) << "the extraction's preview is ready to accept";

    // ... Extract Notes from Scan (Classic), Accept Extracted Notes.
    menu (8);
    auto accepted = shot ("accepted.png", dark (acceptButton));
    EXPECT_TRUE (dark (acceptButton) (accepted)) << "the preview went into the sketch";

    ASSERT_TRUE (run.handled()) << "the program handled the input before the quit";
    run.program->signal (SIGTERM);
    ASSERT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
    const auto saved = savedNotes();
    std::set<int> pitches;
    for (const auto& n : saved)
        pitches.insert (n.noteNumber);
    EXPECT_EQ (saved.size(), 3u) << run.folder.getFullPathName();
    EXPECT_EQ (pitches, (std::set<int> (std::begin (scanfix::threeTonePitches), std::end (scanfix::threeTonePitches))));
    for (const auto& n : saved)
        EXPECT_NEAR (n.startBeat, 0.5 + 1.1 * (double) (std::find (std::begin (scanfix::threeTonePitches), std::end (scanfix::threeTonePitches),
                                                                      n.noteNumber) - std::begin (scanfix::threeTonePitches)),
                     0.1)
            << n.noteNumber;
}
