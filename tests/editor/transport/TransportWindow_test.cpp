// Play, record and stop through a real window: the processor and its editor on the test display, a
// thread that calls processBlock as a host would (in real time, with the notes and a controller a
// player sends), and X11 clicks on the header's Play button. Two screenshots show the playhead
// moving at the tempo; the recorded notes and the controller's lane points end up in the sketch
// the processor saves.
#include "editor/QuillotoneAudioProcessorEditor.h"
#include "processor/QuillotoneAudioProcessor.h"

#include "support/ShownWindow.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <cmath>

#include <chrono>
#include <mutex>
#include <thread>

namespace
{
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
        // Blocks processed so far; a message sent before reading this is in the next one's MIDI.
        int blocksDone() const noexcept { return blocks.load(); }
        // The beats one block lasts at 120 BPM.
        static constexpr double blockBeatsAt120 = 512.0 / 48000.0 * 2.0;
        // Held, the host processes no blocks: the transport stays where it is, still playing, as a
        // host that has stalled. A block under way when the hold comes ends before this returns.
        void hold (bool held)
        {
            holding = held;
            while (held && !idle.load())
                std::this_thread::yield();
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
                if (holding)
                {
                    idle = true;
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                    next = std::chrono::steady_clock::now();
                    continue;
                }
                idle = false;
                {
                    const std::lock_guard<std::mutex> lock (queueLock);
                    for (const auto& m : queued)
                        midi.addEvent (m, 0);
                    queued.clear();
                }
                buffer.clear();
                processor.processBlock (buffer, midi);
                midi.clear();
                ++blocks;
                next += std::chrono::microseconds (10667);
                std::this_thread::sleep_until (next);
            }
        }

        QuillotoneAudioProcessor& processor;
        std::atomic<bool> running{true};
        std::atomic<int> blocks{0};
        std::atomic<bool> holding{false}, idle{false};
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

    auto editor = std::make_unique<QuillotoneAudioProcessorEditor> (processor);
    testenv::ShownWindow shown (*editor, "Quillotone transport window test");
    ASSERT_TRUE (shown.isReady());

    auto& roll = editor->getPianoRoll();
    roll.getState().ccLanesArmed[lane] = true; // the lane's REC switch
    const auto clickPlay = [&]
    {
        juce::Component* button = nullptr;
        for (auto* child : editor->getChildren())
            if (dynamic_cast<PlayButton*> (child) != nullptr)
                button = child;
        ASSERT_NE (button, nullptr);
        ASSERT_TRUE (shown.clickAt (button->localPointToGlobal (button->getLocalBounds().getCentre())));
    };
    // The transport moved on by this many beats from where it is now (blocks really processed).
    const auto waitBeats = [&] (double beats)
    {
        const double from = processor.getInternalPosition();
        return shown.waitFor ([&] { return processor.getInternalPosition() >= from + beats; });
    };

    clickPlay();
    ASSERT_TRUE (shown.waitFor ([&] { return processor.isInternalTransportPlaying(); })) << "the Play button plays";

    const auto windowBounds = shown.x11.screenBounds (shown.xWindow);
    const auto rollTopLeft = roll.localPointToGlobal (juce::Point<int> (0, 0)) - windowBounds.getPosition();
    const int scanY = rollTopLeft.y + roll.getHeight() / 2;
    const int fromX = rollTopLeft.x + roll.getView().keyColumnWidth + 2;
    // A picture with the drawn playhead's beat before and after it: the line painted lies between.
    struct Shot
    {
        juce::Image image;
        double beatBefore = 0.0, beatAfter = 0.0;
        int x = -1;
    };
    const auto shoot = [&]
    {
        Shot shot;
        shot.beatBefore = roll.getState().externalPlayheadBeat;
        shot.image = shown.capture();
        shot.beatAfter = roll.getState().externalPlayheadBeat;
        shot.x = findPlayhead (shot.image, scanY, fromX);
        return shot;
    };
    Shot first;
    ASSERT_TRUE (shown.waitFor ([&] { return (first = shoot()).x >= 0; })) << "the playhead shows once it plays";
    const int firstBlocks = host.blocksDone();
    const double firstPosition = processor.getInternalPosition();
    ASSERT_TRUE (waitBeats (1.0));
    // The beats the transport should have moved in the audio the host really processed between the
    // readings: a host's time is its samples, and a slow build or a loaded machine processes fewer
    // of them than the wall clock would allow. A block may end between the two readings of a pair.
    const double movedBeats = processor.getInternalPosition() - firstPosition;
    const double expectedBeats = (host.blocksDone() - firstBlocks) * RealTimeHost::blockBeatsAt120;
    const auto second = shoot();
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    testenv::X11Session::savePng (first.image, folder.getChildFile ("transport-playing-1.png"));
    testenv::X11Session::savePng (second.image, folder.getChildFile ("transport-playing-2.png"));
    ASSERT_GT (second.x, first.x) << "the playhead moved right";
    EXPECT_NEAR (movedBeats, expectedBeats, 2.5 * RealTimeHost::blockBeatsAt120) << "the audio between the readings at 120 BPM";
    // Each line where the roll puts the beat it showed, at the roll's scale.
    for (const Shot* shot : std::initializer_list<const Shot*> {&first, &second})
    {
        const auto xOf = [&] (double beat) { return rollTopLeft.x + roll.getView().beatToX (beat); };
        EXPECT_GE ((float) shot->x, xOf (shot->beatBefore) - 4.0f) << shot->beatBefore;
        EXPECT_LE ((float) shot->x, xOf (shot->beatAfter) + 4.0f) << shot->beatAfter;
    }

    // A take while it plays: two notes and a controller moving, each step a little later in the
    // transport than the one before.
    editor->getTransport().setRecordArmed (true);
    ASSERT_TRUE (shown.waitFor ([&] { return processor.isMidiRecordArmed(); }));
    host.send (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100));
    ASSERT_TRUE (waitBeats (0.3));
    for (int v : {20, 50, 80, 110})
    {
        host.send (juce::MidiMessage::controllerEvent (1, 11, v));
        ASSERT_TRUE (waitBeats (0.12));
    }
    host.send (juce::MidiMessage::noteOff (1, 60));
    host.send (juce::MidiMessage::noteOn (1, 64, (juce::uint8)90));
    ASSERT_TRUE (waitBeats (0.4));
    host.send (juce::MidiMessage::noteOff (1, 64));
    ASSERT_TRUE (waitBeats (0.2));
    // Both notes drained into the sketch by the editor's loop before the stop.
    ASSERT_TRUE (shown.waitFor ([&] { return processor.getLiveSequence().getNoteCount() >= 2; }))
        << processor.getLiveSequence().getNoteCount();

    const int undoBefore = processor.getLiveSequence().getUndoDepth();
    clickPlay();
    EXPECT_TRUE (shown.waitFor ([&] { return !processor.isInternalTransportPlaying(); })) << "Play again stops";
    EXPECT_TRUE (shown.waitFor ([&] { return roll.getPlayheadBeat() == roll.getState().playMarkerBeat; }))
        << "back at the marker: " << roll.getPlayheadBeat();
    const int pastMarker = rollTopLeft.x + (int)roll.getView().beatToX (0.3);
    const auto stopped = shown.captureUntil ([&] (const juce::Image& shot) { return findPlayhead (shot, scanY, pastMarker) < 0; });
    testenv::X11Session::savePng (stopped, folder.getChildFile ("transport-stopped.png"));
    EXPECT_LT (findPlayhead (stopped, scanY, pastMarker), 0) << "no playhead line past the marker";

    auto notes = processor.getLiveSequence().getNotes();
    std::sort (notes.begin(), notes.end(), [] (const auto& a, const auto& b) { return a.startBeat < b.startBeat; });
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_EQ (notes[0].noteNumber, 60);
    EXPECT_EQ (notes[1].noteNumber, 64);
    // The controller's take is reduced at its end, which the stop brings.
    ASSERT_TRUE (shown.waitFor ([&] { return !editor->getTransport().getDrain().isCcTakeActive(); }));
    const auto points = processor.getLiveSequence().findCCLane (lane)->points;
    EXPECT_GE (points.size(), 2u) << "the controller's take, reduced";
    EXPECT_LE (undoBefore, processor.getLiveSequence().getUndoDepth());

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    QuillotoneAudioProcessor reloaded;
    reloaded.setStateInformation (saved.getData(), (int)saved.getSize());
    EXPECT_EQ (reloaded.getLiveSequence().getNoteCount(), 2) << "the take is in the saved sketch";
    EXPECT_EQ (reloaded.getLiveSequence().findCCLane (lane)->points.size(), points.size());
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
    auto editor = std::make_unique<QuillotoneAudioProcessorEditor> (processor);
    testenv::ShownWindow shown (*editor, "Quillotone follow window test");
    ASSERT_TRUE (shown.isReady());
    auto& x11 = shown.x11;
    const auto xWindow = shown.xWindow;

    auto& roll = editor->getPianoRoll();
    roll.setFollowMode (1); // what the header's Follow toggle sets
    const float start = roll.getView().scrollX;
    const auto before = shown.capture();
    processor.setInternalPosition (40.0);
    processor.startInternalTransport();
    // Once the transport runs, the host stalls: the playhead stays put while the transport still
    // plays, so the view's following is seen however slowly this build draws. The first change of
    // the view may be the window's own settling: the wait is for the view centred on the playhead.
    ASSERT_TRUE (shown.waitFor ([&] { return processor.isInternalTransportPlaying() && processor.getInternalPosition() > 40.0; }));
    host.hold (true);
    const auto centreNow = [&] { return roll.getView().scrollX + roll.getView().getVisibleBeats() * 0.5f; };
    EXPECT_TRUE (shown.waitFor ([&] { return std::abs (centreNow() - (float) roll.getPlayheadBeat()) < 2.0f; }));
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
    const auto after = shown.captureUntil ([&] (const juce::Image& shot) { return rulerChanged (shot) > 100; });
    host.hold (false);
    processor.stopInternalTransport();
    testenv::X11Session::savePng (after, juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("following.png"));

    EXPECT_NE (moved, start) << "the view moved";
    // Centred on the playhead.
    EXPECT_NEAR (centre, playhead, 2.0f);
    ASSERT_TRUE (before.isValid() && after.isValid());
    EXPECT_GT (rulerChanged (after), 100) << "the ruler's numbers moved on screen";
}
