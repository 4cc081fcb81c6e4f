#include "pianoroll/dialogs/ChopDialog.h"

#include "pianoroll/menus/ChopRhythm.h"
#include "transforms/QuickChop.h"

#include <cmath>

namespace quillotone
{

ChopDialog::ChopDialog() : ToolDialog ("Chop", baseWidth, baseHeight) { reloadRhythms(); }

std::vector<double> ChopDialog::computeSlicePositions() const
{
    QuickChop c;
    c.slices = (int) slices;
    c.speedEnvelope = speed;
    return chopSliceBoundaries (c);
}

std::vector<ChopSettings::SliceRange> ChopDialog::computeRhythmEvents() const
{
    // The rhythms' own events come with the full dialog; the list and its choice are kept here.
    return {};
}

void ChopDialog::reloadRhythms()
{
    const auto selected = rhythmIndex >= 0 && rhythmIndex < rhythmNames.size() ? rhythmNames[rhythmIndex] : juce::String();
    rhythmNames.clear();
    for (const auto& f : rhythm::rhythmsFolder().findChildFiles (juce::File::findFiles, false, "*.mid"))
        rhythmNames.add (f.getFileNameWithoutExtension());
    rhythmNames.sort (true);
    rhythmIndex = std::max (0, rhythmNames.indexOf (selected));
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
    c.rhythmLength = 4.0;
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
    count.min = 1.0;
    count.max = 64.0;
    count.get = [this] { return slices; };
    count.set = [this] (double v) { slices = v; };
    list.push_back (count);
    Control gap;
    gap.kind = Kind::slider;
    gap.label = "Gap";
    gap.max = 90.0;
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
        Control r;
        r.kind = Kind::note;
        r.label = rhythmNames.isEmpty() ? juce::String ("No saved rhythms") : "Rhythms: " + rhythmNames.joinIntoString (", ");
        list.push_back (r);
    }
    Control info;
    info.label = juce::String (noteLengthBeats, 2) + " beats at " + juce::String (tempoBpm, 1) + " BPM";
    list.push_back (info);

    const auto button = [&list] (const char* label, bool isDefault, std::function<void()> press)
    {
        Control b;
        b.kind = Kind::button;
        b.label = label;
        b.isDefault = isDefault;
        b.press = std::move (press);
        list.push_back (b);
    };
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
