#pragma once

#include "model/NoteData.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace quillotone
{

// What the Quantize dialog sets: the start and end grids (or their inference), straight or triplet
// lines, swing, how far notes move and within which window, chords kept together, scoops placed
// by their arrival, anchored ends or midpoints, and the human timing and velocity variation.
struct QuantizeSettings
{
    bool timingOn = true;
    int startDivisions = 4;
    bool inferStartDivision = true;
    int endDivisions = 4;
    bool inferEndDivision = true;
    int tupletMode = 0; // 0 straight, 1 triplet, 2 each note picks
    float startStrength = 0.8f;
    float endStrength = 0.0f;
    bool anchorEnd = false;
    bool anchorMidpoint = false;
    float window = 1.0f;
    bool keepChordsTogether = true;
    bool scoopAware = true;
    float swing = 0.0f;
    bool humanizeOn = false;
    float humanizeDriftMs = 12.0f;
    float humanizeJitterMs = 5.0f;
    float humanizeVelocity = 0.0f;
};

struct QuantizeResult
{
    std::vector<NoteData> notes; // sorted by start
    std::vector<double> startShifts; // new start - old start, in that order
    int startDivisions = 4, endDivisions = 4;
};

// The seed that makes the same notes vary the same way: 32-bit FNV-1a over the ids in list order.
std::uint32_t quantizeSeedOf (const std::vector<NoteData>& notes) noexcept;

QuantizeResult quantizeNotes (std::vector<NoteData> notes, const QuantizeSettings&, double tempoBpm, std::uint32_t seed);

// The coarsest of 1, 2, 4 and 8 steps a beat that fits 85 % of the starts (or ends); 4 otherwise.
int detectGridDivision (const std::vector<NoteData>& notes, const QuantizeSettings&, bool ends);

// Where a note that scoops into its pitch arrives, as a fraction of it (0 without a scoop).
double detectScoopArrival (const NoteData&, double maxFraction);

// Re-times the note's curves by a piecewise-linear map of note time through (from, to) knots.
void remapNoteTimes (NoteData&, const std::vector<std::pair<double, double>>& knots);

} // namespace quillotone
