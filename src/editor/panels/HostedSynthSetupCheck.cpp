/*
 * Compares what Vital reports with what the sketch sends, and returns a question once a
 * disagreement has lasted. The check is meant to be called repeatedly: its counters and the last
 * sentence carry over between calls. The answers live with the caller, which has to record them;
 * the check itself only clears the answered mismatch and raises the setup flag.
 */
#include "editor/panels/HostedSynthSetupCheck.h"

#include <cmath>

namespace quillotone
{
    // Expects that a mismatch has already been found; with none, the last branch would still
    // report both settings as wrong.
    juce::String HostedSynthSetupCheck::mismatchText (const SynthHost::VitalStatus& s, int sentBend, bool& canFix)
    {
        // At least 1, so the ratio below never divides by zero.
        const int b = std::max (1, sentBend);
        const bool mpeOff = s.mpeFound && !s.mpeEnabled;
        const bool bendOff = s.bendRangeFound && std::abs (s.bendRange - b) > 0.5;
        // With Vital's limit at 48, a sent range of 96 can't be fixed. When only MPE is off, it
        // always can.
        canFix = !bendOff || b <= s.bendRangeMax + 0.5;
        const auto whole = [] (double v) { return juce::String (juce::roundToInt (v)); };
        juce::String text;
        if (bendOff && !mpeOff)
        {
            // 12 against 48 gives 0.25, "a quarter of"; 2 against 48 gives "4% of".
            const double r = s.bendRange / b;
            juce::String size;
            if (std::abs (r - 0.5) < 0.01)
                size = "half";
            else if (std::abs (r - 0.25) < 0.01)
                size = "a quarter of";
            else
                size = whole (r * 100.0) + "% of";
            text = "Vital's BEND is " + whole (s.bendRange) + " st but Quillotone sends " + juce::String (b)
                   + " st, so bends play at " + size + " their size.";
        }
        else if (mpeOff && !bendOff)
            text = "Vital's MPE is off, so every note shares one pitch bend.";
        else
            text = "Vital's MPE is off and its BEND is " + whole (s.bendRange) + " st (Quillotone: " + juce::String (b)
                   + " st), so bends play wrong.";
        if (canFix)
            text << " Fix it sets Vital to MPE on, BEND " << b << ".";
        else
            text << " Vital's BEND stops at " << whole (s.bendRangeMax) << ": lower Quillotone's range in MIDI Settings.";
        return text;
    }

    HostedSynthSetupCheck::Prompt HostedSynthSetupCheck::check (juce::uint32 nowMs, const Inputs& in, Answered answered)
    {
        Prompt prompt;
        // The unsigned difference stays right when the millisecond counter wraps. checkedOnce lets
        // the first check run whatever the time is.
        if (checkedOnce && nowMs - vitalCheckMs < 1000)
            return prompt;
        checkedOnce = true;
        vitalCheckMs = nowMs;

        const auto read = [&in] { return in.read ? in.read() : SynthHost::VitalStatus{}; };
        if (in.ready && !in.busy)
        {
            const auto s = read();
            // 1 is on, 0 is off and -1 means that the setting was not found.
            const int m = s.mpeFound ? (s.mpeEnabled ? 1 : 0) : -1;
            // The first reading after -1 only sets the baseline, so a freshly loaded synth does
            // not count as changed.
            if (lastVitalMpe >= 0 && m != lastVitalMpe)
                answered.setupChanged.store (true);
            lastVitalMpe = m;
        }
        else if (!in.ready)
            lastVitalMpe = -1;

        // A mismatch has to be seen in an unbroken run of checks, so its count restarts whenever
        // asking is not possible.
        if (!in.canAsk || !in.ready || in.busy || in.outputMode != 0 || in.multiChannel)
        {
            mismatchChecks = 0;
            return prompt;
        }
        const auto s = read();
        const int b = std::max (1, in.memberBend);
        const bool mpeOff = s.mpeFound && !s.mpeEnabled;
        const bool bendOff = s.bendRangeFound && std::abs (s.bendRange - b) > 0.5;
        if (!mpeOff && !bendOff)
        {
            mismatchChecks = 0;
            // Once the setup matches, the earlier answer is forgotten, and the same mismatch may
            // be asked about if it returns.
            answered.mismatchText = {};
            if (s.voicesFound && s.voices >= 2 && s.voices <= 13 && s.voices != answered.voices)
            {
                // Without a polyphony source the need is 0, so no shortage is found.
                const int need = std::min (in.maxPolyphony ? in.maxPolyphony() : 0, 14);
                if (s.voices < need)
                {
                    if (++voiceChecks > 3)
                    {
                        voiceChecks = 0;
                        prompt.kind = Prompt::voices;
                        prompt.voiceCount = s.voices;
                        // With 8 voices and a voicesMax of 32, max(9, 32) is capped to 14.
                        prompt.target = std::min (std::max (s.voices + 1, s.voicesMax), 14);
                        prompt.title = "Vital needs more voices";
                        prompt.confirm = "Fix it";
                        prompt.text = "Vital plays " + juce::String (s.voices) + " notes at once, but this sketch has up to "
                                      + juce::String (need) + " at the same time, so some will cut out. Fix it sets Vital's voices to "
                                      + juce::String (prompt.target) + ".";
                    }
                }
                else
                    voiceChecks = 0;
            }
            else
                voiceChecks = 0;
            return prompt;
        }

        bool canFix = false;
        const auto text = mismatchText (s, b, canFix);
        // The sentence identifies the mismatch: another reading that changes its wording starts
        // the count again.
        if (text != lastMismatchText)
        {
            lastMismatchText = text;
            mismatchChecks = 0;
        }
        // The fourth check with the same sentence asks. The count then restarts, so an unrecorded
        // answer brings the question back after four more.
        if (++mismatchChecks > 3 && text != answered.mismatchText)
        {
            mismatchChecks = 0;
            prompt.kind = Prompt::mismatch;
            prompt.title = "Vital doesn't match Quillotone";
            prompt.text = text;
            prompt.confirm = canFix ? "Fix it" : "OK";
            prompt.bend = b;
            prompt.canFix = canFix;
        }
        return prompt;
    }
} // namespace quillotone
