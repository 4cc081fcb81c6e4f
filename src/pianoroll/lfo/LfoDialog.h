#pragma once

#include "model/LfoGeneration.h"
#include "model/NoteData.h"
#include "pianoroll/dialogs/DialogWidgets.h"
#include "pianoroll/dialogs/WaveformCanvas.h"
#include "pianoroll/lfo/LfoLibrary.h"
#include "ui/GlowButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace quillotone
{

// One step of the canvases' grid-division ladder 2, 3, 4, 6, 8, 12, 16, 24, 32 from the entry
// nearest `current` (the smaller on a tie), clamped to the ladder.
int stepGridDivision (int current, bool up);

// +1 or -1 for a press on a grid stepper: the rightmost 16 px step up in the upper half and down in
// the lower; elsewhere a right press steps down and any other up. 0 outside or for an empty box.
int gridStepperDirection (const juce::MouseEvent&, juce::Rectangle<int> stepper);

// The "LFO Generator" panel the roll shows over a span of a note's pitch curve, an expression lane
// or a range of pitch points: one wave cycle, the cycles and depth, and depth and speed envelopes,
// each on its tab's canvas. Every change rebuilds the LFO's curve and hands it to onPreview; the
// four action buttons only run the owner's callbacks, the owner reads the state and closes the
// dialog. A child of the roll, never a window; the title strip drags it. Message thread.
class LFODialog : public juce::Component, private juce::Timer
{
public:
    LFODialog();
    ~LFODialog() override;

    std::function<void (std::vector<PitchPoint>)> onPreview;
    std::function<void()> onApply, onBake, onDelete, onCancel;
    // Failures of the library's file actions, for the owner's status line.
    std::function<void (const juce::String&)> onStatus;

    WaveformCanvas shapeCanvas, depthEnvCanvas, speedCanvas;
    juce::Label shapeCaption, depthEnvCaption, speedCaption, speedReadout;
    // Built-in shapes 0..7 and envelope presets 0..4, the flips and the nudges.
    std::array<WaveformIconButton, 8> shapeButtons;
    std::array<WaveformIconButton, 5> envelopePresetButtons;
    WaveformIconButton flipVerticalButton, flipHorizontalButton, nudgeLeftButton, nudgeRightButton;
    juce::Label nudgeLabel, flipLabel;
    juce::Label cyclesCaption, cyclesValueLabel, rateLabel;
    juce::Slider cyclesSlider;
    juce::Label depthCaption, depthValueLabel;
    juce::Slider depthSlider;
    PitchPointSliderLookAndFeel sliderLook;

    // The preset box's and the saved-shapes menu's look.
    class HouseComboLnF : public juce::LookAndFeel_V4
    {
    public:
        HouseComboLnF();
        void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                           int buttonH, juce::ComboBox&) override;
        juce::Font getComboBoxFont (juce::ComboBox&) override;
        juce::Font getPopupMenuFont() override;
    };
    HouseComboLnF comboLook;

    GlowButton applyButton, bakeButton, cancelButton, deleteButton;
    bool editingExisting = false;
    int noteCount = 1;
    bool multiNote = false;
    std::array<juce::Rectangle<int>, 2> matchOptionBounds;
    GlowButton saveButton, savedButton, addShapeButton;
    juce::ComboBox presetBox;
    int nextPresetItemId = 100;
    std::array<int, 3> separatorYs {};
    int activeCanvas = 0; // 0 SHAPE, 1 DEPTH, 2 SPEED
    std::array<juce::Rectangle<int>, 3> tabBounds;
    int speedAnchor = 0; // 0 START, 1 END, 2 BOTH
    bool speedAnchorEnabled = true;
    std::array<juce::Rectangle<int>, 3> anchorOptionBounds;
    juce::Rectangle<int> rowStepperBounds, columnStepperBounds;
    bool gridRowsLocked = false;
    int selectedShapeIndex = 0;
    bool perpMode = false;
    LfoBaseCurve baseCurve;
    double spanStart = 0.0, spanStartValue = 0.0, spanEnd = 1.0, spanEndValue = 0.0;
    double tempoBpm = 120.0;
    double rateCapHz = 0.0; // the highest rate the engine renders; 0 unknown
    double noteBeats = 4.0;
    juce::ComponentDragger titleDragger;
    bool titleDragActive = false;

    // The built-in shapes and envelope presets, fresh copies.
    static std::vector<PitchPoint> builtInShape (int index);
    static std::vector<PitchPoint> envelopePreset (int index);

    void setSpan (double start, double startValue, double end, double endValue);
    // Replaces the base curve (an empty one clears it); the next refresh uses it.
    void setBaseCurve (LfoBaseCurve curve);
    void hideSpeedAnchor();
    // Every control from an existing LFO, then one refresh.
    void loadLfo (const PitchLfo&);
    // The shape canvas's rows (unless locked) and its captions from a depth in semitones.
    void applyRowsFromDepth (double depth);

    // The refresh: the cycles readout and tooltip, the per-beat rate, then the curve rebuilt and
    // handed to onPreview.
    void updateRateLabels();
    // The speed readout for one speed-envelope value, with the engine-cap warning.
    void updateHzReadout (double speed);
    // The LFO record the dialog's state describes, its generated curve left empty.
    PitchLfo currentLfo() const;
    WaveformCanvas& getActiveCanvas() noexcept;

    static int getPreferredWidth();
    static int getPreferredHeight();
    void setSelectedShape (int index);
    void applyPreset (int id);

    // The controls' actions, as their callbacks run them.
    void chooseShape (int index);
    void flipVertical();
    void flipHorizontal();
    void nudge (bool later, juce::ModifierKeys mods);
    void chooseEnvelopePreset (int index);
    void cyclesChanged();
    void cyclesDragEnded();
    void typeCycles (const juce::String& text);
    void depthChanged();
    void typeDepth (const juce::String& text);
    double selectedSpeedValue() const;
    bool isRefreshPending() const noexcept { return isTimerRunning(); }

    // Library (preset files). The box lists the preset folder sorted by name, ids from 100, the
    // selection kept by id; loading reads the file the selected item names.
    void refreshPresetList();
    void loadUserPreset();
    juce::var presetDocument() const;
    // Writes the preset as the file with its extension made ".qolfop", then refills the box; a
    // failed write goes to onStatus.
    bool savePresetTo (const juce::File&);
    void openSavePresetChooser();

    // Saved shapes: "+" stores the active canvas's curve as the first free "Shape NN", "Depth NN"
    // or "Speed NN"; the "Saved" menu lists the stored shapes, applies one to the active canvas
    // (converting between the -1..1 and 0..1 ranges), deletes one (reopening the menu), or imports
    // and exports a waveform file. Failed writes and deletes go to onStatus.
    bool saveActiveShape();
    void showSavedShapesMenu();
    // Shows a built menu with its completion; empty: the framework's asynchronous menu at "Saved".
    std::function<void (juce::PopupMenu&, std::function<void (int)>)> showMenu;
    // The menu's completion: never touches a closed dialog; after a delete it reopens the menu.
    static void savedShapesMenuResult (juce::Component::SafePointer<LFODialog>, int result, const std::vector<SavedShapeEntry>& entries,
                                       const std::shared_ptr<bool>& deleted);
    static bool deleteSavedShape (const juce::File&);
    void applySavedShape (const SavedShapeEntry&);
    void openWaveformChooser (bool exporting);
    bool exportWaveformTo (const juce::File&);
    // Onto the active canvas unconverted, sorted by time; false when the file gives no points.
    bool importWaveformFrom (const juce::File&);

    void timerCallback() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr const char* hint = "Click: add  |  Right: del  |  Mid: bezier  |  Shift: snap";
    juce::String titleText() const;
};

} // namespace quillotone
