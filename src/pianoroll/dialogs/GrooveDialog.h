#pragma once

#include "model/GrooveMap.h"
#include "pianoroll/dialogs/ToolDialog.h"

#include <array>

namespace quillotone
{

// The Groove dialog, painted and hit-tested on its own: which notes it works on ("Whole track" or
// the selection), the swing pairs (8ths or 16ths) and four knobs, SWING, TIGHTEN, ACCENT and TAIL.
// Every change calls onPreview with the settings; the roll previews them. "Keep live" (whole track)
// or "Apply" (selection) and Enter call onApply, "Bake" (whole track, only with notes) onBake,
// "Cancel", the close mark and Esc onCancel; a press anywhere else moves the card. Geometry is in
// logical pixels, painted under a scale transform of the interface scale.
class GrooveDialog : public ToolDialog, public juce::TooltipClient
{
public:
    GrooveDialog();
    static constexpr int baseWidth = 520, baseHeight = 286;

    GrooveSettings settings;
    bool hasNotes = false, hasSelection = false, hasChops = false;
    int scopeIndex = 0; // 0 whole track, 1 the selection
    juce::String selectionTitle;

    std::function<void (const GrooveSettings&)> onPreview;
    std::function<void (bool selectionOnly)> onScopeChanged;
    std::function<void()> onBake; // Keep live and selection Apply are onApply

    static constexpr const char* chopsNote = "Chops keep their own slice timing";
    static constexpr const char* trackLine = "Applies to every note on this track  |  Bake writes it in";

    enum Knob
    {
        noKnob = -1,
        swingKnob,
        tightenKnob,
        accentKnob,
        tailKnob
    };

    // The painted controls' rectangles in logical pixels (what paint draws and presses hit). The
    // Bake rectangle is empty in selection mode; `apply` is Keep live or, in selection mode, Apply.
    struct Hits
    {
        juce::Rectangle<float> close, cancel, bake, apply;
        std::array<juce::Rectangle<float>, 2> scope, pairs; // Whole track, selection; 1/8, 1/16
        std::array<juce::Rectangle<float>, 4> knobs;        // SWING, TIGHTEN, ACCENT, TAIL
    };
    const Hits& getHits();
    float getScale() const noexcept { return s; }
    // The interface scale, as the roll opens the dialog: trunc (520 s) by trunc (286 s).
    void setScale (float scale);
    int getDraggedKnob() const noexcept { return dragKnob; }
    bool isSelectionMode() const noexcept { return hasSelection && scopeIndex == 1; }

    // A knob's value and its readouts as painted.
    float knobValue (int knob) const noexcept;
    static juce::String knobText (int knob, float value);
    // Under the SWING knob: "≈ MPC 66.7" at +100 %, "straight" within 0.001 of 0.
    static juce::String mpcText (float swing);
    // The tooltip at a logical point; empty where there is none.
    juce::String tooltipAt (juce::Point<float> logical);

    // The painted controls by label, in the dialog's own pixels: "Cancel", "Bake", "Keep live",
    // "Apply", "APPLY TO" (part 0 or 1), "pairs" (part 0 1/8, 1 1/16), a knob's caption, the chop note.
    juce::Rectangle<float> findControl (const juce::String& label, int part = -1) override;
    bool pressButton (const juce::String& label) override;

    juce::String getTooltip() override;
    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

protected:
    std::vector<Control> controls() override { return {}; }

private:
    void layout();
    void changed();
    void setKnob (int knob, float value);
    int knobAt (juce::Point<float> logical);
    float s = 1.0f;
    Hits hits;
    int dragKnob = noKnob;
    float pressY = 0.0f, valueAtPress = 0.0f;
};

} // namespace quillotone
