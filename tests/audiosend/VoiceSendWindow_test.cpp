// The built Audio Send bundle's window in a real desktop window under the test display, hosted
// through the framework's VST3 host, while an instrument-side reader listens on bus A.

#include "audiosend/VoiceSendEditor.h"
#include "support/MessagePump.h"
#include "support/X11Window.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <unistd.h>

using namespace quillotone;

namespace
{
    juce::File snapshotFolder()
    {
        // A folder left by an earlier run is used again, because createDirectory leaves an
        // existing directory in place.
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("audiosend-window");
        f.createDirectory();
        return f;
    }

    // The instrument's part: reads bus A and keeps the hosted Send writing, both on the message
    // thread at the cadence of host blocks.
    struct ListeningHost : juce::Timer
    {
        ListeningHost (juce::AudioPluginInstance& s) : send (s)
        {
            // The reader opens before the timer starts, so the first callback already has a bus to
            // read from and a filled buffer to send.
            reader.open (0);
            buffer.clear();
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, i, 0.4f * std::sin (0.05f * (float)i));
            // 512 samples at 48 kHz last about 10.7 ms, so a block every 10 ms roughly keeps real
            // time. The callbacks run only while the test pumps messages.
            startTimer (10);
        }
        ~ListeningHost() override { stopTimer(); }
        void timerCallback() override
        {
            send.processBlock (buffer, midi);
            float sink[512];
            // The samples are dropped: what counts here is that somebody reads, since that is what
            // the status strip reports.
            reader.read (sink, 512);
        }

        juce::AudioPluginInstance& send;
        VoiceBus reader{defaultVoiceBusNamePrefix()};
        juce::AudioBuffer<float> buffer{2, 512};
        juce::MidiBuffer midi;
    };

    // The status strip as the Send paints "Connected  -  48000 Hz", made here with the same code.
    juce::Image referenceConnectedStrip()
    {
        // A prefix with the process id keeps this Send and reader on a segment of their own, apart
        // from the default-named bus that ListeningHost reads.
        const std::string prefix = "QtTestVoiceBus_WindowRef_" + std::to_string (::getpid()) + "_";
        VoiceSendProcessor send (prefix);
        send.prepareToPlay (48000.0, 64);
        juce::AudioBuffer<float> b (2, 64);
        b.clear();
        juce::MidiBuffer midi;
        // The order brings the bus into the connected state: the Send writes a block, the reader
        // opens and reads, and only then does tick() refresh the status. Calling tick() directly
        // needs no message loop.
        send.processBlock (b, midi);
        VoiceBus reader (prefix);
        reader.open (0);
        float sink[4];
        reader.read (sink, 4);
        VoiceSendEditor editor (send);
        editor.tick();
        EXPECT_EQ (editor.getStatusText(), "Connected  -  48000 Hz");
        juce::Image image (juce::Image::RGB, editor.getWidth(), editor.getHeight(), true);
        {
            // The inner scope ends the Graphics object before the image is read, so all drawing
            // has reached the pixels.
            juce::Graphics g (image);
            editor.paintEntireComponent (g, true);
        }
        SharedMemorySegment::unlink (VoiceBus::segmentName (prefix, 0));
        return image.getClippedImage (editor.getStatusBounds());
    }

    // Pixels of the two pictures that differ clearly in some channel.
    int differingPixels (const juce::Image& a, const juce::Image& b)
    {
        // The loops follow the size of a. Beyond the edge of b, getPixelAt gives transparent
        // black, so a smaller b is still compared without reading outside it. A channel of 200
        // against 160 counts as equal, 200 against 159 as different.
        int n = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                n += (std::abs (p.getRed() - q.getRed()) > 40 || std::abs (p.getGreen() - q.getGreen()) > 40
                      || std::abs (p.getBlue() - q.getBlue()) > 40)
                         ? 1
                         : 0;
            }
        return n;
    }

    TEST (SendWindow, HostedBundleSaysConnectedWhileAReaderListens)
    {
        // A VST3 bundle keeps its binary in Contents and a platform folder, as in
        // Name.vst3/Contents/x86_64-linux/Name.so, so three steps up from the binary lead to the
        // bundle itself.
        const auto bundle = juce::File (QUILLOTONE_AUDIOSEND_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundle.getFullPathName());
        ASSERT_EQ (found.size(), 1);
        juce::String error;
        auto instance = format.createInstanceFromDescription (*found[0], 48000.0, 512, error);
        ASSERT_NE (instance, nullptr) << error;
        instance->prepareToPlay (48000.0, 512);
        // Declared after the instance it refers to, so it is destroyed first, also when an ASSERT
        // leaves the test early.
        ListeningHost host (*instance);

        const auto reference = referenceConnectedStrip();

        const char* title = "Quillotone Audio Send window test";
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        juce::DocumentWindow window (title, juce::Colours::black, 0, true);
        window.setUsingNativeTitleBar (true);
        // The window does not own the editor, which stays with the unique_ptr; the true makes the
        // window take its size from the editor.
        window.setContentNonOwned (editor.get(), true);
        window.setTopLeftPosition (60, 60);
        window.setVisible (true);

        testenv::X11Session x11;
        ASSERT_TRUE (x11.isOpen());
        // The wait happens on the message thread, so the lambda pumps messages to let the window
        // appear meanwhile.
        const auto xWindow = x11.waitForWindow (title, ::getpid(), 10000, [] { testenv::pumpFor (20); });
        ASSERT_NE (xWindow, 0u);
        x11.raise (xWindow);
        window.toFront (true);
        EXPECT_EQ (editor->getWidth(), 320);
        EXPECT_EQ (editor->getHeight(), 200);

        // Where the Send's status strip is on screen: the editor's place in the window, then the
        // strip's place in the editor (its default layout).
        const auto windowOnScreen = x11.screenBounds (xWindow);
        // With the window at (60, 60) and the editor at (64, 90), the editor starts at (4, 30) in
        // the capture, and the strip at (20, 152) is cut out at (24, 182).
        const auto editorInWindow = editor->getScreenPosition() - windowOnScreen.getPosition();
        const juce::Rectangle<int> strip (20, 152, 280, 28);
        juce::Image shot, stripNow;
        const bool connected = testenv::pumpUntil (
            [&]
            {
                // Both pictures live outside the lambda, so the last capture remains for the saved
                // files, the failure message and the count of green pixels. A strip clipped at the
                // edge of the capture fails the size test before any pixels are compared.
                shot = x11.capture (xWindow);
                stripNow = shot.getClippedImage (strip.translated (editorInWindow.x, editorInWindow.y));
                return stripNow.getWidth() == reference.getWidth() && stripNow.getHeight() == reference.getHeight()
                       && differingPixels (stripNow, reference) < 20;
            },
            20000);
        // Saved ahead of the assertion, so a failed run leaves its pictures too.
        testenv::X11Session::savePng (shot, snapshotFolder().getChildFile ("hosted-window.png"));
        testenv::X11Session::savePng (reference, snapshotFolder().getChildFile ("hosted-reference-strip.png"));
        ASSERT_TRUE (connected) << "the status never read \"Connected  -  48000 Hz\"; "
                                << differingPixels (stripNow, reference) << " pixels differ";

        int green = 0;
        for (int y = 0; y < stripNow.getHeight(); ++y)
            for (int x = 0; x < stripNow.getWidth(); ++x)
            {
                // A colour of (60, 180, 90) counts; white does not, as its green fails to exceed
                // red by more than 60.
                const auto c = stripNow.getPixelAt (x, y);
                green += (c.getGreen() > 120 && c.getGreen() > c.getRed() + 60 && c.getGreen() > c.getBlue() + 40) ? 1 : 0;
            }
        EXPECT_GT (green, 30) << "the status is drawn in green";

        // The window lets go of the editor before it is deleted, and the editor goes before the
        // plugin instance it belongs to.
        window.clearContentComponent();
        editor.reset();
        instance->releaseResources();
    }
} // namespace
