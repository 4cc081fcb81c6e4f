#include "pianoroll/dialogs/PitchSimplifyDialog.h"

#include <cmath>

namespace quillotone
{

PitchSimplifyDialog::PitchSimplifyDialog() : ToolDialog ("Simplify Pitch Points", baseWidth, baseHeight) {}

void PitchSimplifyDialog::syncTimeSnap()
{
    static constexpr double grids[] = { 0.25, 0.25, 0.125, 0.0625 };
    const int i = juce::jlimit (0, 3, snapIndex);
    settings.snapGridBeats = grids[i];
    settings.snapReachBeats = i == 0 ? 0.0 : grids[i] / 2.0;
}

std::vector<double> PitchSimplifyDialog::offeredLevelSteps() const
{
    if (nonTwelve)
        return { divisionStep, 2.0 * divisionStep };
    return { 0.25, 0.5, 1.0, 2.0 };
}

int PitchSimplifyDialog::levelStepIndex() const
{
    if (settings.quantizeStep <= 0.0)
        return 0;
    const auto steps = offeredLevelSteps();
    for (size_t i = 0; i < steps.size(); ++i)
        if (std::abs (steps[i] - settings.quantizeStep) < 1e-9)
            return (int) i + 1;
    return -1;
}

juce::Rectangle<int> PitchSimplifyDialog::preferredSize (float s) const
{
    const int h = advancedOpen ? advancedHeight : baseHeight;
    return { 0, 0, (int) ((double) baseWidth * s), (int) std::ceil ((double) h * s) };
}

juce::String PitchSimplifyDialog::subtitle()
{
    return juce::String (statNotes) + (statNotes == 1 ? " note: " : " notes: ") + juce::String (statPointsBefore) + " -> "
           + juce::String (statPointsAfter) + " points, max " + juce::String (statMaxError, 3) + " st, rms "
           + juce::String (statRmsError, 3) + " st";
}

std::vector<ToolDialog::Control> PitchSimplifyDialog::controls()
{
    std::vector<Control> list;
    Control mode;
    mode.kind = Kind::choice;
    mode.label = "Mode";
    mode.options = { "Musical", "Geometric" };
    mode.get = [this] { return (double) settings.mode; };
    mode.set = [this] (double v) { settings.mode = juce::jlimit (0, 1, (int) std::lround (v)); };
    list.push_back (mode);
    Control amount;
    amount.kind = Kind::slider;
    amount.label = "Simplify";
    amount.get = [this] { return settings.strength; };
    amount.set = [this] (double v) { settings.strength = juce::jlimit (0.0, 1.0, v); };
    amount.format = [] (double v) { return juce::String ((int) std::lround (v * 100.0)) + "%"; };
    list.push_back (amount);
    Control levels;
    levels.kind = Kind::choice;
    levels.label = "Levels";
    levels.options.add ("Off");
    const auto steps = offeredLevelSteps();
    for (size_t i = 0; i < steps.size(); ++i)
        levels.options.add (nonTwelve ? juce::String ((int) i + 1) + (i == 0 ? " step" : " steps") : juce::String (steps[i]) + " st");
    levels.get = [this] { return (double) std::max (0, levelStepIndex()); };
    levels.set = [this, steps] (double v)
    {
        const int i = (int) std::lround (v);
        settings.quantizeStep = i <= 0 || i > (int) steps.size() ? 0.0 : steps[(size_t) i - 1];
    };
    list.push_back (levels);
    addCancelAndApply (list, [this] { if (onApply) onApply(); });
    return list;
}

void PitchSimplifyDialog::controlChanged()
{
    if (onPreview)
        onPreview();
}

void PitchSimplifyDialog::cancelled()
{
    if (onCancel)
        onCancel();
}

} // namespace quillotone
