/*
 * Parses a SoundFont 2 byte stream into presets made of flat, playable zones plus one float array
 * of sample data, and holds the small setup calls of the font object. Loading walks the RIFF
 * chunks once: the preset tables are collected raw in a Hydra and the samples are converted as
 * they are read. Sf2FontBuilder runs only after that walk, because it checks zone positions
 * against the final sample count, so the order of the lists in the file does not matter. It
 * expands every preset zone over the instrument it names, adding the preset's values to the
 * instrument's before clamping and converting units. Failures while loading give a null font,
 * never a half-filled one.
 */
#include "instruments/sf2/Sf2Font.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
    // One more than the highest number in Gen, so an array of this size can be indexed directly by
    // any Gen value.
    constexpr int kGeneratorCount = 59;

    // The values are the numbers stored in GenRecord::oper and also the indices into
    // BuildZone::gen, so they must not be renumbered. convertEnvelope also relies on 25 to 32 and
    // 33 to 40 being two runs in the same order.
    enum Gen
    {
        startAddrsOffset = 0,
        endAddrsOffset = 1,
        startloopAddrsOffset = 2,
        endloopAddrsOffset = 3,
        startAddrsCoarseOffset = 4,
        modLfoToPitch = 5,
        vibLfoToPitch = 6,
        modEnvToPitch = 7,
        initialFilterFc = 8,
        initialFilterQ = 9,
        modLfoToFilterFc = 10,
        modEnvToFilterFc = 11,
        endAddrsCoarseOffset = 12,
        modLfoToVolume = 13,
        pan = 17,
        delayModLFO = 21,
        freqModLFO = 22,
        delayVibLFO = 23,
        freqVibLFO = 24,
        delayModEnv = 25,
        attackModEnv = 26,
        holdModEnv = 27,
        decayModEnv = 28,
        sustainModEnv = 29,
        releaseModEnv = 30,
        keynumToModEnvHold = 31,
        keynumToModEnvDecay = 32,
        delayVolEnv = 33,
        attackVolEnv = 34,
        holdVolEnv = 35,
        decayVolEnv = 36,
        sustainVolEnv = 37,
        releaseVolEnv = 38,
        keynumToVolEnvHold = 39,
        keynumToVolEnvDecay = 40,
        instrument = 41,
        keyRange = 43,
        velRange = 44,
        startloopAddrsCoarseOffset = 45,
        initialAttenuation = 48,
        endloopAddrsCoarseOffset = 50,
        coarseTune = 51,
        fineTune = 52,
        sampleID = 53,
        sampleModes = 54,
        scaleTuning = 56,
        exclusiveClass = 57,
        overridingRootKey = 58
    };

    // ---- raw hydra records ----
    struct PresetHeader
    {
        // Copied as 20 raw bytes and possibly without a terminator; buildPreset adds one before
        // the name leaves the loader.
        char name[20];
        uint16_t preset, bank, bag;
    };
    struct Bag
    {
        // Both are start indices. A bag has no count of its own: its generators end where the next
        // bag's begin, which is why each table needs one closing record.
        uint16_t gen, mod;
    };
    struct GenRecord
    {
        uint16_t oper;
        uint16_t amount; // signed value, or lo/hi bytes of a range
        // The same 16 bits are read in two ways: 0xFFFF is -1 as a signed amount, while 0x7F3C is
        // the range 60 (low byte) to 127 (high byte).
        int16_t s() const { return (int16_t)amount; }
        uint8_t lo() const { return (uint8_t)(amount & 0xFF); }
        uint8_t hi() const { return (uint8_t)(amount >> 8); }
    };
    struct InstRecord
    {
        char name[20];
        uint16_t bag;
    };
    struct SampleHeader
    {
        char name[20];
        uint32_t start, end, loopStart, loopEnd, rate;
        uint8_t pitch;
        int8_t correction;
    };

    // Put together byte by byte, so neither the alignment of p nor the byte order of the machine
    // matters: 0x34, 0x12 gives 0x1234.
    uint16_t u16 (const uint8_t* p)
    {
        return (uint16_t)(p[0] | (p[1] << 8));
    }
    uint32_t u32 (const uint8_t* p)
    {
        // Each byte is widened to unsigned before the shift; a plain int would overflow when a top
        // byte of 0x80 or more is shifted by 24.
        return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
    }

    bool validId (const uint8_t* id)
    {
        return id[0] >= 33 && id[0] <= 121;
    }
    bool idIs (const uint8_t* id, const char* name)
    {
        // Compares exactly four bytes, case included. The id in the file has no terminator, so a
        // string comparison would read past it.
        return std::memcmp (id, name, 4) == 0;
    }

    // The tables of the pdta list as they stand in the file, with no index checked yet. The flags
    // record that a chunk was seen, which is not the same as its vector having entries: the
    // modulator chunks are required but their contents are not kept.
    struct Hydra
    {
        std::vector<PresetHeader> phdr;
        std::vector<Bag> pbag, ibag;
        std::vector<GenRecord> pgen, igen;
        std::vector<InstRecord> inst;
        std::vector<SampleHeader> shdr;
        bool havePhdr = false, havePbag = false, havePmod = false, havePgen = false, haveInst = false, haveIbag = false,
             haveImod = false, haveIgen = false, haveShdr = false;

        bool complete() const
        {
            return havePhdr && havePbag && havePmod && havePgen && haveInst && haveIbag && haveImod && haveIgen &&
                   haveShdr;
        }
    };

    // Reads a whole chunk of fixed-size records; the caller has checked size % recordSize == 0.
    bool readRecords (Sf2Stream& s, uint32_t size, std::vector<uint8_t>& raw)
    {
        // raw is reused from chunk to chunk, so its old contents are gone after this call. An
        // empty chunk succeeds without touching the stream.
        raw.resize (size);
        return size == 0 || s.read (raw.data(), size) == size;
    }

    bool skipPadded (Sf2Stream& s, uint32_t size, uint64_t& remaining)
    {
        // RIFF chunks are padded to an even length, so a size of 5 occupies 6 bytes. The sum is 64
        // bits wide because the largest 32-bit size plus its pad would wrap to 0.
        uint64_t total = (uint64_t)size + (size & 1u);
        if (total > remaining)
            total = remaining; // a missing pad byte at the very end is tolerated
        // Reduced before the skip is tried, so after a failure the count no longer matches the
        // stream and the caller has to stop.
        remaining -= total;
        return s.skip ((size_t)total);
    }

    // ---- zone building ----
    struct BuildZone
    {
        int32_t gen[kGeneratorCount]{};
        // 64 bits because one coarse step is 32768 samples: a single record can already reach
        // 2^30, and a few of them added together would overflow 32 bits.
        int64_t offStart = 0, offEnd = 0, offLoopStart = 0, offLoopEnd = 0;
        uint8_t keyLo = 0, keyHi = 127, velLo = 0, velHi = 127;
        int32_t loopMode = 0;
        uint32_t exclusiveClass = 0;
        int32_t keyCentre = 60;

        // All generators start at 0 because preset values are offsets added to the instrument's; a
        // preset that sets nothing changes nothing.
        static BuildZone presetLevel() { return BuildZone(); }
        static BuildZone instrumentLevel()
        {
            // Instrument values are absolute, so they need real defaults: 100 cents per key, a
            // fully open filter and times of -12000 timecents, which convert to 0 seconds. A key
            // centre of -1 means that the sample header's pitch is used.
            BuildZone z;
            z.keyCentre = -1;
            z.gen[scaleTuning] = 100;
            z.gen[initialFilterFc] = 13500;
            for (int g : {delayVolEnv, attackVolEnv, holdVolEnv, decayVolEnv, releaseVolEnv, delayModEnv, attackModEnv,
                          holdModEnv, decayModEnv, releaseModEnv, delayModLFO, delayVibLFO})
                z.gen[g] = -12000;
            return z;
        }

        // Called once per record in file order. Position offsets add up, so a coarse value of 2
        // and a fine value of 10 give 2 * 32768 + 10 = 65546 samples; every other setting is
        // replaced by the later record.
        void apply (const GenRecord& g)
        {
            const int n = g.oper;
            const int32_t v = g.s();
            switch (n)
            {
                case startAddrsOffset:
                    offStart += v;
                    break;
                case endAddrsOffset:
                    offEnd += v;
                    break;
                case startloopAddrsOffset:
                    offLoopStart += v;
                    break;
                case endloopAddrsOffset:
                    offLoopEnd += v;
                    break;
                case startAddrsCoarseOffset:
                    offStart += (int64_t)v * 32768;
                    break;
                case endAddrsCoarseOffset:
                    offEnd += (int64_t)v * 32768;
                    break;
                case startloopAddrsCoarseOffset:
                    offLoopStart += (int64_t)v * 32768;
                    break;
                case endloopAddrsCoarseOffset:
                    offLoopEnd += (int64_t)v * 32768;
                    break;
                case keyRange:
                    keyLo = g.lo();
                    keyHi = g.hi();
                    break;
                case velRange:
                    velLo = g.lo();
                    velHi = g.hi();
                    break;
                case sampleModes:
                {
                    // Only the low two bits count: 1 loops continuously, 3 loops until release and
                    // becomes 2 here, while 0 and 2 both mean no loop.
                    const int m = g.amount & 3;
                    loopMode = m == 1 ? 1 : (m == 3 ? 2 : 0);
                    break;
                }
                // Qualified because the member of the same name hides the enumerator inside this
                // struct.
                case Gen::exclusiveClass:
                    exclusiveClass = g.amount;
                    break;
                case overridingRootKey:
                    keyCentre = v;
                    break;
                case instrument:
                case sampleID:
                    break; // structural, handled by the caller
                case 5:
                case 6:
                case 7:
                case 8:
                case 9:
                case 10:
                case 11:
                case 13:
                case 17:
                case 21:
                case 22:
                case 23:
                case 24:
                case 25:
                case 26:
                case 27:
                case 28:
                case 29:
                case 30:
                case 31:
                case 32:
                case 33:
                case 34:
                case 35:
                case 36:
                case 37:
                case 38:
                case 39:
                case 40:
                case 48:
                case 51:
                case 52:
                case 56:
                    // No bounds check is needed here: the case labels admit only numbers below
                    // kGeneratorCount, and anything else the file contains ends in default.
                    gen[n] = v;
                    break;
                default:
                    break; // effects sends, keynum, velocity, reserved and unknown numbers
            }
        }
    };

    bool rangesOverlap (const BuildZone& a, const BuildZone& b)
    {
        // Bounds are inclusive, so zones that share a single key, such as 0 to 60 and 60 to 127,
        // overlap. Both the keys and the velocities have to meet.
        return a.keyLo <= b.keyHi && b.keyLo <= a.keyHi && a.velLo <= b.velHi && b.velLo <= a.velHi;
    }

    int32_t clampi (int64_t v, int32_t lo, int32_t hi)
    {
        // Clamped while still 64 bits wide and narrowed afterwards, so the cast cannot change the
        // value.
        return (int32_t)std::clamp<int64_t> (v, lo, hi);
    }

    float timecentsToSeconds (int32_t tc)
    {
        // 1200 timecents double the time: 0 is 1 second, -1200 is 0.5 and 1200 is 2. Values near
        // the -12000 floor become exactly 0, so a default stage takes no time instead of about a
        // millisecond.
        return tc < -11950 ? 0.0f : (float)std::pow (2.0, tc / 1200.0);
    }

    void convertEnvelope (Sf2EnvelopeParams& e, const int32_t* m, int delayG, bool amplitude)
    {
        // Generators of one envelope are consecutive: delay, attack, hold, decay, sustain, release, key-to-hold,
        // key-to-decay.
        const int32_t delay = m[delayG], attack = m[delayG + 1], hold = m[delayG + 2], decay = m[delayG + 3],
                      sustain = m[delayG + 4], release = m[delayG + 5], k2h = m[delayG + 6], k2d = m[delayG + 7];
        // Delay, attack and release do not depend on the key, so they can become seconds right
        // away.
        e.delay = timecentsToSeconds (delay);
        e.attack = timecentsToSeconds (attack);
        e.release = timecentsToSeconds (release);
        e.keyToHold = (float)k2h;
        e.keyToDecay = (float)k2d;
        // With a key-dependent hold or decay the final time is known only at note-on, so the field
        // keeps timecents. Whoever reads it must look at keyToHold or keyToDecay first to know the
        // unit.
        e.hold = k2h == 0 ? timecentsToSeconds (hold) : (float)hold;
        e.decay = k2d == 0 ? timecentsToSeconds (decay) : (float)decay;
        if (amplitude)
        {
            // Amplitude sustain is an attenuation in centibels: 0 gives level 1, 200 gives 0.1,
            // and from 1000 on (100 dB) the level is exactly 0.
            if (sustain < 0)
                e.sustain = 0.0f;
            else
                e.sustain = (-sustain / 10.0 <= -100.0) ? 0.0f : (float)std::pow (10.0, -sustain / 200.0);
        }
        else
        {
            // The modulation envelope's sustain is a linear drop in tenths of a percent: 250 gives
            // 0.75 and 1000 gives 0.
            e.sustain = sustain < 0 ? 0.0f : 1.0f - sustain / 1000.0f;
        }
    }
} // namespace

// Turns the hydra into flat zones. Every index into the hydra arrays is checked here: structural
// indices that leave their arrays refuse the font; a zone naming a missing instrument or sample, or
// sample positions outside the data, is skipped.
struct Sf2FontBuilder
{
    // Both are references, so the builder must not outlive them. font.samples has to be filled
    // before build() runs, since makeFlatZone measures positions against its size.
    const Hydra& h;
    Sf2Font& font;

    bool bagRangeOk (const std::vector<Bag>& bags, size_t genCount, uint32_t first, uint32_t last) const
    {
        // Bag j's generators are bags[j].gen .. bags[j+1].gen, so bag last-1 needs bags[last].
        if (first > last || last >= bags.size())
            return false;
        // Checks that generator indices never run backwards and stay inside the table. With this
        // proved, the loops in expandInstrument and buildPreset can read bags[b + 1] and the
        // generators without checks of their own.
        for (uint32_t j = first; j < last; ++j)
            if (bags[j].gen > bags[j + 1].gen || bags[j + 1].gen > genCount)
                return false;
        // An empty range (first == last) is accepted; such a preset or instrument just has no
        // zones.
        return true;
    }

    bool validate() const
    {
        // Each of these tables ends in a closing record, so an empty one has lost even that. The
        // generator tables may be empty, as long as no bag points into them.
        if (h.phdr.empty() || h.pbag.empty() || h.inst.empty() || h.ibag.empty() || h.shdr.empty())
            return false;
        // Stops one short of the end because record i is bounded by the bag index of record i + 1;
        // the last record only serves as that bound.
        for (size_t i = 0; i + 1 < h.phdr.size(); ++i)
            if (!bagRangeOk (h.pbag, h.pgen.size(), h.phdr[i].bag, h.phdr[i + 1].bag))
                return false;
        for (size_t i = 0; i + 1 < h.inst.size(); ++i)
            if (!bagRangeOk (h.ibag, h.igen.size(), h.inst[i].bag, h.inst[i + 1].bag))
                return false;
        return true;
    }

    // Merges one preset zone with one instrument zone and appends the result to preset.zones.
    // Nothing is appended until every check has passed, so a refused zone leaves the preset
    // unchanged.
    bool makeFlatZone (const BuildZone& pz, const BuildZone& iz, uint16_t sampleIndex, Sf2Preset& preset)
    {
        // The sum is done in unsigned int, so index 65535 becomes 65536 and does not wrap to 0.
        if (sampleIndex + 1u >= h.shdr.size()) // the terminal record is no sample
            return false;
        const SampleHeader& sh = h.shdr[sampleIndex];
        const uint64_t count = font.samples.size();

        Sf2Zone z;
        // The intersection of both ranges: preset keys 0 to 59 with instrument keys 48 to 72 leave
        // 48 to 59. The caller has already tested for overlap.
        z.keyLo = std::max (iz.keyLo, pz.keyLo);
        z.keyHi = std::min (iz.keyHi, pz.keyHi);
        z.velLo = std::max (iz.velLo, pz.velLo);
        z.velHi = std::min (iz.velHi, pz.velHi);

        int32_t m[kGeneratorCount];
        // Added before any limit is applied, so that only the final value is clamped: an
        // instrument attack of -2400 and a preset offset of 1200 give -1200 timecents, or 0.5
        // seconds.
        for (int i = 0; i < kGeneratorCount; ++i)
            m[i] = iz.gen[i] + pz.gen[i];

        for (int g : {modLfoToPitch, vibLfoToPitch, modEnvToPitch, modLfoToFilterFc, modEnvToFilterFc})
            m[g] = clampi (m[g], -12000, 12000);
        // A preset can darken the default open filter but not raise it further: 13500 + 1200 is
        // cut back to 13500.
        m[initialFilterFc] = clampi (m[initialFilterFc], 1500, 13500);
        m[initialFilterQ] = clampi (m[initialFilterQ], 0, 960);
        m[modLfoToVolume] = clampi (m[modLfoToVolume], -960, 960);
        m[freqModLFO] = clampi (m[freqModLFO], -16000, 4500);
        m[freqVibLFO] = clampi (m[freqVibLFO], -16000, 4500);
        // Delays and holds stop at 5000 timecents, about 18 seconds, while the attack, decay and
        // release below may reach 8000, about 102 seconds. These limits must come before
        // convertEnvelope, which does no upper limiting.
        for (int g : {delayModLFO, delayVibLFO, delayModEnv, holdModEnv, delayVolEnv, holdVolEnv})
            m[g] = clampi (m[g], -12000, 5000);
        for (int g : {attackModEnv, decayModEnv, releaseModEnv, attackVolEnv, decayVolEnv, releaseVolEnv})
            m[g] = clampi (m[g], -12000, 8000);
        m[sustainModEnv] = clampi (m[sustainModEnv], 0, 1000);
        m[sustainVolEnv] = clampi (m[sustainVolEnv], 0, 1440);
        for (int g : {keynumToModEnvHold, keynumToModEnvDecay, keynumToVolEnvHold, keynumToVolEnvDecay})
            m[g] = clampi (m[g], -1200, 1200);

        // Pan arrives in tenths of a percent: 250 becomes 0.25, and 700 is held at 0.5, fully to
        // one side.
        z.pan = std::clamp (m[pan] * 0.001f, -0.5f, 0.5f);
        // Centibels, as the SoundFont standard defines the generator: 0 to 1440 cB, 0 to 144 dB.
        z.attenuation = std::clamp (m[initialAttenuation] * 0.1f, 0.0f, 144.0f);
        z.transpose = m[coarseTune];
        // The header's signed correction is in cents as well, so a fine tune of -20 on a sample
        // corrected by 5 gives -15.
        z.tune = m[fineTune] + sh.correction;
        z.keyTracking = m[scaleTuning];
        z.filterFc = m[initialFilterFc];
        z.filterQ = m[initialFilterQ];
        z.modEnvToPitch = m[modEnvToPitch];
        z.modEnvToFilterFc = m[modEnvToFilterFc];
        z.modLfoToFilterFc = m[modLfoToFilterFc];
        z.modLfoToVolume = m[modLfoToVolume];
        z.modLfoToPitch = m[modLfoToPitch];
        z.modLfoFreq = m[freqModLFO];
        z.modLfoDelay = timecentsToSeconds (m[delayModLFO]);
        z.vibLfoToPitch = m[vibLfoToPitch];
        z.vibLfoFreq = m[freqVibLFO];
        z.vibLfoDelay = timecentsToSeconds (m[delayVibLFO]);
        convertEnvelope (z.ampEnv, m, delayVolEnv, true);
        convertEnvelope (z.modEnv, m, delayModEnv, false);
        // Loop mode, exclusive class and root key come from the instrument zone alone; the same
        // generators in a preset zone have no effect.
        z.loopMode = iz.loopMode;
        z.exclusiveClass = iz.exclusiveClass;
        z.keyCentre = iz.keyCentre == -1 ? sh.pitch : iz.keyCentre;
        z.sampleRate = sh.rate;

        // Sample positions: offsets accumulate, then the header's positions are added.
        if (sh.start >= count || sh.rate == 0)
            return false;
        // Computed in signed 64 bits so that negative offsets show up as negative positions and
        // can be refused below, where unsigned arithmetic would wrap to huge indices.
        const int64_t start = (int64_t)sh.start + iz.offStart + pz.offStart;
        int64_t end = (int64_t)sh.end + iz.offEnd + pz.offEnd;
        int64_t loopStart = (int64_t)sh.loopStart + iz.offLoopStart + pz.offLoopStart;
        // A zone stores the last sample of its loop, so a header value of 500 becomes 499. A
        // header value of 0 is left alone and does not turn into -1.
        int64_t loopEnd = (int64_t)sh.loopEnd + iz.offLoopEnd + pz.offLoopEnd - (sh.loopEnd != 0 ? 1 : 0);
        loopEnd = std::min<int64_t> (loopEnd, (int64_t)count);
        // An end of 0, or one at or past the data, means the whole rest of the data. Otherwise one
        // is added to get the exclusive end: 199 becomes 200 when there are 1000 samples.
        end = (end != 0 && end < (int64_t)count) ? end + 1 : (int64_t)count;
        // Besides refusing empty zones, this guarantees start <= end - 1, which the clamps below
        // need for valid bounds.
        if (start < 0 || start >= end)
            return false;
        // The casts lose nothing: the end is at most the sample count, which comes from a 32-bit
        // chunk size divided by two.
        z.sampleStart = (uint32_t)start;
        z.sampleEnd = (uint32_t)end;
        // Loop points are kept inside the zone's own samples, so a loop can never lead a voice elsewhere.
        z.loopStart = (uint32_t)std::clamp<int64_t> (loopStart, start, end - 1);
        // Loop points outside the zone collapse onto its edge: with samples 100 to 199, points of
        // 0 and 0 both become 100, and equal points mean no loop for a voice.
        z.loopEnd = (uint32_t)std::clamp<int64_t> (loopEnd, start, end - 1);
        preset.zones.push_back (z);
        return true;
    }

    // Adds a flat zone for each usable sample of the instrument that overlaps pz. The caller must
    // have checked that instIndex is not the closing record, since the record after it is read for
    // the end of the bag range.
    void expandInstrument (uint16_t instIndex, const BuildZone& pz, Sf2Preset& preset)
    {
        const InstRecord& ir = h.inst[instIndex];
        const uint32_t firstBag = ir.bag, lastBag = h.inst[instIndex + 1].bag;
        BuildZone global = BuildZone::instrumentLevel();
        for (uint32_t b = firstBag; b < lastBag; ++b)
        {
            // Every bag starts from the global values, which are the plain defaults until a first
            // bag without a sample has replaced them.
            BuildZone z = global;
            bool hadSample = false;
            for (uint32_t g = h.ibag[b].gen; g < h.ibag[b + 1].gen; ++g)
            {
                const GenRecord& gr = h.igen[g];
                if (gr.oper == sampleID)
                {
                    hadSample = true;
                    // The zone is built from the values gathered so far, so records after the
                    // sample in the same bag do not reach it. Testing the overlap first avoids
                    // zones that no key and velocity could trigger.
                    if (rangesOverlap (z, pz))
                        makeFlatZone (pz, z, gr.amount, preset);
                    continue;
                }
                z.apply (gr);
            }
            // Only the first bag can be global, and only if it names no sample; its settings then
            // become the starting point of the bags after it.
            if (b == firstBag && !hadSample)
                global = z;
        }
    }

    void buildPreset (size_t index, Sf2Preset& preset)
    {
        const PresetHeader& ph = h.phdr[index];
        std::memcpy (preset.name, ph.name, 20);
        // A name that fills all 20 bytes loses its last character here, so that it can be used as
        // a C string.
        preset.name[19] = 0;
        preset.program = ph.preset;
        preset.bank = ph.bank;
        const uint32_t firstBag = ph.bag, lastBag = h.phdr[index + 1].bag;
        BuildZone global = BuildZone::presetLevel();
        for (uint32_t b = firstBag; b < lastBag; ++b)
        {
            BuildZone z = global;
            bool expanded = false;
            for (uint32_t g = h.pbag[b].gen; g < h.pbag[b + 1].gen; ++g)
            {
                const GenRecord& gr = h.pgen[g];
                if (gr.oper == instrument)
                {
                    // An instrument number outside the table is passed over and the rest of the
                    // bag is still read, so one bad reference does not refuse the font.
                    if (gr.amount + 1u < h.inst.size()) // the terminal record is no instrument
                    {
                        // z is passed as it stands at this record, holding the offsets read before
                        // it, and stays untouched so that the walk of this bag can go on.
                        expandInstrument (gr.amount, z, preset);
                        expanded = true;
                    }
                    continue;
                }
                z.apply (gr);
            }
            if (b == firstBag && !expanded)
                global = z;
        }
        preset.zoneCount = (int32_t)preset.zones.size();
    }

    bool build()
    {
        if (!validate())
            return false;
        // validate() has ruled out an empty table, so this cannot wrap. A table with only the
        // closing record gives a font with no presets, which is still accepted.
        const size_t count = h.phdr.size() - 1;
        std::vector<Sf2Preset> built (count);
        for (size_t i = 0; i < count; ++i)
            buildPreset (i, built[i]);
        // Bank, then program, then file order.
        std::stable_sort (built.begin(), built.end(),
                          [] (const Sf2Preset& a, const Sf2Preset& b)
                          { return a.bank != b.bank ? a.bank < b.bank : a.program < b.program; });
        // The font's presets are replaced only once everything is built and sorted. Preset indices
        // used elsewhere refer to this sorted order, not to the order in the file.
        font.presets = std::move (built);
        return true;
    }
};

namespace
{
    // On success the stream stands exactly at the end of the list, however the walk ended, because
    // load() has already deducted the whole list from its own count. False means that the stream
    // itself ran short.
    bool readPdta (Sf2Stream& s, uint64_t listSize, Hydra& h)
    {
        uint64_t remaining = listSize;
        std::vector<uint8_t> raw;
        while (remaining >= 8)
        {
            uint8_t hdr[8];
            if (s.read (hdr, 8) != 8)
                return false;
            remaining -= 8;
            const uint32_t size = u32 (hdr + 4);
            if (!validId (hdr) || size > remaining)
                break; // the walk of this list ends here; completeness decides
            // Reads the current chunk into raw if it is the first of its kind and holds whole
            // records. A duplicate or an odd-sized table is left unread and falls through to the
            // skip below, so the first good one wins.
            auto take = [&] (size_t recordSize, bool& have) -> bool
            {
                if (size % recordSize != 0 || have)
                    return false;
                if (!readRecords (s, size, raw))
                    return false;
                remaining -= size;
                have = true;
                return true;
            };
            bool consumed = false;
            // The id must be tested before take is called, because take consumes bytes from the
            // stream; the order of the two operands matters in each of these branches.
            if (idIs (hdr, "phdr") && take (38, h.havePhdr))
            {
                consumed = true;
                for (size_t i = 0; i < size / 38; ++i)
                {
                    const uint8_t* p = raw.data() + i * 38;
                    PresetHeader r;
                    std::memcpy (r.name, p, 20);
                    r.preset = u16 (p + 20);
                    r.bank = u16 (p + 22);
                    // The remaining 12 bytes of the 38-byte record are not used, which is why the
                    // step is the record size and not the size of the struct.
                    r.bag = u16 (p + 24);
                    h.phdr.push_back (r);
                }
            }
            else if ((idIs (hdr, "pbag") && take (4, h.havePbag)) || (idIs (hdr, "ibag") && take (4, h.haveIbag)))
            {
                consumed = true;
                auto& dest = idIs (hdr, "pbag") ? h.pbag : h.ibag;
                for (size_t i = 0; i < size / 4; ++i)
                    dest.push_back ({u16 (raw.data() + i * 4), u16 (raw.data() + i * 4 + 2)});
            }
            else if ((idIs (hdr, "pgen") && take (4, h.havePgen)) || (idIs (hdr, "igen") && take (4, h.haveIgen)))
            {
                consumed = true;
                auto& dest = idIs (hdr, "pgen") ? h.pgen : h.igen;
                for (size_t i = 0; i < size / 4; ++i)
                    dest.push_back ({u16 (raw.data() + i * 4), u16 (raw.data() + i * 4 + 2)});
            }
            else if ((idIs (hdr, "pmod") && take (10, h.havePmod)) || (idIs (hdr, "imod") && take (10, h.haveImod)))
            {
                consumed = true; // read, never interpreted
            }
            else if (idIs (hdr, "inst") && take (22, h.haveInst))
            {
                consumed = true;
                for (size_t i = 0; i < size / 22; ++i)
                {
                    const uint8_t* p = raw.data() + i * 22;
                    InstRecord r;
                    std::memcpy (r.name, p, 20);
                    r.bag = u16 (p + 20);
                    h.inst.push_back (r);
                }
            }
            else if (idIs (hdr, "shdr") && take (46, h.haveShdr))
            {
                consumed = true;
                for (size_t i = 0; i < size / 46; ++i)
                {
                    const uint8_t* p = raw.data() + i * 46;
                    SampleHeader r;
                    std::memcpy (r.name, p, 20);
                    r.start = u32 (p + 20);
                    r.end = u32 (p + 24);
                    r.loopStart = u32 (p + 28);
                    r.loopEnd = u32 (p + 32);
                    r.rate = u32 (p + 36);
                    r.pitch = p[40];
                    r.correction = (int8_t)p[41];
                    h.shdr.push_back (r);
                }
            }
            if (consumed)
            {
                // Records of the hydra are all even-sized, so there is never a pad byte here.
                continue;
            }
            if (!skipPadded (s, size, remaining))
                return false;
        }
        // After an early break the rest of the list is still unread; skipping it keeps load()
        // lined up with the next chunk.
        if (remaining > 0 && !s.skip ((size_t)remaining))
            return false;
        return true;
    }

    // Takes the first smpl chunk that has at least one whole sample and skips every other chunk,
    // later smpl chunks included. As in readPdta, success leaves the stream at the end of the
    // list.
    bool readSdta (Sf2Stream& s, uint64_t listSize, std::vector<float>& samples, bool& haveSamples)
    {
        uint64_t remaining = listSize;
        while (remaining >= 8)
        {
            uint8_t hdr[8];
            if (s.read (hdr, 8) != 8)
                return false;
            remaining -= 8;
            const uint32_t size = u32 (hdr + 4);
            if (!validId (hdr) || size > remaining)
                break;
            if (!haveSamples && idIs (hdr, "smpl") && size >= 2)
            {
                const size_t count = size / 2;
                // Converted piece by piece, so a large font never holds a second full copy.
                samples.resize (count);
                uint8_t piece[16384];
                for (size_t done = 0; done < count;)
                {
                    const size_t n = std::min (count - done, sizeof (piece) / 2);
                    if (s.read (piece, n * 2) != n * 2)
                        return false;
                    // Dividing by 32767 makes the highest sample exactly 1, and the lowest,
                    // -32768, falls just below -1.
                    for (size_t i = 0; i < n; ++i)
                        samples[done + i] = (float)(int16_t)u16 (piece + 2 * i) / 32767.0f;
                    done += n;
                }
                remaining -= count * 2;
                haveSamples = true;
                // An odd size leaves its last byte and the pad byte.
                const uint32_t rest = size - (uint32_t)(count * 2);
                if (rest > 0 || (size & 1u))
                {
                    // For a size of 7, three samples are read, one byte is left over and one pad
                    // byte follows, so 2 bytes are skipped, or fewer if the list ends first.
                    uint64_t extra = rest + (size & 1u);
                    extra = std::min (extra, remaining);
                    remaining -= extra;
                    if (!s.skip ((size_t)extra))
                        return false;
                }
                continue;
            }
            if (!skipPadded (s, size, remaining))
                return false;
        }
        if (remaining > 0 && !s.skip ((size_t)remaining))
            return false;
        return true;
    }
} // namespace

// Structural damage at the top level only ends the walk, and the font is still accepted if all the
// tables and samples were read by then; a failure inside a list refuses it at once.
std::unique_ptr<Sf2Font> Sf2Font::load (Sf2Stream& s)
{
    try
    {
        uint8_t hdr[12];
        if (s.read (hdr, 12) != 12)
            return nullptr;
        if (!(idIs (hdr, "RIFF") || idIs (hdr, "LIST")) || !validId (hdr + 8) || !idIs (hdr + 8, "sfbk"))
            return nullptr;
        const uint32_t riffSize = u32 (hdr + 4);
        // The RIFF size counts the four bytes of the form type that were just read, so a smaller
        // value would wrap in the subtraction below.
        if (riffSize < 4)
            return nullptr;
        uint64_t remaining = riffSize - 4;
        // The 12-byte read above has succeeded, so a correctly stated size is at least 12 and this
        // cannot wrap.
        if (s.size != UINT64_MAX)
            remaining = std::min<uint64_t> (remaining, s.size - 12);

        auto font = std::make_unique<Sf2Font>();
        Hydra hydra;
        bool haveSamples = false;
        while (remaining >= 8)
        {
            uint8_t ch[8];
            if (s.read (ch, 8) != 8)
                break; // a short file: whatever was read decides
            remaining -= 8;
            if (!validId (ch))
                break;
            uint32_t size = u32 (ch + 4);
            if (idIs (ch, "RIFF") || size > remaining)
                break;
            if (idIs (ch, "LIST"))
            {
                if (size < 4)
                    break;
                uint8_t form[4];
                if (s.read (form, 4) != 4 || !validId (form))
                    break;
                remaining -= 4;
                size -= 4;
                const uint32_t listSize = size;
                // Deducted before the list is read, because on success each reader below consumes
                // exactly listSize bytes.
                remaining -= listSize;
                bool ok = true;
                if (idIs (form, "pdta"))
                    ok = readPdta (s, listSize, hydra);
                else if (idIs (form, "sdta"))
                    ok = readSdta (s, listSize, font->samples, haveSamples);
                else
                    ok = s.skip (listSize);
                if (!ok)
                    return nullptr;
                if ((listSize & 1u) && remaining > 0)
                {
                    remaining -= 1;
                    if (!s.skip (1))
                        return nullptr;
                }
                continue;
            }
            if (!skipPadded (s, size, remaining))
                break;
        }

        // Nothing is built from a partial file: all nine tables and some sample data have to be
        // there, in whichever order they came.
        if (!hydra.complete() || !haveSamples)
            return nullptr;
        Sf2FontBuilder builder{hydra, *font};
        if (!builder.build())
            return nullptr;
        return font;
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
    catch (const std::length_error&)
    {
        return nullptr;
    }
}

// A null pointer is accepted only with a size of 0, which then fails in load() at the first read.
std::unique_ptr<Sf2Font> Sf2Font::loadFromMemory (const void* data, size_t size)
{
    if (data == nullptr && size > 0)
        return nullptr;
    const auto* bytes = static_cast<const uint8_t*> (data);
    size_t pos = 0;
    Sf2Stream s;
    s.size = size;
    // Gives fewer bytes than asked at the end of the data, and the loader treats that as a
    // failure. Both callbacks share pos by reference, so the stream is usable only while this
    // function runs.
    s.read = [&] (void* dest, size_t count) -> size_t
    {
        const size_t n = std::min (count, size - pos);
        if (n > 0)
            std::memcpy (dest, bytes + pos, n);
        pos += n;
        return n;
    };
    s.skip = [&] (size_t count) -> bool
    {
        // Compared with what is left and not as pos + count, which could overflow. A refused skip
        // leaves the position where it was.
        if (count > size - pos)
            return false;
        pos += count;
        return true;
    };
    return load (s);
}

void Sf2Font::close()
{
    // clear() alone keeps the capacity, so each vector is also asked to give its memory back.
    // Voices hold raw pointers to zones, so they are emptied in the same call as the presets.
    presets.clear();
    presets.shrink_to_fit();
    samples.clear();
    samples.shrink_to_fit();
    loudness.clear();
    loudness.shrink_to_fit();
    voices.clear();
    voices.shrink_to_fit();
    channels.clear();
    channels.shrink_to_fit();
}

const Sf2Preset* Sf2Font::presetAt (int index) const
{
    // Any index outside the list gives null. The returned pointer is good only until the presets
    // are cleared or the font is destroyed.
    if (index < 0 || index >= (int)presets.size())
        return nullptr;
    return &presets[(size_t)index];
}

void Sf2Font::setOutput (int mode, float sampleRate, float gainDb)
{
    outputMode = mode;
    // A rate below 1, including 0 and negative values, falls back to 44100, so later divisions by
    // the output rate do not meet a zero.
    outputRate = sampleRate < 1.0f ? 44100.0f : sampleRate;
    globalGainDb = gainDb;
}

bool Sf2Font::setMaxVoices (int n)
{
    // The pool never shrinks: with 32 voices, asking for 16 keeps 32, and a negative n counts as
    // 0. Growing may move the voices in memory, so pointers to them must not be held across this
    // call.
    const size_t target = std::max (voices.size(), (size_t)std::max (0, n));
    try
    {
        voices.resize (target); // added voices are free (preset index -1)
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    // Set only after the resize has succeeded, so a failed call leaves both the pool and the limit
    // as they were.
    maxVoices = (int)target;
    return true;
}

bool Sf2Font::ensureChannels (int count)
{
    if (count <= 0)
        return true;
    // Asks only for the highest channel and so relies on channelFor to supply the lower ones too.
    // A count of 0 or less needs nothing and succeeds above.
    return channelFor (count - 1) != nullptr;
}
