#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace quillotone
{

// A loaded tuning: either twelve cent offsets on the semitones (an offset tuning) or the cents of
// each degree above the root with the period they repeat in, optionally a full keyboard table.
struct TuningPreset
{
    juce::String name;
    bool rootDependent = false;      // follows the key's root
    int numIntervals = 12;
    std::vector<double> centOffsets; // cents added to each semitone (offset tunings)
    std::vector<double> scaleCents;  // cents of each degree above the root, 0 first
    double periodCents = 1200.0;     // values not above 1 mean 1200
    std::vector<juce::String> degreeNames;
    int kbmMiddleNote = -1;          // the keyboard map's middle note, -1 unset
    double kbmShiftCents = 0.0;      // the keyboard map's reference shift
    std::vector<double> keyboardCents; // a full 128-note table when loaded

    bool hasFullKeyboard() const noexcept { return keyboardCents.size() == 128; }
    double period() const noexcept { return periodCents > 1.0 ? periodCents : 1200.0; }
};

// The tuning's shift of the reference, in semitones: 0 with a full keyboard table; the keyboard
// map's shift when it has a middle note; else 12 · log2 (reference / 440), 0 within 0.01 Hz of 440.
double tuningReferenceOffsetSemitones (const TuningPreset&, double referenceHz) noexcept;

// The note the tuning's degrees count from: the keyboard map's middle note, else 60, or 60 plus the
// key's pitch class when it follows the key.
int tuningRootNote (const TuningPreset&, int keyPitchClass) noexcept;

// The tuned deviation of a MIDI note from equal temperament, in cents.
double tuningCentsForNote (const TuningPreset&, int note, int keyPitchClass, double referenceHz) noexcept;

// The degree nearest to a cents value over the neighbouring periods; the value itself without degrees.
double snapCentsToTuning (const TuningPreset&, double cents) noexcept;

// The cents of each step of an n-step division the tuning provides (empty when it does not).
std::vector<double> tuningStepCents (const TuningPreset&, int n);
bool tuningHasStepCount (const TuningPreset&, int n);

} // namespace quillotone
