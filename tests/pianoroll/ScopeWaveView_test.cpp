#include "ScopeSines.h"

#include "support/ComponentPictures.h"

#include <gtest/gtest.h>

#include <cmath>

// The Wave view fed by the processor's scope rings, written block by block with sines: the pitch
// trigger's phase lock, its release on a pitch step, the tempo-grid start with its now-marker, the
// window lengths, the idle rule over silence, and the trace image drawn only for a new frame.

using namespace quillotone;
using scopesines::ScopeOnFeed;
using View = OscilloscopeWindow::View;

namespace
{
    // How far t is from a whole number of periods, in samples.
    double offPeriods (double t, double period) { return std::abs (t / period - std::round (t / period)) * period; }
} // namespace

TEST (ScopeWaveView, ASteadyToneTriggersAWholeNumberOfPeriodsApart)
{
    // Each mode that follows a pitch, with the frequency from its own source.
    for (const bool locked : { false, true })
    {
        SCOPED_TRACE (locked ? "MIDI, the locked note" : "Follow, the lowest sounding note");
        ScopeOnFeed f;
        auto& c = f.window.captureState();
        if (locked)
        {
            c.mode = scope::TriggerMode::midi;
            f.window.setLockedNoteFrequency (220.0f);
        }
        else
        {
            juce::MidiBuffer on;
            on.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100), 0); // A3, 220 Hz
            f.processor.getBlockDisplay().trackPitch (on, 0.0, 2.0, 48.0);
        }
        const double period = 48000.0 / 220.0;
        std::vector<std::int64_t> triggers;
        for (int tick = 0; tick < 40; ++tick)
        {
            f.step (220.0);
            triggers.push_back (f.window.wave.lastTrigger);
        }
        EXPECT_EQ (f.window.wave.windowLength, 3.0f * 218.0f) << "three whole periods";
        for (size_t i = 5; i < triggers.size(); ++i)
        {
            ASSERT_GE (triggers[i], 0) << i;
            EXPECT_LT (offPeriods ((double) (triggers[i] - triggers[4]), period), 1.5) << "tick " << i;
        }
        // The start is the trigger on the ring, with a whole window after it.
        const auto start = (std::int64_t) f.window.wave.windowStart;
        EXPECT_EQ (start, triggers.back() % scope::ringSize);
        EXPECT_LE (triggers.back() + (std::int64_t) f.window.wave.windowLength, c.sampleClock);
    }
}

TEST (ScopeWaveView, APitchStepOverASixteenthReleasesTheLockOnceThenLocksAgain)
{
    ScopeOnFeed f;
    auto& c = f.window.captureState();
    c.mode = scope::TriggerMode::midi;
    struct Step
    {
        double hz;
        int releases; // lock releases counted over this step's ticks
    } steps[] = {
        { 220.0, 0 },
        { 220.0 * std::pow (2.0, 0.5 / 12.0), 0 }, // a quarter tone: 3 % shorter, under 1/16
        { 220.0 * 1.12, 1 },                        // 11 % shorter: released once, then held
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.hz);
        f.window.setLockedNoteFrequency ((float) s.hz);
        const int before = f.window.wave.lockReleases;
        std::vector<std::int64_t> triggers;
        for (int tick = 0; tick < 30; ++tick)
        {
            f.step (s.hz);
            triggers.push_back (f.window.wave.lastTrigger);
        }
        EXPECT_EQ (f.window.wave.lockReleases - before, s.releases);
        // After the change has filled the searched span: whole periods of the new pitch (each
        // trigger kept to its whole sample).
        for (size_t i = 4; i < triggers.size(); ++i)
            EXPECT_LT (offPeriods ((double) (triggers[i] - triggers[3]), 48000.0 / s.hz), 2.0) << "tick " << i;
    }
}

TEST (ScopeWaveView, SnapStartsAtTheLatestDivisionAndMarksHowFarTheCycleGot)
{
    // 120 BPM at 48 kHz: a sixteenth is 6000 samples; the blocks (480) start on the grid at beat 0.
    ScopeOnFeed f;
    auto& c = f.window.captureState();
    c.mode = scope::TriggerMode::snap;
    f.window.wave.syncDivision = 0;
    int checked = 0;
    for (int tick = 0; tick < 60; ++tick)
    {
        f.step (110.0, true, 960);
        const long long n = f.written;
        ASSERT_EQ (f.window.wave.windowLength, 6000.0f);
        const long long boundary = n / 6000 * 6000;
        const int marker = (int) (n - boundary);
        EXPECT_EQ ((long long) f.window.wave.windowStart, boundary % scope::ringSize) << "after " << n;
        EXPECT_EQ (f.window.wave.nowMarker, marker) << "after " << n;
        ++checked;
    }
    EXPECT_EQ (checked, 60);

    // Stopped: the latest window, no marker.
    f.step (110.0, false, 960);
    EXPECT_EQ (f.window.wave.nowMarker, -1);
    EXPECT_EQ ((int) f.window.wave.windowStart, scope::wrap (c.writePosition - 6000));
}

TEST (ScopeWaveView, WindowLengthsClampTo64And8192)
{
    struct Case
    {
        scope::TriggerMode mode;
        double rate, tempo;
        int division;
        float hz;
        float length;
    } cases[] = {
        { scope::TriggerMode::snap, 48000.0, 30.0, 4, 0.0f, 8192.0f },   // a bar at 30 BPM: 384000
        { scope::TriggerMode::snap, 48000.0, 480.0, 0, 0.0f, 1500.0f },  // a sixteenth at 480 BPM
        { scope::TriggerMode::snap, 8000.0, 20.0, 0, 0.0f, 4000.0f },    // the tempo taken as 30 at least
        { scope::TriggerMode::midi, 48000.0, 120.0, 2, 4000.0f, 64.0f }, // 3 x 12 raised to 64
        { scope::TriggerMode::midi, 48000.0, 120.0, 2, 1000.0f, 144.0f },
        { scope::TriggerMode::midi, 96000.0, 120.0, 2, 30.0f, 6400.0f }, // 3 x 3200 is too long: 2 x 3200
        { scope::TriggerMode::midi, 192000.0, 120.0, 2, 21.0f, 8192.0f }, // 2 x 9142 lowered to 8192
        { scope::TriggerMode::midi, 48000.0, 120.0, 2, 0.0f, 8192.0f },  // no frequency: the latest 8192
        { scope::TriggerMode::free, 48000.0, 120.0, 2, 0.0f, 4096.0f },
    };
    for (const auto& k : cases)
    {
        ScopeOnFeed f (k.rate, k.tempo);
        auto& c = f.window.captureState();
        c.mode = k.mode;
        f.window.wave.syncDivision = k.division;
        f.window.setLockedNoteFrequency (k.hz);
        f.step (220.0, true);
        SCOPED_TRACE (juce::String ((int) k.mode) + " rate " + juce::String (k.rate) + " tempo " + juce::String (k.tempo) + " hz " + juce::String (k.hz));
        ASSERT_EQ (c.tempo, k.tempo);
        EXPECT_EQ (f.window.wave.windowLength, k.length);
    }
}

TEST (ScopeWaveView, OverTwelveSilentTicksItIdlesButSnapWhilePlayingKeepsGoing)
{
    for (const bool snapPlaying : { false, true })
    {
        SCOPED_TRACE (snapPlaying ? "Snap, playing" : "Follow");
        ScopeOnFeed f;
        if (snapPlaying)
            f.window.captureState().mode = scope::TriggerMode::snap;
        f.step (220.0, snapPlaying);
        f.step (220.0, snapPlaying);
        std::vector<int> asked;
        for (int tick = 0; tick < 30; ++tick)
        {
            const int before = f.window.getRepaintRequests();
            f.step (0.0, snapPlaying);
            asked.push_back (f.window.getRepaintRequests() - before);
        }
        // The last loud samples stay in the 4096 looked at for 5 ticks of 768; then 12 silent
        // ticks still repaint, and one more after them.
        const int firstSilent = 5;
        for (int i = 0; i < (int) asked.size(); ++i)
        {
            const int silent = i + 1 - firstSilent;
            const bool expected = snapPlaying || silent <= 13;
            EXPECT_EQ (asked[(size_t) i], expected ? 1 : 0) << "tick " << i << ", silent ticks " << f.window.captureState().silentTicks;
        }
    }
}

TEST (ScopeWaveView, TheTraceIsDrawnIntoItsImageOnlyForANewFrame)
{
    ScopeOnFeed f;
    f.window.captureState().mode = scope::TriggerMode::free;
    f.step (220.0);
    auto first = testenv::paintInto (f.window);
    const int drawn = f.window.wave.traceRedraws;
    EXPECT_EQ (drawn, 1);
    testenv::paintInto (f.window); // a repaint from the mouse: only the image again
    EXPECT_EQ (f.window.wave.traceRedraws, drawn);
    f.step (220.0);
    const auto second = testenv::paintInto (f.window);
    EXPECT_EQ (f.window.wave.traceRedraws, drawn + 1);
    testenv::savePng (second, "scope-wave.png");

    // The trace: bright pixels above and below the plot's middle, in the draw colour.
    const auto plot = f.window.plotArea().toNearestInt();
    int above = 0, below = 0;
    for (int x = plot.getX() + 2; x < plot.getRight() - 2; ++x)
        for (int y = plot.getY(); y < plot.getBottom(); ++y)
            if (second.getPixelAt (x, y).getBrightness() > 0.5f)
            {
                above += y < plot.getCentreY() - 20 ? 1 : 0;
                below += y > plot.getCentreY() + 20 ? 1 : 0;
            }
    EXPECT_GT (above, 40);
    EXPECT_GT (below, 40);

    // Compact: the image keeps 55 % of its alpha per new frame, so older traces fade. Free mode
    // shows the latest 4096 samples: after 8192 silent ones only the flat line is new.
    f.window.captureState().mode = scope::TriggerMode::free;
    f.window.setControlsHidden (true);
    const auto strongestAway = [] (const juce::Image& image) {
        float strongest = 0.0f;
        for (int x = 0; x < image.getWidth(); ++x)
            for (int y = 0; y < image.getHeight(); ++y)
                if (std::abs (y - image.getHeight() / 2) > 30)
                    strongest = std::max (strongest, image.getPixelAt (x, y).getFloatAlpha());
        return strongest;
    };
    f.step (220.0);
    const auto loud = testenv::paintInto (f.window);
    EXPECT_GT (strongestAway (loud), 0.9f);
    for (int frame = 0; frame < 2; ++frame)
    {
        f.write (0.0, 8192);
        f.window.tickOnScreen();
        testenv::paintInto (f.window);
    }
    f.write (0.0, 8192);
    const auto faded = testenv::paintInto (f.window); // no new frame: no further fading
    testenv::savePng (faded, "scope-wave-compact.png");
    EXPECT_NEAR (strongestAway (faded), strongestAway (loud) * 0.55f * 0.55f, 0.03f) << "two new frames";
}
