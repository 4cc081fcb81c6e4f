#pragma once

#include "pianoroll/dialogs/ToolDialog.h"

namespace quillotone
{

// The point-budget simplify dialog: how many points the lane keeps (2 to the maximum), what it
// works on, and its "Remove Beziers" and "Round to Semitone" switches. Every change calls
// onBudgetChanged; "Apply" (Return) calls onApply, "Cancel" (Escape) and the close box onCancel.
class SimplifyDialog : public ToolDialog
{
public:
    SimplifyDialog();
    static constexpr int baseWidth = 340, baseHeight = 196;

    int budget = 2, maximumBudget = 64;
    int noteCount = 1, pointCount = 0;
    bool removeBeziers = false, roundToSemitone = false;

    std::function<void (int)> onBudgetChanged;

protected:
    std::vector<Control> controls() override;
    juce::String subtitle() override;
    void controlChanged() override;
    void cancelled() override;
};

} // namespace quillotone
