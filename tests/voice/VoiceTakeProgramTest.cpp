// A microphone take in the real standalone program: a private JACK server with the dummy driver
// gives the program one input, the mic, record and play buttons are clicked through X11, and a few
// seconds later the take's WAV lies in the recordings folder and the "Take saved: " toast shows.
// Where to click comes from an in-process editor of the same size.

#include "editor/FakeWindowing.h"
#include "audiofiles/SafeAudioFormats.h"
#include "pianoroll/StandaloneRig.h"
#include "settings/AppSettings.h"
#include "support/JackServer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <unistd.h>

using namespace standalone;

namespace
{
    int clearlyChangedPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        int count = 0;
        area = area.getIntersection (a.getBounds()).getIntersection (b.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                count += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen())
                             + std::abs (p.getBlue() - q.getBlue())
                         > 60;
            }
        return count;
    }
} // namespace

TEST (VoiceTakeProgram, ATakeFromAJackInputIsSavedWhileTheTransportRecords)
{
    if (!testenv::JackDummyServer::available())
        GTEST_SKIP() << "needs jackd2 (scripts/install-deps)";
    const auto folder = juce::File (juce::String (testenv::makeTempSubfolder ("voice-take-program").string()));

    // The program gets one input from the server's dummy driver.
    testenv::JackDummyServer jack (folder, "take");
    ASSERT_TRUE (jack.waitUntilRunning (pump)) << jack.logText();

    auto& settings = testInterfaceSettings();
    ASSERT_TRUE (settings.save());
    testenv::JackDummyServer::writeProgramAudioSetup (settingsFile());
    const auto recordings = AppSettings::getDocumentsFolder().getChildFile ("Quillotone Recordings");

    RunningProgram run ("voice-take-program-run");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    auto& x11 = run.x11;

    StandaloneMirror mirror;
    auto& editor = mirror.editor;
    const ScreenMap screen (editor, run.bounds);
    const auto& place = editor.getHeaderPlacement();
    // Each click handled by the program before the next input.
    auto clickAt = [&] (juce::Rectangle<int> r) { EXPECT_TRUE (run.clickAt (screen.contentOrigin + r.getCentre())); };

    clickAt (place.mic);    // voice input and listening on; the voice settings window opens
    // With no window manager the program's own window is raised over the settings window, so
    // the roll's toast is seen.
    ASSERT_NE (x11.waitForWindow ("Voice / Input Settings", run.program->processId(), testenv::waitCeilingMs,
                                 [&] { standalone::pumpWaking (x11, run.window, 50); }),
               0u);
    EXPECT_TRUE (run.handled());
    x11.raise (run.window);
    clickAt (place.record); // record armed
    // The dummy driver delivers audio in real time, so the take can hold no more than the time
    // from this click until the stop was handled.
    const auto playClicked = juce::Time::getMillisecondCounterHiRes();
    clickAt (place.play);   // the transport runs: the take starts on the next tick
    // The take grows on disk as the server delivers audio: wait until it holds two seconds (the
    // dummy driver runs at 44.1 kHz; the program writes 24-bit mono after a 44-byte header).
    constexpr juce::int64 twoSecondsOnDisk = 44 + 2 * 44100 * 3;
    ASSERT_TRUE (testenv::waitFor ([&] {
        const auto files = recordings.findChildFiles (juce::File::findFiles, false, "take_*.wav");
        return files.size() == 1 && files[0].getSize() >= twoSecondsOnDisk;
    }, [] { pump (20); })) << "the take grew to two seconds; " << run.log.loadFileAsString();
    const auto recording = x11.capture (run.window);
    testenv::X11Session::savePng (recording, folder.getChildFile ("take-recording.png"));
    clickAt (place.play); // stopped: the take ends and is saved
    const double secondsUntilStopped = (juce::Time::getMillisecondCounterHiRes() - playClicked) / 1000.0;
    // The take file once it is written and closed: its header names the take's length.
    juce::AudioFormatManager readable;
    quillotone::registerSafeFormats (readable);
    EXPECT_TRUE (testenv::waitFor ([&] {
        const auto files = recordings.findChildFiles (juce::File::findFiles, false, "take_*.wav");
        if (files.size() != 1)
            return false;
        std::unique_ptr<juce::AudioFormatReader> r (readable.createReaderFor (files[0]));
        return r != nullptr && r->lengthInSamples > 0;
    }, [] { pump (20); })) << "the take saved";

    const auto takes = recordings.findChildFiles (juce::File::findFiles, false, "take_*.wav");
    ASSERT_EQ (takes.size(), 1) << run.log.loadFileAsString();
    juce::AudioFormatManager formats;
    quillotone::registerSafeFormats (formats);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (takes[0]));
    ASSERT_NE (reader, nullptr);
    const double seconds = (double)reader->lengthInSamples / reader->sampleRate;
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    // The take holds at least the two seconds seen on disk, and no more than ran before the stop.
    EXPECT_GE (seconds, 2.0) << "the two seconds the take held before the stop";
    EXPECT_LE (seconds, secondsUntilStopped + 0.1) << "the take ended with the stop";

    // The toast over the roll, where an editor of this size shows it.
    editor.showVoiceStrip (true); // the mic opened the voice controls there too
    editor.showToast ("Take saved: " + takes[0].getFileName(), "Analyzing spectrogram at beat 0.00...");
    const auto toastArea = editor.getToast().getBounds() + screen.contentOrigin - run.bounds.getPosition();
    const auto saved = run.captureUntil ([&] (const juce::Image& img) { return clearlyChangedPixels (recording, img, toastArea) > 200; });
    testenv::X11Session::savePng (saved, folder.getChildFile ("take-saved.png"));
    EXPECT_GT (clearlyChangedPixels (recording, saved, toastArea), 200) << "the toast appeared";

    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
}
