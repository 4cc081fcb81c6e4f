#pragma once

#include "model/NoteData.h"
#include "model/SharedNoteList.h"

#include <cstddef>
#include <functional>
#include <set>
#include <vector>

class NoteSequence;

// Chopped notes: a note with chopOn set plays as a row of shorter slices cut from its chop range,
// with a silent gap at the end of every slice, an optional lead-in before the range and tail after
// it. Playback expands the notes every block (expandNotesForPlayback); an edit can bake the chop into
// real notes (bakeChop).

// ---- Derived note ids ----
// Pieces made by the expansion get negative ids that stay the same from block to block, so the play
// engine can follow a sounding slice across snapshots. Each source note with an id of 1 ..
// kMaxStableChopNoteId owns the block of kChopIdBlock ids below -(id * kChopIdBlock): the lead-in at
// offset 0, slice k at offset 1 + k, the tail at the last offset. Those ids never collide between
// notes and never overflow. Slices beyond the block, and pieces of notes with ids outside that range,
// are numbered consecutively within one expansion below kChopOverflowIdBase: still negative and
// unique, but not stable when the notes before them change.
constexpr int kChopIdBlock = 512;
constexpr int kMaxChopSlicesWithStableIds = kChopIdBlock - 2;
constexpr int kMaxStableChopNoteId = (1 << 30) / kChopIdBlock - 1;
constexpr int kChopOverflowIdBase = 1 << 30;

int chopLeadInId (int noteId) noexcept; // 0 when the note id has no stable block
int chopTailId (int noteId) noexcept;
int chopSliceId (int noteId, int sliceIndex) noexcept; // 0 beyond the stable block

// The id of the note a derived piece was cut from; 0 for ids that are not stable derived ids.
int chopSourceNoteId (int derivedId) noexcept;

// ---- Slices ----

// The number of (a, b) slice pairs of a chop: the explicit ranges when mode >= 1 and there are any,
// else one pair per consecutive cut positions.
std::size_t chopSliceCount (const ChopSettings& chop) noexcept;

// Whether the slices come from cut positions and there are fewer than two of them (the note then
// plays whole and cannot be baked).
bool chopHasTooFewCuts (const ChopSettings& chop) noexcept;

struct ChopSlice
{
    double a = 0.0; // note fractions
    double b = 0.0;
};

// Slice k in note fractions (k < chopSliceCount).
ChopSlice chopSliceAt (const ChopSettings& chop, std::size_t k) noexcept;

// The gap of the slice at position pos (0..1 across the chop range): gap scaled by the gap curve
// when it has two or more points.
double effectiveChopGap (const ChopSettings& chop, double pos) noexcept;

// Straight-line value of a point list (handles ignored): 0 when empty, the end values outside the
// points; `noSegment` when x lies inside the points but no segment holds it (an unsorted list).
double chopLinearValueAt (const std::vector<PitchPoint>& points, double x, double noSegment) noexcept;

// ---- Playback expansion (audio thread) ----

// Largest number of pitch points the expansion samples for one piece.
constexpr std::size_t kMaxExpandedPitchPoints = 257;

// Writes the playing form of `input` into `output`: unchopped notes are copied, chopped ones become
// their lead-in, slices and tail. Output elements are overwritten in place by copy assignment (so
// their lists keep their storage), new ones are appended once they run out, and the vector is cut to
// the number produced. No lock, no shared state. Once `output` has been sized for the notes (by
// prepareExpansionBuffer, or by one earlier expansion of the same notes) it allocates nothing.
void expandNotesForPlayback (const std::vector<NoteData>& input, std::vector<NoteData>& output);
void expandNotesForPlayback (const SharedNoteList& input, std::vector<NoteData>& output);

// One note's playing form written into output from index `at` on (overwriting elements there, then
// appending; the vector is not cut), with the ids a whole-list expansion gives it unless
// chopNeedsRunningIds. Returns the number of pieces.
std::size_t expandNoteInto (const NoteData& note, std::vector<NoteData>& output, std::size_t at);
// Whether some piece of the note takes a running id, which depends on the notes before it.
bool chopNeedsRunningIds (const NoteData& note) noexcept;

// The same into a new vector (interface and export threads).
std::vector<NoteData> expandNotes (const std::vector<NoteData>& input);

// Sizes `output` on a preparing thread so that expanding `input` on the audio thread allocates
// nothing, also after edits that change gaps, velocities, pitch curves (sampled or not) or lane
// values but add no pieces, curve points or LFO records: one expansion of `input` in which every
// piece reserves the most pitch samples its whole slice interval can need.
void prepareExpansionBuffer (const std::vector<NoteData>& input, std::vector<NoteData>& output);

// ---- Baking (interface thread) ----

// Pitch sample count of a baked piece over a span w of the note: 128 per note length (at least 8),
// up to 256, or up to 1024 when a fast pitch LFO needs more.
int chopBakeSampleCount (const NoteData& source, double w) noexcept;

// Appends the slice of `source` over a..b with gap g to `out`, or nothing when it is too short.
void makeChopSliceNote (const NoteData& source, const ChopSettings& chop, double a, double b, double g,
                        std::vector<NoteData>& out);

// Sets the slice's pressure, slide and pan lanes from the source's interval t0..t1 (lanes and lane
// LFOs baked in) and copies the lane flags and release velocity.
void fillSliceLanes (const NoteData& source, NoteData& slice, double t0, double t1);

// One lane of the source over t0..t1, re-timed to 0..1 (lane 0 pressure, 1 slide, 2 pan).
std::vector<PitchPoint> extractLaneSegment (const NoteData& source, const std::vector<PitchPoint>& points, int lane,
                                            double t0, double t1);

// The pieces a bake of `note` would add (lead-in, slices, tail), with ids 0. Empty when the chop is
// off or the slices come from fewer than two cut positions.
std::vector<NoteData> buildChopPieces (const NoteData& note);

// Replaces the chopped note with its pieces as real notes with fresh ids, appended after the other
// notes, and publishes once. Returns the new ids. Nothing changes (empty result) when the note is
// missing, its chop is off or it has too few cuts; when every piece is silent the note is removed.
// The pieces are built outside the lock; when the note was removed or edited meanwhile the bake is
// built again from the new note, or abandoned when the note is gone. Pushes no undo step.
// `beforeApply`, when given, runs after each build and before its result is applied, outside the lock.
std::set<int> bakeChop (NoteSequence& sequence, int noteId, const std::function<void()>& beforeApply = {});
