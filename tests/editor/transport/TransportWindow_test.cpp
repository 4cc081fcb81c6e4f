// Play, record and stop through a real window: the processor and its editor on the test display, a
// thread that calls processBlock as a host would (in real time, with the notes and a controller a
// player sends), and X11 clicks on the header's Play button. Two screenshots show the playhead
// moving at the tempo; the recorded notes and the controller's lane points end up in the sketch
// the processor saves.
#include "editor/QuillotoneAudioProcessorEditor.h"
#include "processor/QuillotoneAudioProcessor.h"

#include "support/WaitFor.h"
#include "support/X11Window.h"

#include <gtest/gtest.h>

#include <cmath>

#include <chrono>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace
{
    void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    // The editor in a titled desktop window near the screen's corner, as a host would show it.
    std::unique_ptr<juce::DocumentWindow> showInWindow (juce::Component& editor, const char* title)
    {
        auto window = std::make_unique<juce::DocumentWindow> (title, juce::Colours::black, 0, true);
        window->setUsingNativeTitleBar (true);
        window->setContentNonOwned (&editor, true);
        window->setTopLeftPosition (20, 20);
        window->setVisible (true);
        return window;
    }

    // processBlock on its own thread every 512 samples at 48 kHz, with whatever MIDI was queued.
    class RealTimeHost
    {
    public:
        explicit RealTimeHost (QuillotoneAudioProcessor& p) : processor (p)
        {
            processor.prepareToPlay (48000.0, 512);
            thread = std::thread ([this] { run(); });
        }
        ~RealTimeHost()
        {
            running = false;
            thread.join();
        }
        void send (const juce::MidiMessage& m)
        {
            const std::lock_guard<std::mutex> lock (queueLock);
            queued.push_back (m);
        }

    private:
        void run()
        {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            midi.ensureSize (4096);
            auto next = std::chrono::steady_clock::now();
            while (running)
            {
                {
                    const std::lock_guard<std::mutex> lock (queueLock);
                    for (const auto& m : queued)
                        midi.addEvent (m, 0);
                    queued.clear();
                }
                buffer.clear();
                processor.processBlock (buffer, midi);
                midi.clear();
                next += std::chrono::microseconds (10667);
                std::this_thread::sleep_until (next);
            }
        }

        QuillotoneAudioProcessor& processor;
        std::atomic<bool> running{true};
        std::mutex queueLock;
        std::vector<juce::MidiMessage> queued;
        std::thread thread;
    };

    // The x (in the image) of the roll's playhead line (amber, the sketch's playhead colour) along
    // one row of the note area, or -1.
    int findPlayhead (const juce::Image& image, int y, int fromX)
    {
        for (int x = fromX; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (c.getRed() > 200 && c.getGreen() > 120 && c.getGreen() < 215 && c.getBlue() < 90)
                return x;
        }
        return -1;
    }
} // namespace

// The take's first note makes the empty sketch one bar long; the take still runs on past that bar
// (no wrap splits its second note).
TEST (TransportWindow, PlayMovesThePlayheadAtTheTempoAndARecordedTakeReachesTheSavedSketch)
{
    QuillotoneAudioProcessor processor;
    processor.getSketchSettings().tempoBpm = 120.0;
    processor.applySketchSettings();
    const int lane = processor.getLiveSequence().addCCLane (11, "Expression", 0);
    processor.getTriggerBlock().record.mpeRecord.store (false);
    RealTimeHost host (processor);

    const char* title = "Quillotone transport window test";
    auto editor = std::make_unique<QuillotoneAudioProcessorEditor> (processor);
    auto window = showInWindow (*editor, title);

    testenv::X11Session x11;
    ASSERT_TRUE (x11.isOpen());
    const auto xWindow = x11.waitForWindow (title, ::getpid(), 5000, [] { pump (20); });
    ASSERT_NE (xWindow, 0u);
    x11.raise (xWindow);
    window->toFront (true);
    pump (800);

    auto& roll = editor->getPianoRoll();
    roll.getState().ccLanesArmed[lane] = true; // the lane's REC switch
    const auto screenOf = [&] (juce::Component& c, juce::Point<int> local) { return c.localPointToGlobal (local); };
    const auto clickPlay = [&]
    {
        juce::Component* button = nullptr;
        for (auto* child : editor->getChildren())
            if (dynamic_cast<PlayButton*> (child) != nullptr)
                button = child;
        ASSERT_NE (button, nullptr);
        x11.movePointer (screenOf (*button, button->getLocalBounds().getCentre()));
        pump (100);
        x11.click();
        pump (300);
    };

    clickPlay();
    ASSERT_TRUE (processor.isInternalTransportPlaying()) << "the Play button plays";
    pump (400);

    // Two pictures a quarter second apart: the line moved by the beats the transport moved, at the
    // roll's scale (0.5 beat at 120 BPM).
    const auto windowBounds = x11.screenBounds (xWindow);
    const auto rollTopLeft = roll.localPointToGlobal (juce::Point<int> (0, 0)) - windowBounds.getPosition();
    const int scanY = rollTopLeft.y + roll.getHeight() / 2;
    const int fromX = rollTopLeft.x + roll.getView().keyColumnWidth + 2;
    const auto first = x11.capture (xWindow);
    const double firstBeat = roll.getState().externalPlayheadBeat;
    const double firstMs = juce::Time::getMillisecondCounterHiRes();
    pump (250);
    const auto second = x11.capture (xWindow);
    const double secondBeat = roll.getState().externalPlayheadBeat;
    // The beats the transport should have moved in the time that really passed between the
    // readings (a loaded machine stretches the quarter second).
    const double expectedBeats = (juce::Time::getMillisecondCounterHiRes() - firstMs) / 1000.0 * 2.0;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    testenv::X11Session::savePng (first, folder.getChildFile ("transport-playing-1.png"));
    testenv::X11Session::savePng (second, folder.getChildFile ("transport-playing-2.png"));
    const int x1 = findPlayhead (first, scanY, fromX), x2 = findPlayhead (second, scanY, fromX);
    ASSERT_GE (x1, 0);
    ASSERT_GT (x2, x1) << "the playhead moved right";
    EXPECT_NEAR (secondBeat - firstBeat, expectedBeats, 0.2) << "the time between the readings at 120 BPM";
    const double pixelsPerBeat = roll.getView().getPixelsPerBeat();
    EXPECT_NEAR ((x2 - x1) / pixelsPerBeat, secondBeat - firstBeat, 4.0 / pixelsPerBeat + 0.02);

    // A take while it plays: two notes and a controller moving.
    editor->getTransport().setRecordArmed (true);
    pump (200);
    host.send (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100));
    pump (150);
    for (int v : {20, 50, 80, 110})
    {
        host.send (juce::MidiMessage::controllerEvent (1, 11, v));
        pump (60);
    }
    host.send (juce::MidiMessage::noteOff (1, 60));
    host.send (juce::MidiMessage::noteOn (1, 64, (juce::uint8)90));
    pump (200);
    host.send (juce::MidiMessage::noteOff (1, 64));
    pump (300);

    const int undoBefore = processor.getLiveSequence().getUndoDepth();
    clickPlay();
    EXPECT_FALSE (processor.isInternalTransportPlaying()) << "Play again stops";
    pump (400);
    EXPECT_DOUBLE_EQ (roll.getPlayheadBeat(), roll.getState().playMarkerBeat) << "back at the marker";
    const auto stopped = x11.capture (xWindow);
    testenv::X11Session::savePng (stopped, folder.getChildFile ("transport-stopped.png"));
    EXPECT_LT (findPlayhead (stopped, scanY, rollTopLeft.x + (int)roll.getView().beatToX (0.3)), 0)
        << "no playhead line past the marker";

    auto notes = processor.getLiveSequence().getNotes();
    std::sort (notes.begin(), notes.end(), [] (const auto& a, const auto& b) { return a.startBeat < b.startBeat; });
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_EQ (notes[0].noteNumber, 60);
    EXPECT_EQ (notes[1].noteNumber, 64);
    const auto points = processor.getLiveSequence().findCCLane (lane)->points;
    EXPECT_GE (points.size(), 2u) << "the controller's take, reduced";
    EXPECT_LE (undoBefore, processor.getLiveSequence().getUndoDepth());

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    QuillotoneAudioProcessor reloaded;
    reloaded.setStateInformation (saved.getData(), (int)saved.getSize());
    EXPECT_EQ (reloaded.getLiveSequence().getNoteCount(), 2) << "the take is in the saved sketch";
    EXPECT_EQ (reloaded.getLiveSequence().findCCLane (lane)->points.size(), points.size());

    window->clearContentComponent();
    window.reset();
    editor.reset();
}

// The editor's own loop drives the roll: with following on, the internal transport playing moves
// the view to centre the playhead, and the window shows it.
TEST (TransportWindow, FollowingThePlayingTransportCentresTheEditorsViewOnThePlayhead)
{
    QuillotoneAudioProcessor processor;
    // The sketch reaches past where the playhead runs: the editor's tick wraps the transport at the
    // sketch's end (an empty sketch ends after 16 beats), whatever wrap range was set before.
    processor.getLiveSequence().addNote (60, 60.0, 1.0);
    RealTimeHost host (processor);
    const char* title = "Quillotone follow window test";
    auto editor = std::make_unique<QuillotoneAudioProcessorEditor> (processor);
    auto window = showInWindow (*editor, title);

    testenv::X11Session x11;
    ASSERT_TRUE (x11.isOpen());
    const auto xWindow = x11.waitForWindow (title, ::getpid(), 5000, [] { pump (20); });
    ASSERT_NE (xWindow, 0u);
    x11.raise (xWindow);
    pump (600);

    auto& roll = editor->getPianoRoll();
    roll.setFollowMode (1); // what the header's Follow toggle sets
    const float start = roll.getView().scrollX;
    const auto before = x11.capture (xWindow);
    processor.setInternalPosition (40.0);
    processor.startInternalTransport();
    // The first change of the view may be the window's own settling: the wait is for the view
    // centred on the running playhead.
    const auto centreNow = [&] { return roll.getView().scrollX + roll.getView().getVisibleBeats() * 0.5f; };
    testenv::waitFor ([&] { return std::abs (centreNow() - (float) roll.getPlayheadBeat()) < 2.0f; }, [] { pump (20); });
    const float moved = roll.getView().scrollX;
    const float centre = centreNow();
    const auto playhead = (float) roll.getPlayheadBeat();
    const auto windowBounds = x11.screenBounds (xWindow);
    const auto rollTopLeft = roll.localPointToGlobal (juce::Point<int> (0, 0)) - windowBounds.getPosition();
    // The ruler's pixels that differ from the picture before, once the moved view is drawn.
    const auto rulerChanged = [&] (const juce::Image& after)
    {
        int changed = 0;
        for (int y = rollTopLeft.y; y < rollTopLeft.y + roll.getView().noteAreaTop + 40; y += 2)
            for (int x = rollTopLeft.x + roll.getView().keyColumnWidth; x < std::min (before.getWidth(), after.getWidth()); x += 3)
                changed += before.getPixelAt (x, y) != after.getPixelAt (x, y) ? 1 : 0;
        return changed;
    };
    juce::Image after;
    testenv::waitFor ([&] { return (after = x11.capture (xWindow)).isValid() && rulerChanged (after) > 100; }, [] { pump (20); });
    processor.stopInternalTransport();
    testenv::X11Session::savePng (after, juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("following.png"));

    EXPECT_NE (moved, start) << "the view moved";
    // Centred on the playhead.
    EXPECT_NEAR (centre, playhead, 2.0f);
    ASSERT_TRUE (before.isValid() && after.isValid());
    EXPECT_GT (rulerChanged (after), 100) << "the ruler's numbers moved on screen";

    window->clearContentComponent();
    window.reset();
    editor.reset();
}
