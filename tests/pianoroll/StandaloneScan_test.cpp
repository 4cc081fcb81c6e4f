// Audio to notes in the built program, driven by xdotool as a user would: File > Import > Scan
// Audio, the melody's path typed into the chooser, "Scan" in the Scan Audio dialog, the layer seen
// in the LAYERS tab and over the melody's rows (an ImageMagick screenshot), then the scan panel's
// EXTRACT tab: Analyze, Accept. The sketch saved at quit is scored against the melody's reference
// notes with mir_eval. Where the controls are comes from an editor of the program's size made here
// with the same layer; every step waits for what the window shows.
#include "StandaloneRig.h"
#include "editor/panels/ScanEntryComp.h"
#include "extraction/ScanFixtures.h"
#include "extraction/ScanLayerList.h"
#include "pianoroll/core/RollSettings.h"
#include "pianoroll/scan/RollExtraction.h"
#include "support/ScoringTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>

using namespace standalone;
namespace scan = quillotone::scan;

namespace
{
    // ImageMagick's picture of one window.
    juce::Image importWindow (unsigned long window, const juce::File& png)
    {
        juce::ChildProcess p;
        if (!p.start (juce::StringArray {"import", "-window", window == 0 ? juce::String ("root") : juce::String ((juce::int64) window), png.getFullPathName()}))
            return {};
        p.waitForProcessToFinish (testenv::waitCeilingMs);
        return juce::ImageFileFormat::loadFrom (png);
    }

    // Pixels of a rectangle that differ clearly from the same pixels of another picture.
    int changed (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> r)
    {
        int n = 0;
        r = r.getIntersection (a.getBounds()).getIntersection (b.getBounds());
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                n += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue()) > 60;
            }
        return n;
    }

    // The share of a picture's pixels that a window's shot shows alike at a place.
    double sameShare (const juce::Image& part, const juce::Image& shot, juce::Point<int> at)
    {
        int same = 0, all = 0;
        for (int y = 0; y < part.getHeight(); ++y)
            for (int x = 0; x < part.getWidth(); ++x)
            {
                if (!shot.getBounds().contains (at.x + x, at.y + y))
                    continue;
                const auto p = part.getPixelAt (x, y), q = shot.getPixelAt (at.x + x, at.y + y);
                same += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue()) < 40;
                ++all;
            }
        return all > 0 ? (double) same / all : 0.0;
    }

    // Pixels of a lit button's text and body: the accent green (a disabled one is grey).
    int greenPixels (const juce::Image& img, juce::Rectangle<int> r)
    {
        int n = 0;
        r = r.getIntersection (img.getBounds());
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
            {
                const auto c = img.getPixelAt (x, y);
                n += (c.getGreen() > 150 && c.getRed() < 140 && c.getBlue() < 170) ? 1 : 0;
            }
        return n;
    }

    // Pixels of a chosen tab's white name (the others' names are grey).
    int whitePixels (const juce::Image& img, juce::Rectangle<int> r)
    {
        int n = 0;
        r = r.getIntersection (img.getBounds());
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
            {
                const auto c = img.getPixelAt (x, y);
                n += (c.getRed() > 235 && c.getGreen() > 235 && c.getBlue() > 235) ? 1 : 0;
            }
        return n;
    }

    struct RefNote
    {
        double onset = 0, offset = 0;
        int midi = 0;
    };

    std::vector<RefNote> readRef (const juce::File& f)
    {
        std::vector<RefNote> out;
        for (const auto& line : juce::StringArray::fromLines (f.loadFileAsString()))
        {
            const auto parts = juce::StringArray::fromTokens (line, " ", "");
            if (parts.size() == 3)
                out.push_back ({parts[0].getDoubleValue(), parts[1].getDoubleValue(), juce::roundToInt (parts[2].getDoubleValue())});
        }
        return out;
    }
} // namespace

TEST (StandaloneScan, AMelodyScannedThroughTheDialogAndExtractedScoresWithMirEval)
{
    if (!testenv::scoringToolsPresent())
        GTEST_SKIP() << "needs python3-mido, python3-mir-eval, fluidsynth and aubio-tools (scripts/install-deps)";
    // One FluidSynth melody of the scoring set, alone in its folder.
    const juce::File melodies (juce::String (testenv::makeTempSubfolder ("scan-melodies").string()));
    {
        juce::ChildProcess render;
        ASSERT_TRUE (render.start (juce::StringArray {testenv::systemPython, QUILLOTONE_SCORING_SCRIPT, "render", melodies.getFullPathName()}));
        render.readAllProcessOutput();
        ASSERT_EQ (render.getExitCode(), 0u);
    }
    for (const auto& f : melodies.findChildFiles (juce::File::findFiles, false))
        if (!f.getFileNameWithoutExtension().equalsIgnoreCase ("melody_0"))
            f.deleteFile();
    const auto wav = melodies.getChildFile ("melody_0.wav");
    const auto ref = readRef (melodies.getChildFile ("melody_0.ref"));
    ASSERT_TRUE (wav.existsAsFile());
    ASSERT_GE (ref.size(), 4u);

    settingsFile().deleteFile();
    auto& settings = testInterfaceSettings();
    settings.showWhatsNewOnStartup = false;
    settings.midiInputsChosen = true;
    settings.showModeOnboarding = false;
    settings.setScanPanelTab (scan::tabLook); // where a first layer opens the panel
    ASSERT_TRUE (settings.save());
    RunningProgram run ("standalone-scan"); // started here: it reads the settings just written
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    auto& x11 = run.x11;

    // The twin, of the program's size: the File button, the dialog's Scan button, and the panel's
    // controls with the melody as its one layer, on each tab the steps below see.
    juce::Point<int> fileButton, loadButton, scanButton, noteAt;
    juce::Image twinRow; // the twin's LAYERS row, as the program should draw it
    juce::Rectangle<int> rollRect, leftRect, monoRect, channelRow, stripRect, sectionRow; // the roll, and parts of the dialog
    juce::Rectangle<int> scanRect, lookTabOnLook, layersTabOnLook, layerRow, extractTabOnLayers, extractTabOnExtract, analyzeRect, acceptRect;
    {
        StandaloneMirror twin;
        auto& editor = twin.editor;
        editor.setSize (run.bounds.getWidth(), run.bounds.getHeight());
        settle (editor);
        const ScreenMap map (editor, run.bounds);
        auto& roll = editor.getPianoRoll();
        const auto inWindow = [&] (juce::Rectangle<float> inRoll)
        {
            const auto at = map.contentOrigin + editor.getLocalPoint (&roll, inRoll.getPosition()).roundToInt() - run.bounds.getPosition();
            return juce::Rectangle<int> (at.x, at.y, juce::roundToInt (inRoll.getWidth()), juce::roundToInt (inRoll.getHeight()));
        };
        fileButton = map.contentOrigin + editor.getHeaderPlacement().file.getCentre();
        testenv::X11Session::savePng (editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f), run.folder.getChildFile ("twin.png"));
        // The menu's item opens the scan entry panel first; its "LOAD AUDIO FILE..." the chooser.
        editor.openScanEntry();
        auto* modal = editor.getScanAudioModal();
        ASSERT_NE (modal, nullptr);
        auto* entry = dynamic_cast<quillotone::ScanEntryComp*> (modal->getBody());
        ASSERT_NE (entry, nullptr);
        loadButton = map.contentOrigin + editor.getLocalArea (&entry->getLoadButton(), entry->getLoadButton().getLocalBounds()).getCentre();
        editor.closeScanAudioModal();
        settle (editor);
        auto& x = roll.getExtraction();
        x.standaloneForTests = true;
        x.beginAudioScan (wav.getFullPathName());
        ASSERT_TRUE (testenv::waitFor ([&] { return x.scanAudioDialog().hasOverview(); }, [] { pump (20); }));
        settle (editor);
        scanRect = inWindow (x.scanAudioDialog().rects.scan);
        scanButton = run.bounds.getPosition() + scanRect.getCentre();
        rollRect = inWindow (roll.getLocalBounds().toFloat());
        leftRect = inWindow (x.scanAudioDialog().rects.channels[1]);
        monoRect = inWindow (x.scanAudioDialog().rects.channels[0]);
        channelRow = inWindow (x.scanAudioDialog().partAreas()[scan::partChannel].toFloat());
        stripRect = inWindow (x.scanAudioDialog().rects.strip);
        sectionRow = inWindow (x.scanAudioDialog().partAreas()[scan::partSection].toFloat());
        x.closeScanConfirmModal (false);

        auto analyser = std::make_shared<SpectralAnalyzer>();
        auto& layer = twin.processor.scanLayers.appendLayer (wav.getFileName(), analyser, 0, wav.getFullPathName(), false);
        twin.processor.scanLayers.selectLayer ((int) layer.id);
        ASSERT_TRUE (scanfix::load (*analyser, wav, 120.0, 0.0));
        const auto& panel = x.panel();
        const auto on = [&] (int tab)
        {
            settings.setScanPanelTab (tab);
            settle (editor);
        };
        juce::Rectangle<float> panelArea; // wherever the panel lies on any tab below
        on (scan::tabLook);
        ASSERT_TRUE (panel.isShown());
        panelArea = panel.bounds;
        lookTabOnLook = inWindow (panel.rects.tabs[scan::tabLook]);
        layersTabOnLook = inWindow (panel.rects.tabs[scan::tabLayers]);
        on (scan::tabLayers);
        panelArea = panelArea.getUnion (panel.bounds);
        layerRow = inWindow (panel.rects.layerRows[0].row);
        twinRow = editor.createComponentSnapshot (editor.getLocalArea (&roll, panel.rects.layerRows[0].row.toNearestInt()), true, 1.0f);
        extractTabOnLayers = inWindow (panel.rects.tabs[scan::tabExtract]);
        on (scan::tabExtract);
        panelArea = panelArea.getUnion (panel.bounds);
        extractTabOnExtract = inWindow (panel.rects.tabs[scan::tabExtract]);
        analyzeRect = inWindow (panel.rects.analyze);
        // Accept, disabled here, records no rectangle: it is the button one step below Analyze.
        acceptRect = analyzeRect.translated (0, juce::roundToInt (34.0f * quillotone::readRollSettings().uiScale));
        // The longest of the melody's notes in view and clear of the panel, halfway along (beats at
        // 120 BPM): its row holds the layer's colours once scanned.
        auto byLength = ref;
        std::sort (byLength.begin(), byLength.end(), [] (const RefNote& a, const RefNote& b) { return a.offset - a.onset > b.offset - b.onset; });
        const auto& view = roll.getView();
        const auto area = view.getNoteArea();
        const juce::Rectangle<float> notes (area[0], area[1], area[2], area[3]);
        for (const auto& n : byLength)
        {
            const juce::Point<float> p (view.beatToX (n.onset + n.offset), view.noteNumberToY (n.midi) + view.getRowHeight() * 0.5f);
            if (notes.reduced (8.0f).contains (p) && !panelArea.expanded (8.0f).contains (p))
            {
                noteAt = map.at (n.onset + n.offset, n.midi) - run.bounds.getPosition();
                break;
            }
        }
        settings.setScanPanelTab (scan::tabLook);
        twin.processor.scanLayers.clear();
    }
    ASSERT_FALSE (scanRect.isEmpty());
    ASSERT_FALSE (layerRow.isEmpty());
    testenv::X11Session::savePng (twinRow, run.folder.getChildFile ("twin-layer-row.png"));
    ASSERT_FALSE (analyzeRect.isEmpty());
    ASSERT_NE (noteAt, juce::Point<int>()) << "a note of the melody in the first view";

    x11.raise (run.window);
    ASSERT_TRUE (run.handled());
    const auto before = x11.capture (run.window);
    testenv::X11Session::savePng (before, run.folder.getChildFile ("before.png"));

    // File, Import (its seventh entry), Scan Audio (Import's third): each menu waited for before
    // the keys go to it, each key handled before the next.
    auto known = run.windowsNow();
    ASSERT_TRUE (run.xdotoolClickAt (fileButton));
    const auto fileMenu = run.waitForNewWindow (known);
    if (fileMenu == 0u)
        importWindow (0x0, run.folder.getChildFile ("no-file-menu.png"));
    ASSERT_NE (fileMenu, 0u) << "the File menu, clicked at " << (fileButton - run.bounds.getPosition()).toString() << " in the window";
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE (run.xdotoolKey ("Down"));
    known = run.windowsNow();
    ASSERT_TRUE (xdotool ({"key", "Right"}));
    ASSERT_NE (run.waitForNewWindow (known), 0u) << "the Import submenu";
    ASSERT_TRUE (run.handled());
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE (run.xdotoolKey ("Down"));
    ASSERT_TRUE (xdotool ({"key", "Return"}));
    // The entry panel dims the roll; its load button opens the chooser.
    ASSERT_TRUE (run.handled());
    const auto entryShown = run.waitUntilStill (run.window);
    testenv::X11Session::savePng (entryShown, run.folder.getChildFile ("scan-entry.png"));
    ASSERT_TRUE (run.xdotoolClickAt (loadButton));

    const auto chooser = x11.waitForWindow ("SCAN AUDIO (Spectrogram)", run.program->processId(), testenv::waitCeilingMs, [&] { run.pumpAwake(); });
    if (chooser == 0u)
        testenv::X11Session::savePng (x11.capture (run.window), run.folder.getChildFile ("no-chooser.png"));
    ASSERT_NE (chooser, 0u) << "the chooser window, in " << run.folder.getFullPathName();
    run.waitUntilStill (chooser); // laid out and painted before its box is clicked
    const auto chooserBounds = x11.screenBounds (chooser);
    testenv::X11Session::savePng (x11.capture (chooser), run.folder.getChildFile ("chooser.png"));
    // The path typed into its "file:" box (the framework's browser: the box runs along the bottom,
    // above the buttons), then Return twice: the first takes the path, the second opens the file.
    const juce::Point<int> fileBox (chooserBounds.getX() + chooserBounds.getWidth() * 11 / 20, chooserBounds.getBottom() - 64);
    const auto chooserHandled = [&] { return x11.waitUntilHandled (chooser, testenv::waitCeilingMs, [&] { run.pumpAwake(); }); };
    ASSERT_TRUE (xdotool ({"mousemove", juce::String (fileBox.x), juce::String (fileBox.y)}));
    ASSERT_TRUE (chooserHandled());
    ASSERT_TRUE (xdotool ({"click", "1"}));
    ASSERT_TRUE (chooserHandled());
    ASSERT_TRUE (xdotool ({"type", "--delay", "20", wav.getFullPathName()}));
    ASSERT_TRUE (chooserHandled());
    testenv::X11Session::savePng (x11.capture (chooser), run.folder.getChildFile ("chooser-typed.png"));
    ASSERT_TRUE (xdotool ({"key", "Return"}));
    ASSERT_TRUE (chooserHandled());
    ASSERT_TRUE (xdotool ({"key", "Return"}));
    ASSERT_TRUE (testenv::waitFor ([&] {
        const auto open = run.windowsNow();
        return std::find (open.begin(), open.end(), chooser) == open.end();
    }, [&] { run.pumpAwake(); })) << "the chooser closed on the second Return";

    // The Scan Audio dialog over the roll, its Scan button lit once the overview is read.
    const auto dialogShot = run.captureUntil ([&] (const juce::Image& img) { return greenPixels (img, scanRect) > 40; });
    testenv::X11Session::savePng (dialogShot, run.folder.getChildFile ("scan-dialog.png"));
    ASSERT_GT (greenPixels (dialogShot, scanRect), 40) << "the Scan Audio dialog's Scan button";

    // A choice in the dialog changes its channel row and no other pixel of the roll: the window's
    // frame is drawn again there alone, the rest of it stays as the kept frame has it. Left, then
    // Mono again (the scan below reads the mix).
    const auto differingOutside = [&] (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> part)
    {
        int n = 0;
        const auto r = rollRect.getIntersection (a.getBounds()).getIntersection (b.getBounds());
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                n += !part.contains (x, y) && a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return n;
    };
    auto shown = run.waitUntilStill (run.window);
    for (const auto& segment : {leftRect, monoRect})
    {
        ASSERT_TRUE (run.xdotoolClickAt (run.bounds.getPosition() + segment.getCentre()));
        const auto chosenNow = run.captureUntil ([&] (const juce::Image& img) { return whitePixels (img, segment) > 15; });
        ASSERT_GT (whitePixels (chosenNow, segment), 15) << "the segment shown chosen, in " << run.folder.getFullPathName();
        const auto still = run.waitUntilStill (run.window);
        testenv::X11Session::savePng (still, run.folder.getChildFile (segment == leftRect ? "scan-dialog-left.png" : "scan-dialog-mono.png"));
        EXPECT_EQ (differingOutside (shown, still, channelRow), 0) << "only the channel row of the dialog changed";
        EXPECT_GT (changed (shown, still, channelRow), 0);
        shown = still;
    }
    // The section's end dragged to the middle of the strip changes only the section row; the
    // double-click that gives the whole file back shows the dialog as it was.
    {
        const auto screen = [&] (int x) { return run.bounds.getPosition() + juce::Point<int> (x, stripRect.getCentreY()); };
        const auto end = screen (stripRect.getRight() - 1), middle = screen (stripRect.getCentreX());
        ASSERT_TRUE (xdotool ({"mousemove", juce::String (end.x), juce::String (end.y)}) && run.handled());
        ASSERT_TRUE (xdotool ({"mousedown", "1"}) && run.handled());
        for (const auto& p : {screen (stripRect.getRight() - 40), middle})
            ASSERT_TRUE (xdotool ({"mousemove", juce::String (p.x), juce::String (p.y)}) && run.handled());
        ASSERT_TRUE (xdotool ({"mouseup", "1"}) && run.handled());
        const juce::Rectangle<int> rightHalf (stripRect.getCentreX() + 8, stripRect.getY() + 16, stripRect.getWidth() / 2 - 16, stripRect.getHeight() - 20);
        const auto dragged = run.captureUntil ([&] (const juce::Image& img) { return changed (shown, img, rightHalf) > 20; });
        const auto still = run.waitUntilStill (run.window);
        testenv::X11Session::savePng (still, run.folder.getChildFile ("scan-dialog-dragged.png"));
        ASSERT_GT (changed (shown, dragged, rightHalf), 20) << "the waveform past the dragged end shown outside the section";
        EXPECT_EQ (differingOutside (shown, still, sectionRow), 0) << "only the section row of the dialog changed";
        ASSERT_TRUE (xdotool ({"mousemove", juce::String (middle.x - 60), juce::String (middle.y)}) && run.handled());
        ASSERT_TRUE (xdotool ({"click", "--repeat", "2", "--delay", "60", "1"}) && run.handled());
        const auto reset = run.captureUntil ([&] (const juce::Image& img) { return testenv::samePixels (img.getClippedImage (rollRect), shown.getClippedImage (rollRect)); });
        EXPECT_TRUE (testenv::samePixels (reset.getClippedImage (rollRect), shown.getClippedImage (rollRect))) << "the whole file again, as before the drag";
    }
    ASSERT_TRUE (run.xdotoolClickAt (scanButton));

    // The first layer opens the panel on LOOK; LAYERS shows the layer's row.
    const auto chosen = [&] (juce::Rectangle<int> r) { return [r] (const juce::Image& img) { return whitePixels (img, r) > 15; }; };
    const auto onLook = run.captureUntil (chosen (lookTabOnLook));
    testenv::X11Session::savePng (onLook, run.folder.getChildFile ("look-tab.png"));
    ASSERT_TRUE (chosen (lookTabOnLook) (onLook)) << "the scan panel on LOOK, in " << run.folder.getFullPathName();
    ASSERT_TRUE (run.xdotoolClickAt (run.bounds.getPosition() + layersTabOnLook.getCentre()));
    // The layer's colours over the melody's rows once its picture is made.
    const juce::Rectangle<int> around (noteAt.x - 6, noteAt.y - 2, 12, 4);
    const auto layered = [&] (const juce::Image& img)
    { return changed (img, before, around) >= 12 && sameShare (twinRow, img, layerRow.getPosition()) > 0.8; };
    run.captureUntil (layered, 60000);
    const auto layerShot = importWindow (run.window, run.folder.getChildFile ("scanned-import.png"));
    ASSERT_TRUE (layerShot.isValid()) << "ImageMagick's import";
    EXPECT_GE (changed (layerShot, before, around), 12) << "the layer's colours on the melody's longest note (" << noteAt.toString() << ")";
    EXPECT_GT (sameShare (twinRow, layerShot, layerRow.getPosition()), 0.8) << "the LAYERS row as the twin draws it";
    EXPECT_GT (changed (layerShot, before, layerRow), layerRow.getWidth()) << "where no row was before";

    // EXTRACT; Analyze lights up once the layer's analysis is done; Accept once a preview is there.
    ASSERT_TRUE (run.xdotoolClickAt (run.bounds.getPosition() + extractTabOnLayers.getCentre()));
    const auto onExtract = run.captureUntil ([&] (const juce::Image& img) { return chosen (extractTabOnExtract) (img) && greenPixels (img, analyzeRect) > 40; }, 60000);
    testenv::X11Session::savePng (onExtract, run.folder.getChildFile ("extract-tab.png"));
    ASSERT_GT (greenPixels (onExtract, analyzeRect), 40) << "Analyze lit on the EXTRACT tab";
    ASSERT_LT (greenPixels (onExtract, acceptRect), 10) << "nothing to accept yet";
    ASSERT_TRUE (run.xdotoolClickAt (run.bounds.getPosition() + analyzeRect.getCentre()));
    const auto previewShot = run.captureUntil ([&] (const juce::Image& img) { return greenPixels (img, acceptRect) > 40; }, 120000);
    testenv::X11Session::savePng (previewShot, run.folder.getChildFile ("preview.png"));
    ASSERT_GT (greenPixels (previewShot, acceptRect), 40) << "Accept lit by a preview";
    ASSERT_TRUE (run.xdotoolClickAt (run.bounds.getPosition() + acceptRect.getCentre()));
    const auto acceptedShot = run.captureUntil ([&] (const juce::Image& img) { return greenPixels (img, acceptRect) < 10; });
    testenv::X11Session::savePng (acceptedShot, run.folder.getChildFile ("accepted.png"));
    ASSERT_LT (greenPixels (acceptedShot, acceptRect), 10) << "the preview went into the sketch";

    // Saved at quit, scored by mir_eval (seconds at the sketch's 120 BPM).
    ASSERT_TRUE (run.handled());
    run.program->signal (SIGTERM);
    ASSERT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
    const auto notes = savedNotes();
    ASSERT_GE (notes.size(), ref.size() / 2) << run.folder.getFullPathName();
    {
        std::ofstream est (melodies.getChildFile ("melody_0.est").getFullPathName().toStdString());
        for (const auto& n : notes)
            est << n.startBeat * 0.5 << ' ' << (n.startBeat + n.lengthBeats) * 0.5 << ' ' << (n.noteNumber + n.microPitch) << '\n';
    }
    const auto json = juce::JSON::parse (testenv::runScoringScript (QUILLOTONE_SCORING_SCRIPT, "score", melodies));
    ASSERT_TRUE (json.isObject());
    const double f = json["oursMean"];
    std::cout << "standalone scan: F " << f << " (aubio " << (double) json["aubioMean"] << ")\n";
    EXPECT_GE (f, 0.9);
}
