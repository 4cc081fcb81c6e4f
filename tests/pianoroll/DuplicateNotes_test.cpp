/*
 * Runs the duplicate scan on small tables of stacked notes, then on random crowded lists where a
 * plain comparison of every pair gives the expected answer. A scan takes the notes, a version
 * number, the selected ids and a primary note, and leaves its result in two id sets on the
 * DuplicateNotes object. Version, selection and primary note together decide whether a call scans
 * again, so tests that reuse an object change one of them between calls. The last test feeds both
 * sets to duplicateVictims, which picks the notes to remove.
 */
#include "pianoroll/core/DuplicateNotes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using namespace quillotone;

namespace
{
// Results are compared by id, so the notes of one list need distinct ids. Pitch points and
// micro-pitch stay at their defaults until a test sets them.
NoteData note (int id, int number, double start, double length)
{
    NoteData n;
    n.id = id;
    n.noteNumber = number;
    n.startBeat = start;
    n.lengthBeats = length;
    return n;
}

// The member order matters: scan fills this by position, duplicates first.
struct Found
{
    std::set<int> duplicates, withDuplicates;
};

// A new object for each call means the fixed version 1 can never match the key of an earlier scan.
// The default primary of -1 names no note, as the ids in these tables are positive.
Found scan (const std::vector<NoteData>& notes, const std::set<int>& selected = {}, int primary = -1)
{
    DuplicateNotes d;
    d.find (notes, 1, selected, primary);
    return { d.duplicateNoteIds, d.notesWithDuplicates };
}
} // namespace

TEST (DuplicateNotes, WhichOfAStackedPairIsTheDuplicate)
{
    struct Case
    {
        const char* what;
        std::vector<NoteData> notes;
        std::set<int> selected;
        std::set<int> duplicates, withDuplicates;
    };
    // The two bends sit on either side of the 0.35 semitone limit: 0.36 at the end breaks the
    // match, 0.3 keeps it.
    auto bentAway = note (2, 60, 0.0, 1.0);
    bentAway.pitchPoints = { { 0.0, 0.0 }, { 1.0, 0.36 } };
    auto bentNear = note (2, 60, 0.0, 1.0);
    bentNear.pitchPoints = { { 0.0, 0.0 }, { 1.0, 0.3 } };
    // Covering works in one direction. The note at beats 0 to 4 covers the one at 1 to 2, so note
    // 2 has a duplicate, but nothing covers note 1 and it stays out of both sets. For lengths 2
    // and 1.99 the ends differ by 0.01, within 1/32, so each covers the other and the longer one
    // is marked.
    const Case cases[] = {
        { "twins: the earlier in the list", { note (1, 60, 0, 1), note (2, 60, 0, 1) }, {}, { 1 }, { 2 } },
        { "a selected note keeps its place", { note (1, 60, 0, 1), note (2, 60, 0, 1) }, { 1 }, { 2 }, { 1 } },
        { "0.36 semitone apart at its end: none", { note (1, 60, 0, 1), bentAway }, {}, {}, {} },
        { "0.3 apart still the same pitch", { note (1, 60, 0, 1), bentNear }, {}, { 1 }, { 2 } },
        { "a 1/32 beat offset still covers", { note (1, 60, 0, 1), note (2, 60, 1.0 / 32.0, 1) }, {}, { 1 }, { 2 } },
        { "further off is no duplicate", { note (1, 60, 0, 1), note (2, 60, 0.1, 1) }, {}, {}, {} },
        { "a short note inside a longer earlier one", { note (1, 60, 0, 4), note (2, 60, 1, 1) }, {}, {}, { 2 } },
        { "another pitch", { note (1, 60, 0, 1), note (2, 61, 0, 1) }, {}, {}, {} },
        { "the longer of two at one start", { note (1, 60, 0, 2), note (2, 60, 0, 1.99) }, {}, { 1 }, { 2 } },
    };
    for (const auto& c : cases)
    {
        const auto found = scan (c.notes, c.selected);
        EXPECT_EQ (found.duplicates, c.duplicates) << c.what;
        EXPECT_EQ (found.withDuplicates, c.withDuplicates) << c.what;
    }
}

TEST (DuplicateNotes, AnUnchangedKeyDoesNotScanAgain)
{
    DuplicateNotes d;
    int scans = 0;
    // Counts real scans, so that the return value of find is checked against work done.
    d.onScan = [&] { ++scans; };
    const std::vector<NoteData> notes { note (1, 60, 0, 1), note (2, 60, 0, 1) };
    EXPECT_TRUE (d.find (notes, 5, {}, -1));
    // Same version, selection and primary note as the call before, so find returns false and the
    // count stays at 1.
    EXPECT_FALSE (d.find (notes, 5, {}, -1));
    EXPECT_EQ (scans, 1);
    EXPECT_TRUE (d.find (notes, 5, { 1 }, -1)); // the selection moved
    // With note 1 selected the mark passes to its twin, which shows that the second scan used the
    // new selection.
    EXPECT_EQ (d.duplicateNoteIds, std::set<int> { 2 });
    EXPECT_TRUE (d.find (notes, 5, { 1 }, 2)); // the primary note too
    EXPECT_TRUE (d.find (notes, 6, { 1 }, 2)); // and the model
    EXPECT_EQ (scans, 4);
    // Id 0 must still change the key: a key that only summed the selected ids would give the same
    // value for {0} as for an empty selection.
    EXPECT_NE (duplicateScanKeyOf (5, {}, -1), duplicateScanKeyOf (5, { 0 }, -1));
}

namespace
{
// Every pair against every other, straight from the rule: j covers i when it starts no later than
// 1/32 beat after i and ends no earlier than 1/32 beat before i's end, at the same pitch (within
// 0.35 semitone at seven points along i); which one is the duplicate follows the tie-break chain.
Found everyPair (const std::vector<NoteData>& notes, const std::set<int>& selected, int primary)
{
    // 1/32 is exact in binary, so notes placed right on the limit compare without rounding
    // trouble.
    const double slack = 1.0 / 32.0;
    // The sounding pitch at beat t, counted from the start of the song and not of the note: key,
    // micro-pitch and bend added up.
    const auto pitchAt = [] (const NoteData& n, double t) { return n.noteNumber + n.microPitch + n.pitchOffsetAt (t); };
    const auto chosen = [&] (const NoteData& n) { return n.id == primary || selected.count (n.id) > 0; };
    Found out;
    for (size_t i = 0; i < notes.size(); ++i)
    {
        const auto& a = notes[i];
        const double si = a.startBeat, ei = si + a.lengthBeats;
        bool is = false, has = false;
        // The search stops once a is a duplicate, since that verdict outranks having one. Finding
        // only that a has a duplicate does not stop it, because a later note may still turn a into
        // one.
        for (size_t j = 0; j < notes.size() && !is; ++j)
        {
            const auto& b = notes[j];
            const double sj = b.startBeat, ej = sj + b.lengthBeats;
            if (j == i || sj > si + slack || ej < ei - slack)
                continue;
            bool same = true;
            for (int step = 0; step <= 6 && same; ++step)
            {
                // Steps 0 to 6 sample both ends of a and the sixths between. b may start up to
                // 1/32 beat later or end that much earlier, so t is clamped into b's own span. The
                // clamp needs sj no greater than ej, which rules out negative lengths.
                const double t = si + step * a.lengthBeats / 6.0;
                same = std::abs (pitchAt (a, t) - pitchAt (b, std::clamp (t, sj, ej))) <= 0.35;
            }
            if (!same)
                continue;
            // True marks a as the duplicate. Each test below flips when a and b swap places, so of
            // two notes that cover each other exactly one is marked. For equal notes at beats 0
            // and 0.02 with neither chosen, the one at 0 is marked because the other starts later.
            bool iIs;
            if (chosen (a) != chosen (b))
                iIs = chosen (b);
            else if (sj != si)
                iIs = sj > si;
            else if (b.noteNumber != a.noteNumber)
                iIs = b.noteNumber > a.noteNumber;
            else if (b.lengthBeats != a.lengthBeats)
                iIs = a.lengthBeats > b.lengthBeats;
            else
                iIs = j > i;
            (iIs ? is : has) = true;
        }
        // A note goes into one set at most: one that is a duplicate and also has one counts only
        // as a duplicate.
        if (is)
            out.duplicates.insert (a.id);
        else if (has)
            out.withDuplicates.insert (a.id);
    }
    return out;
}

// Crowded random sketches: stacked copies nudged in time and pitch, long notes under short ones,
// bends with handles, LFOs, fractional pitches and a selection.
std::vector<NoteData> crowdedNotes (unsigned seed, std::set<int>& selected)
{
    // The seed fixes the sketch for a given standard library. Every draw comes from this one
    // generator, so adding or moving a draw changes all the notes after it.
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    std::vector<NoteData> notes;
    int id = 1;
    for (int k = 0; k < 400; ++k)
    {
        NoteData n;
        n.id = id++;
        // Six keys, 58 to 63, and starts on eighths of a beat from 0 to 7.875 put 400 notes on few
        // places, so many overlap. About one in ten lasts 2 to 8 beats, the rest 0.05 to 1.25.
        n.noteNumber = 58 + (int) (unit (rng) * 6);
        n.startBeat = std::floor (unit (rng) * 64.0) / 8.0;
        n.lengthBeats = unit (rng) < 0.1 ? 2.0 + unit (rng) * 6.0 : 0.05 + unit (rng) * 1.2;
        if (unit (rng) < 0.2)
            n.microPitch = (float) (unit (rng) * 0.6 - 0.3);
        const double shape = unit (rng);
        if (shape < 0.25)
        {
            PitchPoint p0, p1;
            p1.time = 1.0;
            p1.value = unit (rng) * 1.4 - 0.7;
            p0.handleOutX = 0.3;
            p0.handleOutY = unit (rng) * 0.8 - 0.4;
            n.pitchPoints = { p0, p1 };
        }
        else if (shape < 0.32)
        {
            PitchPoint p0, p1;
            p1.time = 1.0;
            n.pitchPoints = { p0, p1 };
            PitchLfo lfo;
            lfo.depth = 0.3;
            // 33 points from 0 to 1 trace about two sine waves of 0.3 semitone, filled in here by
            // hand so that the LFO has a curve to read.
            for (int g = 0; g <= 32; ++g)
                lfo.generatedPoints.push_back ({ g / 32.0, 0.3 * std::sin (g / 32.0 * 12.566) });
            n.pitchLfos.push_back (lfo);
        }
        if (unit (rng) < 0.05)
            selected.insert (n.id);
        notes.push_back (n);
        // A near copy: same start or nudged, sometimes a little higher or longer.
        if (unit (rng) < 0.45)
        {
            // The copy takes a new id but keeps the bend and LFO of its source.
            auto c = n;
            c.id = id++;
            // Nudges reach 0.05 beat either way, past the 1/32 slack, so copies fall on both sides
            // of the limit. The length loses at most 0.05 and is at least that long before, so it
            // does not turn negative. The micro-pitch change of up to 0.4 straddles 0.35 in the
            // same way.
            c.startBeat += (unit (rng) < 0.5 ? 0.0 : (unit (rng) - 0.5) * 0.1);
            c.lengthBeats += (unit (rng) < 0.5 ? 0.0 : (unit (rng) - 0.5) * 0.1);
            if (unit (rng) < 0.3)
                c.microPitch += (float) (unit (rng) * 0.8 - 0.4);
            if (unit (rng) < 0.1)
                selected.insert (c.id);
            notes.push_back (c);
        }
    }
    // Without the shuffle every copy would follow its source, and the last tie-break, the position
    // in the list, would only be tried in id order.
    std::shuffle (notes.begin(), notes.end(), rng);
    return notes;
}
} // namespace

TEST (DuplicateNotes, FindsWhatComparingEveryPairFinds)
{
    for (unsigned seed : { 1u, 2u, 3u, 4u, 5u, 6u })
    {
        std::set<int> selected;
        const auto notes = crowdedNotes (seed, selected);
        const int primary = notes[notes.size() / 2].id;
        const auto want = everyPair (notes, selected, primary);
        DuplicateNotes d;
        // Twice over one object: the second scan runs on the storage the first one left.
        for (std::uint64_t version : { 1u, 2u })
        {
            ASSERT_TRUE (d.find (notes, version, selected, primary));
            EXPECT_EQ (d.duplicateNoteIds, want.duplicates) << "seed " << seed << " scan " << version;
            EXPECT_EQ (d.notesWithDuplicates, want.withDuplicates) << "seed " << seed << " scan " << version;
        }
        // Guards against an empty success: two scans that both found next to nothing would agree
        // as well.
        EXPECT_GT (want.duplicates.size(), 20u) << "the sketch should stack many notes";
    }
}

// A selection moved over the same notes decides the kept pairs again without sweeping the notes:
// each selection gives what comparing every pair gives, and only new notes sweep again.
TEST (DuplicateNotes, ASelectionChangeOnTheSameNotesGivesWhatAFreshScanGives)
{
    for (unsigned seed : { 7u, 8u, 9u })
    {
        std::set<int> selected;
        const auto notes = crowdedNotes (seed, selected);
        DuplicateNotes d;
        ASSERT_TRUE (d.find (notes, 1, selected, -1));
        std::mt19937 rng (seed);
        for (int round = 0; round < 6; ++round)
        {
            // Another selection each round: some of the stacked notes in, some out, a primary note.
            std::set<int> now;
            for (const auto& n : notes)
                if (rng() % 4 == 0)
                    now.insert (n.id);
            const int primary = round % 2 == 0 ? notes[rng() % notes.size()].id : -1;
            // The version stays at 1 while the selection changes, so find has to answer anew from
            // the pairs it already holds.
            ASSERT_TRUE (d.find (notes, 1, now, primary));
            const auto want = everyPair (notes, now, primary);
            EXPECT_EQ (d.duplicateNoteIds, want.duplicates) << "seed " << seed << " round " << round;
            EXPECT_EQ (d.notesWithDuplicates, want.withDuplicates) << "seed " << seed << " round " << round;
        }
        // One sweep for the first call and all six rounds together.
        EXPECT_EQ (d.sweeps, 1);
        auto moved = notes;
        // The key holds the version and not the notes themselves, so the moved note needs version
        // 2 to be swept.
        moved.front().startBeat += 0.5;
        ASSERT_TRUE (d.find (moved, 2, selected, -1));
        EXPECT_EQ (d.sweeps, 2);
        EXPECT_EQ (d.duplicateNoteIds, everyPair (moved, selected, -1).duplicates);
    }
}

// What "Remove duplicates" takes out of the pairs the scan finds.
TEST (DuplicateNotes, TheVictimsOfARemoval)
{
    // Joins both result sets, so duplicateVictims sees every note the scan put in a pair. An empty
    // scope sets no limit.
    const auto victimsOf = [] (std::vector<NoteData> notes, const std::set<int>& scope = {})
    {
        DuplicateNotes d;
        d.find (notes, 1, {}, -1);
        std::set<int> overlapping = d.duplicateNoteIds;
        overlapping.insert (d.notesWithDuplicates.begin(), d.notesWithDuplicates.end());
        return duplicateVictims (notes, overlapping, scope);
    };
    const auto ghosted = [] (NoteData n) { n.ghosted = true; return n; };
    struct Case { const char* what; std::vector<NoteData> notes; std::set<int> scope; std::vector<int> victims; };
    // Removal is stricter than the scan. With lengths 1 and 1.0625 the longer note covers the
    // shorter, so the scan lists note 1 as having a duplicate, yet nothing is removed. A ghosted
    // copy goes whichever place it has in the list, while between equal notes the earlier one
    // goes.
    const Case cases[] = {
        { "two identical notes: the first goes", { note (1, 60, 0, 1), note (2, 60, 0, 1) }, {}, { 1 } },
        { "a ghosted copy first goes", { ghosted (note (1, 60, 0, 1)), note (2, 60, 0, 1) }, {}, { 1 } },
        { "a ghosted copy second goes", { note (1, 60, 0, 1), ghosted (note (2, 60, 0, 1)) }, {}, { 2 } },
        { "starts 1/32 beat apart are duplicates", { note (1, 60, 0, 1), note (2, 60, 1.0 / 32, 1) }, {}, { 1 } },
        { "starts 1/16 beat apart are not", { note (1, 60, 0, 1), note (2, 60, 1.0 / 16, 1) }, {}, {} },
        { "lengths 1/16 beat apart are not", { note (1, 60, 0, 1), note (2, 60, 0, 1.0625) }, {}, {} },
        { "another pitch is no duplicate", { note (1, 60, 0, 1), note (2, 61, 0, 1) }, {}, {} },
        { "three stacked: one mark per note, each pair once", { note (1, 60, 0, 1), note (2, 60, 0, 1), note (3, 60, 0, 1) }, {}, { 1, 2 } },
        { "outside the scope nothing goes", { note (1, 60, 0, 1), note (2, 60, 0, 1), note (3, 64, 2, 1), note (4, 64, 2, 1) }, { 3, 4 }, { 3 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (victimsOf (c.notes, c.scope), c.victims) << c.what;

    // A micro-pitch counts in the sounding pitch: 0.4 semitone apart is no duplicate.
    auto sharp = note (2, 60, 0, 1);
    // 0.4 is past the 0.35 limit although both notes share key 60.
    sharp.microPitch = 0.4;
    EXPECT_TRUE (victimsOf ({ note (1, 60, 0, 1), sharp }).empty());
}
