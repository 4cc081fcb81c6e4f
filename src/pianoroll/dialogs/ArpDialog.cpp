/*
 * Describes the arpeggiator's controls as getters and setters over the settings field and hands
 * that list to the base dialog. Changes go out through onPreview, the buttons through onApply and
 * onCancel; no notes are touched here.
 */
#include "pianoroll/dialogs/ArpDialog.h"

#include <cmath>

namespace quillotone
{

ArpDialog::ArpDialog() : ToolDialog ("Arpeggiator", baseWidth, baseHeight) {}

std::vector<double> ArpDialog::rateChoices() const { return { barBeats, 2.0, 1.0, 0.5, 0.25, 0.125, 0.0625 }; }

std::vector<ToolDialog::Control> ArpDialog::controls()
{
    std::vector<Control> list;
    // The stored lambdas refer to the settings member passed in, not to a local, so they outlive
    // this call but must not outlive the dialog.
    const auto choice = [&list] (const char* label, juce::StringArray options, int& field)
    {
        Control c;
        c.kind = Kind::choice;
        c.label = label;
        c.options = std::move (options);
        c.get = [&field] { return (double) field; };
        c.set = [&field] (double v) { field = (int) v; };
        list.push_back (c);
    };
    Control rate;
    rate.kind = Kind::choice;
    rate.label = "Rate";
    rate.options = { "1 Bar", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64" };
    // Settings hold beats, not an index, so the choice is found by value. A rate of 4.0 with a 3
    // beat bar matches nothing and gives -1.
    rate.get = [this]
    {
        const auto rates = rateChoices();
        for (size_t i = 0; i < rates.size(); ++i)
            if (std::abs (rates[i] - settings.rate) < 1e-9)
                return (double) i;
        return -1.0;
    };
    // The limits 0 to 6 match the seven entries of rateChoices; index 3 stores 0.5 beats.
    rate.set = [this] (double v) { settings.rate = rateChoices()[(size_t) juce::jlimit (0, 6, (int) v)]; };
    list.push_back (rate);
    choice ("Type", { "Note", "Dot", "Trip" }, settings.type);
    choice ("Pattern", { "Up", "Down", "U/D", "D/U", "Conv", "Rand" }, settings.pattern);
    Control oct;
    oct.kind = Kind::stepper;
    oct.label = "OCT";
    oct.min = 1.0;
    oct.max = 4.0;
    oct.get = [this] { return (double) settings.octaves; };
    oct.set = [this] (double v) { settings.octaves = (int) v; };
    list.push_back (oct);
    const auto slider = [&list] (const char* label, double hi, double& field)
    {
        Control c;
        c.kind = Kind::slider;
        c.label = label;
        c.max = hi;
        c.get = [&field] { return field; };
        c.set = [&field] (double v) { field = v; };
        c.format = [] (double v) { return juce::String ((int) std::lround (v * 100.0)) + "%"; };
        list.push_back (c);
    };
    slider ("Gate", 1.0, settings.gate);
    choice ("EXPR", { "Off", "Slice", "Hold", "Glide" }, settings.exprMode);
    choice ("VEL", { "Source", "Fixed", "Accent" }, settings.velocityMode);
    slider ("Swing", 0.66, settings.swing);
    // 3 is the position of "Glide" among the EXPR options above, so reordering those changes what
    // this tests.
    if (settings.exprMode == 3)
        slider ("Glide", 1.0, settings.glide);

    addCancelAndApply (list, [this] { if (onApply) onApply(); });
    return list;
}

void ArpDialog::controlChanged()
{
    // Calling an empty std::function throws, hence the test.
    if (onPreview)
        onPreview (settings);
}

void ArpDialog::cancelled()
{
    if (onCancel)
        onCancel();
}

} // namespace quillotone
