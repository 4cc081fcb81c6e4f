// The editor's voice strip in a real window: the gain knob, the voice switch, voice files and
// recorded takes, driven by synthesized mouse events and a test audio device.

#include "editor/voice/VoiceStrip.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"

#include "support/TestEnvironment.h"
#include "support/BareXServer.h"
#include "voice/FakeAudioDevice.h"
#include "voice/RecorderTestSupport.h"

#include <gtest/gtest.h>

namespace
{
    // Builds a left-button event whose positions are relative to `c`, so a handler can be called
    // directly without a pointer on screen. `down` is the press point that every event of one
    // gesture must repeat, and `dragged` tells the component that the pointer has moved since
    // then.
    juce::MouseEvent mouseAt (juce::Component& c, juce::Point<int> p, juce::Point<int> down, bool dragged)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p.toFloat(),
                                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now,
                                 down.toFloat(), now, 1, dragged);
    }

    // The images are there to be looked at after a run. An unopened file is passed over silently,
    // so a full or read-only disk cannot fail a test through this helper.
    void save (const juce::Image& image, const char* name)
    {
        juce::FileOutputStream out (juce::File (testenv::tempFolder().string()).getChildFile (name));
        if (out.openedOk())
            juce::PNGImageFormat().writeImageToStream (image, out);
    }

    // Pixels in the theme's accent colour inside an area of an image.
    int accentPixels (const juce::Image& image, juce::Rectangle<int> area)
    {
        // Each channel may differ by up to 29, which lets antialiased edge pixels count. The area
        // is in the image's own pixels. The callers pass the knob's bounds within the strip
        // together with a snapshot of the whole strip, so the two coordinate systems agree.
        const auto accent = juce::Colour (PianoColors::accent());
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                count += std::abs (c.getRed() - accent.getRed()) < 30 && std::abs (c.getGreen() - accent.getGreen()) < 30
                         && std::abs (c.getBlue() - accent.getBlue()) < 30;
            }
        return count;
    }

    // The device manager lookup is given a lambda without captures, so the manager it returns has
    // to be reachable from namespace scope. It is null except while a test has a device manager of
    // its own.
    juce::AudioDeviceManager* testManager = nullptr;

    // Each test gets its own processor with a strip on top of it, placed in a window on the
    // desktop. The processor is declared before the strip because the strip is constructed with a
    // reference to it and must be destroyed first.
    struct StripTest : ::testing::Test
    {
        StripTest()
        {
            // No instrument is requested, and the processor is prepared before the strip is shown,
            // so the tests start from a processor with a known rate and block size.
            processor.setRequestedInstrumentKind (quillotone::instrumentKindNone);
            processor.prepareToPlay (48000.0, 512);
            window.setSize (900, VoiceStrip::preferredHeight);
            strip.setBounds (0, 0, 900, VoiceStrip::preferredHeight);
            window.addAndMakeVisible (strip);
            // The knob's `isShowing` is true only if every parent is visible and the topmost one
            // is on the desktop, so both this call and the next are needed.
            window.addToDesktop (0);
            window.setVisible (true);
            strip.onStatus = [this] (const juce::String& s) { statuses.add (s); };
        }
        ~StripTest() override
        {
            // The destructor's body runs while the processor still exists. The lookup is static
            // and would outlive this test, so it is reset here, and a take left running by a
            // failed assertion is stopped before the members go.
            QuillotoneAudioProcessor::setStandaloneDeviceManagerLookup (nullptr);
            processor.getInputRecorder().stopRecording();
            processor.setVoiceCaptureTarget (nullptr);
        }

        QuillotoneAudioProcessor processor;
        VoiceStrip strip{processor};
        juce::Component window; // a plain window on the (virtual) screen
        juce::StringArray statuses;
    };

    TEST_F (StripTest, ShowsTheKnobAndADragTurnsItsArc)
    {
        auto& knob = strip.getGainKnob();
        ASSERT_TRUE (knob.isShowing());
        ASSERT_GE (knob.getHeight(), 40);
        // The snapshot is taken at the strip's own size, so `getBoundsInParent` of the knob gives
        // the right area in the image.
        const auto before = strip.createComponentSnapshot (strip.getLocalBounds());
        save (before, "strip-before.png");
        const auto knobArea = knob.getBoundsInParent();
        const int arcBefore = accentPixels (before, knobArea);

        // Up by 60 pixels of the 180 that cover the whole range: a third of the 48 dB.
        const juce::Point<int> centre (knob.getWidth() / 2, knob.getHeight() / 2);
        // Both drags carry the same press point and the result is 60 / 180 * 48 = 16 dB. The
        // distance therefore counts from the press: if the two drags added up, 90 pixels would
        // give 24 dB.
        knob.mouseDown (mouseAt (knob, centre, centre, false));
        knob.mouseDrag (mouseAt (knob, centre.translated (0, -30), centre, true));
        knob.mouseDrag (mouseAt (knob, centre.translated (0, -60), centre, true));
        knob.mouseUp (mouseAt (knob, centre.translated (0, -60), centre, true));
        EXPECT_NEAR (knob.getValue(), 16.0, 0.6);
        // The knob's value must also have arrived in the recorder's atomic, which is what the
        // audio side can read.
        EXPECT_NEAR (processor.getInputRecorder().inputGainDb.load(), (float)knob.getValue(), 1e-4f);

        const auto after = strip.createComponentSnapshot (strip.getLocalBounds());
        save (after, "strip-after.png");
        const int arcAfter = accentPixels (after, knobArea);
        // Two stray pixels are allowed before the drag and more than 20 are needed after it, so
        // the pair of checks fails if the arc is drawn at 0 dB or does not move.
        EXPECT_LE (arcBefore, 2) << "0 dB on a centred arc draws no value arc";
        EXPECT_GT (arcAfter, 20) << "the drag turned the arc";
    }

    TEST_F (StripTest, VoiceSwitchStartsAndStopsTheAnalysis)
    {
        // The switch has to change two things together: the recorder's analysis thread and the
        // processor's wish for analysis. Both are checked in each position, since one left behind
        // would show as a thread running for nobody or a wish without a thread.
        auto& recorder = processor.getInputRecorder();
        EXPECT_FALSE (recorder.isAnalysisThreadRunning());
        strip.setVoiceInputEnabled (true);
        EXPECT_TRUE (recorder.isAnalysisThreadRunning());
        EXPECT_TRUE (processor.isVoiceAnalysisWanted());
        strip.setVoiceInputEnabled (false);
        EXPECT_FALSE (recorder.isAnalysisThreadRunning());
        EXPECT_FALSE (processor.isVoiceAnalysisWanted());
    }

    TEST_F (StripTest, VoiceFilesByChooserOrDrop)
    {
        struct Case
        {
            const char* name;
            bool offered;
        };
        // The extension decides, without regard to case: "b.AIF" is offered. A file merely called
        // "wav" has no extension and is refused.
        for (const auto& c : {Case{"a.wav", true}, Case{"b.AIF", true}, Case{"c.aiff", true}, Case{"d.mp3", true},
                              Case{"e.flac", true}, Case{"f.ogg", true}, Case{"g.txt", false}, Case{"wav", false}})
            EXPECT_EQ (strip.isInterestedInFileDrag ({c.name}), c.offered) << c.name;

        const juce::File folder (testenv::makeTempSubfolder ("strip").string());
        const auto junk = folder.getChildFile ("junk.wav");
        // The name passes the extension test, so the failure has to come from reading the
        // contents.
        junk.replaceWithText ("not audio");
        strip.filesDropped ({junk.getFullPathName()}, 10, 10);
        // The result of a load arrives while messages are pumped, so the status is waited for
        // instead of being read right after the drop.
        ASSERT_TRUE (testsignals::pumpUntil ([&] { return strip.getStatusText() == "Unreadable audio file"; }));

        const auto good = folder.getChildFile ("sung.wav");
        // Half a second at 48000 Hz is 24000 samples. The file has the processor's rate, so the
        // length below can be compared as an exact count.
        ASSERT_TRUE (testsignals::writeWav (good, testsignals::sine (220.0, 0.3f, 24000, 48000.0), 48000.0));
        strip.loadVoiceFile (good);
        ASSERT_TRUE (testsignals::pumpUntil ([&] { return strip.getStatusText() == "Voice file: sung.wav"; }));
        EXPECT_EQ (processor.getInputRecorder().getFileLength(), 24000);
    }

    TEST_F (StripTest, RecordTakeWritesToTheDocumentsFolderOrShowsWhyNot)
    {
        // No lookup is installed yet, so the strip finds no device manager and must put the reason
        // in its status text.
        strip.startTake();
        EXPECT_EQ (strip.getStatusText(), "No audio device open");

        juce::AudioDeviceManager manager;
        auto* device = testdevice::openFake (manager, {1, 48000.0, 480, 330.0, 0.3f});
        ASSERT_NE (device, nullptr);
        // The pointer is set before the lookup that returns it, so the lookup never hands out null
        // once installed.
        testManager = &manager;
        QuillotoneAudioProcessor::setStandaloneDeviceManagerLookup ([] { return testManager; });
        strip.startTake();
        ASSERT_TRUE (processor.getInputRecorder().isRecording()) << strip.getStatusText();
        // The device delivers its blocks only when told to, so the take holds a known amount of
        // sound: 30 blocks of 480 samples.
        ASSERT_TRUE (device->deliver (30));
        strip.stopTake();
        const auto folder = AppSettings::getDocumentsFolder().getChildFile ("Quillotone Recordings");
        EXPECT_TRUE (strip.getStatusText().startsWith ("Take saved: " + folder.getFullPathName())) << strip.getStatusText();
        const auto takes = folder.findChildFiles (juce::File::findFiles, false, "take_*.wav");
        // Exactly one file is expected, so the recordings folder must hold no take from an earlier
        // test.
        ASSERT_EQ (takes.size(), 1);
        // 30 * 480 samples at three bytes each are 43200 bytes. The WAV header comes on top, so a
        // complete mono take is larger than that.
        EXPECT_GT (takes[0].getSize(), 30 * 480 * 3);
        // `manager` is local and is destroyed when this body returns, before the fixture's
        // destructor runs. The lookup and the pointer are cleared first so that nothing can reach
        // it afterwards.
        QuillotoneAudioProcessor::setStandaloneDeviceManagerLookup (nullptr);
        testManager = nullptr;
    }
} // namespace
