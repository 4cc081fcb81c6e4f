#pragma once

// Synthetic test signals with known notes: phase-continuous tones with harmonics, vibrato,
// glides, short attack and release ramps, silence between notes and an optional noise floor.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace synth
{
    struct Tone
    {
        double midi = 69.0;      // pitch at the start
        double onset = 0.0;      // seconds
        double duration = 0.5;   // seconds
        double amplitude = 0.5;  // peak of the fundamental
        double endMidi = -1.0;   // glide target; below 0: no glide
        double glideTime = 0.0;  // seconds the glide takes, starting at glideStart
        double glideStart = 0.0; // seconds after the onset
        double vibratoCents = 0.0;
        double vibratoHz = 5.5;
        std::vector<double> harmonics; // relative amplitudes of partials 2, 3, ...
        double ramp = 0.005;           // attack and release, seconds
        double attackPower = 1.0;      // the attack's amplitude climbs as (time / ramp) to this power
        double releaseRamp = -1.0;     // seconds the release takes; below 0: ramp
        double decaySec = 0.0;         // the level falls by e every decaySec from the onset; 0: held level
    };

    // A tone of a few harmonics whose attack and release take ramp seconds.
    inline Tone toneOf (double midi, double onset, double seconds, double amplitude, double ramp,
                        std::vector<double> harmonics)
    {
        Tone t;
        t.midi = midi;
        t.onset = onset;
        t.duration = seconds;
        t.amplitude = amplitude;
        t.harmonics = std::move (harmonics);
        t.ramp = ramp;
        return t;
    }

    // A Tone's harmonics list (relative amplitudes of partials 2, 3, ...) from the few partials
    // that sound, each a partial number and its amplitude over the fundamental; the rest silent.
    inline std::vector<double> sparseHarmonics (const std::vector<std::pair<int, double>>& partials)
    {
        std::vector<double> harmonics;
        for (const auto& [number, amplitude] : partials)
            if (number >= 2)
            {
                if (harmonics.size() < (size_t)(number - 1))
                    harmonics.resize ((size_t)(number - 1), 0.0);
                harmonics[(size_t)(number - 2)] = amplitude;
            }
        return harmonics;
    }

    // A plucked or slapped low string's tone: it starts sharpBy semitones above midi, swinging
    // wide, and falls to its key over fallSec.
    inline Tone fallingToneOf (double midi, double onset, double seconds, double amplitude, double sharpBy,
                               double fallSec, std::vector<double> harmonics)
    {
        Tone t = toneOf (midi + sharpBy, onset, seconds, amplitude, 0.003, std::move (harmonics));
        t.endMidi = midi;
        t.glideTime = fallSec;
        return t;
    }

    // The onset tests' voice: three partials falling off gently, its attack and release ramp long.
    inline Tone voiceOf (double midi, double onset, double seconds, double amplitude, double ramp)
    {
        return toneOf (midi, onset, seconds, amplitude, ramp, {0.5, 0.3, 0.2});
    }

    // A slowly climbing voice (a whistle's or a flute's breath filling the tone): the onset tests'
    // voice, its amplitude climbing as the square of time over rampSec, falling over 0.1 s at its end.
    inline Tone climbingVoiceOf (double midi, double onset, double seconds, double rampSec)
    {
        auto t = voiceOf (midi, onset, seconds, 0.3, rampSec);
        t.attackPower = 2.0;
        t.releaseRamp = 0.1;
        return t;
    }

    inline double hzFromMidi (double midi, double a4 = 440.0)
    {
        return a4 * std::pow (2.0, (midi - 69.0) / 12.0);
    }

    inline double midiAt (const Tone& t, double local)
    {
        double m = t.midi;
        if (t.endMidi >= 0.0 && local > t.glideStart)
        {
            const double f = t.glideTime > 0.0 ? std::min (1.0, (local - t.glideStart) / t.glideTime) : 1.0;
            m += (t.endMidi - t.midi) * f;
        }
        if (t.vibratoCents != 0.0)
            m += t.vibratoCents / 100.0 * std::sin (2.0 * M_PI * t.vibratoHz * local);
        return m;
    }

    // Renders the tones into a buffer of totalSeconds; noiseRms adds white noise everywhere.
    inline std::vector<float> render (const std::vector<Tone>& tones, double totalSeconds, double sampleRate,
                                      double noiseRms = 0.0, uint32_t seed = 1)
    {
        std::vector<float> out ((size_t)std::llround (totalSeconds * sampleRate), 0.0f);
        for (const auto& t : tones)
        {
            const auto first = (int64_t)std::llround (t.onset * sampleRate);
            const auto count = (int64_t)std::llround (t.duration * sampleRate);
            double phase = 0.0;
            for (int64_t i = 0; i < count && first + i < (int64_t)out.size(); ++i)
            {
                if (first + i < 0)
                    continue;
                const double local = (double)i / sampleRate;
                const double hz = hzFromMidi (midiAt (t, local));
                phase += 2.0 * M_PI * hz / sampleRate;
                double env = 1.0;
                if (t.ramp > 0.0)
                    env = std::min ({1.0, t.attackPower == 1.0 ? local / t.ramp : std::pow (local / t.ramp, t.attackPower),
                                     (t.duration - local) / (t.releaseRamp >= 0.0 ? t.releaseRamp : t.ramp)});
                if (t.decaySec > 0.0)
                    env *= std::exp (-local / t.decaySec);
                double v = std::sin (phase);
                for (size_t h = 0; h < t.harmonics.size(); ++h)
                    v += t.harmonics[h] * std::sin (phase * (double)(h + 2));
                out[(size_t)(first + i)] += (float)(t.amplitude * env * v);
            }
        }
        if (noiseRms > 0.0)
        {
            std::mt19937 rng (seed);
            std::normal_distribution<double> noise (0.0, noiseRms);
            for (auto& s : out)
                s += (float)noise (rng);
        }
        return out;
    }

    // The gain of a level swinging steadily down by depthDb and back: full at tau 0, a trough
    // every periodSec, the first half a period in (a pad's or a tremolo's swell).
    inline double steadySwellGain (double tau, double periodSec, double depthDb)
    {
        return std::pow (10.0, -depthDb * 0.25 * (1.0 - std::cos (2.0 * M_PI * tau / periodSec)) / 10.0);
    }

    inline std::vector<float> sine (double hz, double seconds, double sampleRate, double amplitude = 0.5)
    {
        std::vector<float> out ((size_t)std::llround (seconds * sampleRate));
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = (float)(amplitude * std::sin (2.0 * M_PI * hz * (double)i / sampleRate));
        return out;
    }
    // A key of six harmonics at 1/h at 48 kHz, added into samples: its level climbing in a straight
    // line over swellSec from onset (or, with swellPower 2, along a parabola: a bow's slow first
    // bite) and fading by e every fadeSec after offset.
    inline void addSwellingKey (std::vector<float>& samples, int key, double onset, double offset, double swellSec,
                                double fadeSec, double level = 1.0, double swellPower = 1.0)
    {
        constexpr double rate = 48000.0;
        const double hz = hzFromMidi (key);
        const auto end = std::min (samples.size(), (size_t)((offset + 6.0 * fadeSec) * rate));
        for (auto i = (size_t)(onset * rate); i < end; ++i)
        {
            const double t = (double)i / rate;
            const double swell = std::pow (std::min (1.0, (t - onset) / swellSec), swellPower);
            const double fade = t < offset ? 1.0 : std::exp (-(t - offset) / fadeSec);
            double s = 0.0;
            for (int h = 1; h <= 6; ++h)
                s += std::sin (2.0 * M_PI * hz * h * (t - onset) + 0.7 * h) / h;
            samples[i] += (float)(0.1 * level * swell * fade * s);
        }
    }

    // White noise of rms added into samples from fromSec to toSec (a bow's hiss under its tone).
    inline void addNoise (std::vector<float>& samples, double rms, double fromSec, double toSec, uint32_t seed = 1)
    {
        constexpr double rate = 48000.0;
        std::mt19937 rng (seed);
        std::normal_distribution<double> noise (0.0, rms);
        const auto end = std::min (samples.size(), (size_t)(toSec * rate));
        for (auto i = (size_t)(fromSec * rate); i < end; ++i)
            samples[i] += (float)noise (rng);
    }

    // A near-pure key at 48 kHz (a whistle's: three harmonics at 1/h^2), added into samples: its
    // pitch swinging depth semitones either way at vibratoHz, its level climbing in a straight line
    // over swellSec from onset and fading by e every fadeSec after offset.
    inline void addVibratoKey (std::vector<float>& samples, int key, double onset, double offset, double swellSec,
                               double fadeSec, double depth, double vibratoHz, double level = 1.0)
    {
        constexpr double rate = 48000.0;
        const double twoPi = 2.0 * M_PI;
        const auto end = std::min (samples.size(), (size_t)((offset + 6.0 * fadeSec) * rate));
        double phase = 0.0;
        for (auto i = (size_t)(onset * rate); i < end; ++i)
        {
            const double t = (double)i / rate;
            phase += twoPi * hzFromMidi (key + depth * std::sin (twoPi * vibratoHz * t)) / rate;
            const double swell = std::min (1.0, (t - onset) / swellSec);
            const double fade = t < offset ? 1.0 : std::exp (-(t - offset) / fadeSec);
            double s = 0.0;
            for (int h = 1; h <= 3; ++h)
                s += std::sin (phase * h) / (h * h);
            samples[i] += (float)(0.2 * level * swell * fade * s);
        }
    }

    // A ringing key at 48 kHz from onset to offset, added into samples: three voices detuned by 12
    // cents, eight harmonics at 1/h, at level, swelling in over swellSec, then sinking by e every
    // sinkSec while held, and fading by e every fadeSec after the key-up (a slow voice in a run).
    inline void addRingingKey (std::vector<float>& samples, double key, double onset, double offset, double level,
                               double swellSec, double sinkSec, double fadeSec, int firstHarmonic = 1)
    {
        constexpr double rate = 48000.0;
        const double twoPi = 2.0 * M_PI;
        for (int v = 0; v < 3; ++v)
        {
            double phase = 1.3 * v;
            const auto end = std::min (samples.size(), (size_t)((offset + 5.0 * fadeSec) * rate));
            for (auto i = (size_t)(onset * rate); i < end; ++i)
            {
                const double t = (double)i / rate;
                phase += twoPi * hzFromMidi (key + (v - 1) * 0.12) / rate;
                const double swell = std::min (1.0, (t - onset) / swellSec);
                const double sink = std::exp (-std::max (0.0, std::min (t, offset) - onset - swellSec) / sinkSec);
                const double fade = sink * (t < offset ? 1.0 : std::exp (-(t - offset) / fadeSec));
                double s = 0.0;
                for (int h = firstHarmonic; h <= 8; ++h)
                    s += std::sin (phase * h + 0.4 * h * v) / h;
                samples[i] += (float)(level * swell * fade * s);
            }
        }
    }
} // namespace synth
