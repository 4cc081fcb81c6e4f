/*
 * Plays the kit one audio block at a time from the snapshot loaded as the block begins. Voices are
 * first pointed at that snapshot and remodulated, then queued previews are handled, and the block
 * is rendered in stretches between MIDI events, so a note starts on its own sample. A note goes
 * from the MIDI handler through the pad search to a voice, which keeps its pad index for later
 * blocks. Bend, pressure and slide are remembered per channel for notes still to come. A smoothed
 * master gain and a soft limiter come last.
 */
#include "instruments/sampler/DrumKit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// Everything in this file runs on the audio thread: no allocation, no locks, no files.

namespace
{
    constexpr auto relaxed = std::memory_order_relaxed;

    // Passes levels up to 0.8 unchanged and bends the rest toward 1.0. The curve leaves 0.8 with
    // slope 0.2 * 5 = 1, so the join has no corner; an input of 1.0 gives about 0.952.
    inline float softClip (float x) noexcept
    {
        const float a = std::abs (x);
        if (a <= 0.8f)
            return x;
        return std::copysign (0.8f + 0.2f * std::tanh (5.0f * (a - 0.8f)), x);
    }

    // A time parameter moved by modulation in its normalised (cube-root) form.
    inline double modulatedTime (double value, double scale, float offset, double floorValue)
    {
        // With value 0.25 and scale 2 the position is 0.5; an offset of 0.25 makes it 0.75, and
        // the result is 2 * 0.421875, about 0.84. The cube makes equal offsets finer at short
        // times.
        const double x = std::clamp (std::cbrt (std::max (value / scale, 0.0)) + offset, 0.0, 1.0);
        return std::max (scale * x * x * x, floorValue);
    }
} // namespace

void DrumKit::setMemberBendRange (double semitones)
{
    memberBendRange.store (std::clamp (semitones, 1.0, 96.0), relaxed);
}

void DrumKit::setSingleChannelBendRange (double semitones, bool singleChannel)
{
    singleBendRange.store (std::clamp (semitones, 1.0, 96.0), relaxed);
    singleChannelFlag.store (singleChannel, relaxed);
}

double DrumKit::bendRangeFor (int channel) const noexcept
{
    return channel == 1 && singleChannelFlag.load (relaxed) ? singleBendRange.load (relaxed)
                                                            : memberBendRange.load (relaxed);
}

void DrumKit::renderVoices (float* left, float* right, int from, int to) noexcept
{
    if (to <= from)
        return;
    for (auto& v : voices)
        if (isSounding (v))
            v.sampler.render (left + from, right + from, to - from);
}

void DrumKit::renderNextBlock (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi)
{
    buffer.clear();
    // Counted before the snapshot is loaded, so a block that still holds a replaced snapshot is
    // already part of the generation. Swapped, one of the blocks waited for could be the one still
    // using the old memory.
    generation.fetch_add (1);
    blockSnapshot = published.load();
    if (blockSnapshot == nullptr)
        return;

    // Sounding voices follow a replaced or reconfigured sample from this block on. A voice whose
    // pad lost its sample can never sound again, so it gives its slot back instead of holding it.
    for (auto& v : voices)
        if (v.pad >= 0)
        {
            // Idle voices are updated too, so none keeps a raw pointer to a sample that the
            // message thread may free later.
            v.sampler.zone = (*blockSnapshot)[(size_t)v.pad].sample;
            if (v.sampler.zone == nullptr && v.sampler.isActive())
                v.sampler.stop();
        }

    // Runs before this block's MIDI: pressure or bend arriving below reaches the routes of
    // sounding voices in the next block, while a voice started below sums its routes at its start.
    updateVoiceModulation();

    const int n = buffer.getNumSamples();
    if (buffer.getNumChannels() < 2 || n <= 0)
        return;
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);

    // Both indices run on unwrapped and the slot is the index modulo 32, so 33 is slot 1. The
    // release store after the loop hands the slots back once their events have been copied out.
    const uint32_t w = previewWrite.load (std::memory_order_acquire);
    uint32_t r = previewRead.load (relaxed);
    for (; r != w; ++r)
    {
        const KitPreviewEvent ev = previews[r % previewSlots];
        if (ev.pad < 0 || ev.pad >= numPads)
            continue;
        // Previews use channel 0, which no MIDI message has, so a played note-off cannot end them;
        // their own note-off looks for the pad instead of the note.
        if (ev.on)
            startPadVoice (ev.pad, 0, (*blockSnapshot)[(size_t)ev.pad].note, ev.velocity, true);
        else
            for (auto& v : voices)
                if (v.channel == 0 && v.pad == ev.pad && !v.ignoreNoteOff)
                {
                    v.sampler.pressureReceived = v.sampler.slideReceived = false;
                    if (isSounding (v))
                        v.sampler.release();
                    v.note = -1;
                }
    }
    previewRead.store (r, std::memory_order_release);

    int pos = 0;
    for (const auto m : midi)
    {
        if (m.samplePosition >= pos)
        {
            // An event at sample 64 of a 512-sample block renders 0 to 64, is then handled, and
            // leaves the rest for later. A position past the block is limited to its end, yet the
            // event is still handled.
            const int end = std::min (m.samplePosition, n);
            renderVoices (left, right, pos, end);
            pos = std::max (pos, end);
        }
        handleMidiMessage (m.data, m.numBytes);
    }
    renderVoices (left, right, pos, n);

    const float target = targetGain.load (relaxed);
    float g = currentGain;
    for (int s = 0; s < n; ++s)
    {
        g += (target - g) * 0.005f;
        left[s] = softClip (g * left[s]);
        right[s] = softClip (g * right[s]);
    }
    currentGain = g;
}

void DrumKit::handleMidiMessage (const uint8_t* d, int size) noexcept
{
    if (size < 1 || size > 3)
        return;
    const int status = d[0] < 0xF0 ? d[0] & 0xF0 : d[0];
    const int c = d[0] < 0xF0 ? (d[0] & 0x0F) + 1 : 1;
    const int d1 = size > 1 ? d[1] : 0;
    const int d2 = size > 2 ? d[2] : 0;

    // A note-on with velocity 0 is a note-off in MIDI and falls through to the next branch.
    if (status == 0x90 && d2 > 0)
    {
        lastNote.store (d1, relaxed);
        noteOnCounter.fetch_add (1);
        std::array<int, numPads> found{};
        const int count = findPadsForNote (d1, found);
        for (int k = 0; k < count; ++k)
            startPadVoice (found[(size_t)k], c, d1, d2 / 127.0f, false);
        return;
    }
    if (status == 0x80 || status == 0x90)
    {
        for (auto& v : voices)
            if (v.channel == c && v.note == d1 && v.pad >= 0)
            {
                // One-shot voices play on, but they too forget the note, so a later note-off for
                // the key matches only newer voices.
                if (!v.ignoreNoteOff)
                {
                    v.sampler.pressureReceived = v.sampler.slideReceived = false;
                    if (isSounding (v))
                        v.sampler.release();
                }
                v.note = -1;
            }
        return;
    }
    const size_t ci = (size_t)std::clamp (c, 0, 16);
    if (status == 0xE0)
    {
        // The two 7-bit halves make 0..16383 around 8192: d2 = 96 with d1 = 0 is 12288, half way
        // up, or 24 semitones at a range of 48.
        channelBend[ci] = ((d2 * 128 + d1) - 8192) / 8192.0 * bendRangeFor (c);
        for (auto& v : voices)
            if (v.channel == c && isSounding (v))
                v.sampler.bend = channelBend[ci];
    }
    else if (status == 0xD0)
    {
        channelPressure[ci] = d1 / 127.0;
        for (auto& v : voices)
            if (v.channel == c && isSounding (v))
            {
                v.sampler.pressure = channelPressure[ci];
                v.sampler.pressureReceived = true;
            }
    }
    else if (status == 0xB0)
    {
        // Controller 74 is slide, 10 pan, 123 all notes off and 120 all sound off. All notes off
        // spares one-shot pads as a note-off does; all sound off ends them too.
        for (auto& v : voices)
        {
            if (v.channel != c || !isSounding (v))
                continue;
            if (d1 == 74)
            {
                v.sampler.slide = d2 / 127.0;
                v.sampler.slideReceived = true;
            }
            else if (d1 == 10)
                v.sampler.pan = std::clamp (d2 / 127.0, 0.0, 1.0);
            else if (d1 == 123)
            {
                if (!v.ignoreNoteOff)
                {
                    v.sampler.pressureReceived = v.sampler.slideReceived = false;
                    v.sampler.release();
                }
                v.note = -1;
            }
            else if (d1 == 120)
            {
                v.sampler.fastRelease();
                v.note = -1;
            }
        }
        if (d1 == 74)
            channelSlide[ci] = d2 / 127.0;
    }
}

// Each one-note pad set to this note answers, so pads can be layered. Only when there is none does
// a single across-keys pad play: the nearest at or below the note, else the lowest. With such pads
// at 36 and 60, note 50 plays 36, note 70 plays 60 and note 30 plays 36.
int DrumKit::findPadsForNote (int note, std::array<int, numPads>& out) const noexcept
{
    const auto& snap = *blockSnapshot;
    int count = 0;
    for (int i = 0; i < numPads; ++i)
        if (snap[(size_t)i].sample != nullptr && snap[(size_t)i].keysMode == 0 && snap[(size_t)i].note == note)
            out[(size_t)count++] = i;
    if (count > 0)
        return count;

    int below = -1, lowest = -1;
    for (int i = 0; i < numPads; ++i)
    {
        const auto& e = snap[(size_t)i];
        if (e.sample == nullptr || e.keysMode != 1)
            continue;
        if (e.note <= note && (below < 0 || e.note > snap[(size_t)below].note))
            below = i;
        if (lowest < 0 || e.note < snap[(size_t)lowest].note)
            lowest = i;
    }
    const int chosen = below >= 0 ? below : lowest;
    if (chosen < 0)
        return 0;
    out[0] = chosen;
    return 1;
}

void DrumKit::startPadVoice (int padIndex, int channel, int note, float velocity, bool forced) noexcept
{
    const auto& e = (*blockSnapshot)[(size_t)padIndex];
    if (e.sample == nullptr || (!forced && !e.audible))
        return;
    triggerCounts[(size_t)padIndex].fetch_add (1);

    // A pad does not choke itself, so its repeated hits may overlap.
    if (e.chokeGroup >= 1)
        for (auto& v : voices)
            if (isSounding (v) && v.pad != padIndex && (*blockSnapshot)[(size_t)v.pad].chokeGroup == e.chokeGroup)
                v.sampler.fastRelease();

    KitVoice* chosen = nullptr;
    for (auto& v : voices)
        if (!isSounding (v))
        {
            chosen = &v;
            break;
        }
    // With all 32 voices busy, the one that started longest ago is replaced.
    if (chosen == nullptr)
    {
        chosen = &voices[0];
        for (auto& v : voices)
            if (v.startStamp < chosen->startStamp)
                chosen = &v;
    }

    KitVoice& v = *chosen;
    SamplerVoice& sv = v.sampler;
    v.pad = padIndex;
    v.channel = channel;
    v.note = note;
    v.startStamp = ++voiceStartCounter;
    v.ignoreNoteOff = e.playMode == 0;
    v.velocity = std::clamp (velocity, 0.0f, 1.0f);
    sv.zone = e.sample;
    sv.filterOn.store (e.filterActive, relaxed);
    sv.filterType.store (e.filterType, relaxed);
    sv.filterResonance.store (std::clamp (e.resonance, 0.0, 1.0), relaxed);
    sv.baseCutoff.store (std::clamp (e.cutoff, 20.0, 20000.0), relaxed);
    sv.getFilter().setCutoff (e.cutoff);
    sv.filterDrive.store (0.0, relaxed);
    sv.filterMix.store (1.0, relaxed);
    sv.pressureToCutoff.store (0.0, relaxed);
    sv.slideToCutoff.store (0.0, relaxed);
    sv.pressureToVolume.store (0.0, relaxed);
    sv.octave.store (0, relaxed);
    sv.pitchOffset = 0.0;
    // Whole semitones go here and the rest into pitchOffset in applyPadParams: a tune of 3.4
    // becomes 3 and 0.4.
    sv.semitone.store (std::clamp ((int)std::lround (e.tune), -24, 24), relaxed);

    const float a = e.velocityAmount;
    // The amount blends full velocity with the played one: 0.5 and a velocity of 0.4 give 0.7,
    // byte 89. Routes use the unblended v.velocity.
    const int velocityByte =
        std::clamp ((int)std::lround (127.0f * std::clamp (a * v.velocity + (1.0f - a), 0.0f, 1.0f)), 1, 127);
    // Across keys, the pad's own note lands on 60: a pad at 48 played with 55 gets 67.
    const int samplerNote = std::clamp (e.keysMode == 1 ? note - e.note + 60 : 60, 0, 127);
    sv.noteOn (samplerNote, velocityByte);

    const size_t ci = (size_t)std::clamp (channel, 0, 16);
    // These must be in the voice before sumPadModulation reads them from it.
    sv.bend = channelBend[ci];
    sv.pressure = channelPressure[ci];
    sv.slide = channelSlide[ci];
    sv.pressureReceived = sv.slideReceived = true;
    sv.pan = 0.5;

    const Modulation m = sumPadModulation (v, e);
    // The envelope is set once per start; updateVoiceModulation leaves it alone, so later pressure
    // or bend does not move it. Without modulation the stored time is used directly, not limited
    // to the scale.
    sv.attack.store (std::max (m[5] != 0.0f ? modulatedTime (e.attack, 2.0, m[5], 0.0) : e.attack, 0.0005), relaxed);
    sv.hold.store (std::max (m[6] != 0.0f ? modulatedTime (e.hold, 2.0, m[6], 0.0) : e.hold, 0.0), relaxed);
    sv.decay.store (std::max (m[7] != 0.0f ? modulatedTime (e.decay, 10.0, m[7], 0.005) : e.decay, 0.001), relaxed);
    sv.sustain.store (std::clamp (m[8] != 0.0f ? std::clamp (e.sustain + m[8], 0.0, 1.0) : e.sustain, 0.0, 1.0),
                      relaxed);
    sv.releaseTime.store (std::max (m[9] != 0.0f ? modulatedTime (e.release, 5.0, m[9], 0.002) : e.release, 0.002),
                          relaxed);
    applyPadParams (v, e, m, true);
}

// Routes to the same target add up; the sums are limited where they are applied, not here. A
// bipolar velocity of 0.75 becomes 0.5 and, at depth 0.5, adds 0.25. Bend is signed already and
// skips the bipolar step.
DrumKit::Modulation DrumKit::sumPadModulation (const KitVoice& v, const KitRenderPad& e) const noexcept
{
    Modulation m{};
    for (int k = 0; k < e.routeCount; ++k)
    {
        const auto& r = e.routes[(size_t)k];
        float value = 0.0f;
        switch (r.source)
        {
            case 0:
                value = v.velocity;
                break;
            case 1:
                value = (float)v.sampler.pressure;
                break;
            case 2:
                value = (float)v.sampler.slide;
                break;
            case 3:
                value = (float)std::clamp (v.sampler.bend / std::max (1.0, bendRangeFor (v.channel)), -1.0, 1.0);
                break;
            default:
                break;
        }
        if (r.source >= 0 && r.source <= 2 && r.bipolar)
            value = 2.0f * value - 1.0f;
        m[(size_t)std::clamp (r.target, 0, 9)] += value * r.depth;
    }
    return m;
}

void DrumKit::applyPadParams (KitVoice& v, const KitRenderPad& e, const Modulation& m, bool initial) noexcept
{
    SamplerVoice& sv = v.sampler;
    float level = e.level;
    // The offset moves the position on a -60..12 dB scale: 0 dB sits at 60 / 72, and adding 0.1
    // gives 7.2 dB.
    if (m[0] != 0.0f)
        level = 72.0f * std::clamp ((level + 60.0f) / 72.0f + m[0], 0.0f, 1.0f) - 60.0f;
    const double g = e.audible && level > -59.0f ? std::pow (10.0, level / 20.0) : 0.0;

    float pan = e.pan;
    if (m[1] != 0.0f)
        pan = 2.0f * std::clamp ((pan + 1.0f) / 2.0f + m[1], 0.0f, 1.0f) - 1.0f;
    // Constant-power pan, scaled by sqrt 2 so that the centre has gain 1 on both sides; hard left
    // gives 1.414 and 0.
    const double phi = (std::clamp ((double)pan, -1.0, 1.0) + 1.0) * std::numbers::pi / 4.0;
    const float gl = (float)(std::cos (phi) * g * std::numbers::sqrt2);
    const float gr = (float)(std::sin (phi) * g * std::numbers::sqrt2);
    sv.gainTarget[0].store (gl, relaxed);
    sv.gainTarget[1].store (gr, relaxed);
    // A new voice starts on its gain instead of gliding from the value left by the slot's previous
    // note.
    if (initial)
    {
        sv.gainSmoothed[0] = gl;
        sv.gainSmoothed[1] = gr;
    }

    const float tune = m[2] != 0.0f ? 48.0f * std::clamp ((e.tune + 24.0f) / 48.0f + m[2], 0.0f, 1.0f) - 24.0f : e.tune;
    // The voice's semitone holds the rounded base tune, so the difference goes here: tune 3.4 with
    // an offset of 0.25 becomes 15.4, which leaves 12.4.
    sv.pitchOffset = tune - std::lround (e.tune);

    if (e.filterActive)
    {
        double cutoff = e.cutoff;
        // The position is logarithmic: 632 Hz sits at 0.5 between 20 Hz and 20 kHz, and an offset
        // of 0.25 takes it to about 3557 Hz.
        if (m[3] != 0.0f)
            cutoff = 20.0 *
                     std::pow (1000.0, std::clamp (std::log (std::max (cutoff, 20.0) / 20.0) / std::log (1000.0) + m[3],
                                                   0.0, 1.0));
        cutoff = std::clamp (cutoff, 20.0, 20000.0);
        // The voice glides its cutoff toward the base cutoff; a new voice starts on it.
        sv.baseCutoff.store (cutoff, relaxed);
        if (initial)
            sv.setCutoff (cutoff);
        double res = e.resonance;
        if (m[4] != 0.0f)
            res = std::clamp (res + m[4], 0.0, 1.0);
        sv.filterResonance.store (std::clamp (res, 0.0, 1.0), relaxed);
    }
}

// Applies the routes to sounding voices and publishes the values the panel reads. With several
// voices on one pad, the one started last supplies them. A pad gone quiet is marked inactive but
// keeps its last live values.
void DrumKit::updateVoiceModulation() noexcept
{
    workingActive.fill (false);
    for (auto& v : voices)
    {
        if (!isSounding (v))
            continue;
        const auto& e = (*blockSnapshot)[(size_t)v.pad];
        const Modulation m = sumPadModulation (v, e);
        applyPadParams (v, e, m, false);
        const size_t p = (size_t)v.pad;
        if (workingActive[p] && latestStamp[p] >= v.startStamp)
            continue;
        workingActive[p] = true;
        latestStamp[p] = v.startStamp;
        const float bendNorm = (float)std::clamp (v.sampler.bend / std::max (1.0, bendRangeFor (v.channel)), -1.0, 1.0);
        live[p * 4].store (v.velocity, relaxed);
        live[p * 4 + 1].store ((float)v.sampler.pressure, relaxed);
        live[p * 4 + 2].store ((float)v.sampler.slide, relaxed);
        live[p * 4 + 3].store (bendNorm, relaxed);
    }
    for (int i = 0; i < numPads; ++i)
        padActive[(size_t)i].store (workingActive[(size_t)i], relaxed);
}
