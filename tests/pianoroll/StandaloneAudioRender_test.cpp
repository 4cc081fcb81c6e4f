// The audio render in the built program, driven through X11: the roll's export button, the AUDIO
// tab, "Normalize peak to -1 dB" and RENDER by clicks where an editor of the same size here puts
// them. The render's WAV in the export folder is read by soxi and sox (its length the range and
// tail the editor works out, its peak -1 dBFS); the result panel then shows. SHOW IN FOLDER runs
// the opener the program was started with (a script here that records its arguments), and a drag
// from the panel's drag zone onto the test's XDND drop target hands that target the render's file.
#include "StandaloneDropRig.h"
#include "StandaloneExportModal.h"
#include "editor/panels/AudioExportRender.h"
#include "editor/panels/ScanEntryComp.h"
#include "pianoroll/panels/ExportModal.h"
#include "processor/InstrumentSelection.h"
#include "settings/ThemeColours.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <tuple>

using namespace standalone;

namespace
{
    juce::String runTool (const juce::StringArray& args)
    {
        juce::ChildProcess process;
        if (!process.start (args))
            return {};
        const auto text = process.readAllProcessOutput();
        process.waitForProcessToFinish (60000);
        return text;
    }

    // The file's sample peak by sox's "stats" (its "Pk lev dB"), linear; -1 when sox says none.
    double peakOf (const juce::File& file)
    {
        for (const auto& line : juce::StringArray::fromLines (runTool ({"sox", file.getFullPathName(), "-n", "stats"})))
            if (line.startsWith ("Pk lev dB"))
            {
                const auto level = line.fromFirstOccurrenceOf ("dB", false, false).trim().upToFirstOccurrenceOf (" ", false, false);
                return level == "-inf" ? 0.0 : std::pow (10.0, level.getDoubleValue() / 20.0);
            }
        return -1.0;
    }

    bool near (juce::Colour a, juce::Colour b, int tolerance)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
               && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    // A held A4 on the built-in synth.
    juce::MemoryBlock heldA4()
    {
        QuillotoneAudioProcessor processor;
        processor.setRequestedInstrumentKind (quillotone::instrumentKindSynth);
        processor.getLiveSequence().addNote (69, 0.0, 4.0);
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return state;
    }
} // namespace

TEST (StandaloneAudioRender, RenderFromTheExportModalShowsTheResultThatOpensItsFolderAndDragsItsFile)
{
    auto& settings = testInterfaceSettings();
    settings.showWhatsNewOnStartup = false;
    settings.midiInputsChosen = true;
    settings.showModeOnboarding = false;
    ASSERT_TRUE (settings.save());
    const auto state = heldA4();
    ASSERT_TRUE (writeStartState (state));

    // The opener the program runs for SHOW IN FOLDER: it writes its argument count and arguments,
    // then moves the record into place, so the record is whole when it shows.
    const auto folder = juce::File (juce::String (testenv::makeTempSubfolder ("standalone-audio-render").string()));
    const auto record = folder.getChildFile ("opened.txt");
    const auto opener = folder.getChildFile ("opener.sh");
    ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\n{ echo \"$#\"; printf '%s\\n' \"$@\"; } > \"" + record.getFullPathName()
                                             + ".part\"\nmv \"" + record.getFullPathName() + ".part\" \"" + record.getFullPathName() + "\"\n",
                                         false, false, "\n"));
    ASSERT_TRUE (opener.setExecutePermission (true));
    ::setenv ("QUILLOTONE_FOLDER_OPENER", opener.getFullPathName().toRawUTF8(), 1);
    RunningProgram run ("standalone-audio-render-run");
    ::unsetenv ("QUILLOTONE_FOLDER_OPENER");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    const auto exportFolder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Quillotone_AudioExport");
    ASSERT_TRUE (exportFolder.findChildFiles (juce::File::findFiles, false, "*.wav").isEmpty());

    // The twin: where the modal's controls and the result panel are, and the render's length.
    StandaloneMirror twin;
    auto& editor = twin.editor;
    editor.setSize (run.bounds.getWidth(), run.bounds.getHeight());
    twin.processor.setStateInformation (state.getData(), (int) state.getSize());
    testenv::drainPostedCalls();
    settle (editor);
    const ScreenMap map (editor, run.bounds);
    const auto controls = exportModalControls (editor, map,
                                               {{0, quillotone::exportmodal::tabFirst + 1},
                                                {1, quillotone::exportmodal::normalizeRow},
                                                {1, quillotone::exportmodal::renderButton}});
    const auto audioTab = controls[0], normalize = controls[1], render = controls[2];
    ASSERT_NE (audioTab.x, -1);
    ASSERT_NE (normalize.x, -1);
    ASSERT_NE (render.x, -1);

    quillotone::RenderSettings expected;
    expected.sampleRate = editor.exportSettings.sampleRate;
    expected.bpm = twin.processor.getTempoBpm() > 0.0 ? twin.processor.getTempoBpm() : 120.0;
    std::tie (expected.startBeat, expected.endBeat) = editor.computeRenderRange (editor.effectiveRenderRangeMode());
    expected.tailSeconds = editor.exportSettings.tailSeconds;
    const auto samples = quillotone::renderLengthSamples (expected);
    ASSERT_GE ((double) samples, (4.0 * 60.0 / expected.bpm + expected.tailSeconds) * expected.sampleRate) << "the note and the tail";

    // The result panel as the twin shows it for a render.
    const auto placeholder = folder.getChildFile ("placeholder.wav");
    ASSERT_TRUE (placeholder.replaceWithText ("RIFF"));
    editor.showWarningBox = [] (const juce::String&, const juce::String&) {};
    QuillotoneAudioProcessorEditor::RenderOutcome outcome;
    outcome.ok = true;
    outcome.peak = 0.5f;
    outcome.totalSeconds = 10.0;
    outcome.description = "24-bit 48kHz WAV";
    editor.finishAudioExport (outcome, placeholder);
    auto* resultModal = editor.getAudioResultModal();
    ASSERT_NE (resultModal, nullptr);
    auto* result = dynamic_cast<quillotone::AudioExportResultComp*> (resultModal->getBody());
    ASSERT_NE (result, nullptr);
    const auto inResult = [&] (juce::Point<int> p) { return map.contentOrigin + editor.getLocalPoint (result, p); };
    const auto zone = result->getDragZone();
    const auto zoneCentre = inResult (zone.getCentre());
    const auto outlineAt = inResult ({zone.getX(), zone.getCentreY()}) - run.bounds.getPosition();
    const auto showInFolder = inResult (result->getShowInFolderBounds().getCentre());
    const auto frame = editor.getLocalArea (resultModal, resultModal->getFrameBounds()).toNearestInt() + map.contentOrigin;
    editor.closeAudioResultModal();
    pump (50);

    // Each click waits until the program shows what it did, so the next one meets the modal's
    // controls as last painted.
    const auto exportButton = findExportButton (run, editor, map);
    ASSERT_TRUE (exportButton.has_value()) << "the export button";
    auto shot = run.x11.capture (run.window);
    ASSERT_TRUE (run.clickAt (*exportButton));
    auto next = captureChangedAround (run, audioTab, shot);
    testenv::X11Session::savePng (next, folder.getChildFile ("modal.png"));
    ASSERT_GT (changedPixels (next, shot, juce::Rectangle<int> (24, 12).withCentre (audioTab - run.bounds.getPosition())), 12)
        << "the modal opened: the button at " << (*exportButton - run.bounds.getPosition()).toString() << ", the AUDIO tab at "
        << (audioTab - run.bounds.getPosition()).toString();
    shot = next;
    ASSERT_TRUE (run.clickAt (audioTab));
    next = captureChangedAround (run, render, shot);
    ASSERT_GT (changedPixels (next, shot, juce::Rectangle<int> (24, 12).withCentre (render - run.bounds.getPosition())), 12) << "the AUDIO tab";
    shot = next;
    ASSERT_TRUE (run.clickAt (normalize));
    // The row's tick box sits at its left end.
    next = captureChangedAround (run, normalize, shot, 500);
    testenv::X11Session::savePng (next, folder.getChildFile ("audio-tab.png"));
    ASSERT_GT (changedPixels (next, shot, juce::Rectangle<int> (500, 12).withCentre (normalize - run.bounds.getPosition())), 12) << "normalise on";
    ASSERT_TRUE (run.clickAt (render));

    // The result panel: its drag zone's plain outline where the twin has it.
    const juce::Colour plainOutline (0xFF334155);
    const auto shown = run.captureUntil ([&] (const juce::Image& s) { return near (s.getPixelAt (outlineAt.x, outlineAt.y), plainOutline, 10); });
    testenv::X11Session::savePng (shown, folder.getChildFile ("result.png"));
    ASSERT_TRUE (near (shown.getPixelAt (outlineAt.x, outlineAt.y), plainOutline, 10))
        << "the result panel, in " << folder.getFullPathName() << "\n" << run.log.loadFileAsString();

    // One render in the export folder, as other programs read it.
    const auto renders = exportFolder.findChildFiles (juce::File::findFiles, false, "*");
    ASSERT_EQ (renders.size(), 1) << "one file and no \"_norm\" left";
    const auto file = renders[0];
    EXPECT_TRUE (file.getFileName().matchesWildcard ("Quillotone_render_*.wav", false)) << file.getFullPathName();
    EXPECT_EQ (runTool ({"soxi", "-r", file.getFullPathName()}).trim(), juce::String ((int) expected.sampleRate));
    EXPECT_EQ (runTool ({"soxi", "-c", file.getFullPathName()}).trim(), "2");
    EXPECT_EQ (runTool ({"soxi", "-b", file.getFullPathName()}).trim(), juce::String (editor.exportSettings.bitDepth));
    EXPECT_EQ (runTool ({"soxi", "-s", file.getFullPathName()}).trim(), juce::String (samples));
    EXPECT_NEAR (peakOf (file), 0.891, 0.002) << "normalised to -1 dBFS";

    // SHOW IN FOLDER hands the opener the render's folder as its one argument.
    ASSERT_TRUE (run.clickAt (showInFolder));
    ASSERT_TRUE (testenv::waitFor ([&] { return record.existsAsFile(); }, [] { pump (20); })) << run.log.loadFileAsString();
    EXPECT_EQ (record.loadFileAsString(), "1\n" + file.getParentDirectory().getFullPathName() + "\n");

    // Over the drag zone its outline takes the accent.
    const juce::Colour accent (PianoColors::accent());
    ASSERT_TRUE (run.moveTo (zoneCentre));
    const auto hovered = run.captureUntil ([&] (const juce::Image& s) { return near (s.getPixelAt (outlineAt.x, outlineAt.y), accent, 40); });
    testenv::X11Session::savePng (hovered, folder.getChildFile ("hovered.png"));
    EXPECT_TRUE (near (hovered.getPixelAt (outlineAt.x, outlineAt.y), accent, 40)) << hovered.getPixelAt (outlineAt.x, outlineAt.y).toString();

    // A drag from the zone onto another program's window drops the render there.
    const auto targetArea = juce::Rectangle<int> (240, 160).withCentre ({(map.contentOrigin.x + frame.getX()) / 2, frame.getCentreY()});
    ASSERT_FALSE (targetArea.intersects (frame));
    testenv::DropTarget target (targetArea, folder.getChildFile ("target.log"));
    const auto targetWindow = target.waitUntilReady ([] { pump (20); });
    ASSERT_NE (targetWindow, 0u) << target.printed();
    const auto failed = dragOntoTarget (run, target, targetWindow, zoneCentre, targetArea.getCentre());
    ASSERT_TRUE (failed.isEmpty()) << failed;
    const auto uris = target.linesOf ("uri");
    ASSERT_EQ (uris.size(), 1) << target.printed();
    EXPECT_EQ (fileOfUri (uris[0]), file) << uris[0];
    EXPECT_EQ (runTool ({"soxi", "-s", fileOfUri (uris[0]).getFullPathName()}).trim(), juce::String (samples));

    ASSERT_TRUE (run.handled());
    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
}
