#pragma once

#include "model/NoteData.h"
#include "pianoroll/dialogs/DialogWidgets.h"
#include "pianoroll/dialogs/ToolDialog.h"
#include "pianoroll/dialogs/WaveformCanvas.h"
#include "pianoroll/menus/RhythmLibrary.h"
#include "ui/GlowButton.h"

#include <array>
#include <utility>

namespace quillotone
{

// The "Chop Generator": slices by a speed envelope or by a rhythm of the rhythm list, the gap,
// "Follow Curve", and the speed, gap and velocity envelopes on one canvas each (one shown at a
// time by its tab). It paints its controls and records their rectangles; presses read those. The
// canvases, the rhythm list's viewport, the buttons and a value editor while one is typed in are
// its only children. Every change of the record calls onChange with the slice boundaries; "Save"
// calls onApply, "Bake" onBake, "Cancel" onCancel; the presets box onPresets and its "Save"
// onSavePreset. It takes no keys: Esc reaches the roll. Its height follows the mode (438 slices,
// 484 rhythm, times the interface scale). A child of the roll; message thread.
class ChopDialog : public ToolDialog
{
public:
    ChopDialog();
    ~ChopDialog() override;
    static constexpr int baseWidth = 520, baseHeight = 734;

    double slices = 4.0;
    double gapPercent = 10.0;
    bool followCurve = true;
    int mode = 0; // 0 slices, 1 rhythm
    int rhythmIndex = 0;
    double rate = 1.0;
    // The envelopes (times 0..1 over the chop range, values 0..1), flat at 1 by default. The
    // canvases edit these; a list set from outside shows at the next paint.
    std::vector<PitchPoint> speed, velocity, gapCurve;
    using Rhythm = rhythm::Pattern;
    // The rhythm list, the built-ins first, then the user's files; rhythmIndex picks one of both.
    juce::StringArray rhythmNames;
    std::vector<Rhythm> rhythms;
    int builtInRhythmCount = 0;
    double noteLengthBeats = 4.0, tempoBpm = 120.0;

    int feel = 0;     // the note-value boxes' feel: 0 Norm, 1 Trip, 2 Dot
    int curveTab = 0; // the envelope shown: 0 speed, 1 gap, 2 velocity
    // The slices the note-value box i (0 "1/4", 1 "1/8", 2 "1/16", 3 "1/32") offers at the feel:
    // the note's length over the box's beats, rounded half away from zero (a box outside 2..256
    // is drawn disabled and takes no click).
    int quickSliceCount (int box) const;
    // "4.00 beats  |  4 slices  |  1.000 beats each  |  500.0 ms at 120.0 BPM".
    juce::String timingLine() const;

    // The preset last loaded or saved (shown in the presets box; empty before either), and whether
    // the presets menu is showing (the box outlined in the accent).
    juce::String currentPresetName;
    bool presetMenuOpen = false;

    std::function<void (const std::vector<double>&)> onChange;
    std::function<void()> onBake;
    std::function<void()> onPresets;    // the presets box: the roll shows the presets menu
    std::function<void()> onSavePreset; // the small "Save" at the top right
    // Shows the rhythm folder ("Open"); by default the system's opener, quiet when there is none.
    std::function<void (const juce::File&)> openFolder;

    void setSlices (int n);
    void setGapFraction (double g);
    void setRate (double r);
    // The controls shown for the mode, the height that goes with it, the rhythm list sized.
    void updateModeVisibility();
    void updateModeControls() { updateModeVisibility(); }
    // The slice boundaries as the record takes them, kept as the last handed on, then onChange.
    void notifyChopChanged();
    const std::vector<double>& getLastCuts() const noexcept { return lastCuts; }
    // The slice boundaries (fractions 0..1 of the chop range) of the current settings.
    std::vector<double> computeSlicePositions() const;
    // The rhythm events (start, end) of the selected rhythm at the rate; empty unless mode is 1.
    std::vector<ChopSettings::SliceRange> computeRhythmEvents() const;
    // The user part of the list read again from the rhythm folder (the selection not re-checked).
    void loadRhythmMidi();
    // The list read again, keeping the selected rhythm by name (the first when it is gone); in
    // rhythm mode the record follows.
    void reloadRhythms();
    int findRhythmIndex (const juce::String& name) const { return rhythmNames.indexOf (name); }
    // The built-in rhythms in list order.
    static std::vector<std::pair<juce::String, Rhythm>> builtInRhythms();
    static Rhythm rhythmFromMidiFile (const juce::MidiFile& f) { return rhythm::patternFromMidiFile (f); }
    // The dialog's record for a note over the range (note fractions) and its anchors.
    ChopSettings makeRecord (double rangeStart, double rangeEnd, int anchor0, int anchor1) const;
    // The dialog's settings from a note's record.
    void load (const ChopSettings&);

    // What typing into the value labels does: the slices label takes 2..256 from its leading
    // digits (else nothing, the typed text stays); the rate label takes 0.1..8.0 with a trailing
    // "x" and shows the rate again either way.
    void typeSlices (const juce::String& text);
    void typeRate (const juce::String& text);
    const juce::String& getSlicesText() const noexcept { return slicesText; }
    const juce::String& getRateText() const noexcept { return rateText; }
    juce::String getGapText() const { return juce::String ((int) gapPercent) + "%"; }
    // The value label being typed in, nullptr when none.
    juce::TextEditor* getValueEditor() noexcept { return valueEditor.isVisible() ? &valueEditor : nullptr; }

    // The rows of the rhythm list, painted with a picture of each pattern. Sits in the viewport.
    class RhythmListContent : public juce::Component
    {
    public:
        ChopDialog* owner = nullptr;
        int hoveredRow = -1;
        int rowAt (int y) const;
        int rowTop (int row) const;
        bool hasUserSection() const;
        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
    };
    RhythmListContent& getRhythmList() noexcept { return rhythmList; }
    juce::Viewport& getRhythmViewport() noexcept { return rhythmViewport; }
    // Points the list at the dialog and sizes it: 30 a row, 20 more for the "USER" header.
    void layoutRhythmList();
    WaveformCanvas& getCanvas (int tab) noexcept { return tab == 1 ? gapEditor : tab == 2 ? velocityEditor : speedEditor; }

    // The painted parts, in component pixels (set by resized and paint).
    struct Hits
    {
        juce::Rectangle<int> presetsBox, slicesTrack, gapTrack, rateTrack, slicesValue, gapValue, rateValue;
        std::array<juce::Rectangle<int>, 3> curveTabs;
        std::array<juce::Rectangle<float>, 2> modeTabs;
        std::array<juce::Rectangle<float>, 4> noteValues;
        std::array<juce::Rectangle<float>, 3> feels;
        std::array<int, 4> rules { -1, -1, -1, -1 };
        int divideRowY = -1;
    };
    const Hits& getHits() const noexcept { return hits; }
    // The quick-apply line beside the title as the last paint drew it.
    const juce::String& getQuickApplyLine() const noexcept { return quickApplyText; }

    // "Save", "Bake", "Cancel", "Follow Curve", "Scan", "Open", "Preset Save"; the painted
    // "Presets", "Slices" / "Rhythm" (mode tabs), "SPEED" / "GAP" / "VELOCITY", "1/4".."1/32",
    // "Norm" / "Trip" / "Dot", the slider tracks "slices" / "gap" / "rate" and a rhythm by name.
    juce::Rectangle<float> findControl (const juce::String& label, int part = -1) override;
    bool pressButton (const juce::String& label) override;
    GlowButton* getGlowButton (const juce::String& label) override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override { return false; }

protected:
    std::vector<Control> controls() override { return {}; }
    void cancelled() override;
    int footerToolId() const override { return 11; }

private:
    float s() const;
    int px (double logical) const;
    void setSliderFrom (int which, float x, bool notify);
    void showValueEditor (int which);
    void commitValueEditor();
    void syncCanvases();
    void updateCurveTabVisibility();

    GlowButton applyButton { "Save", 0xFF22C55E }, bakeButton { "Bake", 0xFFF59E0B }, cancelButton { "Cancel", 0xFFEF4444 },
        scanButton { "Scan", 0xFF475569 }, openButton { "Open", 0xFF475569 }, followButton { "Follow Curve", 0xFF6366F1 },
        presetSaveButton { "Save", 0xFF475569 };
    WaveformCanvas speedEditor, velocityEditor, gapEditor;
    juce::Viewport rhythmViewport;
    RhythmListContent rhythmList;
    juce::TextEditor valueEditor;
    int editing = -1; // the value label typed in: 0 slices, 2 rate
    juce::String quickApplyText;
    juce::String slicesText = "4", rateText = "1.0x";
    Hits hits;
    int hoverModeTab = -1, hoverNoteValue = -1, hoverFeel = -1;
    int draggingSlider = -1; // 0 slices, 1 gap, 2 rate
    std::vector<double> lastCuts;
};

} // namespace quillotone
