// Chords built on a root as tables: the inversion rule, the bass and "Root is bass", the free form
// with its expression lanes, the on-note copies and the pitches they drop, the arpeggio through
// the arpeggiator with the stamp's clamped options, and the on-note cache keyed on what it reads.

#include "pianoroll/chords/ChordBuilding.h"
#include "transforms/Arpeggiator.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace quillotone;

namespace
{
// Keeps the notes' order and repeats, so an expected list also checks the order of the tones and
// that the bass comes last.
std::vector<int> pitchesOf (const std::vector<NoteData>& notes)
{
    std::vector<int> p;
    for (const auto& n : notes)
        p.push_back (n.noteNumber);
    return p;
}

ChordSelection chord (int family, int index, int inversion = 0)
{
    ChordSelection s;
    s.family = family;
    s.index = index;
    s.inversion = inversion;
    return s;
}

ChordBuildContext on (const ChordSelection& s) { return { &s, {}, 1.0, 0.5, 0.5 }; }

// The values differ from what a copy resets them to, so a field carried over by mistake shows up:
// id 17 has to become -1, stackGroup 4 has to become 0 and microPitch 0.25 has to become 0, while
// the velocities, the colour and the bend have to survive.
NoteData rootNote (int pitch)
{
    NoteData r;
    r.id = 17;
    r.noteNumber = pitch;
    r.microPitch = 0.25;
    r.startBeat = 2.0;
    r.lengthBeats = 3.0;
    r.velocity = 77;
    r.releaseVelocity = 12;
    r.stackGroup = 4;
    r.colourA = 0xFF123456;
    r.customColours = true;
    PitchPoint p;
    p.time = 0.5;
    p.value = 1.5;
    r.pitchPoints = { p };
    return r;
}
} // namespace

TEST (ChordBuilding, InversionTable)
{
    // An inversion raises the lowest tone by an octave, once per step, then brings the whole chord
    // down an octave. So What { 0, 5, 10, 15, 19 } at 4 raises 0, 5, 10 and then the 12 that was
    // the 0, giving { 15, 17, 19, 22, 24 }, and ends as { 3, 5, 7, 10, 12 }. Raising the first
    // four tones once each would give another chord. The count stops at one less than the number
    // of tones, so 7 on a triad is 2.
    struct Row
    {
        const char* name;
        int family, index, inversion;
        std::vector<int> tones;
    } rows[] = {
        { "Major inv 1", 2, 0, 1, { -8, -5, 0 } },
        { "Major inv 2", 2, 0, 2, { -5, 0, 4 } },
        { "Major inv 7 is inv 2", 2, 0, 7, { -5, 0, 4 } },
        { "Dom7 inv 3", 3, 0, 3, { -2, 0, 4, 7 } },
        { "Add11 inv 3", 4, 5, 3, { 0, 4, 5, 7 } },
        { "So What inv 4", 5, 3, 4, { 3, 5, 7, 10, 12 } },
        { "Octave inv 1", 1, 1, 1, { 0, 0 } },
        { "Single ignores inversions", 0, 0, 3, { 0 } },
        { "family 9 reads Single", 9, 0, 1, { 0 } },
        { "an index past the end clamps to Min13", 4, 99, 0, { 0, 3, 7, 10, 14, 21 } },
        { "a negative index reads the first row", 3, -1, 0, { 0, 4, 7, 10 } },
    };
    for (const auto& r : rows)
    {
        const auto s = chord (r.family, r.index, r.inversion);
        EXPECT_EQ (applyChordInversion (currentStampChord (s).intervals, s.inversion), r.tones) << r.name;
        // The voicing's tones are offsets from the root, not pitches, so the same list holds
        // although the root passed is 60.
        EXPECT_EQ (chordVoicing (on (s), 60).tones, r.tones) << r.name;
    }
    EXPECT_EQ (chordFamilyName (9), "Single");
    EXPECT_EQ (currentStampChord (chord (4, 99)).name, "Min13");

    // The inverted Octave: two equal tones, one pitch once built.
    const auto octave = chord (1, 1, 1);
    const auto free = buildChordStampNotes (on (octave), 60, 0.0, 1.0);
    EXPECT_EQ (pitchesOf (free), (std::vector<int> { 60, 60 })) << "the free form keeps both";
    // A named copy, because the set's two iterators have to come from one vector; two calls of
    // pitchesOf would give iterators into different ones.
    const auto pitches = pitchesOf (free);
    EXPECT_EQ (std::set<int> (pitches.begin(), pitches.end()).size(), 1u);
    EXPECT_TRUE (buildChordOnRootNote (on (octave), rootNote (60)).empty()) << "the root is the one tone";
}

TEST (ChordBuilding, FreeAndOnNoteFormsTable)
{
    // With bassOn, bassBelow adds a bass an octave under the root (60 gives 48); without it the
    // root itself is the bass and the chord moves up an octave, so Major on 60 is 72, 76, 79 and
    // then 60. Pitches are clamped to 0..127: on root 127, 131 and 134 become 127, and the on-note
    // form drops them all as equal to the root. One tone takes no bass.
    struct Row
    {
        const char* name;
        int family, index, inversion;
        bool bassOn, bassBelow;
        int root;
        std::vector<int> free, onNote;
    } rows[] = {
        { "Major", 2, 0, 0, false, true, 60, { 60, 64, 67 }, { 64, 67 } },
        { "root 127 clamps", 2, 0, 0, false, true, 127, { 127, 127, 127 }, {} },
        { "Root is bass", 2, 0, 0, true, false, 60, { 72, 76, 79, 60 }, { 72, 76, 79 } },
        { "bass below", 2, 0, 0, true, true, 60, { 60, 64, 67, 48 }, { 64, 67, 48 } },
        { "bass below root 5 clamps to 0", 2, 0, 0, true, true, 5, { 5, 9, 12, 0 }, { 9, 12, 0 } },
        { "Single: no bass", 0, 0, 0, true, true, 60, { 60 }, {} },
        { "Major inv 1 on 60", 2, 0, 1, false, true, 60, { 52, 55, 60 }, { 52, 55 } },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.name);
        auto s = chord (r.family, r.index, r.inversion);
        s.bassOn = r.bassOn;
        s.bassBelow = r.bassBelow;
        const auto free = buildChordStampNotes (on (s), r.root, 1.5, 2.0);
        EXPECT_EQ (pitchesOf (free), r.free);
        for (const auto& n : free)
        {
            EXPECT_EQ (n.startBeat, 1.5);
            EXPECT_EQ (n.lengthBeats, 2.0);
            EXPECT_EQ (n.velocity, 100);
            EXPECT_EQ (n.microPitch, 0.0);
            // The size is asserted, not expected, because the lines below index into the points
            // and a shorter list would be read past its end.
            ASSERT_EQ (n.pressurePoints.size(), 2u);
            EXPECT_EQ (n.pressurePoints[1].time, 1.0);
            EXPECT_EQ (n.pressurePoints[0].value, 1.0);
            ASSERT_EQ (n.panPoints.size(), 2u);
            EXPECT_EQ (n.panPoints[0].value, 0.5);
            EXPECT_TRUE (n.pressureEdited && n.slideEdited && n.panEdited);
        }
        const auto root = rootNote (r.root);
        // The on-note form takes start and length from the root, not from arguments, and leaves
        // out the tone that equals the root's pitch, since that note is already there.
        const auto copies = buildChordOnRootNote (on (s), root);
        EXPECT_EQ (pitchesOf (copies), r.onNote);
        for (const auto& n : copies)
        {
            // A copy must not claim the root's identity or stack: -1 and 0 mark it as a new note
            // on its own. What shapes the sound, the bend included, stays the root's.
            EXPECT_EQ (n.id, -1);
            EXPECT_EQ (n.stackGroup, 0);
            EXPECT_EQ (n.microPitch, 0.0);
            EXPECT_EQ (n.velocity, 77);
            EXPECT_EQ (n.releaseVelocity, 12);
            EXPECT_EQ (n.startBeat, 2.0);
            EXPECT_EQ (n.lengthBeats, 3.0);
            EXPECT_EQ (n.colourA, 0xFF123456u);
            EXPECT_EQ (n.pitchPoints, root.pitchPoints);
        }
    }
    // The first values outside the MIDI range give no chord at all, whereas root 127 above still
    // gives three clamped tones.
    EXPECT_TRUE (buildChordStampNotes (on (chord (2, 0)), 128, 0.0, 1.0).empty());
    EXPECT_TRUE (buildChordStampNotes (on (chord (2, 0)), -1, 0.0, 1.0).empty());

    // The scale lock snaps each clamped tone and the bass; the on-note form drops what lands twice.
    const auto major = chord (2, 0);
    ChordBuildContext locked = on (major);
    // Rounds down to a multiple of 4, so that tones collide: 61, 65, 68 become 60, 64, 68, while
    // 60, 64, 67 become 60, 64, 64.
    locked.snapToScale = [] (int n) { return n - n % 4; };
    EXPECT_EQ (pitchesOf (buildChordStampNotes (locked, 61, 0.0, 1.0)), (std::vector<int> { 60, 64, 68 }));
    EXPECT_EQ (pitchesOf (buildChordOnRootNote (locked, rootNote (60))), (std::vector<int> { 64 }))
        << "60 is the root, 67 snaps onto 64 and is dropped";
    auto withBass = major;
    withBass.bassOn = true;
    locked.selection = &withBass;
    // Moves only the bass: 48 becomes 60 and the chord's own tones stay. The free form keeps that
    // second 60 at the end of its list.
    locked.snapToScale = [] (int n) { return n < 50 ? 60 : n; };
    EXPECT_EQ (pitchesOf (buildChordOnRootNote (locked, rootNote (60))), (std::vector<int> { 64, 67 }))
        << "a bass snapped onto the root is left out";
    EXPECT_EQ (pitchesOf (buildChordStampNotes (locked, 60, 0.0, 1.0)), (std::vector<int> { 60, 64, 67, 60 }));
}

TEST (ChordBuilding, ArpeggioTable)
{
    auto s = chord (2, 0);
    s.arpOn = true;
    // Both numbers are out of range: rate index 9 is read as 6, a sixteenth of a beat, and 0
    // octaves as 1.
    s.arpRateIndex = 9;
    s.arpOctaves = 0;
    s.arpGate = 0.5;
    EXPECT_EQ (chordArpRateIndex (s), 6);
    EXPECT_EQ (chordArpStepBeats (s), 0.0625);
    EXPECT_EQ (chordArpOctaves (s), 1);
    s.arpRateFeel = 5;
    s.arpDirection = -3;
    EXPECT_EQ (chordArpFeel (s), 2);
    EXPECT_EQ (chordArpDirection (s), 0);

    // The clamped options reach the arpeggiator: the same steps as the options in range.
    auto inRange = s;
    inRange.arpRateIndex = 6;
    inRange.arpOctaves = 1;
    inRange.arpRateFeel = 2;
    inRange.arpDirection = 0;
    const auto clamped = buildChordStampNotes (on (s), 60, 0.0, 1.0);
    EXPECT_EQ (pitchesOf (clamped), pitchesOf (buildChordStampNotes (on (inRange), 60, 0.0, 1.0)));
    ASSERT_GE (clamped.size(), 2u);
    // Feel 2 shortens the step to two thirds, so 0.0625 becomes about 0.0417 beats. This shows
    // that the clamped values reach the steps and not just the getters.
    EXPECT_NEAR (clamped[1].startBeat - clamped[0].startBeat, 0.0625 * 2.0 / 3.0, 1e-9);

    s = chord (2, 0);
    s.arpOn = true;
    s.arpRateIndex = 2; // a beat a step
    s.arpGate = 0.5;
    // Four beats at one beat a step give four steps, so a triad wraps round to its first tone. A
    // held bass is one more note after the steps; a bass in the arpeggio is the lowest of four
    // tones, which then fill the four beats without a repeat.
    struct Row
    {
        const char* name;
        bool bassOn, bassBelow, includesBass;
        std::vector<int> pitches; // over four beats
    } rows[] = {
        { "up", false, true, false, { 60, 64, 67, 60 } },
        { "held bass after the steps", true, true, false, { 60, 64, 67, 60, 48 } },
        { "bass in the arpeggio", true, true, true, { 48, 60, 64, 67 } },
        { "Root is bass, held", true, false, false, { 72, 76, 79, 72, 60 } },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.name);
        s.bassOn = r.bassOn;
        s.bassBelow = r.bassBelow;
        s.arpIncludesBass = r.includesBass;
        const auto notes = buildChordStampNotes (on (s), 60, 0.0, 4.0);
        EXPECT_EQ (pitchesOf (notes), r.pitches);
        // Leaves the held bass out of the step checks, as it is the last note. The 1 is added to i
        // instead of taken from size(), which is unsigned and would wrap on an empty list.
        for (size_t i = 0; i + (r.bassOn && !r.includesBass ? 1 : 0) < notes.size(); ++i)
        {
            EXPECT_NEAR (notes[i].startBeat, (double) i, 1e-9);
            EXPECT_NEAR (notes[i].lengthBeats, 0.5, 1e-9);
        }
        if (r.bassOn && !r.includesBass)
        {
            EXPECT_EQ (notes.back().startBeat, 0.0);
            EXPECT_EQ (notes.back().lengthBeats, 4.0) << "the held bass spans the chord";
        }
    }

    // On a note: the steps come from copies (the root's velocity and design), expression LFOs go.
    s.bassOn = false;
    auto root = rootNote (60);
    // Four beats from 0, so that the on-note steps match the "up" row: the length of the root sets
    // how many steps there are.
    root.lengthBeats = 4.0;
    root.startBeat = 0.0;
    root.exprLfos.resize (1);
    const auto steps = buildChordOnRootNote (on (s), root);
    EXPECT_EQ (pitchesOf (steps), (std::vector<int> { 60, 64, 67, 60 })) << "the root's own pitch plays too";
    for (const auto& n : steps)
    {
        EXPECT_EQ (n.velocity, 77);
        EXPECT_TRUE (n.exprLfos.empty());
        EXPECT_EQ (n.id, -1);
    }
    // The same material through the engine directly, curve mode 1.
    std::vector<NoteData> material;
    // Repeats by hand what the on-note form does to its copies, but with the root's own 60
    // included, since the arpeggio plays it instead of dropping it.
    for (const int p : { 60, 64, 67 })
    {
        auto c = root;
        c.noteNumber = p;
        c.microPitch = 0.0;
        c.id = -1;
        c.stackGroup = 0;
        material.push_back (c);
    }
    ArpSettings a;
    a.rate = 1.0;
    a.gate = 0.5;
    a.exprMode = 1;
    a.glide = 0.35;
    const auto direct = generateArpeggio (material, a);
    ASSERT_EQ (direct.size(), steps.size());
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ (direct[i].pitchPoints, steps[i].pitchPoints) << i;
}

TEST (ChordBuilding, WhenAStampOnANoteIsAnArpeggio)
{
    // It takes the arpeggiator on and more than one tone, which rules out family 0. "Root is bass"
    // with a held bass is no arpeggio either, but it becomes one once the bass is among the steps.
    struct Row
    {
        bool arpOn;
        int family;
        bool bassOn, bassBelow, includesBass, expected;
    } rows[] = {
        { false, 2, false, true, false, false }, { true, 2, false, true, false, true },
        { true, 0, false, true, false, false },  { true, 2, true, true, false, true },
        { true, 2, true, false, false, false },  { true, 2, true, false, true, true },
    };
    for (const auto& r : rows)
    {
        auto s = chord (r.family, 0);
        s.arpOn = r.arpOn;
        s.bassOn = r.bassOn;
        s.bassBelow = r.bassBelow;
        s.arpIncludesBass = r.includesBass;
        EXPECT_EQ (isChordStampArpeggio (s), r.expected) << r.arpOn << r.family << r.bassOn << r.bassBelow << r.includesBass;
    }
}

TEST (ChordBuilding, KeysCombineEveryOption)
{
    EXPECT_EQ (hashCombine ((std::uint64_t) 0, (std::uint64_t) 0), 0x9e3779b97f4a7c15ull);
    // -1 has to enter as 64 set bits (~0ull), not as a 32-bit value, and the 64 is the seed 1
    // shifted left by six.
    EXPECT_EQ (hashCombine ((std::uint64_t) 1, -1), 1ull ^ (~0ull + 0x9e3779b97f4a7c15ull + 64ull));
    const ChordSelection base;
    const auto key = stampChordKey (base);
    // One copy per option with a single change in each, so a field that the key leaves out is
    // named by its index. An option added to the key needs a row here and a larger count.
    std::vector<ChordSelection> changed (13, base);
    changed[0].family = 3;
    changed[1].index = 1;
    changed[2].inversion = 1;
    changed[3].custom = { { "x", { 0 } } }; // no effect outside family 6
    changed[4].arpOn = true;
    changed[5].arpRateIndex = 4;
    changed[6].arpRateFeel = 1;
    changed[7].arpGate = 0.81;
    changed[8].arpDirection = 2;
    changed[9].arpOctaves = 2;
    changed[10].bassOn = true;
    changed[11].arpIncludesBass = true;
    changed[12].bassBelow = false;
    for (size_t i = 0; i < changed.size(); ++i)
        EXPECT_EQ (stampChordKey (changed[i]) == key, i == 3) << i;
    // The pitch enters as pitch plus one, 61 for 60, on top of the multiplied chord key; the
    // product wraps in 64 bits.
    EXPECT_EQ (stampHoverKey (base, 60), key * 0x100000001b3ull + 61u);
}

TEST (ChordBuilding, CacheRebuildsOncePerChangedKey)
{
    auto s = chord (2, 0);
    // c points at s, so the steps below that edit s reach the cache through c without a new
    // context.
    ChordBuildContext c = on (s);
    ChordRootCache cache;
    auto root = rootNote (60);
    bool rebuilt = false;
    EXPECT_EQ (pitchesOf (cachedChordOnRoot (cache, c, root, 5, &rebuilt)), (std::vector<int> { 64, 67 }));
    EXPECT_TRUE (rebuilt);
    // The flag has to be written on a hit as well: it is still true from the first build, and a
    // cache that set it only when building would fail here.
    for (int i = 0; i < 3; ++i)
        cachedChordOnRoot (cache, c, root, 5, &rebuilt);
    EXPECT_FALSE (rebuilt);
    EXPECT_EQ (cache.rebuilds, 1);

    // Starts at the version already cached, so the first step's rebuild comes from its own
    // increment.
    std::uint64_t version = 5;
    // The changes add up in the order of the rows and are not undone. Each one is compared with
    // the state the step before left in the cache, so moving a row changes what the later ones
    // start from.
    struct Step
    {
        const char* name;
        std::function<void()> change;
    } steps[] = {
        { "the notes version", [&] { ++version; } },
        { "the inversion", [&] { s.inversion = 1; } },
        { "the root moved", [&] { root.startBeat += 1.0; } },
        { "the root bent", [&] { root.pitchPoints[0].value = 2.0; } },
        { "the root's pitch", [&] { root.noteNumber = 62; } },
        { "the bass", [&] { s.bassOn = true; } },
        { "the scale lock", [&] { c.snapToScale = [] (int n) { return n + 1; }; } },
    };
    int expected = 1;
    for (const auto& step : steps)
    {
        step.change(); // each change alone must count
        cachedChordOnRoot (cache, c, root, version, &rebuilt);
        EXPECT_TRUE (rebuilt) << step.name;
        // expected goes up here once per step; the macro evaluates its argument a single time, so
        // the check after the repeated call reads the same count.
        EXPECT_EQ (cache.rebuilds, ++expected) << step.name;
        cachedChordOnRoot (cache, c, root, version, &rebuilt);
        EXPECT_FALSE (rebuilt) << step.name;
        EXPECT_EQ (cache.rebuilds, expected) << step.name;
    }
    // Counting rebuilds does not show that the notes are right, so after all seven changes the
    // cached notes are compared with a fresh build.
    EXPECT_EQ (pitchesOf (cache.notes), pitchesOf (buildChordOnRootNote (c, root)));
    EXPECT_NE (chordRootCacheKey (c, root, version), 0u);
}
