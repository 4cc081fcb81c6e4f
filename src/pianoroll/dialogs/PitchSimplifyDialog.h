#pragma once

#include "pianoroll/dialogs/ToolDialog.h"
#include "transforms/PitchSimplify.h"

namespace quillotone
{

// The pitch-curve simplify dialog: the mode, how much to simplify, and the level step the values
// snap to, with what the last preview did (notes, points before and after, maximum and rms error)
// under the title. Every change calls onPreview; "Apply" (Return) calls onApply, "Cancel" (Escape)
// and the close box onCancel.
class PitchSimplifyDialog : public ToolDialog
{
public:
    PitchSimplifyDialog();
    static constexpr int baseWidth = 440, baseHeight = 216, advancedHeight = 308;

    PitchSimplifySettings settings;
    // One step of the roll's pitch division in semitones, and whether that division is not 12.
    double divisionStep = 1.0;
    bool nonTwelve = false;
    // The time-snap choice (0 off, then quarter, eighth, sixteenth beats) and the advanced section.
    int snapIndex = 0;
    bool advancedOpen = false;

    int statNotes = 0, statPointsBefore = 0, statPointsAfter = 0;
    double statMaxError = 0.0, statRmsError = 0.0;

    std::function<void()> onPreview;

    // The time-snap grid and reach from the snap choice (reach half a grid step, 0 when off).
    void syncTimeSnap();
    // The level step's place among the offered ones (0 off; -1 not offered): 0.25, 0.5, 1 and 2
    // semitones in 12-TET, 1 and 2 division steps otherwise.
    int levelStepIndex() const;
    std::vector<double> offeredLevelSteps() const;
    // trunc (440 s) wide; 216 (308 with the advanced section) times s, rounded up, tall.
    juce::Rectangle<int> preferredSize (float scale) const;

protected:
    std::vector<Control> controls() override;
    juce::String subtitle() override;
    void controlChanged() override;
    void cancelled() override;
};

} // namespace quillotone
