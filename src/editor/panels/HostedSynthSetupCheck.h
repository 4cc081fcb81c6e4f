#pragma once

#include "hosting/SynthHost.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace quillotone
{
    // Once a second: whether a hosted Vital plays what the sketch sends in MPE mode (MPE on, the
    // same bend range, enough voices). A mismatch must stay the same for more than three checks
    // before it is asked about, a voice shortage for four; an answered one is not asked again.
    class HostedSynthSetupCheck
    {
    public:
        struct Inputs
        {
            bool ready = false, busy = false;
            bool canAsk = false; // no dialog, overlay, roll panel or hidden-for-modal panel
            int outputMode = 0;
            bool multiChannel = false;
            int memberBend = 48;
            std::function<SynthHost::VitalStatus()> read;
            std::function<int()> maxPolyphony;
        };
        // What the processor keeps between checks and editors.
        struct Answered
        {
            juce::String& mismatchText;
            int& voices;
            std::atomic<bool>& setupChanged;
        };
        struct Prompt
        {
            enum Kind
            {
                none,
                mismatch,
                voices
            } kind = none;
            juce::String title, text, confirm, cancel = "Not now";
            int bend = 0;       // the range Fix it sets
            bool canFix = false;
            int voiceCount = 0; // Vital's voices when asked
            int target = 0;     // the voices Fix it sets
        };

        // Nothing when less than 1000 ms passed since the last check.
        Prompt check (juce::uint32 nowMs, const Inputs& in, Answered answered);

        // The mismatch sentence for Vital's reading against the range sent; canFix is set.
        static juce::String mismatchText (const SynthHost::VitalStatus& s, int sentBend, bool& canFix);

    private:
        bool checkedOnce = false;
        juce::uint32 vitalCheckMs = 0;
        int lastVitalMpe = -1;
        int mismatchChecks = 0, voiceChecks = 0;
        juce::String lastMismatchText;
    };
} // namespace quillotone
