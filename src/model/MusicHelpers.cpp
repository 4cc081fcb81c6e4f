/*
 * Turns pitch classes and 12-bit scale masks into note spellings, snaps fractional pitches to a
 * scale and names MIDI controllers. Masks are relative to the root, while the letter and
 * accidental arrays are indexed by absolute pitch class, so code that moves between them has to
 * add or subtract the root. PitchSpelling::forKey is the main path: it spells the root, lets
 * fitSevenNoteScale hand out letters, then asks spellingPrefersFlats which side wins. Scales
 * without seven notes borrow a major or minor mask for this. The functions share constant tables
 * and no changing state.
 */
#include "model/MusicHelpers.h"

#include <bit>
#include <cmath>
#include <limits>
#include <cstdlib>

namespace quillotone
{
    namespace
    {
        // Indexed by letter: the pitch class of that letter without an accidental, so letter 5 (A)
        // gives 9.
        constexpr std::array<int, 7> naturalPitchClass{0, 2, 4, 5, 7, 9, 11};
        // For each pitch class: the letter of a white key, or the letter below a black key.
        constexpr std::array<int, 12> letterBelow{0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
        constexpr std::array<bool, 12> isBlack{false, true,  false, true,  false, false,
                                               true,  false, true,  false, true,  false};

        // Bits above 11 are dropped first, so stray high bits cannot change the note count.
        int countBits12 (std::uint16_t mask) noexcept
        {
            return std::popcount ((unsigned)(mask & 0xFFF));
        }

        // Chooses a seven-note substitute by the third: bit 4, four semitones above the root,
        // selects major, anything else natural minor. The minor pentatonic has bits 0, 3, 5, 7 and
        // 10, so it gets natural minor.
        std::uint16_t fallbackMask (std::uint16_t mask) noexcept
        {
            return (mask & (1u << 4)) != 0 ? kMajorScaleMask : kNaturalMinorScaleMask;
        }
    } // namespace

    int reducePitchClass (int pitchClass) noexcept
    {
        const int r = pitchClass % 12;
        // The remainder takes the sign of the dividend, so -1 leaves -1 and needs the added 12 to
        // become 11. Table lookups rely on the result being 0..11.
        return r < 0 ? r + 12 : r;
    }

    // A white key has one spelling here and ignores preferFlat. A black key is either the letter
    // below raised or the letter above lowered: pitch class 10 gives letter 5 with +1 (A sharp) or
    // letter 6 with -1 (B flat).
    void spellPitchClass (int pitchClass, bool preferFlat, int& letter, int& accidental) noexcept
    {
        const int pc = reducePitchClass (pitchClass);
        if (!isBlack[(size_t)pc])
        {
            letter = letterBelow[(size_t)pc];
            accidental = 0;
            return;
        }
        if (preferFlat)
        {
            letter = (letterBelow[(size_t)pc] + 1) % 7;
            accidental = -1;
        }
        else
        {
            letter = letterBelow[(size_t)pc];
            accidental = 1;
        }
    }

    // The returned reference points into a static table and stays valid for the life of the
    // program. Because of the clamp, -1 gives the major row and 99 the blues row.
    const std::array<int, 12>& builtInScaleFlags (int modeIndex) noexcept
    {
        static const std::array<std::array<int, 12>, 12> table{{
            {1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1}, // Major (Ionian)
            {1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 0}, // Natural Minor
            {1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 1, 0}, // Dorian
            {1, 1, 0, 1, 0, 1, 0, 1, 1, 0, 1, 0}, // Phrygian
            {1, 0, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1}, // Lydian
            {1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 1, 0}, // Mixolydian
            {1, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0}, // Locrian
            {1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 0, 1}, // Harmonic Minor
            {1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 0, 1}, // Melodic Minor
            {1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 0}, // Pentatonic Maj
            {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0}, // Pentatonic Min
            {1, 0, 0, 1, 0, 1, 1, 1, 0, 0, 1, 0}, // Blues
        }};
        return table[(size_t)juce::jlimit (0, 11, modeIndex)];
    }

    // The major row sets bits 0, 2, 4, 5, 7, 9 and 11, which add up to 2741, or 0xAB5, the value
    // of kMajorScaleMask.
    std::uint16_t scaleMaskFromFlags (const std::array<int, 12>& flags) noexcept
    {
        std::uint16_t mask = 0;
        for (int i = 0; i < 12; ++i)
            if (flags[(size_t)i] != 0)
                mask = (std::uint16_t) (mask | (1u << i));
        return mask;
    }

    int snapPitchToScale (bool enabled, std::uint16_t mask, int root, double pitch) noexcept
    {
        const int r = (int) std::round (pitch); // halves away from zero
        if (!enabled || (mask & 0xFFF) == 0)
            return r;
        int best = r;
        double bestDistance = std::numeric_limits<double>::infinity();
        // These thirteen semitones cover all twelve pitch classes, so a non-empty mask has at
        // least one match. Distance is measured from the unrounded pitch: in C major 61.2 rounds
        // to 61, which is not in the scale, and 62 at 0.8 beats 60 at 1.2.
        for (int c = r - 6; c <= r + 6; ++c)
        {
            // The difference is negative when the candidate lies below the root, and a negative
            // shift count would be undefined, hence the reduction.
            if (((mask >> reducePitchClass (c - root)) & 1u) == 0)
                continue;
            // Strictly nearer only: on a tie the lower candidate, met first, stays.
            if (const double d = std::abs (pitch - c); d < bestDistance)
                best = c, bestDistance = d;
        }
        return best;
    }

    // Walks the mask upwards and gives each note the next letter, so the seven notes use seven
    // different letters. Entries for pitch classes outside the scale are not touched, which is why
    // callers fill letters with -1 first. A return of -1 can come after some entries were written,
    // so the arrays count only when the result is 0 or more.
    int fitSevenNoteScale (int rootPitchClass, int rootLetter, std::uint16_t mask, std::array<int, 12>& letters,
                           std::array<int, 12>& accidentals) noexcept
    {
        if (countBits12 (mask) != 7)
            return -1;
        const int root = reducePitchClass (rootPitchClass);
        // Accepts a letter outside 0..6, negative ones included: -1 becomes 6.
        const int baseLetter = ((rootLetter % 7) + 7) % 7;
        int degree = 0, total = 0;
        for (int i = 0; i < 12; ++i)
        {
            if ((mask & (1u << i)) == 0)
                continue;
            // Degrees count the set bits from the lowest, so the root letter lands on the root
            // only when bit 0 is set.
            const int letter = (baseLetter + degree) % 7;
            ++degree;
            const int pc = (root + i) % 12;
            // Takes the shortest signed way round the octave. In F major the fourth note is pitch
            // class 10 on letter 6, whose natural is 11: the difference -1 reduces to 11 and then
            // becomes -1, a flat.
            int accidental = reducePitchClass (pc - naturalPitchClass[(size_t)letter]);
            if (accidental > 6)
                accidental -= 12;
            // Anything beyond a double sharp or double flat makes the whole fit fail.
            if (accidental < -2 || accidental > 2)
                return -1;
            letters[(size_t)pc] = letter;
            accidentals[(size_t)pc] = accidental;
            // Adds the size of the accidental, so a double sharp or double flat weighs two in the
            // total.
            total += std::abs (accidental);
        }
        return total;
    }

    // Counts altered notes, not semitones, so a double flat counts once. On a tie, which includes
    // a scale with no accidentals, preferFlat keeps the value the caller had.
    bool spellingPrefersFlats (const std::array<int, 12>& letters, const std::array<int, 12>& accidentals,
                               bool& preferFlat) noexcept
    {
        int flats = 0, sharps = 0;
        for (int pc = 0; pc < 12; ++pc)
        {
            if (letters[(size_t)pc] < 0)
                continue;
            flats += accidentals[(size_t)pc] < 0 ? 1 : 0;
            sharps += accidentals[(size_t)pc] > 0 ? 1 : 0;
        }
        if (flats == sharps)
            return false;
        preferFlat = flats > sharps;
        return true;
    }

    // Fills letters and accidentals for notes of the scale; a pitch class outside it keeps letter
    // -1. The flat or sharp preference is settled in three stages: the notes just spelled, then
    // the substitute scale, then the accidental of the root.
    PitchSpelling PitchSpelling::forKey (const KeySpec& key)
    {
        PitchSpelling s;
        s.rootPitchClass = reducePitchClass (key.root);
        s.scaleOn = key.scaleOn;
        s.scaleMask = key.scaleOn ? (std::uint16_t) (key.scaleMask & 0xFFF) : (std::uint16_t)0;
        spellPitchClass (s.rootPitchClass, key.flatRoot, s.rootLetter, s.rootAccidental);
        // With the scale off or its mask empty, just the root has been spelled: the letters are
        // all still -1 and preferFlat is false.
        if (s.scaleMask == 0)
            return s;

        const std::uint16_t fitting = countBits12 (s.scaleMask) == 7 ? s.scaleMask : fallbackMask (s.scaleMask);
        // Fitted into local arrays first, so a failed fit leaves nothing half written in the
        // result.
        std::array<int, 12> letters;
        std::array<int, 12> accidentals{};
        letters.fill (-1);
        if (fitSevenNoteScale (s.rootPitchClass, s.rootLetter, fitting, letters, accidentals) >= 0)
        {
            for (int i = 0; i < 12; ++i)
            {
                if ((s.scaleMask & (1u << i)) == 0)
                    continue;
                const int pc = (s.rootPitchClass + i) % 12;
                // A note the substitute scale lacks stays unspelled. The blues scale has bit 6 but
                // natural minor does not, so that note keeps letter -1.
                if (letters[(size_t)pc] < 0)
                    continue;
                s.letters[(size_t)pc] = letters[(size_t)pc];
                s.accidentals[(size_t)pc] = accidentals[(size_t)pc];
            }
        }

        if (spellingPrefersFlats (s.letters, s.accidentals, s.preferFlat))
            return s;

        // Reached when sharps and flats tie. The F major pentatonic has no accidentals, but its
        // substitute, F major, contains B flat and so decides for flats. For a seven-note scale
        // this tries plain major or natural minor on the same root.
        std::array<int, 12> l2;
        std::array<int, 12> a2{};
        l2.fill (-1);
        bool decided = false;
        if (fitSevenNoteScale (s.rootPitchClass, s.rootLetter, fallbackMask (s.scaleMask), l2, a2) >= 0)
            decided = spellingPrefersFlats (l2, a2, s.preferFlat);
        // Still level, as in C major, or the substitute could not be fitted: a flat root then
        // chooses flats, and a natural or sharp root chooses sharps.
        if (!decided)
            s.preferFlat = s.rootAccidental < 0;
        return s;
    }

    // Tells whether a black-key root reads better as a flat, by fitting the scale from both
    // possible letters and comparing the accidental totals. For pitch class 1 in major, C sharp
    // needs 7 and D flat 5, so the answer is true.
    bool preferFlatSpelling (int pitchClass, std::uint16_t mask) noexcept
    {
        const int pc = reducePitchClass (pitchClass);
        if (!isBlack[(size_t)pc])
            return false;
        std::uint16_t m = (std::uint16_t) (mask & 0xFFF);
        // An empty mask is judged as a major scale.
        if (m == 0)
            m = kMajorScaleMask;
        if (countBits12 (m) != 7)
            m = fallbackMask (m);

        std::array<int, 12> l;
        std::array<int, 12> a{};
        l.fill (-1);
        // Here the letters and accidentals are scratch space; just the two totals are used.
        const int sharpFit = fitSevenNoteScale (pc, letterBelow[(size_t)pc], m, l, a);
        l.fill (-1);
        a.fill (0);
        const int flatFit = fitSevenNoteScale (pc, (letterBelow[(size_t)pc] + 1) % 7, m, l, a);
        // If one spelling cannot be fitted the other wins, and if neither can the answer is sharp.
        if (sharpFit < 0)
            return flatFit >= 0;
        if (flatFit < 0)
            return false;
        // A tie stays sharp: pitch class 6 in major costs 6 accidentals as F sharp and 6 as G
        // flat.
        return flatFit < sharpFit;
    }

    // Numbers with no name and numbers outside 0..127 both get the generic form, so 3 gives "CC3"
    // and 128 gives "CC128".
    juce::String getCCName (int number)
    {
        // The position in the table is the controller number. The null entries hold the places of
        // unnamed controllers; inserting or removing one would shift the names after it.
        static const char* const names[128] = {"Bank Select",
                                               "Modulation Wheel",
                                               "Breath Controller",
                                               nullptr,
                                               "Foot Pedal",
                                               "Portamento Time",
                                               "Data Entry",
                                               "Volume",
                                               "Balance",
                                               nullptr,
                                               "Pan Position",
                                               "Expression",
                                               "Effect Control 1",
                                               "Effect Control 2",
                                               nullptr,
                                               nullptr,
                                               "Gen Purpose 1",
                                               "Gen Purpose 2",
                                               "Gen Purpose 3",
                                               "Gen Purpose 4",
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               "Bank Select LSB",
                                               "Mod Wheel LSB",
                                               "Breath LSB",
                                               nullptr,
                                               "Foot Pedal LSB",
                                               "Portamento LSB",
                                               "Data Entry LSB",
                                               "Volume LSB",
                                               "Balance LSB",
                                               nullptr,
                                               "Pan LSB",
                                               "Expression LSB",
                                               "Effect 1 LSB",
                                               "Effect 2 LSB",
                                               nullptr,
                                               nullptr,
                                               "GP 1 LSB",
                                               "GP 2 LSB",
                                               "GP 3 LSB",
                                               "GP 4 LSB",
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               "Sustain Pedal",
                                               "Portamento On/Off",
                                               "Sostenuto",
                                               "Soft Pedal",
                                               "Legato Footswitch",
                                               "Hold 2",
                                               "Sound Variation",
                                               "Resonance",
                                               "Release Time",
                                               "Attack Time",
                                               "Brightness",
                                               "Decay Time",
                                               "Vibrato Rate",
                                               "Vibrato Depth",
                                               "Vibrato Delay",
                                               "Sound Ctrl 10",
                                               "GP 5",
                                               "GP 6",
                                               "GP 7",
                                               "GP 8",
                                               "Portamento Ctrl",
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               "Reverb Depth",
                                               "Tremolo Depth",
                                               "Chorus Depth",
                                               "Detune Depth",
                                               "Phaser Depth",
                                               "Data Increment",
                                               "Data Decrement",
                                               "NRPN LSB",
                                               "NRPN MSB",
                                               "RPN LSB",
                                               "RPN MSB",
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               "All Sound Off",
                                               "Reset All Ctrl",
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr};
        // The range tests come first, so the table is not read with an index outside it.
        if (number >= 0 && number < 128 && names[number] != nullptr)
            return names[number];
        return "CC" + juce::String (number);
    }

    //==============================================================================================
} // namespace quillotone
