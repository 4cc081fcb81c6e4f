/*
 * Turns the synthesizer's whole sound state into attributes and child elements of one XML element,
 * and back. writeSynthPatch takes a single copy of the parameter record and asks the synth for
 * what that record lacks, such as wave tables, curves, names and effect slots; readSynthPatch
 * feeds the stored values through the synth's setters in numbered steps. The two functions are
 * tied together by the attribute names alone, so a key or child element has to change on both
 * sides at once. Waveforms travel as base64 text of 16-bit samples and drawn curves as lists of
 * decimal fields, through the encode and decode pairs here. Reading tolerates missing or damaged
 * values by falling back to defaults, clamping or skipping the entry.
 */
#include "instruments/synth/SynthPatch.h"

#include "instruments/synth/BuiltInSynth.h"
#include "settings/SafeFiles.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace
{
    // Integers are read the way the C library reads decimals: leading blanks, a sign, digits; text
    // without digits reads as 0.
    int readInt (const juce::XmlElement& e, const char* key, int fallback)
    {
        // The fallback covers a missing attribute only; one that is present but holds no digits
        // gives 0 instead.
        if (!e.hasAttribute (key))
            return fallback;
        // strtol saturates at the limits of long, which is wider than int on some platforms. The
        // clamp brings the result into int range before the cast, so "3000000000" reads as INT_MAX
        // rather than wrapping to a negative number.
        const long v = std::strtol (e.getStringAttribute (key).toRawUTF8(), nullptr, 10);
        return (int)std::clamp (v, (long)INT_MIN, (long)INT_MAX);
    }
    // A number from a file within lo..hi; not-a-number and infinities read as the default, so
    // the setters (whose clamps let not-a-number through) never see one. Without bounds a finite
    // value is kept as written, for the settings the synthesizer stores as they were set.
    double readReal (const juce::XmlElement& e, const char* key, double fallback,
                     double lo = -std::numeric_limits<double>::max(), double hi = std::numeric_limits<double>::max())
    {
        // With the detune bounds of -1200..1200 and a fallback of 25, a stored 5000 comes back as
        // 1200, while a stored value that parses as not-a-number comes back as 25. The finite test
        // has to come first, because std::clamp hands not-a-number through unchanged.
        const double v = safefiles::doubleAttribute (e, key, fallback);
        return std::isfinite (v) ? std::clamp (v, lo, hi) : fallback;
    }
    bool readBool (const juce::XmlElement& e, const char* key, bool fallback)
    {
        // JUCE looks at the first character here, so the 1 and 0 that putBool writes read back as
        // true and false. Text that is present but unrecognised reads as false, not as the
        // fallback.
        return e.getBoolAttribute (key, fallback);
    }

    void putInt (juce::XmlElement& e, const juce::String& key, int v)
    {
        e.setAttribute (key, v);
    }
    void putReal (juce::XmlElement& e, const juce::String& key, double v)
    {
        e.setAttribute (key, v);
    }
    void putBool (juce::XmlElement& e, const juce::String& key, bool v)
    {
        e.setAttribute (key, v ? 1 : 0);
    }

    // Keeps empty parts, so a field's position never shifts: "a,,b" gives three parts. Empty text
    // gives one empty part rather than none, and callers have to cope with that.
    std::vector<std::string> split (const std::string& text, char sep)
    {
        std::vector<std::string> parts;
        size_t start = 0;
        for (;;)
        {
            const size_t at = text.find (sep, start);
            parts.push_back (text.substr (start, at == std::string::npos ? std::string::npos : at - start));
            if (at == std::string::npos)
                return parts;
            start = at + 1;
        }
    }

    // May return a value that is not finite. Callers test the result before storing it, either
    // with std::isfinite or through finiteOr.
    double toReal (const std::string& s)
    {
        return safefiles::decimalOf (juce::String (s));
    }
    double finiteOr (double v, double fallback)
    {
        return std::isfinite (v) ? v : fallback;
    }

    // The level and detune setters keep any value, but past these the gain and the unison's
    // frequency ratios overflow; the panel and the host reach -60..+6 dB and 0..100 cents.
    constexpr double minLevelDb = -60.0, maxLevelDb = 24.0;
    // 1200 cents is one octave, a frequency ratio of 2. The limit applies in both directions,
    // since the reader also accepts negative detune.
    constexpr double maxDetuneCents = 1200.0;
    // The panel's route amounts.
    constexpr double maxRouteAmount = 1.0;

    // The first LFO has its own spelling and the others count from 2: index 0 gives "bisLfo",
    // index 1 gives "bisL2" and index 3 gives "bisL4".
    juce::String lfoPrefix (int lfo)
    {
        return lfo == 0 ? juce::String ("bisLfo") : "bisL" + juce::String (lfo + 1);
    }
    // These prefixes do not mark every key of an oscillator. A's unison, blend, width and table
    // keys have no letter ("bisBlend" is A's blend, "bisBBlend" is B's), and "bisAtk" is the
    // amplitude attack. Check new key names against both groups for clashes.
    juce::String oscPrefix (int osc)
    {
        return osc == 0 ? "bisA" : "bisB";
    }
    // The pointer refers to the string's own storage. Callers pass a temporary that lives until
    // the end of the full expression, so the result can serve as an argument in that same call but
    // must not be kept in a variable.
    const char* key (const juce::String& s)
    {
        return s.toRawUTF8();
    }
} // namespace

// Stores each sample as a signed 16-bit integer, low byte first, so the text does not depend on
// the machine's byte order. The base64 form is JUCE's own, with the byte count in front, and needs
// JUCE's decoder to read it.
juce::String encodeSampleList (const std::vector<float>& samples)
{
    juce::MemoryBlock block (samples.size() * 2, true);
    auto* bytes = static_cast<uint8_t*> (block.getData());
    for (size_t i = 0; i < samples.size(); ++i)
    {
        // The inner clamp keeps huge samples from overflowing lround, and the outer one limits the
        // result to the 16-bit range. A sample of 0.5 becomes 16384, 1.5 becomes 49151 and is cut
        // to 32767, and a sample that is not finite becomes 0. The lower limit is -32767, so full
        // scale is symmetric around zero.
        const double x = samples[i];
        const long q =
            std::isfinite (x) ? std::clamp (std::lround (32767.0 * std::clamp (x, -2.0, 2.0)), -32767L, 32767L) : 0L;
        const auto u = (uint16_t)(int16_t)q;
        bytes[2 * i] = (uint8_t)(u & 0xff);
        bytes[2 * i + 1] = (uint8_t)(u >> 8);
    }
    return block.toBase64Encoding();
}

// Text that is not valid base64 gives an empty list, which readTable then turns down for being too
// short. An odd last byte is dropped by the division by two.
std::vector<float> decodeSampleList (const juce::String& text)
{
    juce::MemoryBlock block;
    if (!block.fromBase64Encoding (text))
        return {};
    const auto* bytes = static_cast<const uint8_t*> (block.getData());
    const size_t n = block.getSize() / 2;
    std::vector<float> out (n);
    for (size_t i = 0; i < n; ++i)
    {
        // The bytes are joined as an unsigned value first and then reinterpreted as signed: bytes
        // 00 C0 make 49152, which becomes -16384 and decodes to about -0.5. Dividing by the same
        // 32767 the encoder multiplies by brings full scale back to exactly 1.
        const auto v = (int16_t)(uint16_t)(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        out[i] = (float)(v / 32767.0);
    }
    return out;
}

// Writes seven comma-separated fields per point, in the order time, value, in-handle x and y,
// out-handle x and y, broken flag, with semicolons between points. Numbers keep five decimals, so
// finer differences are lost on saving. An empty list gives empty text.
juce::String encodePointList (const std::vector<PitchPoint>& points)
{
    // Values that print as zero are written without a sign.
    auto num = [] (double v)
    {
        // A tiny negative value such as -0.000001 rounds to "-0.00000"; without the replacement,
        // two curves that are equal at this precision could be saved as different text.
        const juce::String s (v, 5);
        return s == "-0.00000" ? juce::String ("0.00000") : s;
    };
    juce::StringArray pieces;
    for (const auto& p : points)
        pieces.add (num (p.time) + "," + num (p.value) + "," + num (p.handleInX) + "," + num (p.handleInY) + "," +
                    num (p.handleOutX) + "," + num (p.handleOutY) + "," + (p.handlesBroken ? "1" : "0"));
    return pieces.joinIntoString (";");
}

// Skips bad points one at a time instead of rejecting the list, so the result can be shorter than
// the text suggests. Callers that need a real curve check for at least two points. Order is kept
// as written; nothing here sorts by time.
std::vector<PitchPoint> decodePointList (const juce::String& text)
{
    std::vector<PitchPoint> points;
    for (const auto& piece : split (text.toStdString(), ';'))
    {
        const auto f = split (piece, ',');
        // Empty text arrives as a single piece with one empty field and is dropped here, which is
        // how a missing attribute ends up as an empty list.
        if (f.size() < 2)
            continue;
        PitchPoint p;
        p.time = toReal (f[0]);
        p.value = toReal (f[1]);
        // A point without a finite place is no point; a handle that is not finite is no handle.
        if (!std::isfinite (p.time) || !std::isfinite (p.value))
            continue;
        // A point with two to six fields keeps its time and value, while its handles stay as a
        // fresh PitchPoint has them. Fields after the seventh are ignored.
        if (f.size() >= 7)
        {
            p.handleInX = finiteOr (toReal (f[2]), 0.0);
            p.handleInY = finiteOr (toReal (f[3]), 0.0);
            p.handleOutX = finiteOr (toReal (f[4]), 0.0);
            p.handleOutY = finiteOr (toReal (f[5]), 0.0);
            p.handlesBroken = f[6] == "1";
        }
        points.push_back (p);
    }
    return points;
}

void writeSynthPatch (const BuiltInSynth& synth, juce::XmlElement& e)
{
    // The fields read from p belong to one copy of the record, so they agree with each other even
    // if the synth's parameters change while the element is being filled.
    const SynthParams p = synth.getParams();
    const SynthOscParams& a = p.osc[0];
    const SynthOscParams& b = p.osc[1];

    putInt (e, "bisWave", (int)synth.getOscWave (0));
    putInt (e, "bisOct", p.octave);
    putInt (e, "bisSemi", p.semitone);
    putInt (e, "bisUnison", a.unisonCount);
    putReal (e, "bisDetune", a.detune);
    putReal (e, "bisLevel", (double)synth.getLevelDb());
    putReal (e, "bisAtk", p.attack);
    putReal (e, "bisHold", p.hold);
    putReal (e, "bisDec", p.decay);
    putReal (e, "bisSus", p.sustain);
    putReal (e, "bisRel", p.release);
    putBool (e, "bisFiltOn", p.filterOn);
    putInt (e, "bisFiltType", (int)p.filterType);
    putReal (e, "bisFiltCut", p.cutoff);
    putReal (e, "bisFiltRes", p.resonance);
    putReal (e, "bisFiltDrv", p.drive);
    putReal (e, "bisPhase", p.startPhase);
    putReal (e, "bisPhaseRand", p.phaseRandom);
    putReal (e, "bisTune", p.tuningA4);
    putReal (e, "bisWidth", a.width);
    putReal (e, "bisBlend", a.blend);
    putReal (e, "bisPressCut", p.pressureToCutoff);
    putReal (e, "bisSlideCut", p.slideToCutoff);
    putReal (e, "bisFiltMix", p.filterMix);
    putReal (e, "bisGlide", p.glide);
    putReal (e, "bisPan", p.pan);
    putReal (e, "bisFEnvAmt", p.filterEnvAmount);
    putReal (e, "bisFEnvAtk", p.filterEnvAttack);
    putReal (e, "bisFEnvDec", p.filterEnvDecay);
    putReal (e, "bisFEnvSus", p.filterEnvSustain);
    putReal (e, "bisFEnvRel", p.filterEnvRelease);
    putReal (e, "bisVelAmt", p.velocityAmount);
    putReal (e, "bisVelCut", p.velocityToCutoff);
    putReal (e, "bisPressCrv", p.pressureCurve);
    putReal (e, "bisSlideCrv", p.slideCurve);
    putReal (e, "bisVelCrv", p.velocityCurve);
    putReal (e, "bisRelCrv", p.releaseCurve);

    // Created even when there are no routes. The reader clears the present routes only if it finds
    // this element, so an empty one is what makes a patch without modulation load as such.
    auto* routes = e.createNewChildElement ("BisModRoutes");
    const auto routeList = synth.getModRoutes();
    for (size_t i = 0; i < routeList.size(); ++i)
    {
        const auto& r = routeList[i];
        auto* re = routes->createNewChildElement ("R");
        putInt (*re, "s", r.source);
        putInt (*re, "t", r.target);
        putReal (*re, "d", r.amount);
        putBool (*re, "b", r.bipolar);
        putBool (*re, "e", r.on);
        // The curve is looked up by the route's position in the list, so i has to stay the index
        // from getModRoutes. Curves with fewer than two points are left out.
        const auto curve = synth.getModRouteCurve ((int)i);
        if (curve.size() >= 2)
            re->setAttribute ("c", encodePointList (curve));
    }

    const auto chain0 = synth.getEffectSlots (0);
    const auto chain1 = synth.getEffectSlots (1);
    // Unlike the routes, an absent element is enough for empty chains, because the reader clears
    // the effects in any case.
    if (!chain0.empty() || !chain1.empty())
    {
        auto* fx = e.createNewChildElement ("BisFx");
        for (int c = 0; c < 2; ++c)
            for (const auto& slot : (c == 0 ? chain0 : chain1))
            {
                // Both chains share one flat list, with "l" telling them apart. Slots are written
                // in chain order, and the reader appends them in the order it meets them, so the
                // order of these elements is the order of processing slots within a chain.
                auto* se = fx->createNewChildElement ("S");
                putInt (*se, "l", c);
                putInt (*se, "t", (int)slot.kind);
                putBool (*se, "on", slot.enabled);
                juce::StringArray ps;
                for (float v : slot.p)
                    ps.add (juce::String ((double)v, 4));
                se->setAttribute ("p", ps.joinIntoString (","));
                if (slot.curve.size() >= 2)
                    se->setAttribute ("c", encodePointList (slot.curve));
                putInt (*se, "sh", slot.subMode);
            }
    }

    for (int i = 0; i < 4; ++i)
        putReal (e, "bisMacro" + juce::String (i), p.macros[i]);
    for (int i = 0; i < 4; ++i)
    {
        const auto name = synth.getStoredMacroName (i);
        if (!name.empty())
            e.setAttribute ("bisMacroName" + juce::String (i), juce::String (name));
    }

    putInt (e, "bisWtKind", synth.getOscTableKind (0));
    putInt (e, "bisWtFactory", synth.getOscFactoryIndex (0));
    putReal (e, "bisWtPos", a.wtPosition);
    putInt (e, "bisUniMode", (int)a.spreadMode);
    putInt (e, "bisUniStack", (int)a.stackMode);

    const auto& l1 = p.lfo[0];
    putInt (e, "bisLfoShape", l1.shape);
    putBool (e, "bisLfoSync", l1.sync);
    putReal (e, "bisLfoHz", l1.rateHz);
    putInt (e, "bisLfoDiv", l1.division);
    putBool (e, "bisLfoRetrig", l1.retrigger);
    putReal (e, "bisLfoPhase", l1.phase);
    for (int n = 0; n < SynthParams::numLfos; ++n)
    {
        const auto& l = p.lfo[n];
        const juce::String pre = lfoPrefix (n);
        // The first LFO's six values were written just above under the same "bisLfo" names, so
        // only mode, smoothing and points remain for it here. The reader can therefore treat all
        // four LFOs alike.
        if (n > 0)
        {
            putInt (e, pre + "Shape", l.shape);
            putBool (e, pre + "Sync", l.sync);
            putReal (e, pre + "Hz", l.rateHz);
            putInt (e, pre + "Div", l.division);
            putBool (e, pre + "Retrig", l.retrigger);
            putReal (e, pre + "Phase", l.phase);
        }
        putInt (e, pre + "Mode", l.mode);
        // Left out at zero, which is also what the reader assumes when the attribute is missing.
        if (l.smooth > 0.0)
            putReal (e, pre + "Smooth", l.smooth);
        e.setAttribute (pre + "Pts", encodePointList (synth.getLfoCustomShape (n)));
    }

    for (int i = 0; i < 4; ++i)
        e.setAttribute ("bisExpr" + juce::String (i), encodePointList (synth.getExpressionCurve (i)));

    for (int o = 0; o < 2; ++o)
    {
        const auto& op = p.osc[o];
        const juce::String pre = oscPrefix (o);
        putBool (e, pre + "On", op.enabled);
        putReal (e, pre + "Lvl", op.level);
        putReal (e, pre + "Pan", op.pan);
        putInt (e, pre + "Oct", op.octave);
        putInt (e, pre + "Semi", op.semitone);
        putReal (e, pre + "Fine", op.fine);
    }

    putInt (e, "bisBWave", (int)synth.getOscWave (1));
    putInt (e, "bisBWtKind", synth.getOscTableKind (1));
    putInt (e, "bisBWtFactory", synth.getOscFactoryIndex (1));
    putReal (e, "bisBWtPos", b.wtPosition);
    putInt (e, "bisBUnison", b.unisonCount);
    putReal (e, "bisBDetune", b.detune);
    putReal (e, "bisBBlend", b.blend);
    putReal (e, "bisBWidth", b.width);

    for (int o = 0; o < 2; ++o)
    {
        const auto& op = p.osc[o];
        const juce::String pre = oscPrefix (o);
        // These are the oscillator's own phase values, "bisAPhase" and "bisBPhase", separate from
        // the synthesizer-wide "bisPhase" and "bisPhaseRand" written earlier.
        putReal (e, pre + "Falloff", op.falloff);
        putReal (e, pre + "Phase", op.phaseOffset);
        putReal (e, pre + "PhaseRand", op.phaseRandom);
        putInt (e, pre + "ShapeMode", (int)op.shapeMode);
        putReal (e, pre + "ShapeAmt", op.shapeAmount);
        putInt (e, pre + "CrossMode", (int)op.crossMode);
        putReal (e, pre + "CrossAmt", op.crossAmount);
    }

    putInt (e, "bisBUniMode", (int)b.spreadMode);
    putInt (e, "bisBUniStack", (int)b.stackMode);
    // Sample data is stored only for a custom table; a factory table is identified by its index
    // alone. The same holds for oscillator A at the end.
    if (synth.getOscTableKind (1) == BuiltInSynth::tableCustom)
    {
        e.setAttribute ("bisBWtName", juce::String (synth.getOscWaveName (1)));
        e.setAttribute ("bisBWtData", encodeSampleList (synth.getOscWavetableData (1)));
    }
    putBool (e, "bisSubOn", p.subOn);
    putInt (e, "bisSubShape", p.subShape);
    putInt (e, "bisSubOct", p.subOctave);
    putReal (e, "bisSubLvl", p.subLevel);
    putBool (e, "bisNoiseOn", p.noiseOn);
    putInt (e, "bisNoiseColour", p.noiseColour);
    putInt (e, "bisFRoute", (int)p.filterRouting);
    putReal (e, "bisSubPan", p.subPan);
    putReal (e, "bisNoisePan", p.noisePan);
    putReal (e, "bisNoiseLvl", p.noiseLevel);
    putReal (e, "bisWtSpread", a.wtSpread);
    putReal (e, "bisBWtSpread", b.wtSpread);
    putReal (e, "bisFiltKey", p.keyTrack);
    if (synth.getOscTableKind (0) == BuiltInSynth::tableCustom)
    {
        e.setAttribute ("bisWtName", juce::String (synth.getOscWaveName (0)));
        e.setAttribute ("bisWtData", encodeSampleList (synth.getOscWavetableData (0)));
    }
}

namespace
{
    // Any other kind, including the -1 used for a missing attribute, makes no call, so the
    // oscillator keeps what setOscWave gave it earlier. That is why the basic wave is set before
    // this runs for both oscillators. Custom data shorter than one frame is likewise ignored,
    // along with its name.
    void readTable (BuiltInSynth& s, const juce::XmlElement& e, int osc, const char* kindKey, const char* factoryKey,
                    const char* dataKey, const char* nameKey)
    {
        const int kind = readInt (e, kindKey, -1);
        if (kind == BuiltInSynth::tableFactory)
            s.loadFactoryWavetable (readInt (e, factoryKey, 0), osc);
        else if (kind == BuiltInSynth::tableCustom)
        {
            const auto values = decodeSampleList (e.getStringAttribute (dataKey));
            if (values.size() >= (size_t)Wavetable::frameSize)
                s.setOscWavetableFromSamples (values, e.getStringAttribute (nameKey).toStdString(), osc);
        }
    }
} // namespace

// Returns false only when "bisWave" is missing, and then the synth has not been touched. Past that
// test the load runs to the end and returns true, whatever values had to be replaced, so true does
// not mean that every entry was accepted.
bool readSynthPatch (BuiltInSynth& s, const juce::XmlElement& e)
{
    if (!e.hasAttribute ("bisWave"))
        return false;

    // 1. Basic wave of A and the synthesizer-wide values.
    s.setOscWave ((uint32_t)readInt (e, "bisWave", 0), 0);
    s.setOctave (readInt (e, "bisOct", 0));
    s.setSemitone (readInt (e, "bisSemi", 0));
    s.setUnison (readInt (e, "bisUnison", 1), 0);
    s.setDetune (readReal (e, "bisDetune", 25.0, -maxDetuneCents, maxDetuneCents), 0);
    s.setLevelDb ((float)readReal (e, "bisLevel", -8.0, minLevelDb, maxLevelDb));
    s.setAttack (readReal (e, "bisAtk", 0.005));
    s.setHold (readReal (e, "bisHold", 0.0));
    s.setDecay (readReal (e, "bisDec", 0.1));
    s.setSustain (readReal (e, "bisSus", 0.7));
    s.setRelease (readReal (e, "bisRel", 0.05));
    s.setFilterOn (readBool (e, "bisFiltOn", false));
    s.setFilterType (std::clamp (readInt (e, "bisFiltType", 1), 0, 9));
    s.setFilterCutoff (readReal (e, "bisFiltCut", 20000.0));
    s.setFilterResonance (readReal (e, "bisFiltRes", 0.0));
    s.setFilterDrive (readReal (e, "bisFiltDrv", 0.0));
    s.setPhase (readReal (e, "bisPhase", 0.0));
    s.setPhaseRandom (readReal (e, "bisPhaseRand", 1.0));
    s.setTuning (readReal (e, "bisTune", 440.0));
    s.setStereoWidth (readReal (e, "bisWidth", 1.0), 0);
    s.setBlend (readReal (e, "bisBlend", 0.75), 0);
    // The defaults in this function decide how a patch without the attribute sounds, and some
    // differ from those in SynthParams: this one is 1.0, where the record starts at 0.0. Changing
    // one changes how such patches load.
    s.setPressureToCutoff (readReal (e, "bisPressCut", 1.0));
    s.setSlideToCutoff (readReal (e, "bisSlideCut", 1.0));
    s.setFilterMix (readReal (e, "bisFiltMix", 1.0));
    s.setGlide (readReal (e, "bisGlide", 0.0));
    s.setPan (readReal (e, "bisPan", 0.0));
    s.setFilterEnvAmount (readReal (e, "bisFEnvAmt", 0.0));
    s.setFilterEnvAttack (readReal (e, "bisFEnvAtk", 0.005));
    s.setFilterEnvDecay (readReal (e, "bisFEnvDec", 0.2));
    s.setFilterEnvSustain (readReal (e, "bisFEnvSus", 0.0));
    s.setFilterEnvRelease (readReal (e, "bisFEnvRel", 0.1));
    s.setVelocityAmount (readReal (e, "bisVelAmt", 1.0));
    s.setVelocityToCutoff (readReal (e, "bisVelCut", 0.0));
    s.setPressureCurve (readReal (e, "bisPressCrv", 1.0));
    s.setSlideCurve (readReal (e, "bisSlideCrv", 1.0));
    s.setVelocityCurve (readReal (e, "bisVelCrv", 1.0));
    s.setReleaseCurve (readReal (e, "bisRelCrv", 5.0));

    // 2. Routes, only when saved.
    if (const auto* routes = e.getChildByName ("BisModRoutes"))
    {
        s.clearModRoutes();
        for (const auto* r : routes->getChildIterator())
        {
            // A negative index means the route was not taken, so its switch and curve are skipped.
            // The returned index is used instead of a running count, because a refused route would
            // put the count out of step with the synth.
            const int i = s.setModRoute (readInt (*r, "s", 0), readInt (*r, "t", 0),
                                         readReal (*r, "d", 0.0, -maxRouteAmount, maxRouteAmount),
                                         readBool (*r, "b", false));
            if (i < 0)
                continue;
            s.setModRouteEnabled (i, readBool (*r, "e", true));
            if (r->hasAttribute ("c"))
                s.setModRouteCurve (i, decodePointList (r->getStringAttribute ("c")));
        }
        s.rebuildModRoutes();
    }

    // 3. Effects: always replaced.
    s.clearEffects();
    if (const auto* fx = e.getChildByName ("BisFx"))
    {
        for (const auto* se : fx->getChildIterator())
        {
            const int chain = readInt (*se, "l", 0);
            const int i = s.addEffect (chain, readInt (*se, "t", 0));
            if (i < 0)
                continue;
            // Works on a copy of the slot just added, which already holds the defaults of its
            // kind. Attributes missing from the file therefore leave those defaults in place, and
            // the changes count only once setEffectSlot writes the copy back.
            SynthEffectSlot slot = s.getEffectSlots (chain)[(size_t)i];
            slot.enabled = readBool (*se, "on", true);
            if (se->hasAttribute ("p"))
            {
                const auto pieces = split (se->getStringAttribute ("p").toStdString(), ',');
                // Surplus values are ignored and a short list leaves the remaining parameters
                // alone. A stored 2.0 becomes 1.0.
                for (size_t k = 0; k < pieces.size() && k < (size_t)SynthEffectSlot::numParams; ++k)
                {
                    // Slot parameters are shares of their ranges; an unreadable one keeps the kind's default.
                    const double v = toReal (pieces[k]);
                    if (std::isfinite (v))
                        slot.p[k] = (float)std::clamp (v, 0.0, 1.0);
                }
            }
            if (se->hasAttribute ("c"))
                slot.curve = decodePointList (se->getStringAttribute ("c"));
            if (se->hasAttribute ("sh"))
                slot.subMode = readInt (*se, "sh", 0);
            s.setEffectSlot (chain, i, slot);
        }
    }
    // Runs after the whole list, and also when there was no "BisFx" element, so that cleared
    // chains are published too.
    s.publishEffects();

    // 4. Macros and their names.
    for (int i = 0; i < 4; ++i)
        s.setMacro (i, readReal (e, key ("bisMacro" + juce::String (i)), 0.0));
    for (int i = 0; i < 4; ++i)
        s.setMacroName (i, e.getStringAttribute ("bisMacroName" + juce::String (i)).substring (0, 24).toStdString());

    // 5, 6. Oscillator A's table and its unison layout.
    readTable (s, e, 0, "bisWtKind", "bisWtFactory", "bisWtData", "bisWtName");
    s.setWavetablePosition (readReal (e, "bisWtPos", 0.0), 0);
    s.setUnisonMode (readInt (e, "bisUniMode", 0), 0);
    s.setUnisonStack (readInt (e, "bisUniStack", 0), 0);

    // 7. LFOs.
    for (int n = 0; n < SynthParams::numLfos; ++n)
    {
        const juce::String pre = lfoPrefix (n);
        // Indices are clamped to the known choices, so a stored shape of 12 becomes 7, the drawn
        // one. A missing shape reads as 0, a sine, although a new record starts with 7.
        s.setLfoShape (std::clamp (readInt (e, key (pre + "Shape"), 0), 0, 7), n);
        s.setLfoSync (readBool (e, key (pre + "Sync"), true), n);
        s.setLfoRate (readReal (e, key (pre + "Hz"), 2.0), n);
        s.setLfoDivision (std::clamp (readInt (e, key (pre + "Div"), 4), 0, 10), n);
        s.setLfoRetrigger (readBool (e, key (pre + "Retrig"), true), n);
        s.setLfoPhase (readReal (e, key (pre + "Phase"), 0.0), n);
        s.setLfoMode (std::clamp (readInt (e, key (pre + "Mode"), 0), 0, 1), n);
        s.setLfoSmooth (readReal (e, key (pre + "Smooth"), 0.0), n);
        const auto pts = decodePointList (e.getStringAttribute (pre + "Pts"));
        // Fewer than two points leave the LFO's present drawn shape as it is, in contrast to the
        // response curves below, where an empty list is passed on.
        if (pts.size() >= 2)
            s.setLfoCustomShape (pts, n);
    }
    // No rate derivation here: a state may load on a host's thread while the audio thread renders,
    // and that thread derives the LFO rates from the record in use at every block start.

    // 8. Drawn response curves, always (missing removes).
    for (int i = 0; i < 4; ++i)
        s.setExpressionCurve (i, decodePointList (e.getStringAttribute ("bisExpr" + juce::String (i))));

    // 9. Oscillator switches, levels, pans and pitch.
    for (int o = 0; o < 2; ++o)
    {
        const juce::String pre = oscPrefix (o);
        // Without the attribute A is on and B is off, so a patch that says nothing about B plays A
        // alone.
        s.setOscOn (readBool (e, key (pre + "On"), o == 0), o);
        s.setOscLevel (readReal (e, key (pre + "Lvl"), 1.0), o);
        s.setOscPan (readReal (e, key (pre + "Pan"), 0.0), o);
        s.setOscPitch (o, readInt (e, key (pre + "Oct"), 0), readInt (e, key (pre + "Semi"), 0),
                       readReal (e, key (pre + "Fine"), 0.0));
    }

    // 10. Oscillator B's wave, table and unison.
    s.setOscWave ((uint32_t)readInt (e, "bisBWave", 1), 1);
    readTable (s, e, 1, "bisBWtKind", "bisBWtFactory", "bisBWtData", "bisBWtName");
    s.setWavetablePosition (readReal (e, "bisBWtPos", 0.0), 1);
    s.setUnison (readInt (e, "bisBUnison", 1), 1);
    s.setDetune (readReal (e, "bisBDetune", 25.0, -maxDetuneCents, maxDetuneCents), 1);
    s.setBlend (readReal (e, "bisBBlend", 0.75), 1);
    s.setStereoWidth (readReal (e, "bisBWidth", 1.0), 1);

    // 11. Shape blocks.
    for (int o = 0; o < 2; ++o)
    {
        const juce::String pre = oscPrefix (o);
        s.setOscFalloff (readReal (e, key (pre + "Falloff"), 0.0), o);
        s.setOscPhaseOffset (readReal (e, key (pre + "Phase"), 0.0), o);
        s.setOscPhaseRandom (readReal (e, key (pre + "PhaseRand"), 0.0), o);
        s.setOscShape (std::clamp (readInt (e, key (pre + "ShapeMode"), 0), 0, 6),
                       readReal (e, key (pre + "ShapeAmt"), 0.0), o);
        s.setOscCross (std::clamp (readInt (e, key (pre + "CrossMode"), 0), 0, 4),
                       readReal (e, key (pre + "CrossAmt"), 0.0), o);
    }

    // 12. The rest.
    s.setUnisonMode (readInt (e, "bisBUniMode", 0), 1);
    s.setUnisonStack (readInt (e, "bisBUniStack", 0), 1);
    s.setSubOscillator (readBool (e, "bisSubOn", false), readInt (e, "bisSubShape", 0), readInt (e, "bisSubOct", -1),
                        readReal (e, "bisSubLvl", 0.5));
    s.setNoise (readBool (e, "bisNoiseOn", false), readInt (e, "bisNoiseColour", 0), readReal (e, "bisNoiseLvl", 0.3));
    // The default 15 has all four bits set, sending both oscillators, the sub and the noise
    // through the filter; 5 would send only oscillator A and the sub.
    s.setFilterRouting (readInt (e, "bisFRoute", 15));
    s.setSubPan (readReal (e, "bisSubPan", 0.0));
    s.setNoisePan (readReal (e, "bisNoisePan", 0.0));
    s.setWavetableSpread (readReal (e, "bisWtSpread", 0.0), 0);
    s.setWavetableSpread (readReal (e, "bisBWtSpread", 0.0), 1);
    s.setFilterKeyTrack (readReal (e, "bisFiltKey", 0.0));
    return true;
}
