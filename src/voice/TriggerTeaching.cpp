/*
 * Teaches trigger sounds from captured takes and turns them into the entries the voice engine
 * matches against. pollTriggerTeaching copies a finished capture out of the engine's records, adds
 * it to the selected trigger or replaces one of its takes, and calls the publish hook.
 * buildTriggerEntries derives feature weights and a similarity floor from each trigger's takes,
 * and publishVoiceTriggers hands the result to the engine. The kit functions store the same
 * triggers as XML, with take audio packed as 16-bit text at 22050 Hz and brought to the caller's
 * rate on reading.
 */
#include "voice/TriggerTeaching.h"

#include "audiofiles/SafeAudioFormats.h"
#include "settings/SafeFiles.h"
#include "voice/InputRecorder.h"
#include "voice/VoiceEngine.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>

namespace quillotone
{
namespace
{
    // Linear level to dB. Raising the input to 1.0e-5 first keeps the logarithm away from zero,
    // and the result has a floor of -60 dB but no ceiling: 0.5 gives about -6.
    float toDb (float x)
    {
        return std::max (-60.0f, 20.0f * std::log10 (std::max (x, 1.0e-5f)));
    }

    // Unweighted cosine similarity of two n-value vectors. The floor on the divisor makes an
    // all-zero vector score 0 instead of dividing by zero.
    double cosine (const float* a, const float* b, int n)
    {
        double ab = 0.0, aa = 0.0, bb = 0.0;
        for (int i = 0; i < n; ++i)
        {
            ab += (double)a[i] * b[i];
            aa += (double)a[i] * a[i];
            bb += (double)b[i] * b[i];
        }
        return ab / std::max (std::sqrt (aa) * std::sqrt (bb), 1.0e-9);
    }

    // Writes a comma after each value, the last one included. readList stops at its own count, so
    // the empty piece behind the final comma isn't read when both use the same count.
    template <size_t N> juce::String list (const std::array<float, N>& values, int count, int decimals)
    {
        juce::String text;
        for (int i = 0; i < std::min (count, (int)N); ++i)
            text << juce::String (values[(size_t)i], decimals) << ",";
        return text;
    }

    // Slots beyond the count, the array or the pieces in the text keep the values they already
    // hold.
    template <size_t N> void readList (const juce::String& text, std::array<float, N>& values, int count)
    {
        const auto pieces = juce::StringArray::fromTokens (text, ",", "");
        for (int i = 0; i < std::min (count, (int)N) && i < pieces.size(); ++i)
            values[(size_t)i] = (float)safefiles::decimalOf (pieces[i]);
    }

    // Decimal text: white space and one sign skipped, then the digits up to the first other
    // character; no digits gives 0.
    int readInt (const juce::XmlElement& e, const char* name, int fallback)
    {
        if (!e.hasAttribute (name))
            return fallback;
        // The text is kept while its characters are read.
        const auto text = e.getStringAttribute (name).trimStart();
        auto p = text.getCharPointer();
        bool negative = false;
        if (*p == '-' || *p == '+')
            negative = *p++ == '-';
        juce::int64 value = 0;
        while (*p >= '0' && *p <= '9' && value < 1000000000)
            value = value * 10 + (*p++ - '0');
        return (int)(negative ? -value : value);
    }

    // Per kind: confirm frames, max voicing, brightness tolerance, dB below, decay ratio, reject,
    // margin.
    struct KindConstants
    {
        int confirm;
        float voicing, brTolerance, dbBelow, decay;
        bool reject;
        float margin;
    };
    KindConstants constantsFor (TriggerKind kind)
    {
        switch (kind)
        {
            case TriggerKind::kick: return {2, 0.9f, 0.2f, 24.0f, 0.0f, false, 0.12f};
            case TriggerKind::snare: return {2, 0.8f, 0.12f, 22.0f, 0.0f, false, 0.09f};
            case TriggerKind::hiHat: return {1, 0.78f, 0.08f, 12.0f, 0.3f, false, 0.09f};
            case TriggerKind::click: return {1, 0.8f, 0.08f, 14.0f, 0.0f, false, 0.09f};
            case TriggerKind::reject: return {1, 2.0f, 1.0f, 60.0f, 0.0f, true, 0.09f};
            // An auto trigger with fewer than two takes ends up here, because classifyTriggerSound
            // can't name a kind for it yet.
            case TriggerKind::autoKind:
            default: return {2, 0.8f, 0.08f, 20.0f, 0.0f, false, 0.09f};
        }
    }
} // namespace

//==================================================================================================
float triggerBalance (const float* x) noexcept
{
    // Mean of values 0..3 minus mean of values 12..15, so x must hold at least 16 values. With 0.3
    // in the first four and 0.1 in the last four the result is 0.2.
    return ((x[0] + x[1] + x[2] + x[3]) - (x[12] + x[13] + x[14] + x[15])) * 0.25f;
}

TriggerKind classifyTriggerSound (const VoiceTrigger& t)
{
    const int n = std::min (t.takeCount, VoiceTrigger::maxTakes);
    if (n < 2)
        return TriggerKind::autoKind;
    double b = 0.0, r = 0.0, c = 0.0;
    for (int i = 0; i < n; ++i)
    {
        b += triggerBalance (t.bank[(size_t)i].data());
        r += t.takeBr[(size_t)i];
        c += t.takeDb[(size_t)i] - t.takeDbE[(size_t)i];
    }
    b /= n;
    r /= n;
    c /= n;
    if (b > 0.12)
        return TriggerKind::kick;
    // A clearly negative balance lowers the brightness needed for a hi-hat from 0.58 to 0.5.
    if (b < -0.1 && r > 0.5)
        return TriggerKind::hiHat;
    if (r < 0.4)
        return TriggerKind::kick;
    if (r > 0.58)
        return TriggerKind::hiHat;
    if (c > 5.0)
        return TriggerKind::snare;
    return TriggerKind::click;
}

// A kind set on the trigger wins; the takes are classified only for autoKind, and the result can
// still be autoKind.
TriggerKind effectiveTriggerKind (const VoiceTrigger& t)
{
    return t.type != TriggerKind::autoKind ? t.type : classifyTriggerSound (t);
}

// pollTriggerTeaching applies this value once an auto trigger's bank is full. Kinds other than
// kick and snare get 30 ms.
float defaultTriggerGuardMs (TriggerKind kind)
{
    return kind == TriggerKind::kick ? 45.0f : kind == TriggerKind::snare ? 40.0f : 30.0f;
}

juce::String triggerKindName (TriggerKind kind)
{
    switch (kind)
    {
        case TriggerKind::kick: return "Kick";
        case TriggerKind::snare: return "Snare";
        case TriggerKind::hiHat: return "Hi-hat";
        case TriggerKind::click: return "Click";
        case TriggerKind::reject: return "Reject";
        case TriggerKind::autoKind:
        default: return "Auto";
    }
}

// Numbers outside 0..5 become autoKind, so a kit with an unknown kind still loads.
TriggerKind triggerKindFromInt (int value) noexcept
{
    return value >= 0 && value <= 5 ? (TriggerKind)value : TriggerKind::autoKind;
}

// Cuts the take to the part around the sound, judged by channel 0, and leaves one channel when it
// cuts. It keeps 480 samples before the first sample at 10% of the peak and 2400 after the last
// one at 2%. In 48000 samples with those points at 10000 and 20000, samples 9520 to 22400 remain,
// 12881 in all.
void trimTakeAudio (juce::AudioBuffer<float>& buffer)
{
    const int n = buffer.getNumSamples();
    if (n < 1 || buffer.getNumChannels() < 1)
        return;
    const float* x = buffer.getReadPointer (0);
    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
        peak = std::max (peak, std::abs (x[i]));
    const float startThreshold = std::max (0.1f * peak, 0.001f);
    // Stays at n when the peak is under 0.001. The cut then begins 480 samples before the end, so
    // a silent buffer longer than that shrinks to its last 480 samples.
    int onset = n;
    for (int i = 0; i < n; ++i)
        if (std::abs (x[i]) >= startThreshold)
        {
            onset = i;
            break;
        }
    const int start = std::max (0, onset - 480);
    const float endThreshold = std::max (0.02f * peak, 0.0005f);
    int end = start;
    for (int i = n - 1; i > start; --i)
        if (std::abs (x[i]) >= endThreshold)
        {
            end = i;
            break;
        }
    const int length = std::min (end + 2400, n - 1) - start + 1;
    if ((start == 0 && length >= n) || length < 1)
        return;
    juce::AudioBuffer<float> trimmed (1, length);
    // A newly allocated AudioBuffer has undefined contents, so both branches must fill it.
    if (buffer.hasBeenCleared())
        trimmed.clear();
    else
        trimmed.copyFrom (0, 0, buffer, 0, start, length);
    buffer = std::move (trimmed);
}

//==================================================================================================
juce::String encodeTakeAudio (const juce::AudioBuffer<float>& buffer, double rate)
{
    const int n = buffer.getNumSamples();
    if (n < 1 || buffer.getNumChannels() < 1 || rate < 1.0)
        return {};
    // Output length at the fixed storage rate: 48000 samples at 48000 Hz become 22050 samples, or
    // 44100 bytes. Input too short to give one sample yields an empty string.
    const auto count = (juce::int64)std::floor ((double)n * 22050.0 / rate);
    if (count < 1)
        return {};
    juce::MemoryBlock bytes ((size_t)count * 2);
    auto* out = static_cast<juce::uint8*> (bytes.getData());
    const float* x = buffer.getReadPointer (0);
    for (juce::int64 j = 0; j < count; ++j)
    {
        const double pos = (double)j * rate / 22050.0;
        // Both neighbours are held at the last sample, so interpolating at the end can't read past
        // the buffer.
        const int i0 = std::min ((int)pos, n - 1), i1 = std::min (i0 + 1, n - 1);
        const double v = x[i0] + (x[i1] - x[i0]) * (pos - std::floor (pos));
        // Limiting to plus or minus 32767 stops louder input from wrapping round, and matches the
        // divisor decodeTakeAudio uses to get back to -1..1.
        const auto s = (std::int16_t)juce::jlimit (-32767, 32767, (int)std::lround (v * 32767.0));
        // Low byte first, whatever the machine's own byte order; decodeTakeAudio joins the bytes
        // in the same order.
        out[2 * j] = (juce::uint8)(s & 0xFF);
        out[2 * j + 1] = (juce::uint8)(((std::uint16_t)s >> 8) & 0xFF);
    }
    // This is JUCE's own base64 form with the byte count in front, so it has to be read back with
    // MemoryBlock::fromBase64Encoding, not a standard base64 decoder.
    return bytes.toBase64Encoding();
}

// Returns true only with a filled mono buffer at the given rate. Empty or unreadable text, a rate
// below 1 or an unacceptable length leaves the buffer with no channels and no samples.
bool decodeTakeAudio (const juce::String& text, juce::AudioBuffer<float>& buffer, double rate)
{
    juce::MemoryBlock bytes;
    if (text.isNotEmpty() && bytes.fromBase64Encoding (text) && bytes.getSize() >= 2 && rate >= 1.0)
    {
        const auto m = (juce::int64)(bytes.getSize() / 2);
        const auto count = (juce::int64)std::floor ((double)m * rate / 22050.0);
        // Checked before allocating: the length comes from the kit's text and the rate, and the
        // limit of 67108864 samples also keeps the later cast to int in range.
        if (count > 0 && count < (juce::int64)1 << 26)
        {
            const auto* in = static_cast<const juce::uint8*> (bytes.getData());
            auto sample = [in, m] (juce::int64 i) {
                // The interpolation asks for the sample after the last one; it gets the last one
                // again.
                i = std::min (i, m - 1);
                return (float)(std::int16_t)(in[2 * i] | (in[2 * i + 1] << 8)) / 32767.0f;
            };
            buffer.setSize (1, (int)count);
            auto* out = buffer.getWritePointer (0);
            for (juce::int64 i = 0; i < count; ++i)
            {
                const double pos = (double)i * 22050.0 / rate;
                const auto i0 = (juce::int64)pos;
                const float a = sample (i0), b = sample (i0 + 1);
                out[i] = a + (b - a) * (float)(pos - (double)i0);
            }
            return true;
        }
    }
    buffer.setSize (0, 0);
    return false;
}

//==================================================================================================
int buildTriggerEntries (const std::vector<VoiceTrigger>& triggers, double hopMs,
                         std::array<VoiceTriggerEntry, VoiceTriggerTable::maxEntries>& entries)
{
    constexpr int dims = VoiceTriggerEntry::numFeatures;
    // Triggers past the table's capacity are left out, and the return value tells the caller how
    // many entries are valid.
    const int count = std::min ((int)triggers.size(), VoiceTriggerTable::maxEntries);
    std::array<std::array<double, dims>, VoiceTriggerTable::maxEntries> means{}, variances{};
    std::array<float, VoiceTriggerTable::maxEntries> margins{};
    for (int e = 0; e < count; ++e)
    {
        const auto& t = triggers[(size_t)e];
        auto& entry = entries[(size_t)e];
        // The caller's array is reused between calls, so each entry starts from its defaults;
        // otherwise shapes and ranges of an earlier trigger could remain.
        entry = VoiceTriggerEntry{};
        entry.note = t.note;
        entry.velocityFromLevel = t.vel;
        entry.hitOption = t.cutSelf;
        entry.armed = t.tmplN > 0;
        entry.defaultShape = t.tmpl;
        const auto c = constantsFor (effectiveTriggerKind (t));
        entry.minDecisionFrames = c.confirm;
        entry.maxConfidence = c.voicing;
        entry.brightnessMargin = c.brTolerance;
        entry.quietMarginDb = c.dbBelow;
        entry.decayRatio = c.decay;
        entry.silent = c.reject;
        margins[(size_t)e] = c.margin;
        // Guard time in whole analysis frames, at least one: 45 ms at a 10 ms hop is 4.5 and
        // rounds to 5. A hop under 1 ms counts as 1 ms.
        entry.cooldownFrames = std::max (1, (int)std::round ((double)t.guardMs / std::max (1.0, hopMs)));
        const int n = juce::jlimit (0, VoiceTrigger::maxTakes, t.takeCount);
        entry.takeCount = n;
        for (int i = 0; i < n; ++i)
        {
            auto& row = entry.takeShapes[(size_t)i];
            std::copy (t.bank[(size_t)i].begin(), t.bank[(size_t)i].end(), row.begin());
            // Brightness joins the shape as feature 32, at a quarter of its size. The means,
            // variances and similarities below all work on this scaled value.
            row[32] = t.takeBr[(size_t)i] * 0.25f;
        }
        for (int k = 0; k < dims; ++k)
        {
            double sum = 0.0, sq = 0.0;
            for (int i = 0; i < n; ++i)
            {
                const double v = entry.takeShapes[(size_t)i][(size_t)k];
                sum += v;
                sq += v * v;
            }
            const double mean = n > 0 ? sum / n : 0.0;
            means[(size_t)e][(size_t)k] = mean;
            // Mean of the squares minus the square of the mean. Rounding can push that slightly
            // below zero when the takes are nearly equal, and a negative variance would upset the
            // weights.
            variances[(size_t)e][(size_t)k] = n > 0 ? std::max (0.0, sq / n - mean * mean) : 0.0;
        }
        // One take gives no range, so with fewer than two the level, brightness and tilt limits
        // keep the entry's defaults.
        if (n >= 2)
        {
            double crest = 0.0;
            float minBr = 1.0f, maxBr = 0.0f, minBal = 2.0f, maxBal = -2.0f, minDb = 0.0f, maxDb = -100.0f;
            for (int i = 0; i < n; ++i)
            {
                crest += t.takeDb[(size_t)i] - t.takeDbE[(size_t)i];
                minBr = std::min (minBr, t.takeBr[(size_t)i]);
                maxBr = std::max (maxBr, t.takeBr[(size_t)i]);
                const float bal = triggerBalance (entry.takeShapes[(size_t)i].data());
                minBal = std::min (minBal, bal);
                maxBal = std::max (maxBal, bal);
                minDb = std::min (minDb, t.takeDb[(size_t)i]);
                maxDb = std::max (maxDb, t.takeDb[(size_t)i]);
            }
            entry.levelOffsetDb = (float)juce::jlimit (0.0, 18.0, crest / n);
            entry.brightnessMin = minBr;
            entry.brightnessMax = maxBr;
            entry.tiltLow = minBal;
            entry.tiltHigh = maxBal;
            entry.quietDb = minDb;
            entry.loudDb = maxDb;
        }
    }

    // Which dimensions tell the taught sounds apart, learned from every trigger with 3 takes or more.
    std::array<double, dims> discrimination{};
    // Stays at 1 for every dimension unless two triggers have three takes or more, since the
    // spread between sounds needs at least two means.
    discrimination.fill (1.0);
    int qualifying = 0;
    for (int e = 0; e < count; ++e)
        qualifying += entries[(size_t)e].takeCount >= 3 ? 1 : 0;
    if (qualifying >= 2)
        for (int k = 0; k < dims; ++k)
        {
            double mu = 0.0, within = 0.0;
            for (int e = 0; e < count; ++e)
                if (entries[(size_t)e].takeCount >= 3)
                {
                    mu += means[(size_t)e][(size_t)k];
                    within += variances[(size_t)e][(size_t)k];
                }
            mu /= qualifying;
            within /= qualifying;
            double between = 0.0;
            for (int e = 0; e < count; ++e)
                if (entries[(size_t)e].takeCount >= 3)
                    between += (means[(size_t)e][(size_t)k] - mu) * (means[(size_t)e][(size_t)k] - mu);
            between /= qualifying;
            // Spread between the triggers over spread within them, so a dimension that separates
            // the sounds counts for more. Between 0.02 and within 0.01 gives 2 + 0.35 = 2.35;
            // between 0.03 would give 3.35 and is capped at 3. The added 0.35 keeps a useless
            // dimension from dropping out.
            discrimination[(size_t)k] = juce::jlimit (0.35, 3.0, between / std::max (within, 1.0e-6) + 0.35);
        }

    for (int e = 0; e < count; ++e)
    {
        auto& entry = entries[(size_t)e];
        const int n = entry.takeCount;
        std::array<double, dims> w{};
        w.fill (1.0);
        if (n >= 3)
        {
            double s = 0.0;
            for (int k = 0; k < dims; ++k)
                s += variances[(size_t)e][(size_t)k];
            // A tenth of the trigger's mean variance, added to each dimension's own. Without it a
            // dimension that happened to be identical in all takes would get an unbounded weight.
            // With a mean variance of 0.01, a dimension with no variance is weighted about 999
            // times its discrimination, one with 0.01 about 91 times.
            s = s / dims * 0.1 + 1.0e-6;
            for (int k = 0; k < dims; ++k)
                w[(size_t)k] = discrimination[(size_t)k] / (variances[(size_t)e][(size_t)k] + s);
        }
        for (int k = 0; k < dims; ++k)
            entry.featureWeights[(size_t)k] = (float)w[(size_t)k];
        // Too few takes to measure how much the sound varies, so the floor is fixed. The weights
        // of 1 have already been stored above.
        if (n < 3)
        {
            entry.similarityFloor = 0.7f;
            continue;
        }
        // Cosine similarity like cosine() above, but with each dimension weighted and brightness
        // included.
        auto sim = [&w, &entry] (int a, int b) {
            double ab = 0.0, aa = 0.0, bb = 0.0;
            for (int k = 0; k < dims; ++k)
            {
                const double x = entry.takeShapes[(size_t)a][(size_t)k], y = entry.takeShapes[(size_t)b][(size_t)k];
                ab += w[(size_t)k] * x * y;
                aa += w[(size_t)k] * x * x;
                bb += w[(size_t)k] * y * y;
            }
            return ab / std::max (std::sqrt (aa) * std::sqrt (bb), 1.0e-9);
        };
        // Finds the take that fits worst, judged by its best match among the others. Taking the
        // best match lets two takes of a second variant vouch for each other, where an average
        // over all takes would pull the floor down.
        double selfMin = 1.0;
        for (int j = 0; j < n; ++j)
        {
            double best = -1.0;
            for (int m = 0; m < n; ++m)
                if (m != j)
                    best = std::max (best, sim (j, m));
            selfMin = std::min (selfMin, best);
        }
        // Best matches of 0.97, 0.97 and 0.85 with the snare's margin of 0.09 give a floor of
        // 0.76. The limits stop uneven takes from accepting nearly anything and very even ones
        // from demanding an almost exact repeat.
        entry.similarityFloor = (float)juce::jlimit (0.52, 0.92, selfMin - margins[(size_t)e]);
    }
    return count;
}

void publishVoiceTriggers (const std::vector<VoiceTrigger>& triggers, bool triggersOn, double hopMs, VoiceEngine& engine)
{
    // Fixed working arrays: publication runs after every teaching step and must not allocate.
    static thread_local std::array<VoiceTriggerEntry, VoiceTriggerTable::maxEntries> entries{};
    const int count = buildTriggerEntries (triggers, hopMs, entries);
    // The entries go out before the active flag, so switching the triggers on follows the table
    // they need.
    engine.triggerTable.publish (entries.data(), count);
    bool anyTemplate = false;
    for (int e = 0; e < count; ++e)
        anyTemplate = anyTemplate || entries[(size_t)e].armed;
    // Active needs both the switch and at least one trigger with a learned template; an untaught
    // kit stays off.
    engine.triggersActive.exchange (triggersOn && anyTemplate ? 1 : 0);
}

//==================================================================================================
void writeTriggerKitFile (juce::XmlElement& root, const std::vector<VoiceTrigger>& triggers, double rate)
{
    // readTriggerKit applies the same lower limit, so a very low rate is treated alike in both
    // directions.
    rate = std::max (8000.0, rate);
    for (const auto& t : triggers)
    {
        auto* e = root.createNewChildElement ("Trig");
        const int n = juce::jlimit (0, VoiceTrigger::maxTakes, t.takeCount);
        e->setAttribute ("name", t.name);
        e->setAttribute ("note", t.note);
        e->setAttribute ("vel", t.vel ? 1 : 0);
        e->setAttribute ("sample", t.sample);
        e->setAttribute ("tmplN", t.tmplN);
        e->setAttribute ("simLo", (double)t.simLo);
        e->setAttribute ("guardMs", (double)t.guardMs);
        e->setAttribute ("type", (int)t.type);
        e->setAttribute ("cutSelf", t.cutSelf ? 1 : 0);
        e->setAttribute ("takeCount", n);
        e->setAttribute ("takeDb", list (t.takeDb, n, 2));
        e->setAttribute ("takeDbE", list (t.takeDbE, n, 2));
        e->setAttribute ("takeBr", list (t.takeBr, n, 3));
        for (int i = 0; i < n; ++i)
            e->setAttribute ("bank" + juce::String (i), list (t.bank[(size_t)i], VoiceTrigger::numFeatures, 5));
        e->setAttribute ("tmpl", list (t.tmpl, 16, 5));
        // A take can lack audio, as the first of a newly learned pair does. No attribute is
        // written then, and the reader leaves such a take without audio.
        for (int i = 0; i < n; ++i)
            if (t.takeHasAudio[(size_t)i])
                e->setAttribute ("aud" + juce::String (i), encodeTakeAudio (t.takeAudio[(size_t)i], rate));
    }
}

std::vector<VoiceTrigger> readTriggerKit (const juce::XmlElement& root, double rate)
{
    rate = std::max (8000.0, rate);
    std::vector<VoiceTrigger> triggers;
    for (const auto* e : root.getChildIterator())
    {
        if ((int)triggers.size() >= 8)
            break;
        VoiceTrigger t;
        t.name = e->getStringAttribute ("name", "Trigger");
        t.note = readInt (*e, "note", 36);
        t.vel = readInt (*e, "vel", 1) != 0;
        t.sample = e->getStringAttribute ("sample");
        t.tmplN = readInt (*e, "tmplN", 0);
        t.simLo = (float)safefiles::doubleAttribute (*e, "simLo", 1.0);
        t.guardMs = (float)safefiles::doubleAttribute (*e, "guardMs", 30.0);
        // An unchecked kind would index the per-kind tables.
        t.type = triggerKindFromInt (readInt (*e, "type", 0));
        t.cutSelf = readInt (*e, "cutSelf", 0) != 0;
        // Limited before the lists are read, because this count is used below to index the fixed
        // per-take arrays.
        t.takeCount = juce::jlimit (0, VoiceTrigger::maxTakes, readInt (*e, "takeCount", 0));
        readList (e->getStringAttribute ("takeDb"), t.takeDb, t.takeCount);
        readList (e->getStringAttribute ("takeDbE"), t.takeDbE, t.takeCount);
        readList (e->getStringAttribute ("takeBr"), t.takeBr, t.takeCount);
        readList (e->getStringAttribute ("tmpl"), t.tmpl, 16);
        for (int i = 0; i < t.takeCount; ++i)
        {
            readList (e->getStringAttribute ("bank" + juce::String (i)), t.bank[(size_t)i], VoiceTrigger::numFeatures);
            const auto key = "aud" + juce::String (i);
            if (e->hasAttribute (key))
                t.takeHasAudio[(size_t)i] = decodeTakeAudio (e->getStringAttribute (key), t.takeAudio[(size_t)i], rate);
        }
        triggers.push_back (std::move (t));
    }
    // The result has at least one trigger, so a kit without entries still gives the teaching
    // something to select.
    if (triggers.empty())
    {
        VoiceTrigger kick;
        kick.name = "Kick";
        triggers.push_back (std::move (kick));
    }
    return triggers;
}

bool saveTriggerKitFile (const juce::File& target, const std::vector<VoiceTrigger>& triggers, double rate)
{
    juce::XmlElement root ("QOKit");
    writeTriggerKitFile (root, triggers, rate);
    // The framework's writer goes through a temporary file that then replaces the target.
    return root.writeTo (target);
}

// The caller's triggers are replaced only after the file has been read, parsed and recognised by
// its root tag; each failure before that leaves them as they were.
bool loadTriggerKitFile (const juce::File& file, double rate, std::vector<VoiceTrigger>& triggers)
{
    juce::String text;
    if (!safefiles::isRegularFile (file) || !safefiles::readTextFile (file, 64 * 1024 * 1024, text))
        return false;
    const auto xml = safefiles::parseXml (text);
    if (xml == nullptr || !xml->hasTagName ("QOKit"))
        return false;
    triggers = readTriggerKit (*xml, rate);
    return true;
}

// Loads up to the first four seconds as one or two channels at the target rate, plus 48 peaks of
// the first channel for drawing. Both outputs are written after the last check that can fail, so a
// false result leaves them untouched.
bool decodeTriggerSample (const juce::File& file, double targetRate, juce::AudioBuffer<float>& out, std::array<float, 48>& overview)
{
    // Only a regular file is opened: a pipe would block the message thread.
    if (!safefiles::isRegularFile (file))
        return false;
    juce::AudioFormatManager formats;
    quillotone::registerSafeFormats (formats);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr || reader->lengthInSamples < 1 || reader->numChannels < 1)
        return false;
    const double sourceRate = reader->sampleRate > 0.0 ? reader->sampleRate : 44100.0;
    if (targetRate <= 0.0)
        targetRate = 44100.0;
    const int channels = (int)reader->numChannels;
    const int length = (int)std::min<juce::int64> (reader->lengthInSamples, (juce::int64)(4.0 * sourceRate));
    juce::AudioBuffer<float> source (channels, length);
    if (!reader->read (&source, 0, length, 0, true, true))
        return false;
    // Source frames per output frame: 96000 Hz to 48000 Hz gives 2, so 1000 frames become 500.
    const double ratio = sourceRate / targetRate;
    const int outLength = std::max (1, (int)(length / ratio));
    const int outChannels = std::min (2, std::max (1, channels));
    juce::AudioBuffer<float> result (outChannels, outLength);
    for (int c = 0; c < outChannels; ++c)
    {
        const float* x = source.getReadPointer (c % channels);
        float* y = result.getWritePointer (c);
        for (int i = 0; i < outLength; ++i)
        {
            const double pos = i * ratio;
            const int i0 = std::min ((int)pos, length - 1), i1 = std::min (i0 + 1, length - 1);
            y[i] = x[i0] + (x[i1] - x[i0]) * (float)(pos - std::floor (pos));
        }
    }
    const float* first = result.getReadPointer (0);
    for (int k = 0; k < 48; ++k)
    {
        const int from = k * outLength / 48;
        // Each slot covers at least one sample, even when the sound has fewer than 48. With 10
        // samples, slot 1 would run from 0 to 0 and is widened to sample 0.
        const int to = std::min (outLength, std::max (from + 1, (k + 1) * outLength / 48));
        float peak = 0.0f;
        for (int i = from; i < to; ++i)
            peak = std::max (peak, std::abs (first[i]));
        overview[(size_t)k] = peak;
    }
    out = std::move (result);
    return true;
}

//==================================================================================================
TriggerTeacher::TriggerTeacher (VoiceEngine& e, Hooks h) : engine (e), hooks (std::move (h))
{
}

// A negative selection means the first trigger and one past the end the last; null comes back only
// for an empty list. The pointer refers into the vector, so it mustn't be kept across changes to
// the list.
VoiceTrigger* TriggerTeacher::getSelectedTrigger()
{
    if (triggers.empty())
        return nullptr;
    if (selected < 0)
        return &triggers.front();
    return &triggers[(size_t)std::min (selected, (int)triggers.size() - 1)];
}

// The hook receives just a pointer, so it must write no more than historyCopySize samples.
// Clearing first makes the take silent, not undefined, when there is no hook or it writes less.
void TriggerTeacher::fillTakeAudio (juce::AudioBuffer<float>& buffer)
{
    buffer.setSize (1, InputRecorder::historyCopySize);
    buffer.clear();
    if (hooks.copyCapturedAudio)
        hooks.copyCapturedAudio (buffer.getWritePointer (0));
    trimTakeAudio (buffer);
}

// Input is switched off only if the flag says teaching switched it on, so input that was already
// running stays on. The flag is cleared before the hook runs, so a nested call can't switch it off
// twice.
void TriggerTeacher::endCaptureRun()
{
    capturing = false;
    if (inputSwitchedOnForTeaching)
    {
        inputSwitchedOnForTeaching = false;
        if (hooks.switchVoiceInputOff)
            hooks.switchVoiceInputOff();
    }
    if (hooks.refreshCaptureButton)
        hooks.refreshCaptureButton();
}

void TriggerTeacher::appendLogLine (const VoiceTrigger& t, int k, float br, const float* f)
{
    if (!hooks.logFile)
        return;
    const auto file = hooks.logFile();
    if (file == juce::File() || !file.getParentDirectory().isDirectory())
        return;
    // The clock is a hook with the system time as its fallback, which lets the time in the log
    // line be fixed.
    const auto now = hooks.now ? hooks.now() : juce::Time::getCurrentTime();
    juce::String line;
    line << now.formatted ("%H:%M:%S  ") << t.name << " take " << (k + 1) << "  " << (int)t.takeDb[(size_t)k] << " dB  br "
         << juce::String (br, 2) << "  bal " << juce::String (triggerBalance (f), 2) << "\r\n";
    // FileOutputStream starts at the end of an existing file, so each take adds a line.
    juce::FileOutputStream out (file);
    if (out.openedOk())
        out.writeText (line, false, false, nullptr);
}

// Takes in at most one capture per call and does nothing unless a run is on and a trigger exists,
// so it has to be called repeatedly while teaching. The run ends after one redone take or when the
// bank is full.
void TriggerTeacher::pollTriggerTeaching()
{
    auto* tp = getSelectedTrigger();
    if (!capturing || tp == nullptr)
        return;
    auto& t = *tp;
    auto& records = engine.triggerRecords;
    auto seq = records.captureCounter.load();
    // An odd counter means the capture is still being written; an unchanged one means it has been
    // handled already.
    if (seq == lastCaptureSeq || (seq & 1u) != 0)
        return;
    std::array<float, VoiceTrigger::numFeatures> f{};
    float p = 0.0f, m = 0.0f, br = 0.0f;
    // The values are separate atomics, so they could come from two captures. They are accepted
    // only if the counter is even before the reads and the same after them; otherwise they are
    // read again, or left for the next poll while a write is under way.
    for (;;)
    {
        seq = records.captureCounter.load();
        if ((seq & 1u) != 0)
            return;
        for (size_t i = 0; i < f.size(); ++i)
            f[i] = records.capturedTake[i].load();
        p = records.capturedTake[32].load();
        m = records.capturedTake[33].load();
        br = records.capturedTake[34].load();
        if (records.captureCounter.load() == seq)
            break;
    }
    // Marked as seen before any decision, so a take that is held back isn't judged again on the
    // next poll.
    lastCaptureSeq = seq;

    auto publish = [this] {
        if (hooks.publish)
            hooks.publish();
    };
    auto toast = [this] (const juce::String& a, const juce::String& b) {
        if (hooks.showToast)
            hooks.showToast (a, b);
    };
    const int n = t.takeCount;
    // The closest match among the takes stored so far, measured before the new one is added so
    // that it can't match itself.
    double best = n < 1 ? 1.0 : -1.0;
    for (int i = 0; i < n; ++i)
        best = std::max (best, cosine (f.data(), t.bank[(size_t)i].data(), VoiceTrigger::numFeatures));
    const bool full = n >= VoiceTrigger::maxTakes;
    // A full bank accepts nothing but a redo of an existing take. Otherwise the take is dropped
    // and control goes on to finish the run below.
    if (!(full && !(redoIndex >= 0 && redoIndex < n)))
    {
        if (redoIndex >= 0 && redoIndex < n)
        {
            const int r = redoIndex;
            // Cleared at once, so the next capture is appended and doesn't overwrite this slot
            // again.
            redoIndex = -1;
            t.bank[(size_t)r] = f;
            t.takeDbE[(size_t)r] = toDb (m);
            t.takeBr[(size_t)r] = br;
            t.takeDb[(size_t)r] = toDb (p);
            fillTakeAudio (t.takeAudio[(size_t)r]);
            t.takeHasAudio[(size_t)r] = true;
            // The first take also serves as the trigger's own sample, so replacing it must refresh
            // that copy.
            if (r == 0)
            {
                t.takeSample.makeCopyOf (t.takeAudio[0]);
                t.hasTakeSample = true;
            }
            endCaptureRun();
            publish();
            toast ("Take " + juce::String (r + 1) + " redone", "Replaced just that take. The bank re-learned.");
            if (hooks.repaint)
                hooks.repaint();
            return;
        }
        // The first two takes go in unchecked, as there is too little to compare with, and noises
        // to reject may differ freely.
        if (t.type != TriggerKind::reject && n >= 2)
        {
            const double bn = juce::jlimit (0.0, 1.0, (br - 0.35) / 0.3);
            // Brighter sounds may match less well: the needed similarity falls from 0.35 at
            // brightness 0.35 to 0.18 at 0.65. Brightness 0.5 gives 0.265.
            const double need = 0.35 - 0.17 * bn;
            if (best < need)
            {
                const double pairSim = held.valid ? cosine (f.data(), held.features.data(), VoiceTrigger::numFeatures) : -1.0;
                // An odd take is accepted if it resembles the one held before it, at 0.5 for dull
                // sounds down to 0.35 for bright ones. With nothing held the similarity is -1,
                // which fails. Both takes of the pair need a free slot, hence n + 2.
                if (pairSim < 0.5 - 0.15 * bn || n + 2 > VoiceTrigger::maxTakes)
                {
                    // Replaces any take held earlier, so the next odd one is compared with the
                    // latest. The trigger itself is unchanged and capturing goes on.
                    held = {f, toDb (p), toDb (m), br, true};
                    toast ("Take held back", "Matched the earlier takes at " + juce::String (best, 2) + ", needed "
                                                 + juce::String (need, 2)
                                                 + ". If it IS a variant, do it again now - two in a row teaches it.");
                    return;
                }
                // The held take goes in ahead of the current one. Its audio wasn't kept, so the
                // slot is marked as having none.
                t.bank[(size_t)n] = held.features;
                t.takeDbE[(size_t)n] = held.meanDb;
                t.takeBr[(size_t)n] = held.brightness;
                t.takeDb[(size_t)n] = held.peakDb;
                t.takeHasAudio[(size_t)n] = false;
                t.takeCount = n + 1;
                held.valid = false;
                toast ("New variant learned", "Two matching takes taught this pad a second sound.");
            }
        }
        // Read again instead of using n, because a held take may just have filled slot n.
        const int k = t.takeCount;
        t.bank[(size_t)k] = f;
        t.takeDbE[(size_t)k] = toDb (m);
        t.takeBr[(size_t)k] = br;
        t.takeDb[(size_t)k] = toDb (p);
        appendLogLine (t, k, br, f.data());
        fillTakeAudio (t.takeAudio[(size_t)k]);
        t.takeHasAudio[(size_t)k] = true;
        t.takeCount = k + 1;
        if (k == 0)
        {
            t.takeSample.makeCopyOf (t.takeAudio[0]);
            t.hasTakeSample = true;
        }
        // Lowest accepted match so far. A take that opened a new variant matched below 0.35, so it
        // doesn't pull this value down.
        if (t.takeCount > 1 && best >= 0.35)
            t.simLo = std::min (t.simLo, (float)best);
        t.tmplN += 1;
        // Running mean, updated without keeping a sum; tmplN must be raised first. A mean of 0.4
        // with a third value of 0.7 moves by 0.3 / 3 to 0.5.
        for (size_t j = 0; j < 16; ++j)
            t.tmpl[j] += (f[j] - t.tmpl[j]) / (float)t.tmplN;
    }
    // Published after each stored take, so the engine can use the sound before the bank is full.
    publish();
    if (t.takeCount < VoiceTrigger::maxTakes)
    {
        if (hooks.repaint)
            hooks.repaint();
        return;
    }
    endCaptureRun();
    auto kind = t.type;
    if (kind == TriggerKind::autoKind)
    {
        kind = classifyTriggerSound (t);
        // Changed only while it still has the default of 30 ms, so another chosen value survives.
        // The detected kind isn't stored: the trigger's type stays autoKind.
        if (t.guardMs == 30.0f)
            t.guardMs = defaultTriggerGuardMs (kind);
    }
    if (hooks.refreshControls)
        hooks.refreshControls();
    // Needed a second time because the guard time may have changed since the first publish.
    publish();
    float lo = 0.0f, hi = -120.0f;
    for (int i = 0; i < t.takeCount; ++i)
    {
        lo = std::min (lo, t.takeDb[(size_t)i]);
        hi = std::max (hi, t.takeDb[(size_t)i]);
    }
    // Takes from -20 to -14 dB span 6 dB and bring the hint about loudness; a span of 8 dB or more
    // doesn't.
    const bool sameLoudness = t.type != TriggerKind::reject && hi - lo < 8.0f;
    if (t.type == TriggerKind::reject)
        toast ("Noises taught",
               juce::String (t.takeCount) + " noises learned - when one is heard live, the system stays SILENT.");
    else
        toast ("Taught - triggers are LIVE",
               juce::String (t.takeCount) + " takes learned. Sounds like a " + triggerKindName (kind) + ". Play it!"
                   + (sameLoudness ? " Heads-up: every take was about the same loudness - soft and loud hits may miss. "
                                     "Re-teach with a soft/normal/hard sweep if they do."
                                   : ""));
    if (hooks.repaint)
        hooks.repaint();
}
} // namespace quillotone
