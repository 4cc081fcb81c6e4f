/*
 * Stateless helpers for hearing a stamp chord: one turns a pitch offset into a wheel value, two
 * pick the distinct notes to sound or to show, and one fingerprints a chord so that a change can
 * be noticed. The roll editor calls them and keeps the results in its own state.
 */
#include "pianoroll/stamps/StampAudition.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quillotone::stampaudition
{
    int bendValue (double offsetSemitones, int bendRangeSemitones, int midiOutputMode) noexcept
    {
        if (midiOutputMode != 0 || !std::isfinite (offsetSemitones))
            return 8192;
        // At least 1, so the division below cannot be by zero.
        const int range = std::clamp (bendRangeSemitones, 1, 96);
        const double units = 8192.0 / range * offsetSemitones;
        // One semitone over a range of 2 is 4096 units and gives 12288; two semitones give 16384,
        // held at 16383. The inner clamp comes first so that the rounding stays within an integer.
        return (int) std::clamp<long long> (std::llround (std::clamp (units, -1.0e6, 1.0e6)) + 8192, 0, 16383);
    }

    std::vector<int> directVoicePitches (const NoteSequence::NoteList& notes)
    {
        std::vector<int> pitches;
        for (const auto& n : notes)
            if (n.noteNumber >= 0 && n.noteNumber <= 127 && std::find (pitches.begin(), pitches.end(), n.noteNumber) == pitches.end())
            {
                pitches.push_back (n.noteNumber);
                if ((int) pitches.size() == maxDirectVoices)
                    break;
            }
        return pitches;
    }

    std::vector<int> pitchesSoundingAt (const NoteSequence::NoteList& notes, double beat)
    {
        std::vector<int> pitches;
        // The end is exclusive: a note at beat 1 lasting 0.5 counts at 1.0 but not at 1.5.
        for (const auto& n : notes)
            if (beat >= n.startBeat && beat < n.startBeat + n.lengthBeats
                && std::find (pitches.begin(), pitches.end(), n.noteNumber) == pitches.end())
                pitches.push_back (n.noteNumber);
        return pitches;
    }

    namespace
    {
        std::uint64_t bitsOf (double d) noexcept
        {
            std::uint64_t u = 0;
            std::memcpy (&u, &d, sizeof u);
            return u;
        }
    } // namespace

    std::uint64_t rootChordHash (const std::vector<NoteData>& chord, const NoteData& root, bool arpeggio) noexcept
    {
        constexpr std::uint64_t prime = 0x100000001b3ull;
        std::uint64_t h = 0x14650fb0739d0383ull;
        for (const auto& n : chord)
        {
            h = (h ^ (std::uint64_t) (n.noteNumber + 1)) * prime;
            // Starts count from the root's, so moving chord and root together in time leaves the
            // hash alone, rounding aside.
            h = (h ^ bitsOf (n.startBeat - root.startBeat)) * prime;
            h = (h ^ bitsOf (n.lengthBeats)) * prime;
        }
        if (!arpeggio)
            h = (h ^ (std::uint64_t) (root.noteNumber + 1)) * prime;
        return (h ^ bitsOf (root.lengthBeats)) * prime;
    }
} // namespace quillotone::stampaudition
