#pragma once

#include "model/NoteData.h"
#include "pianoroll/dialogs/ToolDialog.h"
#include "pianoroll/dialogs/WaveformCanvas.h"

namespace quillotone
{

// The Detuned Unison dialog on one source note: the voice count (2..9), the detune (semitones, or
// cents with the unit switch) with a typed field each, and the depth envelope along the note. Every
// change rebuilds the voices and hands them to onPreview; "Apply" calls onApply, "Cancel" and the
// close box onCancel. Keys stay with the roll (Esc cancels through it, Return does not apply).
// A press in the header moves the dialog. Each opening starts from the defaults.
class UnisonDialog : public ToolDialog
{
public:
    explicit UnisonDialog (NoteData source);
    ~UnisonDialog() override;
    static constexpr int baseWidth = 420, baseHeight = 352;

    NoteData source;
    int voices = 3;
    double detune = 2.0; // semitones, or cents when inCents
    bool inCents = false;
    std::vector<PitchPoint> depthEnvelope;

    std::function<void (const std::vector<NoteData>&)> onPreview;

    // The detune in semitones.
    double detuneSemitones() const noexcept { return inCents ? detune / 100.0 : detune; }
    // The voices of the source at the current settings.
    std::vector<NoteData> buildVoices() const;
    // Builds the voices, hands them to onPreview when one is installed, and repaints.
    void rebuildVoices();

    // Switches the detune's unit (2.00 st <-> 200 c) and previews, also when the unit is unchanged.
    void setDetuneInCents (bool cents);
    // A dragged detune locks onto whole semitones (100 c) within 0.1 st (10 c) of them; Alt drags freely.
    static double snapDetune (double value, bool cents, bool altDown) noexcept;
    // The typed fields: a count of 2..9 is taken (anything else ignored); a detune's leading number
    // is read ("12 st" -> 12), clamped to the unit's range, and a text without digits resets the field.
    void typeVoices (const juce::String& text);
    void typeDetune (const juce::String& text);
    juce::String detuneFieldText() const;

    juce::Label& getVoicesField() noexcept { return voicesField; }
    juce::Label& getDetuneField() noexcept { return detuneField; }
    WaveformCanvas& getDepthCanvas() noexcept { return depthCanvas; }
    // Where the envelope and the voice spread sit (set by resized).
    juce::Rectangle<int> getSpreadArea() const noexcept { return spreadArea; }

    void resized() override;
    void paintOverChildren (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override { return false; }

protected:
    std::vector<Control> controls() override;
    juce::String subtitle() override;
    void controlChanged() override;
    void cancelled() override;

private:
    double detuneMax() const noexcept { return inCents ? 1200.0 : 12.0; }
    void refreshFields();

    juce::Label voicesField, detuneField;
    WaveformCanvas depthCanvas;
    juce::Rectangle<int> spreadArea;
    juce::ComponentDragger dragger;
    bool moving = false;
};

} // namespace quillotone
