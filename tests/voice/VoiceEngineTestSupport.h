#pragma once

// Scripted analysis frames for the voice engine and a sink that keeps every message it sends.

#include "voice/VoiceEngine.h"

#include <vector>

namespace voiceengine
{
    struct Sent
    {
        int frame; // index of the frame that sent it
        int status, data1, data2;
        bool isNoteOn() const { return status == 0x9F && data2 > 0; }
        bool isNoteOff() const { return status == 0x8F; }
        bool isBend() const { return status == 0xEF; }
        int bendValue() const { return data1 | (data2 << 7); }
    };

    inline PitchTracker::Frame sung (float note, float confidence = 0.9f, float peak = 0.4f, float rms = 0.15f)
    {
        PitchTracker::Frame f;
        f.midiNote = note;
        f.confidence = confidence;
        f.peak = peak;
        f.rms = rms;
        f.peakIndex = 512;
        f.noisiness = 0.05f;
        f.brightness = 0.4f;
        return f;
    }

    inline PitchTracker::Frame silence()
    {
        return sung (0.0f, 0.0f, 0.0f, 0.0f);
    }

    inline PitchTracker::Frame noise (float peak = 0.5f, float rms = 0.2f)
    {
        auto f = sung (0.0f, 0.1f, peak, rms);
        f.noisiness = 1.0f;
        return f;
    }

    // An engine started for a run of 5.8 ms hops (256 samples at 44137.93 Hz), pitch correction
    // and smoothing off unless a test turns them on, recording everything it sends.
    struct Rig
    {
        Rig()
        {
            engine.autoTuneAmount.exchange (0.0f);
            engine.pitchSmoothWin.exchange (1);
            begin();
        }

        void begin (double bendRange = 48.0)
        {
            engine.beginVoiceFrameAnalysis (256.0 * 1000.0 / 5.8, 256, bendRange, [this] (const juce::MidiMessage& m) {
                const auto* b = m.getRawData();
                sent.push_back ({frame, b[0], m.getRawDataSize() > 1 ? b[1] : 0, m.getRawDataSize() > 2 ? b[2] : 0});
            });
        }

        void feed (const PitchTracker::Frame& f, int count = 1)
        {
            for (int i = 0; i < count; ++i)
            {
                engine.clockSample.store (engine.clockSample.load() + 256);
                engine.processFrame (f);
                ++frame;
            }
        }

        // Frame index of the first message matching, or -1.
        template <typename Pred> int firstFrame (Pred&& pred, int from = 0) const
        {
            for (const auto& s : sent)
                if (s.frame >= from && pred (s))
                    return s.frame;
            return -1;
        }
        int count (bool (Sent::*what)() const, int from = 0) const
        {
            int n = 0;
            for (const auto& s : sent)
                n += s.frame >= from && (s.*what)();
            return n;
        }
        const Sent* last (bool (Sent::*what)() const) const
        {
            for (auto it = sent.rbegin(); it != sent.rend(); ++it)
                if (((*it).*what)())
                    return &*it;
            return nullptr;
        }

        VoiceEngine engine;
        std::vector<Sent> sent;
        int frame = 0;
    };
} // namespace voiceengine
