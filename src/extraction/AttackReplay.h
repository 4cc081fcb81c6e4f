#pragma once

// Notes played again under a long release: a sampled or well-practised attack has its own shape of
// level and pitch over its first few hundred milliseconds (a scoop, a swell, the start of a vibrato).
// When a held note's shape starts over from the beginning at the same pitch, the note was played
// again, even where the release of the first hides any dip in the level.

#include "extraction/NoteFragments.h"
#include "extraction/YinPitchTracker.h"

#include <vector>

namespace quillotone::extract
{
    struct AttackReplayOptions
    {
        double templateFromSec = 0.06; // the part of the attack compared, after its start
        double templateToSec = 0.35;
        double earliestSec = 0.3; // a replay comes at least this long after the note's start
        double levelMatch = 0.85; // correlations of the level and pitch shapes a replay reaches
        double pitchMatch = 0.8;
        double leastLevelSpreadDb = 0.5; // a shape flatter than this (a steady synthetic tone) has nothing to match
        double leastPitchSpread = 0.03;  // semitones
        double pitchAgrees = 0.35;       // semitones between the two stretches' mean pitches
    };

    // Frames (indices into the evidence) inside [fromFrame, toFrame) where the attack that began at
    // fromFrame starts over. frameDb and pitch (fractional MIDI, below 0 unvoiced) are per frame.
    std::vector<int> findAttackReplays (const std::vector<float>& frameDb, const std::vector<double>& pitch,
                                        int fromFrame, int toFrame, double hopSec,
                                        const AttackReplayOptions& options = {});

    // The frame in [lo, hi] where the attack that began at fromFrame starts over best: -1 when
    // that attack has no shape to match, -2 when it has one and no frame there matches it.
    int refineAttackReplay (const std::vector<float>& frameDb, const std::vector<double>& pitch, int fromFrame, int lo,
                            int hi, double hopSec, const AttackReplayOptions& options = {});

    // Splits every note whose attack starts over at the replays; notes and facts stay parallel.
    // pitch is the decoded track of the evidence's frames.
    void splitNotesAtAttackReplays (std::vector<ExtractedNote>& notes, std::vector<SegmentedNoteFacts>& facts,
                                    const PitchEvidence& evidence, const std::vector<double>& pitch, double tempoBpm,
                                    double startBeat);

    // The note cut at cutBeat into the part before and the part after; their curves keep their
    // values at the same moments.
    std::pair<ExtractedNote, ExtractedNote> splitExtractedNote (const ExtractedNote& note, double cutBeat);

    // Appends the note cut at each of `cuts` (rising, seconds from the take's start) to out, and
    // each part's index in out to parts. A cut's second value is where the part before it ends: at
    // the cut, or earlier where that part's sound ended before the next one began.
    void appendNoteCutAt (std::vector<ExtractedNote>& out, std::vector<size_t>& parts, const ExtractedNote& note,
                          const std::vector<std::pair<double, double>>& cuts, double secondsPerBeat, double startBeat);
} // namespace quillotone::extract
