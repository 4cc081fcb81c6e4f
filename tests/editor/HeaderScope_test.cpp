// The header oscilloscope on a real processor whose scope ring the test fills from a sine.
#include "editor/header/HeaderScope.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // The scope's settings for a test, put back after it.
    struct ScopeSettings
    {
        // Declared ahead of saved, because members initialise in declaration order and saved's
        // initialiser reads through this reference. The constructor body overwrites the fields
        // only after that copy is taken.
        AppSettings& s = AppSettings::instance();
        struct Saved
        {
            // The initialiser list below is positional: the three bools first, then the five ints.
            // A field added here needs its value at the same place in that list.
            bool headerScopeLock, headerScopeVolumeColour, headerScopeShown;
            int headerScopeLockNote, headerScopeCycles, headerScopeRangeMs, headerScopeGain, headerScopeStyle;
        } saved {s.headerScopeLock, s.headerScopeVolumeColour, s.headerScopeShown, s.headerScopeLockNote,
                 s.headerScopeCycles, s.headerScopeRangeMs, s.headerScopeGain, s.headerScopeStyle};
        // Fixes the fields that shape the display, so the expected lengths hold whatever the
        // shared instance held before. Style, volume colour and shown are saved but left as found.
        ScopeSettings()
        {
            s.headerScopeLock = true;
            s.headerScopeLockNote = 0;
            s.headerScopeCycles = 0;
            s.headerScopeRangeMs = 60;
            s.headerScopeGain = 0;
        }
        ~ScopeSettings()
        {
            s.headerScopeLock = saved.headerScopeLock;
            s.headerScopeLockNote = saved.headerScopeLockNote;
            s.headerScopeCycles = saved.headerScopeCycles;
            s.headerScopeRangeMs = saved.headerScopeRangeMs;
            s.headerScopeGain = saved.headerScopeGain;
            s.headerScopeStyle = saved.headerScopeStyle;
            s.headerScopeVolumeColour = saved.headerScopeVolumeColour;
            s.headerScopeShown = saved.headerScopeShown;
        }
    };

    // Drives the scope in step with a simulated clock, so no test waits in real time. The settings
    // member comes first: its values are in place before the processor and scope are built, and
    // are put back after both are destroyed.
    struct ScopeRig
    {
        ScopeSettings settings;
        QuillotoneAudioProcessor processor;
        HeaderScope scope;
        double clockMs = 0.0, position = 0.0, phase = 0.0;
        long long written = 0;
        // The clock callback reads the time through this pointer, which the newest rig takes over,
        // so only one rig may be live at a time.
        static inline ScopeRig* current = nullptr;
        static constexpr double sr = 48000.0;
        // Tied to the 16.0 added to clockMs in tick: 768 / 48000 s = 16 ms. Change one and the
        // other must follow.
        static constexpr int block = 768; // 16 ms

        ScopeRig()
        {
            current = this;
            processor.setRateAndBufferSizeDetails (sr, 256);
            processor.prepareToPlay (sr, 256);
            scope.setProcessor (&processor);
            scope.clock = [] { return current->clockMs; };
            scope.setSize (120, 24);
        }
        ~ScopeRig() { processor.releaseResources(); }

        // Reports a key change straight to the block display, without running the processor. The
        // clock does not move, so the scope meets the change at the next tick.
        void note (int number, bool on)
        {
            juce::MidiBuffer midi;
            midi.addEvent (on ? juce::MidiMessage::noteOn (2, number, 0.8f) : juce::MidiMessage::noteOff (2, number), 0);
            processor.getBlockDisplay().trackPitch (midi, 0.0, 2.0, 48.0);
        }
        // One 16 ms block of a sine (or silence) into the ring, then one scope step.
        void tick (double hz, bool playing = false, double amplitude = 0.5)
        {
            juce::AudioBuffer<float> buffer (2, block);
            for (int i = 0; i < block; ++i)
            {
                const float v = (float)(amplitude * std::sin (phase));
                // The phase carries over between ticks. At 220 Hz a block holds about 3.52
                // periods, so restarting from zero would put a jump in the wave at each block
                // edge.
                phase += juce::MathConstants<double>::twoPi * hz / sr;
                buffer.setSample (0, i, v);
                buffer.setSample (1, i, v);
            }
            // Takes the beat position of the block's first sample, so position moves on only
            // afterwards, by 768 / 48000 * 2 = 0.032 beats.
            processor.getBlockDisplay().writeScope (buffer, position, playing, 120.0, sr);
            written += block;
            position += block / sr * 2.0; // beats at 120 BPM
            clockMs += 16.0;
            scope.acquire();
        }
    };
} // namespace

TEST (HeaderScope, LocksToA220AndTheTriggerStandsStill)
{
    ScopeRig rig;
    rig.note (57, true); // A3, 220 Hz
    for (int i = 0; i < 10; ++i)
        rig.tick (220.0);
    EXPECT_TRUE (rig.scope.isPitchLocked());
    // 48000 / 220 = 218.18 samples; four such cycles make 872.7, hence the length of 873 below.
    EXPECT_NEAR (rig.scope.getPeriod(), 218.18, 0.01);
    EXPECT_EQ (rig.scope.getCycles(), 4);
    EXPECT_EQ (rig.scope.getDisplayLength(), 873);
    // Once the trigger has glided onto the crossing, its phase within the period stays within one sample.
    for (int i = 0; i < 20; ++i)
        rig.tick (220.0);
    const double T = rig.scope.getPeriod();
    const double phase0 = std::fmod (rig.scope.getTrigger(), T);
    for (int i = 0; i < 20; ++i)
    {
        rig.tick (220.0);
        double d = std::fmod (rig.scope.getTrigger(), T) - phase0;
        // Takes out whole periods, so a phase that wraps counts as a small step: from 0.3 to 217.9
        // gives d = 217.6, less one period of 218.18 is -0.58.
        d -= T * std::round (d / T);
        EXPECT_LE (std::abs (d), 1.0) << "tick " << i;
    }
    // A released note keeps its lock 600 ms, then the scope scrolls.
    rig.note (57, false);
    for (int i = 0; i < 36; ++i) // 576 ms
        rig.tick (220.0);
    EXPECT_TRUE (rig.scope.isPitchLocked());
    // Brings the time since the release to 39 * 16 = 624 ms, past the hold.
    for (int i = 0; i < 3; ++i)
        rig.tick (220.0);
    EXPECT_FALSE (rig.scope.isPitchLocked());
    EXPECT_EQ (rig.scope.getDisplayLength(), (int)(60 * 48000 / 1000)); // the 60 ms window
}

TEST (HeaderScope, ChordMultiplierFromJustRatios)
{
    ScopeRig rig;
    rig.note (57, true);
    // A fifth above: 3/2, so the super period spans two periods.
    rig.scope.getSoundingPitches = [] { return std::vector<double> {57.0, 64.0}; };
    for (int i = 0; i < 3; ++i)
        rig.tick (220.0);
    // Seven semitones are a ratio of about 1.498, close to 3/2: the lower note completes two
    // periods while the upper completes three.
    EXPECT_EQ (rig.scope.getMultiplier(), 2);
    // A pitch far from any simple ratio: no multiplier.
    rig.scope.getSoundingPitches = [] { return std::vector<double> {57.0, 63.5}; };
    rig.tick (220.0);
    EXPECT_EQ (rig.scope.getMultiplier(), 1);
}

TEST (HeaderScope, UnlockedWhilePlayingFreezesACaptureBeforeEachBeat)
{
    ScopeRig rig;
    // Set after the rig is built, since the rig's settings member turns the lock on.
    AppSettings::instance().headerScopeLock = false;
    rig.position = 0.9; // the first beat boundary comes within a few blocks
    // 0.1 beat at half a second per beat is 2400 samples, which falls in the fourth block.
    const long long beatSample = (long long)std::lround ((1.0 - 0.9) * 0.5 * 48000.0);
    // Twelve blocks are 9216 samples: enough for the whole window around the beat, and well short
    // of the next beat at sample 26400.
    for (int i = 0; i < 12; ++i)
        rig.tick (330.0, true);
    ASSERT_TRUE (rig.scope.isFrozen());
    const int N = 60 * 48;
    // An eighth of the 2880-sample window lies before the beat: 2400 - 360 = 2040.
    EXPECT_NEAR (rig.scope.getDisplayStart(), (double)(beatSample - N / 8), 1.0);
    const double frozenAt = rig.scope.getDisplayStart();
    rig.tick (330.0, true);
    EXPECT_EQ (rig.scope.getDisplayStart(), frozenAt); // held until the next beat
}

TEST (HeaderScope, SilenceStopsRepaintingAfterOneQuietFrame)
{
    ScopeRig rig;
    AppSettings::instance().headerScopeLock = false;
    for (int i = 0; i < 3; ++i)
        rig.tick (220.0, false, 0.0);
    // Counted after three silent ticks, so the one quiet frame that may still be drawn is already
    // included.
    const int repaints = rig.scope.getRepaintsForTests();
    for (int i = 0; i < 10; ++i)
        rig.tick (220.0, false, 0.0);
    EXPECT_EQ (rig.scope.getRepaintsForTests(), repaints);
    rig.tick (220.0, false, 0.5); // sound again
    EXPECT_GT (rig.scope.getRepaintsForTests(), repaints);
}

TEST (HeaderScope, MenuIdsSetAndSave)
{
    ScopeSettings keep;
    auto& s = AppSettings::instance();
    HeaderScope scope;
    int hidden = 0, visualizer = 0, tuning = 0;
    scope.onHide = [&] { ++hidden; };
    scope.onOpenVisualizer = [&] { ++visualizer; };
    scope.onTuningSnap = [&] { ++tuning; };
    struct Row
    {
        int id;
        std::function<bool()> check;
    };
    // Order matters, as each row acts on what the earlier ones left. The zero choices follow
    // non-zero ones, so they must really change something, and the last choice in each group is
    // what the checks after the loop expect.
    const Row rows[] = {
        {511, [&] { return s.headerScopeLock && s.headerScopeLockNote == 1; }},
        {512, [&] { return s.headerScopeLock && s.headerScopeLockNote == 2; }},
        {513, [&] { return !s.headerScopeLock; }},
        {510, [&] { return s.headerScopeLock && s.headerScopeLockNote == 0; }},
        {523, [&] { return s.headerScopeCycles == 4; }},
        {524, [&] { return s.headerScopeCycles == 8; }},
        {520, [&] { return s.headerScopeCycles == 0; }},
        {104, [&] { return s.headerScopeRangeMs == 300; }},
        {100, [&] { return s.headerScopeRangeMs == 30; }},
        {203, [&] { return s.headerScopeGain == 4; }},
        {200, [&] { return s.headerScopeGain == 0; }},
        {301, [&] { return s.headerScopeStyle == 1; }},
        {300, [&] { return s.headerScopeStyle == 0; }},
        {400, [&] { return visualizer == 1; }},
        {402, [&] { return tuning == 1; }},
        {401, [&] { return !s.headerScopeShown && hidden == 1; }},
    };
    for (const auto& row : rows)
    {
        scope.applyMenuResult (row.id);
        EXPECT_TRUE (row.check()) << row.id;
    }
    // Compared with its value just before, because this id toggles and the starting value is not
    // fixed by the test.
    const bool colour = s.headerScopeVolumeColour;
    scope.applyMenuResult (302);
    EXPECT_NE (s.headerScopeVolumeColour, colour);
    // Saved: the settings file on disk has the last choices.
    AppSettings reread;
    reread.load();
    EXPECT_FALSE (reread.headerScopeShown);
    EXPECT_EQ (reread.headerScopeRangeMs, 30);
    // The menu ticks what is set.
    auto menu = scope.buildMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        if (it.getItem().itemID == 510)
        {
            EXPECT_TRUE (it.getItem().isTicked);
        }
    }
}
