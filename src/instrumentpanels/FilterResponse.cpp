#include "instrumentpanels/FilterResponse.h"

#include "instruments/synth/BuiltInSynth.h"
#include "instruments/synth/MultiModeFilter.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace
{
    // One filter setting, with what every frequency shares worked out once: a curve of a few
    // hundred points then costs one tangent and one logarithm a point.
    struct Response
    {
        int type;
        double fs, fc, r, k, tanCutoff;

        Response (int t, double cutoff, double resonance, double sampleRate) : type (t), fs (sampleRate)
        {
            const double limit = std::min (20000.0, 0.49 * fs);
            fc = std::max (std::min (cutoff, limit), 20.0);
            r = std::clamp (resonance, 0.0, 1.0);
            const double Q = 0.5 * std::pow (10.0, 1.8 * r);
            k = 1.0 / Q;
            tanCutoff = std::tan (std::numbers::pi * fc / fs);
        }

        // |H| at f below half the sample rate.
        double magnitude (double f) const { return magnitude (f, std::tan (std::numbers::pi * f / fs)); }

        // The same with tan (pi f / fs) given: the part every curve at one sample rate shares.
        double magnitude (double f, double tanOfF) const
        {
            using C = std::complex<double>;
            const double pi = std::numbers::pi;
            const double W = tanOfF / tanCutoff;
            const C s (0.0, W);
            const C D = s * s + k * s + 1.0;
            const C E = s * s + 2.0 * s + 1.0;
            C H;
            switch (type)
            {
                case MultiModeFilter::lowPass12: H = 1.0 / D; break;
                case MultiModeFilter::lowPass24: H = 1.0 / (D * E); break;
                case MultiModeFilter::highPass12: H = s * s / D; break;
                case MultiModeFilter::bandPass12: H = k * s / D; break;
                case MultiModeFilter::highPass24: H = (s * s / D) * (s * s / E); break;
                case MultiModeFilter::bandPass24: H = (k * s / D) * (k * s / D); break;
                case MultiModeFilter::peak: H = 1.0 + 2.98 * k * s / D; break;
                case MultiModeFilter::combPlus:
                case MultiModeFilter::combMinus:
                {
                    // The combs are delay lines of one cutoff period: no prewarping.
                    const double theta = -2.0 * pi * f / fc;
                    const double g = 0.25 + 0.71 * r;
                    const C e = std::polar (1.0, theta);
                    H = (1.0 - g) / (type == MultiModeFilter::combPlus ? 1.0 - g * e : 1.0 + g * e);
                    break;
                }
                default: H = (s * s + 1.0) / D; break;
            }
            return std::max (std::abs (H), 1e-9);
        }
    };

    // The frequencies of one curve's points across a width, and their prewarped tangents at
    // 48 kHz: shared by the curves of one picture.
    struct FrequencyAxis
    {
        std::vector<double> f, tanOfF;

        explicit FrequencyAxis (double w)
        {
            const int n = std::max ((int) w, 0);
            f.resize ((size_t) n);
            tanOfF.resize ((size_t) n);
            for (int i = 0; i < n; ++i)
            {
                // 20 Hz to 20 kHz stays below half of 48 kHz: no point meets the -120 dB edge.
                f[(size_t) i] = 20.0 * std::pow (1000.0, i / w);
                tanOfF[(size_t) i] = std::tan (std::numbers::pi * f[(size_t) i] / 48000.0);
            }
        }
    };

    juce::Path curveOver (const FrequencyAxis& axis, juce::Rectangle<float> area, int type, double resonance, double mix, double cutoff)
    {
        juce::Path path;
        const double h = area.getHeight();
        const double mid = area.getY() + h / 2.0;
        const int n = (int) axis.f.size();
        const Response response (type, cutoff, resonance, 48000.0);
        path.preallocateSpace (3 * std::max (n, 1) + 1);
        for (int i = 0; i < n; ++i)
        {
            const double m = std::max (mix * response.magnitude (axis.f[(size_t) i], axis.tanOfF[(size_t) i]) + (1.0 - mix), 0.001);
            const double d = std::clamp (20.0 * std::log10 (m), -24.0, 18.0);
            const juce::Point<float> p (area.getX() + (float) i, (float) (mid - h * 0.45 * d / 24.0));
            if (i == 0)
                path.startNewSubPath (p);
            else
                path.lineTo (p);
        }
        return path;
    }

    // The software renderer sizes a fill's edge table by the clip, not by the shape: a curve under
    // a whole panel's clip pays for every row of the panel. The clip is cut to the shape (with
    // room for its soft edge and mitred corners), which leaves its pixels as they were.
    void fillNear (juce::Graphics& g, const juce::Path& path)
    {
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (path.getBounds().expanded (2.0f).getSmallestIntegerContainer());
        g.fillPath (path);
    }

    void strokeNear (juce::Graphics& g, const juce::Path& path, float width)
    {
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (path.getBounds().expanded (3.0f * width + 2.0f).getSmallestIntegerContainer());
        g.strokePath (path, juce::PathStrokeType (width));
    }
} // namespace

double filterResponseAt (int type, double cutoff, double resonance, double f, double fs)
{
    if (f >= 0.5 * fs)
        return -120.0;
    return 20.0 * std::log10 (Response (type, cutoff, resonance, fs).magnitude (f));
}

juce::Path buildFilterResponsePath (juce::Rectangle<float> area, int type, double resonance, double mix, double cutoff)
{
    return curveOver (FrequencyAxis (area.getWidth()), area, type, resonance, mix, cutoff);
}

bool voiceCutoffDiffers (double v, double knob)
{
    return v > 0.0 && std::abs (std::log (v / std::max (knob, 1.0))) >= 0.02;
}

void drawFilterResponse (juce::Graphics& g, const BuiltInSynth* synth, const SynthParams& p, juce::Rectangle<float> area)
{
    if (synth == nullptr)
        return;
    const bool on = p.filterOn;
    const int type = (int) p.filterType;
    const double cutoff = p.cutoff, res = p.resonance, drive = p.drive;
    const double mix = std::clamp ((double) p.filterMix, 0.0, 1.0);
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    const FrequencyAxis axis (w);
    const auto curve = curveOver (axis, area, type, res, mix, cutoff);
    auto fill = curve;
    fill.lineTo (x + w, y + h);
    fill.lineTo (x, y + h);
    fill.closeSubPath();
    g.setColour (juce::Colour (0xFF3B82F6u).withAlpha (on ? 0.1f : 0.04f));
    fillNear (g, fill);
    g.setColour (juce::Colour (0xFF3B82F6u).interpolatedWith (juce::Colour (0xFFF59E0Bu), (float) (drive * 0.45)).withAlpha (on ? 0.7f : 0.25f));
    strokeNear (g, curve, 1.5f);

    if (on)
    {
        double cutoffs[16];
        int count = 0;
        for (int v = 0; v < BuiltInSynth::numVoices && count < 16; ++v)
            if (const auto& voice = synth->getVoice (v); voice.isActive())
                cutoffs[count++] = voice.getSmoothedCutoff();
        if (const auto& mono = synth->getPreviewVoice(); mono.isActive() && count < 16)
            cutoffs[count++] = mono.getSmoothedCutoff();
        g.setColour (juce::Colour (0xFF7DD3FCu).withAlpha (0.45f));
        for (int i = 0; i < count; ++i)
            if (voiceCutoffDiffers (cutoffs[i], cutoff))
                strokeNear (g, curveOver (axis, area, type, res, mix, cutoffs[i]), 1.1f);
    }

    const float mid = y + h / 2.0f;
    if (w > 0.0f)
    {
        g.setColour (juce::Colour (0x15FFFFFFu));
        g.fillRect (x, (float) (int) mid, w, 1.0f);
    }
    if (h > 0.0f)
    {
        const int mx = (int) (std::log (cutoff / 20.0) / std::log (1000.0) * w + x);
        g.setColour (juce::Colour (0xFF3B82F6u).withAlpha (0.3f));
        g.fillRect ((float) mx, y, 1.0f, h);
    }
}
