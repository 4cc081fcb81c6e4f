// Notes from audio in the built program, by its menus: a wav dragged onto the roll becomes a scan
// layer, File > Import > "Extract Notes from Scan" previews its notes, "Accept Extracted Notes" puts
// them into the sketch, and the sketch the program saves at quit holds them. The scan panel's
// EXTRACT tab, where an editor here with the same layer draws it, tells when each step is done.
// And the scan card the roll shows while a dropped file's load has not begun, and the finer picture a
// zoom-in over a dropped layer brings.
#include "editor/FakeWindowing.h"
#include "extraction/ScanFixtures.h"
#include "pianoroll/core/RollSettings.h"
#include "pianoroll/paint/NotificationOverlays.h"
#include "pianoroll/scan/AudioScanStart.h"
#include "pianoroll/scan/RollExtraction.h"
#include "StandaloneRig.h"

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <set>

using namespace standalone;

namespace
{
    // The settings the program starts with, written fresh: no what's-new, the MIDI inputs chosen and
    // the scan panel on `tab`.
    bool writeStartSettings (int tab)
    {
        settingsFile().deleteFile();
        auto& settings = testInterfaceSettings();
        settings.showWhatsNewOnStartup = false;
        settings.midiInputsChosen = true;
        settings.setScanPanelTab (tab);
        return settings.save();
    }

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
    ASSERT_TRUE (writeStartSettings (4)); // EXTRACT
    auto& settings = testInterfaceSettings();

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
    ASSERT_TRUE (writeStartSettings (0));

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

namespace
{
    // A harmonic tone gliding up an octave over the clip: every moment of it sits at another pitch,
    // so a picture drawn at a finer time step shows a column of its own wherever it has one.
    std::vector<float> glide (double rate, double seconds, int fromNote, int toNote)
    {
        std::vector<float> x ((size_t) (rate * seconds), 0.0f);
        double phase = 0.0;
        for (size_t i = 0; i < x.size(); ++i)
        {
            const double t = (double) i / rate;
            const double note = fromNote + (toNote - fromNote) * t / seconds;
            phase += 2.0 * juce::MathConstants<double>::pi * 440.0 * std::pow (2.0, (note - 69.0) / 12.0) / rate;
            const double envelope = std::min ({1.0, t / 0.02, (seconds - t) / 0.02});
            double v = 0.0;
            for (int h = 1; h <= 3; ++h)
                v += std::sin (phase * h) / h;
            x[i] = (float) (0.3 * envelope * v);
        }
        return x;
    }

    // Pixel columns of `area` that differ from the column left of them by more than `tolerance` in
    // some channel of some pixel.
    int distinctColumns (const juce::Image& img, juce::Rectangle<int> area, int tolerance)
    {
        area = area.getIntersection (img.getBounds());
        int n = 0;
        for (int x = area.getX() + 1; x < area.getRight(); ++x)
            for (int y = area.getY(); y < area.getBottom(); ++y)
            {
                const auto a = img.getPixelAt (x, y), b = img.getPixelAt (x - 1, y);
                if (std::abs (a.getRed() - b.getRed()) > tolerance || std::abs (a.getGreen() - b.getGreen()) > tolerance
                    || std::abs (a.getBlue() - b.getBlue()) > tolerance)
                {
                    ++n;
                    break;
                }
            }
        return n;
    }
} // namespace

// A wav dropped on the built program shows its layer; zoomed in by Ctrl+wheel until the layer
// fills the roll's width, the roll draws it from a finer analysis of the view: the same rows then
// hold more distinct pixel columns than the whole layer did before. With the LOOK tab's Fine view
// off, the coarse picture stretched over the zoomed view holds fewer than before.
TEST (StandaloneExtraction, ADroppedWavShowsItsLayerAndAZoomInDrawsItFiner)
{
    ASSERT_TRUE (writeStartSettings (1));

    constexpr double rate = 44100.0, seconds = 4.0;
    RunningProgram run ("standalone-scan-zoom");
    const auto wav = run.folder.getChildFile ("glide.wav");
    ASSERT_TRUE (scanfix::writeWav (wav, glide (rate, seconds, 48, 72), rate));
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    auto& x11 = run.x11;
    const auto window = run.window;

    // The twin: where the program's dialog puts its detail and Scan buttons, where the LOOK tab
    // puts Fine view, and the rows the glide's harmonics cross.
    juce::Rectangle<int> detailChip, scanButton, fineToggle, rowsAcross, layerBefore;
    juce::Point<int> zoomAt, dropAt;
    {
        StandaloneMirror twin;
        auto& editor = twin.editor;
        editor.setSize (run.bounds.getWidth(), run.bounds.getHeight());
        settle (editor);
        auto& roll = editor.getPianoRoll();
        const ScreenMap map (editor, run.bounds);
        const auto inWindow = [&] (juce::Rectangle<float> inRoll) { return inWindowOf (map, run.bounds, inRoll); };
        roll.getExtraction().standaloneForTests = true;
        roll.beginAudioScan (wav);
        settle (editor);
        const auto& dialog = roll.getExtraction().scanAudioDialog();
        ASSERT_EQ (quillotone::scan::kDetailCodes[2], 1) << "the third detail chip is the 2048 window";
        detailChip = inWindow (dialog.rects.details[2]);
        scanButton = inWindow (dialog.rects.scan);
        roll.getExtraction().closeScanConfirmModal (false);
        auto analyser = std::make_shared<SpectralAnalyzer>();
        auto& layer = twin.processor.scanLayers.appendLayer (wav.getFileName(), analyser, 0, wav.getFullPathName(), false);
        twin.processor.scanLayers.selectLayer ((int) layer.id);
        ASSERT_TRUE (scanfix::load (*analyser, wav, 120.0, 0.0));
        settle (editor);
        const auto& panel = roll.getExtraction().panel();
        ASSERT_TRUE (panel.isShown());
        fineToggle = inWindow (panel.rects.fineView);
        ASSERT_FALSE (detailChip.isEmpty() || scanButton.isEmpty() || fineToggle.isEmpty());
        const auto& view = roll.getView();
        // The roll's rows below its top and above its bottom bar, right of the keys and left of the
        // panel: the program scrolls them to the layer, but each of the glide's moments lies in them.
        const float left = (float) view.keyColumnWidth + 2.0f, rowsTop = (float) view.noteAreaTop + 4.0f;
        rowsAcross = inWindow (juce::Rectangle<float>::leftTopRightBottom (left, rowsTop, panel.bounds.getX() - 4.0f,
                                                                           rowsTop + 0.8f * ((float) view.height - rowsTop)));
        const double beats = seconds * 2.0; // the program's 120 BPM
        layerBefore = rowsAcross.withRight (map.at (beats, 64).x - run.bounds.getX() + 1);
        zoomAt = {map.at (beats * 0.5, 64).x, run.bounds.getY() + rowsAcross.getCentreY()};
        dropAt = map.at (2.0, 64);
    }
    ASSERT_GT (layerBefore.getWidth(), 40) << "the whole glide is in the first view";
    ASSERT_GT (rowsAcross.getWidth(), 2 * layerBefore.getWidth()) << "and it covers less than half the rows' width";

    // Columns of `r` holding a lit pixel of the layer.
    const auto litColumns = [] (const juce::Image& img, juce::Rectangle<int> r)
    {
        int n = 0;
        for (int x = std::max (0, r.getX()); x < std::min (img.getWidth(), r.getRight()); ++x)
            for (int y = std::max (0, r.getY()); y < std::min (img.getHeight(), r.getBottom()); ++y)
                if (img.getPixelAt (x, y).getBrightness() > 0.5f)
                {
                    ++n;
                    break;
                }
        return n;
    };
    // A step of a quarter of full scale: a sharp line moving by part of a pixel makes it, the coarse
    // picture's cells blended over several pixels do not.
    constexpr int tolerance = 64;
    // A picture has settled once two looks in a row count alike.
    const auto settled = [] (const std::function<int (const juce::Image&)>& measure, const std::function<bool (int)>& accept)
    {
        return [measure, accept, last = -1] (const juce::Image& img) mutable
        {
            const int now = measure (img);
            const bool same = now == last && accept (now);
            last = now;
            return same;
        };
    };

    x11.raise (window);
    run.handled();
    ASSERT_TRUE (x11.dropUriList (window, dropAt, juce::URL (wav).toString (false) + "\r\n", testenv::waitCeilingMs,
                                  [&] { x11.wake (window); pump (20); }))
        << run.log.loadFileAsString();
    auto asked = run.captureUntil ([&] (const juce::Image& img) { return greenPixels (img, scanButton) > 40; });
    testenv::X11Session::savePng (asked, run.folder.getChildFile ("scan-audio-dialog.png"));
    ASSERT_GT (greenPixels (asked, scanButton), 40) << "the drop asks first";
    ASSERT_TRUE (run.clickAt (run.bounds.getPosition() + detailChip.getCentre()));
    ASSERT_TRUE (run.clickAt (run.bounds.getPosition() + scanButton.getCentre()));

    // The layer shows along its whole length, and its picture has settled. Two alike looks taken
    // while the scan still runs show no layer yet, so only looks with the layer count.
    const auto layerShown = [&] (const juce::Image& img) { return litColumns (img, layerBefore) >= layerBefore.getWidth() * 8 / 10; };
    const auto before = run.captureUntil (
        [&, done = settled ([&] (const juce::Image& img) { return distinctColumns (img, layerBefore, tolerance); },
                            [&] (int) { return true; })] (const juce::Image& img) mutable { return layerShown (img) && done (img); });
    testenv::X11Session::savePng (before, run.folder.getChildFile ("layer-before-zoom.png"));
    ASSERT_GE (litColumns (before, layerBefore), layerBefore.getWidth() * 8 / 10) << "the dropped file became a layer; " << run.folder.getFullPathName();
    EXPECT_LE (litColumns (before, rowsAcross), layerBefore.getWidth() + 2) << "nothing of it right of its end";
    const int columnsBefore = distinctColumns (before, layerBefore, tolerance);

    // Zoom in, a notch at a time, until the layer fills the rows' width.
    run.moveTo (zoomAt);
    juce::Image filled;
    for (int notch = 0; notch < 80; ++notch)
    {
        x11.wheel (1, true);
        run.handled();
        filled = x11.capture (window);
        if (litColumns (filled, rowsAcross) >= rowsAcross.getWidth() * 95 / 100)
            break;
    }
    ASSERT_GE (litColumns (filled, rowsAcross), rowsAcross.getWidth() * 95 / 100) << "the zoom-in spreads the layer over the roll";

    const auto fine = run.captureUntil (settled ([&] (const juce::Image& img) { return distinctColumns (img, rowsAcross, tolerance); },
                                                 [&] (int n) { return n > 2 * columnsBefore; }));
    testenv::X11Session::savePng (fine, run.folder.getChildFile ("layer-zoomed-fine.png"));
    const int columnsFine = distinctColumns (fine, rowsAcross, tolerance);
    EXPECT_GT (columnsFine, 2 * columnsBefore) << "the fine picture of the zoomed view; " << run.folder.getFullPathName();

    // Fine view off: the coarse picture, stretched.
    ASSERT_TRUE (run.clickAt (run.bounds.getPosition() + fineToggle.getCentre()));
    const auto coarse = run.captureUntil (settled ([&] (const juce::Image& img) { return distinctColumns (img, rowsAcross, tolerance); },
                                                   [&] (int n) { return n < columnsBefore; }));
    testenv::X11Session::savePng (coarse, run.folder.getChildFile ("layer-zoomed-coarse.png"));
    const int columnsCoarse = distinctColumns (coarse, rowsAcross, tolerance);
    std::cerr << "distinct columns: before " << columnsBefore << " of " << layerBefore.getWidth() << ", zoomed fine " << columnsFine << ", coarse "
              << columnsCoarse << " of " << rowsAcross.getWidth() << "\n";
    EXPECT_LT (columnsCoarse, columnsBefore) << "the coarse picture stretched over the zoomed view";
    EXPECT_GE (litColumns (coarse, rowsAcross), rowsAcross.getWidth() * 95 / 100) << "the same view, the same layer";

    ASSERT_TRUE (run.handled()) << "the program handled the input before the quit";
    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
}
