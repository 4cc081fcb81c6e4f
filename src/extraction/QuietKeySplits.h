#pragma once

// A soft key played just after a loud one on a voice that rings on (a pad, an ensemble, a bar, a
// bowed string) is read as the loud note's last frames: the loud key's release stays over the new
// key's sum, so the frames, the key-change passes and the run-spacing split never see it, and the
// level at its key-down barely moves. What does change is the balance of the keys' harmonic sums:
// from some frame on, a nearby key's sum is several times what it was before, while the note's own
// key only sinks, or, where the loud key is held on over the soft one, grows several times more
// than the own key. This pass looks for the frame that parts a note into two such halves and splits
// the note there, the second part taking the grown key (read again from what grew over the loud
// key's decay, which names the soft key where the sums lean a semitone past it). On a plucked or
// struck voice, whose ring's modes beat and die at rates of their own, the grown key must also have
// been struck: its sum climbs steeply and then rings down, and the cut goes where it climbs. Where
// an end pass has cut the loud note back to its release, the soft key sounds in the gap after it: a
// note in which no key grew is read on into that gap, and the grown key becomes a note there. A
// pad's key a leap away (a fifth, a sixth, an octave down) that swells in slowly under the last
// key's long release is read from its harmonics that stand clear of the note's own: where no nearer
// key grew, the note is cut where such a key's sum climbs steeply while the own key's does not, a
// key that was not sounding before, and the part after takes it. Runs on the extraction worker,
// after the run-spacing split and before the short run notes are keyed (which re-read the part's
// key).

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace quillotone::extract
{
    // The keys' harmonic sums the pass read at each frame, kept for its next run over the same
    // samples: the notes it reads again mostly stand where they stood, their frames and keys the
    // same, and each sum is a transform's worth of work.
    class QuietKeyFrameSums
    {
    public:
        // The sums of the keys around `key` at the frame starting at sample from, or null.
        const float* find (const float* samples, int64_t count, int64_t from, int key) const;
        void keep (const float* samples, int64_t count, int64_t from, int key, const float* sums, int steps);

    private:
        static uint64_t slot (int64_t from, int key) noexcept;

        const float* keptSamples = nullptr;
        int64_t keptCount = 0;
        std::unordered_map<uint64_t, size_t> at; // slot -> first of its sums
        std::vector<float> sums;
    };

    // notes are in beats at tempoBpm, startBeat being sample 0 of samples, in order of start. The
    // sums kept (when given) are read where they were kept, and those read afresh kept there.
    void splitNotesWhereAQuietKeyGrowsUnderThem (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                                 double sampleRate, double tempoBpm, double startBeat,
                                                 double minNoteSec, QuietKeyFrameSums* kept = nullptr);
} // namespace quillotone::extract
