#pragma once

#include "ui/GlowButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class PianoRollEditor;

namespace quillotone
{

// The custom pitch division prompt: a panel over the dimmed roll with an entry for the number of
// equal divisions per octave. It only reports the typed number (-1 for cancel) through `onResult`;
// the roll decides whether it is usable. It delivers one result, then removes itself from its
// parent and deletes itself through a posted message. Message thread.
class PitchDivisionDialog : public juce::Component
{
public:
    explicit PitchDivisionDialog (int initialDivisions);
    ~PitchDivisionDialog() override;

    std::function<void (int)> onResult;

    // Delivers `result` once: hides, calls onResult, leaves the parent, posts its own deletion.
    void finish (int result);
    bool isFinished() const noexcept { return finished; }
    // The entry read as a decimal integer (leading blanks, optional sign, digits); 0 without digits.
    int getEnteredDivisions() const;
    void focusEntry();

    // Logical measures times the interface scale; the panel placed in the dialog's own size.
    struct Layout
    {
        float scale = 1.0f, pad = 0.0f;
        float titleY = 0.0f, titleH = 0.0f, subtitleY = 0.0f, subtitleH = 0.0f, labelY = 0.0f, labelH = 0.0f;
        float entryY = 0.0f, entryH = 0.0f, hintY = 0.0f, hintH = 0.0f, buttonY = 0.0f, buttonH = 0.0f;
        float buttonW = 0.0f, gap = 0.0f;
        juce::Rectangle<float> panel;
    };
    Layout getLayout() const;

    juce::TextEditor& getEntry() noexcept { return entry; }
    GlowButton& getApplyButton() noexcept { return applyButton; }
    GlowButton& getCancelButton() noexcept { return cancelButton; }

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void visibilityChanged() override;
    void parentSizeChanged() override;

    static const char* const titleText;
    static const char* const subtitleText;
    static const char* const labelText;
    static const char* const hintInRange;
    static const char* const hintOutOfRange;

private:
    juce::TextEditor entry;
    GlowButton applyButton { "Apply", 0xFF22C55Eu }, cancelButton { "Cancel", 0xFFEF4444u };
    bool finished = false;
};

// Opens the dialog over the whole roll on its current division; a result of 2 to 128 becomes the
// roll's pitch division (the grid follows when it changed), anything else changes nothing. The
// roll does not own the dialog. Returns it (for tests).
PitchDivisionDialog* openPitchDivisionDialog (PianoRollEditor& roll);

} // namespace quillotone
