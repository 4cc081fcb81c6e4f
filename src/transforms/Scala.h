#pragma once

#include "transforms/Tunings.h"

#include <juce_core/juce_core.h>

#include <vector>

// Scala files: a scale (".scl") as a scale tuning and the header of a keyboard map (".kbm"). The
// texts come from outside and are read defensively: numbers that do not end up finite make their
// line unreadable, counts clamp instead of overflowing, and a scale stops collecting pitches past
// maxScalaPitches. Pure functions apart from the file readers; any thread.
namespace quillotone
{
constexpr int maxScalaPitches = 4096;
constexpr juce::int64 maxScalaFileBytes = 1024 * 1024;

struct ScalaParseOptions
{
    // The Tune dialog's reading: a count of 0 or less ends the reading (the scale has no degrees
    // but still imports); otherwise such a count line is skipped and the next one tried.
    bool nonPositiveCountEnds = false;
};

struct ScalaScale
{
    // The record: the description (or the fallback name), "Custom", not built in, counted from the
    // key root; with at least one pitch its degrees, period and number of intervals.
    TuningPreset tuning;
    int declaredCount = 0;  // the count line's value (0 when none was read)
    int pitchesRead = 0;    // readable pitch lines, at most the declared count
    bool tooManyPitches = false; // the declared count asked for more than maxScalaPitches
    struct Skipped
    {
        int line = 0; // 1-based line number
        juce::String text;
    };
    std::vector<Skipped> skipped; // unreadable pitch lines within the declared count
};

ScalaScale parseScalaScale (const juce::String& text, const juce::String& fallbackName, const juce::String& sourcePath,
                            ScalaParseOptions options = {});

// Why an import refuses a parsed scale, naming the file; empty when it is usable. A scale with
// fewer readable pitches than it declares would shift every later degree:
// "Not a readable Scala file: <name> (line <n>: <text>)".
juce::String scalaScaleProblem (const ScalaScale&, const juce::String& fileName, ScalaParseOptions options = {});

struct KeyboardMapHeader
{
    bool valid = false;
    int mapSize = 0;
    int middleNote = 60;          // the key of degree 0
    int referenceNote = 69;       // the key whose frequency is given
    double referenceFrequency = 440.0;
};

// The first six values (tokens 1, 4, 5 and 6 are used); the key pattern after them is not read.
// Valid with both keys in 0..127 and a finite frequency above 0.
KeyboardMapHeader parseKeyboardMapHeader (const juce::String& text);

// The tuning with the map applied: a scale (twelve degrees made from an offset tuning), counted
// from the map's middle key, shifted so the reference key sounds at its frequency, named
// "<name> @ <map name>". Does not check `valid`.
TuningPreset applyKeyboardMap (TuningPreset, const KeyboardMapHeader&, const juce::String& kbmName);

// The whole text of a Scala file: regular files of at most maxScalaFileBytes only (a pipe would
// wait for ever, a huge file would exhaust memory). False, and the reason, otherwise.
bool readScalaText (const juce::File&, juce::String& text, juce::String& reason);

// A scale file parsed with the file name without its extension as the fallback name; the record's
// source is the file's full path. An unreadable file gives a scale without pitches.
ScalaScale readScalaFile (const juce::File&, ScalaParseOptions options = {});
} // namespace quillotone
