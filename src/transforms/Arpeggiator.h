#pragma once

#include "model/NoteData.h"

#include <cstdint>
#include <vector>

namespace quillotone
{

// What the arpeggiator plays: the step (rate in beats times the type's factor), how much of it
// sounds, the order through the held notes and their octaves, what the new notes carry of the
// sources' curves, and their velocities and swing. Plain data, filled by the caller.
struct ArpSettings
{
    double rate = 0.25; // beats before the type factor
    int type = 0;       // 0 straight, 1 dotted (x 1.5), 2 triplet (x 2/3); others straight
    double gate = 0.8;  // 0..1 of a step
    int pattern = 0;    // 0 Up, 1 Down, 2 U/D, 3 D/U, 4 Conv, 5 Rand; others the first position
    int octaves = 1;    // 1..4
    int exprMode = 0;   // 0 Off, 1 Slice, 2 Hold, 3 Glide
    double glide = 0.25;  // Glide: the glide time as a fraction of a step
    int velocityMode = 0; // 0 Source, 1 Fixed (100), 2 Accent
    double swing = 0.0;   // 0..0.66
    std::uint32_t seed = 42;

    bool operator== (const ArpSettings&) const = default;
};

// The step length in beats the settings give.
double arpStepBeats (const ArpSettings&) noexcept;

// The held notes turned into an arpeggio: steps from the earliest start to the latest end, each
// playing one of the notes sounding then (in pitch order, transposed by octaves), or in the Glide
// mode one note gliding through them. New notes have id -1. Empty for no notes, a rate that is not
// positive, or a step too small to walk the span (below 1e-6 beat, over 1,000,000 steps, or lost
// in the addition at the span's beat values).
std::vector<NoteData> generateArpeggio (const std::vector<NoteData>& notes, const ArpSettings&);

// A copy of the source as the base of a new note: id -1, no pitch points, pitch LFOs or lane
// points, chop off with a default record, stack group 0; the expression LFOs stay.
NoteData makeBaseArpNote (const NoteData& source);

// Nine samples (u = 0, 1/8 .. 1) of the source's curves into the target's lanes: along the step
// (Slice) or over the whole source gesture (hold). The pitch samples are kept only when one of them
// reaches past 0.005 semitone.
void copyExpressionSegment (const NoteData& source, double segStart, double segLength, bool hold, NoteData& target);

} // namespace quillotone
