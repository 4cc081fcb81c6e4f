#include "pianoroll/dialogs/ChopDialog.h"

#include "pianoroll/menus/ChopRhythm.h"
#include "transforms/QuickChop.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace quillotone
{

ChopDialog::ChopDialog() : ToolDialog ("Chop", baseWidth, baseHeight) { reloadRhythms(); }

namespace
{
// The speed envelope by straight interpolation (1 without points), clamped to lo..4 and scaled.
double speedAt (const std::vector<PitchPoint>& env, double t)
{
    if (env.empty())
        return 1.0;
    if (t <= env.front().time)
        return env.front().value;
    if (t >= env.back().time)
        return env.back().value;
    for (size_t i = 0; i + 1 < env.size(); ++i)
    {
        const auto& a = env[i];
        const auto& b = env[i + 1];
        if (a.time <= t && t <= b.time)
            return b.time - a.time < 0.0001 ? a.value : a.value + (t - a.time) / (b.time - a.time) * (b.value - a.value);
    }
    return env.back().value;
}

// The running sum of the clamped, scaled speed over 256 cells of the note, and its inverse: the
// note position where the sum reaches a target (1.0 beyond the table).
struct SpeedTable
{
    std::array<double, 257> f {};
    SpeedTable (const std::vector<PitchPoint>& env, double lo, double scale)
    {
        for (int i = 0; i < 256; ++i)
            f[(size_t) i + 1] = f[(size_t) i] + std::clamp (speedAt (env, (i + 0.5) / 256.0), lo, 4.0) * scale / 256.0;
    }
    double total() const noexcept { return f[256]; }
    double positionOf (double target) const noexcept
    {
        for (size_t j = 0; j < 256; ++j)
            if (f[j + 1] >= target)
                return ((double) j + (target - f[j]) / (f[j + 1] - f[j] + 1e-12)) / 256.0;
        return 1.0;
    }
};

ChopDialog::Rhythm rhythmOf (double length, std::vector<ChopSettings::SliceRange> hits) { return { length, std::move (hits) }; }
} // namespace

int ChopDialog::quickSliceCount (int box) const
{
    static constexpr double beats[] = { 1.0, 0.5, 0.25, 0.125 };
    const double factor = feel == 1 ? 0.6666666666666666 : feel == 2 ? 1.5 : 1.0;
    const double unit = beats[juce::jlimit (0, 3, box)] * factor;
    return unit <= 0.0 ? 0 : (int) std::round (noteLengthBeats / unit);
}

juce::String ChopDialog::timingLine() const
{
    const double bpm = tempoBpm >= 1.0 ? tempoBpm : 120.0;
    const double each = noteLengthBeats / std::max (slices, 1.0);
    const double millis = each * 60000.0 / bpm;
    return juce::String (noteLengthBeats, 2) + " beats  |  " + juce::String ((int) slices) + " slices  |  " + juce::String (each, 3)
           + " beats each  |  " + juce::String (millis, 1) + " ms at " + juce::String (bpm, 1) + " BPM";
}

std::vector<double> ChopDialog::computeSlicePositions() const
{
    if (mode == 1)
    {
        std::vector<double> out;
        for (const auto& h : computeRhythmEvents())
            out.push_back (h.start), out.push_back (h.end);
        if (!out.empty() && out.back() < 1.0)
            out.push_back (1.0);
        return out;
    }
    QuickChop c;
    c.slices = (int) slices;
    c.speedEnvelope = speed;
    return chopSliceBoundaries (c);
}

std::vector<ChopSettings::SliceRange> ChopDialog::computeRhythmEvents() const
{
    if (mode != 1 || rhythmIndex < 0 || rhythmIndex >= (int) rhythms.size())
        return {};
    const auto& r = rhythms[(size_t) rhythmIndex];
    const double length = r.lengthBeats;
    if (r.hits.empty() || length < 0.001)
        return {};
    const SpeedTable table (speed, 0.01, std::max (rate, 0.1));
    const double repeats = table.total();
    if (repeats < 0.001)
        return {};
    std::vector<ChopSettings::SliceRange> out;
    int looked = 0;
    // A high rate on a dense pattern stays bounded: no repeat starts after 500 hits looked at.
    for (int c = 0; c < (int) std::ceil (repeats) && looked < 500; ++c)
        for (const auto& hit : r.hits)
        {
            const double a = hit.start / length + c;
            if (a >= repeats)
                break;
            const double b = std::min (hit.end / length + c, repeats);
            const double pa = std::clamp (table.positionOf (a), 0.0, 1.0), pb = std::clamp (table.positionOf (b), 0.0, 1.0);
            if (pb > pa + 0.001)
                out.push_back ({ pa, pb });
            ++looked;
        }
    return out;
}

std::vector<std::pair<juce::String, ChopDialog::Rhythm>> ChopDialog::builtInRhythms()
{
    using Hits = std::vector<ChopSettings::SliceRange>;
    std::vector<std::pair<juce::String, Rhythm>> list;
    {
        Hits hits;
        double at = 0.0;
        for (int i = 0; at < 4.0 - 1e-9; ++i)
        {
            const double step = i % 2 == 0 ? 0.75 : 0.25;
            hits.push_back ({ at, std::min (4.0, at + 0.85 * step) });
            at += step;
        }
        list.emplace_back ("Dotted 8th", rhythmOf (4.0, hits));
    }
    {
        Hits hits;
        for (int i = 0; i < 4; ++i)
            hits.push_back ({ i + 0.0, i + 0.58 }), hits.push_back ({ i + 0.667, i + 0.9 });
        list.emplace_back ("Swing", rhythmOf (4.0, hits));
    }
    {
        Hits hits;
        for (int i = 0; i < 4; ++i)
            hits.push_back ({ i + 0.5, i + 0.9 });
        list.emplace_back ("Off-Beat", rhythmOf (4.0, hits));
    }
    list.emplace_back ("Tresillo", rhythmOf (4.0, { { 0, 0.7 }, { 0.75, 1.45 }, { 1.5, 2.0 }, { 2.0, 2.7 }, { 2.75, 3.45 }, { 3.5, 4.0 } }));
    list.emplace_back ("Clave", rhythmOf (4.0, { { 0, 0.2 }, { 0.75, 0.95 }, { 1.5, 1.7 }, { 2.0, 2.2 }, { 3.0, 3.2 } }));
    list.emplace_back ("Trap", rhythmOf (4.0, { { 0, 0.18 }, { 0.5, 0.56 }, { 0.625, 0.685 }, { 1.0, 1.18 }, { 1.5, 1.68 }, { 1.75, 1.93 },
                                                { 2.0, 2.18 }, { 2.5, 2.56 }, { 2.625, 2.685 }, { 2.75, 2.93 }, { 3.0, 3.18 }, { 3.5, 3.68 },
                                                { 3.75, 3.93 } }));
    list.emplace_back ("Waltz", rhythmOf (3.0, { { 0, 0.85 }, { 1, 1.6 }, { 2, 2.6 } }));
    {
        Hits hits;
        for (const int step : { 0, 1, 3, 4, 6 })
            hits.push_back ({ step * 0.5, step * 0.5 + 0.425 });
        list.emplace_back ("Euclidean", rhythmOf (4.0, hits));
    }
    list.emplace_back ("Travel Rhythm", rhythmOf (4.0, { { 0, 0.25 }, { 0.625, 0.875 }, { 1.0, 1.25 }, { 1.625, 1.875 }, { 2.0, 2.25 },
                                                         { 2.625, 2.875 }, { 3.0, 3.25 }, { 3.3125, 3.5 }, { 3.625, 3.875 } }));
    return list;
}

ChopDialog::Rhythm ChopDialog::rhythmFromMidiFile (const juce::MidiFile& source)
{
    auto file = source;
    file.convertTimestampTicksToSeconds();
    double bpm = 120.0;
    for (int t = 0; t < file.getNumTracks(); ++t)
        for (const auto* e : *file.getTrack (t))
            if (e->message.isTempoMetaEvent())
            {
                bpm = 60.0 / e->message.getTempoSecondsPerQuarterNote();
                break;
            }
    Rhythm r;
    std::map<int, double> open;
    double latest = 0.0;
    for (int t = 0; t < file.getNumTracks(); ++t)
        for (const auto* e : *file.getTrack (t))
        {
            const auto& m = e->message;
            const double beat = m.getTimeStamp() * bpm / 60.0;
            if (m.isNoteOn())
                open[m.getNoteNumber()] = beat;
            else if (m.isNoteOff())
                if (const auto it = open.find (m.getNoteNumber()); it != open.end())
                {
                    r.hits.push_back ({ it->second, beat });
                    latest = std::max (latest, beat);
                    open.erase (it);
                }
        }
    std::stable_sort (r.hits.begin(), r.hits.end(), [] (const auto& a, const auto& b) { return a.start < b.start; });
    const double bars = 4.0 * std::ceil (latest / 4.0);
    r.lengthBeats = bars < 1.0 ? 4.0 : bars;
    return r;
}

void ChopDialog::reloadRhythms()
{
    const auto selected = rhythmIndex >= 0 && rhythmIndex < rhythmNames.size() ? rhythmNames[rhythmIndex] : juce::String();
    rhythmNames.clear();
    rhythms.clear();
    for (auto& [name, rhythm] : builtInRhythms())
    {
        rhythmNames.add (name);
        rhythms.push_back (std::move (rhythm));
    }
    builtInRhythmCount = (int) rhythms.size();
    auto files = rhythm::rhythmsFolder().findChildFiles (juce::File::findFiles, false, "*.mid;*.midi");
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
    {
        return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0;
    });
    for (const auto& f : files)
    {
        juce::FileInputStream in (f);
        juce::MidiFile midi;
        if (!in.openedOk() || !midi.readFrom (in))
            continue;
        auto r = rhythmFromMidiFile (midi);
        if (r.hits.empty())
            continue;
        rhythmNames.add (f.getFileNameWithoutExtension());
        rhythms.push_back (std::move (r));
    }
    rhythmIndex = std::max (0, rhythmNames.indexOf (selected));
    if (mode == 1 && onChange)
        onChange (computeSlicePositions());
    repaint();
}

ChopSettings ChopDialog::makeRecord (double rs, double re, int a0, int a1) const
{
    ChopSettings c;
    c.mode = mode;
    c.sliceCount = (int) slices;
    c.gap = gapPercent / 100.0;
    c.followCurve = followCurve;
    c.speedPoints = speed;
    c.velocityPoints = velocity;
    c.gapPoints = gapCurve;
    c.cutPositions = computeSlicePositions();
    if (mode > 0)
        c.sliceRanges = computeRhythmEvents();
    c.rhythmLength = mode == 1 && rhythmIndex >= 0 && rhythmIndex < (int) rhythms.size() ? rhythms[(size_t) rhythmIndex].lengthBeats : 4.0;
    c.rhythmRate = mode > 0 ? rate : 1.0;
    c.rangeStart = rs;
    c.rangeEnd = re;
    c.rangeStartAnchor = a0;
    c.rangeEndAnchor = a1;
    return c;
}

void ChopDialog::load (const ChopSettings& c)
{
    setSlices (c.sliceCount);
    setGapFraction (c.gap);
    followCurve = c.followCurve;
    if (!c.speedPoints.empty())
        speed = c.speedPoints;
    if (!c.velocityPoints.empty())
        velocity = c.velocityPoints;
    if (!c.gapPoints.empty())
        gapCurve = c.gapPoints;
    mode = c.mode;
    updateModeControls();
    setRate (c.rhythmRate);
}

std::vector<ToolDialog::Control> ChopDialog::controls()
{
    std::vector<Control> list;
    Control m;
    m.kind = Kind::choice;
    m.label = "Mode";
    m.options = { "Slices", "Rhythm" };
    m.get = [this] { return (double) mode; };
    m.set = [this] (double v) { mode = (int) v; };
    list.push_back (m);
    Control count;
    count.kind = Kind::stepper;
    count.label = "Slices";
    count.min = 2.0;
    count.max = 256.0;
    count.get = [this] { return slices; };
    count.set = [this] (double v) { slices = v; };
    list.push_back (count);
    Control gap;
    gap.kind = Kind::slider;
    gap.label = "Gap";
    gap.max = 99.0;
    gap.get = [this] { return gapPercent; };
    gap.set = [this] (double v) { gapPercent = v; };
    gap.format = [] (double v) { return juce::String ((int) std::lround (v)) + "%"; };
    list.push_back (gap);
    Control follow;
    follow.kind = Kind::toggle;
    follow.label = "Follow Curve";
    follow.get = [this] { return followCurve ? 1.0 : 0.0; };
    follow.set = [this] (double v) { followCurve = v > 0.5; };
    list.push_back (follow);
    if (mode == 1)
    {
        // The rhythm by its place in the list (the name shown), and how often it repeats per note.
        Control r;
        r.kind = Kind::stepper;
        r.label = "Rhythm";
        r.max = std::max (0, rhythmNames.size() - 1);
        r.get = [this] { return (double) rhythmIndex; };
        r.set = [this] (double v) { rhythmIndex = juce::jlimit (0, std::max (0, rhythmNames.size() - 1), (int) v); };
        r.format = [this] (double v)
        {
            const int i = (int) v;
            return i >= 0 && i < rhythmNames.size() ? rhythmNames[i] : juce::String ("-");
        };
        list.push_back (r);
        Control rateControl;
        rateControl.kind = Kind::slider;
        rateControl.label = "Rate";
        rateControl.min = 0.1;
        rateControl.max = 8.0;
        rateControl.get = [this] { return rate; };
        rateControl.set = [this] (double v) { rate = v; };
        rateControl.format = [] (double v) { return juce::String (v, 2) + "x"; };
        list.push_back (rateControl);
    }
    Control info;
    info.label = mode == 1 ? juce::String (noteLengthBeats, 2) + " beats at " + juce::String (tempoBpm, 1) + " BPM" : timingLine();
    list.push_back (info);

    const auto button = [&list] (const char* label, bool isDefault, std::function<void()> press)
    {
        Control b;
        b.kind = Kind::button;
        b.label = label;
        b.isDefault = isDefault;
        b.isCancel = juce::String (label) == "Cancel";
        b.press = std::move (press);
        list.push_back (b);
    };
    button ("Presets", false, [this] { if (onPresets) onPresets(); });
    list.back().colour = 0xFF475569u;
    button ("Cancel", false, [this] { cancelled(); });
    button ("Bake", false, [this] { if (onBake) onBake(); });
    button ("Save", true, [this] { if (onApply) onApply(); });
    return list;
}

void ChopDialog::controlChanged()
{
    if (onChange)
        onChange (computeSlicePositions());
}

void ChopDialog::cancelled()
{
    if (onCancel)
        onCancel();
}

} // namespace quillotone
