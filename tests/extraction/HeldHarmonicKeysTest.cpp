// A short low run note read at a stray partial five to eleven semitones under its key, in a voice
// whose held notes sound a leading fundamental with a strong second harmonic, takes the key that
// sounds both; in a voice whose held notes sound their first three harmonics at the top, one whose
// stray partial sounds its own octave takes the key that sounds all three; the same note read
// right, one in a voice whose held notes' fundamental lies under their upper harmonics or that
// holds a single note, a pure low tone, a note well above middle C, a longer note and one read a
// third under stay as read. The held notes never move.

#include "JobOnSamples.h"
#include "SyntheticAudio.h"
#include "extraction/HeldHarmonicKeys.h"

#include <gtest/gtest.h>

using namespace quillotone::extract;
using namespace jobtest;

namespace
{
    constexpr double kHeldKeysRate = 48000.0;
    constexpr double kHeldKeysTakeSec = 2.2;

    // The voice's held notes: a plucked low string whose second harmonic sounds about 1 dB under
    // its fundamental, or a bowed or organ-like tone whose fundamental lies 8 dB under its second.
    // A slapped bass's held notes sound their second and third harmonics within 1 dB (full).
    std::vector<synth::Tone> heldVoice (bool leadingFundamental, int count = 2, bool full = false)
    {
        std::vector<synth::Tone> tones;
        const std::vector<double> harmonics = full                 ? std::vector<double> {0.95, 0.9}
                                              : leadingFundamental ? std::vector<double> {0.9, 0.4}
                                                                   : std::vector<double> {2.5, 2.0};
        for (int i = 0; i < count; ++i)
        {
            auto t = synth::toneOf (40.0 + 3.0 * i, 0.8 * i, 0.7, leadingFundamental ? 0.5 : 0.2, 0.003, harmonics);
            t.decaySec = 0.8;
            tones.push_back (t);
        }
        return tones;
    }
    // A short run note of the same string and, louder over its short span, a partial of no
    // harmonic of the key strayDown semitones under it (strayDown 0: the string alone, pure: the
    // stray partial alone).
    // strayOctave: the stray partial's own octave sounds 10 dB under it.
    std::vector<synth::Tone> runNote (double key, double strayDown, double from, double to, bool pure = false,
                                      bool strayOctave = false, bool full = false)
    {
        auto string = synth::toneOf (key, from, to - from, 0.3, 0.003,
                                     full ? std::vector<double> {0.95, 0.9} : std::vector<double> {0.9, 0.4});
        auto stray = synth::toneOf (key - strayDown, from, to - from, 0.6, 0.003,
                                    strayOctave ? std::vector<double> {0.32} : std::vector<double> {});
        string.decaySec = stray.decaySec = 0.12;
        if (pure)
            return {stray};
        if (strayDown == 0.0)
            return {string};
        return {string, stray};
    }
    std::vector<synth::Tone> joined (std::vector<synth::Tone> a, const std::vector<synth::Tone>& b)
    {
        a.insert (a.end(), b.begin(), b.end());
        return a;
    }

    struct HeldKeysCase
    {
        const char* what;
        std::vector<synth::Tone> sound;
        int heldCount;
        ExtractedNote read;
        int expectedKey;
    };
    template <size_t N>
    void expectHeldKeys (const HeldKeysCase (&cases)[N])
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            const auto samples = synth::render (c.sound, kHeldKeysTakeSec, kHeldKeysRate);
            std::vector<ExtractedNote> notes;
            for (int i = 0; i < c.heldCount; ++i)
                notes.push_back (noteAt (40 + 3 * i, 0.8 * i, 0.8 * i + 0.7));
            notes.push_back (c.read);
            const auto before = notes;
            keyShortLowNotesByTheHarmonicsTheirVoiceHolds (notes, samples.data(), (int64_t)samples.size(),
                                                           kHeldKeysRate, 120.0, 0.0);
            ASSERT_EQ (notes.size(), before.size()) << describe (notes);
            for (int i = 0; i < c.heldCount; ++i)
                EXPECT_EQ (notes[(size_t)i].midiNote, before[(size_t)i].midiNote) << describe (notes);
            EXPECT_EQ (notes.back().midiNote, c.expectedKey) << describe (notes);
            EXPECT_NEAR (startSec (notes.back()), startSec (c.read), 1e-9);
            EXPECT_NEAR (endSec (notes.back()), endSec (c.read), 1e-9);
        }
    }
} // namespace

TEST (HeldHarmonicKeys, AShortLowNoteReadAtAStrayPartialTakesTheKeyItsVoiceSounds)
{
    const auto plucked = heldVoice (true);
    const HeldKeysCase cases[] = {
        {"a run note read a fifth under", joined (plucked, runNote (45, 7, 1.7, 1.85)), 2, noteAt (38, 1.7, 1.85), 45},
        {"a run note read a major sixth under", joined (plucked, runNote (47, 9, 1.7, 1.85)), 2,
         noteAt (38, 1.7, 1.85), 47},
        {"a run note read a fourth under", joined (plucked, runNote (46, 5, 1.7, 1.8)), 2, noteAt (41, 1.7, 1.8), 46},
        {"the same note read at its key", joined (plucked, runNote (45, 7, 1.7, 1.85)), 2, noteAt (45, 1.7, 1.85), 45},
        {"a note of the string alone", joined (plucked, runNote (45, 0, 1.7, 1.85)), 2, noteAt (45, 1.7, 1.85), 45},
        {"a pure low tone", joined (plucked, runNote (45, 7, 1.7, 1.85, true)), 2, noteAt (38, 1.7, 1.85), 38},
        {"a note read a third under", joined (plucked, runNote (45, 4, 1.7, 1.85)), 2, noteAt (41, 1.7, 1.85), 41},
        {"a note well above middle C", joined (plucked, runNote (72, 7, 1.7, 1.85)), 2, noteAt (65, 1.7, 1.85), 65},
        {"a longer note", joined (plucked, runNote (45, 7, 1.7, 2.1)), 2, noteAt (38, 1.7, 2.1), 38},
    };
    expectHeldKeys (cases);
}

TEST (HeldHarmonicKeys, OnlyAVoiceWhoseHeldNotesLeadWithTheirFundamentalMovesItsNotes)
{
    const auto stray = runNote (45, 7, 1.7, 1.85);
    const HeldKeysCase cases[] = {
        {"held notes leading with their fundamental", joined (heldVoice (true), stray), 2, noteAt (38, 1.7, 1.85), 45},
        {"held notes whose fundamental lies under their second harmonic", joined (heldVoice (false), stray), 2,
         noteAt (38, 1.7, 1.85), 38},
        {"a single held note", joined (heldVoice (true, 1), stray), 1, noteAt (38, 1.7, 1.85), 38},
        {"no held note", stray, 0, noteAt (38, 1.7, 1.85), 38},
    };
    expectHeldKeys (cases);
}

TEST (HeldHarmonicKeys, AVoiceWhoseHeldNotesSoundThreeHarmonicsMovesAReadThatLacksThem)
{
    const auto full = heldVoice (true, 2, true);
    const auto plucked = heldVoice (true);
    const auto strayWithOctave = runNote (45, 9, 1.7, 1.85, false, true, true);
    const HeldKeysCase cases[] = {
        {"a stray partial a sixth under sounding its octave, in the full voice", joined (full, strayWithOctave), 2,
         noteAt (36, 1.7, 1.85), 45},
        {"the same note read at its key", joined (full, strayWithOctave), 2, noteAt (45, 1.7, 1.85), 45},
        {"a note of the string alone", joined (full, runNote (45, 0, 1.7, 1.85, false, false, true)), 2,
         noteAt (45, 1.7, 1.85), 45},
        {"a pure stray partial with its octave", joined (full, runNote (45, 9, 1.7, 1.85, true, true, true)), 2,
         noteAt (36, 1.7, 1.85), 36},
        {"the same note in a voice whose held notes' third harmonic is faint", joined (plucked, strayWithOctave), 2,
         noteAt (36, 1.7, 1.85), 36},
    };
    expectHeldKeys (cases);
}
