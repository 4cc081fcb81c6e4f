/*
 * Turns a chord selection into something that can be stamped: a family number picks a table, an
 * index picks a row of it, and the inversion step reshapes the row's intervals. Families 0 to 5
 * come from constant tables, family 6 from the list inside the selection itself. Numbers out of
 * range are pulled to a usable value instead of being reported, so a selection can be passed in as
 * it stands. Nothing here changes the selection.
 */
#include "pianoroll/chords/ChordTables.h"

#include <algorithm>
#include <array>

namespace quillotone
{
    namespace
    {
        using Table = std::vector<ChordType>;

        const std::array<Table, 6>& builtInTables()
        {
            // Built on the first call and kept until the program ends, so references to its rows
            // stay valid. The position in the array is the family number, so the order must match
            // the names in chordFamilyName.
            static const std::array<Table, 6> tables {
                Table { { "Single", { 0 } } },
                Table { { "Power", { 0, 7 } }, { "Octave", { 0, 12 } } },
                Table { { "Major", { 0, 4, 7 } },
                        { "Minor", { 0, 3, 7 } },
                        { "Dim", { 0, 3, 6 } },
                        { "Aug", { 0, 4, 8 } },
                        { "Sus2", { 0, 2, 7 } },
                        { "Sus4", { 0, 5, 7 } } },
                Table { { "Dom7", { 0, 4, 7, 10 } },
                        { "Maj7", { 0, 4, 7, 11 } },
                        { "Min7", { 0, 3, 7, 10 } },
                        { "m7b5", { 0, 3, 6, 10 } },
                        { "Dim7", { 0, 3, 6, 9 } },
                        { "MinMaj7", { 0, 3, 7, 11 } },
                        { "Aug7", { 0, 4, 8, 10 } },
                        { "Maj6", { 0, 4, 7, 9 } },
                        { "Min6", { 0, 3, 7, 9 } } },
                Table { { "Add9", { 0, 4, 7, 14 } },
                        { "Maj9", { 0, 4, 7, 11, 14 } },
                        { "Min9", { 0, 3, 7, 10, 14 } },
                        { "Dom9", { 0, 4, 7, 10, 14 } },
                        { "7#9", { 0, 4, 7, 10, 15 } },
                        { "Add11", { 0, 4, 7, 17 } },
                        { "Maj11", { 0, 4, 7, 11, 14, 17 } },
                        { "Min11", { 0, 3, 7, 10, 14, 17 } },
                        { "Dom13", { 0, 4, 7, 10, 14, 21 } },
                        { "Min13", { 0, 3, 7, 10, 14, 21 } } },
                Table { { "Quartal", { 0, 5, 10 } },
                        { "Quintal", { 0, 7, 14 } },
                        { "Cluster", { 0, 2, 4 } },
                        { "So What", { 0, 5, 10, 15, 19 } } },
            };
            return tables;
        }
    } // namespace

    juce::String chordFamilyName (int family)
    {
        static const char* const names[] = { "Single", "Intervals", "Triads", "7ths", "Extended", "Special", "Custom" };
        return family >= 0 && family < chordFamilyCount ? names[family] : names[0];
    }

    const std::vector<ChordType>& chordFamilyChords (const ChordSelection& s, int family)
    {
        // The result refers to the selection's own list, so it holds only while that selection
        // lives and its custom list is not replaced.
        if (family == 6)
            return s.custom;
        const auto& tables = builtInTables();
        return family >= 1 && family <= 5 ? tables[(size_t) family] : tables[0];
    }

    const ChordType& currentStampChord (const ChordSelection& s)
    {
        const auto& list = chordFamilyChords (s, s.family);
        // Only the custom family can be empty; front() and the index below need at least one row.
        if (list.empty())
            return builtInTables()[0].front();
        if (s.index < 0)
            return list.front();
        // Index 9 in the six triads gives min (9, 5) = 5, the Sus4 row.
        return list[(size_t) std::min<int> (s.index, (int) list.size() - 1)];
    }

    std::vector<int> applyChordInversion (const std::vector<int>& intervals, int inversion)
    {
        auto tones = intervals;
        if (tones.size() < 2 || inversion < 1)
            return tones;
        const int steps = std::min (inversion, (int) tones.size() - 1);
        for (int i = 0; i < steps; ++i)
        {
            // {0, 4, 7} at inversion 1 becomes {12, 4, 7}, sorted {4, 7, 12}, and leaves as {-8,
            // -5, 0}. The sort brings the next lowest tone to the front; without it the next step
            // would lift the same tone again.
            tones.front() += 12;
            std::sort (tones.begin(), tones.end());
        }
        for (auto& t : tones)
            t -= 12;
        return tones;
    }

    int chordArpRateIndex (const ChordSelection& s) noexcept { return std::clamp (s.arpRateIndex, 0, 6); }
    // Uses the clamped index, so the read stays inside the seven entries; index 3 gives 0.5 beats.
    double chordArpStepBeats (const ChordSelection& s) noexcept { return arpRateBeats[chordArpRateIndex (s)]; }
    int chordArpFeel (const ChordSelection& s) noexcept { return std::clamp (s.arpRateFeel, 0, 2); }
    int chordArpDirection (const ChordSelection& s) noexcept { return std::clamp (s.arpDirection, 0, 5); }
    int chordArpOctaves (const ChordSelection& s) noexcept { return std::clamp (s.arpOctaves, 1, 4); }

    juce::String inversionLabel (int inversion)
    {
        static const char* const labels[] = { "Root", "1st Inv", "2nd Inv", "3rd Inv" };
        return inversion >= 0 && inversion < 4 ? labels[inversion] : labels[0];
    }

    // Order and count are kept, so an index into family 6 is also an index into the custom chords.
    std::vector<ChordType> chordTypesOf (const std::vector<CustomChord>& chords)
    {
        std::vector<ChordType> types;
        types.reserve (chords.size());
        for (const auto& c : chords)
            types.push_back ({ c.name, c.intervals });
        return types;
    }
} // namespace quillotone
