// The render for a scan in the built program: on a private JACK server's dummy device, File >
// Import > "Scan Audio (Spectrogram)..." by the keys, then "RENDER CURRENT TRACK" by an X11 click
// where an editor of the same size here places it. Screenshots are taken until the frames are gone
// and the new layer's scan panel shows, then until its spectrogram shows over the notes' rows.

#include "StandaloneRig.h"
#include "editor/panels/ScanEntryComp.h"
#include "processor/InstrumentSelection.h"
#include "support/JackServer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <utility>

using namespace standalone;

namespace
{
    // Two held notes an octave apart in the first view's rows, on the built-in synth.
    juce::MemoryBlock shortSketch()
    {
        QuillotoneAudioProcessor processor;
        processor.setRequestedInstrumentKind (quillotone::instrumentKindSynth);
        processor.getLiveSequence().addNote (76, 0.0, 2.0);
        processor.getLiveSequence().addNote (88, 6.0, 2.0);
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return state;
    }
} // namespace

TEST (StandaloneScanRender, RenderCurrentTrackEndsInAScanLayer)
{
    if (!juce::File ("/usr/bin/jackd").existsAsFile())
        GTEST_SKIP() << "needs jackd2 (scripts/install-deps)";
    const auto folder = juce::File (juce::String (testenv::makeTempSubfolder ("standalone-scan-render").string()));
    testenv::JackDummyServer jack (folder, "scanrender", 0, 2);
    ASSERT_TRUE (jack.waitUntilRunning ([] (int ms) { pump (ms); })) << jack.logText();

    auto& settings = testInterfaceSettings();
    settings.showWhatsNewOnStartup = false;
    settings.midiInputsChosen = true;
    settings.showModeOnboarding = false;
    // The scan drawn over the notes, so the notes' own rows show it (the program reads it from the
    // file; this process goes back to the default).
    settings.scanOverlayOnTop = true;
    ASSERT_TRUE (settings.save());
    settings.scanOverlayOnTop = false;
    const auto state = shortSketch();
    ASSERT_TRUE (writeStartState (state));
    writeJackAudioSetup();

    RunningProgram run ("standalone-scan-render-run");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    auto& x11 = run.x11;

    // The twin: the File button, the entry's render button, and where the notes' rows are.
    StandaloneMirror twin;
    auto& editor = twin.editor;
    editor.setSize (run.bounds.getWidth(), run.bounds.getHeight());
    twin.processor.setStateInformation (state.getData(), (int) state.getSize());
    testenv::drainPostedCalls();
    settle (editor);
    const ScreenMap map (editor, run.bounds);
    const auto origin = map.contentOrigin;
    editor.openScanEntry();
    auto* modal = editor.getScanAudioModal();
    ASSERT_NE (modal, nullptr);
    auto* entry = dynamic_cast<quillotone::ScanEntryComp*> (modal->getBody());
    ASSERT_NE (entry, nullptr);
    ASSERT_TRUE (entry->getRenderButton().isEnabled());
    const auto renderAt = origin + editor.getLocalArea (&entry->getRenderButton(), entry->getRenderButton().getLocalBounds()).getCentre();
    editor.closeScanAudioModal();
    pump (50);

    // A key of the key column tells whether a frame dims the editor.
    const auto key = map.atX (4.0f, 81) - run.bounds.getPosition();
    const auto probe = map.at (1.0, 76) - run.bounds.getPosition();
    const auto before = run.captureUntil ([&] (const juce::Image& shot) { return shot.getPixelAt (5, 5).getBrightness() > 0.0f; });
    testenv::X11Session::savePng (before, folder.getChildFile ("before.png"));
    // File > Import > Scan Audio (Spectrogram)...
    const auto fileButton = origin + editor.getHeaderPlacement().file.getCentre();
    const auto shown = run.windowsNow();
    ASSERT_TRUE (run.clickAt (fileButton));
    ASSERT_NE (run.waitForNewWindow (shown), 0u) << "the File menu";
    for (const char* k : {"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Right", "Down", "Down", "Return"})
    {
        x11.typeKey (k);
        EXPECT_TRUE (run.handled());
    }
    // The entry panel dims the roll; then its render button.
    const auto dimmed = run.captureUntil ([&] (const juce::Image& shot) { return shot.getPixelAt (probe.x, probe.y).getBrightness()
                                                                                      < before.getPixelAt (probe.x, probe.y).getBrightness() * 0.6f; });
    testenv::X11Session::savePng (dimmed, folder.getChildFile ("scan-entry.png"));
    ASSERT_TRUE (run.clickAt (renderAt));
    const auto undimmed = [&] (const juce::Image& shot)
    {
        const auto a = shot.getPixelAt (key.x, key.y), b = before.getPixelAt (key.x, key.y);
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()) < 30;
    };
    ASSERT_FALSE (undimmed (dimmed)) << "the entry panel dims the key column too";
    // The new layer brings the scan panel at the note area's lower right.
    const auto panelArea = juce::Rectangle<int> (before.getWidth() * 3 / 4, before.getHeight() / 2, before.getWidth() / 5, before.getHeight() * 2 / 5);
    const auto panelShown = [&] (const juce::Image& shot)
    {
        int n = 0;
        for (int y = panelArea.getY(); y < panelArea.getBottom(); y += 4)
            for (int x = panelArea.getX(); x < panelArea.getRight(); x += 4)
            {
                const auto a = shot.getPixelAt (x, y), b = before.getPixelAt (x, y);
                n += std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()) > 40;
            }
        return n > panelArea.getWidth() * panelArea.getHeight() / 16 / 4;
    };
    const auto layered = run.captureUntil ([&] (const juce::Image& shot) { return undimmed (shot) && panelShown (shot); });
    testenv::X11Session::savePng (layered, folder.getChildFile ("layer.png"));
    ASSERT_TRUE (undimmed (layered) && panelShown (layered)) << "the scan layer's panel, in " << folder.getFullPathName() << "\n"
                                                             << run.log.loadFileAsString();
    // Then the layer's picture over the notes' rows while they sound, where the note bodies were
    // plain before. No fixed wait: the roll repaints when the picture is ready.
    const auto& twinView = editor.getPianoRoll().getView();
    const auto noteArea = twinView.getNoteArea();
    const auto spectrogramSeen = [&] (const juce::Image& shot)
    {
        int changed = 0, sampled = 0;
        for (const auto& [note, start] : {std::pair{76, 0.0}, std::pair{88, 6.0}})
        {
            const float rowY = twinView.noteNumberToY (note);
            if (rowY < noteArea[1] || rowY + twinView.getRowHeight() > noteArea[1] + noteArea[3])
                continue; // a row outside the first view
            for (double beat = start + 0.25; beat < start + 1.8; beat += 0.125)
            {
                const auto p = map.at (beat, note) - run.bounds.getPosition();
                if (panelArea.contains (p) || !shot.getBounds().contains (p))
                    continue;
                const auto a = shot.getPixelAt (p.x, p.y), b = before.getPixelAt (p.x, p.y);
                changed += std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()) > 60;
                ++sampled;
            }
        }
        return sampled > 0 && changed * 2 >= sampled;
    };
    const auto pictured = run.captureUntil ([&] (const juce::Image& shot) { return undimmed (shot) && spectrogramSeen (shot); });
    testenv::X11Session::savePng (pictured, folder.getChildFile ("spectrogram.png"));
    ASSERT_TRUE (spectrogramSeen (pictured)) << "the render's spectrogram over the notes' rows, in " << folder.getFullPathName();
    ASSERT_TRUE (run.handled());
    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
}
