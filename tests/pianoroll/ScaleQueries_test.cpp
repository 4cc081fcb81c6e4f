#include "pianoroll/core/ScaleQueries.h"
#include "model/MusicHelpers.h"
#include "pianoroll/core/PitchNames.h"
#include "pianoroll/paint/GridBody.h"
#include "pianoroll/core/RollView.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
constexpr int major = 0, pentatonicMinor = 10;

NoteData note (int id, int number, double start, double length, std::vector<PitchPoint> points = {})
{
    NoteData n;
    n.id = id;
    n.noteNumber = number;
    n.startBeat = start;
    n.lengthBeats = length;
    n.pitchPoints = std::move (points);
    return n;
}
} // namespace

TEST (ScaleQueries, TheTableAndMembership)
{
    EXPECT_STREQ (scaleEntry (0).name, "Major (Ionian)");
    EXPECT_STREQ (scaleEntry (11).shortName, "Blu");
    EXPECT_STREQ (scaleEntry (99).name, "Blues");
    int members = 0;
    for (auto f : scaleEntry (9).flags)
        members += (int) f;
    EXPECT_EQ (members, 5);
    // D dorian holds B but not B flat.
    EXPECT_TRUE (isPitchInScale (71, 2, 2));
    EXPECT_FALSE (isPitchInScale (70, 2, 2));
    EXPECT_EQ (pitchClassFromRoot (-1, 0), 11);
}

TEST (ScaleQueries, SnapToScaleTakesTheNearerThenTheHeavierDegree)
{
    // Table of plain cases.
    struct Plain { int note, root, scale, expected; };
    for (const auto& c : { Plain { 61, 0, major, 60 }, Plain { 66, 0, major, 67 }, Plain { 63, 0, major, 64 },
                           Plain { 60, 0, major, 60 }, Plain { 1, 0, pentatonicMinor, 0 }, Plain { 8, 0, pentatonicMinor, 7 } })
        EXPECT_EQ (snapNoteToScale (c.note, true, true, c.root, c.scale), c.expected) << c.note;
    // 127 (G) outside a scale with nothing above snaps down; 0 with nothing below snaps up.
    // F# major (root 6) does not hold G (127): the nearest below is F# (126).
    EXPECT_EQ (snapNoteToScale (127, true, true, 6, major), 126);
    // B major (root 11) does not hold C (0): up to C# (1).
    EXPECT_EQ (snapNoteToScale (0, true, true, 11, major), 1);
    // Highlight on with snap off, or snap on without the highlight, never moves a note.
    EXPECT_EQ (snapNoteToScale (61, true, false, 0, major), 61);
    EXPECT_EQ (snapNoteToScale (61, false, true, 0, major), 61);
}

TEST (ScaleQueries, TuningSnapFollowsTheGrid)
{
    EXPECT_FALSE (isTuningSnapActive (false, 12, true));
    EXPECT_TRUE (isTuningSnapActive (true, 12, false));
    EXPECT_TRUE (isTuningSnapActive (true, 0, false));
    EXPECT_FALSE (isTuningSnapActive (true, 19, false));
    EXPECT_TRUE (isTuningSnapActive (true, 19, true));
}

TEST (ScaleQueries, GridDivisionsAtAZoom)
{
    RollView v;
    v.width = 1000;
    v.keyColumnWidth = 46;
    const std::array<float, 5> appear { 56, 130, 220, 500, 1100 };
    const auto atPpb = [&] (float ppb) { v.zoomX = (float) v.canvasLengthBeats / ((float) (v.width - v.keyColumnWidth) / ppb); };
    atPpb (300.0f);
    EXPECT_EQ (getGridDivisions (v, -1, false, false, 1.0f, appear), 8);
    EXPECT_EQ (getGridDivisions (v, -1, false, false, 2.0f, appear), 16);
    EXPECT_EQ (getGridDivisions (v, -1, true, false, 1.0f, appear), 6);
    atPpb (13.0f);
    EXPECT_EQ (getGridDivisions (v, -1, false, false, 1.0f, appear), 0);
    atPpb (15.0f);
    EXPECT_EQ (getGridDivisions (v, -1, false, false, 1.0f, appear), 1);
    struct Fixed { int k; bool triplet, dotted; int steps; };
    for (const auto& c : { Fixed { 0, false, false, 0 }, Fixed { 1, false, false, 1 }, Fixed { 3, false, false, 4 },
                           Fixed { 3, true, false, 6 }, Fixed { 2, false, true, 4 } })
        EXPECT_EQ (getGridDivisions (v, c.k, c.triplet, c.dotted, 1.0f, appear), c.steps) << c.k;
}

TEST (ScaleQueries, BassAndOverlapAtABeat)
{
    std::vector<NoteData> notes { note (1, 64, 0.0, 2.0), note (2, 60, 1.0, 1.0), note (3, 55, 2.0, 1.0) };
    EXPECT_EQ (findBassPitchClassAt (notes, 1.5, -1, 0.0, false), 0);  // C under E
    EXPECT_EQ (findBassPitchClassAt (notes, 0.5, -1, 0.0, false), 4);  // E alone
    EXPECT_EQ (findBassPitchClassAt (notes, 2.0, -1, 0.0, false), 7);  // G starts, C and E ended
    EXPECT_EQ (findBassPitchClassAt (notes, 2.0, -1, 0.0, true), 0);   // at the end: C and E still count
    EXPECT_EQ (findBassPitchClassAt (notes, 9.0, -1, 0.0, false), 0);  // nothing sounds
    // A note bent a whole tone down counts at its bent pitch; a flat offset curve by its first point.
    std::vector<NoteData> bent { note (1, 64, 0.0, 2.0), note (2, 62, 0.0, 2.0, { { 0.0, 0.0 }, { 1.0, -4.0 } }) };
    EXPECT_EQ (findBassPitchClassAt (bent, 2.0 - 1e-6, 2, 0.0, false), 10); // 62 - 4 = 58 (A#)
    std::vector<NoteData> shifted { note (1, 64, 0.0, 2.0), note (2, 62, 0.0, 2.0, { { 0.0, 3.0 }, { 1.0, 3.0 } }) };
    EXPECT_EQ (findBassPitchClassAt (shifted, 1.0, -1, 0.0, false), 4); // 62 + 3 = 65 is above E
    EXPECT_EQ (effectiveNoteNumber (shifted[1], 0.0), 65);
    EXPECT_EQ (effectiveNoteNumber (shifted[1], 3.0), 62);
    EXPECT_EQ (effectiveNoteNumber (note (9, 50, 0, 1, { { 0.0, 0.4 } }), 0.0), 50);

    // A note starting exactly at the end does not overlap there; one ending exactly mid-note neither.
    const auto a = note (1, 60, 0.0, 1.0), b = note (2, 62, 1.0, 1.0), c = note (3, 64, 0.0, 0.5);
    EXPECT_FALSE (overlapsOtherNoteAt ({ a, b }, 1.0, a));
    EXPECT_FALSE (overlapsOtherNoteAt ({ a, c }, 0.5, a));
    EXPECT_TRUE (overlapsOtherNoteAt ({ a, c }, 0.25, a));
    EXPECT_TRUE (overlapsOtherNoteAt ({ a, note (4, 65, 0.5, 1.0) }, 1.0, a));
}

// One table serves the roll's scales and the sketch's mask: its rows are the semitones each scale
// is known by.
TEST (ScaleQueries, EveryRowIsItsScalesSemitonesAndMask)
{
    struct Row { const char* name; const char* shortName; std::vector<int> semitones; std::uint16_t mask; };
    const Row rows[] = {
        { "Major (Ionian)", "Maj", { 0, 2, 4, 5, 7, 9, 11 }, 0xAB5 }, { "Natural Minor", "Min", { 0, 2, 3, 5, 7, 8, 10 }, 0x5AD },
        { "Dorian", "Dor", { 0, 2, 3, 5, 7, 9, 10 }, 0x6AD },          { "Phrygian", "Phr", { 0, 1, 3, 5, 7, 8, 10 }, 0x5AB },
        { "Lydian", "Lyd", { 0, 2, 4, 6, 7, 9, 11 }, 0xAD5 },          { "Mixolydian", "Mix", { 0, 2, 4, 5, 7, 9, 10 }, 0x6B5 },
        { "Locrian", "Loc", { 0, 1, 3, 5, 6, 8, 10 }, 0x56B },         { "Harmonic Minor", "HMi", { 0, 2, 3, 5, 7, 8, 11 }, 0x9AD },
        { "Melodic Minor", "MMi", { 0, 2, 3, 5, 7, 9, 11 }, 0xAAD },   { "Pentatonic Maj", "PMj", { 0, 2, 4, 7, 9 }, 0x295 },
        { "Pentatonic Min", "PMn", { 0, 3, 5, 7, 10 }, 0x4A9 },        { "Blues", "Blu", { 0, 3, 5, 6, 7, 10 }, 0x4E9 },
    };
    for (int i = 0; i < 12; ++i)
    {
        const auto& row = rows[i];
        SCOPED_TRACE (row.name);
        EXPECT_STREQ (scaleEntry (i).name, row.name);
        EXPECT_STREQ (scaleEntry (i).shortName, row.shortName);
        std::vector<int> members;
        for (int k = 0; k < 12; ++k)
            if (scaleEntry (i).flags[(size_t) k] != 0)
                members.push_back (k);
        EXPECT_EQ (members, row.semitones);
        EXPECT_EQ (scaleMaskOf (i), row.mask);
        EXPECT_EQ (scaleMaskFromFlags (builtInScaleFlags (i)), row.mask) << "the sketch's mask reads the same table";
    }
}

TEST (ScaleQueries, PrintedPitchesGoToTheNearestSemitoneOfTheMask)
{
    constexpr std::uint16_t cMajor = 0xAB5;
    struct Case { bool enabled; std::uint16_t mask; int root; double pitch; int expected; };
    const Case cases[] = {
        { true, cMajor, 0, 61.5, 62 },   // rounds to 62, in the scale
        { true, cMajor, 0, 60.5, 60 },   // rounds to 61 (out); 60 and 62 are 0.5 and 1.5 away
        { true, cMajor, 0, 61.0, 60 },   // 60 and 62 both 1 away: the lower
        { true, cMajor, 0, 60.8, 60 },   // rounds to 61 (out): 60 is nearer than 62
        { true, cMajor, 0, 61.2, 62 },
        { true, cMajor, 0, 61.7, 62 },
        { true, cMajor, 2, 61.0, 61 },   // D major holds C#
        { true, cMajor, 0, -0.5, -1 },   // halves away from zero, then B below C
        { false, cMajor, 0, 61.4, 61 },  // off: rounded only
        { true, 0, 0, 61.5, 62 },        // an empty mask: rounded only
    };
    for (const auto& c : cases)
        EXPECT_EQ (snapPitchToScale (c.enabled, c.mask, c.root, c.pitch), c.expected) << c.pitch << " root " << c.root;
}

TEST (ScaleQueries, KeyNamesAndCounts)
{
    EXPECT_EQ (scaleKeyName (0, 0, false), "C major");
    EXPECT_EQ (scaleKeyName (9, 1, false), "A minor");
    EXPECT_EQ (scaleKeyName (9, 11, false), "A Blues");
    EXPECT_EQ (scaleKeyName (6, 2, false), "F# Dorian");
    EXPECT_EQ (scaleKeyName (10, 7, true), "Bb Harmonic Minor");
    EXPECT_EQ (countWithNoun (1), "1 note");
    EXPECT_EQ (countWithNoun (0), "0 notes");
    EXPECT_EQ (countWithNoun (3), "3 notes");
}

TEST (ScaleQueries, ASnappedNoteKeepsItsCurveInsideTheKeys)
{
    const auto rising = std::vector<PitchPoint> { PitchPoint { 0.0, 0.0 }, PitchPoint { 0.5, 0.5 } };
    struct Case { const char* what; NoteData n; int root, scale, expected; };
    const Case cases[] = {
        { "a tie without a curve goes down", note (1, 61, 0, 1), 0, major, 60 },
        { "a tie with a rising curve goes up", note (1, 61, 0, 1, rising), 0, major, 62 },
        { "a rise of 0.05 is no rise", note (1, 61, 0, 1, { PitchPoint { 0.0, 0.0 }, PitchPoint { 0.5, 0.05 } }), 0, major, 60 },
        { "a black key between two scale notes is a tie", note (1, 66, 0, 1), 0, major, 65 },
        { "the nearer wins", note (1, 66, 0, 1), 0, 9, 67 },      // C major pentatonic: G 1 away, E 2
        { "the nearer wins below", note (1, 65, 0, 1), 0, 9, 64 },
        // 127 (G, not in F# major) bending up 2: only 125 and below keep the curve on the keys.
        { "bent up at the top", note (1, 127, 0, 1, { PitchPoint { 0.0, 0.0 }, PitchPoint { 0.5, 2.0 } }), 6, major, 125 },
        // Bent 127 down and up over the whole range: no note number has room.
        { "no room", note (1, 61, 0, 1, { PitchPoint { 0.0, -61.0 }, PitchPoint { 0.5, 66.0 } }), 0, major, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (scaleSnapTarget (c.n, c.root, c.scale), c.expected) << c.what;
}

// ---- The scale table against outside tables ----

namespace
{
// The semitone list a SuperCollider scale definition gives: "\name -> Scale.new(#[0,2,4], 12".
std::vector<int> supercolliderDegrees (const juce::String& source, const juce::String& name)
{
    const int at = source.indexOf ("\\" + name + " -> Scale.new(#[");
    if (at < 0)
        return {};
    const auto list = source.substring (at).fromFirstOccurrenceOf ("#[", false, false).upToFirstOccurrenceOf ("]", false, false);
    std::vector<int> out;
    for (const auto& item : juce::StringArray::fromTokens (list, ",", ""))
        out.push_back (item.trim().getIntValue());
    return out;
}

std::vector<int> tableDegrees (int index)
{
    std::vector<int> out;
    for (int k = 0; k < 12; ++k)
        if (builtInScaleFlags (index)[(size_t) k] != 0)
            out.push_back (k);
    return out;
}

juce::String runForOutput (const juce::StringArray& command, int& exitCode)
{
    juce::ChildProcess child;
    if (!child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return exitCode = -1, juce::String();
    const auto out = child.readAllProcessOutput();
    child.waitForProcessToFinish (120000);
    exitCode = (int) child.getExitCode();
    return out;
}
} // namespace

TEST (ScaleQueries, TheTableAgreesWithSuperCollidersScales)
{
    int exitCode = 0;
    juce::File file;
    for (const auto& line : juce::StringArray::fromLines (runForOutput ({"dpkg", "-L", "supercollider-common"}, exitCode)))
        if (line.endsWith ("/Scale.sc") && juce::File (line).existsAsFile())
            file = juce::File (line);
    if (file == juce::File())
        GTEST_SKIP() << "supercollider-common is not installed (scripts/install-deps installs it)";
    const auto source = file.loadFileAsString();
    const char* names[] = {"major", "minor", "dorian", "phrygian", "lydian", "mixolydian", "locrian",
                           "harmonicMinor", "melodicMinor", "majorPentatonic", "minorPentatonic"};
    for (int i = 0; i < 11; ++i)
    {
        SCOPED_TRACE (names[i]);
        const auto theirs = supercolliderDegrees (source, names[i]);
        ASSERT_FALSE (theirs.empty());
        EXPECT_EQ (tableDegrees (i), theirs);
    }
}

TEST (ScaleQueries, TheBluesRowAgreesWithTonal)
{
    const auto npm = juce::File ("/usr/bin/npm"), node = juce::File ("/usr/bin/node");
    if (!npm.existsAsFile() || !node.existsAsFile())
        GTEST_SKIP() << "npm and node are not installed";
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tonal-scale-type");
    folder.createDirectory();
    int exitCode = 0;
    const auto log = runForOutput ({npm.getFullPathName(), "install", "--prefix", folder.getFullPathName(), "--no-audit",
                                    "--no-fund", "--silent", "@tonaljs/scale-type@4"},
                                   exitCode);
    if (exitCode != 0)
        GTEST_SKIP() << "npm could not install @tonaljs/scale-type: " << log;
    const auto script = folder.getChildFile ("blues.js");
    script.replaceWithText ("process.stdout.write(require('@tonaljs/scale-type').get('blues').chroma);");
    const auto chroma = runForOutput ({node.getFullPathName(), script.getFullPathName()}, exitCode).trim();
    ASSERT_EQ (exitCode, 0) << chroma;
    ASSERT_EQ (chroma.length(), 12) << chroma;
    std::vector<int> theirs;
    for (int k = 0; k < 12; ++k)
        if (chroma[k] == '1')
            theirs.push_back (k);
    EXPECT_EQ (theirs, (std::vector<int> {0, 3, 5, 6, 7, 10}));
    EXPECT_EQ (tableDegrees (11), theirs);
}
