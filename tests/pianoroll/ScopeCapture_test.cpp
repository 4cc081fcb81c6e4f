/*
 * Checks the oscilloscope's per-tick state on two levels. The first four tests pass hand-made
 * rings, write positions and frequencies to free functions that keep their results in one
 * CaptureState, so later calls in a test build on earlier ones and their order matters. The
 * remaining tests use a real processor: its block display records where blocks begin and which
 * notes sound, and a window's tick reads that state or, when the window is not showing, leaves it
 * alone.
 */
#include "pianoroll/scope/OscilloscopeWindows.h"
#include "pianoroll/scope/ScopeCapture.h"
#include "processor/QuillotoneAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

// The oscilloscope window's tick: the capture of the processor's rings, the sample clock, the
// silence count, the note pick and the followed frequency, fed with rings and frequencies directly.

using namespace quillotone;

namespace
{
    std::vector<float> ringOf (float value)
    {
        // The ring holds 16384 samples, as the wrap checks show, and a write position is an index
        // into it.
        return std::vector<float> ((size_t) scope::ringSize, value);
    }
} // namespace

TEST (ScopeCapture, TheSampleClockCountsRingDistancesAndWrapsPastAWholeRing)
{
    scope::CaptureState s;
    // The samples are silent because the clock depends on write positions alone.
    const auto ring = ringOf (0.0f);
    scope::captureRings (s, ring.data(), nullptr, 100);
    EXPECT_EQ (s.sampleClock, 100); // the first capture starts the clock at the position
    scope::captureRings (s, ring.data(), nullptr, 16000);
    EXPECT_EQ (s.sampleClock, 16000);
    scope::captureRings (s, ring.data(), nullptr, 200); // wrapped: 584 more
    EXPECT_EQ (s.sampleClock, 16584);
    // 20000 samples written between two ticks look like 20000 - 16384.
    const int before = s.writePosition;
    // From position 200 this wraps to 20200 - 16384 = 3816, a step of 3616. A whole lap between
    // two ticks cannot be seen from positions, so the clock falls behind by 16384 for each one
    // missed.
    scope::captureRings (s, ring.data(), nullptr, scope::wrap (before + 20000));
    EXPECT_EQ (s.sampleClock, 16584 + 20000 - 16384);
    // A negative index must land inside the ring; the plain remainder operator would leave -1
    // here.
    EXPECT_EQ (scope::wrap (-1), 16383);
    EXPECT_EQ (scope::wrap (16384 * 3 + 5), 5);
}

TEST (ScopeCapture, PeakAndSilenceLookAtTheLast4096Samples)
{
    scope::CaptureState s;
    auto left = ringOf (0.0f), right = ringOf (0.0f);
    // Sample 13000 is inside the first window but 104 samples before the second, which begins at
    // 13104, so the same ring reads loud and then silent.
    left[13000] = 0.5f;
    scope::captureRings (s, left.data(), right.data(), 14000); // looks at 9904..13999
    scope::measurePeak (s, false);
    EXPECT_FLOAT_EQ (s.peak, 0.5f);
    EXPECT_EQ (s.silentTicks, 0);
    scope::captureRings (s, left.data(), right.data(), scope::wrap (17200)); // 13104..16383 and 0..815
    scope::measurePeak (s, false);
    EXPECT_EQ (s.peak, 0.0f);
    EXPECT_EQ (s.silentTicks, 1);
    // The right channel now has a sound inside the window, yet the count still rises to 2 because
    // a measurement with false reads the left ring alone.
    right[14000] = -0.25f;
    scope::captureRings (s, left.data(), right.data(), scope::wrap (17200));
    scope::measurePeak (s, false);
    EXPECT_EQ (s.silentTicks, 2);
    scope::measurePeak (s, true); // the XY view looks at both
    EXPECT_FLOAT_EQ (s.peak, 0.25f);
    EXPECT_EQ (s.silentTicks, 0);
    // Just before the ring's start, seen from just after it.
    left.assign (left.size(), 0.0f);
    // With the write position at 10 the window is 12298..16383 and 0..9, so finding this sample
    // proves that the search crosses the ring's start. The right ring is null here, as a capture
    // without one must also work.
    left[16380] = 0.125f;
    scope::captureRings (s, left.data(), nullptr, 10);
    scope::measurePeak (s, false);
    EXPECT_FLOAT_EQ (s.peak, 0.125f);
}

TEST (ScopeCapture, APendingPickWaitsForANoteThenLocksAndSwitchesToMidi)
{
    scope::CaptureState s;
    // An id of -1 means that no note is available, which keeps a pending pick waiting instead of
    // locking.
    std::pair<int, int> picked { -1, -1 };
    auto pickedNote = [&] { return picked; };
    EXPECT_FALSE (scope::completePick (s, pickedNote)); // no pick pending
    s.pickPending = true;
    EXPECT_FALSE (scope::completePick (s, pickedNote));
    EXPECT_TRUE (s.pickPending);
    EXPECT_EQ (s.mode, scope::TriggerMode::follow);
    picked = { 7, 57 };
    EXPECT_TRUE (scope::completePick (s, pickedNote));
    EXPECT_FALSE (s.pickPending);
    EXPECT_EQ (s.mode, scope::TriggerMode::midi);
    EXPECT_EQ (s.lockedNoteId, 7);
    // Note 57 is twelve semitones below 69, so its frequency is 440 / 2 = 220 Hz.
    EXPECT_NEAR (s.lockedNoteHz, 220.0f, 1e-3f);
    EXPECT_FLOAT_EQ (scope::displayFrequency (s), 220.0f); // no live frequency yet

    // The locked note's own frequency, when the roll gives one above 20 Hz; else it is kept.
    scope::updateLiveFrequency (s, [] (int id) { return id == 7 ? 233.0f : 0.0f; }, 880.0f);
    EXPECT_FLOAT_EQ (s.liveHz, 233.0f);
    // 5 Hz is not above 20 Hz, so the earlier 233 stays; the last note's 880 must not replace it
    // while the mode is midi.
    scope::updateLiveFrequency (s, [] (int) { return 5.0f; }, 880.0f);
    EXPECT_FLOAT_EQ (s.liveHz, 233.0f);
    EXPECT_FLOAT_EQ (scope::displayFrequency (s), 233.0f);
    s.mode = scope::TriggerMode::snap;
    EXPECT_EQ (scope::displayFrequency (s), 0.0f);
    scope::updateLiveFrequency (s, [] (int) { return 233.0f; }, 880.0f); // not MIDI: the last note
    EXPECT_FLOAT_EQ (s.liveHz, 880.0f);
}

TEST (ScopeCapture, TheFollowedFrequencyFallsFourPercentATickThenStops)
{
    scope::CaptureState s;
    // A sounding frequency is taken over at once; the slow fall applies when the input is 0.
    scope::followFrequency (s, 110.0f);
    EXPECT_FLOAT_EQ (s.followedHz, 110.0f);
    int ticks = 0;
    float previous = s.followedHz;
    // The tick limit ends the loop if the frequency never reaches 0, so a broken decay fails the
    // test instead of hanging it.
    while (s.followedHz > 0.0f && ticks < 1000)
    {
        scope::followFrequency (s, 0.0f);
        // The final tick drops straight to 0 and not to 96 % of the previous value, so the ratio
        // is checked only while the result is positive.
        if (s.followedHz > 0.0f)
        {
            EXPECT_NEAR (s.followedHz, previous * 0.96f, 1e-4f);
        }
        previous = s.followedHz;
        ++ticks;
    }
    // 110 * 0.96^n falls below 15 at n = 49.
    EXPECT_EQ (ticks, (int) std::ceil (std::log (15.0 / 110.0) / std::log (0.96)));
    EXPECT_EQ (s.followedHz, 0.0f);
}

TEST (ScopeCapture, AHiddenWindowDoesNoWork)
{
    QuillotoneAudioProcessor processor;
    juce::Component parent;
    parent.setSize (600, 400);
    // The parent does not own the window. Both are locals, and the window, declared last, is
    // destroyed first and leaves its parent by itself.
    OscilloscopeWindow window (processor);
    window.setBounds (10, 10, 300, 200);
    parent.addChildComponent (window);
    window.setVisible (false);
    // A capture would store a ring position, which is never negative, so a surviving -1 proves
    // that none took place.
    window.captureState().lastWritePosition = -1;
    EXPECT_FALSE (window.tick());
    EXPECT_EQ (window.captureState().lastWritePosition, -1);
    EXPECT_EQ (window.grooveQueryBeat(), -1.0);
    // Visible inside a parent that is not on screen: still no work.
    window.setVisible (true);
    EXPECT_FALSE (window.tick());
    EXPECT_EQ (window.captureState().lastWritePosition, -1);
}

TEST (ScopeCapture, TheBlockDisplayKeepsWhereTheLatestBlockBegan)
{
    QuillotoneAudioProcessor processor;
    auto& display = processor.getBlockDisplay();
    struct Block
    {
        int samples;
        double beat;
        bool playing;
    } blocks[] = { { 512, 0.0, false }, { 16000, 1.5, true }, { 300, 9.25, true } };
    int position = 0;
    for (const auto& b : blocks)
    {
        juce::AudioBuffer<float> buffer (1, b.samples); // mono: the left again on the right
        buffer.clear();
        // The expected starts are 0, 512 and 128: after the second block the position is 512 +
        // 16000 - 16384 = 128, and the third block moves it on to 428.
        display.writeScope (buffer, b.beat, b.playing, 120.0, 48000.0);
        EXPECT_EQ (display.scopeBlockStart(), position) << b.samples;
        position = scope::wrap (position + b.samples);
        EXPECT_EQ (display.scopeIndex(), position);
        EXPECT_EQ (display.scopePosition(), b.beat);
        EXPECT_EQ (display.scopePlaying(), b.playing);
    }
}

TEST (ScopeCapture, TheWindowsTickPicksOnceANoteIsFocusedAndLetsTheFollowedNoteFade)
{
    QuillotoneAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    // This window has no parent and is not on screen, so the test calls tickOnScreen, which goes
    // past the check that makes tick return early.
    OscilloscopeWindow window (processor);
    auto& s = window.captureState();
    std::pair<int, int> focus { -1, -1 };
    int asked = 0;
    window.pickedNote = [&] { ++asked; return focus; };
    s.pickPending = true;
    for (int i = 0; i < 3; ++i)
        window.tickOnScreen();
    EXPECT_EQ (asked, 3);
    EXPECT_TRUE (s.pickPending) << "nothing focused: still waiting";
    EXPECT_EQ (s.mode, scope::TriggerMode::follow);
    focus = { 12, 69 };
    window.tickOnScreen();
    EXPECT_FALSE (s.pickPending);
    EXPECT_EQ (s.mode, scope::TriggerMode::midi);
    EXPECT_EQ (s.lockedNoteId, 12);
    EXPECT_FLOAT_EQ (s.lockedNoteHz, 440.0f);
    window.tickOnScreen();
    // Three waiting ticks and the one that locked make four calls; the fifth tick must not ask
    // again, or a later change of focus could move the lock.
    EXPECT_EQ (asked, 4) << "not asked once the pick ended";

    // Follow: the lowest sounding note of the processor, then falling 4 % a tick once it stops.
    s.mode = scope::TriggerMode::follow;
    auto& display = processor.getBlockDisplay();
    juce::MidiBuffer on, off;
    on.addEvent (juce::MidiMessage::noteOn (1, 45, (juce::uint8) 100), 0); // 110 Hz
    off.addEvent (juce::MidiMessage::noteOff (1, 45), 0);
    display.trackPitch (on, 0.0, 2.0, 48.0);
    window.tickOnScreen();
    EXPECT_FLOAT_EQ (s.followedHz, 110.0f);
    display.trackPitch (off, 0.0, 2.0, 48.0);
    window.tickOnScreen();
    EXPECT_NEAR (s.followedHz, 110.0f * 0.96f, 1e-3f);
    // Counting starts at 1 because the tick just checked was already the first step of the fall.
    int ticks = 1;
    while (s.followedHz > 0.0f && ticks < 100)
    {
        window.tickOnScreen();
        ++ticks;
    }
    EXPECT_EQ (ticks, (int) std::ceil (std::log (15.0 / 110.0) / std::log (0.96)));
}

TEST (ScopeCapture, AWindowOnAHiddenParentResetsTheGrooveQuery)
{
    QuillotoneAudioProcessor processor;
    juce::Component parent;
    parent.setSize (600, 400);
    OscilloscopeWindow window (processor);
    window.setBounds (10, 10, 300, 200);
    parent.addAndMakeVisible (window);
    parent.setVisible (false);
    // The beat must differ from -1 beforehand, or the test could not tell a reset from a value
    // that was never touched.
    window.groove.lastQueryBeat = 7.5; // as a running Groove view leaves it
    window.captureState().lastWritePosition = -1;
    // The window's own visible flag is still set; it is the hidden parent that stops the work. The
    // tick returns false but still resets the groove query.
    EXPECT_FALSE (window.tick());
    EXPECT_EQ (window.grooveQueryBeat(), -1.0);
    EXPECT_EQ (window.captureState().lastWritePosition, -1) << "no capture";
}
