// Bend-driven zone switching: a held note bent far from its zone's recorded pitch moves to the zone
// recorded nearer the new pitch, matched in time, loudness contour, waveform phase and level, with a
// crossfade. Runs inside Sf2Font::render on the audio thread: no allocation, the new voice comes from
// the preallocated pool and the comparison windows live on the stack.

#include "instruments/sf2/Sf2Font.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
    // Samples covered by one loudness entry. Building and lookup both divide by it, so entry 2
    // stands for samples 480 to 719; contour points are spaced by the same number of output
    // frames.
    constexpr int kLoudnessBlock = 240;
    constexpr int kContourPoints = 32;
    // Sizes the stack array of the phase comparison, so the window length must stay clamped to it.
    constexpr int kMaxWindow = 512;
    constexpr int kLevelFrames = 4096;

    // Integer part of x limited to lo..hi; x may be huge, infinite or NaN with a hostile font.
    int clampedInt (double x, int lo, int hi)
    {
        // Written as a negated comparison so that NaN also lands on lo; the cast below then sees
        // only values inside the range.
        if (!(x >= lo))
            return lo;
        return x >= hi ? hi : (int)x;
    }
} // namespace

void Sf2Font::setZoneSwitching (int on, float seconds)
{
    switchingOn = on;
    // The 5 ms floor keeps the fade rate, computed as 1 / (seconds * rate), finite.
    crossfadeSeconds = std::max (0.005f, seconds);
}

// Stores the mean power of each block in dB. A table that already exists is kept, and false means
// there is nothing to look up, which considerZoneSwitch handles by skipping the contour search.
bool Sf2Font::buildLoudnessTable()
{
    if (!loudness.empty())
        return true;
    if (samples.empty())
        return false;
    const size_t count = samples.size();
    // The extra entry takes the remainder. With 480 samples there are 3 entries, and the last one
    // has from and to both at 480.
    const size_t length = count / kLoudnessBlock + 1;
    try
    {
        loudness.resize (length);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    for (size_t i = 0; i < length; ++i)
    {
        const size_t from = i * kLoudnessBlock, to = std::min (from + kLoudnessBlock, count);
        double sum = 0.0;
        size_t n = 1; // an empty last block counts as one sample of silence
        if (to > from)
        {
            for (size_t j = from; j < to; ++j)
                sum += (double)samples[j] * samples[j];
            n = to - from;
        }
        // The added 1e-10 keeps the logarithm finite: pure silence reads as -100 dB.
        loudness[i] = (float)(10.0 * std::log10 (sum / (double)n + 1e-10));
    }
    return true;
}

float Sf2Font::crossfadeGain (const Sf2Voice& v, float progress)
{
    if (v.xfadeDirection == 0)
        return 1.0f;
    const float x = v.xfadeDirection > 0 ? progress : 1.0f - progress;
    const float k = std::max (0.0f, (v.xfadeCorrelation - 0.7f) / 0.3f);
    return std::sin (x * 1.5707964f) * (1.0f - k) + k * x;
}

float Sf2Font::readLinear (const Sf2Zone& z, uint32_t ls, uint32_t le, double pos) const
{
    const bool looping = ls < le;
    // The loop end is inclusive, so the length is le - ls + 1. With a loop of 100 to 199, position
    // 200 wraps to 100, while 199.5 stays and interpolates between samples 199 and 100.
    if (looping && pos >= (double)le + 1.0)
        pos = (double)ls + std::fmod (pos - (double)ls, (double)(le - ls + 1));
    const uint32_t end = std::min<uint32_t> (z.sampleEnd, (uint32_t)samples.size());
    // Must come before the integer casts: it rejects NaN and positions outside the zone, and with
    // end at 0 it returns before end - 1 could wrap around.
    if (!(pos >= (double)z.sampleStart) || pos >= (double)end)
        return 0.0f;
    const uint32_t last = end - 1;
    const uint32_t i = (uint32_t)pos;
    const float t = (float)(pos - (double)i);
    const uint32_t j = (looping && i >= le) ? ls : i + 1;
    return (1.0f - t) * samples[std::min (i, last)] + t * samples[std::min (j, last)];
}

// Decides whether a held voice should move to another zone and, if so, sets up the replacement and
// starts the fade on both voices. Returns the new voice, or nullptr when the old one simply
// carries on.
Sf2Voice* Sf2Font::considerZoneSwitch (Sf2Voice& V, int frames)
{
    // A voice that is fading in either direction is left alone, so at most two voices share one
    // switch.
    if (V.xfadeDirection != 0 || V.ampEnv.segment >= Sf2Envelope::release || V.zone == nullptr)
        return nullptr;
    if (V.switchCooldown > 0)
    {
        // Counted in output frames. The call that uses up the cooldown still returns, so the
        // search resumes on the following call.
        V.switchCooldown -= frames;
        return nullptr;
    }
    const Sf2Zone& Z = *V.zone;
    const float b = channelBendShift (V.channel);
    if (std::fabs (b) < 0.5f || Z.keyTracking != 100)
        return nullptr;
    // The sounding pitch as a fractional key; d is how many semitones the current recording is
    // being stretched.
    const float T = (float)V.key + b;
    const float d = std::fabs (T - nativePitch (Z));
    if (d < 0.75f)
        return nullptr;

    const double rate = outputRate;
    // From here on a refusal costs a 100 ms pause, so the search below isn't repeated for every
    // block while the bend is held.
    auto fail = [&]() -> Sf2Voice*
    {
        V.switchCooldown = (int32_t)(rate * 0.1);
        return nullptr;
    };
    if (V.presetIndex < 0 || V.presetIndex >= (int)presets.size())
        return fail();
    const Sf2Preset& preset = presets[(size_t)V.presetIndex];

    // Candidate search: the closest zone (same layer, or the nearest pan) around the target key.
    float limit = d - 0.5f;
    const Sf2Zone* C = nullptr;
    const int centre = (int)(T + 0.5f);
    const int midiVelocity = (int)(V.velocity * 127.0f);
    for (int k = centre - 7; k <= centre + 7; ++k)
    {
        if (k < 0 || k > 127)
            continue;
        const Sf2Zone* taken = nullptr;
        const Sf2Zone* nearestPan = nullptr;
        float nearestPanDistance = 0.0f;
        int ordinal = 0;
        for (const auto& zone : preset.zones)
        {
            if (!zone.holdsKey (k) || !zone.holdsVelocity (midiVelocity))
                continue;
            // Counting the matching zones finds the one at the same position as the voice's own,
            // which keeps layers apart. The pan comparison only decides when this key has fewer
            // matching zones than that.
            if (ordinal++ == V.zoneOrdinal)
            {
                taken = &zone;
                break;
            }
            const float pd = std::fabs (zone.pan - Z.pan);
            if (nearestPan == nullptr || pd < nearestPanDistance)
            {
                nearestPan = &zone;
                nearestPanDistance = pd;
            }
        }
        if (taken == nullptr)
            taken = nearestPan;
        if (taken == nullptr || taken == &Z || taken->keyTracking != 100)
            continue;
        const float dist = std::fabs (T - nativePitch (*taken));
        // The limit starts at d - 0.5, so a candidate must be clearly nearer: with d at 3.0 it has
        // to lie within 2.5 semitones. This margin stops a voice from hopping between two nearly
        // equal zones.
        if (dist < limit)
        {
            limit = dist;
            C = taken;
        }
    }
    if (C == nullptr)
        return fail();

    const bool oldLoops = V.loopStart < V.loopEnd;
    const bool newLoops = C->loopMode != 0 && C->loopStart < C->loopEnd;
    // A looped and an unlooped recording aren't exchanged, since one can sustain and the other
    // runs out.
    if (oldLoops != newLoops)
        return fail();

    Sf2Voice* N = nullptr;
    for (auto& v : voices)
        if (v.isFree())
        {
            N = &v;
            break;
        }
    if (N == nullptr)
        return fail();

    // Position in the new zone that matches the old voice in time.
    double p =
        (V.position - (double)Z.sampleStart) / (double)Z.sampleRate * (double)C->sampleRate + (double)C->sampleStart;
    // The position above converts elapsed time: 22050 samples at 44100 Hz become 24000 at 48000
    // Hz. A sustaining voice starts at the new loop start instead, and an unlooped one needs at
    // least 64 samples left to play.
    if (oldLoops)
    {
        if (V.position >= (double)V.loopStart || p > (double)C->loopStart)
            p = C->loopStart;
    }
    else if (p >= (double)C->sampleEnd - 64.0)
        return fail();
    const double p0 = p;

    *N = V;
    // The copy above carries over the running envelope, so the note doesn't attack again; what
    // follows replaces the values that depend on the zone.
    N->zone = C;
    // Gains are in dB: a note at -10 moving from a zone at -6 to one at -3 becomes -7.
    N->noteGain = V.noteGain - Z.levelDb() + C->levelDb();
    const Sf2Channel* ch = channelAt (V.channel);
    computePan (*N, ch != nullptr ? ch->panOffset : 0.0f);
    computePitch (*N, b);
    if (newLoops)
    {
        N->loopStart = C->loopStart;
        N->loopEnd = C->loopEnd;
    }
    else
        N->loopStart = N->loopEnd = 0;
    setupFilter (*N, C->filterFc, C->filterQ);

    // Samples advanced per output frame; 1200 cents double the step.
    const double sOld = std::pow (2.0, V.pitch / 1200.0) * V.pitchFactor;
    const double sNew = std::pow (2.0, N->pitch / 1200.0) * N->pitchFactor;
    // 8.1758 Hz is MIDI key 0, so T = 69 gives 440 Hz. At a rate of 48000 the window W is then 218
    // frames, two periods, and P is one period measured in the new zone's samples.
    const float f = std::pow (2.0f, T / 12.0f) * 8.1758f;
    const int W = clampedInt (2.0 * rate / f, 64, kMaxWindow);
    const double P = rate / f * sNew;
    const int m = clampedInt (P, 1, 24);

    float r[kMaxWindow];
    double Er = 0.0;
    for (int j = 0; j < W; ++j)
    {
        r[j] = readLinear (Z, V.loopStart, V.loopEnd, V.position + j * sOld);
        Er += (double)r[j] * r[j];
    }

    float correlation = 0.0f;
    // Reusing the offset relative to this zone's own p0 shifts both sides equally and skips the
    // search.
    if (cachedCounter == renderCounter && cachedPlayIndex == V.playIndex)
    {
        // Another voice of the same note-on (the other side of a stereo pair) already searched.
        p = p0 + cachedOffset;
        correlation = cachedCorrelation;
    }
    else
    {
        const double loopLength = (double)C->loopEnd - (double)C->loopStart;
        // The contour search applies only to sustained loops longer than 50 ms.
        if (hasLoudnessTable() && oldLoops && p0 == (double)C->loopStart && loopLength > 0.05 * C->sampleRate)
        {
            const size_t lastEntry = loudness.size() - 1;
            auto entryAt = [&] (double pos)
            {
                const double idx = pos / kLoudnessBlock;
                const size_t i = idx > 0.0 ? std::min ((size_t)idx, lastEntry) : 0;
                return loudness[i];
            };
            float e[kContourPoints];
            double meanE = 0.0;
            for (int i = 0; i < kContourPoints; ++i)
            {
                double pos = V.position + (double)i * kLoudnessBlock * sOld;
                if (pos >= (double)V.loopEnd + 1.0)
                    pos = (double)V.loopStart +
                          std::fmod (pos - (double)V.loopStart, (double)(V.loopEnd - V.loopStart + 1));
                e[i] = entryAt (pos);
                meanE += e[i];
            }
            meanE /= kContourPoints;
            double Ee = 0.0;
            for (float& v : e)
            {
                v -= (float)meanE;
                Ee += (double)v * v;
            }
            // A variance of 0.25 is a deviation of 0.5 dB; a flatter contour has no shape worth
            // aligning.
            if (Ee / kContourPoints > 0.25)
            {
                const double L = loopLength + 1.0;
                // Start points lie about 120 output frames apart, capped at 400 to bound the work.
                const int S = clampedInt (L / (sNew * 120.0), 1, 400);
                double bestScore = 0.2;
                double bestStart = -1.0;
                for (int t = 0; t < S; ++t)
                {
                    const double start = (double)C->loopStart + t * L / S;
                    float c[kContourPoints];
                    double meanC = 0.0;
                    for (int i = 0; i < kContourPoints; ++i)
                    {
                        double pos = start + (double)i * kLoudnessBlock * sNew;
                        if (pos >= (double)C->loopEnd + 1.0)
                            pos = (double)C->loopStart + std::fmod (pos - (double)C->loopStart, L);
                        c[i] = entryAt (pos);
                        meanC += c[i];
                    }
                    meanC /= kContourPoints;
                    double Ec = 0.0, dot = 0.0;
                    for (int i = 0; i < kContourPoints; ++i)
                    {
                        c[i] -= (float)meanC;
                        Ec += (double)c[i] * c[i];
                        dot += (double)e[i] * c[i];
                    }
                    const double score = Ec <= 1e-9 ? 0.0 : dot / std::sqrt (Ec * Ee);
                    if (score > bestScore)
                    {
                        bestScore = score;
                        bestStart = start;
                    }
                }
                if (bestStart >= 0.0)
                    p = bestStart;
            }
        }

        // Tries up to 24 starts within one period and keeps the best normalised correlation, so
        // the waveforms line up in phase.
        double best = -2.0, bestQ = p;
        for (int o = 0; o < m; ++o)
        {
            const double q = p + o * P / m;
            double Eq = 0.0, dot = 0.0;
            for (int j = 0; j < W; ++j)
            {
                const float s = readLinear (*C, N->loopStart, N->loopEnd, q + j * sNew);
                Eq += (double)s * s;
                dot += (double)r[j] * s;
            }
            const double score = (Eq <= 1e-12 || Er <= 1e-12) ? 0.0 : dot / std::sqrt (Eq * Er);
            if (score > best)
            {
                best = score;
                bestQ = q;
            }
        }
        p = bestQ;
        correlation = (float)best;
    }

    // The phase shift or the cached offset can push the start past the loop end.
    if (N->loopStart < N->loopEnd && p >= (double)N->loopEnd + 1.0)
        p = (double)N->loopStart + std::fmod (p - (double)N->loopStart, (double)(N->loopEnd - N->loopStart + 1));
    N->position = p;

    double eOld = 0.0, eNew = 0.0;
    for (int j = 0; j < kLevelFrames; ++j)
    {
        const float so = readLinear (Z, V.loopStart, V.loopEnd, V.position + j * sOld);
        const float sn = readLinear (*C, N->loopStart, N->loopEnd, p + j * sNew);
        eOld += (double)so * so;
        eNew += (double)sn * sn;
    }
    // The copied gain still contains the old voice's correction. Removing it keeps corrections
    // from piling up over repeated switches.
    const float base = N->noteGain - V.gainCorrection;
    float a = 0.0f;
    // With energy 6 dB higher in the old zone, an old gain of -10 and a base of -7, a is 3 and the
    // new gain is -4. Near silence on either side leaves a at 0.
    if (eOld > 1e-9 && eNew > 1e-9)
        a = (float)(10.0 * std::log10 (eOld / eNew)) + V.noteGain - base;
    a = std::clamp (a, -12.0f, 12.0f);
    N->gainCorrection = a;
    N->noteGain = base + a;

    correlation = std::clamp (correlation, 0.0f, 1.0f);
    cachedCounter = renderCounter;
    cachedPlayIndex = V.playIndex;
    cachedOffset = p - p0;
    cachedCorrelation = correlation;

    // Progress per output frame: 50 ms at 48000 Hz gives 1/2400.
    const float xfadeRate = (float)(1.0 / (crossfadeSeconds * rate));
    N->xfadeDirection = 1;
    V.xfadeDirection = -1;
    N->xfadeProgress = V.xfadeProgress = 0.0f;
    N->xfadeRate = V.xfadeRate = xfadeRate;
    N->xfadeCorrelation = V.xfadeCorrelation = correlation;
    N->switchCooldown = (int32_t)(rate * 0.1);
    return N;
}
