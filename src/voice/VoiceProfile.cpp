/*
 * Stores a singer's voice calibration as XML, reads it back and applies it to the recorder and the
 * engine. The writer and the reader must agree on attribute names and on the order of the vowels,
 * which are matched by position. Applying derives formant ranges, a brightness range that predicts
 * F2, the pitch range, vowel points and tracker templates, then the gates and gain if the profile
 * has them. The derived ranges need every vowel calibrated and otherwise fall back to defaults,
 * while each calibrated vowel still supplies its own point and templates.
 */
#include "voice/VoiceProfile.h"
#include "settings/SafeFiles.h"

#include "voice/InputRecorder.h"
#include "voice/VoiceEngine.h"

#include <algorithm>
#include <cmath>

// One uncalibrated vowel is enough to make this false, and applyVoiceProfile then uses its default
// formant ranges.
bool VoiceProfile::fullyCalibrated() const noexcept
{
    return std::all_of (vowels.begin(), vowels.end(), [] (const VowelCalibration& v) { return v.calibrated(); });
}

std::unique_ptr<juce::XmlElement> writeVoiceProfile (const VoiceProfile& p)
{
    auto root = std::make_unique<juce::XmlElement> ("VoiceProfile");
    root->setAttribute ("name", p.name);
    root->setAttribute ("noiseFloorDb", (double)p.noiseFloorDb);
    root->setAttribute ("quietPeakDb", (double)p.quietPeakDb);
    root->setAttribute ("loudPeakDb", (double)p.loudPeakDb);
    root->setAttribute ("haveLevels", p.haveLevels ? 1 : 0);
    root->setAttribute ("gateOnDb", (double)p.gateOnDb);
    root->setAttribute ("gateOffDb", (double)p.gateOffDb);
    root->setAttribute ("loudFloorDb", (double)p.loudFloorDb);
    root->setAttribute ("inputGainDb", (double)p.inputGainDb);
    root->setAttribute ("haveChain", p.haveChain ? 1 : 0);
    root->setAttribute ("pitchLoNote", (double)p.pitchLoNote);
    root->setAttribute ("pitchHiNote", (double)p.pitchHiNote);
    // Uncalibrated vowels are written too, because the reader assigns elements by position and a
    // gap would shift the later ones. The name is not read back.
    for (size_t k = 0; k < p.vowels.size(); ++k)
    {
        const auto& v = p.vowels[k];
        auto* e = root->createNewChildElement ("Vowel");
        e->setAttribute ("name", VoiceProfile::vowelNames[k]);
        e->setAttribute ("f1", (double)v.f1);
        e->setAttribute ("f2", (double)v.f2);
        e->setAttribute ("f1Spread", (double)v.f1Spread);
        e->setAttribute ("f2Spread", (double)v.f2Spread);
        e->setAttribute ("brightness", (double)v.brightness);
        e->setAttribute ("reso", (double)v.reso);
        e->setAttribute ("f0", (double)v.f0);
        e->setAttribute ("reps", v.reps);
        for (int reg = 0; reg < 2; ++reg)
        {
            const auto& s = v.shapes[(size_t)reg];
            // An unusable shape is left out, so a vowel has from zero to two Shape elements, told
            // apart by their reg index.
            if (!s.usable())
                continue;
            auto* shape = e->createNewChildElement ("Shape");
            shape->setAttribute ("reg", reg);
            shape->setAttribute ("f0", (double)s.f0);
            shape->setAttribute ("reps", s.reps);
            juce::StringArray values;
            // The bands become one string with five decimals each, so a value read back can differ
            // slightly from the one saved: 0.123456 returns as 0.12346.
            for (float b : s.bands)
                values.add (juce::String (b, 5));
            shape->setAttribute ("v", values.joinIntoString (" "));
        }
    }
    return root;
}

// Overwrites the top-level fields, but vowels and shapes that have no element keep what p held
// before. Pass a fresh profile when the result must come from the XML alone.
void readVoiceProfile (VoiceProfile& p, const juce::XmlElement& e)
{
    // The fallback covers a missing attribute only; one that is present is parsed whatever its
    // text.
    auto number = [&e] (const char* key, float fallback)
    {
        return e.hasAttribute (key) ? (float)safefiles::decimalOf (e.getStringAttribute (key)) : fallback;
    };
    p.name = e.getStringAttribute ("name");
    p.noiseFloorDb = number ("noiseFloorDb", -100.0f);
    p.quietPeakDb = number ("quietPeakDb", 0.0f);
    p.loudPeakDb = number ("loudPeakDb", 0.0f);
    p.haveLevels = e.getIntAttribute ("haveLevels") != 0;
    p.gateOnDb = number ("gateOnDb", 0.0f);
    p.gateOffDb = number ("gateOffDb", 0.0f);
    p.loudFloorDb = number ("loudFloorDb", 0.0f);
    // 999 marks a profile without a stored gain; applyVoiceProfile uses only values below 900.
    p.inputGainDb = number ("inputGainDb", 999.0f);
    p.haveChain = e.getIntAttribute ("haveChain") != 0;
    p.pitchLoNote = number ("pitchLoNote", 0.0f);
    p.pitchHiNote = number ("pitchHiNote", 0.0f);

    size_t k = 0;
    for (auto* ve : e.getChildWithTagNameIterator ("Vowel"))
    {
        // Extra elements are ignored, which keeps the index inside the array.
        if (k >= p.vowels.size())
            break;
        auto& v = p.vowels[k++];
        auto field = [ve] (const char* key) { return (float)safefiles::decimalOf (ve->getStringAttribute (key)); };
        v.f1 = field ("f1");
        v.f2 = field ("f2");
        v.f1Spread = field ("f1Spread");
        v.f2Spread = field ("f2Spread");
        v.brightness = field ("brightness");
        v.reso = field ("reso");
        v.f0 = field ("f0");
        v.reps = ve->getIntAttribute ("reps");
        for (auto* se : ve->getChildWithTagNameIterator ("Shape"))
        {
            // Any index above 0 means the second shape and anything else the first, so a damaged
            // value cannot reach outside the array.
            auto& s = v.shapes[se->getIntAttribute ("reg") > 0 ? 1 : 0];
            s.f0 = (float)safefiles::decimalOf (se->getStringAttribute ("f0"));
            s.reps = se->getIntAttribute ("reps");
            juce::StringArray tokens;
            tokens.addTokens (se->getStringAttribute ("v"), " ", "");
            // Repeated spaces would otherwise yield empty tokens and shift the bands after them.
            tokens.removeEmptyStrings();
            for (int i = 0; i < std::min (16, tokens.size()); ++i)
                s.bands[(size_t)i] = (float)safefiles::decimalOf (tokens[i]);
        }
    }
}

namespace
{
    // Places v between lo and hi on a logarithmic scale, limited to 0 to 1: 500 between 250 and
    // 1000 gives 0.5. lo must be above zero. The ratio limit of 1.01 keeps the divisor positive
    // when the two ends meet.
    float unitIn (float v, float lo, float hi)
    {
        const double span = std::log (std::max ((double)hi / lo, 1.01));
        return (float)std::clamp (std::log ((double)v / lo) / span, 0.0, 1.0);
    }
} // namespace

void applyVoiceProfile (const VoiceProfile& p, InputRecorder& recorder, VoiceEngine& engine)
{
    const bool full = p.fullyCalibrated();

    // Formant ranges: the singer's own, with some room, or the usual adult ranges.
    float f1Lo = 250.0f, f1Hi = 900.0f, f2Lo = 700.0f, f2Hi = 2500.0f;
    float minF2 = 0.0f, maxF2 = 0.0f, bLo = 0.0f, bHi = 0.0f;
    if (full)
    {
        float minF1 = p.vowels[0].f1, maxF1 = minF1;
        minF2 = maxF2 = p.vowels[0].f2;
        bLo = bHi = p.vowels[0].brightness;
        for (const auto& v : p.vowels)
        {
            minF1 = std::min (minF1, v.f1);
            maxF1 = std::max (maxF1, v.f1);
            minF2 = std::min (minF2, v.f2);
            maxF2 = std::max (maxF2, v.f2);
            bLo = std::min (bLo, v.brightness);
            bHi = std::max (bHi, v.brightness);
        }
        // Widens each range by 12 percent at both ends: a lowest F1 of 280 gives 250, and a
        // highest of 800 gives 896.
        f1Lo = minF1 / 1.12f;
        f1Hi = maxF1 * 1.12f;
        f2Lo = minF2 / 1.12f;
        f2Hi = maxF2 * 1.12f;
    }

    // Brightness predicts F2 through a line fitted in the log domain over the five vowels.
    float priorLo = 700.0f, priorHi = 2500.0f, brightLo = 0.0f, brightHi = 1.0f;
    if (full)
    {
        // With nearly equal brightness in all vowels a fitted line would mean nothing. The
        // brightness range stays 0 to 1, and the measured F2 range is taken only if it spans more
        // than a factor of 1.5, as 800 to 2400 does.
        if (bHi - bLo < 0.05f)
        {
            if (maxF2 > 1.5f * minF2)
            {
                priorLo = minF2;
                priorHi = maxF2;
            }
        }
        else
        {
            // Sums for a least-squares line of log F2 over brightness. n must equal the number of
            // vowels.
            double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
            const double n = 5.0;
            for (const auto& v : p.vowels)
            {
                const double x = std::clamp ((double)v.brightness, 0.0, 1.0), y = std::log ((double)v.f2);
                sx += x;
                sy += y;
                sxx += x * x;
                sxy += x * y;
            }
            const double den = n * sxx - sx * sx;
            // The raw brightness spread is at least 0.05 here, so the divisor vanishes only when
            // limiting to 0 to 1 has made the five values equal.
            if (std::abs (den) < 1e-9)
            {
                brightLo = bLo;
                brightHi = bHi;
            }
            else
            {
                const double b = (n * sxy - sx * sy) / den, a = (sy - b * sx) / n;
                // The line is read at the darkest and brightest vowel. min and max keep the range
                // at least as wide as the measured F2, and in rising order even if the line falls.
                const float lowF2 = std::min (minF2, (float)std::exp (a + b * bLo));
                const float highF2 = std::max (maxF2, (float)std::exp (a + b * bHi));
                // An implausible fit is dropped whole: the F2 limits and the brightness limits
                // belong together and change only as a set.
                if (highF2 > 1.5f * lowF2 && lowF2 > 200.0f && highF2 < 4500.0f)
                {
                    priorLo = lowF2;
                    priorHi = highF2;
                    brightLo = bLo;
                    brightHi = bHi;
                }
            }
        }
    }

    // All eight are stored on every call, defaults included, so an incomplete profile replaces
    // what an earlier one set.
    recorder.f1LowHz.exchange (f1Lo);
    recorder.f1HighHz.exchange (f1Hi);
    recorder.f2LowHz.exchange (f2Lo);
    recorder.f2HighHz.exchange (f2Hi);
    recorder.f2PriorLowHz.exchange (priorLo);
    recorder.f2PriorHighHz.exchange (priorHi);
    recorder.brightnessLow.exchange (brightLo);
    recorder.brightnessHigh.exchange (brightHi);

    // The trusted pitch range.
    const bool range = p.pitchHiNote > p.pitchLoNote + 1.0f;
    // The range counts only if its top is more than one semitone above its bottom. A profile read
    // without these notes has 0 for both and gets 36 to 84.
    engine.rangeLowNote.exchange (range ? p.pitchLoNote : 36.0f);
    engine.rangeHighNote.exchange (range ? p.pitchHiNote : 84.0f);

    // Vowel points; the engine keeps its vowels as OO, EE, EH, AH, OH.
    static constexpr int engineSlot[5] = {0, 4, 3, 2, 1};
    // Indexed in the profile's order, which engineSlot maps to the engine's: profile vowel 1 goes
    // to slot 4. The values are used again for the templates below.
    std::array<float, 5> openness{}, frontness{};
    std::uint32_t calibratedSlots = 0;
    for (size_t k = 0; k < 5; ++k)
    {
        const auto& v = p.vowels[k];
        if (!v.calibrated())
            continue;
        // One bit per engine slot: profile vowels 0 and 2 set bits 0 and 3, a mask of 9.
        calibratedSlots |= 1u << engineSlot[k];
        openness[k] = unitIn (v.f1, f1Lo, f1Hi);
        frontness[k] = unitIn (v.f2, f2Lo, f2Hi);
        engine.vowelOpenness[(size_t)engineSlot[k]].exchange (openness[k]);
        engine.vowelFrontness[(size_t)engineSlot[k]].exchange (frontness[k]);
    }
    // Stored after the points, so a vowel is not marked calibrated before its point is in place.
    // An uncalibrated vowel keeps its old point, but its bit is clear.
    engine.calibratedVowels.exchange (calibratedSlots);

    // The taught band shapes become the tracker's vowel templates.
    VowelTemplateSet set;
    for (size_t k = 0; k < 5; ++k)
    {
        const auto& v = p.vowels[k];
        if (!v.calibrated())
            continue;
        for (const auto& s : v.shapes)
            if (s.usable() && set.count < VowelTemplateSet::maxTemplates)
            {
                // count is both the next free slot and the number filled; once the set is full,
                // further shapes are left out. The label is the profile's vowel index, not the
                // engine slot.
                const auto i = (size_t)set.count++;
                set.vectors[i] = s.bands;
                set.pitchHz[i] = s.f0;
                set.frontness[i] = frontness[k];
                set.openness[i] = openness[k];
                set.label[i] = (int)k;
            }
    }
    // Replaces the whole set, even with an empty one, and must come before the settings are
    // applied to the tracker.
    recorder.vowelTemplates = set;
    recorder.applyTrackerSettings (recorder.getTracker());

    // Without chain values the gates, levels and input gain stay as they are.
    if (p.haveChain)
    {
        // Turns dB into a linear factor: -40 gives 0.01, and -100 or less gives exactly 0.
        auto gain = [] (float db) { return db <= -100.0f ? 0.0f : std::pow (10.0f, db / 20.0f); };
        engine.gateOn.exchange (gain (p.gateOnDb));
        engine.gateOff.exchange (gain (p.gateOffDb));
        engine.quietLevelDb.exchange (p.loudFloorDb);
        engine.loudLevelDb.exchange (0.0f);
        // A stored gain is not forced on the recorder while its automatic gain is on.
        if (p.inputGainDb < 900.0f && !recorder.autoGainOn.load())
            recorder.inputGainDb.exchange (p.inputGainDb);
    }
}
