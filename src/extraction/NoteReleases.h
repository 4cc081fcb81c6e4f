#pragma once

// A note ends where its own sound ends. A held voice, a pad or a bowed string rings on after it
// is released, and a level floor set from the note's median only falls away well into that
// ring. This pass follows each note's level from its attack's peak, with the decay the note
// showed early on (flat for a held sound, falling for a struck one), and ends the note where the
// level leaves that course for good. A struck note's decay is followed on past where its pitch
// faded from hearing, to where its level leaves the course (its damping). A level that leaves
// the course only to fall on as a decay, and later turns into a release's fall, ends at that
// turn. A cut that would drop the same key played again softly while the release still sounds
// is not made. Notes of the one line never overlap: a note that runs into the next onset ends there.
// Runs on the extraction worker, after the segmenter.

#include "extraction/NoteClock.h"
#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // The evidence's level (dB) at each frame: the mean power over smoothSec from it. The note-end
    // passes read levels through this, so that a tremolo's or a grain's single frames do not pass
    // for a fall.
    std::vector<double> smoothedEvidenceLevel (const PitchEvidence& evidence, double smoothSec);

    // The evidence read as a level over frames h seconds apart, smoothed as every note-end pass
    // reads it (smoothedEvidenceLevel over 12 ms), and where a time and a note's attack peak lie in it.
    struct LevelTrack
    {
        explicit LevelTrack (const PitchEvidence& evidence);

        // Whether the evidence and tempo can be read at all.
        static bool readable (const PitchEvidence& evidence, double tempo);

        // The frame at seconds t, clamped to [0, n].
        int blockAt (double t) const;
        // The loudest frame within 100 ms of from, before stop (from itself when none): a note's
        // attack peak, which its decay is followed from.
        int attackPeak (int from, int stop) const;

        int n = 0;
        double h = 0.0, t00 = 0.0; // seconds between frames, and frame 0's time
        std::vector<double> level; // dB at each frame
    };

    // The slope (dB a second) of the least-squares line through level[a, b), frames h seconds
    // apart: how fast a ring or a release falls over that span.
    double levelSlopeDbPerSec (const std::vector<double>& level, int a, int b, double h);

    // Where a struck or plucked note that rings on to the next note ends (seconds, from the
    // note's start and the next note's): a little before the next, as a player lets a key up just
    // before the next strike, or in fast playing a share of the time between them.
    double ringEndBeforeTheNext (double startSec, double nextSec);

    // Note k's start and end and the next note's start (the take's end after the last), in
    // seconds from frame 0's time: what the note-end passes weigh an end against.
    struct NoteSeconds
    {
        double start, end, next;
    };
    NoteSeconds secondsOfNote (const std::vector<ExtractedNote>& notes, size_t k, const PitchEvidence& evidence,
                               const NoteClock& clock);

    // A note whose ring was found to run on to foundSec (from frame 0's time) ends there, its start
    // kept, where that lengthens it past its end (endSec) by more than 20 ms: a smaller move is
    // the frames' own smear of where it ended.
    void ringNoteOnTo (ExtractedNote& note, double endSec, double foundSec, const NoteClock& clock);

    // notes are in beats at tempoBpm, startBeat being frame 0's time in evidence.
    void endNotesAtTheirDecay (std::vector<ExtractedNote>& notes, const PitchEvidence& evidence, double tempoBpm,
                               double startBeat, double minNoteSec);

    // A note whose level turns from its body's course into a release's fall before the next note
    // ends where that fall began: the key let go there, and the level crossing a drop below the
    // course comes a release's fall later. Runs once notes are joined, so that a shortened note
    // still joins the pieces it touched. Never lengthens a note.
    void endNotesWhereTheirReleasesBegin (std::vector<ExtractedNote>& notes, const PitchEvidence& evidence,
                                          double tempoBpm, double startBeat, double minNoteSec);

    // Where a note's release began (see endNotesWhereTheirReleasesBegin), read now and applied
    // later: the note's start and end when read and the release's start (beats; negative when
    // the note shows no release to end it at).
    struct ReleaseBeginning
    {
        double startBeat = 0.0, endBeat = 0.0, begunBeat = 0.0;
    };

    // The release starts endNotesWhereTheirReleasesBegin would end notes at, one for each note,
    // in the notes' order.
    std::vector<ReleaseBeginning> findWhereReleasesBegin (const std::vector<ExtractedNote>& notes,
                                                          const PitchEvidence& evidence, double tempoBpm,
                                                          double startBeat, double minNoteSec);

    // Ends at the release start read for it each note that starts in (or a little before) a
    // note read and ends after that note's release start but before the next note read, when it
    // starts at least minNoteSec before the release did.
    void endNotesAtTheReleaseBeginningsFound (std::vector<ExtractedNote>& notes,
                                              const std::vector<ReleaseBeginning>& found, double tempoBpm,
                                              double minNoteSec);

    // Runs each note that ends where a release read for it began back on to the end it had when
    // read (never past the next note's start), and returns those notes' new ends with their
    // release starts: the passes that place starts and keys read a note that touched the next one
    // differently from one that left a gap, so they see the notes as they stood before the cut.
    // With onlyToTheNext, only notes whose read end reached the next note's start are run on: the
    // gap the cut left them is all release, while a note that left a gap even as read is seen as
    // cut, since a pass reading that gap's length would read it shorter than the rest it is.
    std::vector<ReleaseBeginning> runNotesOnPastTheReleaseBeginningsFound (std::vector<ExtractedNote>& notes,
                                                                           const std::vector<ReleaseBeginning>& found,
                                                                           double tempoBpm, bool onlyToTheNext = false);

    // Cuts again, at its release start, each note whose end is still the one
    // runNotesOnPastTheReleaseBeginningsFound ran it on to (never sooner than minNoteSec after
    // its start).
    void endRunOnNotesAtTheirReleasesAgain (std::vector<ExtractedNote>& notes,
                                            const std::vector<ReleaseBeginning>& runOn, double tempoBpm,
                                            double minNoteSec);

    // Moves back to where the run-on ended each start that the passes since
    // runNotesOnPastTheReleaseBeginningsFound placed inside the release the note before was run on
    // through (and gives that note its run-on end back, so the cut is made again): the run-on only
    // shows those passes no rest; what sounds there is the earlier note's release, not the next
    // key's climb.
    void keepStartsOutOfTheRunOnReleases (std::vector<ExtractedNote>& notes,
                                          const std::vector<ReleaseBeginning>& runOn, double tempoBpm,
                                          double minNoteSec);

    // A note that ends before the next one while its level stays near its body's course (held, or
    // decaying as it did) and then falls away as a release does (steeply, and steeper than just before) was still held: it ends at
    // that fall. The pitch read of a held voice can fade out before its level does. Runs last.
    void extendNotesToTheReleaseAfterThem (std::vector<ExtractedNote>& notes, const PitchEvidence& evidence,
                                           double tempoBpm, double startBeat);

    // A held note whose level, past its attack, leaves its level course in a release's steep fall
    // and never climbs back before the note's end was let go where that fall began: the pitch read
    // of a pad's, a bowed or a blown voice's release rings on well after the key-up. A voice that
    // rings like a struck one (samples, at sampleRate, tell) is left alone: its decay stages fall
    // like releases. Never lengthens a note. Runs last.
    void endHeldNotesAtAReleaseInsideThem (std::vector<ExtractedNote>& notes, const PitchEvidence& evidence,
                                           const float* samples, int64_t count, double sampleRate,
                                           double tempoBpm, double startBeat);

    // A decaying note (struck or plucked) that ends before the next note while its level decays on
    // as it did, with no damper's fall before the next note, gives no sign of its key-up: the
    // player most likely held it into the next note, so it ends just before that note's start. A
    // damper's fall on the way ends it there instead; in a note with room to ring, a fall well
    // after its pitch faded must be a steep one to be a damper (a gentler one is the ring's own
    // tail). Runs last.
    void ringDecayingNotesOnToTheNextNote (std::vector<ExtractedNote>& notes, const PitchEvidence& evidence,
                                           double tempoBpm, double startBeat);

    // A note that runs right up to the next note's start ends there only because the notes of one
    // line never overlap: its sound ran on into the next note's attack and told nothing of its
    // key-up. A player lets a key up a little before the next strike, so it ends a share of its
    // time before that note (up to a short lead), which keeps a legato key-up and a short rest's
    // within reach alike. A voice whose sound falls away slowly in its rests rings through a short
    // rest as if still held, and its notes end a larger share before the next. A note whose pitch
    // slides into the next one's is one sound that changed key, and keeps its end. Runs after
    // every pass that moves ends or starts.
    void endTouchingNotesJustBeforeTheNext (std::vector<ExtractedNote>& notes, const PitchEvidence& evidence,
                                            double tempoBpm, double startBeat);
} // namespace quillotone::extract
