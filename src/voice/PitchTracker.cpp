/*
 * Turns a stream of samples into one Frame per hop, holding level, clipping, spectral measures,
 * pitch and onsets. After prepare, pushSample fills a full-rate ring and, when decimation is on, a
 * low-passed slower one, and reports when a frame is due; analyseFrame then works on the newest
 * window. The spectrum comes first because later steps need its noisiness and flux, and onsets
 * come after pitch because they read its confidence. Lag, loudness and flux history carry over
 * between frames, so frames must be analysed in stream order. The two measuring functions at the
 * end summarise a whole buffer with a tracker of their own.
 */
#include "voice/PitchTracker.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
    // Run counters only need to tell "recent" from "long ago"; saturating keeps hours of input safe.
    constexpr int counterCeiling = 1 << 24;

    inline void bump (int& counter) noexcept
    {
        if (counter < counterCeiling)
            ++counter;
    }

    // Sum of x[i] x[i + lag] for i = 0..count-1-lag, with independent accumulators so the compiler can
    // keep several multiply-adds in flight.
    inline double lagProduct (const float* x, int count, int lag) noexcept
    {
        // Only n pairs overlap at this lag, and the second loop picks up the last n % 4 of them.
        const int n = count - lag;
        const float* y = x + lag;
        double a0 = 0.0, a1 = 0.0, a2 = 0.0, a3 = 0.0;
        int i = 0;
        for (; i + 3 < n; i += 4)
        {
            a0 += (double)x[i] * y[i];
            a1 += (double)x[i + 1] * y[i + 1];
            a2 += (double)x[i + 2] * y[i + 2];
            a3 += (double)x[i + 3] * y[i + 3];
        }
        for (; i < n; ++i)
            a0 += (double)x[i] * y[i];
        return (a0 + a1) + (a2 + a3);
    }

    // A lone spike does not get through: (0, 0.8, 0) gives 0, while (0, 0.8, 0.7) gives 0.7.
    inline float median3 (float a, float b, float c) noexcept
    {
        return std::max (std::min (a, b), std::min (std::max (a, b), c));
    }
} // namespace

// Stores a unit-length copy of the vector, so templates compare by shape and not by size. A full
// set, a null pointer or a vector of nearly zero length is refused and changes nothing; the pitch,
// coordinates and label are stored as given.
bool VowelTemplateSet::add (const float* vector, float pitch, float frontnessValue, float opennessValue, int vowelLabel)
{
    if (count < 0 || count >= maxTemplates || vector == nullptr)
        return false;
    double norm = 0.0;
    for (int i = 0; i < vectorSize; ++i)
        norm += (double)vector[i] * vector[i];
    norm = std::sqrt (norm);
    if (!(norm > 1e-9))
        return false;
    auto& v = vectors[(size_t)count];
    for (int i = 0; i < vectorSize; ++i)
        v[(size_t)i] = (float)(vector[i] / norm);
    pitchHz[(size_t)count] = pitch;
    frontness[(size_t)count] = frontnessValue;
    openness[(size_t)count] = opennessValue;
    label[(size_t)count] = vowelLabel;
    ++count;
    return true;
}

PitchTracker::PitchTracker()
{
    for (int i = 0; i < windowSize; ++i)
        hannWindow[(size_t)i] = (float)(0.5 - 0.5 * std::cos (2.0 * std::numbers::pi * i / (windowSize - 1)));
}

void PitchTracker::prepare (double newSampleRate, int hop)
{
    // A rate that is not positive cannot be analysed; fall back to the usual default rather than
    // dividing by it.
    sampleRate = newSampleRate > 0.0 && std::isfinite (newSampleRate) ? newSampleRate : 44100.0;
    hopSize = std::clamp (hop, 64, 1024);
    // At 44100 Hz the lags run from 44 (about 1000 Hz) to 512. The cap replaces 630, so this
    // window reaches down to about 86 Hz instead of 70.
    minLag = std::max (2, (int)(sampleRate / 1000.0));
    maxLag = std::min ((int)(sampleRate / 70.0), 512);

    inputRing.assign ((size_t)ringSize, 0.0f);
    // One extra slot, because maxLag itself is a valid index.
    nsdf.assign ((size_t)std::max (maxLag, 2) + 1, 0.0f);
    ringWrite = 0;
    ringCount = 0;
    hopCounter = 0;
    lastLag = 0;
    lagRate = 0.0;
    totalSamples = 0;
    // Above the limit of 8 that choosePitch allows for continuity, so the first pitch is chosen as
    // a fresh start.
    unvoicedRun = 999;

    decimRing.assign ((size_t)ringSize, 0.0f);
    decimWrite = 0;
    decimCount = 0;
    decimPhase = 0;
    decimHistory.fill (0.0f);

    // The sine and cosine tables depend on nothing but the rate, so preparing again at the same
    // rate keeps them.
    if (envelopeGridRate != sampleRate)
    {
        envelopeGrid.build (sampleRate / 4.0);
        envelopeGridRate = sampleRate;
    }
}

// Returns true when a frame is due. The first comes once a whole window has arrived, later ones
// every hopSize samples; the caller must then run analyseFrame before pushing more, or that window
// is lost.
bool PitchTracker::pushSample (float sample)
{
    // The ring is empty until prepare has run, and samples arriving before that are dropped.
    if (inputRing.empty())
        return false;

    inputRing[(size_t)ringWrite] = sample;
    // Wrapping with a mask works only while ringSize is a power of two.
    ringWrite = (ringWrite + 1) & (ringSize - 1);
    if (ringCount < ringSize)
        ++ringCount;
    ++totalSamples;

    // The factor is atomic and may change between samples, so it is read afresh and limited to
    // 1..8 each time.
    const int factor = std::clamp (decimation.load (std::memory_order_relaxed), 1, 8);
    if (factor > 1)
    {
        for (size_t i = decimHistory.size() - 1; i > 0; --i)
            decimHistory[i] = decimHistory[i - 1];
        decimHistory[0] = sample;
        // Testing with >= matters when the factor drops midway: at phase 3, going from 4 to 2
        // still fires on the next sample, where == would miss it.
        if (++decimPhase >= factor)
        {
            decimPhase = 0;
            const auto& h = decimHistory;
            // The taps are symmetric and add up to about 0.816. The lower gain does not disturb
            // choosePitch, whose measure is a ratio in which gain cancels out.
            const float y = 0.0119f * h[0] + 0.0451f * h[1] + 0.101f * h[2] + 0.158f * h[3] + 0.184f * h[4] +
                            0.158f * h[5] + 0.101f * h[6] + 0.0451f * h[7] + 0.0119f * h[8];
            decimRing[(size_t)decimWrite] = y;
            decimWrite = (decimWrite + 1) & (ringSize - 1);
            if (decimCount < ringSize)
                ++decimCount;
        }
    }

    ++hopCounter;
    if (hopCounter >= hopSize && ringCount >= windowSize)
    {
        hopCounter = 0;
        return true;
    }
    return false;
}

// Appends to frames without clearing it. One scratch frame is reused for the analysis and copied
// into the vector.
void PitchTracker::process (const float* samples, int count, std::vector<Frame>& frames)
{
    if (samples == nullptr || count < 1)
        return;
    for (int i = 0; i < count; ++i)
        if (pushSample (samples[i]))
            frames.push_back (analyseFrame (scratchFrame));
}

PitchTracker::Frame& PitchTracker::analyseFrame (Frame& frame)
{
    // The frame is reused, so it is reset first; a measure skipped below then reads as its default
    // and not as the last frame's value.
    frame = Frame{};
    if (inputRing.empty())
        return frame;

    // Unrolls the ring with the oldest sample first. The index may go negative and the mask wraps
    // it: in a ring of 8, -3 & 7 is 5.
    for (int i = 0; i < windowSize; ++i)
        window[(size_t)i] = inputRing[(size_t)((ringWrite - windowSize + i) & (ringSize - 1))];
    // Stream position of the window's first sample; peakIndex counts from the same place.
    frame.samplePosition = (int64_t)totalSamples - windowSize;

    // Level over the newest N samples.
    const int n = std::clamp (levelWindow.load (std::memory_order_relaxed), 16, windowSize);
    double sumSquares = 0.0;
    float peak = 0.0f;
    int peakIndex = windowSize - n;
    for (int i = windowSize - n; i < windowSize; ++i)
    {
        const float x = window[(size_t)i];
        sumSquares += (double)x * x;
        const float a = std::abs (x);
        // The strict comparison keeps the earliest of equal peaks. A range of zeros reports its
        // first index with a peak of 0.
        if (a > peak)
        {
            peak = a;
            peakIndex = i;
        }
    }
    frame.rms = (float)std::sqrt (sumSquares / n);
    frame.peak = peak;
    frame.peakIndex = peakIndex;

    // Clipping: how far, on average, the whole window pokes above the threshold.
    const float threshold = std::clamp (clipThreshold.load (std::memory_order_relaxed), 0.02f, 0.99f);
    double over = 0.0;
    for (float x : window)
    {
        const float a = std::abs (x);
        if (a > threshold)
            over += a - threshold;
    }
    // Dividing by the headroom makes a window stuck at full scale read 1. At threshold 0.5, half
    // the samples at 0.75 give 0.125 / 0.5 = 0.25. The 0.99 limit on the threshold keeps the
    // divisor above zero.
    frame.clipAmount = (float)std::clamp (over / windowSize / (1.0 - threshold), 0.0, 1.0);

    // Updated before the silence test, so the held level goes on decaying through pauses.
    peakHoldRms = std::max (peakHoldRms * 0.999f, frame.rms);

    // A silent frame keeps its level and clip values and leaves the rest at defaults.
    if (frame.rms < 0.0001f)
    {
        enterSilence();
        return frame;
    }

    analyseSpectrum (frame);

    // loudRun counts consecutive frames within 12 dB of the recent loudest level. analyseOnset
    // uses it to tell a young sound from a long-held one.
    loudRms = std::max (loudRms * 0.994f, frame.rms);
    if (frame.rms >= 0.25f * loudRms && frame.rms >= 0.0003f)
        bump (loudRun);
    else
        loudRun = 0;

    // Formants need a frame that stands clear of the background and is not mostly hiss: above 6%
    // of the held level, above 0.003, and under half its magnitude in the high band.
    if (frame.rms > std::max (0.06f * peakHoldRms, 0.003f) && frame.noisiness < 0.5f)
        analyseFormants (frame);
    else
        bump (formantSilentRun);
    if (shortWindowOn.load (std::memory_order_relaxed))
        analyseShortTimbre (frame);

    // Runs before analyseOnset, which reads the confidence set here. The onset counters therefore
    // advance on pitched frames only.
    if (analysePitch (frame))
        analyseOnset (frame);
    else
        bump (unvoicedRun);

    return frame;
}

// Lets the history fade instead of clearing it, so a short gap does not look like a new start.
// After more than eight unvoiced frames in a row, choosePitch drops continuity.
void PitchTracker::enterSilence()
{
    bump (unvoicedRun);
    bump (formantSilentRun);
    loudRms *= 0.994f;
    loudRun = 0;
    // The old spectrum shrinks to about 8% in five frames, so sound returning after a longer pause
    // shows a larger flux.
    for (auto& m : prevMagnitude)
        m *= 0.6f;
    octaveHold *= 0.9f;
    autocorrValid = false;
}

void PitchTracker::analyseSpectrum (Frame& frame)
{
    for (int i = 0; i < windowSize; ++i)
        fftData[(size_t)i] = window[(size_t)i] * hannWindow[(size_t)i];
    // The transform works in place in a buffer longer than the window, so the rest still holds
    // output from the previous frame and must be zeroed.
    std::fill (fftData.begin() + windowSize, fftData.end(), 0.0f);
    fft.performFrequencyOnlyForwardTransform (fftData.data(), true);
    const float* mag = fftData.data();

    const double binHz = sampleRate / windowSize;
    constexpr int lastUsableBin = 511;

    {
        // Starting at bin 1 or later keeps any DC offset out of the sums.
        const int first = std::max (1, (int)(100.0 / binHz));
        const int last = std::min ((int)(9000.0 / binHz), lastUsableBin);
        const int highFirst = std::max (first + 1, (int)(5000.0 / binHz));
        double sum = 0.0, weighted = 0.0, high = 0.0;
        for (int k = first; k <= last; ++k)
        {
            sum += mag[k];
            weighted += k * binHz * mag[k];
            if (k >= highFirst)
                high += mag[k];
        }
        if (sum > 1e-9)
        {
            // Maps the spectral centroid to 0..1 on a logarithmic scale: 450 Hz gives 0, 1500 Hz
            // gives 1, and their geometric mean of about 822 Hz gives 0.5.
            const double centroid = weighted / sum;
            frame.brightness =
                (float)(std::log (std::clamp (centroid, 450.0, 1500.0) / 450.0) / std::log (3.3333333333333335));
            frame.noisiness = (float)std::clamp (high / sum, 0.0, 1.0);
        }
    }

    {
        const int first = std::max (1, (int)(200.0 / binHz));
        const int last = std::min ((int)(8000.0 / binHz), lastUsableBin);
        double rise = 0.0, energy = 0.0, weighted = 0.0;
        for (int k = first; k <= last; ++k)
        {
            const float m = mag[k];
            // The first frame has nothing to compare with, so its flux is 0 instead of a false
            // onset.
            if (havePrevSpectrum)
                rise += std::max (0.0f, m - prevMagnitude[(size_t)k]);
            energy += m;
            weighted += k * binHz * m;
            prevMagnitude[(size_t)k] = m;
        }
        havePrevSpectrum = true;
        // Flux is the share of the magnitude that is new since the last frame: an unchanged
        // spectrum gives 0, one that doubled gives 0.5, one out of nothing gives 1. Being a ratio,
        // it does not depend on input level.
        flux = energy > 1e-9 ? (float)(rise / energy) : 0.0f;
        fluxCentroidHz = energy > 1e-9 ? (float)(weighted / energy) : 0.0f;
    }
}

// Lags up to maxLag come from the nsdf table, which holds the values of the window last given to
// choosePitch, so w must be that window. Longer lags, needed for the double period, are computed
// directly.
float PitchTracker::nsdfForAmbiguity (const PitchWindow& w, int lag) const
{
    if (lag <= w.maxLag)
        return nsdf[(size_t)lag];
    if (lag >= 992)
        return 0.0f;
    const double r = lagProduct (w.x, windowSize, lag);
    double m = 0.0;
    for (int i = lag; i < windowSize; ++i)
        m += (double)w.x[i] * w.x[i];
    for (int i = 0; i < windowSize - lag; ++i)
        m += (double)w.x[i] * w.x[i];
    return m > 1e-12 ? (float)(2.0 * r / m) : 0.0f;
}

float PitchTracker::bestNsdfAround (const PitchWindow& w, int centre, int radius) const
{
    // Starting at 0 makes negative correlation count as no match.
    float best = 0.0f;
    for (int lag = centre - radius; lag <= centre + radius; ++lag)
        if (lag >= w.minLag)
            best = std::max (best, nsdfForAmbiguity (w, lag));
    return best;
}

bool PitchTracker::analysePitch (Frame& frame)
{
    PitchWindow full;
    full.x = window.data();
    full.rate = sampleRate;
    setLagRange (full);
    const int factor = std::clamp (decimation.load (std::memory_order_relaxed), 1, 8);
    // Until the slow ring holds a whole window, the full-rate window decides alone, whatever the
    // pitch.
    if (factor < 2 || decimCount < windowSize)
    {
        PitchChoice c;
        return choosePitch (full, c) && commitPitch (full, c, frame);
    }

    // The full-rate window comes first: it is a quarter as long, so it follows quick and legato
    // notes, and its finer lags resolve high pitches, whose periods in the decimated window fall
    // between samples (there a multiple of the period, closer to a whole number of samples, can
    // outscore the period itself). The decimated window serves the low pitches it cannot reach.
    PitchChoice c;
    // A full-rate choice counts only at or above lowBandHz and with a clarity of at least 0.5. One
    // turned down here leaves no trace in the continuity state, since only commitPitch stores it.
    if (choosePitch (full, c) && c.lag <= (int)(full.rate / lowBandHz) && nsdf[(size_t)c.lag] >= 0.5f)
        return commitPitch (full, c, frame);

    // The same number of samples at a lower rate, so this window covers factor times as much time.
    for (int i = 0; i < windowSize; ++i)
        decimWindow[(size_t)i] = decimRing[(size_t)((decimWrite - windowSize + i) & (ringSize - 1))];
    PitchWindow low;
    low.x = decimWindow.data();
    low.rate = sampleRate / factor;
    setLagRange (low);
    return choosePitch (low, c) && commitPitch (low, c, frame);
}

void PitchTracker::setLagRange (PitchWindow& w) const
{
    w.minLag = std::max (2, (int)(w.rate / 1000.0));
    // For a window at 11025 Hz the range is 11 to 157. The last bound keeps every lag inside the
    // table that prepare allocated.
    w.maxLag = std::min ({(int)(w.rate / 70.0), 512, (int)nsdf.size() - 1});
}

// Proposes a lag without committing to it: nsdf is the one member it writes, while the guard count
// and the lags are worked on as local copies. That lets analysePitch try one window, discard the
// result and try the other.
bool PitchTracker::choosePitch (const PitchWindow& w, PitchChoice& choice)
{
    if (w.minLag > w.maxLag)
        return false;
    // The continuity lags are in samples of the window they came from: a window of another rate
    // reads them carried over to its own, or a tone would look like a jump and the octave guard
    // would halve it.
    const double scale = lagRate > 0.0 ? w.rate / lagRate : 1.0;
    // A held lag of 100 at 44100 Hz becomes 25 in a window at 11025 Hz. These locals hide the
    // members of the same name on purpose of scale: everything below is in samples of w.
    const int lastLag = (int)std::lround (this->lastLag * scale);
    const int referenceLag = (int)std::lround (this->referenceLag * scale);
    int guardCount = this->guardCount;

    // Normalised square difference, lag by lag, with the energy term kept as a running sum.
    const float* x = w.x;
    double energy = 0.0;
    for (int i = 0; i < windowSize; ++i)
        energy += (double)x[i] * x[i];
    double m = 2.0 * energy;
    for (int t = 0; t <= w.maxLag; ++t)
    {
        // Each longer lag loses one sample at either end of the overlap. The subtraction must also
        // run for lags below minLag, or the energy would be wrong when the usable range begins.
        if (t > 0)
            m -= (double)x[t - 1] * x[t - 1] + (double)x[windowSize - t] * x[windowSize - t];
        if (t < w.minLag)
        {
            nsdf[(size_t)t] = 0.0f;
            continue;
        }
        // Reaches 1 for an exact repeat and stays within -1..1 whatever the level; a window with
        // almost no energy gives 0.
        nsdf[(size_t)t] = m > 1e-12 ? (float)(2.0 * lagProduct (x, windowSize, t) / m) : 0.0f;
    }

    float nmax = -1.0f;
    for (int t = w.minLag; t <= w.maxLag; ++t)
        nmax = std::max (nmax, nsdf[(size_t)t]);
    // Nothing repeats clearly enough, so the frame counts as unvoiced.
    if (nmax < 0.25f)
        return false;

    const bool continuity = lastLag >= 1 && unvoicedRun <= 8;
    // While a note is held the net is cast wider, because closeness to the last period then
    // decides. With nmax = 0.9 the threshold is 0.765 when continuing and 0.864 at a start.
    const float selection = continuity ? 0.85f : 0.96f;

    // Key maxima: the top of every run of positive values.
    constexpr int maxKeys = 32;
    std::array<int, maxKeys> keyLag{};
    std::array<float, maxKeys> keyValue{};
    int keys = 0;
    for (int t = w.minLag; t <= w.maxLag && keys < maxKeys;)
    {
        if (nsdf[(size_t)t] <= 0.0f)
        {
            ++t;
            continue;
        }
        int bestLag = t;
        float bestValue = nsdf[(size_t)t];
        for (; t <= w.maxLag && nsdf[(size_t)t] > 0.0f; ++t)
            if (nsdf[(size_t)t] > bestValue)
            {
                bestValue = nsdf[(size_t)t];
                bestLag = t;
            }
        keyLag[(size_t)keys] = bestLag;
        keyValue[(size_t)keys] = bestValue;
        ++keys;
    }

    const float threshold = selection * nmax;
    int lag = 0;
    if (!continuity)
    {
        // Multiples of a period score about as high as the period, and keys are in rising order,
        // so the first strong one wins. With 0.95 at lag 100 and 0.96 at 200, the threshold is
        // about 0.92 and 100 is taken.
        for (int i = 0; i < keys; ++i)
            if (keyValue[(size_t)i] >= threshold)
            {
                lag = keyLag[(size_t)i];
                break;
            }
    }
    else
    {
        float bestScore = -1.0e9f;
        bool near = false;
        for (int i = 0; i < keys; ++i)
        {
            if (keyValue[(size_t)i] < threshold)
                continue;
            const double closeness = std::abs (std::log2 ((double)keyLag[(size_t)i] / lastLag));
            near = near || closeness < 0.13;
            // Values past the threshold differ by at most 0.15, so the 0.35 bonus puts a key
            // within 0.13 octave, about 1.5 semitones, ahead of any key further away.
            const float score = keyValue[(size_t)i] + (closeness < 0.13 ? 0.35f : 0.0f);
            if (score > bestScore)
            {
                bestScore = score;
                lag = keyLag[(size_t)i];
            }
        }
        // Nothing near the held period: a new note, picked as at a start (the shortest strong
        // period), since the strongest of a clean tone's period multiples is a matter of rounding.
        if (!near)
            for (int i = 0; i < keys; ++i)
                if (keyValue[(size_t)i] >= 0.96f * nmax)
                {
                    lag = keyLag[(size_t)i];
                    break;
                }
    }
    // Continuity can hold on to a multiple of the period that an unclear attack frame picked: when
    // a whole fraction of the held period is a maximum as strong as the held one, the tone is higher.
    if (continuity && lag > 0)
        for (int i = 0; i < keys; ++i)
        {
            const int candidate = keyLag[(size_t)i];
            if (candidate >= lag || candidate <= w.minLag)
                continue;
            // For a held lag of 200 and a candidate at 101 the ratio is 1.98, within 0.06 octave
            // of 2, so 101 replaces it if it is strong enough. Keys rise, so the shortest fitting
            // period is tried first.
            const double ratio = (double)lag / candidate;
            const double whole = std::round (ratio);
            if (whole >= 2.0 && whole <= 6.0 && std::abs (std::log2 (ratio / whole)) < 0.06 && keyValue[(size_t)i] >= 0.96f * nmax
                && keyValue[(size_t)i] >= nsdf[(size_t)lag] - 0.02f)
            {
                lag = candidate;
                break;
            }
        }
    // commitPitch reads the values on both sides of the lag, and a maximum at the edge of the
    // range may just be a slope cut off there. This also rejects a lag of 0, meaning that no key
    // qualified.
    if (lag <= w.minLag || lag >= w.maxLag)
        return false;

    // Right after a new start, a jump up by more than a fifth is more likely an octave slip than
    // the singer: prefer the longest strong period below twice the starting one.
    if (continuity)
    {
        bump (guardCount);
        // Applies to the first three continued frames after a start, with no unvoiced frame
        // between. With a starting lag of 200 and keys at 100, 200 and 400, a pick of 100 moves to
        // 200; 400 is refused as not below twice the start.
        if (guardCount <= 3 && referenceLag >= 1 && unvoicedRun == 0 && (double)referenceLag / lag > 1.5)
        {
            for (int i = 0; i < keys; ++i)
            {
                const int candidate = keyLag[(size_t)i];
                // The refinement below needs a neighbour on each side, so the range ends are excluded.
                if (keyValue[(size_t)i] >= 0.8f * nmax && candidate > lag && (double)candidate / referenceLag < 2.0 &&
                    candidate < w.maxLag)
                    lag = candidate;
            }
        }
    }

    // A fresh start makes its own lag the reference and restarts the guard; a continued note
    // passes on those of its start, already converted to the rate of w.
    choice.lag = lag;
    choice.referenceLag = continuity ? referenceLag : lag;
    choice.guardCount = continuity ? guardCount : 0;
    return true;
}

// Must directly follow a successful choosePitch on the same window, as it reads the nsdf values
// left there. The lags are stored together with their rate, without which the next frame could not
// convert them.
bool PitchTracker::commitPitch (const PitchWindow& w, const PitchChoice& choice, Frame& frame)
{
    const int lag = choice.lag;
    lagRate = w.rate;
    lastLag = lag;
    referenceLag = choice.referenceLag;
    guardCount = choice.guardCount;
    unvoicedRun = 0;

    const float a = nsdf[(size_t)(lag - 1)];
    const float b = nsdf[(size_t)lag];
    const float c = nsdf[(size_t)(lag + 1)];
    const float d = a - 2.0f * b + c;
    // Fits a parabola through the peak and its neighbours to find a lag between samples. Values
    // 0.8, 0.9, 0.85 give d = -0.15 and an offset of about 0.17, so lag 100 at 44100 Hz becomes
    // 440.3 Hz instead of 441. A flat top keeps the whole-number lag.
    const float offset = std::abs (d) > 1e-9f ? std::clamp ((a - c) / 2.0f / d, -0.5f, 0.5f) : 0.0f;
    const double f0 = w.rate / (lag + offset);
    frame.confidence = std::clamp (b, 0.0f, 1.0f);
    frame.midiNote = (float)(69.0 + 12.0 * std::log2 (f0 / 440.0));

    // Octave ambiguity: does the double period (or the half) compete with the chosen one?
    float v = (bestNsdfAround (w, 2 * lag, 2) - b) * 2.5f;
    // The double period counts by how far it beats the chosen one, the half period by how far it
    // exceeds 0.35. A half-period value of 0.6 gives v = 0.45 and u = 0.375.
    if (lag / 2 >= w.minLag + 1)
        v = std::max (v, (bestNsdfAround (w, lag / 2, 1) - 0.35f) * 1.8f);
    const float u = std::clamp ((v - 0.12f) / 0.88f, 0.0f, 1.0f);
    octaveHistory[0] = octaveHistory[1];
    octaveHistory[1] = octaveHistory[2];
    octaveHistory[2] = u;
    // The median drops a doubt that lasts one frame; what passes is held and fades by 1.5% per
    // pitched frame.
    octaveHold = std::max (octaveHold * 0.985f, median3 (octaveHistory[0], octaveHistory[1], octaveHistory[2]));
    frame.octaveAmbiguity = octaveHold;
    return true;
}

// Has two states: onsetAge is negative while waiting and counts frames while a rise is followed.
// The strength is reported on the frame where the burst has died down, since its peak is not known
// earlier.
void PitchTracker::analyseOnset (Frame& frame)
{
    if (onsetRefractory > 0)
        --onsetRefractory;

    if (onsetAge >= 0)
    {
        ++onsetAge;
        if (flux > onsetPeakFlux)
        {
            onsetPeakFlux = flux;
            onsetPeakCentroidHz = fluxCentroidHz;
        }
        if (flux < std::max (1.25f * meanFlux, 0.05f))
        {
            // Scales the peak against the usual flux: with a mean of 0.05 and a peak of 0.65 the
            // strength is 0.6 / 0.8 = 0.75. The floor of 0.15 keeps the divisor positive when the
            // mean is high.
            frame.onsetStrength =
                std::clamp ((onsetPeakFlux - meanFlux) / std::max (0.85f - meanFlux, 0.15f), 0.0f, 1.0f);
            frame.onsetCentroidHz = onsetPeakCentroidHz;
            // Counted down at the top of each call, so the next 18 pitched frames cannot start
            // another onset.
            onsetRefractory = 19;
            onsetAge = -1;
        }
        else if (onsetAge > 12)
        {
            // Flux that stays high this long is no attack, so it is dropped without a report or a
            // waiting time.
            onsetAge = -1;
        }
        return;
    }

    // Reached only while no rise is being followed, so a burst does not lift the baseline it is
    // measured against.
    meanFlux = 0.995f * meanFlux + 0.005f * flux;
    if (onsetRefractory == 0 && flux > 0.4f && loudRun <= 56 && frame.confidence < 0.4f)
    {
        onsetAge = 0;
        onsetPeakFlux = flux;
        onsetPeakCentroidHz = fluxCentroidHz;
    }
}

// Sums up a whole buffer as its RMS level, median note and median brightness. Null or empty input
// returns the defaults; a buffer shorter than one window yields a level but no frames.
SynthSoundReading PitchTracker::measureSamples (const float* samples, size_t count, double rate)
{
    SynthSoundReading reading;
    if (samples == nullptr || count == 0)
        return reading;

    double sumSquares = 0.0;
    for (size_t i = 0; i < count; ++i)
        sumSquares += (double)samples[i] * samples[i];
    reading.level = (float)std::sqrt (sumSquares / (double)count);

    // Kept on the heap because the tracker is large: the envelope grid's tables alone take about
    // 31 KB.
    auto tracker = std::make_unique<PitchTracker>();
    tracker->prepare (rate, 256);
    std::vector<float> notes, brightness;
    // The tracker takes an int count, so a long buffer goes in pieces. Its state carries across
    // them, and the frames come out as from one pass.
    const size_t chunk = 1 << 20;
    for (size_t start = 0; start < count; start += chunk)
    {
        const int n = (int)std::min (chunk, count - start);
        tracker->processEach (samples + start, n,
                              [&] (const Frame& f)
                              {
                                  if (f.midiNote > 0.0f && f.confidence >= 0.8f && f.rms > 0.0001f)
                                      notes.push_back (f.midiNote);
                                  if (f.rms > 0.0001f)
                                      brightness.push_back (f.brightness);
                              });
    }

    // Fewer than four confident frames are not trusted as a pitch. The median shrugs off a few
    // octave slips; for an even count it is the upper of the two middle values.
    if (notes.size() >= 4)
    {
        std::sort (notes.begin(), notes.end());
        reading.medianNote = notes[notes.size() / 2];
        reading.pitchFound = true;
    }
    if (!brightness.empty())
    {
        std::sort (brightness.begin(), brightness.end());
        reading.brightness = brightness[brightness.size() / 2];
    }
    return reading;
}

void PitchTracker::measureRenderedNote (const std::function<std::vector<float> (double)>& renderWithCapture,
                                        double rate, SynthSoundReading& result, double milliseconds)
{
    // Reset before anything else, so a missing renderer leaves defaults and not an earlier
    // reading. The check matters because calling an empty std::function throws.
    result = SynthSoundReading{};
    if (!renderWithCapture)
        return;
    const std::vector<float> captured = renderWithCapture (milliseconds);
    result = measureSamples (captured.data(), captured.size(), rate);
}
