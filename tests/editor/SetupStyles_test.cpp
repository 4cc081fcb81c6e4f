// The audio settings window's sizes and look, the modal buttons' text, and the report header.
#include "audiodevices/AudioDeviceTypes.h"
#include "model/ProgramVersion.h"
#include "editor/AudioSettingsWindow.h"
#include "ui/SetupLookAndFeels.h"
#include "ui/StyleLookAndFeels.h"
#include "support/ChildProgram.h"
#include "support/JackServer.h"
#include "support/TestEnvironment.h"

#include <csignal>
#include <unistd.h>

#include <gtest/gtest.h>

// The rows fit a base of 640 x 560 with items of 24, scaled between 1 and 2 and kept 80 inside the
// area. Scale 1.5 gives 960 x 840 and 36. Scale 3.0 counts as 2, so 1280 x 1120 and 48, with the
// height cut to 1040 - 80 = 960. On 800 x 600 the window shrinks to 720 x 520 while the items keep
// 36.
TEST (SetupStyles, AudioWindowSizeByScale)
{
    struct Row
    {
        float scale;
        juce::Rectangle<int> area;
        int w, h, item;
    };
    for (const auto& r : {Row {1.5f, {0, 0, 1920, 1040}, 960, 840, 36}, Row {0.75f, {0, 0, 1920, 1040}, 640, 560, 24},
                          Row {1.0f, {0, 0, 1920, 1040}, 640, 560, 24}, Row {3.0f, {0, 0, 1920, 1040}, 1280, 960, 48},
                          Row {1.5f, {0, 0, 800, 600}, 720, 520, 36}})
    {
        const auto size = quillotone::audioSettingsWindowSize (r.scale, r.area);
        EXPECT_EQ (size.width, r.w) << r.scale;
        EXPECT_EQ (size.height, r.h) << r.scale;
        EXPECT_EQ (size.itemHeight, r.item) << r.scale;
    }
}

TEST (SetupStyles, FontHeightsClamped)
{
    using L = VoiceStyle::AudioSetupLnF;
    // These rows fit half the unscaled height with a limit of 12: 40 / 2.0 / 2 = 10 and 44 / 2.0 /
    // 2 = 11, while 80 / 1.0 / 2 = 40 is held at 12.
    EXPECT_FLOAT_EQ (L::comboFontHeight (40, 2.0f), 10.0f);
    EXPECT_FLOAT_EQ (L::comboFontHeight (80, 1.0f), 12.0f);
    EXPECT_FLOAT_EQ (L::comboFontHeight (44, 2.0f), 11.0f);
    // Below its limit the label takes a fixed share of its height: 18 x 0.62 = 11.16.
    EXPECT_FLOAT_EQ (L::labelFontHeight (18, 1.0f), 11.16f);
    EXPECT_FLOAT_EQ (L::buttonFontHeight (100, 1.0f), 12.5f);
    // One instance for the process, with its colour table.
    auto& a = L::instance();
    EXPECT_EQ (&a, &L::instance());
    EXPECT_EQ (a.findColour (juce::ResizableWindow::backgroundColourId), juce::Colour (0xFF0A0A10u));
    EXPECT_EQ (a.findColour (juce::ComboBox::outlineColourId), juce::Colour (0xFF252530u));
}

TEST (SetupStyles, ModalButtonsAndTickBoxDrawn)
{
    VoiceStyle::ModalBtnLF primary (0xFF38BDF8u, true), plain (0xFF38BDF8u, false);
    // The second argument tells whether the button is enabled. Text on a primary button fades
    // through its alpha, 204 of 255 when enabled and 92 when disabled.
    EXPECT_EQ (primary.textColour (false, true).getAlpha(), 204);
    EXPECT_EQ (primary.textColour (false, false).getAlpha(), 92) << "disabled primary text";
    EXPECT_EQ (plain.textColour (true, true), juce::Colour (0xFFE2E8F0u));

    // An unticked tick box draws only its box: nothing of the accent tick inside.
    juce::ToggleButton toggle;
    toggle.setSize (20, 20);
    juce::Image img (juce::Image::ARGB, 20, 20, true);
    {
        // The graphics context ends with the block, so drawing is finished before pixels are read.
        // The same holds for the other images here.
        juce::Graphics g (img);
        // This call and the one for the second image differ only in the ticked argument, so a
        // differing pixel can only come from the tick.
        VoiceStyle::AudioSetupLnF::instance().drawTickBox (g, toggle, 0, 0, 20, 20, false, true, false, false);
    }
    juce::Image ticked (juce::Image::ARGB, 20, 20, true);
    {
        juce::Graphics g (ticked);
        VoiceStyle::AudioSetupLnF::instance().drawTickBox (g, toggle, 0, 0, 20, 20, true, true, false, false);
    }
    int differing = 0;
    // Compares the 6 x 6 pixels in the middle of the 20 x 20 box, well inside its outline. More
    // than 3 of the 36 must differ.
    for (int y = 7; y < 13; ++y)
        for (int x = 7; x < 13; ++x)
            differing += img.getPixelAt (x, y) != ticked.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (differing, 3) << "the tick shows only when ticked";

    // The idle link icon in slate at alpha 115.
    VoiceStyle::LinkLnF link;
    juce::ToggleButton chain;
    chain.setSize (24, 24);
    juce::Image linkImg (juce::Image::ARGB, 24, 24, true);
    {
        juce::Graphics g (linkImg);
        link.drawToggleButton (g, chain, false, false);
    }
    int maxAlpha = 0;
    juce::Colour strongest;
    // Smoothed edges have a lower alpha than the stroke itself, so the pixel with the highest
    // alpha shows the icon's real colour and strength.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            if (const auto p = linkImg.getPixelAt (x, y); p.getAlpha() > maxAlpha)
            {
                maxAlpha = p.getAlpha();
                strongest = p;
            }
    EXPECT_NEAR (maxAlpha, 115, 3);
    // A few steps of tolerance are needed because JUCE keeps ARGB pixels multiplied by their
    // alpha, and reading a half transparent colour back rounds it.
    EXPECT_NEAR (strongest.getRed(), 0x94, 3);
    EXPECT_NEAR (strongest.getBlue(), 0xB8, 3);
    chain.setToggleState (true, juce::dontSendNotification);
    // Wipes the idle icon first; otherwise its pixels would remain under the linked one.
    linkImg.clear (linkImg.getBounds());
    {
        juce::Graphics g (linkImg);
        link.drawToggleButton (g, chain, false, false);
    }
    int green = 0;
    // Only exact matches count, so blended edge pixels are left out and at least one fully green
    // pixel must exist.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            green += linkImg.getPixelAt (x, y) == juce::Colour (0xFF22C55Eu) ? 1 : 0;
    EXPECT_GT (green, 0) << "a linked toggle in green";
}

TEST (SetupStyles, ReportHeaderLines)
{
    // The smallest processor that compiles: it has no editor and no sound, and is there only
    // because the report header asks for a processor.
    struct Proc : juce::AudioProcessor
    {
        const juce::String getName() const override { return "t"; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        double getTailLengthSeconds() const override { return 0; }
        bool acceptsMidi() const override { return true; }
        bool producesMidi() const override { return true; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}
    } proc;
    juce::Displays::Display display;
    display.scale = 1.5;
    display.totalArea = {0, 0, 1280, 720};
    const auto lines = quillotone::buildWindowReportHeader (proc, nullptr, false, &display, 1.25f);
    ASSERT_EQ (lines.size(), 5);
    EXPECT_TRUE (lines[0].startsWith (juce::String ("app Quillotone ") + quillotone::programVersion + " | exe "));
    EXPECT_TRUE (lines[2].endsWith (" (processing latency only)"));
    EXPECT_EQ (lines[3], "audio_device unknown (plugin: the host owns the device and its output latency)");
    // The refresh rate of the display is not filled in, hence "unknown". The area is printed as
    // given, 1280x720, and not divided by the scale of 1.5.
    EXPECT_EQ (lines[4], "primary_display scale 1.50 | 1280x720 logical | refresh unknown | ui_scale 1.25");
    // Without a display the last line is left out, so 4 of the 5 remain.
    EXPECT_EQ (quillotone::buildWindowReportHeader (proc, nullptr, false, nullptr, 1.0f).size(), 4);
}

TEST (SetupStyles, DeviceChangesAreSavedAtOnce)
{
    if (!juce::File ("/usr/bin/jackd").existsAsFile())
        GTEST_SKIP() << "needs jackd2 (scripts/install-deps)";
    const auto folder = juce::File (juce::String (testenv::makeTempSubfolder ("device-saver").string()));
    testenv::JackDummyServer jack (folder, "saver", 0, 2);
    // The waiting is done by turning the message loop, so messages are still handled while the
    // server starts.
    ASSERT_TRUE (jack.waitUntilRunning ([] (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }))
        << jack.logText();

    // The lookup below captures nothing and returns pointers to these two objects, so they have to
    // be static. Being static they also keep their contents, which is why the set is cleared
    // before use.
    static juce::PropertySet properties;
    static juce::Value mute (true);
    properties.clear();
    quillotone::setStandaloneSettingsLookup ([] { return quillotone::StandaloneSettings {&properties, &mute}; });
    {
        quillotone::AudioDevices manager;
        juce::StringArray types;
        for (auto* type : manager.getAvailableDeviceTypes())
            types.add (type->getTypeName());
        // The program's device types: the framework's and our JACK type.
        ASSERT_TRUE (types.contains ("JACK")) << types.joinIntoString (", ");
        // The type is chosen before initialise, so the device that opens is a JACK one.
        manager.setCurrentAudioDeviceType ("JACK", true);
        ASSERT_TRUE (manager.initialise (0, 2, nullptr, true).isEmpty());
        // Declared after the manager and therefore destroyed before it, so the manager it points
        // to exists for its whole life.
        quillotone::DeviceStateSaver saver (&manager);
        // The server fixes the buffer size, so the change is to the outputs: one of the two.
        auto setup = manager.getAudioDeviceSetup();
        // While this flag is true JUCE uses its default outputs and ignores the channel bits set
        // below, and nothing would change.
        setup.useDefaultOutputChannels = false;
        setup.outputChannels.clear();
        setup.outputChannels.setBit (0);
        ASSERT_TRUE (manager.setAudioDeviceSetup (setup, true).isEmpty());
        // The manager reports changes through the message loop, so it has to turn before the saver
        // can hear of one. After 100 turns of 20 ms, about two seconds, the test gives up.
        for (int i = 0; i < 100 && saver.getSavesForTests() == 0; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        EXPECT_GT (saver.getSavesForTests(), 0) << "a change is saved at once, not at quit";
        const auto xml = properties.getXmlValue ("audioSetup");
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute ("deviceType"), "JACK");
        // Comes from the static mute value, which is true; the fallback false would show that it
        // was not stored.
        EXPECT_TRUE (properties.getBoolValue ("shouldMuteInput", false));
        manager.closeAudioDevice();
    }
    // The lookup is shared by the whole process; left in place it would hand this test's
    // properties to later tests.
    quillotone::setStandaloneSettingsLookup (nullptr);
}
