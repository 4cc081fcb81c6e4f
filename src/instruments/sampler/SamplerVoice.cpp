/*
 * Plays one sample as a voice with an envelope, a loop, a filter and a pan, and adds the result to
 * the caller's buffers. noteOn resets the playing state and sets the read position; render then
 * moves the envelope stage and position forward for each output frame until the release has faded
 * out, which clears active. Settings are held in atomics and picked up at the start of a block,
 * while position, level and stage belong to the voice. The zone must be set before noteOn for its
 * start point to count.
 */
#include "instruments/sampler/SamplerVoice.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double ln1000th = -6.907755; // each exponential stage falls 60 dB over its time
    constexpr auto relaxed = std::memory_order_relaxed;

    // Reads outside the sample give silence, so an interpolator may ask for neighbours past either
    // end.
    inline float tap (const float* x, int i, int length) noexcept
    {
        return i >= 0 && i < length ? x[i] : 0.0f;
    }

    // Cubic through four neighbours: f = 0 gives exactly x0 and f = 1 gives exactly x1, so
    // successive segments join without a step.
    inline float catmullRom (float xm1, float x0, float x1, float x2, float f) noexcept
    {
        return x0 + f * (x1 - xm1) * 0.5f + f * f * (xm1 - 2.5f * x0 + 2.0f * x1 - 0.5f * x2) +
               f * f * f * (1.5f * x0 - 0.5f * xm1 - 1.5f * x1 + 0.5f * x2);
    }
} // namespace

void SamplerVoice::prepare (double rate)
{
    sampleRate = rate;
    active = 0;
    stage = idle;
    level = 0.0;
    fast = 0;
    filter.prepare (rate);
    applyFilterSettings();
}

// Copies the filter's atomic settings into the filter itself. The cutoff is left out because
// render smooths it separately.
void SamplerVoice::applyFilterSettings() noexcept
{
    filter.enabled = filterOn.load (relaxed);
    filter.type = (uint32_t)std::max (0, filterType.load (relaxed));
    filter.setResonance (filterResonance.load (relaxed));
    filter.setDrive (filterDrive.load (relaxed));
}

void SamplerVoice::setCutoff (double hz) noexcept
{
    baseCutoff.store (hz, relaxed);
    filter.setCutoff (hz);
}

// Restarts the envelope from zero even if the voice was sounding. Pressure or slide survives only
// when its received flag was set beforehand, and the flags are used up here, so the next note
// begins from zero unless they are set again.
void SamplerVoice::noteOn (int newNote, int velocity) noexcept
{
    const bool keepPressure = pressureReceived;
    const bool keepSlide = slideReceived;
    pressureReceived = slideReceived = false;
    note = newNote;
    active = 1;
    stage = attackStage;
    level = 0.0;
    holdCounter = 0.0;
    fast = 0;
    reachedEnd = 0;
    velocityGain = (float)velocity / 127.0f;
    applyFilterSettings();
    filter.reset();
    if (!keepPressure)
        pressure = 0.0;
    if (!keepSlide)
        slide = 0.0;
    // Starting at the base cutoff keeps the new note from gliding away from the last note's
    // modulated value.
    smoothedCutoff = baseCutoff.load (relaxed);
    position = zone != nullptr ? (double)std::max (0, zone->playStart) : 0.0;
    forward = 1;
}

void SamplerVoice::release() noexcept
{
    if (active)
        stage = releaseStage;
}

// The quick fade loses 60 dB in 3 ms, so from full level it passes the 0.0001 cut-off after about
// 4 ms.
void SamplerVoice::fastRelease() noexcept
{
    if (active)
    {
        fast = 1;
        stage = releaseStage;
    }
    else
    {
        level = 0.0;
        stage = idle;
    }
}

// Silences the voice at once with no fade, unlike the two releases.
void SamplerVoice::stop() noexcept
{
    active = 0;
    stage = idle;
    level = 0.0;
    fast = 0;
}

float SamplerVoice::readSample (int channel, int k) const noexcept
{
    const SampleData& z = *zone;
    if (z.hasValidLoop())
    {
        const int span = z.loopEnd - z.loopStart;
        // Wraps interpolation neighbours into the loop. With a loop of [100, 200), 201 becomes 101
        // and 99 becomes 199.
        if (k >= z.loopEnd)
            k = z.loopStart + (k - z.loopStart) % span;
        else if (k < z.loopStart)
            k = z.loopEnd - 1 - (z.loopEnd - 1 - k) % span;
        const int xfLen = z.crossfadeBuffer.getNumSamples();
        // The last xfLen frames of a forward loop come from the prepared blend, whose final frame
        // is the audio just before loopStart, so the jump back to loopStart carries on smoothly.
        if (z.loopMode == 1 && xfLen >= 1 && k >= z.loopEnd - xfLen)
        {
            const int ch = channel == 1 && z.crossfadeBuffer.getNumChannels() > 1 ? 1 : 0;
            return z.crossfadeBuffer.getReadPointer (ch)[k - (z.loopEnd - xfLen)];
        }
    }
    const float* x = channel == 1 && z.numChannels >= 2 ? z.right : z.left;
    return tap (x, k, z.length);
}

float SamplerVoice::readInterpolated (int channel, int i, float f) const noexcept
{
    if (interpolation.load (relaxed) == 0)
    {
        const float a = readSample (channel, i);
        return a + (readSample (channel, i + 1) - a) * f;
    }
    return catmullRom (readSample (channel, i - 1), readSample (channel, i), readSample (channel, i + 1),
                       readSample (channel, i + 2), f);
}

// Reads without wrapping, for samples with no loop and for the part before loopStart, where
// readSample would fold the index into the loop.
float SamplerVoice::readDirect (const float* x, int i, float f, bool cubic) const noexcept
{
    const int n = zone->length;
    if (!cubic)
    {
        const float a = tap (x, i, n);
        return a + (tap (x, i + 1, n) - a) * f;
    }
    return catmullRom (tap (x, i - 1, n), tap (x, i, n), tap (x, i + 1, n), tap (x, i + 2, n), f);
}

void SamplerVoice::render (float* outL, float* outR, int numSamples) noexcept
{
    if (!active || zone == nullptr || !zone->hasAudio() || numSamples <= 0)
        return;
    const SampleData& z = *zone;
    const double rate = sampleRate > 0.0 ? sampleRate : 44100.0;

    applyFilterSettings();
    if (filter.enabled)
    {
        const double base = baseCutoff.load (relaxed);
        // Full pressure at an amount of 1 raises the cutoff by two octaves, such as 1000 Hz to
        // 4000 Hz; full slide raises it by two and a half.
        const double target = std::clamp (base * std::exp2 (2.0 * pressure * pressureToCutoff.load (relaxed) +
                                                            2.5 * slide * slideToCutoff.load (relaxed)),
                                          20.0, 20000.0);
        // The block length is in the exponent, so the 15 ms smoothing runs at the same speed
        // whatever the block size.
        smoothedCutoff += (target - smoothedCutoff) * (1.0 - std::exp (-numSamples / (rate * 0.015)));
        filter.setCutoff (smoothedCutoff);
    }

    // Source frames per output frame. At equal rates, note 72 on a root of 60 gives 2; the root
    // note at 44100 Hz played at 48000 Hz gives 0.91875.
    const double step = std::exp2 ((note + bend + pitchOffset + 12.0 * octave.load (relaxed) + semitone.load (relaxed) -
                                    (z.rootNote + z.tuneCents / 100.0)) /
                                   12.0) *
                        z.sampleRate / rate;
    // Pan only turns down the far side: 0.5 leaves both at 1, and 0.75 gives 0.5 left and 1 right.
    const double p = std::clamp (2.0 * (pan - 0.5), -1.0, 1.0);
    const float panL = (float)std::min (1.0, 1.0 - p);
    const float panR = (float)std::min (1.0, 1.0 + p);

    const double atk = std::max (0.0, attack.load (relaxed));
    const double hld = std::max (0.0, hold.load (relaxed));
    const double dec = std::max (0.0, decay.load (relaxed));
    const double sus = std::clamp (sustain.load (relaxed), 0.0, 1.0);
    const double rel = std::max (0.0, releaseTime.load (relaxed));
    // Times are held to at least one sample, which avoids dividing by zero; a zero attack reaches
    // full level on the first frame.
    const double attackInc = 1.0 / std::max (1.0, rate * atk);
    const double decayMul = std::exp (ln1000th / std::max (1.0, rate * dec));
    const double releaseMul = std::exp (ln1000th / std::max (1.0, rate * rel));
    const double fastMul = std::exp (ln1000th / std::max (1.0, rate * 0.003));
    const bool cubic = interpolation.load (relaxed) != 0;
    const double mix = std::clamp (filterMix.load (relaxed), 0.0, 1.0);
    const double pressVol = pressureToVolume.load (relaxed);
    const float targetL = gainTarget[0].load (relaxed), targetR = gainTarget[1].load (relaxed);
    const bool loopValid = z.hasValidLoop();
    const int endPos = z.playEnd > 0 ? z.playEnd : z.length;

    for (int s = 0; s < numSamples; ++s)
    {
        switch (stage)
        {
            case attackStage:
                level += attackInc;
                if (level >= 1.0)
                {
                    level = 1.0;
                    holdCounter = 0.0;
                    stage = holdStage;
                }
                break;
            case holdStage:
                holdCounter += 1.0;
                if (holdCounter >= rate * hld)
                    stage = decayStage;
                break;
            case decayStage:
                // Only the distance to the sustain level shrinks, and the stage ends once that is
                // within 0.0005.
                level = sus + (level - sus) * decayMul;
                if (level - sus <= 0.0005)
                {
                    level = sus;
                    stage = sustainStage;
                }
                break;
            case sustainStage:
                level = sus;
                break;
            case releaseStage:
                level *= fast ? fastMul : releaseMul;
                if (level <= 0.0001)
                {
                    level = 0.0;
                    active = 0;
                    stage = idle;
                    fast = 0;
                }
                break;
            default:
                break;
        }
        // The release has just ended, so the rest of the block is left as the caller filled it.
        if (!active)
            break;

        const int i = (int)position;
        const float f = (float)(position - i);
        float yL = 0.0f, yR = 0.0f;
        if (position >= 0.0 && i < z.length)
        {
            if (loopValid && i >= z.loopStart)
            {
                yL = readInterpolated (0, i, f);
                yR = z.numChannels >= 2 ? readInterpolated (1, i, f) : yL;
            }
            else
            {
                yL = readDirect (z.left, i, f, cubic);
                yR = z.numChannels >= 2 ? readDirect (z.right, i, f, cubic) : yL;
            }
        }

        if (filter.enabled)
        {
            const float wetL = filter.processSample (yL, 0);
            const float wetR = filter.processSample (yR, 1);
            if (mix < 0.999)
            {
                yL = (float)(yL + (wetL - yL) * mix);
                yR = (float)(yR + (wetR - yR) * mix);
            }
            else
            {
                yL = wetL;
                yR = wetR;
            }
        }

        double g = level * velocityGain;
        // At an amount of 0.5, no pressure halves the gain and full pressure leaves it whole.
        if (pressVol > 0.0)
            g *= pressVol * pressure + (1.0 - pressVol);

        // Moves 0.4% of the way to the target each frame, so gain changes don't click.
        gainSmoothed[0] += (targetL - gainSmoothed[0]) * 0.004f;
        gainSmoothed[1] += (targetR - gainSmoothed[1]) * 0.004f;
        outL[s] += (float)g * yL * panL * gainSmoothed[0];
        outR[s] += (float)g * yR * panR * gainSmoothed[1];

        position += forward ? step : -step;

        if (loopValid)
        {
            const double ls = z.loopStart, le = z.loopEnd, span = le - ls;
            if (z.loopMode == 1)
            {
                // Subtracting the span keeps the fractional position, and repeating it covers a
                // step longer than the loop.
                while (position >= le)
                    position -= span;
            }
            else if (z.loopMode == 2)
            {
                // Reflect at both ends, keeping the speed; repeat for steps longer than the loop.
                for (int guard = 0; guard < 8; ++guard)
                {
                    if (forward && position >= le)
                    {
                        // The overshoot is folded back: with an end of 200, 203 becomes 197.
                        position = le - (position - le);
                        forward = 0;
                    }
                    else if (!forward && position < ls)
                    {
                        position = ls + (ls - position);
                        forward = 1;
                    }
                    else
                        break;
                }
                // Bounds the position if eight reflections were not enough for a very large step.
                position = std::clamp (position, ls, le);
            }
        }
        else if (position >= endPos)
        {
            // The end starts a release instead of a cut. Frames beyond playEnd can still sound
            // during that fade, and silence follows once the sample's length is passed.
            reachedEnd = 1;
            if (stage != releaseStage)
                stage = releaseStage;
        }
    }
}
