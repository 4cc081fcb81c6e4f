// The built-in chord tables checked against an outside dictionary: the npm package
// @tonaljs/chord-type (MIT), pinned to one version and installed without running any install
// script, is read by Node.js and its interval lists written as JSON; every built-in row with a
// counterpart there must agree semitone for semitone. Skipped when npm or the registry is not there.

#include "pianoroll/chords/ChordTables.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <map>

using namespace quillotone;

namespace
{
constexpr const char* package = "@tonaljs/chord-type@5.2.0";

// Runs a program under a time limit; its exit code (-1 when it could not start) and its output.
int run (const juce::StringArray& args, juce::String& output, int limitSeconds)
{
    juce::StringArray limited { "timeout", juce::String (limitSeconds) };
    limited.addArray (args);
    juce::ChildProcess child;
    if (!child.start (limited, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return -1;
    output = child.readAllProcessOutput();
    child.waitForProcessToFinish (5000);
    return (int) child.getExitCode();
}

bool onPath (const char* program)
{
    juce::String out;
    return run ({ "sh", "-c", juce::String ("command -v ") + program }, out, 10) == 0;
}

// The package's own entry points name files it does not ship; its CommonJS builds are loaded
// directly instead.
constexpr const char* dumpScript = R"js(
const Module = require ("module"), path = require ("path"), fs = require ("fs");
const root = process.argv[2];
const resolve = Module._resolveFilename;
Module._resolveFilename = function (request, ...rest) {
    if (request.startsWith ("@tonaljs/")) {
        const dist = path.join (root, "node_modules", request, "dist");
        request = fs.existsSync (path.join (dist, "index.cjs")) ? path.join (dist, "index.cjs") : path.join (dist, "index.js");
    }
    return resolve.call (this, request, ...rest);
};
const m = require ("@tonaljs/chord-type");
const out = (m.all || m.entries) ().map (c => ({ name: c.name, aliases: c.aliases, intervals: c.intervals }));
fs.writeFileSync (process.argv[3], JSON.stringify (out));
)js";

// "3M", "9A", "7d", "11P": number, then quality (P perfect, M major, m minor, A augmented, d
// diminished, repeated for doubly so); -1000 for a text that is not an interval.
int semitonesOf (const juce::String& interval)
{
    const int number = interval.getIntValue();
    const auto quality = interval.trimCharactersAtStart ("-0123456789");
    if (number < 1 || quality.isEmpty())
        return -1000;
    static const int major[7] = { 0, 2, 4, 5, 7, 9, 11 };
    const int simple = (number - 1) % 7;
    const bool perfectKind = simple == 0 || simple == 3 || simple == 4;
    int s = major[simple] + 12 * ((number - 1) / 7);
    int diminished = 0;
    for (const auto c : quality)
    {
        if (c == 'A')
            ++s;
        else if (c == 'd')
            ++diminished;
        else if (c == 'm' && !perfectKind)
            --s;
        else if (!(c == 'P' && perfectKind) && !(c == 'M' && !perfectKind))
            return -1000;
    }
    // A diminished third or seventh lies a semitone below the minor one.
    if (diminished > 0)
        s -= perfectKind ? diminished : diminished + 1;
    return s;
}
} // namespace

TEST (ChordTablesOutside, IntervalReadingOfTheDictionary)
{
    struct Row
    {
        const char* text;
        int semitones;
    };
    for (const auto& r : { Row { "1P", 0 }, Row { "3M", 4 }, Row { "3m", 3 }, Row { "5d", 6 }, Row { "5A", 8 }, Row { "7d", 9 },
                           Row { "9A", 15 }, Row { "10m", 15 }, Row { "11P", 17 }, Row { "13M", 21 }, Row { "x", -1000 } })
        EXPECT_EQ (semitonesOf (r.text), r.semitones) << r.text;
}

TEST (ChordTablesOutside, BuiltInRowsAgreeWithTonal)
{
    if (!onPath ("npm") || !onPath ("node"))
        GTEST_SKIP() << "npm or node is not available: the outside chord dictionary is not checked";
    const juce::File folder (testenv::makeTempSubfolder ("tonal").string());
    juce::String log;
    const int installed = run ({ "npm", "install", "--ignore-scripts", "--no-audit", "--no-fund", "--no-save", "--prefix",
                                 folder.getFullPathName(), package },
                               log, 240);
    if (installed != 0)
        GTEST_SKIP() << "npm could not install " << package << " (exit " << installed << "): " << log;

    const auto script = folder.getChildFile ("dump.js");
    const auto json = folder.getChildFile ("chord-types.json");
    ASSERT_TRUE (script.replaceWithText (dumpScript));
    ASSERT_EQ (run ({ "node", script.getFullPathName(), folder.getFullPathName(), json.getFullPathName() }, log, 60), 0) << log;
    const auto parsed = juce::JSON::parse (json);
    ASSERT_TRUE (parsed.isArray()) << json.loadFileAsString();

    // Alias -> semitones of every dictionary entry.
    std::map<juce::String, std::vector<int>> byAlias;
    for (const auto& entry : *parsed.getArray())
    {
        std::vector<int> semitones;
        for (const auto& i : *entry["intervals"].getArray())
            semitones.push_back (semitonesOf (i.toString()));
        for (const auto& alias : *entry["aliases"].getArray())
            byAlias[alias.toString()] = semitones;
    }
    ASSERT_GT (byAlias.size(), 50u);

    // Our rows and their names there; rows without a counterpart (Octave, Add11, the Special
    // voicings) are not in this table.
    const std::map<juce::String, juce::String> counterparts {
        { "Power", "5" },     { "Major", "M" },   { "Minor", "m" },     { "Dim", "dim" },       { "Aug", "aug" },
        { "Sus2", "sus2" },   { "Sus4", "sus4" }, { "Dom7", "7" },      { "Maj7", "maj7" },     { "Min7", "m7" },
        { "m7b5", "m7b5" },   { "Dim7", "dim7" }, { "MinMaj7", "mMaj7" }, { "Aug7", "7#5" },    { "Maj6", "6" },
        { "Min6", "m6" },     { "Add9", "add9" }, { "Maj9", "maj9" },   { "Min9", "m9" },       { "Dom9", "9" },
        { "7#9", "7#9" },     { "Maj11", "maj11" }, { "Min11", "m11" }, { "Dom13", "13" },      { "Min13", "m13" },
    };
    const ChordSelection selection;
    int compared = 0;
    for (int family = 1; family <= 5; ++family)
        for (const auto& chord : chordFamilyChords (selection, family))
        {
            const auto named = counterparts.find (chord.name);
            if (named == counterparts.end())
                continue;
            const auto there = byAlias.find (named->second);
            ASSERT_NE (there, byAlias.end()) << chord.name << " as " << named->second;
            EXPECT_EQ (chord.intervals, there->second) << chord.name << " as " << named->second;
            ++compared;
        }
    EXPECT_EQ (compared, (int) counterparts.size()) << "every named row was found in the tables";
}
