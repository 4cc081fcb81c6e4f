/*
 * Turns plain font structs into the bytes of a SoundFont 2 file, low byte first. Font::pdtaChunks
 * flattens presets, instruments and sample headers into nine record tables linked by running
 * indices, and Font::write wraps those tables, the samples and a version record in nested chunks.
 * Since the tables pass through write as a separate argument, a test can alter or drop one between
 * the two steps. singleZoneFont builds the smallest playable font, and writeTempFile puts finished
 * bytes on disk.
 */
#include "instruments/sf2/Sf2TestWriter.h"

#include "support/TestEnvironment.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>

namespace sf2test
{
    namespace
    {
        // Keeps the low 16 bits and drops the rest, which is why put32 can hand over v >> 16 as it
        // is.
        void put16 (Bytes& b, uint32_t v)
        {
            b.push_back ((uint8_t)(v & 0xFF));
            b.push_back ((uint8_t)((v >> 8) & 0xFF));
        }
        void put32 (Bytes& b, uint32_t v)
        {
            put16 (b, v & 0xFFFF);
            put16 (b, v >> 16);
        }
        // Names fill a fixed field of 20 bytes. Shorter ones are padded with zeros, longer ones
        // are cut at 20 bytes and then carry no terminating zero.
        void putName (Bytes& b, const std::string& name)
        {
            char n[20]{};
            std::memcpy (n, name.data(), std::min<size_t> (name.size(), 20));
            b.insert (b.end(), n, n + 20);
        }
        // The identifier must have at least four characters, as four bytes are copied without
        // looking at its length.
        void putId (Bytes& b, const char* id)
        {
            b.insert (b.end(), id, id + 4);
        }
    } // namespace

    // Negative amounts are stored in two's complement: -500 becomes 0xFE0C.
    Gen gen (int oper, int amount)
    {
        return {(uint16_t)oper, (uint16_t)(int16_t)amount};
    }
    // Low bound in the low byte, high bound in the high byte: keys 60 to 72 give 0x483C.
    Gen range (int oper, int lo, int hi)
    {
        return {(uint16_t)oper, (uint16_t)((lo & 0xFF) | ((hi & 0xFF) << 8))};
    }
    Gen instrumentGen (int i)
    {
        return gen (gInstrument, i);
    }
    Gen sampleGen (int i)
    {
        return gen (gSampleId, i);
    }

    // The size field counts the body without its pad byte, as RIFF asks. A body of 3 bytes gives
    // size 3 but takes 12 bytes in all: 8 of header, 3 of data, 1 of padding.
    Bytes chunk (const char* id, const Bytes& body)
    {
        Bytes b;
        putId (b, id);
        put32 (b, (uint32_t)body.size());
        b.insert (b.end(), body.begin(), body.end());
        if (body.size() & 1)
            b.push_back (0);
        return b;
    }

    // The size covers the four bytes of the form as well as the children. No padding is added
    // here, so each child has to arrive with an even length, as chunk returns it.
    static Bytes container (const char* id, const char* form, const std::vector<Bytes>& chunks)
    {
        Bytes body;
        putId (body, form);
        for (const auto& c : chunks)
            body.insert (body.end(), c.begin(), c.end());
        Bytes b;
        putId (b, id);
        put32 (b, (uint32_t)body.size());
        b.insert (b.end(), body.begin(), body.end());
        return b;
    }

    Bytes list (const char* form, const std::vector<Bytes>& chunks)
    {
        return container ("LIST", form, chunks);
    }
    Bytes riff (const char* form, const std::vector<Bytes>& chunks)
    {
        return container ("RIFF", form, chunks);
    }

    // A record stores only the index of its first child, and its range ends where the next
    // record's begins. One preset with one bag of one generator gives bag indices 0 and 1 in phdr
    // and generator indices 0 and 1 in pbag, so without the terminal records the last range would
    // have no end.
    std::vector<std::pair<std::string, Bytes>> Font::pdtaChunks() const
    {
        Bytes phdr, pbag, pmod, pgen, inst, ibag, imod, igen, shdr;
        uint32_t bagIndex = 0, genIndex = 0;
        for (const auto& p : presets)
        {
            putName (phdr, p.name);
            put16 (phdr, p.program);
            put16 (phdr, p.bank);
            // Written before the loop below advances the counter, so it points at this preset's
            // first bag.
            put16 (phdr, bagIndex);
            put32 (phdr, 0);
            put32 (phdr, 0);
            put32 (phdr, 0);
            for (const auto& bag : p.bags)
            {
                put16 (pbag, genIndex);
                // The modulator index stays 0 because pmod holds nothing but its terminal record.
                put16 (pbag, 0);
                for (const auto& g : bag.gens)
                {
                    put16 (pgen, g.oper);
                    put16 (pgen, g.amount);
                    ++genIndex;
                }
                ++bagIndex;
            }
        }
        putName (phdr, "EOP");
        put16 (phdr, 0);
        put16 (phdr, 0);
        put16 (phdr, bagIndex);
        put32 (phdr, 0);
        put32 (phdr, 0);
        put32 (phdr, 0);
        put16 (pbag, genIndex);
        put16 (pbag, 0);
        put32 (pgen, 0); // terminal generator
        for (int i = 0; i < 10; ++i)
            pmod.push_back (0);

        // Instruments index ibag and igen, not the preset tables, so both counters start again
        // from 0.
        bagIndex = genIndex = 0;
        for (const auto& in : instruments)
        {
            putName (inst, in.name);
            put16 (inst, bagIndex);
            for (const auto& bag : in.bags)
            {
                put16 (ibag, genIndex);
                put16 (ibag, 0);
                for (const auto& g : bag.gens)
                {
                    put16 (igen, g.oper);
                    put16 (igen, g.amount);
                    ++genIndex;
                }
                ++bagIndex;
            }
        }
        putName (inst, "EOI");
        put16 (inst, bagIndex);
        put16 (ibag, genIndex);
        put16 (ibag, 0);
        put32 (igen, 0);
        for (int i = 0; i < 10; ++i)
            imod.push_back (0);

        // One record takes 46 bytes. The last two fields are the linked sample, none here, and the
        // type, where 1 means mono.
        auto putHeader = [&shdr] (const SampleHeader& s)
        {
            putName (shdr, s.name);
            put32 (shdr, s.start);
            put32 (shdr, s.end);
            put32 (shdr, s.loopStart);
            put32 (shdr, s.loopEnd);
            put32 (shdr, s.rate);
            shdr.push_back (s.pitch);
            shdr.push_back ((uint8_t)s.correction);
            put16 (shdr, 0);
            put16 (shdr, 1);
        };
        for (const auto& s : sampleHeaders)
            putHeader (s);
        // Rate and pitch are cleared by hand because the struct defaults to 44100 and 60.
        SampleHeader eos;
        eos.name = "EOS";
        eos.rate = 0;
        eos.pitch = 0;
        putHeader (eos);

        return {{"phdr", phdr}, {"pbag", pbag}, {"pmod", pmod}, {"pgen", pgen}, {"inst", inst},
                {"ibag", ibag}, {"imod", imod}, {"igen", igen}, {"shdr", shdr}};
    }

    Bytes Font::write() const
    {
        return write (pdtaChunks());
    }

    Bytes Font::write (const std::vector<std::pair<std::string, Bytes>>& pdta,
                       const std::vector<Bytes>& extraTopChunks) const
    {
        Bytes smpl;
        for (int16_t s : samples)
            put16 (smpl, (uint16_t)s);
        std::vector<Bytes> pd;
        for (const auto& [id, body] : pdta)
            pd.push_back (chunk (id.c_str(), body));
        std::vector<Bytes> top;
        // The version record reads as two 16-bit numbers, major 2 and minor 1.
        top.push_back (list ("INFO", {chunk ("ifil", {2, 0, 1, 0})}));
        // Extra chunks are copied as they are, so they must already have their identifier, size
        // and padding.
        for (const auto& e : extraTopChunks)
            top.push_back (e);
        top.push_back (list ("sdta", {chunk ("smpl", smpl)}));
        top.push_back (list ("pdta", pd));
        return riff ("sfbk", top);
    }

    std::vector<int16_t> sine (double hz, uint32_t length, double amplitude, uint32_t rate)
    {
        std::vector<int16_t> s (length);
        for (uint32_t i = 0; i < length; ++i)
            s[i] = (int16_t)std::lround (amplitude * std::sin (2.0 * std::numbers::pi * hz * i / rate));
        return s;
    }

    Font singleZoneFont (const std::vector<Gen>& instrumentZoneGens, const std::vector<Gen>& presetZoneGens,
                         double sineHz, int rootKey, uint32_t length)
    {
        Font f;
        f.samples = sine (sineHz, length);
        f.samples.insert (f.samples.end(), 46, 0); // the format asks for silence after each sample
        SampleHeader h;
        h.end = length;
        // Loop over a whole number of periods near the end.
        const uint32_t period = (uint32_t)std::lround (44100.0 / sineHz);
        // With the defaults the period is 100 samples and 220 periods fit in half the length, so
        // the loop runs from 22100 to 44100.
        const uint32_t periods = (length / 2) / std::max<uint32_t> (1, period);
        h.loopEnd = length - length % std::max<uint32_t> (1, period);
        h.loopStart = h.loopEnd - periods * period;
        if (std::abs (44100.0 / sineHz - period) > 1e-9)
        {
            // Frequencies that do not divide the rate: loop the whole sample.
            h.loopStart = 0;
            h.loopEnd = length;
        }
        h.pitch = (uint8_t)rootKey;
        f.sampleHeaders.push_back (h);
        Instrument in;
        Bag b;
        b.gens = instrumentZoneGens;
        // The format wants the sample link last in an instrument zone, and likewise the instrument
        // link last in a preset zone, so both are appended after the caller's generators.
        b.gens.push_back (sampleGen (0));
        in.bags.push_back (b);
        f.instruments.push_back (in);
        Preset p;
        Bag pb;
        pb.gens = presetZoneGens;
        pb.gens.push_back (instrumentGen (0));
        p.bags.push_back (pb);
        f.presets.push_back (p);
        return f;
    }

    std::string writeTempFile (const Bytes& bytes, const std::string& name)
    {
        const auto path = testenv::makeTempSubfolder ("sf2") / name;
        std::ofstream out (path, std::ios::binary);
        out.write (reinterpret_cast<const char*> (bytes.data()), (std::streamsize)bytes.size());
        return path.string();
    }
} // namespace sf2test
