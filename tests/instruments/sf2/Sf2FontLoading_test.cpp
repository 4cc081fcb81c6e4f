/*
 * Feeds Sf2Font with SoundFont images built in memory and checks the presets, zones and samples
 * that come out, or that the image is refused with a null pointer. A test starts from
 * singleZoneFont, edits that Font model, serialises it with write and parses the bytes with load.
 * Damage is applied at three levels: in the model, in the pdta chunks handed back to write, or in
 * the finished bytes. The later tests care less about exact values than about the bounds that hold
 * for whatever still loads.
 */
#include "instruments/sf2/Sf2Font.h"
#include "instruments/sf2/Sf2TestWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>

using namespace sf2test;

namespace
{
    // Callers pass temporaries such as font.write(), so the returned font must not refer back to
    // these bytes. A refused image gives null.
    std::unique_ptr<Sf2Font> load (const Bytes& b)
    {
        return Sf2Font::loadFromMemory (b.data(), b.size());
    }

    // The reference points into f and is valid only while that font lives. A wrong count records a
    // failure and gives a default zone instead of indexing an empty list; that zone is static
    // because the reference outlives the call. ASSERT macros cannot be used here, as they need a
    // function returning void.
    const Sf2Zone& onlyZone (const Sf2Font& f)
    {
        static const Sf2Zone none;
        if (f.presetCount() < 1 || f.presetAt (0)->zones.size() != 1)
        {
            ADD_FAILURE() << "expected one preset with one zone";
            return none;
        }
        return f.presetAt (0)->zones[0];
    }

    // Overwrites four bytes in little-endian order, as RIFF stores its sizes: 12 becomes 0C 00 00
    // 00. The image keeps its length, and at + 4 must not exceed it.
    void patch32 (Bytes& b, size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b[at + (size_t)i] = (uint8_t)(v >> (8 * i));
    }

    // Offset of the first match anywhere in the image, sample data included. For a chunk
    // identifier the size field follows at + 4. For a list's form type such as "pdta" the size
    // sits at - 4 and the "LIST" identifier at - 8. A miss records a failure and returns 0.
    size_t find (const Bytes& b, const char* id)
    {
        for (size_t i = 0; i + 4 <= b.size(); ++i)
            if (std::memcmp (b.data() + i, id, 4) == 0)
                return i;
        ADD_FAILURE() << "no " << id;
        return 0;
    }
} // namespace

TEST (Sf2FontLoading, MinimalFontParsesIntoOneZoneWithSampleData)
{
    const Font font = singleZoneFont ({});
    auto f = load (font.write());
    ASSERT_NE (f, nullptr);
    ASSERT_EQ (f->presetCount(), 1);
    EXPECT_STREQ (f->presetAt (0)->name, "preset");
    // An index outside the presets gives null on both sides, so callers can test the pointer
    // instead of the range.
    EXPECT_EQ (f->presetAt (1), nullptr);
    EXPECT_EQ (f->presetAt (-1), nullptr);
    ASSERT_EQ (f->sampleCount(), font.samples.size());
    // The 16-bit samples are scaled by 1 / 32767, so 32767 becomes exactly 1.
    for (size_t i : {(size_t)1, (size_t)25, (size_t)1000})
        EXPECT_FLOAT_EQ (f->sampleData()[i], font.samples[i] / 32767.0f);

    const Sf2Zone& z = onlyZone (*f);
    const SampleHeader& h = font.sampleHeaders[0];
    EXPECT_EQ (z.sampleStart, 0u);
    EXPECT_EQ (z.sampleEnd, h.end + 1); // the end becomes exclusive
    EXPECT_EQ (z.loopStart, h.loopStart);
    EXPECT_EQ (z.loopEnd, h.loopEnd - 1); // the last sample of the loop
    // With no generators given, the root key comes from the sample header and the remaining values
    // are the defaults.
    EXPECT_EQ (z.keyCentre, 69);
    EXPECT_EQ (z.keyTracking, 100);
    EXPECT_EQ (z.filterFc, 13500);
    EXPECT_EQ (z.sampleRate, 44100u);
    EXPECT_EQ (z.loopMode, 0);
    EXPECT_EQ (z.ampEnv.attack, 0.0f); // -12000 timecents start means no time
}

// One font with one zone: inst goes into the instrument's bag, preset into the preset's bag, and
// check sees the zone merged from both.
struct MergeCase
{
    const char* name;
    std::vector<Gen> inst, preset;
    std::function<void (const Sf2Zone&)> check;
};

// An instrument generator replaces the default, the preset's value is added, and the sum is
// clamped and converted. Attenuations of 1000 and 600 cB make 1600, are held at 1440 and come out
// as 144 dB. Pans of -500 and -400 make -900, are held at -500 and come out as -0.5. With no
// instrument value the preset adds to the default, so a cutoff of -2000 gives 13500 - 2000 =
// 11500.
TEST (Sf2FontLoading, GeneratorsAreSetMergedScaledAndClamped)
{
    // Timecents turn into seconds as 2^(t / 1200): 1200 is 2 s, and 0 - 1200 is 0.5 s. The volume
    // sustain is a drop in centibels, so 60 gives 10^(-60 / 200), about 0.5. The modulation
    // sustain is a drop in tenths of a percent, so 250 leaves 0.75.
    const std::vector<MergeCase> cases = {
        {"attenuation 100 cB is 10 dB",
         {gen (gAttenuation, 100)},
         {},
         [] (const Sf2Zone& z) { EXPECT_FLOAT_EQ (z.attenuation, 10.0f); }},
        {"attenuation merges and clamps",
         {gen (gAttenuation, 1000)},
         {gen (gAttenuation, 600)},
         [] (const Sf2Zone& z) { EXPECT_FLOAT_EQ (z.attenuation, 144.0f); }},
        {"pan merges and clamps",
         {gen (gPan, -500)},
         {gen (gPan, -400)},
         [] (const Sf2Zone& z) { EXPECT_FLOAT_EQ (z.pan, -0.5f); }},
        {"pan adds", {gen (gPan, 200)}, {gen (gPan, 100)}, [] (const Sf2Zone& z) { EXPECT_NEAR (z.pan, 0.3f, 1e-6); }},
        {"cutoff clamps high", {gen (gFilterFc, 20000)}, {}, [] (const Sf2Zone& z) { EXPECT_EQ (z.filterFc, 13500); }},
        {"cutoff clamps low", {gen (gFilterFc, 1000)}, {}, [] (const Sf2Zone& z) { EXPECT_EQ (z.filterFc, 1500); }},
        {"preset cutoff adds to the instrument default",
         {},
         {gen (gFilterFc, -2000)},
         [] (const Sf2Zone& z) { EXPECT_EQ (z.filterFc, 11500); }},
        {"resonance clamps", {gen (gFilterQ, 1000)}, {}, [] (const Sf2Zone& z) { EXPECT_EQ (z.filterQ, 960); }},
        {"tuning adds without clamp",
         {gen (gCoarseTune, 2), gen (gFineTune, 30)},
         {gen (gCoarseTune, 1), gen (gFineTune, -50)},
         [] (const Sf2Zone& z)
         {
             // Semitones and cents are summed separately with no carry between them: 2 + 1 = 3 and
             // 30 - 50 = -20.
             EXPECT_EQ (z.transpose, 3);
             EXPECT_EQ (z.tune, -20);
         }},
        {"scale tuning of the preset adds to 100",
         {},
         {gen (gScaleTuning, 10)},
         [] (const Sf2Zone& z) { EXPECT_EQ (z.keyTracking, 110); }},
        {"attack in timecents becomes seconds",
         {gen (gAttackVolEnv, 1200)},
         {},
         [] (const Sf2Zone& z) { EXPECT_NEAR (z.ampEnv.attack, 2.0f, 1e-5); }},
        {"preset attack adds to the instrument's",
         {gen (gAttackVolEnv, 0)},
         {gen (gAttackVolEnv, -1200)},
         [] (const Sf2Zone& z) { EXPECT_NEAR (z.ampEnv.attack, 0.5f, 1e-6); }},
        {"release clamps at 8000 timecents",
         {gen (gReleaseVolEnv, 12000)},
         {},
         [] (const Sf2Zone& z) { EXPECT_NEAR (z.ampEnv.release, std::pow (2.0f, 8000.0f / 1200.0f), 1e-2); }},
        {"volume sustain 60 cB",
         {gen (gSustainVolEnv, 60)},
         {},
         [] (const Sf2Zone& z) { EXPECT_NEAR (z.ampEnv.sustain, std::pow (10.0f, -0.3f), 1e-6); }},
        {"volume sustain of 100 dB is silence",
         {gen (gSustainVolEnv, 1000)},
         {},
         [] (const Sf2Zone& z) { EXPECT_EQ (z.ampEnv.sustain, 0.0f); }},
        {"modulation sustain in 0.1 percent",
         {gen (gSustainModEnv, 250)},
         {},
         [] (const Sf2Zone& z) { EXPECT_FLOAT_EQ (z.modEnv.sustain, 0.75f); }},
        {"key-to-hold keeps hold in timecents",
         {gen (gHoldVolEnv, -1200), gen (gKeyToVolEnvHold, 100)},
         {},
         [] (const Sf2Zone& z)
         {
             // The hold time now depends on the key played, so the zone has to keep the raw -1200
             // timecents and not the 0.5 seconds they stand for.
             EXPECT_FLOAT_EQ (z.ampEnv.hold, -1200.0f);
             EXPECT_FLOAT_EQ (z.ampEnv.keyToHold, 100.0f);
         }},
        {"loop continuous", {gen (gSampleModes, 1)}, {}, [] (const Sf2Zone& z) { EXPECT_EQ (z.loopMode, 1); }},
        {"loop until release", {gen (gSampleModes, 3)}, {}, [] (const Sf2Zone& z) { EXPECT_EQ (z.loopMode, 2); }},
        {"sample mode 2 is no loop", {gen (gSampleModes, 2)}, {}, [] (const Sf2Zone& z) { EXPECT_EQ (z.loopMode, 0); }},
        {"sample mode is not merged from the preset",
         {},
         {gen (gSampleModes, 1)},
         [] (const Sf2Zone& z) { EXPECT_EQ (z.loopMode, 0); }},
        {"exclusive class",
         {gen (gExclusiveClass, 5)},
         {},
         [] (const Sf2Zone& z) { EXPECT_EQ (z.exclusiveClass, 5u); }},
        {"overriding root key ignores the header pitch",
         {gen (gRootKey, 60)},
         {},
         [] (const Sf2Zone& z) { EXPECT_EQ (z.keyCentre, 60); }},
        {"LFO to volume clamps",
         {gen (gModLfoToVolume, 2000)},
         {},
         [] (const Sf2Zone& z) { EXPECT_EQ (z.modLfoToVolume, 960); }},
        {"vibrato frequency clamps", {gen (24, 6000)}, {}, [] (const Sf2Zone& z) { EXPECT_EQ (z.vibLfoFreq, 4500); }},
        {"LFO delay default is none, 0 timecents is a second",
         {gen (23, 0)},
         {},
         [] (const Sf2Zone& z)
         {
             // Unset and zero differ: the untouched LFO gets no delay, while an explicit 0
             // timecents means 2^0 = 1 second.
             EXPECT_EQ (z.modLfoDelay, 0.0f);
             EXPECT_FLOAT_EQ (z.vibLfoDelay, 1.0f);
         }},
        {"key ranges intersect",
         {range (gKeyRange, 48, 64)},
         {range (gKeyRange, 60, 72)},
         [] (const Sf2Zone& z)
         {
             // The higher of the two lows and the lower of the two highs remain: max (48, 60) and
             // min (64, 72).
             EXPECT_EQ (z.keyLo, 60);
             EXPECT_EQ (z.keyHi, 64);
         }},
        {"velocity ranges intersect",
         {range (gVelRange, 0, 100)},
         {range (gVelRange, 50, 127)},
         [] (const Sf2Zone& z)
         {
             EXPECT_EQ (z.velLo, 50);
             EXPECT_EQ (z.velHi, 100);
         }},
        {"sample offsets add before the header positions",
         {gen (gStartOffset, 10), gen (gEndOffset, -100)},
         {gen (gStartOffset, 5)},
         [] (const Sf2Zone& z)
         {
             // The instrument's 10 and the preset's 5 are added to the header start of 0. The end
             // is 44100 - 100, plus 1 to make it exclusive.
             EXPECT_EQ (z.sampleStart, 15u);
             EXPECT_EQ (z.sampleEnd, 44100u - 100u + 1u);
         }},
        {"ignored generators change nothing",
         {gen (15, 500), gen (16, 500), gen (46, 60), gen (47, 100), gen (70, 3)},
         {},
         [] (const Sf2Zone& z)
         {
             // The values 60 and 100 carried by the ignored generators must not leak into the key
             // range or the root key.
             EXPECT_EQ (z.keyLo, 0);
             EXPECT_EQ (z.keyHi, 127);
             EXPECT_EQ (z.keyCentre, 69);
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto f = load (singleZoneFont (c.inst, c.preset).write());
        // A font that fails to load ends the whole test here, since there is no zone to check; a
        // wrong value inside check only marks its case and the loop goes on.
        ASSERT_NE (f, nullptr);
        c.check (onlyZone (*f));
    }
}

// The intersection of 0-59 and 60-72 has its low above its high, so the zone is dropped. The
// preset itself stays, with an empty list and a zoneCount that agrees with it.
TEST (Sf2FontLoading, InstrumentZoneOutsideThePresetRangeGivesNoZone)
{
    auto f = load (singleZoneFont ({range (gKeyRange, 0, 59)}, {range (gKeyRange, 60, 72)}).write());
    ASSERT_NE (f, nullptr);
    ASSERT_EQ (f->presetCount(), 1);
    EXPECT_TRUE (f->presetAt (0)->zones.empty());
    EXPECT_EQ (f->presetAt (0)->zoneCount, 0);
}

TEST (Sf2FontLoading, GlobalZonesPassTheirGeneratorsOnOnlyWhenTheyHoldNoSampleOrInstrument)
{
    // Instrument: bag 0 is global (no sample), bag 1 and bag 2 play the sample.
    Font font = singleZoneFont ({});
    // A reference into the model, so the edits below reach font.write() both times; the
    // instruments vector must not grow while it is in use.
    Instrument& in = font.instruments[0];
    in.bags.clear();
    // Holds 300 cB and no sample, so it acts as a set of defaults for the bags after it: 30 dB for
    // the zone that sets no attenuation.
    in.bags.push_back ({{gen (gAttenuation, 300)}});
    in.bags.push_back ({{range (gKeyRange, 0, 63), sampleGen (0)}});
    in.bags.push_back ({{range (gKeyRange, 64, 127), gen (gAttenuation, 100), sampleGen (0)}});
    auto f = load (font.write());
    ASSERT_NE (f, nullptr);
    const auto& zones = f->presetAt (0)->zones;
    ASSERT_EQ (zones.size(), 2u);
    EXPECT_FLOAT_EQ (zones[0].attenuation, 30.0f);
    EXPECT_FLOAT_EQ (zones[1].attenuation, 10.0f); // its own value replaces the global one

    // A first bag with a sample is a zone, never a global zone, even when the preset range drops it.
    in.bags.clear();
    // The preset range of 50-80 set below removes this zone. Were the bag taken as a global one,
    // its 300 cB would show up as 30 dB in the zone that remains.
    in.bags.push_back ({{range (gKeyRange, 0, 10), gen (gAttenuation, 300), sampleGen (0)}});
    in.bags.push_back ({{range (gKeyRange, 60, 70), sampleGen (0)}});
    // Inserted at the front because the instrument generator has to stay last in its bag.
    font.presets[0].bags[0].gens.insert (font.presets[0].bags[0].gens.begin(), range (gKeyRange, 50, 80));
    f = load (font.write());
    ASSERT_NE (f, nullptr);
    ASSERT_EQ (f->presetAt (0)->zones.size(), 1u);
    EXPECT_EQ (f->presetAt (0)->zones[0].attenuation, 0.0f);
    EXPECT_EQ (f->presetAt (0)->zones[0].keyLo, 60);
}

// A first preset bag without an instrument passes its generators to the bags after it. Its key
// range cuts the instrument's 0-127 down to 0-59, and its pan of 100 is added to the instrument's
// 0, giving 0.1.
TEST (Sf2FontLoading, PresetGlobalZoneNarrowsTheZonesBuilt)
{
    Font font = singleZoneFont ({});
    Preset& p = font.presets[0];
    p.bags.clear();
    p.bags.push_back ({{range (gKeyRange, 0, 59), gen (gPan, 100)}}); // global: no instrument
    p.bags.push_back ({{instrumentGen (0)}});
    auto f = load (font.write());
    ASSERT_NE (f, nullptr);
    const auto& zones = f->presetAt (0)->zones;
    ASSERT_EQ (zones.size(), 1u);
    EXPECT_EQ (zones[0].keyHi, 59);
    EXPECT_NEAR (zones[0].pan, 0.1f, 1e-6);
}

TEST (Sf2FontLoading, PresetsSortByBankThenProgramThenFileOrder)
{
    Font font = singleZoneFont ({});
    // A copy and not a reference, because the vector it comes from is cleared on the next line.
    const Preset base = font.presets[0];
    font.presets.clear();
    struct P
    {
        const char* name;
        uint16_t bank, program;
    };
    // The two names ending in 00 share bank 0 and program 0, so just their order in the file can
    // tell them apart. "b" with program 5 still comes before "bank1", because the bank is compared
    // first.
    for (P p : {P{"drums", 128, 0}, P{"b", 0, 5}, P{"first00", 0, 0}, P{"second00", 0, 0}, P{"bank1", 1, 0}})
    {
        Preset q = base;
        q.name = p.name;
        q.bank = p.bank;
        q.program = p.program;
        font.presets.push_back (q);
    }
    auto f = load (font.write());
    ASSERT_NE (f, nullptr);
    std::vector<std::string> order;
    for (int i = 0; i < f->presetCount(); ++i)
        order.push_back (f->presetAt (i)->name);
    EXPECT_EQ (order, (std::vector<std::string>{"first00", "second00", "b", "bank1", "drums"}));
}

TEST (Sf2FontLoading, LongPresetNamesAreTerminated)
{
    Font font = singleZoneFont ({});
    font.presets[0].name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    auto f = load (font.write());
    ASSERT_NE (f, nullptr);
    // The name field of a preset record has 20 bytes and the 26 letters fill it with no
    // terminator. 19 letters survive, leaving room for the closing zero.
    EXPECT_STREQ (f->presetAt (0)->name, "ABCDEFGHIJKLMNOPQRS");
}

// The headers are changed after the font is built, so they can disagree with the 1000 frames of
// audio really written.
TEST (Sf2FontLoading, SampleHeaderFixUps)
{
    struct Case
    {
        const char* name;
        uint32_t end, loopStart, loopEnd;
        std::vector<Gen> gens;
        uint32_t wantEnd, wantLoopStart, wantLoopEnd;
    };
    // 1000 frames plus the 46 zero samples that SoundFont places after each sample; this total is
    // the limit for an exclusive end.
    const uint32_t count = 1000 + 46;
    // The inclusive loop end is the header value less one, 600 becoming 599, except that a header
    // value of 0 keeps the plain sum 0 + 20 = 20. An end of 5000 is capped at 1046, and a loop end
    // of 90000 is then held at 1045, the last sample inside the zone.
    const std::vector<Case> cases = {
        {"loop end 0 keeps the offset sum",
         1000,
         0,
         0,
         {gen (gEndLoopOffset, 20), gen (gStartLoopOffset, 4)},
         1001,
         4,
         20},
        {"loop end is the last loop sample", 1000, 100, 600, {}, 1001, 100, 599},
        {"end beyond the data is capped", 5000, 100, 600, {}, count, 100, 599},
        {"loop beyond the data stays inside the zone", 5000, 100, 90000, {}, count, 100, count - 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Font font = singleZoneFont (c.gens, {}, 441.0, 69, 1000);
        font.sampleHeaders[0].end = c.end;
        font.sampleHeaders[0].loopStart = c.loopStart;
        font.sampleHeaders[0].loopEnd = c.loopEnd;
        auto f = load (font.write());
        ASSERT_NE (f, nullptr);
        const Sf2Zone& z = onlyZone (*f);
        EXPECT_EQ (z.sampleEnd, c.wantEnd);
        EXPECT_EQ (z.loopStart, c.wantLoopStart);
        EXPECT_EQ (z.loopEnd, c.wantLoopEnd);
    }
}

// The header's correction in cents joins the fine tuning: 10 - 25 = -15.
TEST (Sf2FontLoading, PitchCorrectionAddsToTune)
{
    Font font = singleZoneFont ({gen (gFineTune, 10)});
    font.sampleHeaders[0].correction = -25;
    auto f = load (font.write());
    ASSERT_NE (f, nullptr);
    EXPECT_EQ (onlyZone (*f).tune, -15);
}

TEST (Sf2FontLoading, ContainerStructure)
{
    const Font font = singleZoneFont ({});
    struct Case
    {
        const char* name;
        // Run inside the loop, after the trace is set, so a failure while building the bytes also
        // names its case.
        std::function<Bytes()> make;
        bool loads;
    };
    // Removes one chunk from a fresh copy of the list; the shared font stays as it was, so the
    // cases do not affect each other.
    auto withoutPdta = [&] (const char* drop)
    {
        auto chunks = font.pdtaChunks();
        std::erase_if (chunks, [&] (const auto& c) { return c.first == drop; });
        return font.write (chunks);
    };
    // One extra byte means the size is no longer a whole number of records, which are 38 bytes
    // each in phdr.
    auto withBrokenSize = [&] (const char* id)
    {
        auto chunks = font.pdtaChunks();
        for (auto& c : chunks)
            if (c.first == id)
                c.second.push_back (0);
        return font.write (chunks);
    };
    // The valid case is the baseline: it shows that the refusals come from the edit and not from
    // the writer. Unknown chunks are passed over, but all nine pdta chunks are required, pmod and
    // imod among them. Being well-formed RIFF is not enough either, as the WAVE form shows.
    const std::vector<Case> cases = {
        {"valid", [&] { return font.write(); }, true},
        {"extra chunk inside sfbk is skipped",
         [&] { return font.write (font.pdtaChunks(), {chunk ("junk", Bytes (7, 9))}); }, true},
        {"unknown list is skipped",
         [&] { return font.write (font.pdtaChunks(), {list ("abcd", {chunk ("zzzz", Bytes (3, 1))})}); }, true},
        {"a WAV file is refused",
         [&] {
             return riff ("WAVE", {chunk ("fmt ", Bytes (16, 0)), chunk ("data", Bytes (8, 0))});
         },
         false},
        {"text is refused",
         []
         {
             const std::string t = "hello, this is not a font at all";
             return Bytes (t.begin(), t.end());
         },
         false},
        {"empty is refused", [] { return Bytes(); }, false},
        {"missing phdr", [&] { return withoutPdta ("phdr"); }, false},
        {"missing pbag", [&] { return withoutPdta ("pbag"); }, false},
        {"missing pmod", [&] { return withoutPdta ("pmod"); }, false},
        {"missing pgen", [&] { return withoutPdta ("pgen"); }, false},
        {"missing inst", [&] { return withoutPdta ("inst"); }, false},
        {"missing ibag", [&] { return withoutPdta ("ibag"); }, false},
        {"missing imod", [&] { return withoutPdta ("imod"); }, false},
        {"missing igen", [&] { return withoutPdta ("igen"); }, false},
        {"missing shdr", [&] { return withoutPdta ("shdr"); }, false},
        {"phdr of a wrong size counts as missing", [&] { return withBrokenSize ("phdr"); }, false},
        {"shdr of a wrong size counts as missing", [&] { return withBrokenSize ("shdr"); }, false},
        {"no sample chunk",
         [&]
         {
             Bytes b = font.write();
             // Renaming the identifier leaves all sizes correct, so the walk passes over the chunk
             // as an unknown one and ends with no sample data.
             const size_t at = find (b, "smpl");
             std::memcpy (b.data() + at, "smpX", 4);
             return b;
         },
         false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const Bytes b = c.make();
        auto f = load (b);
        EXPECT_EQ (f != nullptr, c.loads);
    }
}

TEST (Sf2FontLoading, OddSizedChunksKeepTheirPadByte)
{
    // An odd extra chunk before "sdta": when the pad byte were not skipped the walk would lose step.
    const Font font = singleZoneFont ({});
    // A body of 5 bytes fills 6 in the file while its size field still says 5, so the walk has to
    // add the pad itself. The pad is absent from the stated size.
    auto f = load (font.write (font.pdtaChunks(), {chunk ("odd ", Bytes (5, 0x41)), chunk ("odd2", Bytes (1, 0x41))}));
    ASSERT_NE (f, nullptr);
    EXPECT_EQ (f->presetCount(), 1);
}

// The preset list always ends with a terminal record, which is a marker and not a preset. A font
// holding nothing else is valid and empty, so a loaded font does not imply that presetAt (0)
// exists.
TEST (Sf2FontLoading, OnlyTheTerminalPresetLoadsWithNoPresets)
{
    Font font = singleZoneFont ({});
    font.presets.clear();
    auto f = load (font.write());
    ASSERT_NE (f, nullptr);
    EXPECT_EQ (f->presetCount(), 0);
}

// Hostile fonts: each is refused or loses the offending zone; none may read outside the data
// (the sanitizer builds make an out-of-bounds read fail these tests).
TEST (Sf2FontLoading, HostileIndicesAreRefusedOrSkipped)
{
    const Font good = singleZoneFont ({});
    // Overwrites one 16-bit little-endian index inside a pdta chunk and leaves its size alone;
    // offset + 1 must lie within the chunk.
    auto patched = [&] (const char* id, size_t offset, uint16_t value)
    {
        auto chunks = good.pdtaChunks();
        for (auto& c : chunks)
            if (c.first == id)
            {
                c.second[offset] = (uint8_t)(value & 0xFF);
                c.second[offset + 1] = (uint8_t)(value >> 8);
            }
        return good.write (chunks);
    };
    struct Case
    {
        const char* name;
        Bytes bytes;
        int presets; // -1: refused
        int zones;   // of preset 0 when loaded
    };
    Font badSample = good;
    // The sample generator is the last one in the bag, so replacing back() changes just the index
    // it names.
    badSample.instruments[0].bags[0].gens.back() = sampleGen (7);
    Font terminalSample = good;
    terminalSample.instruments[0].bags[0].gens.back() = sampleGen (1); // the EOS record
    Font badInstrument = good;
    badInstrument.presets[0].bags[0].gens.back() = instrumentGen (1); // the EOI record
    Font startBeyond = good;
    startBeyond.sampleHeaders[0].start = 1u << 30;
    Font startAfterEnd = good;
    // With the header end lowered to 1000, an offset of 30000 puts the start past the end.
    startAfterEnd.instruments[0].bags[0].gens.insert (startAfterEnd.instruments[0].bags[0].gens.begin(),
                                                      gen (gStartOffset, 30000));
    startAfterEnd.sampleHeaders[0].end = 1000;
    Font negativeStart = good;
    // The header start of 0 less 5 falls below zero. In unsigned 32-bit arithmetic it would wrap
    // to 4294967291, so the zone has to be dropped on the signed sum.
    negativeStart.instruments[0].bags[0].gens.insert (negativeStart.instruments[0].bags[0].gens.begin(),
                                                      gen (gStartOffset, -5));
    Font zeroRate = good;
    zeroRate.sampleHeaders[0].rate = 0;

    // The expected outcome depends on the level of the bad value. A sample or instrument that
    // cannot be used costs its zone, and the preset loads with none. A bag or generator index out
    // of range or out of order makes the record tables themselves unusable, so the whole font is
    // refused. In the backwards case record 0 starts at bag 2 while the terminal record still says
    // 1.
    const std::vector<Case> cases = {
        {"sample index beyond the headers", badSample.write(), 1, 0},
        {"sample index naming the terminal header", terminalSample.write(), 1, 0},
        {"instrument index naming the terminal record", badInstrument.write(), 1, 0},
        {"sample start beyond the data", startBeyond.write(), 1, 0},
        {"start offset past the end", startAfterEnd.write(), 1, 0},
        {"start offset before the data", negativeStart.write(), 1, 0},
        {"sample rate 0", zeroRate.write(), 1, 0},
        // phdr record 0 bag index at byte 24; the terminal record starts at 38.
        {"preset bag index beyond pbag", patched ("phdr", 38 + 24, 500), -1, 0},
        {"preset bag indices going backwards", patched ("phdr", 24, 2), -1, 0},
        // pbag record 1 (terminal) generator index.
        {"preset generator index beyond pgen", patched ("pbag", 4, 900), -1, 0},
        {"instrument bag index beyond ibag", patched ("inst", 22 + 20, 77), -1, 0},
        {"instrument generator index beyond igen", patched ("ibag", 4, 999), -1, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto f = load (c.bytes);
        if (c.presets < 0)
        {
            EXPECT_EQ (f, nullptr);
            // A refused font has no presets to look at.
            continue;
        }
        ASSERT_NE (f, nullptr);
        ASSERT_EQ (f->presetCount(), c.presets);
        EXPECT_EQ ((int)f->presetAt (0)->zones.size(), c.zones);
    }
}

// Each edit changes a size field or an identifier and keeps the byte count, so the image claims
// something its real length does not support. No outcome is prescribed for loading; what does load
// must have zones inside the sample data.
TEST (Sf2FontLoading, LyingSizesNeverReadPastTheData)
{
    const Font font = singleZoneFont ({}, {}, 441.0, 69, 2000);
    const Bytes good = font.write();
    struct Case
    {
        const char* name;
        std::function<void (Bytes&)> edit;
    };
    // Offset 4 is the RIFF size itself. The other offsets are relative to a found identifier: + 4
    // for a chunk's size, - 4 for a list's size and - 8 for the list's own identifier.
    const std::vector<Case> cases = {
        {"RIFF size larger than the file", [] (Bytes& b) { patch32 (b, 4, 0xFFFFFFF0u); }},
        {"RIFF size below its form", [] (Bytes& b) { patch32 (b, 4, 2); }},
        {"sample chunk size huge", [&] (Bytes& b) { patch32 (b, find (b, "smpl") + 4, 0xFFFFFFF0u); }},
        {"sample list size huge", [&] (Bytes& b) { patch32 (b, find (b, "sdta") - 4, 0x7FFFFFF0u); }},
        {"hydra chunk size huge", [&] (Bytes& b) { patch32 (b, find (b, "pgen") + 4, 0xFFFFFFF0u); }},
        {"hydra list size too small", [&] (Bytes& b) { patch32 (b, find (b, "pdta") - 4, 12); }},
        {"RIFF and sample chunk sizes both huge",
         [&] (Bytes& b)
         {
             patch32 (b, 4, 0xFFFFFFF0u);
             patch32 (b, find (b, "smpl") + 4, 0xFFFFFF00u);
         }},
        {"invalid chunk identifier", [&] (Bytes& b) { b[find (b, "pdta") - 8] = 0x01; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh copy for each case, so the edits do not pile up.
        Bytes b = good;
        c.edit (b);
        auto f = load (b); // refused or loaded: either way in bounds
        // The font may load with no presets, so presetAt (0) is tested first. The conditional
        // yields a temporary vector, which the range-for keeps alive for the whole loop.
        if (f != nullptr)
            for (const auto& z : f->presetAt (0) ? f->presetAt (0)->zones : std::vector<Sf2Zone>{})
            {
                EXPECT_LT (z.sampleStart, z.sampleEnd);
                EXPECT_LE (z.sampleEnd, f->sampleCount());
            }
    }
}

TEST (Sf2FontLoading, EveryTruncationIsRefusedSafely)
{
    // 64 frames keep the image small, because each of its prefixes is copied and parsed in turn.
    const Font font = singleZoneFont ({}, {}, 441.0, 69, 64);
    const Bytes good = font.write();
    // The uncut image must load; otherwise the refusals below would prove nothing about the cuts.
    ASSERT_NE (load (good), nullptr);
    // Cutting the file anywhere loses part of the hydra (it comes last), so every prefix is refused.
    for (size_t n = 0; n < good.size(); ++n)
    {
        // A separate buffer of exactly n bytes, so a read past the cut leaves the allocation and a
        // sanitizer build can notice it. With n at 0 it is empty.
        const Bytes cut (good.begin(), good.begin() + (std::ptrdiff_t)n);
        EXPECT_EQ (load (cut), nullptr) << "prefix of " << n << " bytes";
    }
}

TEST (Sf2FontLoading, RandomCorruptionNeverBreaksTheInvariants)
{
    // A looped zone plus a second bag on the same sample gives the corruption loop points and more
    // than one zone to disturb.
    Font font = singleZoneFont ({gen (gSampleModes, 1), range (gKeyRange, 10, 100)}, {gen (gPan, 100)}, 441.0, 69, 300);
    font.instruments[0].bags.push_back ({{gen (gAttenuation, 20), sampleGen (0)}});
    const Bytes good = font.write();
    // The seed is fixed and the output of mt19937 is set by the standard, so a failing round comes
    // back on the next run.
    std::mt19937 rng (1234);
    int loaded = 0;
    for (int round = 0; round < 3000; ++round)
    {
        Bytes b = good;
        // Between 1 and 8 writes per round. Two may hit the same byte, and one may write the value
        // already there.
        const int flips = 1 + (int)(rng() % 8);
        for (int i = 0; i < flips; ++i)
            b[rng() % b.size()] = (uint8_t)rng();
        auto f = load (b);
        if (f == nullptr)
            continue;
        // Counts the rounds that reach the checks below, so the test cannot pass by refusing all
        // the images.
        ++loaded;
        for (const auto& p : f->allPresets())
            for (const auto& z : p.zones)
            {
                // The bounds a loaded zone keeps: it is not empty, it ends within the sample data,
                // and its loop start and inclusive loop end lie inside it. The order of the two
                // loop points is not checked here.
                ASSERT_LT (z.sampleStart, z.sampleEnd);
                ASSERT_LE (z.sampleEnd, f->sampleCount());
                ASSERT_GE (z.loopStart, z.sampleStart);
                ASSERT_LT (z.loopEnd, z.sampleEnd);
            }
        // Play what loaded: the renderer must stay inside the data too.
        f->setMaxVoices (8);
        f->setOutput (Sf2Font::stereoSpans, 44100.0f, 0.0f);
        // Room for 128 frames in two channels, matching the output mode set above.
        float out[2 * 128];
        // A damaged preset may have no zone for key 60, so a note may stay silent; the output is
        // checked all the same.
        for (int pi = 0; pi < f->presetCount(); ++pi)
            f->noteOn (pi, 60, 0.8f);
        f->render (out, 128);
        for (float v : out)
            ASSERT_TRUE (std::isfinite (v));
    }
    EXPECT_GT (loaded, 0); // some corruptions land in sample data and still load
}

TEST (Sf2FontLoading, LoadsThroughReadAndSkipCallbacks)
{
    const Bytes bytes = singleZoneFont ({gen (gAttenuation, 250)}).write();
    struct Case
    {
        const char* name;
        size_t failReadsAfter; // bytes; reads past this point fail
        bool loads;
    };
    // The limits hit different stages: 2000 bytes ends within the sample data, and 40 bytes before
    // the end cuts into the hydra, which is written last. A font that is only partly read must not
    // be returned.
    for (const Case c : {Case{"whole stream", SIZE_MAX, true}, Case{"failing in the samples", 2000, false},
                         Case{"failing in the hydra", bytes.size() - 40, false}})
    {
        SCOPED_TRACE (c.name);
        // Both callbacks share this position by reference, and each case starts again at 0.
        size_t pos = 0;
        Sf2Stream s; // no size given: the walk relies on the chunk sizes alone
        s.read = [&] (void* dest, size_t n) -> size_t
        {
            const size_t limit = std::min (bytes.size(), c.failReadsAfter);
            // Gives what is left before the limit, as a stream that ends early does. With a limit
            // of 2000, a position of 1990 and 100 bytes wanted, it copies 10 and the short count
            // tells the loader. A skip may have moved the position past the limit, and then the
            // count is 0.
            const size_t k = pos + n <= limit ? n : (limit > pos ? limit - pos : 0);
            std::memcpy (dest, bytes.data() + pos, k);
            pos += k;
            return k;
        };
        s.skip = [&] (size_t n)
        {
            // Compared with what remains instead of adding n to the position, so a huge n cannot
            // overflow. The position never passes the end, so the subtraction stays valid.
            if (n > bytes.size() - pos)
                return false;
            pos += n;
            return true;
        };
        auto f = Sf2Font::load (s);
        ASSERT_EQ (f != nullptr, c.loads);
        if (f != nullptr)
        {
            // 250 cB read back as 25 dB shows that the generator data itself came through the
            // callbacks, not just the structure.
            EXPECT_FLOAT_EQ (onlyZone (*f).attenuation, 25.0f);
        }
    }
}
