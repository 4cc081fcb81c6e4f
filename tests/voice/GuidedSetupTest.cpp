// The guided calibration's logic with injected levels and engine values: the judging tables, the
// step machine, saving and the pitch log, the output gates and the input notice.
#include "GuidedSetupRig.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone;
using setuptest::Rig;

namespace
{
    // Turns decibels into the linear amplitude that calibrationTick and the level history work
    // with: -20 dB gives 0.1, 0 dB gives 1.
    float gain (float db)
    {
        return std::pow (10.0f, db / 20.0f);
    }

    // Fills a VOLUME slot as if its take had run with this constant level.
    void setVolumeSlot (Rig& rig, int sub, float db)
    {
        // Writes the slot directly, without the step machine, so applyCalibrationStep can be
        // tested alone. History, levelDb and captured have to agree, since a real take leaves all
        // of them set.
        auto& s = rig.setup.state;
        const auto slot = (size_t)GuidedSetupState::slotIndex (0, sub);
        s.levelCount[slot] = 20;
        s.levelHistory[slot].fill (gain (db));
        s.levelDb[slot] = db;
        s.captured[slot] = true;
    }

    // A profile whose five vowels are complete in both registers.
    void completeVowels (VoiceProfile& p)
    {
        // Index 0 is OO, 1 is OH and 4 is EE. The values lie far enough apart to score 100
        // unchanged, which lets a scoring case spoil one property and see its effect alone.
        const float f1[5] = {300, 450, 750, 550, 280}, f2[5] = {800, 950, 1250, 1850, 2300};
        for (size_t v = 0; v < 5; ++v)
        {
            auto& e = p.vowels[v];
            e.f1 = f1[v];
            e.f2 = f2[v];
            // Two repetitions in total, one for each register; the high one at 220 Hz is well
            // above the low one at 150 Hz.
            e.reps = 2;
            e.shapes[0].reps = e.shapes[1].reps = 1;
            e.shapes[0].f0 = 150.0f;
            e.shapes[1].f0 = 220.0f;
        }
    }
} // namespace

TEST (GuidedSetupTables, StepsTitlesAndInstructionsWithTheirEdges)
{
    // A step out of range is clamped to the nearest one: -3 reads the first, 7 the last of the
    // three.
    EXPECT_STREQ (getSetupStepInfo (-3).title, "VOLUME");
    EXPECT_STREQ (getSetupStepInfo (1).title, "PITCH");
    EXPECT_STREQ (getSetupStepInfo (7).title, "VOWELS");
    EXPECT_EQ (getSetupStepInfo (0).subSteps, 3);
    EXPECT_EQ (getSetupStepInfo (2).subSteps, 1);
    EXPECT_EQ (calibrationStepTitle (0, 5), "Your loudest note") << "past the last sub-step reads the last";
    EXPECT_EQ (calibrationStepTitle (1, 4), "Your HIGHEST note");
    EXPECT_EQ (calibrationStepTitle (2, 3), "Ten short holds - click a circle to start");
    EXPECT_EQ (calibrationStepTitle (3, 0), "Record the same hit at different volumes");
    EXPECT_EQ (calibrationStepInstruction (0, 0), "Silence, a few seconds.");
    EXPECT_TRUE (calibrationStepInstruction (1, 0).startsWith ("Five seconds. Sing as low as you can"));
    // Octaves are numbered as note / 12, so 60 is C5 and 69 is A5. The log and summary tests rely
    // on the same numbering.
    EXPECT_EQ (calibrationNoteName (60), "C5");
    EXPECT_EQ (calibrationNoteName (61), "C#5");
    // Equal temperament around 69 = 440 Hz: note 45 is 24 semitones lower, two octaves, so 440 / 4
    // = 110.
    EXPECT_EQ (calibrationNoteHz (69), 440);
    EXPECT_EQ (calibrationNoteHz (45), 110);
    // Zero means nothing was measured and shows dashes. Fractions are cut off, not rounded: 812.9
    // prints 812.
    EXPECT_EQ (formatFormantHz (0.0f), "--");
    EXPECT_EQ (formatFormantHz (812.9f), "812");
}

TEST (GuidedSetupTables, RangeTakesAreJudgedFromTheirHistograms)
{
    // The counts say how many ticks heard a note. reg 0 is the low take, reg 1 the high one, and
    // -1 as expected note means the take is refused.
    struct Case
    {
        const char* what;
        int reg;
        std::vector<std::pair<int, int>> counts; // note, count
        int expectedNote;
        const char* expectedVerdict;
    };
    // Seven counts are too few to judge at all. The thin cases have eight, which passes that
    // check, but spread as two per note no single note is held long enough. In the accepted cases
    // the search starts at the strongest note and walks outwards: from 60 to 56 there are three
    // empty notes (59, 58, 57) and it gets across, to 55 there are four and it stays at 60. In the
    // high case the nine counts on 52 lie on the wrong side of 70 and are ignored.
    const std::vector<Case> cases = {
        {"seven counts", 0, {{60, 7}}, -1, "no pitch heard - sing during the countdown"},
        {"thin low", 0, {{40, 2}, {43, 2}, {46, 2}, {49, 2}}, -1, "hold the low note steadier"},
        {"thin high", 1, {{40, 2}, {43, 2}, {46, 2}, {49, 2}}, -1, "hold the high note steadier"},
        {"three empty notes bridged", 0, {{60, 20}, {56, 5}}, 56, ""},
        {"four empty notes stop", 0, {{60, 20}, {55, 5}}, 60, ""},
        {"below the threshold passed over", 0, {{60, 20}, {59, 2}, {58, 2}}, 60, ""},
        {"high walks upwards", 1, {{70, 18}, {71, 1}, {73, 4}, {52, 9}}, 73, ""},
    };
    for (const auto& c : cases)
    {
        // A fresh rig per case, because histograms and results stay in the state and would leak
        // into the next verdict.
        Rig rig;
        for (auto [note, count] : c.counts)
            rig.setup.state.pitchHistogram[(size_t)c.reg][(size_t)note] = count;
        rig.setup.evaluateRangeTake (c.reg);
        EXPECT_EQ (rig.setup.state.resultNote[(size_t)c.reg], c.expectedNote) << c.what;
        EXPECT_EQ (rig.setup.state.rangeVerdict, juce::String (c.expectedVerdict)) << c.what;
    }

    // The two results: 2 apart refused (the notes kept, the range cleared), 3 apart accepted.
    for (int apart : {2, 3})
    {
        Rig rig;
        auto& s = rig.setup.state;
        // The low result is put in place first, since judging the high take compares the new note
        // with it.
        s.resultNote[0] = 60;
        // Old range values that match neither outcome, so both the clearing to 0 and the new 60 to
        // 63 are visible as changes.
        s.rangeLow = 50.0f;
        s.rangeHigh = 70.0f;
        s.pitchHistogram[1][(size_t)(60 + apart)] = 20;
        rig.setup.evaluateRangeTake (1);
        EXPECT_EQ (s.resultNote[1], 60 + apart);
        if (apart == 2)
        {
            EXPECT_EQ (s.rangeVerdict, "both notes were the same - redo the high one");
            EXPECT_EQ (s.rangeLow, 0.0f);
            EXPECT_EQ (s.rangeHigh, 0.0f);
        }
        else
        {
            EXPECT_TRUE (s.rangeVerdict.isEmpty());
            EXPECT_EQ (s.rangeLow, 60.0f);
            EXPECT_EQ (s.rangeHigh, 63.0f);
        }
    }
}

TEST (GuidedSetupTables, VolumeStepSetsGainGatesAndLoudnessRange)
{
    struct Case
    {
        // All values are in dB. expectShift is what the gain change adds to the three measured
        // levels; it is 0 where the gain stays or no gain control is showing.
        bool gainShowing;
        float gainDb, room, quiet, loud;
        float expectGain, expectShift, expectGateOn;
    };
    // A loud take at -20 dB with the gain at 0 raises the gain to 14 dB and shifts every level;
    // 0.5 dB or less leaves the gain; the gate needs 10 dB above the room or takes the midpoint.
    for (const Case c : {Case{true, 0.0f, -60.0f, -30.0f, -20.0f, 14.0f, 14.0f, -38.0f + 14.0f},
                         Case{true, 0.0f, -60.0f, -30.0f, -6.5f, 0.0f, 0.0f, -38.0f},
                         Case{false, 0.0f, -45.0f, -20.0f, -10.0f, 0.0f, 0.0f, -28.0f},
                         Case{false, 0.0f, -45.0f, -30.0f, -10.0f, 0.0f, 0.0f, -37.5f}})
    {
        // Row by row: a loud take at -20 gets 14 dB and lands at -6. At -6.5 the missing 0.5 dB is
        // too little to act on. The gate goes 8 dB under the quiet take, so -20 gives -28, which
        // is 17 dB above a room at -45. With the quiet take at -30 it would be -38, just 7 dB
        // above that room, so the midpoint of -45 and -30 is used: -37.5.
        Rig rig;
        rig.panel.gainShowing = c.gainShowing;
        rig.panel.gainDb = c.gainDb;
        setVolumeSlot (rig, 0, c.room);
        setVolumeSlot (rig, 1, c.quiet);
        setVolumeSlot (rig, 2, c.loud);
        rig.setup.applyCalibrationStep (0);
        const auto& p = rig.editor.profile;
        SCOPED_TRACE (juce::String (c.quiet) + " / " + juce::String (c.room) + " / " + juce::String (c.loud));
        EXPECT_FLOAT_EQ (rig.panel.gainDb, c.expectGain);
        EXPECT_FLOAT_EQ (p.noiseFloorDb, c.room + c.expectShift);
        EXPECT_FLOAT_EQ (p.quietPeakDb, c.quiet + c.expectShift);
        EXPECT_FLOAT_EQ (p.loudPeakDb, c.loud + c.expectShift);
        // The state's own slot has to move with the profile. If it kept the level from before the
        // gain change, a later apply would start from a number that no longer fits the gain.
        EXPECT_FLOAT_EQ (rig.setup.state.levelDb[2], c.loud + c.expectShift);
        EXPECT_FLOAT_EQ (p.gateOnDb, c.expectGateOn);
        // The profile keeps gates in dB, while the engine compares linear amplitudes, so the
        // expected value goes through gain() first.
        EXPECT_NEAR (rig.editor.engine.gateOn.load(), gain (c.expectGateOn), 1.0e-6f);
        EXPECT_NEAR (rig.editor.engine.gateOff.load(), gain (p.gateOffDb), 1.0e-6f);
        // Expression starts 3 dB below the quiet take, so a quiet note still lies inside the
        // range; the top is 0 dB in all four cases.
        EXPECT_FLOAT_EQ (p.loudFloorDb, c.quiet + c.expectShift - 3.0f);
        EXPECT_FLOAT_EQ (rig.editor.engine.quietLevelDb.load(), p.loudFloorDb);
        EXPECT_FLOAT_EQ (rig.editor.engine.loudLevelDb.load(), 0.0f);
        EXPECT_TRUE (p.haveLevels && p.haveChain);
        // 999 is what the profile holds when no gain control was showing, so it must not be read
        // as a gain. resetCalibration leaves the same value.
        EXPECT_FLOAT_EQ (p.inputGainDb, c.gainShowing ? c.expectGain : 999.0f);
        EXPECT_FLOAT_EQ (rig.panel.gateOnShown, p.gateOnDb);
        EXPECT_FLOAT_EQ (rig.panel.rangeBottomShown, p.loudFloorDb);
        ASSERT_EQ (rig.editor.toastCount ("Gates set from your voice"), 1);
    }
    // The gate-off rule from the room's peak: room -45 gives -34 for gateOn -28.
    Rig rig;
    // Gate-off ends 6 dB below gate-on and 11 dB above the room: -28, -34, -45. The gap between
    // the two gates keeps a note from flickering when its level hovers around one threshold.
    setVolumeSlot (rig, 0, -45.0f);
    setVolumeSlot (rig, 1, -20.0f);
    setVolumeSlot (rig, 2, -10.0f);
    rig.setup.applyCalibrationStep (0);
    EXPECT_FLOAT_EQ (rig.editor.profile.gateOffDb, -34.0f);
    // The -23 in the text is the quiet take at -20 less the 3 dB margin.
    EXPECT_EQ (rig.editor.toasts.back().second, "Note starts at -28 dB, stops at -34 dB. Expression spans -23 to 0 dB.");
}

TEST (GuidedSetupTables, VowelPassesAreScored)
{
    // An expectScore of -1 means the exact number is left open and the score just has to stay
    // below 92.
    struct Case
    {
        const char* what;
        std::function<void (VoiceProfile&)> change;
        int expectScore;
        const char* expectVerdict;
    };
    const std::vector<Case> cases = {
        {"clean", [] (VoiceProfile&) {}, 100, "clean separation, steady holds"},
        {"OO and OH close",
         [] (VoiceProfile& p) {
             // Leaves OH 10 Hz from OO in F1 and 20 Hz in F2, where the untouched profile has 150
             // Hz in both.
             p.vowels[1].f1 = 310.0f;
             p.vowels[1].f2 = 820.0f;
         },
         -1, "OO and OH sit close - exaggerate one and redo it"},
        {"wandering",
         [] (VoiceProfile& p) {
             // A spread of 30% of F2 on all five vowels; the centres do not move, so separation
             // stays good and the steadiness verdict is the one that shows.
             for (auto& v : p.vowels)
                 v.f2Spread = 0.3f * v.f2;
         },
         -1, "holds wandered - keep the mouth shape frozen"},
        {"high takes not higher",
         [] (VoiceProfile& p) {
             // 160 Hz against 150 Hz is about one semitone, too little to count as a higher
             // register. It costs 20 points, and formants and spreads are still those of the clean
             // case.
             for (auto& v : p.vowels)
                 v.shapes[1].f0 = 160.0f;
         },
         80, "sing the HIGH takes clearly higher than the low"},
    };
    for (const auto& c : cases)
    {
        Rig rig;
        completeVowels (rig.editor.profile);
        c.change (rig.editor.profile);
        rig.setup.scoreVowelCalibration();
        if (c.expectScore >= 0)
            EXPECT_EQ (rig.setup.state.vowelScore, c.expectScore) << c.what;
        else
            EXPECT_LT (rig.setup.state.vowelScore, 92) << c.what;
        EXPECT_EQ (rig.setup.state.vowelVerdict, juce::String (c.expectVerdict)) << c.what;
    }
}

//==================================================================================================
TEST (GuidedSetupMachine, StartingWithEveryStepCompleteShowsStepZero)
{
    Rig rig;
    auto& p = rig.editor.profile;
    p.haveLevels = true;
    p.pitchLoNote = 40.0f;
    p.pitchHiNote = 70.0f;
    completeVowels (p);
    // Checks the precondition: if one step were incomplete, starting at step 0 would not show what
    // happens with a finished profile.
    for (int step = 0; step < 3; ++step)
        EXPECT_GE (rig.setup.getSetupStepProgress (step), 1.0f) << step;
    rig.setup.clickSetupButton();
    EXPECT_TRUE (rig.setup.state.running);
    EXPECT_EQ (rig.setup.state.currentStep, 0);
    EXPECT_EQ (rig.panel.setupButtonText, "EXIT");
    // The same button ends the run, so its label has to return to the starting text.
    rig.setup.clickSetupButton();
    EXPECT_EQ (rig.panel.setupButtonText, "START GUIDED SETUP");
}

TEST (GuidedSetupMachine, PitchTakesEndAfterExactly150TicksOrAtTheSecondClick)
{
    // The folder has to exist before the take is judged, since the log is not written into a
    // missing one.
    const auto folder = setuptest::makeTestFolder ("guided-pitch");
    {
        Rig rig;
        rig.editor.logFile = folder.getChildFile ("pitch_calib.log");
        // The step is set directly; a take can be recorded without the guided run being started.
        rig.setup.state.currentStep = 1;
        rig.setup.toggleCalibrationTake (0);
        EXPECT_TRUE (rig.editor.inputOn) << "the take switched the voice input on";
        // From 44.6 to 45.4 the one whole note is 45, so each tick adds exactly one count, and the
        // histogram doubles as a tick counter.
        for (int t = 0; t < 149; ++t)
            rig.pitchTick (0.2f, 44.6f, 45.4f);
        // Checking on both sides of the limit pins it: 149 ticks leave the take running, the next
        // one ends it.
        EXPECT_EQ (rig.setup.state.activeStep, 1) << "still running after 149 ticks";
        rig.pitchTick (0.2f, 44.6f, 45.4f);
        EXPECT_EQ (rig.setup.state.activeStep, -1) << "ended by itself at 150";
        EXPECT_EQ (rig.setup.state.resultNote[0], 45);
        EXPECT_EQ (rig.setup.state.pitchHistogram[0][45], 150);
        // The input was off before the take, so the take has to put it back. The test user never
        // asked for it to stay on.
        EXPECT_FALSE (rig.editor.inputOn) << "switched off again";
        // Each step owns six slots, so slot 6 is the first of step 1, the low take.
        EXPECT_EQ (rig.setup.state.readout[6], "A3   110 Hz");
        // After the low take the selection moves on to the high one.
        EXPECT_EQ (rig.setup.state.selectedSub[1], 1);
        EXPECT_TRUE (rig.editor.logFile.existsAsFile());
    }
    {
        // A span from 47.6 to 52.4 counts notes 48 to 52; the second click judges what was heard.
        Rig rig;
        rig.setup.state.currentStep = 1;
        rig.setup.toggleCalibrationTake (1);
        // Every tick counts all five whole notes inside the span, 48 to 52, so 20 ticks put 20 on
        // each. 47 stays empty because the span starts above it.
        for (int t = 0; t < 20; ++t)
            rig.pitchTick (0.2f, 47.6f, 52.4f);
        EXPECT_EQ (rig.setup.state.livePitch, 52.4f) << "the high take shows the larger";
        EXPECT_EQ (rig.setup.state.pitchHistogram[1][47], 0);
        EXPECT_EQ (rig.setup.state.pitchHistogram[1][48], 20);
        EXPECT_EQ (rig.setup.state.pitchHistogram[1][52], 20);
        rig.setup.toggleCalibrationTake (1);
        EXPECT_EQ (rig.setup.state.activeStep, -1);
        // All five notes are equally strong, and the high take walks up to the last of them.
        EXPECT_EQ (rig.setup.state.resultNote[1], 52);
        EXPECT_EQ (rig.setup.state.rangeCountdown, 0);
    }
    {
        // A sub-step far out of range is clamped into its step's own six slots.
        Rig rig;
        // Without the clamp, sub-step 40 of step 0 would write into slots that belong to other
        // steps.
        rig.setup.state.currentStep = 0;
        rig.setup.toggleCalibrationTake (40);
        EXPECT_EQ (rig.setup.state.activeSub, 5);
        rig.tick (0.1f);
        EXPECT_EQ (rig.setup.state.levelCount[5], 1);
        EXPECT_EQ (rig.setup.state.levelCount[6], 0) << "the PITCH step's first slot is untouched";
    }
}

TEST (GuidedSetupMachine, VolumeTakesKeepTheNewestTicksAndARedoOfAFinishedStepStays)
{
    Rig rig;
    auto& s = rig.setup.state;
    s.currentStep = 0;
    // Room, quiet, loud: each started and ended by its button.
    const float levels[3] = {gain (-50.0f), gain (-30.0f), gain (-10.0f)};
    // The room take runs past the history's 110 entries, and its level rises by 0.001 per tick so
    // that every entry can be told apart. 150 ticks drop the first 40, which makes t = 40 the
    // oldest and t = 149 the newest.
    for (int sub = 0; sub < 3; ++sub)
    {
        rig.setup.toggleCalibrationTake (sub);
        for (int t = 0; t < (sub == 0 ? 150 : 30); ++t)
            rig.tick (sub == 0 ? (float)t / 1000.0f + levels[0] : levels[sub]);
        rig.setup.toggleCalibrationTake (sub);
    }
    EXPECT_EQ (s.levelCount[0], 110);
    EXPECT_FLOAT_EQ (s.levelHistory[0][0], 40.0f / 1000.0f + levels[0]) << "the oldest 40 ticks went";
    EXPECT_FLOAT_EQ (s.levelHistory[0][109], 149.0f / 1000.0f + levels[0]);
    EXPECT_EQ (s.readout[1], "quiet -30.0 dB");
    // The step applies and saves when its third take ends, so after three takes there is one save,
    // not three.
    EXPECT_EQ (s.currentStep, 1) << "a complete step moves on";
    EXPECT_EQ (rig.editor.currentSaves, 1);
    EXPECT_TRUE (rig.editor.profile.haveLevels);

    // Re-recording the quiet take of the finished step applies and saves again, and stays.
    rig.setup.clickStepHeader (0);
    // The other two slots still count as captured, so ending this one take completes the step
    // again at once.
    rig.setup.toggleCalibrationTake (1);
    for (int t = 0; t < 30; ++t)
        rig.tick (gain (-24.0f));
    rig.setup.toggleCalibrationTake (1);
    // Staying on step 0 lets the user redo another take; moving on is for the first time a step
    // becomes complete.
    EXPECT_EQ (s.currentStep, 0);
    EXPECT_EQ (rig.editor.currentSaves, 2);
    // The panel shows no gain control, so the levels reach the profile without a shift.
    EXPECT_NEAR (rig.editor.profile.quietPeakDb, -24.0f, 0.01f);
    EXPECT_EQ (rig.editor.toastCount ("Gates set from your voice"), 2);

    // A take without a single tick is not captured.
    rig.setup.toggleCalibrationTake (2);
    rig.setup.toggleCalibrationTake (2);
    EXPECT_FALSE (s.captured[2]);
    EXPECT_EQ (s.readout[2], "no signal");
}

TEST (GuidedSetupMachine, VowelHoldsWaitForQuietAndTheRunEndsWithOneToast)
{
    Rig rig;
    auto& s = rig.setup.state;
    // The run is started while the profile is still empty, then the first two steps are filled in
    // by hand, so that finishing the vowels can complete the whole setup.
    rig.setup.clickSetupButton();
    // VOLUME and PITCH from the profile, so the run starts at VOWELS.
    rig.editor.profile.haveLevels = true;
    rig.editor.profile.pitchLoNote = 40.0f;
    rig.editor.profile.pitchHiNote = 70.0f;
    s.currentStep = 2;
    rig.setup.clickVowelCircle (0);
    EXPECT_TRUE (s.vowelArmed);
    // Five vowels with a low and a high hold each.
    EXPECT_EQ (s.holdsMissingAtStart, 10);

    // Per vowel, its formants; the high hold sung an octave up.
    const float f1[5] = {300, 450, 750, 550, 280}, f2[5] = {800, 950, 1250, 1850, 2300};
    // Holds are numbered in pairs: hold / 2 is the vowel, an even hold is low and an odd one high.
    // Hold 9 is therefore vowel 4, EE, in the high register, sung at note 62 instead of 50.
    auto sing = [&] (int hold, int ticks) {
        for (int t = 0; t < ticks; ++t)
            rig.tick (0.3f, f1[hold / 2], f2[hold / 2], hold % 2 == 0 ? 50.0f : 62.0f);
    };
    // The first hold needs no quiet before it. After five ticks the readout says 4/6, and the
    // sixth tick finishes the hold.
    sing (0, 5);
    EXPECT_FALSE (s.holdDone[0]);
    EXPECT_EQ (s.holdReadout, "F1 300   F2 800   4/6");
    sing (0, 1);
    EXPECT_TRUE (s.holdDone[0]);
    EXPECT_EQ (s.currentHold, 1);
    // The pause keeps the tail of one vowel from being counted as the start of the next.
    EXPECT_EQ (s.holdCountdown, 9);

    // Singing through the pause keeps the countdown waiting; nine quiet ticks open the next hold.
    sing (1, 5);
    // Loud ticks neither shorten the countdown nor start it over: it stays at 9 here and, after
    // eight quiet ticks, at 1 below.
    EXPECT_EQ (s.holdCountdown, 9);
    EXPECT_EQ (s.holdFrames, 0);
    for (int t = 0; t < 8; ++t)
        rig.tick (0.01f);
    sing (1, 1);
    EXPECT_EQ (s.holdCountdown, 1);
    EXPECT_EQ (s.holdFrames, 0);
    // The ninth quiet tick takes the countdown to 0, and from then on sung ticks are counted as
    // frames.
    rig.tick (0.01f);
    sing (1, 1);
    EXPECT_EQ (s.holdFrames, 1);
    // A hold that breaks off starts again.
    rig.tick (0.01f);
    // A break drops both the frame count and the collected formants, so a finished hold comes from
    // one unbroken stretch. There is no new pause to wait for: the next six ticks complete it.
    EXPECT_EQ (s.holdFrames, 0);
    EXPECT_EQ (s.f1Count, 0);
    sing (1, 6);
    EXPECT_TRUE (s.holdDone[1]);

    for (int h = 2; h < 10; ++h)
    {
        // Nine silent ticks use up the countdown, then six sung ones finish the hold, for the
        // remaining eight holds.
        for (int t = 0; t < 9; ++t)
            rig.tick (0.0f);
        sing (h, 6);
    }
    EXPECT_FALSE (s.vowelArmed);
    // The end of the run is reported once, and a first recording must not be announced as a
    // replacement.
    EXPECT_EQ (rig.editor.toastCount ("Setup complete"), 1);
    EXPECT_EQ (rig.editor.toastCount ("Take replaced"), 0);
    EXPECT_FALSE (s.running);
    EXPECT_EQ (rig.panel.setupButtonText, "START GUIDED SETUP");
    EXPECT_EQ (s.vowelScore, 100) << s.vowelVerdict;
    // Vowel 4 is EE and shapes[1] its high register. Note 62 is seven semitones below 69, which
    // gives about 293.7 Hz.
    const auto& ee = rig.editor.profile.vowels[4];
    EXPECT_FLOAT_EQ (ee.f2, 2300.0f);
    EXPECT_EQ (ee.reps, 2);
    EXPECT_NEAR (ee.shapes[1].f0, 440.0f * std::pow (2.0f, (62.0f - 69.0f) / 12.0f), 0.01f);

    // One hold again: "Take replaced" with its readout and the score; the setup does not move.
    s.currentStep = 2;
    // In the vowel step the argument does not choose the hold: 0 is passed, yet hold 9 is taken
    // up.
    rig.setup.redoTake (0);
    EXPECT_EQ (s.currentHold, 9) << "the last hold finished is redone";
    sing (9, 6);
    ASSERT_EQ (rig.editor.toastCount ("Take replaced"), 1);
    // The two percentages come from tick's default n1 and n2, 0.3 and 0.6, not from the formants
    // in Hz.
    EXPECT_EQ (rig.editor.toasts.back().second, "EE high   F1 30%   F2 60%   score 100/100");
    EXPECT_EQ (rig.editor.toastCount ("Setup complete"), 1);
    EXPECT_EQ (s.currentStep, 2);
}

//==================================================================================================
TEST (GuidedSetupFiles, SavingOffersANameAndLandsInTheProfilesFolder)
{
    const auto folder = setuptest::makeTestFolder ("guided-save");
    Rig rig;
    // Points at a folder that has not been created yet; offering a name has to create it, so that
    // the chooser opens in a real place.
    rig.editor.profilesFolder = folder.getChildFile ("Voice Profiles");
    rig.setup.saveCalibrationAs();
    // With no profile name the offer is built from the editor's fixed time. The hour and minute
    // are written without a colon, which Windows does not allow in file names.
    EXPECT_EQ (rig.panel.chooserOffered, rig.editor.profilesFolder.getChildFile ("Voice 2026-03-03 0905.qvc"));
    EXPECT_TRUE (rig.editor.profilesFolder.isDirectory());
    // Spaces around the name are cut off before it becomes a file name.
    rig.editor.profile.name = "  Alto ";
    rig.setup.saveCalibrationAs();
    EXPECT_EQ (rig.panel.chooserOffered.getFileName(), "Alto.qvc");

    // Just the file name of the choice counts, not its folder, and just the last extension is
    // removed, so the dot in "Alto.take2" survives.
    rig.setup.onCalibrationFileChosen (folder.getChildFile ("elsewhere").getChildFile ("Alto.take2.qvc"));
    ASSERT_EQ (rig.editor.namedSaves, juce::StringArray ("Alto.take2"));
    EXPECT_TRUE (rig.editor.profilesFolder.getChildFile ("Alto.take2.qvc").existsAsFile());
    EXPECT_EQ (rig.editor.toasts.back(), std::make_pair (juce::String ("Profile saved"), juce::String ("Alto.take2")));
    EXPECT_EQ (rig.panel.profileListCalls, 1);

    // An empty File is what a cancelled chooser hands over. It gets a toast of its own and no
    // save.
    rig.setup.onCalibrationFileChosen (juce::File());
    EXPECT_EQ (rig.editor.toasts.back().first, "Not saved");
    EXPECT_EQ (rig.editor.toasts.back().second, "SAVE at the bottom keeps this calibration as a profile whenever you want.");

    // A write that fails says so with the file's path in the profiles folder; the list is not refreshed.
    rig.editor.saveSucceeds = false;
    // The comma and the # are removed, which turns "Tenor, #1" into "Tenor 1". The toast has to
    // show the cleaned path, since that is the file that was tried.
    rig.setup.onCalibrationFileChosen (folder.getChildFile ("Tenor, #1.qvc"));
    EXPECT_EQ (rig.editor.toasts.back(),
               std::make_pair (juce::String ("Could not save profile"),
                               rig.editor.profilesFolder.getChildFile ("Tenor 1.qvc").getFullPathName()));
    // Still the one refresh from the successful save.
    EXPECT_EQ (rig.panel.profileListCalls, 1);
    // A name with nothing legal in it stops without a save or a word.
    const auto toastsBefore = rig.editor.toasts.size();
    const auto savesBefore = rig.editor.namedSaves.size();
    // After cleaning nothing is left of this name, so going on would try to save a file that is
    // just an extension.
    rig.setup.onCalibrationFileChosen (folder.getChildFile ("#,;.qvc"));
    EXPECT_EQ (rig.editor.toasts.size(), toastsBefore);
    EXPECT_EQ (rig.editor.namedSaves.size(), savesBefore);
}

TEST (GuidedSetupFiles, ThePitchLogHoldsOneEntryPerJudgedTake)
{
    const auto folder = setuptest::makeTestFolder ("guided-log");
    Rig rig;
    rig.editor.logFile = folder.getChildFile ("pitch_calib.log");
    auto& s = rig.setup.state;
    // Five counts in total, too few to judge, so this take is refused. It is logged all the same,
    // with its reason.
    s.pitchHistogram[0][45] = 3;
    s.pitchHistogram[0][47] = 2;
    rig.setup.evaluateRangeTake (0);
    // The low take was refused and left no result, so the high one has no note to be compared with
    // and passes on its 30 counts.
    s.pitchHistogram[1][69] = 30;
    rig.setup.evaluateRangeTake (1);
    const auto text = rig.editor.logFile.loadFileAsString();
    // ticks is 0 because the histogram was filled by hand and no tick ran; frames is the sum of
    // the counts, 3 + 2. The time is the editor's fixed clock.
    const juce::String expectedFirst = "\r\n--- glide 3 Mar 2026 9:05:07am   ticks=0   frames=5   picked=0.0..0.0\r\n"
                                       "  REFUSED: no pitch heard - sing during the countdown\r\n"
                                       "  seq:\r\n"
                                       "  [LOW]\r\n"
                                       "    A3 (110 Hz)  3\r\n"
                                       "    B3 (123 Hz)  2\r\n";
    EXPECT_TRUE (text.startsWith (expectedFirst)) << text;
    // What follows the first entry must start with a new header: the second take is appended and
    // does not overwrite.
    const auto second = text.substring (expectedFirst.length());
    EXPECT_TRUE (second.startsWith ("\r\n--- glide ")) << second;
    EXPECT_TRUE (second.contains ("  [HIGH]\r\n    A5 (440 Hz)  30\r\n"));
    EXPECT_FALSE (second.contains ("REFUSED"));
    // With all CR LF pairs taken out, any line feed still there would be one written without its
    // CR.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << "every line ends in CR LF";
    // A folder that is not there: nothing written, nothing created, no failure.
    rig.editor.logFile = folder.getChildFile ("gone").getChildFile ("pitch_calib.log");
    rig.setup.evaluateRangeTake (1);
    EXPECT_FALSE (rig.editor.logFile.getParentDirectory().exists());
}

//==================================================================================================
TEST (GuidedSetupOutputs, GatesFollowTheMonitorFlagsInputAndKeyDetection)
{
    struct Case
    {
        // The three arrays share one order, and the muted flags are the opposite of what is let
        // through.
        bool inputOn, keyDetection, takeRecording;
        std::array<bool, 3> monitor;
        std::array<bool, 3> expectMuted; // notes, routes, triggers
    };
    // With the input off everything is muted, except that recording a take opens the triggers,
    // provided their monitor flag is on. With the input on each output follows its own flag. Key
    // detection then mutes notes and routes but leaves the triggers alone.
    const Case cases[] = {
        {false, false, false, {true, true, true}, {true, true, true}},
        {false, false, true, {true, true, true}, {true, true, false}},
        {false, false, true, {true, true, false}, {true, true, true}},
        {true, false, false, {true, true, true}, {false, false, false}},
        {true, false, false, {false, true, false}, {true, false, true}},
        {true, true, false, {true, true, true}, {true, true, false}},
    };
    for (const auto& c : cases)
    {
        Rig rig;
        rig.editor.inputOn = c.inputOn;
        rig.panel.keyDetection = c.keyDetection;
        rig.editor.takeRecording = c.takeRecording;
        rig.editor.monitor = c.monitor;
        rig.setup.applyLiveOutputGates();
        const auto& e = rig.editor.engine;
        // The extra parentheses keep the commas of the array type and its list from being read as
        // separate macro arguments.
        EXPECT_EQ ((std::array<bool, 3>{e.notesMuted.load(), e.routesMuted.load(), e.triggersMuted.load()}), c.expectMuted)
            << c.inputOn << c.keyDetection << c.takeRecording;
        // The toggles show what the user chose, not what is muted: with the input off all three
        // can be ticked while nothing sounds.
        EXPECT_EQ (rig.panel.monitorShown, c.monitor);
    }

    // Menus: a dismissed one changes nothing; unticking record "Notes" touches only the record set.
    Rig rig;
    rig.editor.inputOn = true;
    // 0 is a dismissed menu; 4 and -1 lie outside the items 1 to 3. If outputFlag were called for
    // them, its clamp would flip a flag that nobody picked.
    for (int id : {0, 4, -1})
        rig.setup.onOutputMenuResult (true, id);
    EXPECT_EQ (rig.editor.monitor, (std::array<bool, 3>{true, true, true}));
    EXPECT_FALSE (rig.editor.engine.notesMuted.load());
    // Item ids start at 1 and flags at 0, so id 1 is notes. The record set starts as on, on, off,
    // and a choice flips its flag.
    rig.setup.onOutputMenuResult (false, 1);
    EXPECT_EQ (rig.editor.record, (std::array<bool, 3>{false, true, false}));
    EXPECT_EQ (rig.panel.recordShown, (std::array<bool, 3>{false, true, false}));
    EXPECT_EQ (rig.editor.monitor, (std::array<bool, 3>{true, true, true}));
    // Id 2 is flag 1, routes. The input is on, so the mute flag follows from the changed monitor
    // flag alone.
    rig.setup.onOutputMenuResult (true, 2);
    EXPECT_TRUE (rig.editor.engine.routesMuted.load()) << "the monitor menu applies the gates";
    EXPECT_FALSE (rig.panel.monitorShown[1]);
}

TEST (GuidedSetupOutputs, TheInputNoticeNamesWhatIsMeasured)
{
    using Device = VoiceSetupEditor::InputDevice;
    struct Case
    {
        // A loaded file outranks the device, and the device fields decide before the bus does. An
        // empty text with colour 0 means there is nothing to tell the user.
        bool fileInput;
        Device device;
        bool busSignal;
        int bus;
        const char* text;
        juce::uint32 colour;
    };
    // The first row has a working JACK device and still warns, because a file is being measured.
    // The row with an empty device name falls back to "hw:1". Bus numbers become letters from A,
    // so 2 is C, and 12 is held at the last one, H. Once the bus carries a signal its notice
    // disappears.
    const Case cases[] = {
        {true, {true, true, "JACK", "voicefeed", "dummy"}, false, 0,
         "Measuring the loaded FILE, not your mic - the room step needs your room. Switch to MIC above.", 0xFFEAB308},
        {false, {true, false, {}, {}, {}}, false, 0, "No input device. Choose your mic with the button above before measuring.",
         0xFFEF4444},
        {false, {true, true, "ALSA", "USB Mic", "hw:1"}, false, 0,
         "Measuring USB Mic. A JACK device gives the lowest delay - change it above.", 0xFFEAB308},
        {false, {true, true, "ALSA", "", "hw:1"}, false, 0, "Measuring hw:1. A JACK device gives the lowest delay - change it above.",
         0xFFEAB308},
        {false, {true, true, "JACK", "system", "JACK"}, false, 0, "", 0},
        {false, {false, false, {}, {}, {}}, false, 2,
         "No audio yet - put Quillotone Audio Send on your mic track and set it to bus C.", 0xFFEF4444},
        {false, {false, false, {}, {}, {}}, false, 12,
         "No audio yet - put Quillotone Audio Send on your mic track and set it to bus H.", 0xFFEF4444},
        {false, {false, false, {}, {}, {}}, true, 2, "", 0},
    };
    for (const auto& c : cases)
    {
        Rig rig;
        rig.panel.fileInput = c.fileInput;
        rig.panel.busSignal = c.busSignal;
        rig.editor.device = c.device;
        rig.editor.busIndex = c.bus;
        const auto notice = rig.setup.inputCheckNotice();
        EXPECT_EQ (notice.text, juce::String (c.text));
        EXPECT_EQ (notice.colour, c.colour) << c.text;
    }
}

TEST (GuidedSetupMachine, SummariesAndTheProfileCopy)
{
    Rig rig;
    EXPECT_EQ (rig.setup.setupStepSummary (0), "Not measured");
    EXPECT_EQ (rig.setup.setupStepSummary (1), "Not measured");
    EXPECT_EQ (rig.setup.setupStepSummary (2), "Not measured");
    auto& p = rig.editor.profile;
    p.haveLevels = true;
    p.noiseFloorDb = -60.0f;
    p.quietPeakDb = -32.5f;
    p.loudPeakDb = -8.0f;
    p.pitchLoNote = 42.0f;
    p.pitchHiNote = 74.0f;
    completeVowels (p);
    // Set by hand so that the refresh has a run to end.
    rig.setup.state.running = true;
    // Rebuilds the state from the profile: no take was recorded here, yet captures and readouts
    // are filled in afterwards.
    rig.setup.refreshSetupSummary();
    EXPECT_EQ (rig.setup.setupStepSummary (0), "room -60.0   quiet -32.5   loud -8.0 dB");
    // The slot readout has no decimals, so -32.5 becomes -32, while the summary above keeps the
    // half.
    EXPECT_EQ (rig.setup.state.readout[1], "-32 dB") << "halves to even";
    // 42 is F#3 at 92.5 Hz, shown as 92, and 74 is D6 at 587 Hz; the distance is 74 - 42 = 32
    // semitones.
    EXPECT_EQ (rig.setup.setupStepSummary (1), "92-587 Hz   F#3-D6   32 st");
    EXPECT_EQ (rig.setup.setupStepSummary (2), "10 of 10 holds");
    EXPECT_EQ (rig.setup.state.currentStep, -1);
    EXPECT_FALSE (rig.setup.state.running) << "every step complete ends the run";
    // One slot without a capture is enough to switch the summary from levels to a count, although
    // the profile still has its levels.
    rig.setup.state.captured[2] = false;
    EXPECT_EQ (rig.setup.setupStepSummary (0), "2 of 3 takes");

    // The reset has to clear the editor's profile as well as the progress; progress is derived
    // from the profile, so old levels would make the step look finished.
    rig.setup.resetCalibration();
    EXPECT_FALSE (rig.editor.profile.haveLevels);
    EXPECT_EQ (rig.editor.profile.inputGainDb, 999.0f);
    EXPECT_EQ (rig.editor.toasts.back().first, "Calibration cleared");
    EXPECT_EQ (rig.setup.getSetupStepProgress (0), 0.0f);
}
