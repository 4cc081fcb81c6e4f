#pragma once

#include "pianoroll/dialogs/ToolDialog.h"
#include "transforms/Quantize.h"

namespace quillotone
{

// The Quantize dialog: timing on or off, the start grid (or its inference from the notes), how far
// starts and ends move, chords kept together; it shows the grids the last preview used. Every
// change calls onPreview with the settings; "Apply" (Return) calls onApply, "Cancel" (Escape) and
// the close box onCancel.
class QuantizeDialog : public ToolDialog
{
public:
    QuantizeDialog();
    static constexpr int baseWidth = 568, baseHeight = 300;

    QuantizeSettings settings;
    int shownStartDivisions = 4, shownEndDivisions = 4; // what the last preview used

    std::function<void (const QuantizeSettings&)> onPreview;

    // A division of the beat as a note value ("1/16" for 4 a beat, "1/8T" for 3).
    static juce::String divisionText (int divisionsPerBeat);

protected:
    std::vector<Control> controls() override;
    juce::String subtitle() override;
    void controlChanged() override;
    void cancelled() override;
};

} // namespace quillotone
