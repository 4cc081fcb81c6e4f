#pragma once

#include "model/NoteData.h"
#include "pianoroll/dialogs/ToolDialog.h"

namespace quillotone
{

// The chop dialog: slices or a rhythm, the slice count and gap, "Follow Curve", and the "Speed",
// "Velocity" and "Gap Curve" envelopes (point lists), the rhythm rate, and the note length and
// tempo it shows. Every change calls onChange with the slice positions; "Save" calls onApply,
// "Bake" onBake, "Cancel" (Escape) and the close box onCancel. Its rhythm list holds every MIDI
// file of the rhythm folder (reloadRhythms, also while it is open).
class ChopDialog : public ToolDialog
{
public:
    ChopDialog();
    static constexpr int baseWidth = 520, baseHeight = 734;

    double slices = 4.0;
    double gapPercent = 10.0;
    bool followCurve = true;
    int mode = 0; // 0 slices, 1 rhythm
    int rhythmIndex = 0;
    double rate = 1.0;
    std::vector<PitchPoint> speed, velocity, gapCurve;
    juce::StringArray rhythmNames;
    double noteLengthBeats = 4.0, tempoBpm = 120.0;

    std::function<void (const std::vector<double>&)> onChange;
    std::function<void()> onApply, onBake, onCancel;

    void setSlices (int n) { slices = juce::jlimit (1, 64, n); }
    void setGapFraction (double g) { gapPercent = g * 100.0; }
    void setRate (double r) { rate = r; }
    void updateModeControls() { repaint(); }
    // The slice boundaries (fractions 0..1 of the chop range) of the current settings.
    std::vector<double> computeSlicePositions() const;
    // The rhythm events (start, end) of the selected rhythm at the rate; empty unless mode is 1.
    std::vector<ChopSettings::SliceRange> computeRhythmEvents() const;
    // The rhythm list read again, keeping the selected rhythm by name.
    void reloadRhythms();
    // The dialog's record for a note over the range (note fractions) and its anchors.
    ChopSettings makeRecord (double rangeStart, double rangeEnd, int anchor0, int anchor1) const;
    // The dialog's settings from a note's record.
    void load (const ChopSettings&);

protected:
    std::vector<Control> controls() override;
    void controlChanged() override;
    void cancelled() override;
};

} // namespace quillotone
