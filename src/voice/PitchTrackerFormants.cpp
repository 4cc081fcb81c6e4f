// The voice-colour half of PitchTracker::analyseFrame: an LPC envelope reduced to timbre vectors,
// F1/F2 with vowel openness and frontness, and the match against the singer's vowel templates.

#include "voice/PitchTracker.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace
{
    // Picks the middle value without sorting: the lower of a and b against c capped by the higher
    // one. For 0.2, 0.9 and 0.5 that is max(0.2, min(0.9, 0.5)) = 0.5.
    inline float median3 (float a, float b, float c) noexcept
    {
        return std::max (std::min (a, b), std::min (std::max (a, b), c));
    }

    // A negative state means no value yet, so the first target is taken at once. After that the
    // state moves by at most maxStep per call: from 0.5 toward 0.9 with a step of 0.18 it reaches
    // 0.68.
    inline float moveToward (float state, float target, float maxStep) noexcept
    {
        if (state < 0.0f)
            return target;
        return state + std::clamp (target - state, -maxStep, maxStep);
    }

    // Median of three over a short history of raw values; the first value fills the history.
    inline float medianOfThree (std::array<float, 3>& history, float value) noexcept
    {
        // An unset history holds -1 in its three slots, and fill writes them together, so testing
        // the first slot is enough.
        if (history[0] < 0.0f)
        {
            history.fill (value);
            return value;
        }
        history[0] = history[1];
        history[1] = history[2];
        history[2] = value;
        return median3 (history[0], history[1], history[2]);
    }

    // Places hz between the limits on a logarithmic scale: between 250 and 900 Hz, 474 Hz lands at
    // about 0.5. hz and lowHz must be positive. The ratio is held at 1.01 or more, so equal or
    // swapped limits cannot give a zero or negative span.
    inline float logPosition (double hz, double lowHz, double highHz) noexcept
    {
        const double span = std::log (std::max (highHz / lowHz, 1.01));
        return (float)std::clamp (std::log (hz / lowHz) / span, 0.0, 1.0);
    }
} // namespace

void PitchTracker::publishTemplateSet (const VowelTemplateSet& set)
{
    if (set.count <= 0)
    {
        activeTemplateSet.store (-1);
        return;
    }
    // Slot 0 is the target when slot 1 or nothing is active, slot 1 when slot 0 is, so the slot a
    // new match would pick up is not the one being written.
    const int target = activeTemplateSet.load() == 0 ? 1 : 0;
    // The analysing thread may still hold the set that was active before the last switch; it lets
    // go within one template match.
    while (templateSetInUse.load() == target)
        std::this_thread::yield();
    auto& destination = templateSets[(size_t)target];
    destination = set;
    destination.count = std::clamp (set.count, 0, VowelTemplateSet::maxTemplates);
    // The index is stored after the contents, so a thread that sees the new index also sees the
    // finished set.
    activeTemplateSet.store (target);
}

// Claims the active set through templateSetInUse, copies out what it needs and drops the claim
// before filling the frame. Without a usable set it leaves the frame's vowel fields and the label
// run as they were.
void PitchTracker::matchTemplates (Frame& frame)
{
    int index = -1;
    for (;;)
    {
        index = activeTemplateSet.load();
        if (index < 0)
        {
            templateSetInUse.store (-1);
            return;
        }
        templateSetInUse.store (index);
        // Between the load and the claim a publisher may have switched sets and found this slot
        // unclaimed. If the index is unchanged after the claim, a later publisher will see the
        // claim and wait. This handshake relies on the default sequentially consistent atomics;
        // relaxed ones would break it.
        if (activeTemplateSet.load() == index)
            break;
    }

    const auto& set = templateSets[(size_t)index];
    const int count = std::clamp (set.count, 0, VowelTemplateSet::maxTemplates);
    if (count == 0)
    {
        templateSetInUse.store (-1);
        return;
    }

    std::array<float, VowelTemplateSet::maxTemplates> similarity{};
    int best = 0;
    for (int t = 0; t < count; ++t)
    {
        float dot = 0.0f;
        for (int i = 0; i < numBands; ++i)
            dot += frame.bands[(size_t)i] * set.vectors[(size_t)t][(size_t)i];
        // With both vectors at unit length the dot product is their cosine, 1 for the same timbre
        // shape whatever the loudness.
        similarity[(size_t)t] = dot;
        if (dot > similarity[(size_t)best])
            best = t;
    }
    int second = -1;
    // A dot product of unit vectors cannot go below -1, so -2 marks that no template with a
    // different label has turned up.
    float other = -2.0f;
    const int bestLabel = set.label[(size_t)best];
    for (int t = 0; t < count; ++t)
    {
        if (t == best)
            continue;
        // The runner-up may share the best template's label, since it serves to blend coordinates.
        // The margin further down needs the best template of another label, which is tracked
        // separately.
        if (second < 0 || similarity[(size_t)t] > similarity[(size_t)second])
            second = t;
        if (set.label[(size_t)t] != bestLabel)
            other = std::max (other, similarity[(size_t)t]);
    }

    const float sBest = similarity[(size_t)best];
    float front = set.frontness[(size_t)best];
    float open = set.openness[(size_t)best];
    if (second >= 0)
    {
        // The runner-up's weight falls off with its distance: a tie gives 1 and a plain average,
        // while 0.05 less similarity gives exp(-1) = 0.37, a share of about 27 percent.
        const float w = std::exp (std::clamp ((similarity[(size_t)second] - sBest) * 20.0f, -20.0f, 0.0f));
        front = (w * set.frontness[(size_t)second] + front) / (1.0f + w);
        open = (w * set.openness[(size_t)second] + open) / (1.0f + w);
    }
    // Released after the last read of set. From here on a publisher may overwrite the slot, so the
    // rest works on local copies.
    templateSetInUse.store (-1);

    frame.vowelLabel = bestLabel;
    frame.templateFrontness = front;
    frame.templateOpenness = open;
    // A lead of 0.25 over the nearest other label counts as full margin; 0.95 against 0.85 gives
    // 0.4. With a single label in the set there is nothing to confuse it with, hence 1.
    frame.vowelMargin = other > -1.9f ? std::clamp ((sBest - other) * 4.0f, 0.0f, 1.0f) : 1.0f;

    float loudness = 1.0f;
    // Confidence fades with the level below the held peak: 8 dB down or less gives 1, 11 dB gives
    // 0.5, and 14 dB or more gives 0. A peak near zero would make the ratio meaningless, so
    // loudness then stays at 1.
    if (peakHoldRms > 1e-9f)
        loudness =
            std::clamp ((20.0f * std::log10 (std::max (frame.rms, 1e-9f) / peakHoldRms) + 14.0f) / 6.0f, 0.0f, 1.0f);

    if (bestLabel == lastLabel)
    {
        if (sameLabelRun < (1 << 24))
            ++sameLabelRun;
    }
    else
    {
        // A changed label starts at 0, so its first frame has no stability; eight repeats bring it
        // to 1.
        sameLabelRun = 0;
    }
    lastLabel = bestLabel;
    frame.vowelStability = std::min (1.0f, sameLabelRun * 0.125f);
    frame.vowelConfidence = loudness * frame.vowelMargin;
}

void PitchTracker::analyseShortTimbre (Frame& frame)
{
    // The newest half of the window: a quicker timbre vector for percussion triggers. It is taken
    // for noisy frames too (hisses and hi-hats are nothing but noise), where the vowel analysis
    // stays out.
    constexpr int shortOrder = 12;
    constexpr int shortOutputs = windowSize / 8;
    lpc::decimateBy4 (window.data(), windowSize, windowSize / 2, shortOutputs, lpcBuffer.data());
    lpc::preEmphasiseAndWindow (lpcBuffer.data(), shortOutputs);
    std::array<double, lpc::maxOrder + 1> rs{};
    lpc::autocorrelate (lpcBuffer.data(), shortOutputs, shortOrder, rs.data());
    // Raising the zero-lag term by 0.1 percent acts like a faint noise floor and keeps the
    // recursion well conditioned for very tonal input.
    rs[0] *= 1.001;
    std::array<double, lpc::maxOrder + 1> as{};
    if (rs[0] > 1e-9 && lpc::levinsonDurbin (rs.data(), shortOrder, as.data()))
    {
        lpc::powerEnvelope (envelopeGrid, as.data(), shortOrder, shortPower.data());
        double sum = 0.0, weighted = 0.0;
        for (int i = 0; i < lpc::envelopePoints; ++i)
        {
            sum += shortPower[(size_t)i];
            weighted += i * shortPower[(size_t)i];
        }
        // The power-weighted mean index, divided by the last index so that it runs from 0 to 1
        // across the envelope's points.
        frame.shortCentroid = (float)(weighted / std::max (sum, 1e-9) / (lpc::envelopePoints - 1));
        frame.shortBandsValid = lpc::timbreVector (shortPower.data(), frame.shortBands.data());
    }
}

// Runs in a fixed order: the smoothed envelope, then the template match, then the formants, which
// blend in the match's results.
void PitchTracker::analyseFormants (Frame& frame)
{
    if (formantSilentRun > 8)
    {
        // A new run of voice: no smoothing carries over from before the gap.
        autocorrValid = false;
        opennessMedian.fill (-1.0f);
        frontnessMedian.fill (-1.0f);
        fallbackRun = 0;
        fallbackCount = 0;
        fallbackIndex = 0;
        formantRun = 0;
        opennessState = -1.0f;
        frontnessState = -1.0f;
    }
    // The run is 1 on the first frame after a gap; findFormants withholds its coordinates until it
    // reaches 4. The cap prevents overflow.
    if (formantRun < (1 << 24))
        ++formantRun;
    formantSilentRun = 0;

    // Long analysis over the whole window, smoothed across frames.
    constexpr int longOrder = 14;
    constexpr int longOutputs = windowSize / 4;
    lpc::decimateBy4 (window.data(), windowSize, 0, longOutputs, lpcBuffer.data());
    lpc::preEmphasiseAndWindow (lpcBuffer.data(), longOutputs);
    std::array<double, lpc::maxOrder + 1> r{};
    lpc::autocorrelate (lpcBuffer.data(), longOutputs, longOrder, r.data());
    if (!autocorrValid)
    {
        autocorrHistory = r;
        autocorrValid = true;
    }
    else
    {
        // Each frame closes 45 percent of the remaining distance: a term stepping from 1 to 2
        // gives 1.45, then about 1.70.
        for (int j = 0; j <= longOrder; ++j)
            autocorrHistory[(size_t)j] += 0.45 * (r[(size_t)j] - autocorrHistory[(size_t)j]);
    }
    // The correction of the zero-lag term goes into a copy; applied to the history it would pile
    // up from frame to frame.
    r = autocorrHistory;
    r[0] *= 1.0001;
    std::array<double, lpc::maxOrder + 1> a{};
    // The negated comparison also stops on NaN. The frame then keeps the band and formant values
    // it came with.
    if (!(r[0] > 1e-9) || !lpc::levinsonDurbin (r.data(), longOrder, a.data()))
        return;
    lpc::powerEnvelope (envelopeGrid, a.data(), longOrder, longPower.data());
    double meanPower = 0.0;
    for (double p : longPower)
        meanPower += p;
    meanPower /= lpc::envelopePoints;
    frame.bandsValid = lpc::timbreVector (longPower.data(), frame.bands.data());

    if (frame.bandsValid)
        matchTemplates (frame);

    findFormants (frame, meanPower);
}

// Looks for true peaks first, then falls back to the strongest points in range, and finally turns
// what it found into smoothed coordinates. Power thresholds are relative to meanPower, so they do
// not depend on loudness.
void PitchTracker::findFormants (Frame& frame, double meanPower)
{
    constexpr int points = lpc::envelopePoints;
    const auto& P = longPower;
    auto& L = longLevelDb;
    for (int i = 0; i < points; ++i)
        L[(size_t)i] = 10.0 * std::log10 (std::max (P[(size_t)i], 1e-12));
    // How many dB a point stands above the average of its neighbourhood, 12 points to either side
    // and fewer at the ends.
    auto prominence = [&] (int i)
    {
        const int lo = std::max (0, i - 12), hi = std::min (points - 1, i + 12);
        double sum = 0.0;
        for (int j = lo; j <= hi; ++j)
            sum += L[(size_t)j];
        return L[(size_t)i] - sum / (hi - lo + 1);
    };
    auto freq = [&] (int i) { return envelopeGrid.frequencyHz[(size_t)i]; };

    // The expected F2 follows the brightness of the sound; it breaks ties between F2 candidates.
    const double bLow = brightnessLow.load (std::memory_order_relaxed);
    const double bHigh = brightnessHigh.load (std::memory_order_relaxed);
    const double priorLow = f2PriorLowHz.load (std::memory_order_relaxed);
    const double priorHigh = f2PriorHighHz.load (std::memory_order_relaxed);
    const double t = std::clamp ((frame.brightness - bLow) / std::max (bHigh - bLow, 0.001), 0.0, 1.0);
    // Moves geometrically between the limits: from 700 to 2500 Hz, a t of 0.5 expects about 1323
    // Hz.
    const double expectedF2 = priorLow * std::pow (std::max (priorHigh / priorLow, 1.01), t);
    auto prior = [&] (double f)
    {
        const double d = std::log2 (f / expectedF2);
        // The factor is 1 at the expected F2, about 0.52 an octave away, and stays above 0.45, so
        // a strong peak far off can still win.
        return 0.55 * std::exp (-2.0 * d * d) + 0.45;
    };
    const double pm = meanPower;

    int f1 = -1, f2 = -1, lowestClear = -1;
    double f2Score = 0.0;
    // Both end points are left out here and in the fallback searches, because refinedFrequency
    // reads the neighbours on either side.
    for (int i = 1; i < points - 1; ++i)
    {
        // Strict on the left and loose on the right, so a flat top counts once, at its left edge.
        if (!(P[(size_t)(i - 1)] < P[(size_t)i] && P[(size_t)(i + 1)] <= P[(size_t)i]))
            continue;
        const double f = freq (i);
        if (f1 < 0)
        {
            if (f >= 220.0 && f <= 1000.0)
                f1 = i;
        }
        else if (f >= 600.0 && f <= 2800.0 && f > 1.25 * freq (f1))
        {
            const double p = P[(size_t)i];
            const double score = p * (p >= 1.35 * pm ? 1.0 : prior (f));
            if (score > f2Score)
            {
                f2Score = score;
                f2 = i;
            }
            if (lowestClear < 0 && p >= 1.6 * pm && prominence (i) >= 4.0)
                lowestClear = i;
        }
    }
    // F2 is the next resonance above F1. A front vowel's F3 is often the stronger peak (an "e" with
    // F2 near 1.9 kHz under an F3 near 2.5 kHz several times its power), so the lowest candidate
    // that is a clear resonance on its own (strong and standing out, as an F2 must to be kept
    // below) wins over the strongest one.
    if (lowestClear >= 0)
        f2 = lowestClear;
    // F1 is checked after the loop, so an F2 found above a rejected F1 remains a candidate.
    if (f1 >= 0 && P[(size_t)f1] < 1.8 * pm)
        f1 = -1;
    if (f2 >= 0)
    {
        const double p = P[(size_t)f2];
        const bool keep = (f1 >= 0 && p >= 1.6 * pm) || (prominence (f2) >= 4.0 && p >= 0.5 * pm);
        if (!keep)
            f2 = -1;
    }
    // Without a usable peak, F1 may be the strongest point in its range, even on a slope, if it
    // reaches 1.15 times the mean.
    if (f1 < 0)
    {
        int bestIndex = -1;
        for (int i = 1; i < points - 1; ++i)
        {
            const double f = freq (i);
            if (f >= 220.0 && f <= 1000.0 && (bestIndex < 0 || P[(size_t)i] > P[(size_t)bestIndex]))
                bestIndex = i;
        }
        if (bestIndex >= 0 && P[(size_t)bestIndex] >= 1.15 * pm)
            f1 = bestIndex;
    }
    if (f2 < 0)
    {
        const double low = std::max (600.0, f1 >= 0 ? 1.25 * freq (f1) : 0.0);
        int bestIndex = -1;
        double bestScore = -1.0;
        for (int i = 1; i < points - 1; ++i)
        {
            const double f = freq (i);
            // Six points of distance keep the flank of F1 from being taken for F2.
            if (f < low || f > 2800.0 || (f1 >= 0 && std::abs (i - f1) < 6))
                continue;
            const double score = P[(size_t)i] * prior (f);
            if (score > bestScore)
            {
                bestScore = score;
                bestIndex = i;
            }
        }
        if (bestIndex >= 0)
        {
            const double p = P[(size_t)bestIndex];
            if (p >= 1.15 * pm || (prominence (bestIndex) >= 4.0 && p >= 0.5 * pm))
                f2 = bestIndex;
        }
    }

    if (f1 >= 0 || f2 >= 0)
    {
        double sum = 0.0;
        int found = 0;
        for (int i : {f1, f2})
            if (i >= 0)
            {
                sum += prominence (i);
                ++found;
            }
        // An average prominence of 3 dB scores 0, 8 dB scores 0.5 and 13 dB scores 1.
        frame.formantClarity = (float)std::clamp ((sum / found - 3.0) / 10.0, 0.0, 1.0);
    }

    auto refinedFrequency = [&] (int i)
    {
        const double a = std::log (std::max (P[(size_t)(i - 1)], 1e-12));
        const double b = std::log (std::max (P[(size_t)i], 1e-12));
        const double c = std::log (std::max (P[(size_t)(i + 1)], 1e-12));
        const double den = a - 2.0 * b + c;
        // The vertex of a parabola through three log powers: -1, 0 and -0.5 give an offset of 0.17
        // points toward the higher neighbour. A nearly straight triple has no vertex, so it keeps
        // the grid point.
        const double offset = std::abs (den) > 1e-9 ? std::clamp (0.5 * (a - c) / den, -0.5, 0.5) : 0.0;
        return lpc::EnvelopeGrid::frequencyAt (i + offset);
    };

    const float weight = templateWeight.load (std::memory_order_relaxed);
    // Weight, confidence and stability multiply, so a doubtful or fresh match barely counts: 0.8 *
    // 0.5 * 1 lets the template take 40 percent.
    const float templateShare = std::clamp (weight * frame.vowelConfidence * frame.vowelStability, 0.0f, 1.0f);

    if (f1 >= 0)
    {
        frame.f1Hz = (float)refinedFrequency (f1);
        float o = logPosition (frame.f1Hz, f1LowHz.load (std::memory_order_relaxed),
                               f1HighHz.load (std::memory_order_relaxed));
        if (frame.templateOpenness >= 0.0f)
            o = templateShare * frame.templateOpenness + (1.0f - templateShare) * o;
        // The median is fed from the first frame of a run, so its history is already filled when
        // output starts.
        o = medianOfThree (opennessMedian, o);
        if (formantRun >= 4)
        {
            // A weak peak moves the state more slowly: at 1.15 times the mean the strength is 0.64
            // and the step about 0.115.
            const float strength = pm <= 1e-9 ? 1.0f : (float)std::clamp (P[(size_t)f1] / (1.8 * pm), 0.3, 1.0);
            opennessState = moveToward (opennessState, o, 0.18f * strength);
            frame.openness = opennessState;
        }
    }

    const double f2Low = f2LowHz.load (std::memory_order_relaxed);
    const double f2High = f2HighHz.load (std::memory_order_relaxed);
    if (f2 >= 0)
    {
        fallbackRun = 0;
        frame.f2Hz = (float)refinedFrequency (f2);
        float v = logPosition (frame.f2Hz, f2Low, f2High);
        if (frame.templateFrontness >= 0.0f)
            v = templateShare * frame.templateFrontness + (1.0f - templateShare) * v;
        v = medianOfThree (frontnessMedian, v);
        if (formantRun >= 4)
        {
            const float strength = pm <= 1e-9 ? 1.0f : (float)std::clamp (P[(size_t)f2] / (1.6 * pm), 0.3, 1.0);
            // A steady vowel label cuts the step to 35 percent, from 0.18 to 0.063 at full
            // strength.
            const float step = (1.0f - 0.65f * frame.vowelStability) * strength * 0.18f;
            frontnessState = moveToward (frontnessState, v, step);
            frame.frontness = frontnessState;
        }
    }
    else if (f1 >= 0 && formantRun >= 4)
    {
        // No F2 to be seen: lean on a confident template, or on a back-vowel prior, slowly.
        float candidate = -1.0f;
        int needed = 0;
        if (frame.templateFrontness >= 0.0f && frame.vowelConfidence > 0.5f)
        {
            candidate = frame.templateFrontness;
            needed = 2;
        }
        else
        {
            const float q = logPosition (expectedF2, f2Low, f2High);
            // The prior is trusted for the back part of the range alone and needs ten frames,
            // against two for a template.
            if (q < 0.45f)
            {
                candidate = q;
                needed = 10;
            }
        }
        if (candidate >= 0.0f)
        {
            if (fallbackRun < (1 << 24))
                ++fallbackRun;
            if (fallbackRun >= needed)
            {
                fallbackRing[(size_t)fallbackIndex] = candidate;
                fallbackIndex = (fallbackIndex + 1) % (int)fallbackRing.size();
                fallbackCount = std::min (fallbackCount + 1, (int)fallbackRing.size());
                std::array<float, 5> sorted{};
                // Count and index are reset together, so until the ring is full its values sit in
                // the first fallbackCount slots.
                std::copy_n (fallbackRing.begin(), fallbackCount, sorted.begin());
                // Five values at most: an insertion sort (std::sort here trips a false bounds warning).
                for (int i = 1; i < fallbackCount; ++i)
                    for (int j = i; j > 0 && sorted[(size_t)j] < sorted[(size_t)(j - 1)]; --j)
                        std::swap (sorted[(size_t)j], sorted[(size_t)(j - 1)]);
                frontnessState = moveToward (frontnessState, sorted[(size_t)(fallbackCount / 2)], 0.027f);
                frame.frontness = frontnessState;
            }
        }
    }
}
