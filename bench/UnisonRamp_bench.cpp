#include "model/LfoGeneration.h"
#include "model/NoteSequence.h"
#include "model/UnisonNotes.h"
#include "transforms/Ramp.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

// The unison dialog rebuilds every voice on each change and the ramp dialog rewrites every selected
// note on each slider step: both run per message-loop turn, so each must stay inside a frame.
// Targets: nine voices of a 2,000-point note with an LFO within 1 ms; a ramp preview over 1,000
// notes within 16 ms.

namespace
{
    using namespace quillotone;

    PitchPoint pt (double t, double v)
    {
        PitchPoint p;
        p.time = t;
        p.value = v;
        return p;
    }

    NoteData densePitchNote()
    {
        NoteData n;
        n.noteNumber = 60;
        n.lengthBeats = 4.0;
        for (int i = 0; i < 2000; ++i)
        {
            const double t = i / 1999.0;
            n.pitchPoints.push_back (pt (t, 0.5 * std::sin (t * 40.0)));
        }
        PitchLfo lfo;
        lfo.startAnchor = 500;
        lfo.endAnchor = 1500;
        lfo.startTime = n.pitchPoints[500].time;
        lfo.endTime = n.pitchPoints[1500].time;
        lfo.depth = 0.5;
        lfo.cycles = 8.0;
        lfo.shapePoints = { pt (0.0, 0.0), pt (0.25, 1.0), pt (0.75, -1.0), pt (1.0, 0.0) };
        lfo.generatedPoints = generatePitchLfoPoints (lfo);
        n.pitchLfos.push_back (lfo);
        return n;
    }
} // namespace

static void BM_UnisonNineVoicesOnADenseNote (benchmark::State& state)
{
    const auto note = densePitchNote();
    const std::vector<PitchPoint> envelope { pt (0.0, 1.0), pt (0.3, 0.4), pt (0.7, 0.8), pt (1.0, 1.0) };
    for (auto _ : state)
        benchmark::DoNotOptimize (buildUnisonNotes (note, 9, 2.0, envelope));
}
BENCHMARK (BM_UnisonNineVoicesOnADenseNote)->Unit (benchmark::kMicrosecond);

// One preview as the roll writes it: every kept note rebuilt from its saved lane, one publish.
static void BM_RampPreviewOverAThousandNotes (benchmark::State& state)
{
    NoteSequence sequence;
    std::vector<NoteData> kept;
    for (int i = 0; i < 1000; ++i)
    {
        const int id = sequence.addNote (40 + i % 40, i * 0.5, 1.0);
        sequence.setPitchPoints (id, { pt (0.0, 0.0), pt (0.5, 1.0), pt (1.0, 0.0) });
        kept.push_back (*sequence.findNote (id));
    }
    ramp::WriteSettings settings;
    settings.curve = { pt (0.0, -1.0), pt (1.0, 0.0) };
    settings.extendMidi = true;
    for (auto _ : state)
    {
        sequence.beginBatch();
        for (size_t i = 0; i < kept.size(); ++i)
        {
            const auto& o = kept[i];
            sequence.replaceNote (o.id, o);
            const auto w = ramp::writeRamp (o.pitchPoints, o.startBeat, o.lengthBeats, settings, ramp::depthFactorForTarget ((int) i, 7));
            sequence.resizeNote (o.id, w.start, w.length);
            sequence.editNote (o.id, [&w] (NoteData& n)
            {
                n.pitchPoints = w.points;
                n.reanchorLfos();
                n.syncLfosToAnchors();
            });
        }
        sequence.endBatch();
    }
}
BENCHMARK (BM_RampPreviewOverAThousandNotes)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
