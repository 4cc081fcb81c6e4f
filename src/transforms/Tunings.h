#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

namespace quillotone
{

// One tuning as a plain value: how far every MIDI key lies from twelve-tone equal temperament. A
// record is, tested in this order, a key-table tuning (keyboardCents holds 128 entries), a scale
// tuning (scaleCents not empty), an offset tuning (centOffsets not empty) or untuned. The catalogue,
// tuning files, Scala import and the MTS-ESP capture fill it; the functions below read it. Values
// read from a file may be anything: every function here treats a non-finite number as 0 cents (or
// no shift) and a division count below 1 as untuned, so each answer is finite.
struct TuningPreset
{
    juce::String name;
    juce::String category;           // "Just Intonation", "EDO", "Historical", "World", "Special", "Custom"
    bool rootDependent = true;       // degrees count from the key root (true) or from C (false)
    int numIntervals = 12;           // degrees per period
    std::vector<double> centOffsets; // per degree: cents away from its twelve-tone key (offset tunings)
    bool builtIn = true;             // false for records read from a tuning file or imported
    juce::String sourcePath;         // the Scala file the record came from
    std::vector<double> scaleCents;  // cents of each degree above the root, 0 first (scale tunings)
    double periodCents = 1200.0;     // repeat of scaleCents; values not above 1 mean 1200
    // Per-degree ratio texts of catalogue entries ("1/1", "9/8", empty for a degree without one);
    // never written to files.
    std::vector<juce::String> degreeNames;
    int kbmMiddleNote = -1;          // key of degree 0 under a keyboard map, -1 without one
    double kbmShiftCents = 0.0;      // makes the map's reference key sound at its frequency
    juce::String kbmName;            // display name of the applied keyboard map
    // With exactly 128 entries, key k sounds at k + keyboardCents[k] / 100: entry k is
    // (pitch of key k - k) · 100 cents, taken from an external source (MTS-ESP). Any other length
    // counts as absent.
    std::vector<double> keyboardCents;

    bool hasFullKeyboard() const noexcept { return keyboardCents.size() == 128; }
    double period() const noexcept { return std::isfinite (periodCents) && periodCents > 1.0 ? periodCents : 1200.0; }
};

// The global shift on top of the tuning, in semitones: 0 for a key table; the keyboard map's shift
// when it has a middle note; else 0 within 0.01 Hz of 440 (inclusive), otherwise 12 · log2 (ref / 440).
double tuningReferenceOffsetSemitones (const TuningPreset&, double referenceHz) noexcept;

// The key a scale tuning's degree 0 sits on: the keyboard map's middle note, else 60 when the
// tuning counts from C, else 60 plus the pitch class of `key` (60..71).
int tuningRootNote (const TuningPreset&, int key) noexcept;

// The deviation of `key` from twelve-tone equal temperament at A = 440 Hz, in cents, reference
// shift included. `root` is a pitch class for offset tunings and goes to tuningRootNote for scale
// tunings. Untuned records give 0 whatever the reference.
double tuningCentsForNote (const TuningPreset&, int key, int root, double referenceHz) noexcept;

// The scale pitch nearest to `cents` (from the root), over the period below, the one holding the
// value and the one above; the first of equally near candidates wins (nearer means by more than
// 1e-9 cents). The value itself without scale degrees.
double snapCentsToTuning (const TuningPreset&, double cents) noexcept;

// The pitch of the tuning nearest to `pitch`, relative to `key` (tuned pitch - key).
double snapPitchToTuning (const TuningPreset&, int key, double pitch, int root, double referenceHz) noexcept;

// The n step positions (cents above the root, within 1200) of an n-division pitch grid for this
// tuning; empty when the tuning does not fit one. The only function here that allocates.
std::vector<double> tuningStepCents (const TuningPreset&, int n);
bool tuningHasStepCount (const TuningPreset&, int n);

// 69 + 12 · log2 (freq / ref), or -1 when either is not above 0.
double frequencyToMidiPitch (double freqHz, double referenceHz) noexcept;

// "C", "C#", "D" ... "B" for a pitch class taken modulo 12.
juce::String sharpPitchClassName (int pitchClass);
// The sharp name and key / 12 (truncated): key 60 is "C5", 69 "A5".
juce::String noteNameWithOctave (int key);

} // namespace quillotone
