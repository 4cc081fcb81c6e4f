/*
 * Names chords and estimates the key from pitches. nameChord matches a set of pitch classes
 * against the suffix table and detectKeys ranks keys from a count of pitch classes.
 * liveChordStatusText words the result for a list of pitches, and playheadChordKeyText gathers
 * both inputs from the notes around a beat. collectHeldChordPitches returns its pitches in
 * ascending order, which the live text needs because it takes the first one as the bass. The only
 * lasting data are constant tables.
 */
#include "pianoroll/chords/ChordNaming.h"

#include "pianoroll/core/PitchNames.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
    namespace
    {
        // In C++ -1 % 12 is -1, so 12 is added and the remainder taken again, giving 11.
        int pitchClassOf (int pitch) noexcept { return ((pitch % 12) + 12) % 12; }

        // Halves away from zero, as the note's curve offsets are rounded everywhere else.
        int roundedPitch (double p) noexcept { return (int) std::lround (p); }
    } // namespace

    const std::vector<ChordSuffix>& chordSuffixTable()
    {
        // Each row is a suffix, its intervals above the root and its score. Larger chords score
        // higher, so a seventh chord wins over the triad inside it. Row order matters too, since
        // the earlier row wins a tie.
        static const std::vector<ChordSuffix> table {
            { "maj", { 4, 7 }, 10 },          { "min", { 3, 7 }, 10 },         { "dim", { 3, 6 }, 8 },
            { "aug", { 4, 8 }, 8 },           { "sus2", { 2, 7 }, 7 },         { "sus4", { 5, 7 }, 7 },
            { "maj7", { 4, 7, 11 }, 12 },     { "7", { 4, 7, 10 }, 12 },       { "min7", { 3, 7, 10 }, 12 },
            { "dim7", { 3, 6, 9 }, 11 },      { "m7b5", { 3, 6, 10 }, 11 },    { "minMaj7", { 3, 7, 11 }, 11 },
            { "aug7", { 4, 8, 10 }, 11 },     { "maj9", { 4, 7, 11, 14 }, 14 }, { "9", { 4, 7, 10, 14 }, 14 },
            { "min9", { 3, 7, 10, 14 }, 14 }, { "add9", { 4, 7, 14 }, 13 },    { "madd9", { 3, 7, 14 }, 13 },
            { "6", { 4, 7, 9 }, 11 },         { "min6", { 3, 7, 9 }, 11 },     { "5", { 7 }, 3 },
        };
        return table;
    }

    juce::String spelledPitchClassName (int pitch, const PitchSpelling* spelling)
    {
        static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
        const int pc = pitchClassOf (pitch);
        return spelling != nullptr ? formatNoteNameFromSpelling (*spelling, pc) : juce::String (names[pc]);
    }

    juce::String nameChord (const std::set<int>& classes, const PitchSpelling* spelling, int* root)
    {
        // Cleared first, so -1 is what the caller sees for an empty set, a single class or a set
        // that no row fits.
        if (root != nullptr)
            *root = -1;
        if (classes.empty())
            return {};
        if (classes.size() == 1)
            return spelledPitchClassName (*classes.begin(), spelling);

        int bestScore = -1, bestFit = -1;
        juce::String bestName;
        for (const int r : classes)
        {
            std::set<int> above;
            for (const int p : classes)
                if (const int i = (p - r + 12) % 12; i != 0)
                    above.insert (i);
            for (const auto& row : chordSuffixTable())
            {
                // A row fits when all its tones are present; extra classes do not rule it out. The
                // ninth, 14, is looked up as 2, because above holds only 1 to 11.
                const bool fits = std::all_of (row.intervals.begin(), row.intervals.end(),
                                               [&] (int i) { return above.count (i % 12) > 0; });
                if (!fits)
                    continue;
                const int matched = (int) row.intervals.size();
                const int fit = 3 * matched - ((int) above.size() - matched);
                // Classes 0, 4, 7, 9 fit 6 on C (score 11) and min7 on A (score 12), so the name
                // is Amin7. Rows with equal scores have equal lengths in this table, so fit ties
                // as well and the first match stays: 0, 2, 7 is Csus2, not Gsus4, because root 0
                // is tried before 7.
                if (row.score > bestScore || (row.score == bestScore && fit > bestFit))
                {
                    bestScore = row.score;
                    bestFit = fit;
                    bestName = spelledPitchClassName (r, spelling) + row.suffix;
                    if (root != nullptr)
                        *root = r;
                }
            }
        }
        if (bestName.isNotEmpty())
            return bestName;
        // No row fits, so the classes are listed by name and root stays -1, which tells the caller
        // this is not a chord name.
        juce::StringArray names;
        for (const int p : classes)
            names.add (spelledPitchClassName (p, spelling));
        return names.joinIntoString (" ");
    }

    std::vector<KeyCandidate> detectKeys (const int (&h)[12], const PitchSpelling* spelling)
    {
        static const int modes[2][7] = { { 0, 2, 4, 5, 7, 9, 11 }, { 0, 2, 3, 5, 7, 8, 10 } };
        static const char* const modeNames[] = { "maj", "min" };
        int total = 0;
        for (const int c : h)
            total += c;
        // Without this return, an empty histogram would divide by zero in the confidence below.
        if (total == 0)
            return {};
        // Sorted on the exact in-key count (every candidate shares the total), so the order is a
        // strict weak one: a tolerance in the comparison would make the sort undefined. Equal
        // confidences then go by the tonic's count, then major before minor.
        struct Scored
        {
            KeyCandidate key;
            int inKey = 0;
        };
        std::vector<Scored> scored;
        for (int t = 0; t < 12; ++t)
            for (int m = 0; m < 2; ++m)
            {
                int inKey = 0;
                for (int k = 0; k < 12; ++k)
                {
                    // The pitch class as steps above the tonic: for tonic 9 (A), class 0 (C) is (0
                    // - 9 + 12) % 12 = 3, which is in the minor row only.
                    const int degree = (k - t + 12) % 12;
                    if (std::find (std::begin (modes[m]), std::end (modes[m]), degree) != std::end (modes[m]))
                        inKey += h[k];
                }
                scored.push_back ({ { t, m, (float) inKey / (float) total * 100.0f,
                                      spelledPitchClassName (t, spelling) + " " + modeNames[m] },
                                    inKey });
            }
        // If the seven natural notes are counted once each, C maj and A min both reach 7 of 7 and
        // their tonics tie too, so major comes first. Candidates still equal after that keep their
        // tonic order, as the sort is stable.
        std::stable_sort (scored.begin(), scored.end(), [&h] (const Scored& a, const Scored& b)
        {
            if (a.inKey != b.inKey)
                return a.inKey > b.inKey;
            if (h[a.key.tonic] != h[b.key.tonic])
                return h[a.key.tonic] > h[b.key.tonic];
            return a.key.mode < b.key.mode;
        });
        std::vector<KeyCandidate> keys;
        for (auto& c : scored)
            keys.push_back (std::move (c.key));
        // There are 24 candidates whenever this is reached, so this only cuts the list and never
        // pads it with blank keys.
        keys.resize (3);
        return keys;
    }

    juce::String liveChordStatusText (const std::vector<int>& x, const PitchSpelling* spelling,
                                      const std::function<juce::String (int)>& noteName)
    {
        if (x.empty())
            return {};
        std::set<int> classes;
        for (const int p : x)
            classes.insert (pitchClassOf (p));
        int root = -1;
        auto chord = nameChord (classes, spelling, &root);
        // x must be ascending for its front to be the bass. Pitches 64, 67, 72 name Cmaj with E
        // lowest, giving Cmaj/E. Two-class chords get no slash.
        if (root != -1 && classes.size() >= 3 && pitchClassOf (x.front()) != root)
            chord << "/" << spelledPitchClassName (x.front(), spelling);
        juce::StringArray names;
        for (const int p : x)
            names.add (noteName (p));
        const auto list = names.joinIntoString (" ");
        if (x.size() == 1)
            return "Note: " + list;
        // Octaves land here: 60 and 72 are one class, so nameChord returns a note name but leaves
        // root at -1.
        if (root == -1)
            return "Notes: " + list;
        return "Chord: " + chord + "  |  Notes: " + list;
    }

    juce::String playheadChordKeyText (const std::vector<NoteData>& notes, double t, const PitchSpelling* spelling)
    {
        std::set<int> sounding;
        int histogram[12] {};
        for (const auto& n : notes)
        {
            if (n.ghosted)
                continue;
            // The start counts and the end does not, so of two notes that meet exactly at t only
            // the later one sounds.
            if (n.startBeat <= t && n.playedEndBeat() > t)
                sounding.insert (pitchClassOf (roundedPitch (n.noteNumber + n.pitchOffsetAt (t))));
            // A note without a curve counts once as soon as t is past its start. A note with one
            // counts once for each point already reached, at that point's pitch: starting at beat
            // 4 with length 2, a point at time 0.5 counts from beat 5.
            if (n.startBeat < t)
            {
                if (n.pitchPoints.empty())
                    ++histogram[pitchClassOf (n.noteNumber)];
                else
                    for (const auto& p : n.pitchPoints)
                        if (n.startBeat + n.lengthBeats * p.time <= t)
                            ++histogram[pitchClassOf (roundedPitch (n.noteNumber + p.value))];
            }
        }
        juce::String text;
        if (const auto chord = nameChord (sounding, spelling); chord.isNotEmpty())
            text = "Chord: " + chord;
        bool first = true;
        for (const auto& key : detectKeys (histogram, spelling))
        {
            if (key.confidence < 20.0f)
                continue;
            if (first)
                text << (text.isNotEmpty() ? "  |  " : "") << "Key: ";
            else
                text << "  ";
            first = false;
            // The cast drops the fraction, so 6 of 7 notes in key, 85.71, shows as 85%.
            text << key.name << " " << (int) key.confidence << "%";
        }
        return text;
    }

    juce::String nameChordFromPitches (const std::vector<int>& sortedPitches, const PitchSpelling& spelling)
    {
        return liveChordStatusText (sortedPitches, &spelling,
                                    [&spelling] (int p) { return formatNoteNameInKey (spelling, p, 0); });
    }

    juce::String nameChordAtBeat (const std::vector<NoteData>& notes, double beat, const PitchSpelling& spelling)
    {
        return playheadChordKeyText (notes, beat, &spelling);
    }

    std::vector<int> collectHeldChordPitches (std::uint64_t low, std::uint64_t high, const std::set<int>& rollHeld,
                                              const std::vector<LiveInputNote>& live, int bendRange)
    {
        std::set<int> pitches;
        // Bit p of low is pitch p, and bit p - 64 of high is pitch p, so pitch 70 is bit 6 of
        // high. The split is needed because shifting a 64-bit value by 64 or more is undefined.
        for (int p = 0; p < 128; ++p)
            if (((p < 64 ? low >> p : high >> (p - 64)) & 1u) != 0)
                pitches.insert (p);
        for (const int p : rollHeld)
            if (p >= 0 && p < 128)
                pitches.insert (p);
        const double r = juce::jlimit (1, 96, bendRange);
        // A bend of 8192 is the centre and moves nothing. With a range of 2, 8192.0 / r is 4096,
        // so a bend of 12288 raises the note by one semitone. Results outside 0 to 127 are
        // clamped, while rollHeld pitches out of range are skipped.
        for (const auto& n : live)
            pitches.insert (juce::jlimit (0, 127, (int) std::lround (n.note + (n.bend - 8192) / (8192.0 / r))));
        return { pitches.begin(), pitches.end() };
    }
} // namespace quillotone
