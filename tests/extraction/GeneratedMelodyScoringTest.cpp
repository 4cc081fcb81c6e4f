// Extraction scored on melodies no threshold was chosen on: a seeded generator writes lines for
// every melodic family of General MIDI (steps and leaps, repeated notes, rests, held notes of two
// to four seconds, runs of eight to twelve notes a second, C2 to C6), FluidSynth renders them and
// mir_eval scores the notes the extraction job finds. Odd seeds (and a few tune-only ones for
// voices the families' turns leave out of that half) are the "tune" half the thresholds were chosen
// on (scripts/compare-extraction --set tune shows them); this test renders and asserts only on the
// even, held-out seeds, and on a second held-out set played with a player's dynamics.

#include "extraction/scoring/WavToNotes.h"
#include "support/ScoringTools.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <iostream>
#include <thread>
#include <vector>

namespace
{
    constexpr const char* kTimidity = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    // A second General MIDI font, when Debian's fluid-soundfont-gm is installed: voices the
    // thresholds never heard.
    constexpr const char* kFluidR3 = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
    // Files extracted at once (the machine running the tests may be shared).
    constexpr int kExtractingAtOnce = 4;

    juce::String script (const juce::StringArray& args)
    {
        juce::ChildProcess p;
        juce::StringArray all{testenv::systemPython, QUILLOTONE_GENERATED_SCRIPT};
        all.addArray (args);
        if (!p.start (all))
            return {};
        const auto out = p.readAllProcessOutput();
        return p.getExitCode() == 0 ? out : juce::String();
    }

    // Whether some ten notes of the reference follow each other at ten or more a second.
    bool hasRunOfTenASecond (const juce::File& ref)
    {
        std::vector<double> onsets;
        for (const auto& line : juce::StringArray::fromLines (ref.loadFileAsString()))
            if (line.isNotEmpty())
                onsets.push_back (line.upToFirstOccurrenceOf (" ", false, false).getDoubleValue());
        for (size_t i = 0; i + 9 < onsets.size(); ++i)
            if (onsets[i + 9] - onsets[i] <= 9 * 0.1 + 1e-6)
                return true;
        return false;
    }

    // What the job must reach on the held-out melodies of one font.
    struct Floors
    {
        double noteF;   // mean onset+pitch F
        double offsetF; // mean F with note ends
        int wellFound;  // melodies at onset+pitch F 0.9 or more
    };

    // Renders a held-out set ("heldout", or "softheldout": the same kinds of line played from
    // pianissimo to fortissimo) with a font, extracts it and checks the scores.
    void scoreHeldOut (const char* set, const char* soundFont, const char* folderName, const Floors& floors)
    {
        const bool evenSet = juce::String (set) == "heldout";
        const juce::File folder (testenv::makeTempSubfolder (folderName).string());
        ASSERT_TRUE (script ({"render", folder.getFullPathName(), set, soundFont}).isNotEmpty());
        const auto wavs = folder.findChildFiles (juce::File::findFiles, false, "gen_*.wav");
        ASSERT_GE (wavs.size(), 30);
        // A few files at once, one analysis thread each: quicker than one file at a time on
        // several threads, whose frames are split too finely to pay.
        std::vector<juce::String> errors ((size_t)wavs.size());
        std::atomic<int> next{0};
        auto worker = [&]
        {
            for (int k; (k = next.fetch_add (1)) < wavs.size();)
                errors[(size_t)k] = scoring::extractWavToNotes (wavs[k], wavs[k].withFileExtension ("est"), 1);
        };
        std::vector<std::thread> pool;
        for (int t = 0; t < kExtractingAtOnce; ++t)
            pool.emplace_back (worker);
        for (auto& t : pool)
            t.join();
        for (int k = 0; k < wavs.size(); ++k)
            ASSERT_EQ (errors[(size_t)k], juce::String()) << wavs[k].getFileName();

        const auto json = juce::JSON::parse (script ({"score", folder.getFullPathName()}));
        ASSERT_TRUE (json.isObject()) << "scoring failed";
        const auto* melodies = json["melodies"].getArray();
        ASSERT_NE (melodies, nullptr);
        // Every melody here must sound in the font: the script leaves silent ones out of the means.
        const auto* unscorable = json["unscorable"].getArray();
        ASSERT_NE (unscorable, nullptr);
        EXPECT_EQ (unscorable->size(), 0) << juce::JSON::toString (json["unscorable"], true);
        bool voice = false, run = false;
        int wellFound = 0;
        for (const auto& m : *melodies)
        {
            const int program = m["program"];
            const double noteF = m["noteF"];
            char line[200];
            const auto* corrections = m["corrections"].getArray();
            std::snprintf (line, sizeof line,
                           "seed %2d program %3d %-21s onset F %.3f note F %.3f with ends %.3f notes %3d/%3d"
                           " (keys as played: %.3f, %.3f; %d corrected)",
                           (int)m["seed"], program, m["family"].toString().toRawUTF8(), (double)m["onsetF"], noteF,
                           (double)m["offsetF"], (int)m["found"], (int)m["reference"], (double)m["raw"]["noteF"],
                           (double)m["raw"]["offsetF"], corrections != nullptr ? corrections->size() : 0);
            std::cout << line << '\n';
            wellFound += noteF >= 0.9 ? 1 : 0;
            voice = voice || (program >= 52 && program <= 54);
            run = run || hasRunOfTenASecond (folder.getChildFile (m["name"].toString() + ".ref"));
        }
        if (evenSet)
        {
            EXPECT_TRUE (voice) << "the held-out set holds no sung or voice melody";
            EXPECT_TRUE (run) << "the held-out set holds no run of ten notes a second";
        }

        const double noteF = json["noteF"], offsetF = json["offsetF"], onsetF = json["onsetF"];
        const double error = json["medianOnsetError"];
        std::cout << set << " (" << soundFont << "): mean onset F " << onsetF << ", onset+pitch F " << noteF
                  << ", with ends " << offsetF << ", median onset error " << error * 1000.0 << " ms, notes "
                  << (int)json["found"] << "/" << (int)json["reference"] << '\n';
        std::cout << wellFound << " of " << melodies->size() << " melodies at onset+pitch F 0.9 or more\n";
        std::cout << "against the keys as played (" << (int)json["corrected"] << " notes differ): onset+pitch F "
                  << (double)json["raw"]["noteF"] << ", with ends " << (double)json["raw"]["offsetF"] << '\n';
        // Floors just under what the job reaches on these melodies today, so that a change that
        // loses ground on lines it was never tuned on shows here. Slow attacks (pads, bowed and sung
        // ensembles), bells and bars whose partials are not harmonic, and runs on voices whose
        // attack is slower than a run's notes are what keeps them low. The reference is what the
        // font sounds, measured by the script on each key rendered alone: TimGM6mb's whistle (78)
        // sounds some nine semitones below its keys and is silent from G5 up, and both fonts'
        // percussive organ (17) sounds an octave below, its lowest partial the strongest; TimGM6mb's
        // fifths lead (86) layers each key over the fourth under it, and is scored at its keys; its
        // guitar harmonics (31) sound two octaves over their keys, and its accordion's (21) top
        // keys over half a semitone flat.
        EXPECT_GE (noteF, floors.noteF);
        EXPECT_GE (offsetF, floors.offsetF);
        EXPECT_GE (wellFound, floors.wellFound);
        EXPECT_LE (error, 0.010);
        EXPECT_LE (std::abs ((double)json["medianOnsetLag"]), 0.010);
    }
} // namespace

// The reference scores what the font sounds: each key is rendered alone and read by a harmonic sieve
// in the script. A table of voices whose sound is known from their partials: sounding at the key,
// an octave below it (the strongest partial is the lowest), nine semitones below, silent, struck
// bars whose partials name no pitch, a patch layering the key over the fourth under it, whose
// common root two octaves down does not sound (in both the key stands), a guitar harmonic two
// octaves up whose open string's root sounds only in faint partials, and a timpani, whose key and
// the fifth over it name the octave under the key.
TEST (GeneratedMelodyScoring, TheReferenceMeasuresThePitchEachKeySounds)
{
    if (!testenv::scoringToolsPresent() || !juce::File (kTimidity).existsAsFile())
        GTEST_SKIP() << "needs python3-numpy, fluidsynth and timgm6mb-soundfont (scripts/install-deps)";
    struct Row
    {
        int program, key;
        bool silent, named;
        double semitones; // below or above the key, when a pitch is named
    };
    const Row rows[] = {
        {0, 60, false, true, 0.0},    // piano
        {71, 50, false, true, 0.0},   // clarinet, low
        {17, 69, false, true, -12.0}, // percussive organ
        {78, 70, false, true, -8.9},  // whistle
        {78, 81, true, false, 0.0},   // whistle above its samples
        {9, 62, false, false, 0.0},   // glockenspiel
        {86, 60, false, false, 0.0},  // fifths lead
        {31, 66, false, true, 24.0},  // guitar harmonics, upper samples
        {47, 52, false, true, -12.0}, // timpani
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.program) + " key " + juce::String (row.key));
        const auto json = juce::JSON::parse (script ({"sounding", kTimidity, juce::String (row.program), juce::String (row.key)}));
        ASSERT_TRUE (json.isObject());
        EXPECT_EQ ((bool)json["silent"], row.silent);
        EXPECT_EQ (!json["sounds"].isVoid(), row.named);
        if (row.named)
        {
            EXPECT_NEAR ((double)json["sounds"] - row.key, row.semitones, 0.5);
        }
    }
}

// A set's melodies of one program are scored where its keys agree to sound, and each key at its own
// tuning within a semitone of that: TimGM6mb's accordion sounds its top keys over half a semitone
// flat and its middle ones in tune, and a line over both is scored at each; the percussive organ
// stays an octave under its keys.
TEST (GeneratedMelodyScoring, EachKeyIsScoredAtItsOwnTuningWhereItsProgramsKeysPlaceIt)
{
    if (!testenv::scoringToolsPresent() || !juce::File (kTimidity).existsAsFile())
        GTEST_SKIP() << "needs python3-numpy, fluidsynth and timgm6mb-soundfont (scripts/install-deps)";
    struct Row
    {
        int program;
        std::vector<int> keys;
        int key;
        double semitones, within; // where the key is scored, from the key
    };
    const Row rows[] = {
        {21, {60, 62, 64, 73, 76, 78, 80}, 60, -0.08, 0.2},
        {21, {60, 62, 64, 73, 76, 78, 80}, 78, -0.58, 0.1},
        {17, {60, 64, 69}, 64, -12.0, 0.3},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.program) + " key " + juce::String (row.key));
        juce::StringArray args{"reference", kTimidity, juce::String (row.program)};
        for (const int key : row.keys)
            args.add (juce::String (key));
        const auto json = juce::JSON::parse (script (args));
        ASSERT_TRUE (json.isObject());
        const auto scored = json["scored"][juce::Identifier (juce::String (row.key))];
        ASSERT_FALSE (scored.isVoid());
        EXPECT_NEAR ((double)scored - row.key, row.semitones, row.within);
    }
}

// The tune half's misses by kind, for choosing onset and split rules: a melody written so that each
// kind of miss and of left-over note happens once, beside notes found right.
TEST (GeneratedMelodyScoring, MissesAndLeftOverNotesAreToldByKind)
{
    if (!testenv::scoringToolsPresent())
        GTEST_SKIP() << "needs python3-mir-eval (scripts/install-deps)";
    const juce::File folder (testenv::makeTempSubfolder ("generated-misses").string());
    folder.getChildFile ("index.json")
        .replaceWithText (R"({"set": "tune", "melodies": [{"name": "gen_1", "seed": 1, "program": 52, "family": "ensemble"}]})");
    // Reference and found notes as "onset offset midi": found right, at its onset at another
    // pitch, 100 ms late, 100 ms early, a repeat merged into the note before, a note under one of
    // another pitch, nothing found, a held note split, a note inside another, a note in a rest.
    folder.getChildFile ("gen_1.ref")
        .replaceWithText ("0.0 0.5 60\n1.0 1.5 62\n2.0 2.5 65\n3.0 3.5 67\n4.0 4.3 69\n4.35 4.7 69\n"
                          "5.0 5.3 71\n5.3 5.6 72\n6.0 6.5 74\n7.0 8.0 76\n9.0 10.0 50\n");
    folder.getChildFile ("gen_1.est")
        .replaceWithText ("0.0 0.5 60\n1.0 1.5 64\n2.1 2.5 65\n2.9 3.5 67\n4.0 4.7 69\n5.0 5.6 71\n"
                          "7.0 7.5 76\n7.5 8.0 76\n9.0 10.0 50\n9.5 9.8 55\n11.0 11.3 60\n");
    const auto json = juce::JSON::parse (script ({"misses", folder.getFullPathName()}));
    ASSERT_TRUE (json.isObject());
    struct Row
    {
        const char* side;
        const char* kind;
    };
    const Row rows[] = {
        {"missed", "wrong pitch at the onset"}, {"missed", "late"},           {"missed", "early"},
        {"missed", "repeat merged"},            {"missed", "under an earlier note"}, {"missed", "nothing found"},
        {"extra", "wrong pitch at an onset"},   {"extra", "late piece"},      {"extra", "early piece"},
        {"extra", "split of a held note"},      {"extra", "inside another note"}, {"extra", "in a rest"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.side) + ": " + row.kind);
        EXPECT_EQ ((int)json["total"][row.side][row.kind], 1);
        EXPECT_EQ ((int)json["families"]["ensemble"][row.side][row.kind], 1);
    }
}

TEST (GeneratedMelodyScoring, HeldOutMelodiesOfEveryMelodicFamilyAreFoundWithTheirOnsetsAndEnds)
{
    if (!testenv::scoringToolsPresent())
        GTEST_SKIP() << "needs python3-mido, python3-mir-eval, fluidsynth and timgm6mb-soundfont (scripts/install-deps)";
    if (!juce::File (kTimidity).existsAsFile())
        GTEST_SKIP() << "needs timgm6mb-soundfont";
    {
        SCOPED_TRACE ("TimGM6mb");
        // Today: onset+pitch F 0.968, with ends 0.908, 28 of 32 at 0.9 or more, 4.9 ms (against
        // the keys as played: 0.910 and 0.855).
        scoreHeldOut ("heldout", kTimidity, "generated-timgm6mb", {0.938, 0.874, 28});
    }
    if (juce::File (kFluidR3).existsAsFile())
    {
        SCOPED_TRACE ("FluidR3_GM");
        // Today: onset+pitch F 0.924, with ends 0.829, 24 of 32 at 0.9 or more, 5.9 ms (against
        // the keys as played: 0.894 and 0.799).
        scoreHeldOut ("heldout", kFluidR3, "generated-fluidr3", {0.888, 0.787, 20});
    }
    else
        std::cout << "FluidR3_GM is not installed: the held-out set is scored with TimGM6mb only\n";
}

// Soft notes beside loud ones (velocities 20 to 127) are where level gates fitted to even playing
// drop real notes; this set is only ever scored, like the one above.
TEST (GeneratedMelodyScoring, HeldOutMelodiesPlayedFromPianissimoToFortissimoKeepTheirSoftNotes)
{
    if (!testenv::scoringToolsPresent())
        GTEST_SKIP() << "needs python3-mido, python3-mir-eval, fluidsynth and timgm6mb-soundfont (scripts/install-deps)";
    if (!juce::File (kTimidity).existsAsFile())
        GTEST_SKIP() << "needs timgm6mb-soundfont";
    {
        SCOPED_TRACE ("TimGM6mb");
        // Today: onset+pitch F 0.945, with ends 0.878, 26 of 32 at 0.9 or more, 5.3 ms.
        scoreHeldOut ("softheldout", kTimidity, "soft-timgm6mb", {0.904, 0.835, 26});
    }
    if (juce::File (kFluidR3).existsAsFile())
    {
        SCOPED_TRACE ("FluidR3_GM");
        // Today: onset+pitch F 0.869, with ends 0.782, 22 of 32 at 0.9 or more, 4.4 ms.
        scoreHeldOut ("softheldout", kFluidR3, "soft-fluidr3", {0.829, 0.741, 18});
    }
}
