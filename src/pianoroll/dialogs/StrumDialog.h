#pragma once

#include "model/NoteData.h"
#include "pianoroll/dialogs/ToolDialog.h"
#include "pianoroll/dialogs/WaveformCanvas.h"
#include "transforms/Strum.h"

namespace quillotone
{

// The Strum dialog: the order (Up, Down, Random: every press on Random draws a new order), the
// timing curve on its canvas with three presets, the whole spread (slider in 1/32 beats or a quick
// cell, shown in beats and as time at tempoBpm) and whether the notes keep their ends. Every change
// calls onPreview; Apply and Cancel as the frame has them. It takes no keys (Esc reaches the roll).
class StrumDialog : public ToolDialog
{
public:
    StrumDialog();
    static constexpr int baseWidth = 480, baseHeight = 430;

    int direction = 0;           // 0 Up, 1 Down, 2 Random
    int endMode = 0;             // 0 Maintain, 1 Extend
    double amountBeats = 0.125;
    bool amountFromSlider = false;
    double tempoBpm = 120.0;
    std::uint32_t seed = 42;
    WaveformCanvas curve;
    int preset = 0;              // the lit preset: 0 Linear, 1 Slow start, 2 Fast start, -1 none

    std::function<void()> onPreview;

    // The settings as the transform takes them.
    StrumSettings settings() const;
    // The amount as time: whole milliseconds below 999.5 ms ("63ms"), else seconds ("1.5s", "12.0s").
    static juce::String timeText (double amountBeats, double tempoBpm);
    static std::vector<PitchPoint> presetCurve (int preset);
    static constexpr double quickAmounts[] = { 0.03125, 0.0625, 0.125, 0.25, 0.5, 1.0 };

    bool keyPressed (const juce::KeyPress&) override { return false; }
    void resized() override;

protected:
    std::vector<Control> controls() override;
    void controlChanged() override;
    int footerToolId() const override { return 10; }
};

} // namespace quillotone
