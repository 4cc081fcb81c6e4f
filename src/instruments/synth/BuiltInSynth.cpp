/*
 * Plays a polyphonic wavetable synthesizer from MIDI: each block it adopts the newest settings,
 * renders the voices in spans between events, then applies master effects, smoothed level and a
 * soft clip. Settings are edited on a master copy and cross to the audio thread through three
 * slots swapped by one atomic, while wavetables and the level cross in atomics of their own.
 * Channel 0 shares a pool of voices among its notes, whereas every other channel drives one fixed
 * voice. A block must take its settings before it computes LFO rates or renders, because both read
 * the slot the reader owns at that moment.
 */
#include "instruments/synth/BuiltInSynth.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Turns decibels into a linear factor, with a hard floor: -59 dB and below give exactly 0, so
    // the lowest setting is true silence. For example, -8 dB gives 10^(-0.4), about 0.398.
    float gainForDb (float db)
    {
        return db <= -59.0f ? 0.0f : std::pow (10.0f, db / 20.0f);
    }
    // Forces an oscillator number into the two that exist, so a bad index edits a neighbour
    // instead of memory outside the array: 5 becomes 1 and -1 becomes 0.
    int oscIndex (int osc)
    {
        return std::clamp (osc, 0, 1);
    }
    int lfoIndex (int lfo)
    {
        return std::clamp (lfo, 0, SynthParams::numLfos - 1);
    }

    // Oscillator A's table at creation, built once per process and shared by every synthesizer.
    std::shared_ptr<const Wavetable> defaultTableA()
    {
        static const std::shared_ptr<const Wavetable> table = sharedFactoryWavetable (9);
        return table;
    }

    // The default LFO shape is a triangle from -1 up to 1 at mid cycle and back. First and last
    // values are equal, so the cycle repeats without a jump.
    std::vector<PitchPoint> defaultLfoPoints()
    {
        std::vector<PitchPoint> pts (3);
        pts[0].time = 0.0, pts[0].value = -1.0;
        pts[1].time = 0.5, pts[1].value = 1.0;
        pts[2].time = 1.0, pts[2].value = -1.0;
        return pts;
    }
} // namespace

// Target and current gain start equal, so the first block does not fade in from another level.
BuiltInSynth::BuiltInSynth()
    : slots (std::make_unique<SynthParams[]> (3)), fxSnapshots (std::make_unique<SynthFxSnapshot[]> (3)),
      targetGain (gainForDb (-8.0f)), currentGain (gainForDb (-8.0f))
{
    sendBus[0].assign (sendBusSize, 0.0f);
    sendBus[1].assign (sendBusSize, 0.0f);
    for (auto& pts : lfoPoints)
        pts = defaultLfoPoints();
    // selectedTable holds a raw pointer, so the shared table is put in keepAlive first to keep it
    // alive as long as voices may read it.
    keepAlive.push_back (defaultTableA());
    selectedTable[0] = keepAlive.back().get();
    for (int w = 0; w < 5; ++w)
    {
        basicTables[(size_t)w] = std::make_unique<Wavetable> (makeBasicWavetable ((BasicWave)w));
        basicTablePtrs[w] = basicTables[(size_t)w].get();
    }
    // All three slots start as copies of master, so whichever one the reader owns is valid before
    // anything has been published.
    for (int i = 0; i < 3; ++i)
        slots[(size_t)i] = master;
    // -1 marks a voice that holds no note from channel 0; 0 cannot serve, being a valid note
    // number.
    masterNotes.fill (-1);

    selectedTable[1] = basicTablePtrs[(int)BasicWave::saw];
    installedTable[0] = selectedTable[0];
    installedTable[1] = selectedTable[1];
    // Covers the whole array, including the extra voice at index numVoices that lies outside the
    // channel 0 pool.
    for (auto& v : voices)
    {
        v.attach (&slots[(size_t)readerSlot], &context, basicTablePtrs);
        v.setEffects (&fxSnapshots[(size_t)fxReader]);
        v.oscillator (0).wavetable = selectedTable[0];
        v.oscillator (1).wavetable = selectedTable[1];
        v.prepare (sampleRate);
    }
    computeLfoRates();
}

BuiltInSynth::~BuiltInSynth() = default;

void BuiltInSynth::prepareToPlay (double newRate)
{
    {
        // Reverbs are created on the message thread; preparing them here must not race that.
        std::lock_guard<std::mutex> lock (fxMutex);
        sampleRate = newRate;
        for (auto& r : reverbs)
            if (r != nullptr)
                r->prepare (newRate);
    }
    // Only the two coefficients below use this floor of 8000, which also keeps a zero rate from
    // dividing by zero; the voices get the rate as passed.
    const double f = std::max (8000.0, newRate);
    // One-pole coefficients for a corner at 800 Hz and a time constant of 5 ms. At 48000 Hz they
    // come to about 0.099 and 0.0042.
    masterTilt = (float)(1.0 - std::exp (-2.0 * 3.14159265358979323846 * 800.0 / f));
    masterSmoothing = (float)(1.0 - std::exp (-1.0 / (0.005 * f)));
    for (auto& m : masterSlots)
    {
        // Clears each slot's running state but carries its dry and wet gains over, so a new sample
        // rate does not make the effect mix start again from its defaults.
        const bool gains = m.gainsInitialised;
        const float dry = m.dry, wet = m.wet;
        m = MasterSlotState{};
        m.gainsInitialised = gains, m.dry = dry, m.wet = wet;
    }
    // Newest settings first, so that the voices are prepared with them and the LFO rates below are
    // computed from the same slot.
    acquireParams();
    for (auto& v : voices)
        v.prepare (newRate);
    // Seeds are set again after the voices are prepared, so that a run with fixed seeds begins
    // from the same seeds after every prepare.
    if (fixedSeeds)
        setVoiceSeeds (seedBase);
    computeLfoRates();
}

void BuiltInSynth::setVoiceSeeds (uint32_t base)
{
    fixedSeeds = true;
    seedBase = base;
    // Voice 0 gets the base itself. The product wraps at 32 bits, and because the multiplier is
    // odd, no two voices get the same seed.
    for (size_t i = 0; i < voices.size(); ++i)
        voices[i].setSeed (base + (uint32_t)i * 0x9E3779B9u);
}

// Returns a copy of what was last set, which the audio thread may not have picked up yet.
SynthParams BuiltInSynth::getParams() const
{
    std::lock_guard<std::mutex> lock (writerMutex);
    return master;
}

// Reads master without locking, so the caller must already hold writerMutex, the lock getParams
// takes for the same data.
void BuiltInSynth::publishLocked()
{
    slots[(size_t)writerSlot] = master;
    // Swaps the filled slot for the one in the middle. If the writer holds 0 and the middle holds
    // 1, the middle becomes 0 plus newFlag and the writer goes on with 1. When the reader has not
    // collected the previous settings, the writer gets that slot back and reuses it, so only the
    // latest settings arrive. The mask strips the flag from the returned index.
    writerSlot = middleSlot.exchange (writerSlot | newFlag, std::memory_order_acq_rel) & slotMask;
}

void BuiltInSynth::acquireParams() noexcept
{
    // Without this check a swap with nothing new would hand the reader an older slot.
    if ((middleSlot.load (std::memory_order_acquire) & newFlag) == 0)
        return;
    // Stores the old slot without newFlag, which marks the middle as already read.
    readerSlot = middleSlot.exchange (readerSlot, std::memory_order_acq_rel) & slotMask;
    const SynthParams* p = &slots[(size_t)readerSlot];
    // The slot just given up may be overwritten by the next publish, so every voice has to leave
    // it now.
    for (auto& v : voices)
        v.setParams (p);
}

// An out-of-range voice or source reads as 0. The extra voice at numVoices counts as out of range
// here.
double BuiltInSynth::voiceSourceValue (int voice, int source) const noexcept
{
    if (voice < 0 || voice >= numVoices || source < modSrcVelocity || source > modSrcX)
        return 0.0;
    return voices[(size_t)voice].modSourceValue (source);
}

// Reports the active voice with the highest index. The extra voice is asked only when the whole
// pool is idle, and 0 is returned when that is idle too.
int BuiltInSynth::currentEnvelopeStage() const noexcept
{
    for (int i = numVoices - 1; i >= 0; --i)
        if (voices[(size_t)i].isActive())
            return (int)voices[(size_t)i].getAmpState();
    const auto& preview = voices[numVoices];
    return preview.isActive() ? (int)preview.getAmpState() : 0;
}

// Gives the length of an LFO cycle in beats, from 16 down to an eighth of a beat; the thirds and
// sixths are triplets. Numbers outside 0 to 10 take the nearest end.
double BuiltInSynth::divisionBeats (int division) noexcept
{
    static constexpr double beats[11] = {16.0, 8.0, 4.0, 2.0, 1.0, 2.0 / 3.0, 0.5, 1.0 / 3.0, 0.25, 1.0 / 6.0, 0.125};
    return beats[std::clamp (division, 0, 10)];
}

void BuiltInSynth::computeLfoRates() noexcept
{
    const SynthParams& p = slots[(size_t)readerSlot];
    for (int k = 0; k < SynthParams::numLfos; ++k)
    {
        const auto& l = p.lfo[k];
        // A synced rate is beats per second over beats per cycle: at tempo 120, division 4 (one
        // beat) gives 2 Hz and division 0 (16 beats) gives 0.125 Hz.
        const double rate = l.sync ? (tempo / 60.0) / divisionBeats (l.division) : l.rateHz;
        context.lfoRate[k] = std::max (0.0, rate);
    }
}

void BuiltInSynth::installPendingWavetables() noexcept
{
    for (int o = 0; o < 2; ++o)
    {
        // Taking the pointer and leaving null installs each request once; if several came since
        // the last block, only the last is seen.
        const Wavetable* t = pendingTable[o].exchange (nullptr, std::memory_order_acq_rel);
        if (t == nullptr)
            continue;
        for (auto& v : voices)
            v.oscillator (o).wavetable = t;
        // Stored only after every voice has switched. A thread that loads the new pointer with
        // acquire order therefore knows that the voices have left the old table.
        installedTable[o].store (t, std::memory_order_release);
    }
}

// Passes levels up to 0.8 unchanged and bends the rest towards 1. The factors 0.2 and 5 multiply
// to a slope of 1 at the joint, so the curve has no corner there: an input of 1.0 gives about
// 0.952.
float BuiltInSynth::softClip (float x) noexcept
{
    const float a = std::abs (x);
    if (a <= 0.8f)
        return x;
    const float y = 0.8f + 0.2f * std::tanh ((a - 0.8f) * 5.0f);
    return x < 0.0f ? -y : y;
}

void BuiltInSynth::renderNextBlock (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi)
{
    renderNextBlock (buffer, midi, 0, buffer.getNumSamples());
}

void BuiltInSynth::renderNextBlock (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, int start, int num)
{
    // start is limited before num, because the room left for num depends on it.
    start = std::clamp (start, 0, buffer.getNumSamples());
    num = std::clamp (num, 0, buffer.getNumSamples() - start);
    if (num > 0)
        buffer.clear (start, num);

    // Done before the early return, so settings and tables are taken over even when the block has
    // nothing to render.
    acquireParams();
    acquireEffects();
    computeLfoRates();
    installPendingWavetables();

    // Rendering needs two channels. With fewer, the range stays silent and the block's MIDI is not
    // read.
    if (buffer.getNumChannels() < 2 || num <= 0)
        return;

    float* left = buffer.getWritePointer (0, start);
    float* right = buffer.getWritePointer (1, start);
    const juce::ScopedNoDenormals noDenormals;

    const SynthFxSnapshot& fx = fxSnapshots[(size_t)fxReader];
    // A block longer than the send bus runs without the send, since the bus is not resized here.
    sendActive = fx.published && fx.sendSlot >= 0 && num <= sendBusSize;
    if (sendActive)
    {
        std::fill_n (sendBus[0].data(), num, 0.0f);
        std::fill_n (sendBus[1].data(), num, 0.0f);
    }
    // renderVoices is handed pointers into the block; subtracting this start gives it the matching
    // offset in the send bus.
    blockLeft = left;

    int p = 0;
    for (const auto meta : midi)
    {
        const int s = meta.samplePosition - start;
        // Audio up to the event is rendered before the event is applied, which gives
        // sample-accurate timing. Limiting to p..num means an event before the range acts at once
        // and one past it acts at the end. With start 64, an event at 100 lands on sample 36.
        const int e = std::clamp (s, p, num);
        if (e > p)
        {
            renderVoices (left + p, right + p, e - p);
            p = e;
        }
        // Read in place: system and long messages are ignored, so nothing needs copying.
        handleMidiEvent (meta.data, meta.numBytes);
    }
    if (p < num)
        renderVoices (left + p, right + p, num - p);

    // Runs on the finished mix of voices, before the level, so turning the level down also fades
    // effect tails.
    if (fx.published && fx.count[1] > 0)
        renderMasterEffects (left, right, num);

    const float target = targetGain.load (std::memory_order_relaxed);
    // Moves 0.5 % of the remaining distance per sample, a time constant of about 200 samples, so
    // that level changes do not click.
    const float c = 1.0f - 0.995f;
    float g = currentGain;
    for (int i = 0; i < num; ++i)
    {
        g += (target - g) * c;
        left[i] *= g;
        right[i] *= g;
    }
    currentGain = g;

    // Clips after the level, so a higher level pushes more of the signal into the curve.
    for (int i = 0; i < num; ++i)
    {
        left[i] = softClip (left[i]);
        right[i] = softClip (right[i]);
    }
}

void BuiltInSynth::renderVoices (float* left, float* right, int count) noexcept
{
    const SynthParams& prm = slots[(size_t)readerSlot];
    for (int k = 0; k < SynthParams::numLfos; ++k)
    {
        const auto& l = prm.lfo[k];
        // Retriggered and mode 1 LFOs do not use the shared phase, and their global phase stands
        // still.
        if (l.retrigger || l.mode == 1)
            continue;
        const double shared = globalLfoPhase[k] + l.phase;
        for (auto& v : voices)
            v.lfo (k).sharedPhase = shared;
        // Advances by the cycles in this span, whether or not a voice sounds: 480 samples at 2 Hz
        // and 48000 Hz add 0.02.
        globalLfoPhase[k] += count * context.lfoRate[k] / sampleRate;
        // Drops whole cycles only, which leaves the waveform position alone while keeping the
        // number small enough to stay precise.
        if (globalLfoPhase[k] > 1.0e6)
            globalLfoPhase[k] -= std::floor (globalLfoPhase[k]);
    }
    float* sl = sendActive ? sendBus[0].data() + (left - blockLeft) : nullptr;
    float* sr = sendActive ? sendBus[1].data() + (left - blockLeft) : nullptr;
    for (auto& v : voices)
        if (v.isActive())
        {
            v.setSendBuffers (sl, sr);
            v.render (left, right, count);
        }
}

void BuiltInSynth::handleMidiEvent (const uint8_t* data, int numBytes) noexcept
{
    if (data == nullptr || numBytes < 1)
        return;
    const int status = data[0];
    // Skips stray data bytes and system messages, neither of which carries a channel.
    if (status < 0x80 || status >= 0xF0)
        return;
    const int type = status & 0xF0;
    const int channel = status & 0x0F;
    // A missing data byte reads as 0, and the mask keeps both values within 0 to 127, so they can
    // index the note arrays.
    const int d1 = numBytes > 1 ? (data[1] & 0x7F) : 0;
    const int d2 = numBytes > 2 ? (data[2] & 0x7F) : 0;
    if (channel == 0)
        handleMasterChannel (type, d1, d2);
    else
        handleMemberChannel (channel, type, d1, d2);
}

// Channel c plays voice c - 1, and channels beyond numVoices all share the extra voice. With one
// voice per channel, a note-off ends it whatever its note number.
void BuiltInSynth::handleMemberChannel (int c, int type, int d1, int d2) noexcept
{
    const bool poly = c <= numVoices;
    const int index = poly ? c - 1 : numVoices;
    SynthVoice& v = voices[(size_t)index];
    // Calls touch only when the value really moved. One controller step is 1/127, about 0.008, and
    // stays under the limit, so jitter does not count.
    auto renewIfMoved = [&] (double before, double after)
    {
        if (poly && std::abs (after - before) > 0.01)
            touch (index);
    };

    switch (type)
    {
        case 0x90:
            if (d2 > 0)
            {
                v.noteOn (d1, d2);
                if (poly)
                    touch (index);
                break;
            }
            // In MIDI a note-on with velocity 0 is a note-off.
            [[fallthrough]];
        case 0x80:
            v.noteOff();
            break;
        case 0xE0:
            // The 14-bit value is centred on 8192. With a range of 48, 12288 gives 24, 0 gives -48
            // and the top value, 16383, falls just short of 48.
            v.setBend (((d1 | (d2 << 7)) - 8192) * (1.0 / 8192.0) * memberBendRange);
            break;
        case 0xD0:
        {
            const double before = v.getPressure();
            v.setPressure (d1 / 127.0);
            renewIfMoved (before, v.getPressure());
            break;
        }
        case 0xB0:
            if (d1 == 74)
            {
                const double before = v.getSlide();
                v.setSlide (d2 / 127.0);
                renewIfMoved (before, v.getSlide());
            }
            else if (d1 == 10)
            {
                const double before = v.getX();
                v.setX (d2 / 127.0);
                renewIfMoved (before, v.getX());
            }
            else if (d1 == 123)
                v.noteOff();
            else if (d1 == 120)
                v.kill();
            break;
        default:
            break;
    }
}

void BuiltInSynth::handleMasterChannel (int type, int d1, int d2) noexcept
{
    // Reaches voices with a note in masterNotes. A released voice has lost its entry, so its tail
    // keeps the bend and expression it had.
    auto forMasterVoices = [this] (auto&& fn)
    {
        for (int i = 0; i < numVoices; ++i)
            if (masterNotes[(size_t)i] >= 0)
                fn (voices[(size_t)i]);
    };

    switch (type)
    {
        case 0x90:
            if (d2 > 0)
            {
                int pick = -1;
                // Takes the idle voice with the lowest index, if there is one.
                for (int i = 0; i < numVoices && pick < 0; ++i)
                    if (!voices[(size_t)i].isActive())
                        pick = i;
                if (pick < 0)
                    pick = ((allocationCounter % numVoices) + numVoices) % numVoices;
                ++allocationCounter;
                SynthVoice& v = voices[(size_t)pick];
                if (v.isActive())
                    v.noteOff(); // also clears the pending expression flags
                v.noteOn (d1, d2);
                touch (pick);
                // The wheel is not sent again for each note, so a new note has to be given its
                // present position.
                v.setBend (masterBend);
                masterNotes[(size_t)pick] = d1;
                held[(size_t)d1].store (1, std::memory_order_relaxed);
                break;
            }
            [[fallthrough]];
        case 0x80:
            // Releases every voice that holds this note, so one note-off ends both voices of a
            // note struck twice.
            for (int i = 0; i < numVoices; ++i)
                if (masterNotes[(size_t)i] == d1 && voices[(size_t)i].isActive())
                {
                    voices[(size_t)i].noteOff();
                    masterNotes[(size_t)i] = -1;
                }
            // Cleared even when no voice matched, as happens when the note's voice was taken over
            // by another.
            held[(size_t)d1].store (0, std::memory_order_relaxed);
            break;
        case 0xE0:
            masterBend = ((d1 | (d2 << 7)) - 8192) * (1.0 / 8192.0) * masterBendRange;
            forMasterVoices ([this] (SynthVoice& v) { v.setBend (masterBend); });
            break;
        case 0xD0:
            forMasterVoices ([d1] (SynthVoice& v) { v.setPressure (d1 / 127.0); });
            break;
        case 0xB0:
            switch (d1)
            {
                case 74:
                    forMasterVoices ([d2] (SynthVoice& v) { v.setSlide (d2 / 127.0); });
                    break;
                case 10:
                    forMasterVoices ([d2] (SynthVoice& v) { v.setX (d2 / 127.0); });
                    break;
                case 101:
                    rpnMsb = d2;
                    break;
                case 100:
                    rpnLsb = d2;
                    break;
                case 6:
                    // Registered parameter 0/0 is the pitch bend range. The new range applies from
                    // the next bend message; the bend in force is not rescaled.
                    if (rpnMsb == 0 && rpnLsb == 0)
                        masterBendRange = d2;
                    break;
                case 123:
                    // All notes off releases only channel 0's own notes, letting them fade through
                    // their release.
                    for (int i = 0; i < numVoices; ++i)
                        if (masterNotes[(size_t)i] >= 0)
                        {
                            if (voices[(size_t)i].isActive())
                                voices[(size_t)i].noteOff();
                            masterNotes[(size_t)i] = -1;
                        }
                    for (auto& h : held)
                        h.store (0, std::memory_order_relaxed);
                    break;
                case 120:
                    // All sound off cuts every voice at once, including those played by other
                    // channels and the extra voice.
                    for (int i = 0; i < numVoices; ++i)
                    {
                        voices[(size_t)i].kill();
                        masterNotes[(size_t)i] = -1;
                    }
                    voices[numVoices].kill();
                    for (auto& h : held)
                        h.store (0, std::memory_order_relaxed);
                    break;
                default:
                    break;
            }
            break;
        default:
            break;
    }
}

// --- Setters ---------------------------------------------------------------------------------------

void BuiltInSynth::setOctave (int v)
{
    editParams ([v] (SynthParams& p) { p.octave = std::clamp (v, -3, 3); });
}
void BuiltInSynth::setSemitone (int v)
{
    editParams ([v] (SynthParams& p) { p.semitone = std::clamp (v, -24, 24); });
}
void BuiltInSynth::setTuning (double hz)
{
    editParams ([hz] (SynthParams& p) { p.tuningA4 = std::clamp (hz, 400.0, 480.0); });
}
void BuiltInSynth::setLevelDb (float db)
{
    levelDb.store (db);
    // Bypasses the parameter slots: the renderer reads this target each block and glides to it,
    // while levelDb keeps the decibels as given.
    targetGain.exchange (gainForDb (db));
}
// The envelope times are kept as set (the saved sound keeps them); voices clamp when they read.
void BuiltInSynth::setAttack (double s)
{
    editParams ([s] (SynthParams& p) { p.attack = s; });
}
void BuiltInSynth::setHold (double s)
{
    editParams ([s] (SynthParams& p) { p.hold = s; });
}
void BuiltInSynth::setDecay (double s)
{
    editParams ([s] (SynthParams& p) { p.decay = s; });
}
void BuiltInSynth::setSustain (double level)
{
    editParams ([level] (SynthParams& p) { p.sustain = level; });
}
void BuiltInSynth::setRelease (double s)
{
    editParams ([s] (SynthParams& p) { p.release = s; });
}
void BuiltInSynth::setReleaseCurve (double e)
{
    editParams ([e] (SynthParams& p) { p.releaseCurve = std::clamp (e, 0.5, 8.0); });
}
void BuiltInSynth::setGlide (double s)
{
    editParams ([s] (SynthParams& p) { p.glide = std::clamp (s, 0.0, 2.0); });
}
void BuiltInSynth::setPan (double v)
{
    editParams ([v] (SynthParams& p) { p.pan = std::clamp (v, -1.0, 1.0); });
}
void BuiltInSynth::setPhase (double v)
{
    editParams ([v] (SynthParams& p) { p.startPhase = std::clamp (v, 0.0, 1.0); });
}
void BuiltInSynth::setPhaseRandom (double v)
{
    editParams ([v] (SynthParams& p) { p.phaseRandom = std::clamp (v, 0.0, 1.0); });
}
void BuiltInSynth::setFilterOn (bool on)
{
    editParams ([on] (SynthParams& p) { p.filterOn = on; });
}
void BuiltInSynth::setFilterType (int type)
{
    // Limits the number while it is still signed. Converted first, -1 would become a huge value
    // and end up as 9 instead of 0.
    editParams ([type] (SynthParams& p) { p.filterType = (uint32_t)std::clamp (type, 0, 9); });
}
void BuiltInSynth::setFilterCutoff (double hz)
{
    editParams ([hz] (SynthParams& p) { p.cutoff = std::clamp (hz, 20.0, 20000.0); });
}
void BuiltInSynth::setFilterResonance (double r)
{
    editParams ([r] (SynthParams& p) { p.resonance = std::clamp (r, 0.0, 1.0); });
}
void BuiltInSynth::setFilterDrive (double d)
{
    editParams ([d] (SynthParams& p) { p.drive = std::clamp (d, 0.0, 1.0); });
}
void BuiltInSynth::setFilterMix (double w)
{
    editParams ([w] (SynthParams& p) { p.filterMix = std::clamp (w, 0.0, 1.0); });
}
void BuiltInSynth::setFilterKeyTrack (double k)
{
    editParams ([k] (SynthParams& p) { p.keyTrack = std::clamp (k, 0.0, 1.0); });
}
void BuiltInSynth::setFilterRouting (int mask)
{
    // Treated as four separate bits, not as a range: higher bits are dropped, so 16 becomes 0
    // rather than 15.
    editParams ([mask] (SynthParams& p) { p.filterRouting = (uint32_t)mask & 15u; });
}
void BuiltInSynth::setPressureToCutoff (double v)
{
    editParams ([v] (SynthParams& p) { p.pressureToCutoff = std::clamp (v, 0.0, 1.0); });
}
void BuiltInSynth::setSlideToCutoff (double v)
{
    editParams ([v] (SynthParams& p) { p.slideToCutoff = std::clamp (v, 0.0, 1.0); });
}
void BuiltInSynth::setFilterEnvAmount (double v)
{
    editParams ([v] (SynthParams& p) { p.filterEnvAmount = std::clamp (v, -4.0, 4.0); });
}
void BuiltInSynth::setFilterEnvAttack (double s)
{
    // Negative times become 0; there is no upper limit here.
    editParams ([s] (SynthParams& p) { p.filterEnvAttack = std::max (0.0, s); });
}
void BuiltInSynth::setFilterEnvDecay (double s)
{
    editParams ([s] (SynthParams& p) { p.filterEnvDecay = std::max (0.0, s); });
}
void BuiltInSynth::setFilterEnvSustain (double v)
{
    editParams ([v] (SynthParams& p) { p.filterEnvSustain = std::clamp (v, 0.0, 1.0); });
}
void BuiltInSynth::setFilterEnvRelease (double s)
{
    editParams ([s] (SynthParams& p) { p.filterEnvRelease = std::max (0.0, s); });
}
void BuiltInSynth::setVelocityToCutoff (double v)
{
    editParams ([v] (SynthParams& p) { p.velocityToCutoff = std::clamp (v, 0.0, 4.0); });
}
void BuiltInSynth::setSubOscillator (bool on, int shape, int octave, double level)
{
    // All four values change in one edit, so they are not set one by one with mixtures in between.
    editParams (
        [=] (SynthParams& p)
        {
            p.subOn = on;
            p.subShape = std::clamp (shape, 0, 3);
            p.subOctave = std::clamp (octave, -4, 2);
            p.subLevel = std::clamp (level, 0.0, 1.0);
        });
}
void BuiltInSynth::setNoise (bool on, int colour, double level)
{
    editParams (
        [=] (SynthParams& p)
        {
            p.noiseOn = on;
            p.noiseColour = std::clamp (colour, 0, 3);
            p.noiseLevel = std::clamp (level, 0.0, 1.0);
        });
}

void BuiltInSynth::setUnison (int count, int osc)
{
    editParams (
        [=] (SynthParams& p)
        {
            auto& o = p.osc[oscIndex (osc)];
            o.unisonCount = std::clamp (count, 1, SynthOscillator::maxUnison);
            // Each setter of a unison field (count, detune, blend, width, spread or stack mode)
            // raises this number, even if the value stays the same. A new setter for such a field
            // has to do so too.
            ++o.unisonGeneration;
        });
}
void BuiltInSynth::setDetune (double cents, int osc)
{
    editParams (
        [=] (SynthParams& p)
        {
            auto& o = p.osc[oscIndex (osc)];
            o.detune = cents;
            ++o.unisonGeneration;
        });
}
void BuiltInSynth::setBlend (double b, int osc)
{
    editParams (
        [=] (SynthParams& p)
        {
            auto& o = p.osc[oscIndex (osc)];
            o.blend = std::clamp (b, 0.0, 1.0);
            ++o.unisonGeneration;
        });
}
void BuiltInSynth::setStereoWidth (double w, int osc)
{
    editParams (
        [=] (SynthParams& p)
        {
            auto& o = p.osc[oscIndex (osc)];
            o.width = std::clamp (w, 0.0, 1.0);
            ++o.unisonGeneration;
        });
}
void BuiltInSynth::setUnisonMode (int mode, int osc)
{
    editParams (
        [=] (SynthParams& p)
        {
            auto& o = p.osc[oscIndex (osc)];
            o.spreadMode = (uint32_t)std::clamp (mode, 0, 3);
            ++o.unisonGeneration;
        });
}
void BuiltInSynth::setUnisonStack (int mode, int osc)
{
    editParams (
        [=] (SynthParams& p)
        {
            auto& o = p.osc[oscIndex (osc)];
            o.stackMode = (uint32_t)std::clamp (mode, 0, 8);
            ++o.unisonGeneration;
        });
}
void BuiltInSynth::setOscPitch (int osc, int octave, int semitones, double fine)
{
    editParams (
        [=] (SynthParams& p)
        {
            // Pitch leaves unisonGeneration alone, as do the on, shape and cross setters.
            auto& o = p.osc[oscIndex (osc)];
            o.octave = std::clamp (octave, -4, 4);
            o.semitone = std::clamp (semitones, -12, 12);
            o.fine = std::clamp (fine, -100.0, 100.0);
        });
}
void BuiltInSynth::setOscOn (bool on, int osc)
{
    editParams ([=] (SynthParams& p) { p.osc[oscIndex (osc)].enabled = on; });
}
void BuiltInSynth::setOscShape (int mode, double amount, int osc)
{
    editParams (
        [=] (SynthParams& p)
        {
            auto& o = p.osc[oscIndex (osc)];
            o.shapeMode = (uint32_t)std::clamp (mode, 0, 6);
            o.shapeAmount = std::clamp (amount, 0.0, 1.0);
        });
}
void BuiltInSynth::setOscCross (int mode, double amount, int osc)
{
    editParams (
        [=] (SynthParams& p)
        {
            auto& o = p.osc[oscIndex (osc)];
            o.crossMode = (uint32_t)std::clamp (mode, 0, 4);
            o.crossAmount = std::clamp (amount, 0.0, 1.0);
        });
}
void BuiltInSynth::setLfoRate (double hz, int lfo)
{
    // Used while sync is off. The lower limit keeps a free LFO moving, at one cycle in 100
    // seconds.
    editParams ([=] (SynthParams& p) { p.lfo[lfoIndex (lfo)].rateHz = std::clamp (hz, 0.01, 40.0); });
}
void BuiltInSynth::setLfoPhase (double phase, int lfo)
{
    // A fraction of a cycle, added to the shared phase when rendering: 0.25 puts this LFO a
    // quarter cycle ahead.
    editParams ([=] (SynthParams& p) { p.lfo[lfoIndex (lfo)].phase = std::clamp (phase, 0.0, 1.0); });
}
