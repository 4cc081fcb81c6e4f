/*
 * Describes the dialog's controls as a list whose get and set functions read and write settings
 * directly, and leaves showing them to ToolDialog. controlChanged hands settings to onPreview, and
 * the subtitle is built from the two shown divisions, which are only read here.
 */
#include "pianoroll/dialogs/QuantizeDialog.h"

#include <array>
#include <cmath>

namespace quillotone
{

namespace
{
constexpr std::array<int, 6> gridDivisions { 1, 2, 3, 4, 6, 8 };

int gridIndexOf (int divisions)
{
    for (size_t i = 0; i < gridDivisions.size(); ++i)
        if (gridDivisions[i] == divisions)
            return (int) i;
    // A division that is not in the table is shown as entry 3, which is 4 a beat; settings is not
    // changed by that.
    return 3;
}
juce::String percent (double v) { return juce::String ((int) std::lround (v * 100.0)) + "%"; }
} // namespace

QuantizeDialog::QuantizeDialog() : ToolDialog ("Quantize", baseWidth, baseHeight) {}

juce::String QuantizeDialog::divisionText (int d)
{
    if (d <= 0)
        return "-";
    // Triplets: 3 a beat gives 4 * 3 / 3 * 2 = 8, so "1/8T", and 6 gives "1/16T". Zero would pass
    // this test too, so it is caught above.
    if (d % 3 == 0)
        return "1/" + juce::String (4 * d / 3 * 2) + "T";
    return "1/" + juce::String (4 * d);
}

juce::String QuantizeDialog::subtitle()
{
    return "Grid used: " + divisionText (shownStartDivisions) + " starts, " + divisionText (shownEndDivisions) + " ends";
}

std::vector<ToolDialog::Control> QuantizeDialog::controls()
{
    std::vector<Control> list;
    // The get and set functions refer to the settings members themselves, so the list must not be
    // used after the dialog is gone.
    const auto toggle = [&list] (const char* label, bool& field)
    {
        Control c;
        c.kind = Kind::toggle;
        c.label = label;
        c.get = [&field] { return field ? 1.0 : 0.0; };
        c.set = [&field] (double v) { field = v > 0.5; };
        list.push_back (c);
    };
    const auto slider = [&list] (const char* label, float& field)
    {
        Control c;
        c.kind = Kind::slider;
        c.label = label;
        c.get = [&field] { return (double) field; };
        c.set = [&field] (double v) { field = (float) v; };
        c.format = percent;
        list.push_back (c);
    };
    toggle ("Timing", settings.timingOn);
    Control grid;
    grid.kind = Kind::choice;
    grid.label = "Start grid";
    for (const int d : gridDivisions)
        grid.options.add (divisionText (d));
    grid.get = [this] { return (double) gridIndexOf (settings.startDivisions); };
    grid.set = [this] (double v)
    {
        // The value's fraction is cut off and the index held within the table.
        settings.startDivisions = gridDivisions[(size_t) juce::jlimit (0, (int) gridDivisions.size() - 1, (int) v)];
        settings.inferStartDivision = false; // a chosen grid is meant
    };
    list.push_back (grid);
    toggle ("Infer grid", settings.inferStartDivision);
    slider ("Start strength", settings.startStrength);
    slider ("End strength", settings.endStrength);
    toggle ("Chords together", settings.keepChordsTogether);

    addCancelAndApply (list, [this] { if (onApply) onApply(); });
    return list;
}

void QuantizeDialog::controlChanged()
{
    if (onPreview)
        onPreview (settings);
}

void QuantizeDialog::cancelled()
{
    if (onCancel)
        onCancel();
}

} // namespace quillotone
