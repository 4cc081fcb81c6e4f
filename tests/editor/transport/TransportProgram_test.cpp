// Play and stop in the real standalone program: a private JACK server with the dummy driver drives
// its audio (so its own transport runs), X11 clicks on the header's Play button, and screenshots of
// the program's window show the playhead moving at the tempo, at the roll's scale, then resting at
// the marker once stopped. Where to click and look comes from an in-process editor of the same size.

#include "audiodevices/AudioDeviceTypes.h"
#include "editor/FakeWindowing.h"
#include "pianoroll/StandaloneRig.h"
#include "settings/AppSettings.h"
#include "support/JackServer.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace standalone;

namespace
{
    // The x (in the image) of the first playhead-coloured column (amber, the sketch's playhead
    // colour) along one row from fromX, or -1.
    int findPlayhead (const juce::Image& image, int y, int fromX, int toX)
    {
        for (int x = std::max (0, fromX); x < std::min (toX, image.getWidth()); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (c.getRed() > 200 && c.getGreen() > 120 && c.getGreen() < 215 && c.getBlue() < 90)
                return x;
        }
        return -1;
    }

    // A client of the test's own on the JACK server, counting the frames the server's clock has
    // run: the program's audio blocks come on the same clock, so its transport, were it running,
    // would have moved with them.
    struct ServerClock : juce::AudioIODeviceCallback
    {
        quillotone::AudioDevices manager;
        std::atomic<std::int64_t> frames{0};

        bool open()
        {
            manager.initialise (0, 2, nullptr, false);
            manager.setCurrentAudioDeviceType ("JACK", true);
            auto* type = manager.getCurrentDeviceTypeObject();
            if (type == nullptr)
                return false;
            type->scanForDevices();
            auto setup = manager.getAudioDeviceSetup();
            setup.outputDeviceName = "system";
            setup.inputDeviceName = {};
            setup.useDefaultOutputChannels = true;
            if (manager.setAudioDeviceSetup (setup, true).isNotEmpty() || manager.getCurrentAudioDevice() == nullptr)
                return false;
            manager.addAudioCallback (this);
            return true;
        }
        ~ServerClock() override { manager.removeAudioCallback (this); }

        void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs, int numSamples,
                                               const juce::AudioIODeviceCallbackContext&) override
        {
            for (int ch = 0; ch < numOutputs; ++ch)
                if (outputs[ch] != nullptr)
                    juce::FloatVectorOperations::clear (outputs[ch], numSamples);
            frames.fetch_add (numSamples);
        }
        void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
        void audioDeviceStopped() override {}
    };
} // namespace

TEST (TransportProgram, PlayMovesThePlayheadAtTheTempoAndStopReturnsItToTheMarker)
{
    if (!testenv::JackDummyServer::available())
        GTEST_SKIP() << "needs jackd2 (scripts/install-deps)";
    const auto folder = juce::File (juce::String (testenv::makeTempSubfolder ("transport-program").string()));
    testenv::JackDummyServer jack (folder, "transport", 0, 2);
    ASSERT_TRUE (jack.waitUntilRunning (pump)) << jack.logText();

    auto& settings = testInterfaceSettings();
    ASSERT_TRUE (settings.save());
    testenv::JackDummyServer::writeProgramAudioSetup (settingsFile(), 0);

    RunningProgram run ("transport-program-run");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    auto& x11 = run.x11;

    StandaloneMirror mirror;
    auto& editor = mirror.editor;
    auto& processor = mirror.processor;
    const ScreenMap screen (editor, run.bounds);
    auto& roll = editor.getPianoRoll();
    const auto& view = roll.getView();
    const auto inWindow = [&] (juce::Point<int> screenPoint) { return screenPoint - run.bounds.getPosition(); };
    // A row clear of the status bar, which lies over the lowest rows.
    const int scanY = inWindow (screen.at (0.0, 72)).y;
    const int fromX = inWindow (screen.atX ((float) view.keyColumnWidth + 2.0f, 72)).x;
    const int toX = inWindow (screen.atX ((float) roll.getWidth() - 4.0f, 72)).x;
    const double pixelsPerBeat = view.getPixelsPerBeat();
    const double tempo = processor.getSketchSettings().tempoBpm;

    const auto clickPlay = [&] { return run.clickAt (screen.contentOrigin + editor.getHeaderPlacement().play.getCentre()); };
    const auto resting = x11.capture (run.window);
    EXPECT_LT (findPlayhead (resting, scanY, fromX, toX), 0) << "no playhead line before playing";

    // The server's own clock: a loaded machine's dummy driver runs behind real time, and the
    // program's transport follows the server, not the wall clock.
    ServerClock clock;
    ASSERT_TRUE (clock.open()) << jack.logText();
    const double tPlay = juce::Time::getMillisecondCounterHiRes();
    const std::int64_t fPlay = clock.frames.load();
    ASSERT_TRUE (clickPlay());
    // The playhead shows once the transport runs; then a picture once it has moved half a beat on.
    // Each picture's times are taken as it is read from the screen.
    const auto playheadIn = [&] (const juce::Image& shot) { return findPlayhead (shot, scanY, fromX, toX); };
    double t1 = 0.0, t2 = 0.0;
    std::int64_t f1 = 0, f2 = 0;
    const auto first = run.captureUntil ([&] (const juce::Image& shot) {
        t1 = juce::Time::getMillisecondCounterHiRes();
        f1 = clock.frames.load();
        return playheadIn (shot) >= 0;
    });
    const int x1 = playheadIn (first);
    ASSERT_GE (x1, 0) << "the playhead appeared after Play\n" << run.log.loadFileAsString();
    const auto second = run.captureUntil ([&] (const juce::Image& shot) {
        t2 = juce::Time::getMillisecondCounterHiRes();
        f2 = clock.frames.load();
        return playheadIn (shot) >= x1 + (int) (pixelsPerBeat * 0.5);
    });
    const int x2 = playheadIn (second);
    testenv::X11Session::savePng (first, folder.getChildFile ("playing-1.png"));
    testenv::X11Session::savePng (second, folder.getChildFile ("playing-2.png"));
    ASSERT_GT (x2, x1) << "the playhead moved right";
    // The beats the tempo gives for the server's time between the pictures, at the roll's pixels
    // per beat: the playhead moves at least half of them.
    const double serverBeats = (double) (f2 - f1) / 44100.0 * tempo / 60.0;
    const double movedBeats = (x2 - x1) / pixelsPerBeat;
    const double slack = 4.0 / pixelsPerBeat + 1024.0 / 44100.0 * tempo / 60.0; // pixels and a block or two
    EXPECT_GT (movedBeats, serverBeats * 0.5 - slack) << "moved " << movedBeats << " beats in " << (f2 - f1) << " server frames";
    // Never ahead of the tempo: a picture shows the playhead where it stood when its frame was
    // painted, which on a slow machine can be well before the picture is read, so the time between
    // two pictures can undercount the way between them; the time since Play cannot. The playhead
    // starts at the marker, beat 0.
    const double beatsOn = (x2 - inWindow (screen.at (0.0, 72)).x) / pixelsPerBeat;
    const double serverBeatsSincePlay = (double) (f2 - fPlay) / 44100.0 * tempo / 60.0;
    const double wallBeatsSincePlay = (t2 - tPlay) / 1000.0 * tempo / 60.0;
    EXPECT_LT (beatsOn, serverBeatsSincePlay * 1.3 + slack) << "at " << beatsOn << " beats " << (f2 - fPlay) << " server frames after Play";
    EXPECT_LT (beatsOn, wallBeatsSincePlay * 1.3 + slack) << "at " << beatsOn << " beats " << (t2 - tPlay) << " ms after Play";

    ASSERT_TRUE (clickPlay());
    // Stopped: no line runs on past the marker (at beat 0).
    const int pastMarker = inWindow (screen.at (0.5, 72)).x;
    const auto rests = [&] (const juce::Image& shot) { return findPlayhead (shot, scanY, pastMarker, toX) < 0; };
    const auto stopped = run.captureUntil (rests);
    testenv::X11Session::savePng (stopped, folder.getChildFile ("stopped.png"));
    EXPECT_TRUE (rests (stopped)) << "the playhead returned to the marker";
    // And it stays there while the server's clock runs on a beat, the time a running transport
    // would have taken the line well past the marker, and the program has handled input since.
    const auto stoppedAt = clock.frames.load();
    const auto beatFrames = (std::int64_t) (44100.0 * 60.0 / tempo);
    ASSERT_TRUE (testenv::waitFor ([&] { return clock.frames.load() >= stoppedAt + beatFrames; }, [] { pump (10); }));
    ASSERT_TRUE (run.moveTo (screen.contentOrigin + editor.getHeaderPlacement().play.getCentre() + juce::Point<int> (0, 1)));
    const auto later = x11.capture (run.window);
    testenv::X11Session::savePng (later, folder.getChildFile ("stopped-later.png"));
    EXPECT_TRUE (rests (later));

    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
}
