/*
 * Supplies the rows, the curve canvas and the settings of the strum panel, while ToolDialog lays
 * the rows out, paints them and handles the mouse. The row list is rebuilt for each use, so its
 * lambdas work on the dialog's own fields and hold no values themselves. A change on a row ends in
 * controlChanged, a canvas edit gets there through curve.onChange, and onPreview runs from there.
 * The owner then takes a snapshot with settings() to strum with.
 */
#include "pianoroll/dialogs/StrumDialog.h"

#include <cmath>

namespace quillotone
{

namespace
{
PitchPoint at (double t, double v)
{
    PitchPoint p;
    p.time = t;
    p.value = v;
    return p;
}
constexpr float canvasRowHeight = 110.0f;
} // namespace

StrumDialog::StrumDialog() : ToolDialog ("Strum Generator", baseWidth, baseHeight)
{
    curve.minValue = -1.0;
    curve.maxValue = 1.0;
    curve.gridColumns = 8;
    curve.gridRows = 4;
    // A plain assignment made before onChange is set, so preset stays at 0 here.
    curve.points = presetCurve (0);
    curve.onChange = [this]
    {
        preset = -1; // an edit of the curve is no preset any more
        controlChanged();
        repaint();
    };
    addAndMakeVisible (curve);
}

// Each shape climbs from -1 at time 0 to 0 at time 1. Drawn straight between its points, Linear is
// at -0.5 halfway, where Slow start has -0.75 and Fast start -0.1. An index other than 1 or 2
// gives the straight line.
std::vector<PitchPoint> StrumDialog::presetCurve (int which)
{
    if (which == 1)
        return { at (0.0, -1.0), at (0.5, -0.75), at (0.8, -0.35), at (1.0, 0.0) };
    if (which == 2)
        return { at (0.0, -1.0), at (0.2, -0.35), at (0.5, -0.1), at (1.0, 0.0) };
    return { at (0.0, -1.0), at (1.0, 0.0) };
}

StrumSettings StrumDialog::settings() const
{
    StrumSettings s;
    s.amountBeats = amountBeats;
    s.direction = direction;
    s.maintainEnds = endMode == 0;
    s.curve = curve.points;
    s.seed = seed;
    return s;
}

juce::String StrumDialog::timeText (double beats, double bpm)
{
    // The floor of 1 bpm keeps a zero tempo from dividing by zero. At 120 bpm, 0.5 beats is 60 /
    // 120 * 0.5 * 1000 = 250 ms.
    const double ms = 60.0 / std::max (1.0, bpm) * beats * 1000.0;
    if (ms < 999.5)
        return juce::String ((int) std::lround (ms)) + "ms";
    const double seconds = ms / 1000.0;
    if (seconds >= 10.0)
        return juce::String (seconds, 1) + "s";
    auto text = juce::String (seconds, 2);
    while (text.endsWithChar ('0') && text.length() >= 4)
        text = text.dropLastCharacters (1);
    return text + "s";
}

std::vector<ToolDialog::Control> StrumDialog::controls()
{
    std::vector<Control> list;
    Control dir;
    dir.kind = Kind::choice;
    dir.label = "Direction";
    dir.options = { "Up", "Down", "Random" };
    dir.everyPress = true; // every press on Random is a new order
    dir.get = [this] { return (double) direction; };
    dir.set = [this] (double v)
    {
        // The seed is drawn here and not in settings(), so later previews and Apply go on using
        // the seed of this press.
        direction = juce::jlimit (0, 2, (int) std::lround (v));
        if (direction == 2)
            seed = (std::uint32_t) juce::Random::getSystemRandom().nextInt();
    };
    list.push_back (dir);

    Control shape;
    shape.kind = Kind::choice;
    shape.label = "Curve";
    shape.options = { "Linear", "Slow start", "Fast start" };
    shape.everyPress = true;
    shape.silent = true; // the canvas notifies
    shape.get = [this] { return (double) preset; };
    shape.set = [this] (double v)
    {
        const int which = juce::jlimit (0, 2, (int) std::lround (v));
        curve.setShape (presetCurve (which));
        preset = which; // after setShape, whose notification clears it
    };
    list.push_back (shape);

    Control canvas; // the row the curve canvas sits in
    canvas.kind = Kind::note;
    canvas.height = canvasRowHeight;
    list.push_back (canvas);

    Control amount;
    amount.kind = Kind::slider;
    amount.label = "Amount";
    amount.min = 1.0 / 32.0;
    amount.max = 2.0;
    amount.get = [this] { return amountBeats; };
    amount.set = [this] (double v)
    {
        // Snaps to 1/32 beat: 0.14 * 32 = 4.48 rounds to 4, which gives 0.125.
        amountBeats = juce::jlimit (1.0 / 32.0, 2.0, std::round (v * 32.0) / 32.0);
        amountFromSlider = true;
    };
    amount.format = [this] (double v) { return juce::String (v, 3) + " b  " + timeText (v, tempoBpm); };
    list.push_back (amount);

    Control quick;
    quick.kind = Kind::choice;
    quick.label = "Quick";
    quick.options = { "1/32", "1/16", "1/8", "1/4", "1/2", "1" };
    quick.everyPress = true;
    quick.get = [this]
    {
        // An amount of 0.125 lights cell 2 unless the slider set it; -1 matches no cell.
        if (!amountFromSlider)
            for (int i = 0; i < 6; ++i)
                if (std::abs (amountBeats - quickAmounts[i]) < 0.001)
                    return (double) i;
        return -1.0;
    };
    quick.set = [this] (double v)
    {
        amountBeats = quickAmounts[(size_t) juce::jlimit (0, 5, (int) std::lround (v))];
        amountFromSlider = false;
    };
    list.push_back (quick);

    Control ends;
    ends.kind = Kind::choice;
    ends.label = "End Mode";
    ends.options = { "Maintain", "Extend" };
    ends.get = [this] { return (double) endMode; };
    ends.set = [this] (double v) { endMode = v < 0.5 ? 0 : 1; };
    list.push_back (ends);

    addCancelAndApply (list, [this] { if (onApply) onApply(); });
    return list;
}

void StrumDialog::resized()
{
    // Index 2 is the canvas row's place in controls() and part -2 is the whole row, so a control
    // added before it has to change this number too.
    for (const auto& h : layoutHits())
        if (h.control == 2 && h.part == -2)
            curve.setBounds (h.rect.getSmallestIntegerContainer());
}

void StrumDialog::controlChanged()
{
    if (onPreview)
        onPreview();
}

} // namespace quillotone
