// Voices, envelopes, LFOs, filter, channels and the block renderer of Sf2Font.

#include "instruments/sf2/Sf2Font.h"

#include "instruments/common/VectorTarget.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

namespace
{
    // channelFor refuses channel numbers from here up. The channel list grows to reach the highest
    // number asked for, so this also bounds its size.
    constexpr int kMaxChannels = 256;
    // Frames per control step in renderVoice. Envelopes, LFOs, filter coefficients and pitch step
    // change once per block, about 1.3 ms at 48 kHz, and the local sample buffer there has this
    // length.
    constexpr int kRenderBlock = 64;
    constexpr float kInaudibleGain = 3.16e-5f; // -90 dB
    constexpr double kPi = 3.14159265358979323846;

    // Converts seconds to whole samples, rounding down: 0.5 s at 48000 gives 24000. Lengths are
    // capped at 1e9 so that the cast stays inside int32_t.
    int32_t toSamples (double seconds, double rate)
    {
        const double s = seconds * rate;
        // The negated comparison also sends NaN to zero, which a plain s <= 0 test would let
        // through to the cast.
        if (!(s > 0.0))
            return 0;
        return s > 1.0e9 ? 1000000000 : (int32_t)s;
    }

    // Levels of -100 dB and below become exact silence. setChannelVolume uses the same floor for a
    // gain near zero.
    float dbToGain (float db)
    {
        return db <= -100.0f ? 0.0f : std::pow (10.0f, db / 20.0f);
    }

    // What the modulation envelope sends to pitch and cutoff. Its attack is convex, as the SoundFont
    // standard defines it (in cents the rise comes early, so a sweep of the cutoff or the pitch is
    // linear in amplitude or Hz): 1 + (20/96) log10(x squared) of the linear ramp x, from 0 at about
    // x = 0.004 to 1 at the peak. The other segments are sent as they are.
    float modEnvOutput (const Sf2Envelope& env)
    {
        if (env.segment != Sf2Envelope::attack)
            return env.level;
        // At this level the curve below crosses zero, and the test also keeps a level of 0 away
        // from log10. A ramp level of 0.1 gives 1 - 5/12, about 0.58.
        if (!(env.level > 0.00398f))
            return 0.0f;
        return std::min (1.0f, 1.0f + (5.0f / 12.0f) * std::log10 (env.level));
    }
} // namespace

// ---------------------------------------------------------------- channels

Sf2Channel* Sf2Font::existingChannel (int channel)
{
    // Looks a channel up without creating it, unlike channelFor, so a note on a channel that has
    // not been set up yet stays silent.
    if (channel < 0 || channel >= (int)channels.size())
        return nullptr;
    return &channels[(size_t)channel];
}

const Sf2Channel* Sf2Font::channelAt (int channel) const
{
    if (channel < 0 || channel >= (int)channels.size())
        return nullptr;
    return &channels[(size_t)channel];
}

// Returns the channel, growing the list up to it on first use, or null for a number out of range
// or when memory runs out. Growth can move the channels, so a pointer from an earlier call must
// not be kept across this one.
Sf2Channel* Sf2Font::channelFor (int channel)
{
    if (channel < 0 || channel >= kMaxChannels)
        return nullptr;
    if (channel >= (int)channels.size())
    {
        const bool first = channels.empty();
        try
        {
            channels.resize ((size_t)channel + 1);
        }
        catch (const std::bad_alloc&)
        {
            return nullptr;
        }
        // From the first channel on, startVoice attaches new voices to activeChannel, so it has to
        // hold a valid index from here.
        if (first)
            activeChannel = 0;
    }
    return &channels[(size_t)channel];
}

// Semitones that the wheel and the tuning add to a voice. With a range of 2, wheel 0 gives -2 and
// wheel 16383 gives +2, before tuning.
float Sf2Font::channelBendShift (int channel) const
{
    const Sf2Channel* ch = channelAt (channel);
    if (ch == nullptr)
        return 0.0f;
    // The centre is handled apart because 8192/16383 is slightly more than one half, which would
    // leave a resting wheel a little sharp.
    if (ch->pitchWheel == 8192)
        return ch->tuning;
    return 2.0f * (ch->pitchWheel / 16383.0f) * ch->bendRange - ch->bendRange + ch->tuning;
}

// Recomputes the pitch of the channel's sounding voices from its present settings, so callers
// store the new value first. Voices in release keep the pitch they had.
void Sf2Font::applyChannelPitch (int channel)
{
    const float shift = channelBendShift (channel);
    for (auto& v : voices)
        if (!v.isFree() && v.channel == channel && !v.isReleasing())
            computePitch (v, shift);
}

void Sf2Font::setChannelPreset (int channel, int presetIndex)
{
    // Clamped only to what the 16-bit field holds. Whether the preset exists is checked in noteOn,
    // which ignores an index past the end.
    if (auto* ch = channelFor (channel))
        ch->presetIndex = (uint16_t)std::clamp (presetIndex, 0, 65535);
}

void Sf2Font::setChannelPitchWheel (int channel, int wheel)
{
    auto* ch = channelFor (channel);
    if (ch == nullptr)
        return;
    const auto w = (uint16_t)std::clamp (wheel, 0, 16383);
    if (w == ch->pitchWheel)
        return;
    ch->pitchWheel = w;
    applyChannelPitch (channel);
}

void Sf2Font::setChannelPitchRange (int channel, float semitones)
{
    auto* ch = channelFor (channel);
    if (ch == nullptr || ch->bendRange == semitones)
        return;
    ch->bendRange = semitones;
    // With the wheel centred the range has no effect on the shift, so sounding voices need no
    // update.
    if (ch->pitchWheel != 8192)
        applyChannelPitch (channel);
}

void Sf2Font::setChannelTuning (int channel, float semitones)
{
    auto* ch = channelFor (channel);
    if (ch == nullptr || ch->tuning == semitones)
        return;
    ch->tuning = semitones;
    applyChannelPitch (channel);
}

// A voice's noteGain already includes its channel's gain in dB, so a change is applied by adding
// the difference. Going from gain 1.0 to 0.5 adds about -6.02 dB to the channel's voices that are
// not in release.
void Sf2Font::setChannelVolume (int channel, float linearGain)
{
    auto* ch = channelFor (channel);
    if (ch == nullptr)
        return;
    // Very small gains are held at -100 dB, which keeps log10 away from zero and the stored value
    // finite, so that later differences can still be computed.
    const float db = linearGain <= 1.0e-5f ? -100.0f : 20.0f * std::log10 (linearGain);
    if (db == ch->gainDb)
        return;
    const float diff = db - ch->gainDb;
    for (auto& v : voices)
        if (!v.isFree() && v.channel == channel && !v.isReleasing())
            v.noteGain += diff;
    // Stored after the voices are adjusted, because the difference is taken from the old value.
    ch->gainDb = db;
}

void Sf2Font::setChannelPan (int channel, float pan)
{
    auto* ch = channelFor (channel);
    if (ch == nullptr)
        return;
    // Pan arrives as 0 to 1 with 0.5 in the middle. The offset of -0.5 to 0.5 is added to the
    // zone's own pan in computePan.
    ch->panOffset = pan - 0.5f;
    for (auto& v : voices)
        if (!v.isFree() && v.channel == channel && !v.isReleasing())
            computePan (v, ch->panOffset);
}

void Sf2Font::setChannelSustain (int channel, bool down)
{
    // Goes through controller 64 so that the pedal bit and the release of held voices are handled
    // in one place.
    channelControl (channel, 64, down ? 127 : 0);
}

// Ends the voices whose note-off came while the pedal was down. A voice may have entered release
// since then, for example through its exclusive class; its mark is cleared without restarting that
// release.
void Sf2Font::releaseChannelPedal (int channel)
{
    for (auto& v : voices)
        if (!v.isFree() && v.channel == channel && v.pedalHeld != 0)
        {
            v.pedalHeld = 0;
            if (!v.isReleasing())
                endVoice (v);
        }
}

void Sf2Font::channelControl (int channel, int controller, int value)
{
    if (controller < 0 || controller > 123)
        return;
    auto* ch = channelFor (channel);
    if (ch == nullptr)
        return;
    value = std::clamp (value, 0, 127);
    auto applyVolume = [&]
    {
        // Volume and expression are multiplied and then cubed, so a combined setting of one half
        // gives a gain of 0.125, about -18 dB.
        const float g = (ch->volume / 16383.0f) * (ch->expression / 16383.0f);
        setChannelVolume (channel, g * g * g);
    };
    auto applyData = [&] (bool coarseController)
    {
        // dataEntry holds 14 bits of data and, in bit 14, the state of the sustain pedal, which is
        // masked off here.
        const int data = ch->dataEntry & 0x3FFF;
        switch (ch->parameter)
        {
            case 0:
                // The upper seven bits are semitones and the lower seven are hundredths: data 306
                // is 2 * 128 + 50 and gives 2.5 semitones.
                setChannelPitchRange (channel, (float)(data >> 7) + 0.01f * (float)(data & 127));
                break;
            case 1:
                // Fine tuning is centred on 8192 and covers about a semitone either way: 12288
                // gives (12288 - 8192) / 8192 = 0.5.
                setChannelTuning (channel, std::trunc (ch->tuning) + (float)(data - 8192) / 8192.0f);
                break;
            case 2:
                // Coarse tuning takes the upper data byte alone, with 64 as zero, so 76 means 12
                // semitones up. A lower byte from controller 38 leaves it unchanged.
                if (coarseController)
                    setChannelTuning (channel, (ch->tuning - std::trunc (ch->tuning)) + (float)(value - 64));
                break;
            default:
                break;
        }
    };
    switch (controller)
    {
        case 0:
            // Bit 15 marks that the upper bank number has just arrived, which controller 32 uses
            // to tell whether it completes a pair.
            ch->bank = (uint16_t)(value | 0x8000);
            break;
        case 32:
            // With the mark set, the earlier number becomes the upper seven bits and the mark goes
            // away: 1 followed by 2 gives 1 * 128 + 2 = 130. Without it the value stands alone as
            // the bank.
            ch->bank = (uint16_t)(((ch->bank & 0x8000) ? ((ch->bank & 127) << 7) : 0) + value);
            break;
        case 7:
            // Volume, expression and pan are 14-bit values sent in two halves. Each controller
            // replaces its own seven bits and keeps the others, so the halves may come in either
            // order.
            ch->volume = (uint16_t)((value << 7) | (ch->volume & 127));
            applyVolume();
            break;
        case 39:
            ch->volume = (uint16_t)((ch->volume & 0x3F80) | value);
            applyVolume();
            break;
        case 11:
            ch->expression = (uint16_t)((value << 7) | (ch->expression & 127));
            applyVolume();
            break;
        case 43:
            ch->expression = (uint16_t)((ch->expression & 0x3F80) | value);
            applyVolume();
            break;
        case 10:
            ch->pan = (uint16_t)((value << 7) | (ch->pan & 127));
            setChannelPan (channel, ch->pan / 16383.0f);
            break;
        case 42:
            ch->pan = (uint16_t)((ch->pan & 0x3F80) | value);
            setChannelPan (channel, ch->pan / 16383.0f);
            break;
        case 6:
            // The mask keeps the lower data byte and the pedal bit. Losing bit 14 here would lift
            // the pedal without releasing the voices it holds.
            ch->dataEntry = (uint16_t)((ch->dataEntry & 0x407F) | (value << 7));
            applyData (true);
            break;
        case 38:
            ch->dataEntry = (uint16_t)((ch->dataEntry & 0x7F80) | value);
            applyData (false);
            break;
        case 100:
        {
            // 0xFFFF means that no parameter is selected. Its bits must not leak into the other
            // half of the number, so selection starts from 0 in that case.
            const uint16_t p = ch->parameter == 0xFFFF ? 0 : ch->parameter;
            ch->parameter = (uint16_t)((p & 0x3F80) | value);
            break;
        }
        case 101:
        {
            const uint16_t p = ch->parameter == 0xFFFF ? 0 : ch->parameter;
            ch->parameter = (uint16_t)((p & 127) | (value << 7));
            break;
        }
        case 98:
        case 99:
            // These two controllers select non-registered parameters, which are not handled here.
            // Deselecting keeps the data bytes that follow from changing bend range or tuning.
            ch->parameter = 0xFFFF;
            break;
        case 64:
            if (value >= 64)
                ch->dataEntry |= 0x4000;
            else if (ch->pedalDown())
            {
                ch->dataEntry &= (uint16_t)~0x4000;
                releaseChannelPedal (channel);
            }
            break;
        case 120:
            allSoundsOff (channel);
            break;
        case 121:
            ch->bank = 0;
            ch->dataEntry &= 0x4000;
            ch->volume = ch->expression = 16383;
            ch->pan = 8192;
            ch->parameter = 0xFFFF;
            // The defaults go through the setters rather than straight into the fields, so the
            // channel's sounding voices follow them too.
            setChannelVolume (channel, 1.0f);
            setChannelPan (channel, 0.5f);
            setChannelPitchRange (channel, 2.0f);
            setChannelTuning (channel, 0.0f);
            break;
        case 123:
            allNotesOff (channel);
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------- envelopes

void Sf2Font::setupEnvelope (Sf2Envelope& env, const Sf2EnvelopeParams& p, int key, int midiVelocity,
                             bool amplitude) const
{
    // The envelope works on its own copy of the zone's parameters, so key scaling here and a
    // shortened release later leave the zone unchanged.
    env.params = p;
    // With key scaling, the zone's hold or decay is given in timecents rather than seconds and is
    // converted here. For -1200 timecents, 100 per key and key 72: -1200 + 100 * (60 - 72) =
    // -2400, which is 0.25 s.
    auto keyed = [key] (float timecents, float perKey)
    {
        const double tc = timecents + perKey * (60 - key);
        return tc < -10000.0 ? 0.0f : (float)std::pow (2.0, tc / 1200.0);
    };
    if (p.keyToHold != 0.0f)
        env.params.hold = keyed (p.hold, p.keyToHold);
    if (p.keyToDecay != 0.0f)
        env.params.decay = keyed (p.decay, p.keyToDecay);
    env.midiVelocity = (uint16_t)std::clamp (midiVelocity, 0, 127);
    env.flags = amplitude ? Sf2Envelope::amplitude : 0;
    // Starting before the first segment and advancing once lands on the first segment that has a
    // length. Without delay or attack, a voice is at full level from its first block.
    env.segment = Sf2Envelope::none;
    env.level = 0.0f;
    env.slope = 0.0f;
    env.samplesUntilNext = 0;
    advanceEnvelope (env);
}

// Moves to the next segment and sets its start level, slope and length, passing over segments
// shorter than one sample. It adds one to the segment number, so the numeric order must be the
// playing order.
void Sf2Font::advanceEnvelope (Sf2Envelope& env) const
{
    const double rate = outputRate;
    const bool amp = (env.flags & Sf2Envelope::amplitude) != 0;
    const auto& p = env.params;
    for (;;)
    {
        // Release is followed by done. Stepping through the other segments stops at sustain, so
        // release is entered through enterRelease.
        if (env.segment >= Sf2Envelope::release)
        {
            env.segment = Sf2Envelope::done;
            env.level = 0.0f;
            env.slope = 0.0f;
            env.flags &= (uint8_t)~Sf2Envelope::exponential;
            return;
        }
        env.segment = (uint8_t)(env.segment + 1);
        // The flag tells processEnvelope to multiply by the slope instead of adding it, so it must
        // not carry over into a linear segment.
        env.flags &= (uint8_t)~Sf2Envelope::exponential;
        switch (env.segment)
        {
            case Sf2Envelope::delay:
                env.samplesUntilNext = toSamples (p.delay, rate);
                env.level = 0.0f;
                env.slope = 0.0f;
                break;
            case Sf2Envelope::attack:
            {
                // The attack lasts its time at every velocity (the standard ties no velocity to it;
                // a faster attack for harder notes opened the cutoff of slow sweeps far too early).
                env.samplesUntilNext = toSamples (p.attack, rate);
                env.level = 0.0f;
                env.slope = env.samplesUntilNext > 0 ? 1.0f / (float)env.samplesUntilNext : 0.0f;
                break;
            }
            case Sf2Envelope::hold:
                env.samplesUntilNext = toSamples (p.hold, rate);
                env.level = 1.0f;
                env.slope = 0.0f;
                break;
            case Sf2Envelope::decay:
            {
                const int32_t samples = toSamples (p.decay, rate);
                env.level = 1.0f;
                if (samples < 1)
                {
                    env.samplesUntilNext = 0;
                    break;
                }
                if (amp)
                {
                    // Over the full decay time the level falls by a factor of exp(-9.226), about
                    // -80 dB. The slope is the multiplier for one sample.
                    const double k = -9.226 / samples;
                    env.slope = (float)std::exp (k);
                    env.flags |= Sf2Envelope::exponential;
                    // The decay stops where the curve meets the sustain level. For sustain 0.1 and
                    // 10000 samples that is ln(0.1) / k, or 2495 samples. The quotient is already
                    // in samples, hence the rate of 1.0.
                    env.samplesUntilNext =
                        p.sustain > 0.0f ? toSamples (std::log ((double)p.sustain) / k, 1.0) : samples;
                }
                else
                {
                    // The linear decay would reach zero after the full time, so it gets to sustain
                    // after the remaining fraction: sustain 0.25 and a decay of 2 s take 1.5 s.
                    env.slope = -1.0f / (float)samples;
                    env.samplesUntilNext = toSamples ((1.0 - p.sustain) * p.decay, rate);
                }
                break;
            }
            case Sf2Envelope::sustain:
                env.level = p.sustain;
                env.slope = 0.0f;
                // Sustain has no end of its own. processEnvelope skips this segment, and the voice
                // stays in it until a release is entered.
                env.samplesUntilNext = INT_MAX;
                return;
            default:
                break;
        }
        if (env.samplesUntilNext >= 1)
            return;
    }
}

namespace
{
    // Starts the release from the present level, whichever segment the envelope is in. Calling it
    // on an envelope already in release restarts the time from the level reached so far.
    void enterRelease (Sf2Envelope& env, double rate)
    {
        // A release of zero or less becomes 10 ms, a short fade instead of a jump to silence.
        // endVoiceQuickly relies on this.
        const double t = env.params.release <= 0.0f ? 0.01 : (double)env.params.release;
        const int32_t samples = toSamples (t, rate);
        env.segment = Sf2Envelope::release;
        if (samples < 1)
        {
            env.segment = Sf2Envelope::done;
            env.level = 0.0f;
            env.slope = 0.0f;
            return;
        }
        env.samplesUntilNext = samples;
        if ((env.flags & Sf2Envelope::amplitude) != 0)
        {
            // Multiplying lets the fall begin at any level and end about 80 dB below it. The
            // linear branch instead divides the present level by the length, so as to arrive at
            // zero.
            env.slope = (float)std::exp (-9.226 / samples);
            env.flags |= Sf2Envelope::exponential;
        }
        else
        {
            env.slope = -env.level / (float)samples;
            env.flags &= (uint8_t)~Sf2Envelope::exponential;
        }
    }
} // namespace

// Moves the envelope on by a block in one calculation. A segment ends at a block boundary: with
// blocks of 64, an attack of 100 samples lasts 128, and any overshoot is replaced by the next
// segment's start level.
void Sf2Font::processEnvelope (Sf2Envelope& env, int frames) const
{
    if (env.segment == Sf2Envelope::none || env.segment == Sf2Envelope::sustain || env.segment == Sf2Envelope::done)
        return;
    if (env.slope != 0.0f)
    {
        // Raising the multiplier to the block length gives the same result as applying it once per
        // frame.
        if ((env.flags & Sf2Envelope::exponential) != 0)
            env.level *= std::pow (env.slope, (float)frames);
        else
            env.level += env.slope * (float)frames;
    }
    env.samplesUntilNext -= frames;
    if (env.samplesUntilNext <= 0)
        advanceEnvelope (env);
}

// ---------------------------------------------------------------- voices

float Sf2Font::nativePitch (const Sf2Zone& z)
{
    // The key, possibly fractional, at which the zone sounds at its recorded pitch. With centre
    // 60, transpose 2 and tune 50 it is 57.5, since 57.5 + 2 + 0.5 = 60.
    return (float)z.keyCentre - (float)z.transpose - z.tune / 100.0f;
}

// Sets the pitch in cents and the factor that turns it into a read step; renderVoice computes
// 2^(pitch/1200) * pitchFactor. Key and centre both 60 at equal rates give 32 * (1/32) = 1, one
// source sample per frame.
void Sf2Font::computePitch (Sf2Voice& v, float bendShift) const
{
    const Sf2Zone& z = *v.zone;
    const double note = v.key + z.transpose + z.tune / 100.0;
    // Key tracking scales the distance from the centre: at 50 percent, note 72 on centre 60 plays
    // as 66. The bend is added afterwards and is not scaled.
    double adjusted = z.keyCentre + (note - z.keyCentre) * z.keyTracking / 100.0;
    if (bendShift != 0.0f)
        adjusted += bendShift;
    v.pitch = adjusted * 100.0;
    v.pitchFactor = z.sampleRate / (std::pow (2.0, z.keyCentre / 12.0) * outputRate);
}

void Sf2Font::computePan (Sf2Voice& v, float offset) const
{
    const float p = v.zone->pan + offset;
    if (p <= -0.5f)
    {
        v.panLeft = 1.0f;
        v.panRight = 0.0f;
    }
    else if (p >= 0.5f)
    {
        v.panLeft = 0.0f;
        v.panRight = 1.0f;
    }
    else
    {
        v.panLeft = std::sqrt (0.5f - p);
        v.panRight = std::sqrt (0.5f + p);
    }
}

// Prepares a second-order low-pass for a cutoff in cents above 8.176 Hz, so 6900 is about 440 Hz.
// Cutoffs from 13501 up leave the filter off.
void Sf2Font::setupFilter (Sf2Voice& v, int cutoffCents, int resonance) const
{
    const double c = cutoffCents < 13501 ? std::pow (2.0, cutoffCents / 1200.0) * 8.176 / outputRate : 1.0;
    // Resonance is in tenths of a dB: 200 means 20 dB and gives 0.1. It is set even when the
    // filter starts off, because modulation can switch the filter on later in renderVoice.
    v.filterInvQ = 1.0 / std::pow (10.0, resonance / 200.0);
    v.x1 = v.x2 = v.y1 = v.y2 = 0.0;
    // tan(pi * c) grows without bound as the cutoff nears half the output rate, so the filter is
    // bypassed just below that point.
    v.filterActive = c < 0.499 ? 1 : 0;
    if (v.filterActive)
    {
        // Bilinear-transform coefficients, scaled so that a constant signal passes at gain 1. The
        // weight of the input two frames back equals a0 and is not stored apart.
        const double k = std::tan (kPi * c), kk = k * k;
        const double norm = 1.0 / (1.0 + k * v.filterInvQ + kk);
        v.a0 = kk * norm;
        v.a1 = 2.0 * v.a0;
        v.b1 = 2.0 * (kk - 1.0) * norm;
        v.b2 = (1.0 - k * v.filterInvQ + kk) * norm;
    }
}

void Sf2Font::endVoice (Sf2Voice& v)
{
    enterRelease (v.ampEnv, outputRate);
    enterRelease (v.modEnv, outputRate);
    // Loop mode 2 loops until the note is released. Making the loop empty lets the voice play on
    // through the rest of the sample.
    if (v.zone != nullptr && v.zone->loopMode == 2)
        v.loopEnd = v.loopStart;
}

// Fades the voice out in 10 ms whatever its zone asks for. The zero release also marks it, so that
// allSoundsOff and reset do not start the fade again.
void Sf2Font::endVoiceQuickly (Sf2Voice& v)
{
    v.ampEnv.params.release = 0.0f;
    v.modEnv.params.release = 0.0f;
    endVoice (v);
}

// Finds a voice for one zone of a note, or returns null, in which case that zone stays silent. A
// free voice is taken first.
Sf2Voice* Sf2Font::chooseVoice (int presetIndex, const Sf2Zone& zone, uint32_t playIndex)
{
    // A new note cuts sounding notes of the same preset and exclusive class. Voices with the same
    // playIndex are spared, so that the layers of one note do not cut each other.
    if (zone.exclusiveClass != 0)
        for (auto& v : voices)
            if (!v.isFree() && v.playIndex != playIndex && v.presetIndex == presetIndex &&
                v.zone->exclusiveClass == zone.exclusiveClass)
                endVoiceQuickly (v);

    for (auto& v : voices)
        if (v.isFree())
            return &v;

    if (maxVoices > 0)
    {
        // With a fixed pool and no free voice, the one that is most samples into its release is
        // reused. A release of 48000 samples with 12000 left counts as 36000. Voices not in
        // release are not taken.
        Sf2Voice* best = nullptr;
        int64_t bestProgress = -1;
        for (auto& v : voices)
        {
            if (v.ampEnv.segment != Sf2Envelope::release)
                continue;
            const double t = v.ampEnv.params.release <= 0.0f ? 0.01 : (double)v.ampEnv.params.release;
            const int64_t progress = (int64_t)toSamples (t, outputRate) - v.ampEnv.samplesUntilNext;
            if (progress > bestProgress)
            {
                bestProgress = progress;
                best = &v;
            }
        }
        return best;
    }
    // Unlimited pool: grow by four voices (never the player's case).
    try
    {
        const size_t first = voices.size();
        // Growing may move the voices, which invalidates pointers and references to them, so
        // noteOn asks for a voice zone by zone and uses it at once.
        voices.resize (first + 4);
        return &voices[first];
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

void Sf2Font::startVoice (Sf2Voice& v, int presetIndex, const Sf2Zone& z, int key, float velocity, int midiVelocity,
                          uint32_t playIndex, int ordinal)
{
    // Clears whatever the previous note left behind, such as filter history, crossfade and
    // envelopes.
    v = Sf2Voice();
    v.zone = &z;
    v.presetIndex = presetIndex;
    v.key = key;
    v.playIndex = playIndex;
    v.pedalHeld = 0;
    // Gains are summed in dB, so the velocity must be above zero, which noteOn makes sure of. A
    // velocity of 0.5 contributes about -6.02 dB.
    v.noteGain = globalGainDb + z.levelDb() + 20.0f * std::log10 (velocity);
    v.velocity = velocity;
    v.zoneOrdinal = ordinal;
    v.switchCooldown = (int32_t)(outputRate * 0.08);

    if (!channels.empty())
    {
        // The voice joins the channel chosen last by channelNoteOn, so a direct call to noteOn
        // also takes on that channel's gain, pitch and pan.
        v.channel = std::clamp (activeChannel, 0, (int)channels.size() - 1);
        const Sf2Channel& ch = channels[(size_t)v.channel];
        v.noteGain += ch.gainDb;
        computePitch (v, channelBendShift (v.channel));
        computePan (v, ch.panOffset);
    }
    else
    {
        // channelFor refuses negative numbers, so the channel setters do not reach such a voice.
        // It takes the centre pitch shift and the zone's own pan.
        v.channel = -1;
        computePitch (v, 0.0f);
        const float p = std::clamp (z.pan, -0.5f, 0.5f);
        v.panLeft = std::sqrt (0.5f - p);
        v.panRight = std::sqrt (0.5f + p);
    }

    v.position = z.sampleStart;
    if (z.loopMode != 0 && z.loopStart < z.loopEnd)
    {
        v.loopStart = z.loopStart;
        v.loopEnd = z.loopEnd;
    }
    else
        v.loopStart = v.loopEnd = 0;

    setupEnvelope (v.ampEnv, z.ampEnv, key, midiVelocity, true);
    setupEnvelope (v.modEnv, z.modEnv, key, midiVelocity, false);
    setupFilter (v, z.filterFc, z.filterQ);

    auto setupLfo = [this] (Sf2Lfo& lfo, float delay, int freqCents)
    {
        lfo.samplesUntilStart = toSamples (delay, outputRate);
        lfo.level = 0.0f;
        // The LFO is a triangle between -1 and 1 and travels 4 units per cycle, hence the factor
        // 4. The frequency is in cents above 8.176 Hz, so 0 cents at 48 kHz gives a step of about
        // 0.00068.
        lfo.step = (float)(std::pow (2.0, freqCents / 1200.0) * 8.176 * 4.0 / outputRate);
    };
    setupLfo (v.modLfo, z.modLfoDelay, z.modLfoFreq);
    setupLfo (v.vibLfo, z.vibLfoDelay, z.vibLfoFreq);
}

void Sf2Font::noteOn (int presetIndex, int key, float velocity)
{
    // Zero velocity acts as a note-off, and NaN takes this branch too.
    if (!(velocity > 0.0f))
    {
        noteOff (presetIndex, key);
        return;
    }
    if (presetIndex < 0 || presetIndex >= (int)presets.size())
        return;
    velocity = std::min (velocity, 1.0f);
    // All zones started by this note share one number, which is how noteOff finds its layers and
    // tells repeated strikes of the same key apart.
    const uint32_t playIndex = playCounter++;
    const int midiVelocity = (int)(velocity * 127.0f);
    int ordinal = 0;
    for (const auto& z : presets[(size_t)presetIndex].zones)
    {
        if (!z.holdsKey (key) || !z.holdsVelocity (midiVelocity))
            continue;
        // Counted for matching zones even when no voice is available, so a layer's ordinal does
        // not depend on how full the pool is.
        const int thisOrdinal = ordinal++;
        if (Sf2Voice* v = chooseVoice (presetIndex, z, playIndex))
            startVoice (*v, presetIndex, z, key, velocity, midiVelocity, playIndex, thisOrdinal);
    }
}

// Ends the oldest strike of the key that is not yet in release, with all its layers. If a key was
// struck twice, the first note-off ends the first strike and the second ends the other.
void Sf2Font::noteOff (int presetIndex, int key)
{
    bool found = false;
    uint32_t lowest = 0;
    for (const auto& v : voices)
        if (!v.isFree() && v.presetIndex == presetIndex && v.key == key && !v.isReleasing() &&
            (!found || v.playIndex < lowest))
        {
            lowest = v.playIndex;
            found = true;
        }
    if (!found)
        return;
    for (auto& v : voices)
        if (!v.isFree() && v.presetIndex == presetIndex && v.key == key && !v.isReleasing() && v.playIndex == lowest)
            endVoice (v);
}

void Sf2Font::channelNoteOn (int channel, int key, float velocity)
{
    Sf2Channel* ch = existingChannel (channel);
    if (ch == nullptr)
        return;
    // Has to come before noteOn, because startVoice reads activeChannel to attach the new voices.
    activeChannel = channel;
    if (velocity <= 0.0f)
    {
        channelNoteOff (channel, key);
        return;
    }
    noteOn (ch->presetIndex, key, velocity);
}

void Sf2Font::channelNoteOff (int channel, int key)
{
    Sf2Channel* ch = channelFor (channel);
    if (ch == nullptr)
        return;
    auto matches = [&] (const Sf2Voice& v)
    { return !v.isFree() && v.channel == channel && v.key == key && !v.isReleasing() && v.pedalHeld == 0; };
    bool found = false;
    uint32_t lowest = 0;
    for (const auto& v : voices)
        if (matches (v) && (!found || v.playIndex < lowest))
        {
            lowest = v.playIndex;
            found = true;
        }
    if (!found)
        return;
    const bool pedal = ch->pedalDown();
    for (auto& v : voices)
        if (matches (v) && v.playIndex == lowest)
        {
            if (pedal)
                v.pedalHeld = 1;
            else
                endVoice (v);
        }
}

// Releases the channel's voices with their own release times, including those held by the pedal.
void Sf2Font::allNotesOff (int channel)
{
    for (auto& v : voices)
        if (!v.isFree() && v.channel == channel && !v.isReleasing())
            endVoice (v);
}

// Cuts voices in a long release as well. Those already in the 10 ms fade are skipped, since
// entering release again would make the fade last longer.
void Sf2Font::allSoundsOff (int channel)
{
    for (auto& v : voices)
        if (!v.isFree() && v.channel == channel &&
            !(v.ampEnv.segment == Sf2Envelope::release && v.ampEnv.params.release <= 0.0f))
            endVoiceQuickly (v);
}

// Sounding voices get the short fade and need further render calls to finish. With the channel
// list empty, new notes start without a channel until one is set up again.
void Sf2Font::reset()
{
    for (auto& v : voices)
        if (!v.isFree() && !(v.ampEnv.segment == Sf2Envelope::release && v.ampEnv.params.release <= 0.0f))
            endVoiceQuickly (v);
    channels.clear();
    channels.shrink_to_fit();
    activeChannel = 0;
}

int Sf2Font::activeVoiceCount() const
{
    // Voices in release still count, as they occupy the pool until they end.
    int n = 0;
    for (const auto& v : voices)
        n += v.isFree() ? 0 : 1;
    return n;
}

// ---------------------------------------------------------------- rendering

namespace
{
    // Four-point reads at pos + f step for f below n, every neighbour inside the data: one loop the
    // compiler packs eight frames at a time (gathered reads on AVX2).
    [[gnu::always_inline]] inline void interpolateBody (const float* __restrict x, double pos, double step, int n,
                                                        float* __restrict y) noexcept
    {
        for (int f = 0; f < n; ++f)
        {
            // The position is computed from f instead of being accumulated, so frames do not
            // depend on each other and can be worked out side by side.
            const double p = pos + f * step;
            const int i = (int)p;
            const float t = (float)(p - i);
            const float xm1 = x[i - 1], x0 = x[i], x1 = x[i + 1], x2 = x[i + 2];
            // A cubic through the two middle points: t = 0 gives x0 and t = 1 gives x1. The outer
            // two points shape the slopes, so neighbouring pieces join smoothly.
            y[f] = x0 + t * (x1 - xm1) * 0.5f + t * t * (xm1 - 2.5f * x0 + 2.0f * x1 - 0.5f * x2) +
                   t * t * t * (1.5f * (x0 - x1) + 0.5f * (x2 - xm1));
        }
    }

    // The voice's low-pass over n frames in place, in direct form I: each output waits on the one
    // before it through a single multiply-add (the rest of the sum is ready earlier), which halves
    // the latency that bounds this loop.
    [[gnu::always_inline]] inline void filterBody (float* y, int n, double a0, double a1, double b1, double b2,
                                                   double* state) noexcept
    {
        // The history is kept in locals during the loop and written back at the end. Its order,
        // two inputs and then two outputs, must match filterState in renderVoice.
        double x1 = state[0], x2 = state[1], y1 = state[2], y2 = state[3];
        for (int f = 0; f < n; ++f)
        {
            const double in = y[f];
            const double early = a0 * (in + x2) + a1 * x1 - b2 * y2;
            const double o = early - b1 * y1;
            x2 = x1;
            x1 = in;
            y2 = y1;
            y1 = o;
            y[f] = (float)o;
        }
        state[0] = x1;
        state[1] = x2;
        state[2] = y1;
        state[3] = y2;
    }

    // Adds n frames of y, scaled by the block gain, the crossfade ramp and the pan, to the output.
    [[gnu::always_inline]] inline void mixBody (const float* __restrict y, int n, float gain, float xg, float xinc,
                                                float panLeft, float panRight, int mode, float* __restrict out,
                                                int frames, int done) noexcept
    {
        const float gl = gain * panLeft, gr = gain * panRight;
        switch (mode)
        {
            case Sf2Font::stereoSpans:
            {
                float* __restrict const left = out + done;
                // This layout puts all left frames first and all right frames after them, so the
                // right side starts one full render length further on.
                float* __restrict const right = out + frames + done;
                for (int f = 0; f < n; ++f)
                {
                    const float xf = xg + (float)f * xinc;
                    left[f] += y[f] * xf * gl;
                    right[f] += y[f] * xf * gr;
                }
                break;
            }
            case Sf2Font::mono:
                for (int f = 0; f < n; ++f)
                    out[done + f] += y[f] * gain * (xg + (float)f * xinc);
                break;
            default:
            {
                // The remaining layout interleaves left and right, two values per frame.
                float* const frame = out + 2 * done;
                for (int f = 0; f < n; ++f)
                {
                    const float xf = xg + (float)f * xinc;
                    frame[2 * f] += y[f] * xf * gl;
                    frame[2 * f + 1] += y[f] * xf * gr;
                }
                break;
            }
        }
    }

    // Everything per block after the frame-by-frame reads: the fast reads, the filter and the mix.
    struct SpanWork
    {
        const float* x;
        double pos, step;
        // fast counts the frames read by the branch-free loop; produced counts all valid frames in
        // the buffer, including those read one by one.
        int fast, produced;
        bool filter;
        double a0, a1, b1, b2;
        double* filterState;
        float gain, xg, xinc, panLeft, panRight;
        int mode;
        float* out;
        // frames is the length of the whole render call, needed to find the right-hand span; done
        // is where this block starts in it.
        int frames, done;
    };

    [[gnu::always_inline]] inline void readsBody (const SpanWork& w, float* y) noexcept
    {
        interpolateBody (w.x, w.pos, w.step, w.fast, y);
    }

    [[gnu::always_inline]] inline void finishBody (const SpanWork& w, float* y) noexcept
    {
        if (w.filter)
            filterBody (y, w.produced, w.a0, w.a1, w.b1, w.b2, w.filterState);
        mixBody (y, w.produced, w.gain, w.xg, w.xinc, w.panLeft, w.panRight, w.mode, w.out, w.frames, w.done);
    }

    // The same bodies are built twice, for wide vectors and for the base target. Forced inlining
    // places the body inside each function, so that it is compiled with that function's target.
    [[QUILLOTONE_WIDE_TARGET]] void readsWide (const SpanWork& w, float* y) noexcept { readsBody (w, y); }
    void readsBase (const SpanWork& w, float* y) noexcept { readsBody (w, y); }
    [[QUILLOTONE_WIDE_TARGET]] void finishWide (const SpanWork& w, float* y) noexcept { finishBody (w, y); }
    void finishBase (const SpanWork& w, float* y) noexcept { finishBody (w, y); }
} // namespace


void Sf2Font::render (float* output, int frames)
{
    if (output == nullptr || frames <= 0)
        return;
    const int values = outputMode == mono ? frames : 2 * frames;
    // Voices add to the output, so it has to start from silence.
    std::fill (output, output + values, 0.0f);
    ++renderCounter;
    for (size_t i = 0; i < voices.size(); ++i)
    {
        if (voices[i].isFree())
            continue;
        if (switchingOn != 0)
        {
            if (Sf2Voice* started = considerZoneSwitch (voices[i], frames))
                if (started < &voices[i])
                    renderVoice (*started, output, frames);
        }
        renderVoice (voices[i], output, frames);
    }
}

// Adds one voice to the output block by block and stores its position and filter history for the
// next call. It ends the voice by setting presetIndex to -1.
void Sf2Font::renderVoice (Sf2Voice& v, float* out, int frames)
{
    const Sf2Zone& z = *v.zone;
    const float* x = samples.data();
    // The zone's end is limited to the sample data loaded. A zone left with nothing to play ends
    // its voice below, which also keeps end - 1 from wrapping around.
    const uint32_t start = z.sampleStart, end = std::min<uint32_t> (z.sampleEnd, (uint32_t)samples.size());
    if (start >= end)
    {
        v.presetIndex = -1;
        return;
    }
    const uint32_t last = end - 1;
    const bool pitchMod = z.modLfoToPitch != 0 || z.modEnvToPitch != 0 || z.vibLfoToPitch != 0;
    const bool cutoffMod = z.modLfoToFilterFc != 0 || z.modEnvToFilterFc != 0;
    const bool volumeMod = z.modLfoToVolume != 0;
    const bool modEnvUsed = z.modEnvToPitch != 0 || z.modEnvToFilterFc != 0;
    const bool modLfoUsed = z.modLfoToPitch != 0 || z.modLfoToFilterFc != 0 || volumeMod;
    const bool vibLfoUsed = z.vibLfoToPitch != 0;

    // Limits the read step to 0 to 10000 source samples per frame. NaN fails both comparisons and
    // becomes 0, so it does not get into the position.
    auto clampStep = [] (double s) { return (s >= 0.0 && s < 1.0e4) ? s : (s >= 1.0e4 ? 1.0e4 : 0.0); };
    double step = clampStep (std::exp2 (v.pitch / 1200.0) * v.pitchFactor);
    const float steadyGain = dbToGain (v.noteGain);
    double pos = v.position;
    double filterState[4] = {v.x1, v.x2, v.y1, v.y2};

    auto advanceLfo = [] (Sf2Lfo& lfo, int n)
    {
        if (lfo.samplesUntilStart > 0)
        {
            // The delay runs out at a block boundary; until then the LFO stays at level 0.
            lfo.samplesUntilStart -= n;
            return;
        }
        lfo.level += lfo.step * (float)n;
        if (lfo.level > 1.0f)
        {
            // The part that passed the peak is folded back and the direction turns: 1.1 becomes
            // 0.9.
            lfo.level = 2.0f - lfo.level;
            lfo.step = -lfo.step;
        }
        else if (lfo.level < -1.0f)
        {
            lfo.level = -2.0f - lfo.level;
            lfo.step = -lfo.step;
        }
    };

    for (int done = 0; done < frames;)
    {
        const int blk = std::min (kRenderBlock, frames - done);
        // Modulation is read before the envelopes and LFOs move on, so a block uses the values at
        // its start.
        const double modEnvValue = modEnvUsed ? (double)modEnvOutput (v.modEnv) : 0.0;
        if (cutoffMod)
        {
            const double fc =
                z.filterFc + z.modLfoToFilterFc * (double)v.modLfo.level + z.modEnvToFilterFc * modEnvValue;
            // Same conversion as in setupFilter, repeated per block for the moving cutoff. The
            // filter history is kept, so the sound continues across the change of coefficients.
            const double c = fc > 13500.0 ? 1.0 : std::pow (2.0, fc / 1200.0) * 8.176 / outputRate;
            v.filterActive = c < 0.499 ? 1 : 0;
            if (v.filterActive)
            {
                const double k = std::tan (kPi * c), kk = k * k;
                const double norm = 1.0 / (1.0 + k * v.filterInvQ + kk);
                v.a0 = kk * norm;
                v.a1 = 2.0 * v.a0;
                v.b1 = 2.0 * (kk - 1.0) * norm;
                v.b2 = (1.0 - k * v.filterInvQ + kk) * norm;
            }
        }
        if (pitchMod)
            step = clampStep (
                std::exp2 ((v.pitch + z.modLfoToPitch * (double)v.modLfo.level +
                                z.modEnvToPitch * modEnvValue + z.vibLfoToPitch * (double)v.vibLfo.level) /
                                   1200.0) *
                v.pitchFactor);
        // The LFO's volume depth is in tenths of a dB: 60 at full swing gives 6 dB either way.
        const float gain = volumeMod ? dbToGain (v.noteGain + z.modLfoToVolume * 0.1f * v.modLfo.level) : steadyGain;
        const float blockGain = gain * v.ampEnv.level;
        float xg = 1.0f, xinc = 0.0f;
        if (v.xfadeDirection != 0)
        {
            // The fade curve is read at both ends of the block and joined by a straight ramp, so
            // the gain moves from frame to frame instead of jumping between blocks.
            const float progressEnd = std::min (1.0f, v.xfadeProgress + (float)blk * v.xfadeRate);
            const float g0 = crossfadeGain (v, v.xfadeProgress), g1 = crossfadeGain (v, progressEnd);
            v.xfadeProgress = progressEnd;
            xg = g0;
            xinc = (g1 - g0) / (float)blk;
        }
        processEnvelope (v.ampEnv, blk);
        if (modEnvUsed)
            processEnvelope (v.modEnv, blk);
        if (v.modLfo.step != 0.0f && modLfoUsed)
            advanceLfo (v.modLfo, blk);
        if (v.vibLfo.step != 0.0f && vibLfoUsed)
            advanceLfo (v.vibLfo, blk);

        const bool looping = v.loopStart < v.loopEnd;
        const uint32_t ls = v.loopStart, le = v.loopEnd;
        alignas (64) float y[kRenderBlock];

        // Leading frames whose four neighbours lie inside the sample (or the loop) without wrapping:
        // read in one branch-free loop. The rest of the block (a loop end, the sample's start or end)
        // takes the careful frame-by-frame path.
        int fast = 0;
        {
            // The loop end belongs to the loop. Reading at i needs i + 2, so the highest usable i
            // is two below the loop end or, without a loop, two below the last sample.
            const double highest = looping ? (double)le - 2.0 : (double)last - 2.0; // highest index i allowed
            if (pos >= (double)start + 1.0 && pos < highest + 1.0)
            {
                // Counts the frames before the limit. With highest 98, pos 97.5 and step 0.5 it is
                // (99 - 97.5) / 0.5 = 3, for 97.5, 98 and 98.5. A step of 0 stays in place, so the
                // whole block qualifies.
                fast = step > 0.0 ? (int)std::min ((double)blk, std::ceil ((highest + 1.0 - pos) / step)) : blk;
                // Rounding in the division can give one frame too many, so the last position is
                // checked with the same formula the reads use.
                while (fast > 0 && pos + (fast - 1) * step >= highest + 1.0)
                    --fast;
            }
        }
        const bool wide = quillotone::vector::wideVectors();
        SpanWork work{x, pos, step, fast, 0, false, 0, 0, 0, 0, filterState, 0, 0, 0, 0, 0, outputMode, out, frames, done};
        if (wide)
            readsWide (work, y);
        else
            readsBase (work, y);
        pos += fast * step;

        int produced = fast;
        // Stops early when the sample runs out. Just the frames produced are filtered and mixed,
        // and the rest of the block is left as it was.
        for (; produced < blk && pos < (double)end; ++produced)
        {
            uint32_t i = (uint32_t)pos;
            if (i < start)
                i = start;
            const float t = (float)(pos - (double)i);
            // Neighbours past the loop end are taken from the loop start, so the curve runs across
            // the seam.
            const uint32_t next = (looping && i >= le) ? ls : i + 1;
            const uint32_t after = (looping && next >= le) ? ls : next + 1;
            // The first sample stands in for the one before it, and the last one below for those
            // after it, so reads stay inside the zone.
            const float xm1 = x[i <= start ? i : i - 1];
            const float x0 = x[std::min (i, last)];
            const float x1 = x[std::min (next, last)];
            const float x2 = x[std::min (after, last)];
            y[produced] = x0 + t * (x1 - xm1) * 0.5f + t * t * (xm1 - 2.5f * x0 + 2.0f * x1 - 0.5f * x2) +
                          t * t * t * (1.5f * (x0 - x1) + 0.5f * (x2 - xm1));
            pos += step;
            if (looping && pos >= (double)le + 1.0)
                pos = (double)ls + std::fmod (pos - (double)ls, (double)(le - ls + 1));
        }

        work.produced = produced;
        work.filter = v.filterActive != 0;
        work.a0 = v.a0;
        work.a1 = v.a1;
        work.b1 = v.b1;
        work.b2 = v.b2;
        work.gain = blockGain;
        work.xg = xg;
        work.xinc = xinc;
        work.panLeft = v.panLeft;
        work.panRight = v.panRight;
        if (wide)
            finishWide (work, y);
        else
            finishBase (work, y);
        done += blk;

        // A releasing voice whose level has fallen below -90 dB full scale is inaudible: it ends
        // rather than being rendered on to the end of its envelope.
        const bool inaudible = v.ampEnv.segment == Sf2Envelope::release && v.xfadeDirection == 0 &&
                               gain * v.ampEnv.level * std::max (v.panLeft, v.panRight) < kInaudibleGain;
        // The envelope has already moved past this block, so a voice that reaches done here has
        // had its last frames mixed.
        if (pos >= (double)end || v.ampEnv.segment == Sf2Envelope::done || inaudible)
        {
            v.presetIndex = -1;
            break;
        }
        if (v.xfadeDirection != 0 && v.xfadeProgress >= 1.0f)
        {
            // A finished fade-out ends the voice, while a finished fade-in returns it to plain
            // playback at full gain.
            if (v.xfadeDirection < 0)
            {
                v.presetIndex = -1;
                break;
            }
            v.xfadeDirection = 0;
        }
    }
    v.position = pos;
    v.x1 = filterState[0];
    v.x2 = filterState[1];
    v.y1 = filterState[2];
    v.y2 = filterState[3];
}
