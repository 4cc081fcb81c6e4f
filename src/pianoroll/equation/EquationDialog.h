#pragma once

#include "ui/GlowButton.h"
#include "transforms/equation/EquationGen.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <map>
#include <vector>

namespace quillotone
{

// The panel that floats over the roll for writing an equation y = f(x): the equation, the preset
// chips, a slider for each of a..d the equation uses, a graph of the notes it would place, the
// Glide / Notes and "Beats · octaves" toggles, the main fields (start bar, length, mapping,
// centre), Play, Cancel and Place, and behind More the x range, break, clip, mapping, step and
// snap choices. Every change is reported at once through onSettingsChanged; the owner generates
// and writes previewNotes and errorText back. Not a window: the roll owns it as a child and keeps
// the keyboard focus itself (EquationDialogPaint.cpp draws it).
class EquationDialog : public juce::Component,
                       private juce::TextEditor::Listener,
                       private juce::KeyListener,
                       private juce::Timer
{
public:
    // A numeric field: Space plays instead of typing, pasted spaces are dropped.
    class NumberEditor : public juce::TextEditor
    {
    public:
        std::function<void()> onSpace;
        bool keyPressed (const juce::KeyPress&) override;
        void insertTextAtCaret (const juce::String&) override;
    };

    explicit EquationDialog (const equation::Settings& initial = {});
    ~EquationDialog() override;

    std::function<void (const equation::Settings&)> onSettingsChanged;
    std::function<void()> onPlace, onCancel, onPlayToggle;
    std::function<bool()> isPlaying;
    std::function<double (const juce::String&)> parsePitch; // negative: no pitch read
    std::function<juce::String (double)> pitchName;
    double beatsPerBar = 4.0;
    std::function<void()> onLayoutChanged, onFocusRoll, onSpace;

    equation::Settings settings;
    std::vector<NoteData> previewNotes;
    juce::String errorText;
    bool generating = false; // a run for the current settings is under way
    bool moreOpen = false;
    bool snapChosenByUser = false;

    void syncFieldsFromSettings();
    void layoutControls();
    void notifySettingsChanged();
    float equationEditorHeight() const;
    float presetChipsHeight() const;
    static juce::String formatNumber (double v);
    void applyPreset (int index);

    // The controls, for the owner and tests.
    juce::TextEditor& getEquationEditor() noexcept { return equationEditor; }
    NumberEditor& getStartBarEditor() noexcept { return startBar; }
    NumberEditor& getLengthEditor() noexcept { return length; }
    NumberEditor& getMappingEditor() noexcept { return mapping; }
    juce::TextEditor& getCentreEditor() noexcept { return centreField; }
    NumberEditor& getXFromEditor() noexcept { return xFromField; }
    NumberEditor& getXToEditor() noexcept { return xToField; }
    NumberEditor& getStepsPerYEditor() noexcept { return nField; }
    NumberEditor& getBreakEditor() noexcept { return breakField; }
    NumberEditor& getClipEditor() noexcept { return clipField; }
    juce::Slider& getSlider (int i) noexcept { return sliders[(size_t) juce::jlimit (0, 3, i)]; }
    GlowButton& getPlaceButton() noexcept { return placeButton; }
    GlowButton& getCancelButton() noexcept { return cancelButton; }
    GlowButton& getPlayButton() noexcept { return playButton; }
    // Rectangles as the last layout and paint left them (empty before the first paint).
    const std::vector<juce::Rectangle<float>>& getChipRects() const noexcept { return chipRects; }
    juce::Rectangle<float> getGlideChip() const noexcept { return glideRect; }
    juce::Rectangle<float> getNotesChip() const noexcept { return notesRect; }
    juce::Rectangle<float> getBeatsChip() const noexcept { return beatsRect; }
    juce::Rectangle<float> getMoreButton() const noexcept { return moreRect; }
    juce::Rectangle<float> getCloseCross() const noexcept { return closeRect; }
    juce::Rectangle<float> getTitleRow() const noexcept { return titleRect; }
    juce::Rectangle<float> getGraph() const noexcept { return graphRect; }
    juce::Rectangle<float> getSpanChip() const noexcept { return spanChip; }
    juce::Rectangle<float> getFixedChip() const noexcept { return fixedChip; }
    juce::Rectangle<float> getStepChip (int i) const noexcept { return stepChips[(size_t) juce::jlimit (0, 3, i)]; }
    juce::Rectangle<float> getSnapChip (int i) const noexcept { return snapChips[(size_t) juce::jlimit (0, 2, i)]; }
    // The status line as painted: "Generating…" while a run is under way, the error, else the
    // count and the remark.
    juce::String statusText() const;

    void paint (juce::Graphics&) override;
    void resized() override { layoutControls(); }
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    void textEditorTextChanged (juce::TextEditor&) override;
    void takeTypedFields();
    std::array<juce::TextEditor*, 9> valueFields() noexcept;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    void timerCallback() override;
    void makeEditor (juce::TextEditor& editor, bool multiLine);
    void drawChip (juce::Graphics&, juce::Rectangle<float>, const juce::String&, bool selected) const;
    void drawFieldLabel (const juce::String&, juce::Graphics&, const juce::Component& field) const;
    float scale() const;

    bool dragging = false;
    juce::ComponentDragger dragger;
    juce::TextEditor equationEditor;
    NumberEditor startBar, length, mapping;
    juce::TextEditor centreField;
    NumberEditor xFromField, xToField, nField, breakField, clipField;
    std::array<juce::Slider, 4> sliders;
    GlowButton placeButton {"Place", 0xFF22C55E}, cancelButton {"Cancel", 0xFF64748B}, playButton {"Play", 0xFF22C55E};
    bool lastPlaying = false;
    // Each value field's text as the settings last took it in (typed or written by the dialog).
    std::map<const juce::TextEditor*, juce::String> takenText;

    juce::Rectangle<float> titleRect, closeRect, statusRect, chipArea, graphRect, toggleRow, moreRect, mappingCaption, stepCaption,
        snapCaption, spanChip, fixedChip, helpRect, glideRect, notesRect, beatsRect;
    std::array<juce::Rectangle<float>, 4> stepChips;
    std::array<juce::Rectangle<float>, 3> snapChips;
    std::vector<juce::Rectangle<float>> chipRects;
};

} // namespace quillotone
