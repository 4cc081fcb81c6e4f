#pragma once

#include "pianoroll/dialogs/ToolDialog.h"
#include "transforms/Arpeggiator.h"

namespace quillotone
{

// The arpeggiator dialog: rate and its type, order, octaves, gate, what the new notes carry of the
// sources' curves, velocity and swing. Every change calls onPreview with the settings (the rate of
// "1 Bar" is the bar length given); "Apply" (Return) calls onApply, "Cancel" (Escape) and the close
// box onCancel.
class ArpDialog : public ToolDialog
{
public:
    ArpDialog();
    static constexpr int baseWidth = 520, baseHeight = 360;

    ArpSettings settings;
    double barBeats = 4.0;

    std::function<void (const ArpSettings&)> onPreview;

    // The rate choices in beats ("1 Bar" is the bar length).
    std::vector<double> rateChoices() const;

protected:
    std::vector<Control> controls() override;
    void controlChanged() override;
    void cancelled() override;
};

} // namespace quillotone
