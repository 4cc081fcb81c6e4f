/*
 * Runs a three-step voice calibration and turns its takes into gate levels, a trusted note range
 * and vowel shapes in the current profile. toggleCalibrationTake opens a take, calibrationTick
 * feeds it, and a second toggle, a countdown or the last vowel hold ends it. Levels and range
 * reach the engine through advanceGuidedSetup once their step is complete, while vowel averages
 * are written after each finished hold. The methods share one state object: activeStep names the
 * take being recorded and currentStep the step the page shows, and the two can differ.
 */
#include "voice/GuidedSetup.h"

#include "voice/VoiceEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace quillotone
{
namespace
{
    // The number closing each entry is its count of sub-takes. VOWELS has 1 because its ten holds
    // run inside a single take.
    const GuidedSetupStep steps[3] = {
        {"VOLUME", "Your room, your quietest real note and your loudest. Sets both gates and the Loudness Range.", 3},
        {"PITCH", "Two short recordings: your lowest note, then your highest. Sets the range the tracker trusts.", 2},
        {"VOWELS",
         "One pass through all five vowels, low then high. Sets your own F1/F2 span so the vowel map is yours rather "
         "than a population average.",
         1}};

    const char* const vowelNames[5] = {"OO", "OH", "AH", "EH", "EE"};

    // Halves to even, as the readouts round.
    int roundEven (double x)
    {
        // Relies on the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
        return (int)std::nearbyint (x);
    }

    float levelToDb (float x)
    {
        // The inner limit keeps zero away from the logarithm, and the outer one lifts the
        // resulting -120 to -90. A level of 0.5 gives about -6.
        return std::max (-90.0f, 20.0f * std::log10 (std::max (x, 1.0e-6f)));
    }

    float dbToGain (float db)
    {
        // -20 dB gives 0.1; at -100 dB and below the gain is exactly zero.
        return db > -100.0f ? std::pow (10.0f, db / 20.0f) : 0.0f;
    }

    juce::String oneDecimal (float x)
    {
        return juce::String (x, 1);
    }
} // namespace

const GuidedSetupStep& getSetupStepInfo (int step)
{
    // An out-of-range step is clamped rather than refused, so 7 returns the vowel entry.
    return steps[juce::jlimit (0, 2, step)];
}

juce::String calibrationStepTitle (int step, int sub)
{
    switch (step)
    {
        case 0:
        {
            static const char* const t[] = {"Record your room", "Your quietest real note", "Your loudest note"};
            return t[juce::jlimit (0, 2, sub)];
        }
        case 1: return sub <= 0 ? "Your LOWEST note" : "Your HIGHEST note";
        case 2: return "Ten short holds - click a circle to start";
        default: return "Record the same hit at different volumes";
    }
}

juce::String calibrationStepInstruction (int step, int sub)
{
    switch (step)
    {
        case 0:
        {
            static const char* const t[] = {
                "Silence, a few seconds.",
                "The quietest sound you still want turned into notes - sing, hum or play it. Anything softer gets ignored.",
                "As loud as you'd actually record - no louder. This becomes the top of Loudness Range."};
            return t[juce::jlimit (0, 2, sub)];
        }
        case 1:
            return sub <= 0 ? "Five seconds. Sing as low as you can and keep pushing lower - the bar shows how low you are "
                              "getting and marks your best. Only the note you HOLD counts."
                            : "Five seconds. Sing as high as you can cleanly. Same again: push, and the bar marks your best.";
        case 2:
            return "Hold each vowel ~2 s - it fills and the next arms itself. Breathe between takes. REDO redoes this one; "
                   "click a circle to jump.";
        default:
            return "Play the same sound over and over - soft, medium, hard. Each hit lands as its own take. The spread is "
                   "what teaches velocity.";
    }
}

juce::String calibrationNoteName (int note)
{
    // The last argument makes middle C octave 5: note 60 reads C5 and note 69 reads A5.
    return juce::MidiMessage::getMidiNoteName (note, true, true, 5);
}

int calibrationNoteHz (int note)
{
    // Equal temperament with note 69 at 440 Hz: note 60 is 261.6 and shows as 262.
    return roundEven (440.0 * std::pow (2.0, (note - 69) / 12.0));
}

juce::String formatFormantHz (float hz)
{
    // Zero or less stands for no formant found; other values lose their fraction.
    return hz > 0.0f ? juce::String ((int)hz) : juce::String ("--");
}

void VoiceSetupReadings::publish (const PitchTracker::Frame& f) noexcept
{
    // The values are stored one by one, so a reader may combine parts of two successive frames.
    normF1.store (juce::jlimit (0.0f, 1.0f, f.openness));
    normF2.store (juce::jlimit (0.0f, 1.0f, f.frontness));
    brightness.store (f.brightness);
    resonance.store (std::max (0.0f, f.formantClarity));
    // Zero is the mark for no usable pitch: a note counts when it is above 12 and its confidence
    // is above 0.55. accumulateVowelHoldFrame tests for that zero before converting to hertz.
    pitchNote.store (f.midiNote > 12.0f && f.confidence > 0.55f ? f.midiNote : 0.0f);
}

GuidedSetup::GuidedSetup (VoiceSetupPanel& p, VoiceSetupEditor& e) : panel (p), editor (e)
{
}

//==================================================================================================
float GuidedSetup::getSetupStepProgress (int step) const
{
    const auto& s = state;
    const auto& profile = editor.currentProfile();
    switch (step)
    {
        case 0:
        {
            int n = 0;
            for (int sub = 0; sub < 3; ++sub)
                n += s.captured[(size_t)slotOf (0, sub)] ? 1 : 0;
            // A profile that already has levels makes the step complete by itself; without one,
            // two of three takes give 0.67.
            return std::max (profile.haveLevels ? 1.0f : 0.0f, (float)n / 3.0f);
        }
        case 1:
        {
            float a = 0.0f;
            // One captured note is worth 0.4 and two are worth 0.8. The step becomes complete
            // through a real range, so two notes too close together do not finish it.
            if (s.rangeHigh > s.rangeLow)
                a = 1.0f;
            else
                a = 0.4f * (float)((s.resultNote[0] >= 0 ? 1 : 0) + (s.resultNote[1] >= 0 ? 1 : 0));
            const float b = profile.pitchHiNote > profile.pitchLoNote + 1.0f ? 1.0f : 0.0f;
            return std::max (a, b);
        }
        case 2:
        {
            const auto done = (int)std::count (s.holdDone.begin(), s.holdDone.end(), true);
            // Takes the better of this session's holds and those in the profile, so a loaded
            // profile keeps its credit.
            return std::max ((float)done / 10.0f, (float)countProfileVowelHolds() / 10.0f);
        }
        default: return 0.0f;
    }
}

int GuidedSetup::countProfileVowelHolds() const
{
    int n = 0;
    // A shape needs both a repetition and a pitch above zero, so evaluateVowelTakes can withdraw a
    // hold by zeroing these two fields.
    for (const auto& v : editor.currentProfile().vowels)
        for (const auto& shape : v.shapes)
            n += shape.reps >= 1 && shape.f0 > 0.0f ? 1 : 0;
    return n;
}

// Applies and saves a completed step, then looks for the next open one. True tells the caller that
// the step shown has changed; an unfinished step returns false before anything is applied.
bool GuidedSetup::advanceGuidedSetup()
{
    auto& s = state;
    if (s.currentStep < 0 || getSetupStepProgress (s.currentStep) < 1.0f)
        return false;
    applyCalibrationStep (s.currentStep);
    editor.saveCurrentVoiceProfile();
    // stepWasComplete was noted when the take began. Redoing a finished step thus stores the new
    // values but leaves the page where it is.
    if (s.stepWasComplete)
        return false;
    const int from = s.currentStep;
    s.currentStep = -1;
    // The search starts after the finished step and wraps round: from step 1 it tries 2, 0 and
    // then 1. If none is open, currentStep stays at -1.
    for (int k = 1; k <= 3; ++k)
        if (const int next = (from + k) % 3; getSetupStepProgress (next) < 1.0f)
        {
            s.currentStep = next;
            break;
        }
    s.activeStep = s.activeSub = -1;
    s.vowelArmed = false;
    // The closing toast belongs to a guided run that has no open step left.
    if (s.currentStep >= 0 || !s.running)
        return true;
    s.running = false;
    panel.setSetupButtonText ("START GUIDED SETUP");
    editor.showStatusToast ("Setup complete", "Everything is applied. SAVE at the bottom keeps it as a profile.");
    return true;
}

void GuidedSetup::afterAdvance (bool advanced)
{
    if (advanced)
    {
        panel.selectTab (panel.getCurrentTab());
        return;
    }
    panel.refreshModeChoiceButtons();
    panel.layOutPage();
}

void GuidedSetup::takeStarted()
{
    // Remembers that the input was switched on for this take, so an input the user had already
    // turned on stays on afterwards.
    if (!editor.isVoiceInputOn())
    {
        editor.setVoiceInputEnabled (true);
        state.inputSwitchedOn = true;
    }
    panel.refreshModeChoiceButtons();
    panel.layOutPage();
}

void GuidedSetup::switchInputOffIfOurs()
{
    // Clearing the flag makes a second call harmless, which matters because several paths end a
    // take.
    if (state.inputSwitchedOn)
    {
        editor.setVoiceInputEnabled (false);
        state.inputSwitchedOn = false;
    }
}

void GuidedSetup::toggleCalibrationTake (int sub)
{
    auto& s = state;
    // The slot index is step x 6 + sub: no sub-step may reach into the next step's slots.
    sub = juce::jlimit (0, 5, sub);
    // Pressing the running sub-take ends it, provided the page shows its step. Otherwise the press
    // goes on to start a take in the step shown.
    if (s.activeStep >= 0 && s.activeStep == s.currentStep && s.activeSub == sub)
    {
        endTake (sub);
        return;
    }
    const int step = s.currentStep;
    if (step < 0 || step > 2)
        return;
    const int slot = slotOf (step, sub);
    if (step == 2)
    {
        s.vowelArmed = true;
        s.holdCountdown = s.holdFrames = 0;
        // Both notes are taken before the pass changes anything: advanceGuidedSetup uses the first
        // to tell a redo from a first completion, and finishVowelHold uses the count of missing
        // holds for the same purpose.
        s.stepWasComplete = getSetupStepProgress (2) >= 1.0f;
        s.holdsMissingAtStart = (int)std::count (s.holdDone.begin(), s.holdDone.end(), false);
        resetVowelHoldAccumulators();
        s.activeStep = 2;
        s.activeSub = sub;
        s.levelCount[(size_t)slot] = 0;
    }
    else
    {
        // Has to come before the flags and results below are cleared, since clearing them lowers
        // the progress.
        s.stepWasComplete = getSetupStepProgress (step) >= 1.0f;
        s.activeStep = step;
        s.activeSub = sub;
        s.levelCount[(size_t)slot] = 0;
        s.captured[(size_t)slot] = false;
        s.selectedSub[(size_t)step] = sub;
        if (step == 1)
        {
            // The low and high takes have separate histograms and results, so repeating one keeps
            // the other's note.
            const int reg = juce::jlimit (0, 1, sub);
            s.rangeVerdict.clear();
            s.histogramTotal = 0;
            s.pitchHistogram[(size_t)reg].fill (0);
            s.resultNote[(size_t)reg] = -1;
            // Counted in ticks. calibrationTick lowers it and ends the take when it reaches zero,
            // so the range take needs no second press.
            s.rangeCountdown = 150;
            s.livePitch = 0.0f;
            s.tickCount = 0;
            auto& display = editor.voiceEngine().display;
            // Throws away pitches seen before the take began, which the first tick would otherwise
            // count.
            display.rangeLowSeen.exchange (0.0f);
            display.rangeHighSeen.exchange (0.0f);
        }
    }
    takeStarted();
}

void GuidedSetup::endRunningTake()
{
    // Goes by the recording take, not by the step on the page.
    if (state.activeStep >= 0 && state.activeSub >= 0)
        endTake (state.activeSub);
}

void GuidedSetup::endTake (int sub)
{
    auto& s = state;
    const int step = s.activeStep;
    // Stopping the vowel pass by hand applies nothing further: finished holds were already written
    // to the profile by evaluateVowelTakes, and the pass does not advance the setup.
    if (step == 2)
    {
        s.vowelArmed = false;
        s.holdCountdown = s.holdFrames = 0;
        s.holdsMissingAtStart = (int)std::count (s.holdDone.begin(), s.holdDone.end(), false);
        s.normF1Sum = s.normF2Sum = 0.0f;
        s.tickCount = 0;
        switchInputOffIfOurs();
        s.activeStep = s.activeSub = -1;
        panel.refreshModeChoiceButtons();
        panel.layOutPage();
        return;
    }
    const int slot = slotOf (step, sub);
    // step and slot were copied first because the active pair is cleared here, before the results
    // are worked out.
    s.activeStep = s.activeSub = -1;
    // One recorded level is enough to count as captured; a take ended before its first tick is
    // not.
    s.captured[(size_t)slot] = s.levelCount[(size_t)slot] > 0;
    if (step == 1)
    {
        // Runs before takeReadout, which shows the verdict or note this call leaves behind.
        evaluateRangeTake (juce::jlimit (0, 1, sub));
        if (s.rangeVerdict.isNotEmpty())
            editor.showStatusToast ("Take not usable - " + s.rangeVerdict,
                                    "Nothing was changed. Hold your lowest note for about a second, glide up, then hold "
                                    "your highest - the order does not matter, only that both are held.");
    }
    s.readout[(size_t)slot] = takeReadout (step, sub);
    // applyCalibrationStep reads these levels, so they have to be stored before advanceGuidedSetup
    // runs below.
    s.levelDb[(size_t)slot] = takeLevelDb (step, sub);
    // Moves the selection to the next sub-take and stops at the last one: in the pitch step 0
    // leads to 1, and 1 stays 1.
    s.selectedSub[(size_t)step] = std::min (sub + 1, std::max (0, getSetupStepInfo (step).subSteps - 1));
    s.rangeCountdown = 0;
    switchInputOffIfOurs();
    afterAdvance (advanceGuidedSetup());
}

// One call is one unit of time for the histories, the countdowns and the hold counters, so
// changing how often it runs changes how long the takes last. The level is a linear value,
// converted to dB only when a take is read.
void GuidedSetup::calibrationTick (float level)
{
    auto& s = state;
    if (s.activeStep >= 0 && s.activeSub >= 0)
    {
        const auto slot = (size_t)slotOf (s.activeStep, s.activeSub);
        auto& history = s.levelHistory[slot];
        auto& count = s.levelCount[slot];
        // A full history drops its oldest value and shifts the rest down, so a long take is judged
        // by its latest historySize levels, still in time order.
        if (count < GuidedSetupState::historySize)
            history[(size_t)count++] = level;
        else
        {
            std::copy (history.begin() + 1, history.end(), history.begin());
            history.back() = level;
        }
    }
    if (s.activeStep == 2 && s.vowelArmed)
        accumulateVowelHoldFrame (level);
    else if (s.activeStep == 1)
    {
        auto& display = editor.voiceEngine().display;
        // Reading and clearing in one step counts each reported pitch span once. Zero means that
        // no pitch arrived since the last tick.
        const float a = display.rangeLowSeen.exchange (0.0f), b = display.rangeHighSeen.exchange (0.0f);
        if (a > 0.0f && b > 0.0f)
        {
            const auto reg = (size_t)juce::jlimit (0, 1, s.activeSub);
            const int na = juce::jlimit (0, 127, roundEven (a)), nb = juce::jlimit (0, 127, roundEven (b));
            // Counts every note the voice passed through: 60.2 and 62.7 add one each to notes 60,
            // 61, 62 and 63.
            for (int n = std::min (na, nb); n <= std::max (na, nb); ++n)
                ++s.pitchHistogram[reg][(size_t)n];
            // The low take shows the lowest pitch of the tick and the high take the highest.
            s.livePitch = s.activeSub == 0 ? std::min (a, b) : std::max (a, b);
        }
        // The running take ends itself, whichever step the page shows meanwhile.
        if (s.rangeCountdown > 0 && --s.rangeCountdown == 0)
            endTake (s.activeSub);
    }
}

//==================================================================================================
void GuidedSetup::resetVowelHoldAccumulators()
{
    // Leaves holdCountdown alone on purpose: finishVowelHold sets the pause for the next hold and
    // then calls this.
    auto& s = state;
    s.normF1Sum = s.normF2Sum = 0.0f;
    s.tickCount = 0;
    s.f1Sum = s.f2Sum = 0.0f;
    // The minimum starts far above any formant and the maximum at zero, so the first reading
    // replaces both.
    s.f1Min = s.f2Min = 1.0e9f;
    s.f1Max = s.f2Max = 0.0f;
    s.f1Count = s.f2Count = 0;
    s.brightnessSum = s.resonanceSum = s.pitchHzSum = 0.0f;
    s.bothCount = 0;
    s.bandSum.fill (0.0f);
    s.bandCount = 0;
    s.holdFrames = 0;
}

void GuidedSetup::accumulateVowelHoldFrame (float level)
{
    auto& s = state;
    if (!s.vowelArmed)
        return;
    const int h = juce::jlimit (0, 9, s.currentHold);
    // The pause counts down on quiet ticks alone, so the end of one vowel cannot run into the next
    // hold. Sound during the pause delays the hold but does not restart the count.
    if (s.holdCountdown >= 1)
    {
        if (level <= 0.04f)
            --s.holdCountdown;
        s.holdFrames = 0;
        return;
    }
    // Silence in the middle of a hold throws away what was gathered, so the averages come from one
    // unbroken sound.
    if (level <= 0.04f)
    {
        if (s.holdFrames >= 1)
            resetVowelHoldAccumulators();
        return;
    }
    ++s.holdFrames;
    auto& display = editor.voiceEngine().display;
    const auto& readings = editor.setupReadings();
    s.normF1Sum += readings.normF1.load();
    s.normF2Sum += readings.normF2.load();
    ++s.tickCount;
    const float f1 = display.formantHzDisplay[0].load(), f2 = display.formantHzDisplay[1].load();

    juce::String hint;
    // After 46 sounding ticks with fewer than 6 showing both formants, the readout says what to
    // try: a missing F2 gets its own advice.
    if (s.holdFrames >= 46 && s.bothCount < 6)
        hint = f2 > 0.0f ? "   hold steadier" : "   no F2 - try a more open vowel or closer mic";
    // Shows the smaller of the two counts, since both have to reach 6 before the hold ends.
    s.holdReadout = "F1 " + formatFormantHz (f1) + "   F2 " + formatFormantHz (f2) + "   "
                    + juce::String (std::min (s.f1Count, s.f2Count)) + "/" + "6" + hint;

    // Brightness, resonance and pitch are summed under this test, which is why finishVowelHold
    // divides them by f1Count, while the normalised formants are divided by tickCount.
    if (f1 > 0.0f)
    {
        s.f1Sum += f1;
        s.f1Min = std::min (s.f1Min, f1);
        s.f1Max = std::max (s.f1Max, f1);
        ++s.f1Count;
        s.brightnessSum += readings.brightness.load();
        s.resonanceSum += readings.resonance.load();
        const float p = readings.pitchNote.load();
        // The note is turned into hertz before averaging: 69 adds 440 and 57 adds 220.
        s.pitchHzSum += p > 0.0f ? 440.0f * std::pow (2.0f, (p - 69.0f) / 12.0f) : 0.0f;
    }
    if (f2 > 0.0f)
    {
        s.f2Sum += f2;
        s.f2Min = std::min (s.f2Min, f2);
        s.f2Max = std::max (s.f2Max, f2);
        ++s.f2Count;
    }
    if (f1 > 0.0f && f2 > 0.0f)
    {
        ++s.bothCount;
        // The bands are written by the analysis thread under their counter: a copy counts only when
        // the counter was even and unchanged across it.
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            const auto before = display.bandsSequence.load();
            if ((before & 1u) != 0)
                continue;
            // Read into a local copy first, so that a copy spoiled by a write in between never
            // reaches the sums.
            std::array<float, 16> copy{};
            for (size_t i = 0; i < copy.size(); ++i)
                copy[i] = display.bandsDisplay[i].load();
            if (display.bandsSequence.load() != before)
                continue;
            for (size_t i = 0; i < copy.size(); ++i)
                s.bandSum[i] += copy[i];
            // Counted apart from the formants: when three attempts fail, the tick adds no bands
            // and their average still divides by the right number.
            ++s.bandCount;
            break;
        }
    }
    // The two formants may reach six on different ticks; a tick where just one was found still
    // counts for that one.
    if (s.f1Count >= 6 && s.f2Count >= 6 && s.tickCount >= 1)
        finishVowelHold (h);
}

// Stores the averages of hold h, updates the profile and arms the next open hold. When none is
// open, it ends the pass, gives the input back and either reports a replaced take or tries to
// advance the setup.
void GuidedSetup::finishVowelHold (int h)
{
    auto& s = state;
    s.holdDone[(size_t)h] = true;
    s.lastHold = h;
    if (s.tickCount >= 1 && s.f1Count >= 1 && s.f2Count >= 1)
    {
        auto& r = s.holds[(size_t)h];
        r.normF1 = s.normF1Sum / (float)s.tickCount;
        r.normF2 = s.normF2Sum / (float)s.tickCount;
        r.f1Hz = s.f1Sum / (float)s.f1Count;
        r.f2Hz = s.f2Sum / (float)s.f2Count;
        // The spread is the distance between the highest and lowest reading, and
        // scoreVowelCalibration uses it to measure how steady the hold was.
        r.f1Spread = s.f1Max - s.f1Min;
        r.f2Spread = s.f2Max - s.f2Min;
        r.brightness = s.brightnessSum / (float)s.f1Count;
        r.resonance = s.resonanceSum / (float)s.f1Count;
        r.pitchHz = s.pitchHzSum / (float)s.f1Count;
        if (s.bandCount > 0)
            for (size_t i = 0; i < r.band.size(); ++i)
                r.band[i] = s.bandSum[i] / (float)s.bandCount;
        s.holdHasData[(size_t)h] = true;
        s.holdReadout = vowelHoldReadout (h);
        // Writes to the profile after each hold, so a pass stopped halfway keeps what it has.
        evaluateVowelTakes();
    }
    // Looks for the next open hold after h and wraps round: after 7 come 8, 9, 0 and so on. The
    // tenth try is h itself, already marked done.
    for (int k = 1; k <= 10; ++k)
        if (const int j = (h + k) % 10; !s.holdDone[(size_t)j])
        {
            s.currentHold = j;
            // Nine quiet ticks have to pass before the next hold listens.
            s.holdCountdown = 9;
            panel.refreshModeChoiceButtons();
            panel.repaintPanel();
            resetVowelHoldAccumulators();
            return;
        }
    s.vowelArmed = false;
    s.activeStep = s.activeSub = -1;
    switchInputOffIfOurs();
    // With at most one hold missing at the start this was a redo, so the new reading is reported
    // and the page stays; a longer pass goes on to the next step.
    if (s.holdsMissingAtStart < 2)
    {
        auto line = vowelHoldReadout (h);
        if (s.vowelScore >= 0)
            line << "   score " << s.vowelScore << "/100";
        editor.showStatusToast ("Take replaced", line);
    }
    else if (advanceGuidedSetup())
    {
        panel.selectTab (panel.getCurrentTab());
        return;
    }
    panel.refreshModeChoiceButtons();
    panel.repaintPanel();
    resetVowelHoldAccumulators();
}

juce::String GuidedSetup::vowelHoldReadout (int hold) const
{
    hold = juce::jlimit (0, 9, hold);
    const auto& r = state.holds[(size_t)hold];
    // Even holds are the low register and odd ones the high: hold 5 is 5 / 2 = 2, so it reads "AH
    // high".
    return juce::String (vowelNames[std::min (4, hold / 2)]) + (hold % 2 == 0 ? " low" : " high") + "   F1 "
           + juce::String ((int)std::round (r.normF1 * 100.0f)) + "%   F2 " + juce::String ((int)std::round (r.normF2 * 100.0f))
           + "%";
}

// Rebuilds the profile's five vowels from this session's holds, then applies the profile. It
// starts from the stored holds each time, so calling it again after a redo does not count a hold
// twice.
void GuidedSetup::evaluateVowelTakes()
{
    auto& s = state;
    auto& profile = editor.currentProfile();
    for (int v = 0; v < 5; ++v)
    {
        auto& entry = profile.vowels[(size_t)v];
        float f1 = 0.0f, f2 = 0.0f, bright = 0.0f, reso = 0.0f, f0 = 0.0f, s1 = 0.0f, s2 = 0.0f;
        int n = 0;
        for (int reg = 0; reg < 2; ++reg)
        {
            const int h = 2 * v + reg;
            auto& shape = entry.shapes[(size_t)reg];
            // A register without data gets zero pitch and repetitions, which takes it out of
            // countProfileVowelHolds and of the separation test in the score.
            if (!s.holdHasData[(size_t)h])
            {
                shape.f0 = 0.0f;
                shape.reps = 0;
                continue;
            }
            const auto& r = s.holds[(size_t)h];
            f1 += r.f1Hz;
            f2 += r.f2Hz;
            bright += r.brightness;
            reso += r.resonance;
            f0 += r.pitchHz;
            // The vowel keeps the wider spread of its two registers, not their average, so one
            // unsteady hold still shows.
            s1 = std::max (s1, std::max (0.0f, r.f1Spread));
            s2 = std::max (s2, std::max (0.0f, r.f2Spread));
            shape.bands = r.band;
            shape.f0 = r.pitchHz;
            shape.reps = 1;
            ++n;
        }
        // With neither register recorded in this session the vowel returns to its default entry,
        // whatever the profile held before. Leaving here also avoids dividing by zero below.
        if (n == 0)
        {
            entry = VowelCalibration{};
            continue;
        }
        entry.f1 = f1 / (float)n;
        entry.f2 = f2 / (float)n;
        entry.brightness = bright / (float)n;
        entry.reso = reso / (float)n;
        entry.f0 = f0 / (float)n;
        entry.f1Spread = s1;
        entry.f2Spread = s2;
        entry.reps = n;
    }
    editor.applyVoiceProfile();
    // The old score is dropped first because it described other holds; a new one needs data for
    // all ten.
    s.vowelScore = -1;
    s.vowelVerdict.clear();
    if (std::all_of (s.holdHasData.begin(), s.holdHasData.end(), [] (bool b) { return b; }))
        scoreVowelCalibration();
}

void GuidedSetup::scoreVowelCalibration()
{
    auto& s = state;
    const auto& vowels = editor.currentProfile().vowels;
    // Averages the spread relative to the formant itself: 100 Hz around an F2 of 1000 and 50 Hz
    // around an F1 of 500 both count as 0.1.
    double wobble = 0.0;
    for (const auto& v : vowels)
        wobble += ((double)v.f2Spread / std::max ((double)v.f2, 1.0) + (double)v.f1Spread / std::max ((double)v.f1, 1.0)) * 0.5;
    wobble /= 5.0;
    double dMin = 1.0e9;
    int closeA = 0, closeB = 1;
    for (int a = 0; a < 5; ++a)
        for (int b = a + 1; b < 5; ++b)
        {
            const auto& va = vowels[(size_t)a];
            const auto& vb = vowels[(size_t)b];
            // Logarithms compare ratios, so a step counts the same at low and high frequencies. An
            // F1 of 500 against 400 with equal F2 gives a distance of about 0.22. The lower limit
            // of 1 avoids dividing by zero.
            const double d = std::hypot (std::log ((double)va.f1 / std::max ((double)vb.f1, 1.0)),
                                         std::log ((double)va.f2 / std::max ((double)vb.f2, 1.0)));
            if (d < dMin)
            {
                dMin = d;
                closeA = a;
                closeB = b;
            }
        }
    int separated = 0;
    // The high take has to lie more than 15 percent above the low one: with a low take at 200 Hz
    // it needs over 230 Hz.
    for (const auto& v : vowels)
        separated += v.shapes[0].reps >= 1 && v.shapes[1].reps >= 1 && v.shapes[1].f0 > 1.15f * v.shapes[0].f0 ? 1 : 0;
    // A wobble of 0.10 costs 15 points, a smallest distance of 0.11 costs 20 and one vowel without
    // separate registers costs 4, which leaves 61. The first two penalties stop at 40 each.
    const double wobblePenalty = juce::jlimit (0.0, 40.0, (wobble - 0.04) * 250.0);
    const double closePenalty = juce::jlimit (0.0, 40.0, (0.22 - dMin) / 0.22 * 40.0);
    const double separationPenalty = (5 - separated) * 4.0;
    s.vowelScore = juce::jlimit (0, 100, (int)std::round (100.0 - wobblePenalty - closePenalty - separationPenalty));
    // Names the problem that cost more, with closeness winning a tie. Penalties of 8 points or
    // less are passed over, so the register hint needs at least three vowels without separation.
    if (closePenalty >= wobblePenalty && closePenalty > 8.0)
        s.vowelVerdict = juce::String (vowelNames[closeA]) + " and " + vowelNames[closeB] + " sit close - exaggerate one and redo it";
    else if (wobblePenalty > 8.0)
        s.vowelVerdict = "holds wandered - keep the mouth shape frozen";
    else if (separationPenalty > 8.0)
        s.vowelVerdict = "sing the HIGH takes clearly higher than the low";
    else
        s.vowelVerdict = "clean separation, steady holds";
}

//==================================================================================================
float GuidedSetup::takeLevelDb (int step, int sub) const
{
    const auto slot = (size_t)slotOf (juce::jlimit (0, 2, step), juce::jlimit (0, 5, sub));
    const int n = state.levelCount[slot];
    // -100 marks a take without samples. It lies below the -90 that levelToDb returns for silence,
    // so the two stay distinct.
    if (n == 0)
        return -100.0f;
    const auto& h = state.levelHistory[slot];
    float x = 0.0f;
    // The room is judged by its average level, so a single knock counts for little; the other
    // takes are judged by their peak.
    if (step == 0 && sub == 0)
    {
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
            sum += h[(size_t)i];
        x = (float)(sum / n);
    }
    else
        x = *std::max_element (h.begin(), h.begin() + n);
    return levelToDb (x);
}

juce::String GuidedSetup::takeReadout (int step, int sub) const
{
    const auto slot = (size_t)slotOf (juce::jlimit (0, 2, step), juce::jlimit (0, 5, sub));
    if (state.levelCount[slot] == 0)
        return "no signal";
    const float db = takeLevelDb (step, sub);
    if (step == 0)
        return (sub == 0 ? "room " : sub == 1 ? "quiet " : "loud ") + oneDecimal (db) + " dB";
    if (step == 1)
    {
        // A refusal takes priority over a note, since resultNote can still hold one when both
        // notes were too close together.
        if (state.rangeVerdict.isNotEmpty())
            return state.rangeVerdict;
        const int n = state.resultNote[(size_t)juce::jlimit (0, 1, sub)];
        if (n < 0)
            return "not captured";
        return calibrationNoteName (n) + "   " + juce::String (calibrationNoteHz (n)) + " Hz";
    }
    return "peak " + oneDecimal (db) + " dB";
}

// Finds the outermost note that was really held. It starts at the note heard most often and walks
// outwards, down for the low take and up for the high one, so a brief squeak far away is not taken
// for the limit of the range.
void GuidedSetup::evaluateRangeTake (int reg)
{
    auto& s = state;
    reg = juce::jlimit (0, 1, reg);
    const auto& counts = s.pitchHistogram[(size_t)reg];
    int total = 0, maxCount = 0;
    for (int c : counts)
    {
        total += c;
        maxCount = std::max (maxCount, c);
    }
    s.histogramTotal = total;
    s.resultNote[(size_t)reg] = -1;
    s.rangeVerdict.clear();
    // The total counts note entries, not ticks: a tick that passed through four notes adds four.
    if (total < 8)
        s.rangeVerdict = "no pitch heard - sing during the countdown";
    else
    {
        int peak = 0;
        // Stops at the first match, so a tie goes to the lower note. The search cannot run past
        // the end because maxCount came from this same table.
        while (counts[(size_t)peak] != maxCount)
            ++peak;
        // Adds the neighbours on both sides, so a steady note wavering across a semitone border
        // still reaches the 15 entries needed.
        int support = counts[(size_t)peak];
        if (peak > 0)
            support += counts[(size_t)(peak - 1)];
        if (peak < 127)
            support += counts[(size_t)(peak + 1)];
        if (support < 15)
            s.rangeVerdict = reg == 0 ? "hold the low note steadier" : "hold the high note steadier";
        else
        {
            // With a peak count of 60 the threshold is 10. Walking down from note 45 with counts
            // of 20, 12 and 3 on notes 44, 43 and 42, the result is 43: note 42 was touched but
            // not held.
            const int threshold = std::max (3, maxCount / 6);
            const int step = reg == 0 ? -1 : 1;
            int best = peak, gap = 0;
            for (int n = peak + step; n >= 0 && n <= 127; n += step)
            {
                // A touched note resets the gap even when it is too weak to be the result, so the
                // walk crosses thinly sung stretches and stops after four empty notes in a row.
                if (counts[(size_t)n] >= 1)
                {
                    gap = 0;
                    if (counts[(size_t)n] >= threshold)
                        best = n;
                }
                else if (++gap >= 4)
                    break;
            }
            s.resultNote[(size_t)reg] = best;
            s.resultNoteName[(size_t)reg] = calibrationNoteName (best);
        }
    }
    if (s.resultNote[0] >= 0 && s.resultNote[1] >= 0)
    {
        // Sorted here, so the takes may be sung in either order. Fewer than 3 semitones between
        // them clears the range, which keeps the step open.
        const int lo = std::min (s.resultNote[0], s.resultNote[1]), hi = std::max (s.resultNote[0], s.resultNote[1]);
        if (hi - lo < 3)
        {
            s.rangeVerdict = "both notes were the same - redo the high one";
            s.rangeLow = s.rangeHigh = 0.0f;
        }
        else
        {
            s.rangeLow = (float)lo;
            s.rangeHigh = (float)hi;
        }
    }
    // Runs for refused takes too, so the log shows the counts behind a refusal.
    writePitchCalibrationLog();
}

// Carries a completed step into the engine and the profile. Step 2 has no branch because
// evaluateVowelTakes has already written and applied the vowels.
void GuidedSetup::applyCalibrationStep (int step)
{
    auto& s = state;
    auto& profile = editor.currentProfile();
    auto& engine = editor.voiceEngine();
    if (step == 0)
    {
        float room = s.levelDb[(size_t)slotOf (0, 0)], quiet = s.levelDb[(size_t)slotOf (0, 1)],
              loud = s.levelDb[(size_t)slotOf (0, 2)];
        const bool gainShowing = panel.isGainControlShowing();
        // 999 stands for no gain control; the same value is stored in the profile below.
        float gain = gainShowing ? panel.getGainControlDb() : 999.0f;
        if (gainShowing)
        {
            // The loud peak lands at -6 dB of input.
            const float target = juce::jlimit (-12.0f, 48.0f, gain - 6.0f - loud);
            // With a gain of 10 and a loud peak at -16 the target is 10 - 6 + 16 = 20, so d is 10.
            // Changes of half a dB or less are skipped.
            const float d = target - gain;
            if (std::abs (d) > 0.5f)
            {
                panel.setGainControlDb (target);
                gain = target;
                // The takes were measured at the old gain, so they are shifted to what they would
                // read at the new one. Shifting the stored levels as well means that applying the
                // step again finds the loud peak in place and does not raise the gain twice.
                room += d;
                quiet += d;
                loud += d;
                for (int sub = 0; sub < 3; ++sub)
                    s.levelDb[(size_t)slotOf (0, sub)] += d;
            }
        }
        // The gate opens 8 dB under the quietest note unless that is within 10 dB of the room;
        // then it sits halfway. Quiet -40 with room -60 gives -48, and with room -50 it gives -45.
        float gateOn = quiet - 8.0f;
        if (gateOn < room + 10.0f)
            gateOn = (quiet + room) / 2.0f;
        const auto roomSlot = (size_t)slotOf (0, 0);
        float roomMax = 0.0f;
        for (int i = 0; i < s.levelCount[roomSlot]; ++i)
            roomMax = std::max (roomMax, s.levelHistory[roomSlot][(size_t)i]);
        const float roomPeak = levelToDb (roomMax);
        float gateOff = gateOn;
        if (!editor.gateSame())
        {
            const float t = std::max (roomPeak + 3.0f, room + 4.0f);
            // The gate closes 6 dB under its opening level, or higher if the room demands it, but
            // stays at least 2 dB below. With an opening level of -48, a room limit of -56 gives
            // -54 and one of -53 gives -53.
            gateOff = std::min (std::max (gateOn - 6.0f, t), gateOn - 2.0f);
        }
        // The engine's gates take linear gain, while the profile and the panel keep dB.
        engine.gateOn.exchange (dbToGain (gateOn));
        engine.gateOff.exchange (dbToGain (gateOff));
        // The loudness range begins at the gate or 3 dB under the quiet take, depending on the
        // editor's setting, and ends at 0 dB.
        const float loudFloor = editor.anchorQuiet() ? gateOn : quiet - 3.0f;
        engine.quietLevelDb.exchange (loudFloor);
        engine.loudLevelDb.exchange (0.0f);
        profile.noiseFloorDb = room;
        profile.quietPeakDb = quiet;
        profile.loudPeakDb = loud;
        profile.haveLevels = true;
        profile.gateOnDb = gateOn;
        profile.gateOffDb = gateOff;
        profile.loudFloorDb = loudFloor;
        profile.inputGainDb = gainShowing ? gain : 999.0f;
        profile.haveChain = true;
        panel.showGateControls (gateOn, gateOff);
        panel.showLoudnessRange (loudFloor, 0.0f);
        editor.showStatusToast ("Gates set from your voice",
                                "Note starts at " + juce::String (roundEven (gateOn)) + " dB, stops at "
                                    + juce::String (roundEven (gateOff)) + " dB. Expression spans "
                                    + juce::String (roundEven (loudFloor)) + " to 0 dB.");
    }
    else if (step == 1)
    {
        if (!(s.rangeHigh > s.rangeLow))
            return;
        // Leaves room around the sung notes, 3 semitones below and 5 above: 45 and 69 become 42
        // and 74.
        profile.pitchLoNote = s.rangeLow - 3.0f;
        profile.pitchHiNote = s.rangeHigh + 5.0f;
        engine.rangeLowNote.exchange (profile.pitchLoNote);
        engine.rangeHighNote.exchange (profile.pitchHiNote);
        editor.showStatusToast ("Range set from your voice",
                                "Notes outside " + calibrationNoteName ((int)profile.pitchLoNote) + " to "
                                    + calibrationNoteName ((int)profile.pitchHiNote)
                                    + " are now treated as octave errors rather than notes.");
    }
}

//==================================================================================================
void GuidedSetup::refreshSetupSummary()
{
    // Refills the session state from the profile, so the step pages show its values as if they had
    // just been measured.
    auto& s = state;
    const auto& p = editor.currentProfile();
    // A quiet level below -1 dB is the sign that the profile holds measured levels; otherwise the
    // three takes are marked as not captured.
    if (p.quietPeakDb < -1.0f)
    {
        const float values[3] = {p.noiseFloorDb, p.quietPeakDb, p.loudPeakDb};
        for (int sub = 0; sub < 3; ++sub)
        {
            const auto slot = (size_t)slotOf (0, sub);
            s.captured[slot] = true;
            s.levelDb[slot] = values[sub];
            s.readout[slot] = juce::String (roundEven (values[sub])) + " dB";
        }
    }
    else
        for (int sub = 0; sub < 3; ++sub)
            s.captured[(size_t)slotOf (0, sub)] = false;
    if (p.pitchHiNote > p.pitchLoNote + 1.0f)
    {
        s.rangeLow = p.pitchLoNote;
        s.rangeHigh = p.pitchHiNote;
        s.resultNote = {(int)p.pitchLoNote, (int)p.pitchHiNote};
        s.resultNoteName = {calibrationNoteName (s.resultNote[0]), calibrationNoteName (s.resultNote[1])};
    }
    else
    {
        s.rangeLow = s.rangeHigh = 0.0f;
        s.resultNote = {-1, -1};
    }
    const bool allVowels = std::all_of (p.vowels.begin(), p.vowels.end(), [] (const VowelCalibration& v) { return v.calibrated(); });
    // Marks the ten holds done together or not at all. A partly calibrated profile still gets its
    // share of progress through countProfileVowelHolds.
    s.holdDone.fill (allVowels);
    s.currentStep = -1;
    // Comes after the state has been filled in, because the progress is worked out from it.
    for (int step = 0; step < 3; ++step)
        if (getSetupStepProgress (step) < 1.0f)
        {
            s.currentStep = step;
            break;
        }
    if (s.currentStep < 0 && s.running)
    {
        s.running = false;
        panel.setSetupButtonText ("START GUIDED SETUP");
    }
}

void GuidedSetup::resetCalibration()
{
    auto& s = state;
    // Cancels the running take first, so that later ticks have no slot to write into.
    s.activeStep = s.activeSub = -1;
    s.rangeCountdown = 0;
    for (int step = 0; step < 3; ++step)
    {
        s.selectedSub[(size_t)step] = 0;
        for (int sub = 0; sub < 6; ++sub)
        {
            const auto slot = (size_t)slotOf (step, sub);
            s.readout[slot].clear();
            s.levelDb[slot] = 0.0f;
            s.levelCount[slot] = 0;
            s.captured[slot] = false;
        }
    }
    s.holdDone.fill (false);
    s.rangeLow = s.rangeHigh = 0.0f;
    s.histogramTotal = 0;
    s.rangeVerdict.clear();
    for (auto& h : s.pitchHistogram)
        h.fill (0);
    s.resultNote = {-1, -1};
    // Replaces the whole profile, its name included; applying and then saving it carries the empty
    // state to the engine and to the stored copy.
    editor.currentProfile() = VoiceProfile{};
    editor.applyVoiceProfile();
    editor.saveCurrentVoiceProfile();
    s.running = false;
    panel.setSetupButtonText ("START GUIDED SETUP");
    s.currentStep = -1;
    panel.refreshProfileList();
    panel.refreshCalibrationStatus();
    editor.showStatusToast ("Calibration cleared", "Back to a first-run setup. Saved profiles are still in the list.");
    panel.selectTab (panel.getCurrentTab());
}

juce::String GuidedSetup::setupStepSummary (int step) const
{
    const auto& s = state;
    const auto& p = editor.currentProfile();
    auto levels = [] (float r, float q, float l) {
        return "room " + oneDecimal (r) + "   quiet " + oneDecimal (q) + "   loud " + oneDecimal (l) + " dB";
    };
    // Each step prefers what this session measured and falls back to the profile when there is
    // nothing newer.
    switch (step)
    {
        case 0:
        {
            int n = 0;
            for (int sub = 0; sub < 3; ++sub)
                n += s.captured[(size_t)slotOf (0, sub)] ? 1 : 0;
            // Slots 0 to 2 are the three takes of step 0, as the index is step x 6 + sub.
            if (n == 3)
                return levels (s.levelDb[0], s.levelDb[1], s.levelDb[2]);
            if (n > 0)
                return juce::String (n) + " of 3 takes";
            return p.haveLevels ? levels (p.noiseFloorDb, p.quietPeakDb, p.loudPeakDb) : juce::String ("Not measured");
        }
        case 1:
        {
            float lo = s.rangeLow, hi = s.rangeHigh;
            if (!(lo < hi) && p.pitchHiNote > p.pitchLoNote + 1.0f)
            {
                lo = p.pitchLoNote;
                hi = p.pitchHiNote;
            }
            if (!(lo < hi))
                return "Not measured";
            const int a = roundEven (lo), b = roundEven (hi);
            // Notes 45 and 69 read "110-440 Hz   A3-A5   24 st".
            return juce::String (calibrationNoteHz (a)) + "-" + juce::String (calibrationNoteHz (b)) + " Hz   "
                   + calibrationNoteName (a) + "-" + calibrationNoteName (b) + "   " + juce::String (b - a) + " st";
        }
        case 2:
        {
            int n = (int)std::count (s.holdDone.begin(), s.holdDone.end(), true);
            if (n == 0)
                n = countProfileVowelHolds();
            return n == 0 ? juce::String ("Not measured") : juce::String (n) + " of " + "10" + " holds";
        }
        default: return {};
    }
}

// Returns the first problem that applies, in the order file input, audio device, voice bus. An
// empty notice means there is nothing to report.
InputNotice GuidedSetup::inputCheckNotice() const
{
    constexpr juce::uint32 amber = 0xFFEAB308, red = 0xFFEF4444;
    if (panel.isFileInput())
        return {"Measuring the loaded FILE, not your mic - the room step needs your room. Switch to MIC above.", amber};
    const auto device = editor.inputDevice();
    if (device.standalone)
    {
        if (!device.hasDevice)
            return {"No input device. Choose your mic with the button above before measuring.", red};
        // On Linux the lowest-delay device type is JACK.
        if (device.typeName != "JACK")
            return {"Measuring " + (device.inputName.isNotEmpty() ? device.inputName : device.deviceName)
                        + ". A JACK device gives the lowest delay - change it above.",
                    amber};
        return {};
    }
    if (panel.hasSeenVoiceBusSignal())
        return {};
    // The bus index becomes a letter, 0 for A up to 7 for H, with other values clamped to those
    // ends.
    return {"No audio yet - put Quillotone Audio Send on your mic track and set it to bus "
                + juce::String::charToString ((juce::juce_wchar)('A' + juce::jlimit (0, 7, editor.voiceBusIndex()))) + ".",
            red};
}

//==================================================================================================
void GuidedSetup::clickSetupButton()
{
    auto& s = state;
    s.running = !s.running;
    if (s.running)
    {
        // The fallback when no step is open: a guided run over a complete calibration starts at
        // the first step.
        s.currentStep = 0;
        for (int step = 0; step < 3; ++step)
            if (getSetupStepProgress (step) < 1.0f)
            {
                s.currentStep = step;
                break;
            }
    }
    panel.setSetupButtonText (s.running ? "EXIT" : "START GUIDED SETUP");
    panel.selectTab (panel.getCurrentTab());
}

void GuidedSetup::clickStepHeader (int step)
{
    auto& s = state;
    if (step < 0 || step > 2)
        return;
    // A click on another header opens that step, and a click on the open one closes it, except
    // while a take is recording.
    if (step != s.currentStep)
        s.currentStep = step;
    else if (s.activeStep < 0)
        s.currentStep = -1;
    panel.refreshModeChoiceButtons();
    panel.layOutPage();
}

void GuidedSetup::clickSubStep (int sub)
{
    auto& s = state;
    // The selection is locked during a take and has no meaning while no step is open.
    if (s.activeStep >= 0 || s.currentStep < 0)
        return;
    s.selectedSub[(size_t)s.currentStep] = juce::jlimit (0, getSetupStepInfo (s.currentStep).subSteps - 1, sub);
    panel.refreshModeChoiceButtons();
    panel.repaintPanel();
}

void GuidedSetup::clickVowelCircle (int hold)
{
    auto& s = state;
    if (s.currentStep != 2)
        return;
    s.currentHold = juce::jlimit (0, 9, hold);
    s.holdCountdown = s.holdFrames = 0;
    s.holdReadout = s.holdHasData[(size_t)s.currentHold] ? vowelHoldReadout (s.currentHold) : juce::String();
    // A running pass just moves to the chosen circle; toggling it here would end it.
    if (!s.vowelArmed)
        toggleCalibrationTake (0);
    panel.repaintPanel();
}

void GuidedSetup::redoTake (int sub)
{
    auto& s = state;
    if (s.currentStep == 0 || s.currentStep == 1)
    {
        const auto slot = (size_t)slotOf (s.currentStep, juce::jlimit (0, 5, sub));
        s.levelCount[slot] = 0;
        s.captured[slot] = false;
        toggleCalibrationTake (sub);
        return;
    }
    if (s.currentStep != 2)
        return;
    // Decides which hold is meant. With hold 3 just finished and hold 4 two frames old, redo
    // returns to 3; from the fourth frame on it restarts 4. Before any hold has finished, the
    // armed one is used.
    int h = -1;
    if (s.vowelArmed && s.holdFrames >= 4)
        h = s.currentHold;
    else if (s.lastHold >= 0)
        h = s.lastHold;
    else if (s.vowelArmed)
        h = s.currentHold;
    if (h < 0)
        return;
    s.holdDone[(size_t)h] = false;
    s.holdHasData[(size_t)h] = false;
    // Takes the hold out of the profile at once and clears the score, which needs all ten.
    evaluateVowelTakes();
    s.currentHold = h;
    s.holdCountdown = s.holdFrames = 0;
    if (!s.vowelArmed)
        toggleCalibrationTake (0);
    panel.repaintPanel();
}

void GuidedSetup::redoAllVowelHolds()
{
    auto& s = state;
    s.holdDone.fill (false);
    s.holdHasData.fill (false);
    // With no data left, this returns the five vowels in the profile to their defaults.
    evaluateVowelTakes();
    s.lastHold = -1;
    s.currentHold = 0;
    s.holdCountdown = s.holdFrames = 0;
    s.holdReadout.clear();
    // Passing the running sub-take makes the toggle end the pass, which also returns the input if
    // the setup switched it on.
    if (s.vowelArmed && s.activeStep == 2)
        toggleCalibrationTake (s.activeSub);
    s.vowelArmed = false;
    panel.refreshModeChoiceButtons();
    panel.repaintPanel();
}

//==================================================================================================
juce::File GuidedSetup::offeredCalibrationFile() const
{
    // A profile without a name is offered one made from the current time, so the chooser does not
    // open with a bare extension.
    auto name = editor.currentProfile().name.trim();
    if (name.isEmpty())
        name = "Voice " + editor.now().formatted ("%Y-%m-%d %H%M");
    auto folder = editor.voiceProfilesFolder();
    if (!folder.isDirectory())
        (void)folder.createDirectory();
    return folder.getChildFile (name + ".qvc");
}

void GuidedSetup::saveCalibrationAs()
{
    panel.launchCalibrationSaveChooser (offeredCalibrationFile());
}

void GuidedSetup::onCalibrationFileChosen (const juce::File& chosen)
{
    const auto path = chosen.getFullPathName();
    // An empty path is what a cancelled chooser leaves.
    if (path.isEmpty())
    {
        editor.showStatusToast ("Not saved", "SAVE at the bottom keeps this calibration as a profile whenever you want.");
        return;
    }
    // Only the base name counts: the profile always lands in the Voice Profiles folder.
    auto name = path.substring (std::max (path.lastIndexOfChar ('\\'), path.lastIndexOfChar ('/')) + 1);
    // Cuts at the last dot: "Low.v2.qvc" becomes "Low.v2", but "Low.v2" typed without the
    // extension becomes "Low".
    if (const int dot = name.lastIndexOfChar ('.'); dot >= 0)
        name = name.substring (0, dot);
    editor.currentProfile().name = name;
    // A name with nothing legal left in it is not a file to save.
    const auto legal = juce::File::createLegalFileName (name).trim();
    if (legal.isEmpty())
        return;
    if (!editor.saveVoiceProfileNamed (name))
    {
        // The calibration is not kept: say so, with the file that could not be written.
        editor.showStatusToast ("Could not save profile", editor.voiceProfilesFolder().getChildFile (legal + ".qvc").getFullPathName());
        return;
    }
    panel.refreshProfileList();
    panel.refreshCalibrationStatus();
    // The toast names the profile as it was typed; the file carries the cleaned name.
    editor.showStatusToast ("Profile saved", name);
}

void GuidedSetup::writePitchCalibrationLog()
{
    const auto& s = state;
    juce::String text;
    text << "\n--- glide " << editor.now().toString (true, true, true, false) << "   ticks=" << s.tickCount
         << "   frames=" << s.histogramTotal << "   picked=" << oneDecimal (s.rangeLow) << ".." << oneDecimal (s.rangeHigh)
         << "\n";
    if (s.rangeVerdict.isNotEmpty())
        text << "  REFUSED: " << s.rangeVerdict << "\n";
    // The range take keeps no per-tick pitch sequence, so the line carries no values.
    text << "  seq:\n";
    for (int reg = 0; reg < 2; ++reg)
    {
        const auto& counts = s.pitchHistogram[(size_t)reg];
        // A register without counts is left out. The other register's counts stay from its own
        // take, so they can appear again in a later entry.
        if (std::none_of (counts.begin(), counts.end(), [] (int c) { return c > 0; }))
            continue;
        text << (reg == 0 ? "  [LOW]\n" : "  [HIGH]\n");
        for (int n = 0; n < 128; ++n)
            if (counts[(size_t)n] > 0)
                text << "    " << calibrationNoteName (n) << " (" << calibrationNoteHz (n) << " Hz)  " << counts[(size_t)n]
                     << "\n";
    }
    const auto file = editor.pitchCalibrationLogFile();
    // Logging is optional: with no file set or its folder missing, the entry is dropped and the
    // take is unaffected.
    if (file == juce::File() || !file.getParentDirectory().isDirectory())
        return;
    // The stream opens an existing file at its end, so entries are added one after another.
    juce::FileOutputStream out (file, 16384);
    if (!out.openedOk())
        return;
    out.writeText (text.replace ("\n", "\r\n"), false, false, nullptr);
}

//==================================================================================================
void GuidedSetup::onOutputMenuResult (bool monitorSet, int result)
{
    // Menu results 1 to 3 stand for notes, expression and hits; 0 is a menu closed without a
    // choice.
    if (result < 1 || result > 3)
        return;
    // A reference, so the flip below changes the editor's own flag.
    auto& flag = editor.outputFlag (monitorSet, result - 1);
    flag = !flag;
    if (monitorSet)
        applyLiveOutputGates();
    else
        panel.showRecordToggles (editor.outputFlag (false, 0), editor.outputFlag (false, 1), editor.outputFlag (false, 2));
    panel.repaintPanel();
}

void GuidedSetup::applyLiveOutputGates()
{
    auto& engine = editor.voiceEngine();
    const bool inputOn = editor.isVoiceInputOn();
    // Notes and expression also fall silent while key detection is listening, whatever their
    // switches say.
    const bool active = inputOn && !panel.isKeyDetectionListening();
    const bool notes = editor.outputFlag (true, 0), expression = editor.outputFlag (true, 1),
               hits = editor.outputFlag (true, 2);
    // The engine stores the opposite sense, muted rather than on, hence the negations.
    engine.notesMuted.exchange (!(notes && active));
    engine.routesMuted.exchange (!(expression && active));
    // Key detection listens to the voice, not to the hits.
    engine.triggersMuted.exchange (!(hits && (inputOn || editor.isTakeRecording())));
    // Shows the user's switches, not the resulting mutes, so turning the input off does not appear
    // to change them.
    panel.showMonitorToggles (notes, expression, hits);
}
} // namespace quillotone
