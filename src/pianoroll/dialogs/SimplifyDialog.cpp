#include "pianoroll/dialogs/SimplifyDialog.h"

#include <cmath>

namespace quillotone
{

SimplifyDialog::SimplifyDialog() : ToolDialog ("Simplify", baseWidth, baseHeight) {}

juce::String SimplifyDialog::subtitle()
{
    return juce::String (pointCount) + (noteCount == 1 ? " points on 1 note" : " points across " + juce::String (noteCount) + " notes");
}

std::vector<ToolDialog::Control> SimplifyDialog::controls()
{
    std::vector<Control> list;
    Control b;
    b.kind = Kind::slider;
    b.label = "Points";
    b.min = 2.0;
    b.max = std::max (2, maximumBudget);
    b.get = [this] { return (double) budget; };
    b.set = [this] (double v) { budget = juce::jlimit (2, std::max (2, maximumBudget), (int) std::lround (v)); };
    b.format = [] (double v) { return juce::String ((int) std::lround (v)); };
    list.push_back (b);
    const auto toggle = [&list] (const char* label, bool& field)
    {
        Control c;
        c.kind = Kind::toggle;
        c.label = label;
        c.get = [&field] { return field ? 1.0 : 0.0; };
        c.set = [&field] (double v) { field = v > 0.5; };
        list.push_back (c);
    };
    toggle ("Remove Beziers", removeBeziers);
    toggle ("Round to Semitone", roundToSemitone);
    addCancelAndApply (list, [this] { if (onApply) onApply(); });
    return list;
}

void SimplifyDialog::controlChanged()
{
    if (onBudgetChanged)
        onBudgetChanged (budget);
}

void SimplifyDialog::cancelled()
{
    if (onCancel)
        onCancel();
}

} // namespace quillotone
