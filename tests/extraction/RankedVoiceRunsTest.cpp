// A run note of a voice whose held notes sound a low organ key's three ranks, read at the top rank
// (its key's own rank faint, the lowest loud), takes its key; the same run note in a voice whose
// held notes are plain tones, or with too few such held notes, keeps its read, as does a run note
// read at its key. A bright stop's run key, its own rank's third and its octave's sounding loud,
// takes its key too, among held notes of either stop; a plain tone's run note read two octaves up,
// its lowest partial's third sounding, keeps its read.

#include "JobOnSamples.h"
#include "SyntheticAudio.h"
#include "extraction/RankedVoiceRuns.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = 48000.0, kTempo = 120.0, kFirst = 0.3, kHeldSec = 0.4, kRunSec = 0.09;

    // Partials over the lowest rank, a key's 16-foot one: the key's own 8-foot rank, its 4-foot
    // octave (the strongest), a trace of the key's third and the octave's upper partials.
    const std::vector<std::pair<int, double>> kHeldRanks{{2, 0.9}, {4, 3.0}, {6, 0.15}, {8, 0.4}, {16, 0.9}};
    // A bright stop's held key: the same ranks, the key's own third and its octave's third loud.
    const std::vector<std::pair<int, double>> kBrightHeldRanks{{2, 0.9}, {4, 3.0},  {6, 0.9},
                                                               {8, 0.4}, {12, 1.0}, {16, 0.9}};
    // A soft run key's: its own rank some 19 dB under the octave, the lowest some 7 dB under it.
    const std::vector<std::pair<int, double>> kRunRanks{{2, 0.25}, {4, 2.2}, {6, 0.09}, {8, 0.33}, {16, 0.67}};
    // A bright stop's run key: the same ranks, its own rank's third and its octave's third loud.
    const std::vector<std::pair<int, double>> kBrightRunRanks{{2, 0.25}, {4, 2.2},  {6, 0.9},
                                                              {8, 0.33}, {12, 0.8}, {16, 0.67}};
    // A plain tone two octaves under the read: its own second, third and fourth harmonics.
    const std::vector<std::pair<int, double>> kPlainRunTone{{2, 0.8}, {3, 0.7}, {4, 1.2}, {5, 0.3}, {6, 0.2}};

    struct Line
    {
        std::vector<float> samples;
        std::vector<ExtractedNote> notes;
        std::vector<size_t> runNotes;
    };

    // Held keys, then run keys, back to back: the held ones read at their keys, sounding
    // heldPartials over the key's lowest rank or (without heldRanks) a plain tone; the run ones
    // sounding runPartials over it, read at runRead semitones over their keys.
    Line lineOf (const std::vector<int>& heldKeys, bool heldRanks,
                 const std::vector<std::pair<int, double>>& heldPartials, const std::vector<int>& runKeys,
                 const std::vector<std::pair<int, double>>& runPartials, int runRead)
    {
        Line line;
        std::vector<synth::Tone> tones;
        double t = kFirst;
        for (int key : heldKeys)
        {
            tones.push_back (heldRanks ? synth::toneOf (key - 12, t, kHeldSec, 0.1, 0.01,
                                                        synth::sparseHarmonics (heldPartials))
                                       : synth::toneOf (key, t, kHeldSec, 0.3, 0.01, {0.5, 0.3, 0.2}));
            line.notes.push_back (jobtest::noteAt (key, t, t + kHeldSec));
            t += kHeldSec;
        }
        for (int key : runKeys)
        {
            tones.push_back (synth::toneOf (key - 12, t, kRunSec, 0.15, 0.005, synth::sparseHarmonics (runPartials)));
            line.runNotes.push_back (line.notes.size());
            line.notes.push_back (jobtest::noteAt (key + runRead, t, t + kRunSec));
            t += kRunSec;
        }
        line.samples = synth::render (tones, t + 0.3, kRate, 1e-4);
        return line;
    }
} // namespace

TEST (RankedVoiceRuns, ARunNoteReadAtItsOctaveRankTakesItsKeyWhereTheHeldNotesSoundRanks)
{
    const std::vector<int> runKeys{48, 50, 52, 53, 55};
    struct Case
    {
        const char* what;
        std::vector<int> heldKeys;
        bool heldRanks;
        const std::vector<std::pair<int, double>>& heldPartials;
        const std::vector<std::pair<int, double>>& runPartials;
        int runRead, expectedOverKey;
    };
    const Case cases[] = {
        {"held notes sounding ranks", {48, 52, 50, 55}, true, kHeldRanks, kRunRanks, 12, 0},
        {"held notes of plain tones", {48, 52, 50, 55}, false, kHeldRanks, kRunRanks, 12, 12},
        {"too few held notes sounding ranks", {48, 52}, true, kHeldRanks, kRunRanks, 12, 12},
        {"run notes read at their keys", {48, 52, 50, 55}, true, kHeldRanks, kRunRanks, 0, 0},
        {"bright run keys, held notes sounding ranks", {48, 52, 50, 55}, true, kHeldRanks, kBrightRunRanks, 12, 0},
        {"bright run keys, held notes of plain tones", {48, 52, 50, 55}, false, kHeldRanks, kBrightRunRanks, 12, 12},
        {"bright run keys read at their keys", {48, 52, 50, 55}, true, kHeldRanks, kBrightRunRanks, 0, 0},
        {"bright held and run keys", {48, 52, 50, 55}, true, kBrightHeldRanks, kBrightRunRanks, 12, 0},
        {"plain run tones read two octaves up", {48, 52, 50, 55}, true, kHeldRanks, kPlainRunTone, 12, 12},
    };
    for (const auto& c : cases)
    {
        auto line = lineOf (c.heldKeys, c.heldRanks, c.heldPartials, runKeys, c.runPartials, c.runRead);
        const auto before = line.notes;
        lowerRunNotesOfARankedVoiceToTheirKey (line.notes, line.samples.data(), (int64_t)line.samples.size(), kRate,
                                               kTempo, 0.0);
        ASSERT_EQ (line.notes.size(), before.size()) << c.what;
        for (size_t i = 0; i < c.heldKeys.size(); ++i)
            EXPECT_EQ (line.notes[i].midiNote, c.heldKeys[i]) << c.what << ", held note " << i;
        for (size_t r = 0; r < runKeys.size(); ++r)
        {
            const auto& note = line.notes[line.runNotes[r]];
            EXPECT_EQ (note.midiNote, runKeys[r] + c.expectedOverKey) << c.what << ", run note " << r;
            EXPECT_NEAR (note.startBeat, before[line.runNotes[r]].startBeat, 1e-9) << c.what;
            EXPECT_NEAR (note.lengthBeats, before[line.runNotes[r]].lengthBeats, 1e-9) << c.what;
        }
    }
}
