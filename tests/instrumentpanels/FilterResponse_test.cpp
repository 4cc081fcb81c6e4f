// The filter picture's magnitudes: known values of the formulas at the cutoff, the Nyquist and
// cutoff limits, the drawn curve's mix and clamps, and the real filter's measured gain beside the
// picture for every type.
#include "instrumentpanels/FilterResponse.h"
#include "instruments/synth/MultiModeFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

namespace
{
    constexpr double fs = 48000.0;

    // The filter's gain in dB for a sine of frequency f (amplitude 0.1, so the drive stage stays
    // linear), measured by correlation over one second after half a second of settling.
    double measuredGainDb (int type, double cutoff, double resonance, double f)
    {
        MultiModeFilter filter;
        filter.prepare (fs);
        filter.enabled = true;
        filter.type = (uint32_t) type;
        filter.setCutoff (cutoff);
        filter.setResonance (resonance);
        filter.setDrive (0.0);
        const double w = 2.0 * std::numbers::pi * f / fs;
        const int settle = (int) fs / 2, n = (int) fs;
        std::complex<double> acc;
        for (int i = 0; i < settle + n; ++i)
        {
            const float y = filter.processSample ((float) (0.1 * std::sin (w * i)), 0);
            if (i >= settle)
                acc += (double) y * std::polar (1.0, -w * i);
        }
        const double amplitude = 2.0 * std::abs (acc) / n;
        return 20.0 * std::log10 (amplitude / 0.1);
    }
} // namespace

TEST (FilterResponse, KnownMagnitudesAtTheCutoff)
{
    const double fc = 1000.0;
    struct Case
    {
        int type;
        double resonance, frequency, dB;
        const char* what;
    };
    const double q1 = 20.0 * std::log10 (0.5 * std::pow (10.0, 1.8)); // Q at full resonance
    const Case cases[] = {
        {MultiModeFilter::lowPass12, 0.0, fc, 20.0 * std::log10 (0.5), "LP 12, r 0: |1 / 2j|"},
        {MultiModeFilter::lowPass12, 1.0, fc, q1, "LP 12, r 1: Q"},
        {MultiModeFilter::bandPass12, 0.0, fc, 0.0, "BP 12 at fc"},
        {MultiModeFilter::bandPass12, 0.4, fc, 0.0, "BP 12 at fc"},
        {MultiModeFilter::bandPass12, 1.0, fc, 0.0, "BP 12 at fc"},
        {MultiModeFilter::peak, 0.0, fc, 11.998, "Peak at fc"},
        {MultiModeFilter::peak, 0.5, fc, 11.998, "Peak at fc"},
        {MultiModeFilter::peak, 1.0, fc, 11.998, "Peak at fc"},
        {MultiModeFilter::notch, 0.5, fc, -180.0, "Notch at fc: the floor"},
        {42, 0.5, fc, -180.0, "an unknown type is a notch"},
        {MultiModeFilter::combPlus, 0.0, fc, 0.0, "Comb + peak at fc"},
        {MultiModeFilter::combPlus, 0.0, 2.0 * fc, 0.0, "Comb + peak at 2 fc"},
        {MultiModeFilter::combPlus, 0.0, fc / 2.0, 20.0 * std::log10 (0.75 / 1.25), "Comb + dip at fc / 2"},
        {MultiModeFilter::combMinus, 0.0, fc / 2.0, 0.0, "Comb - peak at fc / 2"},
        {MultiModeFilter::lowPass24, 0.0, fc, 20.0 * std::log10 (0.5 * 0.5), "LP 24: 1 / (2j * 2j)"},
        {MultiModeFilter::lowPass12, 0.3, 24000.0, -120.0, "at Nyquist"},
        {MultiModeFilter::highPass12, 0.3, 30000.0, -120.0, "above Nyquist"},
    };
    for (const auto& c : cases)
        EXPECT_NEAR (filterResponseAt (c.type, fc, c.resonance, c.frequency, fs), c.dB, 0.005) << c.what;
    EXPECT_NEAR (20.0 * std::log10 (0.75 / 1.25), -4.44, 0.005);
    EXPECT_NEAR (q1, 29.98, 0.005);

    // The cutoff is drawn within 20 Hz .. 20 kHz at 48 kHz.
    for (int type = 0; type < 10; ++type)
    {
        EXPECT_DOUBLE_EQ (filterResponseAt (type, 30000.0, 0.2, 5000.0, fs), filterResponseAt (type, 20000.0, 0.2, 5000.0, fs)) << type;
        EXPECT_DOUBLE_EQ (filterResponseAt (type, 5.0, 0.2, 300.0, fs), filterResponseAt (type, 20.0, 0.2, 300.0, fs)) << type;
    }
}

TEST (FilterResponse, TheCurveMixesClampsAndSitsOnTheMiddleLine)
{
    const juce::Rectangle<float> area (10.0f, 20.0f, 400.0f, 100.0f);
    const float mid = 70.0f;
    const auto pointsOf = [] (const juce::Path& path) {
        std::vector<juce::Point<float>> points;
        for (juce::Path::Iterator it (path); it.next();)
            points.emplace_back (it.x1, it.y1);
        return points;
    };
    // Mix 0: every type flat on the middle line, one point per unit of width.
    for (int type = 0; type < 10; ++type)
    {
        const auto points = pointsOf (buildFilterResponsePath (area, type, 0.7, 0.0, 1000.0));
        ASSERT_EQ (points.size(), 400u);
        for (const auto& p : points)
            EXPECT_FLOAT_EQ (p.y, mid) << type;
        EXPECT_FLOAT_EQ (points.front().x, 10.0f);
        EXPECT_FLOAT_EQ (points.back().x, 409.0f);
    }
    // The notch's centre with mix 0.5 draws -6.02 dB; full resonance at the LP cutoff stops at +18.
    const double cutoffAtColumn = 20.0 * std::pow (1000.0, 200.0 / 400.0);
    const auto notch = pointsOf (buildFilterResponsePath (area, MultiModeFilter::notch, 0.0, 0.5, cutoffAtColumn));
    EXPECT_NEAR (notch[200].y, mid - 100.0 * 0.45 * (20.0 * std::log10 (0.5)) / 24.0, 1e-3);
    const auto lp = pointsOf (buildFilterResponsePath (area, MultiModeFilter::lowPass12, 1.0, 1.0, cutoffAtColumn));
    EXPECT_NEAR (lp[200].y, mid - 100.0 * 0.45 * 18.0 / 24.0, 1e-3);

    // A voice 1 % off the knob's cutoff draws no curve of its own; 3 % off it does.
    EXPECT_FALSE (voiceCutoffDiffers (1010.0, 1000.0));
    EXPECT_TRUE (voiceCutoffDiffers (1030.0, 1000.0));
    EXPECT_TRUE (voiceCutoffDiffers (970.0, 1000.0));
    EXPECT_FALSE (voiceCutoffDiffers (0.0, 1000.0));
}

TEST (FilterResponse, ThePictureMatchesTheRealFilterWithinOneDecibel)
{
    const double frequencies[] = {100.0, 250.0, 500.0, 800.0, 1250.0, 2000.0, 4000.0, 10000.0};
    for (int type = 0; type < 10; ++type)
        for (const double resonance : {0.0, 0.5})
            for (const double f : frequencies)
            {
                const double drawn = filterResponseAt (type, 1000.0, resonance, f, fs);
                const double heard = measuredGainDb (type, 1000.0, resonance, f);
                EXPECT_NEAR (heard, drawn, 1.0) << MultiModeFilter::typeName ((uint32_t) type) << " r " << resonance << " at " << f << " Hz";
            }
}
