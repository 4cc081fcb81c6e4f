#pragma once

#include "model/NoteData.h"
#include "pianoroll/dialogs/ToolDialog.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <utility>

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
    // A rhythm of the list: its loop length and its hits (start, end) in beats from its start.
    struct Rhythm
    {
        double lengthBeats = 4.0;
        std::vector<ChopSettings::SliceRange> hits;
    };
    // The rhythm list, the built-ins first, then the user's files; rhythmIndex picks one of both.
    juce::StringArray rhythmNames;
    std::vector<Rhythm> rhythms;
    int builtInRhythmCount = 0;
    double noteLengthBeats = 4.0, tempoBpm = 120.0;

    int feel = 0; // the note-value boxes' feel: 0 Norm, 1 Trip, 2 Dot
    // The slices the note-value box i (0 "1/4", 1 "1/8", 2 "1/16", 3 "1/32") offers at the feel:
    // the note's length over the box's beats, rounded half away from zero (a box outside 2..256
    // offers nothing the count can take).
    int quickSliceCount (int box) const;
    // "4.00 beats  |  4 slices  |  1.000 beats each  |  500.0 ms at 120.0 BPM".
    juce::String timingLine() const;

    // The preset last loaded or saved (shown in the presets box; empty before either).
    juce::String currentPresetName;

    std::function<void (const std::vector<double>&)> onChange;
    std::function<void()> onBake;
    std::function<void()> onPresets; // "Presets": the roll shows the presets menu

    void setSlices (int n) { slices = juce::jlimit (2, 256, n); }
    void setGapFraction (double g) { gapPercent = g * 100.0; }
    void setRate (double r) { rate = r; }
    void updateModeControls() { repaint(); }
    // The settings changed from outside the controls (a preset): the preview follows.
    void notifyChopChanged()
    {
        controlChanged();
        repaint();
    }
    // The slice boundaries (fractions 0..1 of the chop range) of the current settings.
    std::vector<double> computeSlicePositions() const;
    // The rhythm events (start, end) of the selected rhythm at the rate; empty unless mode is 1.
    std::vector<ChopSettings::SliceRange> computeRhythmEvents() const;
    // The rhythm list read again (the built-ins, then every MIDI file of the rhythm folder), keeping
    // the selected rhythm by name.
    void reloadRhythms();
    // The built-in rhythms in list order.
    static std::vector<std::pair<juce::String, Rhythm>> builtInRhythms();
    // A rhythm from a MIDI file: one hit per closed note (keys shared by every track and channel),
    // timed at the file's last track tempo (120 without one), sorted, the length whole 4-beat bars.
    static Rhythm rhythmFromMidiFile (const juce::MidiFile&);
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
