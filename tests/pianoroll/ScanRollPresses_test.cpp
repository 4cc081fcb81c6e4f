// The roll's own side of the scan presses: the computer-keyboard MIDI button, the cancel of a
// layer's source load, and the typed audio offset of the ALIGN tab.
#include "pianoroll/ScanRollFixture.h"

#include <cmath>

using namespace rollrig;
using namespace scanroll;

TEST (ScanRollPresses, TheKeyboardMidiButtonOpensItsDialog)
{
    ScannedRoll scan (false);
    RollRig rig (1000, 700, &scan.processor);
    rig.paint();
    auto& panels = rig->getPanels();
    panels.keyboardMidiButton = {300.0f, 300.0f, 40.0f, 20.0f};
    int opened = 0;
    rig->getKeys().commands["Computer Keyboard"] = [&] { ++opened; };
    click (rig, panels.keyboardMidiButton);
    EXPECT_EQ (opened, 1);
    // Without the button a press there is the grid's.
    panels.keyboardMidiButton = {};
    rig.press ({320.0f, 310.0f});
    rig.release ({320.0f, 310.0f});
    EXPECT_EQ (opened, 1);
}

TEST (ScanRollPresses, TheLoadingCancelButtonStopsALongDecode)
{
    ScannedRoll scan (false);
    // Five minutes of tone: the decode alone outlasts the press that follows the start.
    const auto file = scanfix::tempFile ("long-decode.wav");
    std::vector<float> samples ((size_t) (rate * 300.0));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * (double) i / rate);
    ASSERT_TRUE (scanfix::writeWav (file, samples, rate));
    samples = {};
    auto& layer = scan.processor.scanLayers.appendLayer ("long", std::make_shared<SpectralAnalyzer>(), 0, file.getFullPathName(), false);
    scan.processor.scanLayers.selectLayer ((int) layer.id);
    auto analyser = layer.analyser;
    RollRig rig (1000, 700, &scan.processor);
    rig.paint();
    auto& panels = rig->getPanels();
    panels.scanLoadCancelButton = {500.0f, 400.0f, 60.0f, 20.0f};

    analyser->startSourceLoad (file.getFullPathName(), 120.0, 0.0);
    ASSERT_TRUE (analyser->isLoadingSource());
    click (rig, panels.scanLoadCancelButton);
    ASSERT_TRUE (testenv::pumpUntil ([&] { return !analyser->isLoadingSource(); }, 60000));
    EXPECT_FALSE (analyser->hasSourceAudio()) << "the cancelled decode publishes nothing";
    for (const auto& l : scan.processor.scanLayers.layers)
        EXPECT_FALSE (l->analyser->isLoadingSource());
    // A press on the button while nothing loads changes nothing.
    click (rig, panels.scanLoadCancelButton);
    EXPECT_FALSE (analyser->isLoadingSource());
    file.deleteFile();
}

TEST (ScanRollPresses, TheTypedOffsetTakesNumbersOnly)
{
    ScannedRoll scan;
    ASSERT_TRUE (scan.ready);
    RollRig rig (1000, 700, &scan.processor);
    auto analyser = scan.processor.scanLayers.getActiveAnalyser();
    auto& extraction = rig->getExtraction();

    struct Case
    {
        const char* text;
        bool taken;
        double beats;
    };
    for (const auto& c : {Case{"1.5", true, 1.5}, Case{"abc", false, 1.5}, Case{" -2 ", true, -2.0}, Case{"1.2.3", false, -2.0},
                          Case{"+.5", true, 0.5}, Case{"4 beats", false, 0.5}, Case{"-", false, 0.5}, Case{"", true, 0.0}})
    {
        rig.statusMessages.clear();
        const auto before = analyser->getAnalysisSnapshot();
        EXPECT_EQ (extraction.applyAudioOffsetText (c.text), c.taken) << c.text;
        EXPECT_DOUBLE_EQ (analyser->fields.audioOffsetBeats.load(), c.beats) << c.text;
        EXPECT_EQ (rig.statusMessages.contains ("Offset: type a number of beats"), !c.taken) << c.text;
        ASSERT_TRUE (testenv::pumpUntil ([&] { return !analyser->isLoadingSource(); }, 60000));
        EXPECT_EQ (analyser->getAnalysisSnapshot() != before, c.taken) << c.text << ": a new number reloads the source";
    }
}
