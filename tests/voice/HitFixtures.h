#pragma once

// Voice percussion hits made by sox: kick-like bursts (brown noise low-passed at 250 Hz over a
// 60 Hz thump) and hiss bursts (white noise high-passed at 3 kHz), each followed by 0.6 s of
// silence. "-R" makes sox seed its noise the same on every run, so the hits are the same each time.

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace hitfixtures
{
    struct Hits
    {
        juce::File kicks, hisses, mixed;
        std::vector<int> mixedOrder; // 0 kick, 1 hiss
        bool made = false;
    };

    inline bool sox (juce::StringArray args)
    {
        args.insert (0, "-R");
        args.insert (0, "/usr/bin/sox");
        juce::ChildProcess child;
        if (!child.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return false;
        const auto output = child.readAllProcessOutput();
        const bool ok = child.waitForProcessToFinish (60000) && child.getExitCode() == 0;
        if (!ok)
            ADD_FAILURE() << args.joinIntoString (" ") << ": " << output;
        return ok;
    }

    // Twelve kicks from -6 down to -24 dBFS, twelve hisses from -24 up to -6, and twenty of either
    // (chosen by a seeded generator) at levels in between, in `dir`, at `rate`.
    inline Hits makeHits (const juce::File& dir, int rate = 44100)
    {
        Hits x;
        const auto thump = dir.getChildFile ("thump.wav"), rumble = dir.getChildFile ("rumble.wav"),
                   kick = dir.getChildFile ("kick.wav"), hiss = dir.getChildFile ("hiss.wav"),
                   gap = dir.getChildFile ("hitgap.wav");
        const juce::StringArray format{"-r", juce::String (rate), "-c", "1", "-b", "32", "-e", "floating-point"};
        auto make = [&] (const juce::File& f, juce::StringArray effects)
        {
            juce::StringArray a{"-n"};
            a.addArray (format);
            a.add (f.getFullPathName());
            a.addArray (effects);
            return sox (a);
        };
        bool ok =
            make (thump, {"synth", "0.16", "sine", "60", "fade", "q", "0.002", "0.16", "0.14"}) &&
            make (rumble, {"synth", "0.16", "brownnoise", "lowpass", "250", "fade", "q", "0.002", "0.16", "0.12"}) &&
            sox (
                {"-m", thump.getFullPathName(), rumble.getFullPathName(), kick.getFullPathName(), "gain", "-n", "0"}) &&
            make (hiss, {"synth", "0.10", "whitenoise", "highpass", "3000", "fade", "q", "0.001", "0.10", "0.08",
                         "gain", "-n", "0"}) &&
            make (gap, {"trim", "0", "0.6"});
        int part = 0;
        auto sequence = [&] (const juce::File& out, const std::vector<std::pair<int, float>>& list)
        {
            juce::StringArray parts;
            for (auto [which, db] : list)
            {
                const auto piece = dir.getChildFile ("hit" + juce::String (part++) + ".wav");
                ok = ok && sox ({(which == 0 ? kick : hiss).getFullPathName(), piece.getFullPathName(), "gain",
                                 juce::String (db)});
                parts.add (piece.getFullPathName());
                parts.add (gap.getFullPathName());
            }
            parts.add (out.getFullPathName());
            ok = ok && sox (parts);
        };
        std::vector<std::pair<int, float>> kicks, hisses, mixed;
        for (int i = 0; i < 12; ++i)
        {
            kicks.push_back ({0, -6.0f - 18.0f * (float)i / 11.0f});
            hisses.push_back ({1, -24.0f + 18.0f * (float)i / 11.0f});
        }
        juce::Random random (97);
        for (int i = 0; i < 20; ++i)
        {
            const int which = random.nextInt (2);
            x.mixedOrder.push_back (which);
            mixed.push_back ({which, -6.0f - 18.0f * random.nextFloat()});
        }
        x.kicks = dir.getChildFile ("kicks.wav");
        x.hisses = dir.getChildFile ("hisses.wav");
        x.mixed = dir.getChildFile ("mixed.wav");
        sequence (x.kicks, kicks);
        sequence (x.hisses, hisses);
        sequence (x.mixed, mixed);
        x.made = ok;
        return x;
    }
} // namespace hitfixtures
