#pragma once

#include "pianoroll/core/NoteJoin.h"
#include "pianoroll/dialogs/ToolDialog.h"

namespace quillotone
{

// "Join Settings": how joined notes slide from one pitch to the next (a fixed transition picked
// from eight lengths, or a random one per transition between a Min and a Max chip, with a Seed to
// draw new ones) and whether the selection pairs into voices ("Smart") or folds into one note
// ("Plain"). Every change calls onChange; Apply (Return) onApply, Cancel (Esc) onCancel. Apply
// only closes when fewer than two notes were selected at opening. Its height follows the rows.
class JoinSettingsDialog : public ToolDialog
{
public:
    explicit JoinSettingsDialog (JoinSettings settings, bool applyEnabled);
    static constexpr int baseWidth = 420, baseHeight = 300;

    // The transition lengths offered, in beats, and their chip labels ("?" outside 0..7).
    static constexpr int lengthCount = 8;
    static double lengthAt (int index) noexcept;
    static juce::String lengthLabel (int index);
    // The nearest offered length (a tie takes the shorter).
    static int nearestLengthIndex (double beats) noexcept;
    // The heading's value: "Instant", "0.500 beats", or the random range "Inst – 1".
    juce::String lengthText() const;

    JoinSettings settings;
    bool applyEnabled = false;
    int minIndex = 0, maxIndex = 5;

    std::function<void()> onChange;
    // The Seed button: the roll draws the next seed before the preview runs.
    std::function<void()> onReseed;

    // Min and Max stay ordered: a Min above Max lifts Max, a Max below Min lowers Min.
    void chooseMin (int index);
    void chooseMax (int index);
    void reseed();

    // The hint under the Voices row.
    juce::String voicesHint() const;

    // A press in the title band (above 44 px) moves the dialog.
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

protected:
    std::vector<Control> controls() override;
    juce::String subtitle() override;
    void controlChanged() override;

private:
    void fitHeight();
    juce::ComponentDragger dragger;
    bool moving = false;
};

} // namespace quillotone
