// Notes from audio in the built program, by its menus: a wav dragged onto the roll becomes a scan
// layer, File > Import > "Extract Notes from Scan" previews its notes, "Accept Extracted Notes" puts
// them into the sketch, and the sketch the program saves at quit holds them. The scan panel's
// EXTRACT tab, where an editor here with the same layer draws it, tells when each step is done.
// And the scan card the roll shows while a dropped file's load has not begun.
#include "editor/FakeWindowing.h"
#include "extraction/ScanFixtures.h"
#include "pianoroll/core/RollSettings.h"
#include "pianoroll/paint/NotificationOverlays.h"
#include "pianoroll/scan/AudioScanStart.h"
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

    // The three tones written as the wav a test drops, then the program started.
    bool writeThreeTonesAndStart (RunningProgram& run, const juce::File& wav)
    {
        constexpr double rate = 44100.0;
        return scanfix::writeWav (wav, scanfix::threeTones (rate), rate) && run.start();
    }

    // Where an editor here of the program's size draws a rectangle of its roll, in window pixels.
    juce::Rectangle<int> inWindowOf (const ScreenMap& map, juce::Rectangle<int> window, juce::Rectangle<float> inRoll)
    {
        auto& roll = map.editor.getPianoRoll();
        const auto screen = map.contentOrigin + map.editor.getLocalPoint (&roll, inRoll.getPosition()).roundToInt();
        return juce::Rectangle<int> (screen.x, screen.y, (int) inRoll.getWidth(), (int) inRoll.getHeight()) - window.getPosition();
    }

    // "Scan" in the Scan Audio dialog a drop opens, centred on the roll, with the standalone's
    // "Match project tempo" row; in window pixels.
    juce::Rectangle<int> scanDialogButton (const ScreenMap& map, juce::Rectangle<int> window)
    {
        const float ui = quillotone::readRollSettings().uiScale;
        const auto dialog = juce::Rectangle<float> (720.0f * ui, (62.0f + 276.0f + 5.0f * 44.0f) * ui)
                                .withCentre (map.editor.getPianoRoll().getLocalBounds().toFloat().getCentre());
        return inWindowOf (map, window, {dialog.getRight() - 140.0f * ui, dialog.getBottom() - 58.0f * ui, 110.0f * ui, 36.0f * ui});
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
    const auto wav = run.folder.getChildFile ("three tones.wav");
    ASSERT_TRUE (writeThreeTonesAndStart (run, wav)) << run.log.loadFileAsString();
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
    const auto inWindow = [&] (juce::Rectangle<float> inRoll) { return inWindowOf (map, run.bounds, inRoll); };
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
    const auto scanButton = scanDialogButton (map, run.bounds);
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

// A wav dropped on the built program while its scan loads are held at their start: the roll shows
// the scan card (its percentage text and its cancel box where an editor here, its own load held
// the same way, draws them); once the load goes on, the card goes and the layer's tones show.
TEST (StandaloneExtraction, ADroppedWavShowsTheScanCardWhileItsLoadIsHeld)
{
    settingsFile().deleteFile();
    auto& settings = testInterfaceSettings();
    settings.showWhatsNewOnStartup = false;
    settings.midiInputsChosen = true;
    settings.setScanPanelTab (0);
    ASSERT_TRUE (settings.save());

    // The program holds its loads while this file exists; only the program is told so.
    const auto gate = juce::File (juce::String (testenv::makeTempSubfolder ("scan-gate").string())).getChildFile ("hold");
    ASSERT_TRUE (gate.create());
    ::setenv ("QUILLOTONE_SCAN_LOAD_GATE", gate.getFullPathName().toRawUTF8(), 1);
    RunningProgram run ("standalone-scan-card");
    ::unsetenv ("QUILLOTONE_SCAN_LOAD_GATE");
    const auto wav = run.folder.getChildFile ("three tones.wav");
    ASSERT_TRUE (writeThreeTonesAndStart (run, wav)) << run.log.loadFileAsString();
    auto& x11 = run.x11;
    const auto window = run.window;

    // The twin: an editor here of the program's size whose layer's load is held at its start.
    StandaloneWindowing windowing;
    QuillotoneAudioProcessor processor;
    auto editor = std::make_unique<QuillotoneAudioProcessorEditor> (processor);
    testenv::drainPostedCalls();
    editor->setSize (run.bounds.getWidth(), run.bounds.getHeight());
    settle (*editor);
    auto& roll = editor->getPianoRoll();
    const ScreenMap map (*editor, run.bounds);
    const auto scanButton = scanDialogButton (map, run.bounds);
    const auto dropAt = map.at (4.0, 64);
    const int firstTone = scanfix::threeTonePitches[0];
    ASSERT_GT (roll.getView().noteNumberToY (firstTone), (float) roll.getView().noteAreaTop) << "the first tone's row is in the first view";
    const auto tone = map.at (0.9, firstTone) - run.bounds.getPosition();

    auto hold = std::make_unique<scanfix::HeldScanLoads>();
    quillotone::scan::ScanLayerRequest request;
    request.path = wav.getFullPathName();
    ASSERT_TRUE (roll.addSpectralLayer (request));
    ASSERT_TRUE (hold->waitUntilHeld());
    settle (*editor);
    const auto box = roll.getPanels().scanLoadCancel;
    ASSERT_FALSE (box.isEmpty()) << "the twin draws the card";
    const auto centre = quillotone::overlays::noteAreaOf (roll.getView()).getCentre();
    const auto cancelBox = inWindowOf (map, run.bounds, box);
    const auto percentText = inWindowOf (map, run.bounds, {centre.x - 120.0f, centre.y - 22.0f, 240.0f, 16.0f});
    hold->release();
    auto analyser = processor.scanLayers.getActiveScanLayer()->analyser;
    ASSERT_TRUE (testenv::waitFor ([&] { return !analyser->isLoadingSource(); }, testenv::waitCeilingMs));
    hold = nullptr;
    editor = nullptr;
    processor.scanLayers.clear();

    // The card's sky-blue text, the cancel box's light grey, the spectrogram's bright tone.
    const auto count = [] (const juce::Image& img, juce::Rectangle<int> r, const std::function<bool (juce::Colour)>& is)
    {
        int n = 0;
        for (int y = std::max (0, r.getY()); y < std::min (img.getHeight(), r.getBottom()); ++y)
            for (int x = std::max (0, r.getX()); x < std::min (img.getWidth(), r.getRight()); ++x)
                n += is (img.getPixelAt (x, y)) ? 1 : 0;
        return n;
    };
    const auto skyBlue = [] (juce::Colour c) { return c.getBlue() > 200 && c.getGreen() > 160 && c.getRed() > 70 && c.getRed() < 180; };
    const auto light = [] (juce::Colour c) { return c.getBrightness() > 0.35f; };
    const auto cardShown = [&] (const juce::Image& img) { return count (img, percentText, skyBlue) > 15 && count (img, cancelBox, light) > 60; };
    const auto toneArea = juce::Rectangle<int> (tone.x - 3, tone.y - 1, 7, 3);
    const auto toneShown = [&] (const juce::Image& img) { return count (img, toneArea, [] (juce::Colour c) { return c.getBrightness() > 0.5f; }) > 8; };

    x11.raise (window);
    run.handled();
    ASSERT_TRUE (x11.dropUriList (window, dropAt, juce::URL (wav).toString (false) + "\r\n", testenv::waitCeilingMs, [&] { x11.wake (window); pump (20); }))
        << run.log.loadFileAsString();
    auto asked = run.captureUntil ([&] (const juce::Image& img) { return greenPixels (img, scanButton) > 40; });
    testenv::X11Session::savePng (asked, run.folder.getChildFile ("scan-audio-dialog.png"));
    ASSERT_GT (greenPixels (asked, scanButton), 40) << "the drop asks first";
    ASSERT_TRUE (run.clickAt (run.bounds.getPosition() + scanButton.getCentre()));

    const auto holding = run.captureUntil (cardShown);
    testenv::X11Session::savePng (holding, run.folder.getChildFile ("scan-card.png"));
    EXPECT_TRUE (cardShown (holding)) << "the progress card while the load is held; " << run.folder.getFullPathName();
    EXPECT_FALSE (toneShown (holding)) << "nothing of the layer yet";

    ASSERT_TRUE (gate.deleteFile());
    const auto loaded = run.captureUntil ([&] (const juce::Image& img) { return !cardShown (img) && toneShown (img); });
    testenv::X11Session::savePng (loaded, run.folder.getChildFile ("scan-loaded.png"));
    EXPECT_FALSE (cardShown (loaded)) << "the card went once the load ran";
    EXPECT_TRUE (toneShown (loaded)) << "the layer's first tone shows";

    ASSERT_TRUE (run.handled()) << "the program handled the input before the quit";
    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
}
