// The roll's own side of the scan presses: the computer-keyboard MIDI button, the cancel of a
// layer's source load, and the typed audio offset of the ALIGN tab.
#include "pianoroll/ScanRollFixture.h"
#include "support/WaitFor.h"

#include <cmath>

using namespace rollrig;
using namespace scanroll;

// The keyboard-MIDI button is the banner the roll paints while the computer keyboard plays notes.
TEST (ScanRollPresses, ThePaintedKeyboardBannerOpensTheKeyboardDialog)
{
    ScannedRoll scan (false);
    RollRig rig (1000, 700, &scan.processor);
    auto& panels = rig->getPanels();
    int opened = 0;
    rig->getKeys().commands["Computer Keyboard"] = [&] { ++opened; };

    rig->getKeys().keyboardMidiOn = true;
    const auto shot = rig.paint();
    const auto banner = panels.keyboardWarning;
    ASSERT_FALSE (banner.isEmpty()) << "the banner is painted while the keyboard plays";
    rig.savePng (shot, "keyboard-banner.png");
    int amber = 0;
    for (float x = banner.getX(); x < banner.getRight(); x += 1.0f)
        amber += rollrig::nearColour (rollrig::pixel (shot, x, banner.getCentreY()), juce::Colour (0xFFFBBF24u), 60) ? 1 : 0;
    EXPECT_GT (amber, 10) << "its amber text shows where its rectangle is";
    click (rig, banner);
    EXPECT_EQ (opened, 1);

    // With the keyboard off the banner is neither painted nor pressed: the press there is the grid's.
    rig->getKeys().keyboardMidiOn = false;
    rig.paint();
    EXPECT_TRUE (panels.keyboardWarning.isEmpty());
    rig.press (banner.getCentre());
    rig.release (banner.getCentre());
    EXPECT_EQ (opened, 1);
}

// The loading-cancel button is the "X" of the progress card painted while the layer's file loads.
TEST (ScanRollPresses, ThePaintedLoadCardsCancelStopsALongDecode)
{
    ScannedRoll scan (false);
    // The loader is held at its start until the press is made, so the decode cannot finish first
    // however busy the machine is; released, it meets the cancel and publishes nothing.
    scanfix::HeldScanLoads hold;
    const auto file = scanfix::tempFile ("long-decode.wav");
    std::vector<float> samples ((size_t) (rate * 30.0));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * (double) i / rate);
    ASSERT_TRUE (scanfix::writeWav (file, samples, rate));
    samples = {};
    auto& layer = scan.processor.scanLayers.appendLayer ("long", std::make_shared<SpectralAnalyzer>(), 0, file.getFullPathName(), false);
    scan.processor.scanLayers.selectLayer ((int) layer.id);
    auto analyser = layer.analyser;
    RollRig rig (1000, 700, &scan.processor);
    auto& panels = rig->getPanels();
    rig.paint();
    EXPECT_TRUE (panels.scanLoadCancel.isEmpty()) << "no card while nothing loads";

    analyser->startSourceLoad (file.getFullPathName(), 120.0, 0.0);
    ASSERT_TRUE (hold.waitUntilHeld());
    ASSERT_TRUE (analyser->isLoadingSource());
    const auto shot = rig.paint();
    const auto cancel = panels.scanLoadCancel;
    ASSERT_FALSE (cancel.isEmpty()) << "the card's cancel box is painted during the load";
    rig.savePng (shot, "load-card.png");
    // The box lies where its rectangle is, both ends seen, over the scan panel that shares the
    // corner of a small roll.
    ASSERT_TRUE (rig->getExtraction().panel().bounds.intersects (cancel)) << "the panel and the box meet in this roll";
    for (const float x : {cancel.getX() + 2.0f, cancel.getRight() - 2.0f})
        EXPECT_TRUE (rollrig::nearColour (rollrig::pixel (shot, x, cancel.getCentreY()), juce::Colour (0xFF707070u), 40))
            << x << ": " << rollrig::pixel (shot, x, cancel.getCentreY()).toDisplayString (true);
    click (rig, cancel);
    EXPECT_TRUE (analyser->fields.loadCancel.load()) << "the press asks the load to stop";
    hold.release();
    ASSERT_TRUE (testenv::pumpUntil ([&] { return !analyser->isLoadingSource(); }, testenv::waitCeilingMs));
    EXPECT_FALSE (analyser->hasSourceAudio()) << "the cancelled decode publishes nothing";
    for (const auto& l : scan.processor.scanLayers.layers)
        EXPECT_FALSE (l->analyser->isLoadingSource());
    // Once the load has ended the card and its box are gone, and a press there starts nothing.
    rig.paint();
    EXPECT_TRUE (panels.scanLoadCancel.isEmpty());
    rig.press (cancel.getCentre());
    rig.release (cancel.getCentre());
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
