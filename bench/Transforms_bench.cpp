// The transforms that run on every dialog change or key press: a groove preview over 10,000 notes
// (map, one batch of writes, one publish) within 8 ms; a quantize preview of 2,000 selected notes
// within 8 ms; generateArpeggio over 64 held notes, 256 beats at 1/32 with Slice expression within
// 5 ms; the quick chop of 500 notes into 16 slices within 30 ms; reverse and invert of 5,000 notes
// with 32-point curves within 20 ms each; reducePointsToBudget on a 2,000-point lane within 5 ms.

#include "model/NoteSequence.h"
#include "pianoroll/core/GrooveCommit.h"
#include "pianoroll/core/QuantizeCommit.h"
#include "model/NoteMirror.h"
#include "transforms/Arpeggiator.h"
#include "transforms/QuickChop.h"
#include "transforms/Simplify.h"

#include <cmath>

#include <benchmark/benchmark.h>

#include <random>

namespace
{
// The fixed seed gives each run of a build the same notes. With 10,000 of them over 800 beats and
// a mean length of 0.8, about ten sound at once.
void fill (NoteSequence& sequence, int count)
{
    std::mt19937 rng (11);
    std::uniform_real_distribution<double> start (0.0, 800.0), len (0.1, 1.5);
    std::uniform_int_distribution<int> pitch (36, 96);
    for (int i = 0; i < count; ++i)
        sequence.addNote (pitch (rng), start (rng), len (rng));
}

std::vector<NoteData> notesOf (NoteSequence& sequence)
{
    // The list is held in a local so that begin and end come from the same object; two separate
    // getNotes() calls would not promise that.
    const auto all = sequence.getNotes();
    return { all.begin(), all.end() };
}

// Follows a dialog's life: one begin, one preview per change, one cancel. All three calls get the
// same target, and only the previews are timed.
void GroovePreview10k (benchmark::State& state)
{
    using namespace quillotone;
    NoteSequence sequence;
    fill (sequence, 10000);
    DialogOriginals kept;
    GrooveSession session;
    GrooveSettings running, before;
    GrooveCommitTarget target { sequence, kept, session, running, before };
    beginGrooveSession (target, notesOf (sequence), {});
    GrooveSettings g;
    g.running = true;
    float swing = 0.2f;
    for (auto _ : state)
    {
        // Swing moves on by 0.01 per iteration, so no preview repeats the settings of the one
        // before. Once it passes 1.4 it drops back to 0.2.
        g.swing = (swing += 0.01f) > 1.4f ? (swing = 0.2f) : swing;
        previewGrooveSession (target, g);
    }
    cancelGrooveSession (target);
}
BENCHMARK (GroovePreview10k)->Unit (benchmark::kMillisecond);

// Previews over part of a larger sequence: 2,000 notes are quantized while the other 4,000 stay in
// the sequence around them.
void QuantizePreview2k (benchmark::State& state)
{
    using namespace quillotone;
    NoteSequence sequence;
    fill (sequence, 6000);
    // Copied before the first preview, so this list holds the untouched notes. Each preview is
    // given it, and the restore at the end writes from it.
    auto notes = notesOf (sequence);
    notes.resize (2000); // the selection
    QuantizeSettings q;
    float strength = 0.5f;
    for (auto _ : state)
    {
        // Climbs from 0.51 towards 1 and restarts at 0.5, so the strength changes between previews
        // and never goes above 1.
        q.startStrength = (strength += 0.01f) > 1.0f ? (strength = 0.5f) : strength;
        benchmark::DoNotOptimize (previewQuantizeOver (sequence, notes, q, 120.0));
    }
    restoreNoteOriginals (sequence, notes);
}
BENCHMARK (QuantizePreview2k)->Unit (benchmark::kMillisecond);

// Builds notes whose pitch and pressure curves have the same points. It needs at least two points
// per note, because the times are divided by points - 1.
std::vector<NoteData> curvedNotes (int count, int points)
{
    std::mt19937 rng (3);
    std::uniform_real_distribution<double> u (0.0, 1.0);
    std::vector<NoteData> notes ((size_t) count);
    for (int i = 0; i < count; ++i)
    {
        auto& n = notes[(size_t) i];
        n.id = i + 1;
        n.noteNumber = 40 + i % 40;
        n.startBeat = i * 0.5;
        n.lengthBeats = 0.5 + u (rng);
        for (int k = 0; k < points; ++k)
        {
            PitchPoint p;
            // Times run from 0 to exactly 1: with 32 points the step is 1/31 and the last, k = 31,
            // lands on 1.
            p.time = k / (points - 1.0);
            p.value = std::sin (k * 0.7) * 2.0;
            n.pitchPoints.push_back (p);
        }
        n.pressurePoints = n.pitchPoints;
    }
    return notes;
}

// All 64 notes are held over the full 256 beats, so every step has the whole chord to choose from.
// At a rate of 0.125 beats that makes 2,048 steps.
void Arpeggio64Notes256Beats (benchmark::State& state)
{
    using namespace quillotone;
    std::vector<NoteData> held;
    for (int i = 0; i < 64; ++i)
    {
        NoteData n;
        n.noteNumber = 30 + i;
        n.startBeat = 0.0;
        n.lengthBeats = 256.0;
        n.pitchPoints = { PitchPoint {}, PitchPoint {} };
        n.pitchPoints[1].time = 1.0, n.pitchPoints[1].value = 1.0;
        held.push_back (n);
    }
    ArpSettings s;
    s.rate = 0.125;
    s.pattern = 2;
    s.exprMode = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize (generateArpeggio (held, s));
}
BENCHMARK (Arpeggio64Notes256Beats)->Unit (benchmark::kMillisecond);

// One iteration chops all 500 notes, so the reported time is for the whole set. The notes are
// const, which gives each iteration the same input.
void QuickChop500Notes (benchmark::State& state)
{
    using namespace quillotone;
    const auto notes = curvedNotes (500, 8);
    QuickChop c;
    c.slices = 16;
    for (auto _ : state)
        for (const auto& n : notes)
            benchmark::DoNotOptimize (quickChopNote (n, c, 0.0, 1.0));
}
BENCHMARK (QuickChop500Notes)->Unit (benchmark::kMillisecond);

// Works in place without a reset, so each iteration starts from the notes the last one left. The
// single reported time covers both passes.
void ReverseAndInvert5000Notes (benchmark::State& state)
{
    using namespace quillotone;
    auto notes = curvedNotes (5000, 32);
    for (auto _ : state)
    {
        for (auto& n : notes)
            reverseNoteInsides (n);
        for (auto& n : notes)
            invertNotePitch (n, 120.0);
    }
}
BENCHMARK (ReverseAndInvert5000Notes)->Unit (benchmark::kMillisecond);

void ReduceLaneToBudget2000 (benchmark::State& state)
{
    using namespace quillotone;
    std::vector<PitchPoint> lane (2000);
    // Points lie 0.01 apart from 0 to 19.99, with values swinging between 0.1 and 0.9, so the
    // reduction has real curves to keep with its budget of 40.
    for (size_t i = 0; i < lane.size(); ++i)
        lane[i].time = (double) i * 0.01, lane[i].value = 0.5 + 0.4 * std::sin ((double) i * 0.05);
    for (auto _ : state)
        benchmark::DoNotOptimize (reducePointsToBudget (lane, 40));
}
BENCHMARK (ReduceLaneToBudget2000)->Unit (benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
