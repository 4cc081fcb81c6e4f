// The mixer in the real program: a sketch with "Test Gain" in FX slot 1, an X11 click on the
// header's mixer button, and the window read back where an editor of the same size and chain here
// places and paints the panel.
#include "hosting/TestBundles.h"
#include "pianoroll/StandaloneRig.h"
#include "settings/AppSettings.h"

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

    // Test Gain loaded into slot 1 of a processor's chain (false when the load failed).
    bool loadGain (QuillotoneAudioProcessor& processor, juce::AudioPluginFormatManager& formats)
    {
        int reports = 0;
        processor.getFxChain().loadSlot (1, testbundles::bundle ("Test Gain").getFullPathName(), formats,
                                         [&reports] (bool, juce::String) { ++reports; });
        testenv::waitFor ([&reports] { return reports > 0; }, [] { standalone::pump (20); });
        return processor.getFxChain().getSlot (1).plugin != nullptr;
    }
} // namespace

TEST (MixerProgram, TheHeadersMixerButtonShowsTheChainsStrips)
{
    auto& settings = standalone::testInterfaceSettings();
    settings.showWhatsNewOnStartup = false;
    settings.midiInputsChosen = true;
    settings.mixerPanelOpen = false;
    settings.mixerPanelX = settings.mixerPanelY = -1;
    ASSERT_TRUE (settings.save());

    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    juce::MemoryBlock state;
    {
        QuillotoneAudioProcessor source;
        source.prepareToPlay (48000.0, 512);
        ASSERT_TRUE (loadGain (source, formats));
        source.getStateInformation (state);
        source.releaseResources();
    }
    ASSERT_TRUE (standalone::writeStartState (state));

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
