#pragma once

#include "model/PitchPoint.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace quillotone
{

// The LFO dialog's per-user library on disk: preset files (".qolfop") and the point-list encoding
// every LFO file shares. Every file is read capped at 4 MB, only when it is a regular file, and
// parsed with the depth-checked JSON reader. Message thread.

// "Quillotone/LFO Presets" under the Documents folder (the home folder when there is none),
// created with its parents on every call.
juce::File getLfoPresetsFolder();
// "Quillotone/Shapes" beside it, created the same way.
juce::File getShapesFolder();

// A point list as JSON: one object per point with "t" "v" "hix" "hiy" "hox" "hoy" "hb" in that
// order, null for an empty list.
juce::var writePointList (const std::vector<PitchPoint>&);
// Back: a non-array is an empty list, a non-object element a zero point, a missing key 0 (false).
// Non-finite numbers read as 0. Neither sorts nor clamps.
std::vector<PitchPoint> readPointList (const juce::var&);

// A library file's JSON, or void when it is not a regular file, larger than 4 MB, or not JSON.
juce::var readLibraryFile (const juce::File&);
// The multi-line JSON text of a document with CR LF line ends, written atomically.
bool writeLibraryFile (const juce::File&, const juce::var& document);

// Preset files of the folder sorted by name ignoring case, so their ids stay put between refreshes.
juce::Array<juce::File> listPresetFiles();

// "Shape 01", "Depth 07", "Speed 123" with ".qoshape": at least two digits.
juce::String makeShapeFileName (const juce::String& base, int number);
// The 56 x 22 menu picture of a curve: 49 samples, a 0..1 curve stretched to -1..1, in the accent.
juce::Image renderShapeThumbnail (const std::vector<PitchPoint>& points, bool range01);

// One stored shape as the saved-shapes menu lists it.
struct SavedShapeEntry
{
    juce::File file;
    juce::String name;
    std::vector<PitchPoint> points;
    bool range01 = false;
};
// The shapes folder's readable shape files of two or more points, sorted by full path ignoring case.
std::vector<SavedShapeEntry> listSavedShapes();

} // namespace quillotone
