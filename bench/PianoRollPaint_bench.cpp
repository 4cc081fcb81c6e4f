// Paint cost of the piano roll (well within one 60 Hz frame, aiming at 8 ms for 10,000 curved notes)
// and the cost of an idle or playing tick of its 33 ms loop (near zero). The overlay passes over
// the notes (scan banners, crosshair, key marks, notices, quick-bar column, swap card, REC ARMED
// card, offset pill) on an idle frame: together within 0.2 ms. The output-channel outlines of
// 10,000 routed notes in view, a quarter of them curved: within 4 ms.

#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/paint/MarkerSprites.h"
#include "pianoroll/paint/SoftwareCanvas.h"
#include "pianoroll/paint/PaintPool.h"
#include "pianoroll/paint/NotificationOverlays.h"
#include "pianoroll/paint/OutputChannelOverlay.h"
#include "pianoroll/paint/QuickBarOverlays.h"
#include "pianoroll/panels/RecordArmPanel.h"
#include "pianoroll/paint/QuickActionBar.h"
#include "pianoroll/paint/NoteStrikes.h"
#include "pianoroll/paint/PitchPointLabels.h"
#include "pianoroll/paint/Runner.h"
#include "pianoroll/mouse/RollMouse.h"
#include "pianoroll/paint/RollPasses.h"
#include "pianoroll/core/RollGeometry.h"
#include "pianoroll/voice/VoiceTracePaint.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <memory>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <random>
#include <time.h>

namespace
{
NoteSequence::NoteList curvedNotes (int count, double spanBeats)
{
    std::mt19937 rng (7);
    std::uniform_real_distribution<double> start (0.0, spanBeats - 2.0), len (0.25, 2.0), bend (-2.0, 2.0);
    std::uniform_int_distribution<int> pitch (48, 84);
    NoteSequence::NoteList notes;
    notes.reserve ((size_t) count);
    for (int i = 0; i < count; ++i)
    {
        NoteData n;
        n.noteNumber = pitch (rng);
        n.startBeat = start (rng);
        n.lengthBeats = len (rng);
        for (int p = 0; p < 8; ++p)
        {
            PitchPoint pt;
            pt.time = p / 7.0;
            pt.value = bend (rng);
            pt.handleInX = -0.04;
            pt.handleOutX = 0.04;
            pt.handleInY = 0.3;
            pt.handleOutY = -0.3;
            n.pitchPoints.push_back (pt);
        }
        notes.push_back (std::move (n));
    }
    return notes;
}

struct PaintFixture
{
    NoteSequence sequence;
    std::unique_ptr<PianoRollEditor> roll;
    juce::Image image { juce::Image::ARGB, 1600, 900, true };

    // threads: the notes layer's paint threads in all (0: the roll's default, all it may use).
    explicit PaintFixture (bool allInView, int threads = 0)
    {
        sequence.setNotes (curvedNotes (10000, allInView ? 60.0 : 240.0));
        roll = std::make_unique<PianoRollEditor> (sequence, nullptr);
        roll->getNotesCache().paintThreads = threads;
        roll->setSize (1600, 900);
        if (allInView)
        {
            auto& v = roll->getView();
            v.zoomX = 1.0f;  // the whole 64-beat canvas
            v.zoomY = 3.2f;  // 40 rows
            v.scrollY = 40.0f; // notes 87 .. 48
        }
        paintOnce(); // copies the notes and settles the canvas
        paintOnce();
    }

    void paintOnce()
    {
        juce::Graphics g (image);
        roll->paintEntireComponent (g, true);
    }
};

juce::ScopedJuceInitialiser_GUI* gui = nullptr;

double threadCpuMs()
{
    timespec ts {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double) ts.tv_sec * 1000.0 + (double) ts.tv_nsec / 1.0e6;
}

void PaintAllInView (benchmark::State& state)
{
    PaintFixture f (true);
    for (auto _ : state)
        f.paintOnce();
}
BENCHMARK (PaintAllInView)->Unit (benchmark::kMillisecond);

void PaintDefaultView (benchmark::State& state)
{
    PaintFixture f (false);
    for (auto _ : state)
        f.paintOnce();
}
BENCHMARK (PaintDefaultView)->Unit (benchmark::kMillisecond);

// Every frame a new view, a hundredth of a beat on (a fraction of a pixel in the full view, a
// pixel or two in the default one): most frames move the layer by nothing or one pixel, so little
// moves in. Arg 1: all 10,000 notes in view; arg 0: the default view.
void PaintWhileScrollingAHundredthOfABeat (benchmark::State& state)
{
    PaintFixture f (state.range (0) != 0);
    float x = 0.0f;
    for (auto _ : state)
    {
        f.roll->getView().scrollX = (x += 0.01f);
        f.paintOnce();
    }
}
BENCHMARK (PaintWhileScrollingAHundredthOfABeat)->Arg (1)->Arg (0)->Unit (benchmark::kMillisecond);

// A steady scroll as a user sees one: the view moves the same number of pixels every 60 Hz frame
// (a smooth wheel or the view following the playhead, a few hundred pixels a second), so every
// frame paints what moved in and the notes cut at the edges. Args: all in view (1; zoomed in a
// little so the view has room to move) or the default view (0); pixels a frame (5: 300 px/s, 10:
// 600 px/s). The view turns back at the ends of its scroll. "moved px" is how far the frames
// moved on average, "process cpu ms" a frame's processor time with the paint pool's threads.
void PaintWhileScrollingSteadily (benchmark::State& state)
{
    const bool allInView = state.range (0) != 0;
    PaintFixture f (allInView);
    auto& v = f.roll->getView();
    if (allInView)
    {
        v.zoomX = 1.25f; // 51 of the 64 beats
        for (int i = 0; i < 100 && (i < 2 || !f.roll->getNotesCache().isExact()); ++i)
            f.paintOnce(); // the repaint after the zoom finished before the scroll begins
    }
    const float ppb = v.getPixelsPerBeat();
    const float step = (float) state.range (1) / ppb;
    // Short of the end by a bar and more: a view reaching past the canvas would grow it (a zoom).
    const float far = std::max (0.0f, (float) v.canvasLengthBeats - v.getVisibleBeats() - 8.0f);
    float dir = 1.0f;
    double moved = 0.0;
    const double process0 = (double) std::clock() * 1000.0 / CLOCKS_PER_SEC;
    int frames = 0;
    for (auto _ : state)
    {
        if (v.scrollX + dir * step > far || v.scrollX + dir * step < 0.0f)
            dir = -dir;
        const float before = v.scrollX;
        v.scrollX += dir * step;
        f.paintOnce();
        moved += std::abs (v.scrollX - before) * ppb;
        ++frames;
    }
    state.counters["process cpu ms"] = ((double) std::clock() * 1000.0 / CLOCKS_PER_SEC - process0) / std::max (1, frames);
    state.counters["moved px"] = moved / std::max (1, frames);
    state.counters["zoom kept"] = v.getPixelsPerBeat() == ppb ? 1.0 : 0.0;
    const auto& cache = f.roll->getNotesCache();
    state.counters["strip refills"] = cache.stripRefills;
    state.counters["builds"] = cache.builds;
    state.counters["wholeAfterMoves"] = cache.wholeAfterMoves;
    state.counters["refills"] = cache.refills;
    state.counters["grid moved"] = (double) cache.freshShifts / std::max (1, frames);
}
BENCHMARK (PaintWhileScrollingSteadily)->Args ({ 1, 5 })->Args ({ 0, 5 })->Args ({ 1, 10 })->Args ({ 0, 10 })->Unit (benchmark::kMillisecond);

// A zoom, then at once a steady scroll of 5 px a frame for 12 frames, while the layer is still being
// painted again behind the zoom's preview (all 10,000 curved notes in view): one iteration is the
// zoom's frame and the scroll's. "process cpu ms" is a frame's processor time with the paint
// pool's threads, "refills a zoom" the whole repaints begun per zoom (one: the scroll goes on with
// the repaint instead of beginning it again), "exact at the end" whether the layer was exact when
// each scroll ended.
void PaintWhileScrollingRightAfterAZoom (benchmark::State& state)
{
    PaintFixture f (true);
    auto& v = f.roll->getView();
    auto& cache = f.roll->getNotesCache();
    const float z = v.zoomX;
    int zooms = 0, frames = 0, exactAtEnd = 0;
    const double process0 = (double) std::clock() * 1000.0 / CLOCKS_PER_SEC;
    const int refills0 = cache.refills;
    for (auto _ : state)
    {
        v.zoomX = (zooms++ % 2 == 0) ? z * 1.25f : z * 1.4f;
        v.scrollX = 0.0f;
        f.paintOnce();
        ++frames;
        for (int i = 0; i < 12; ++i)
        {
            v.scrollX += 5.0f / v.getPixelsPerBeat();
            f.paintOnce();
            ++frames;
        }
        exactAtEnd += cache.isExact() ? 1 : 0;
    }
    state.counters["process cpu ms"] = ((double) std::clock() * 1000.0 / CLOCKS_PER_SEC - process0) / std::max (1, frames);
    state.counters["refills a zoom"] = (double) (cache.refills - refills0) / std::max (1, zooms);
    state.counters["exact at the end"] = (double) exactAtEnd / std::max (1, zooms);
}
BENCHMARK (PaintWhileScrollingRightAfterAZoom)->Unit (benchmark::kMillisecond)->Iterations (8);

// One frame right after the view moved, then back to a settled view (untimed): what a wheel notch
// costs on a big sketch. Arg 1: all 10,000 notes in view; arg 0: the default view. The counter
// "frames to exact" is how many frames the layer took to be repainted exactly after the move,
// "slowest following ms" the slowest of those frames and "mean following ms" their mean (the slowest
// one is at the mercy of a loaded machine). The "cpu" counters measure the same frames in this
// thread's processor time, which a machine busy with other work does not inflate.
template <typename Move>
void frameAfterMove (benchmark::State& state, Move&& move)
{
    PaintFixture f (state.range (0) != 0, (int) state.range (1));
    auto& cache = f.roll->getNotesCache();
    cache.refillAfterMoves = state.range (0) != 2; // 2: all in view, every move repainted by tiles
    double framesToExact = 0.0, slowestFollowing = 0.0, followingTotal = 0.0, slowestCpu = 0.0, cpuTotal = 0.0;
    int followingFrames = 0;
    int moves = 0;
    for (auto _ : state)
    {
        move (f.roll->getView(), moves++);
        f.paintOnce();
        state.PauseTiming();
        int frames = 1;
        while (!cache.isExact() && frames < 10000)
        {
            const double t0 = juce::Time::getMillisecondCounterHiRes(), c0 = threadCpuMs();
            f.paintOnce();
            const double took = juce::Time::getMillisecondCounterHiRes() - t0, cpu = threadCpuMs() - c0;
            slowestCpu = std::max (slowestCpu, cpu);
            cpuTotal += cpu;
            slowestFollowing = std::max (slowestFollowing, took);
            followingTotal += took;
            ++followingFrames;
            ++frames;
        }
        framesToExact += frames;
        state.ResumeTiming();
    }
    state.counters["frames to exact"] = framesToExact / std::max (1, moves);
    // The frames that sharpen the layer afterwards must stay within a frame too.
    state.counters["slowest following ms"] = slowestFollowing;
    state.counters["mean following ms"] = followingTotal / std::max (1, followingFrames);
    state.counters["slowest following cpu ms"] = slowestCpu;
    state.counters["mean following cpu ms"] = cpuTotal / std::max (1, followingFrames);
    state.counters["mean tile ms"] = cache.tileMsTotal / std::max (1, cache.tilesPainted);
    state.counters["tiles a frame"] = cache.tilesPainted / std::max (1.0, (double) followingFrames);
    // The whole repaint a zoom starts behind its preview: its cost in all and a frame's share.
    state.counters["refill ms"] = cache.refillMsTotal / std::max (1, cache.refillsDone);
    state.counters["refill ms a frame"] = cache.refillMsTotal / std::max (1, cache.refillFrames);
    state.counters["painted whole in the move's frame"] = cache.wholeAfterMoves / (double) std::max (1, moves);
    state.counters["threads"] = cache.pool != nullptr ? cache.pool->threadCount() : 1;
}

// The notes layer painted again whole every frame (all 10,000 curved notes in view): what the
// repaint after a zoom spreads over its frames. Arg: paint threads (1: one; 0: all the roll uses;
// 2: two, where the threads hardly contend, so "batch cpu ms" there shows what cutting the layer
// into pieces costs besides the notes themselves).
void RepaintNotesLayerWhole (benchmark::State& state)
{
    PaintFixture f (true, (int) state.range (0));
    auto& cache = f.roll->getNotesCache();
    // Where the wall time goes: the layer's own paint within the frame, the pool's batch within
    // it, and each thread's time in that batch (its start after the batch was handed out, and its
    // work), summed over the iterations.
    double layerMs = 0.0, batchMs = 0.0, cpuSum = 0.0, busyMean = 0.0, busyLeast = 0.0, busyMost = 0.0, startMost = 0.0;
    double cpuLeast = 0.0, cpuMost = 0.0; // the threads' own processor time: the balance, whatever else the machine runs
    for (auto _ : state)
    {
        cache.valid = false;
        f.paintOnce();
        layerMs += cache.wholePaintMs;
        if (cache.pool != nullptr)
        {
            const auto& t = cache.pool->lastBatch();
            batchMs += t.wallMs;
            double sum = 0.0, least = 1.0e9, most = 0.0, cpuLow = 1.0e9, cpuHigh = 0.0;
            for (size_t i = 0; i < t.busyMs.size(); ++i)
            {
                if (t.startMs[i] >= 0.0) // a thread that skipped the batch did none of it
                {
                    cpuLow = std::min (cpuLow, t.cpuMs[i]);
                    cpuHigh = std::max (cpuHigh, t.cpuMs[i]);
                }
                sum += t.busyMs[i];
                cpuSum += t.cpuMs[i];
                least = std::min (least, t.busyMs[i]);
                most = std::max (most, t.busyMs[i]);
                startMost = std::max (startMost, t.startMs[i]);
            }
            busyMean += sum / (double) std::max<size_t> (1, t.busyMs.size());
            busyLeast += least;
            busyMost += most;
            cpuLeast += cpuLow < 1.0e9 ? cpuLow : 0.0;
            cpuMost += cpuHigh;
        }
    }
    const double n = (double) std::max<benchmark::IterationCount> (1, state.iterations());
    state.counters["layer ms"] = layerMs / n;
    state.counters["batch ms"] = batchMs / n;
    state.counters["busy mean ms"] = busyMean / n;
    state.counters["busy least ms"] = busyLeast / n;
    state.counters["busy most ms"] = busyMost / n;
    state.counters["latest start ms"] = startMost;
    state.counters["batch cpu ms"] = cpuSum / n; // all threads' processor time in the batch
    state.counters["cpu least ms"] = cpuLeast / n;
    state.counters["cpu most ms"] = cpuMost / n;
}
BENCHMARK (RepaintNotesLayerWhole)->Arg (1)->Arg (0)->Arg (2)->Unit (benchmark::kMillisecond)->Iterations (4);

void PaintFrameAfterScroll (benchmark::State& state)
{
    frameAfterMove (state, [] (quillotone::RollView& v, int i) { v.scrollX = (i % 2 == 0) ? 0.75f : 0.0f; });
}
BENCHMARK (PaintFrameAfterScroll)->Args ({ 1, 0 })->Args ({ 0, 0 })->Unit (benchmark::kMillisecond)->Iterations (6);

void PaintFrameAfterZoom (benchmark::State& state)
{
    frameAfterMove (state, [z = 0.0f] (quillotone::RollView& v, int i) mutable {
        if (z == 0.0f)
            z = v.zoomX;
        v.zoomX = (i % 2 == 0) ? z * 1.1f : z;
    });
}
// First arg 2: as 1, but repainted by tiles as a scroll along time is, to compare with. Second
// arg: paint threads (1: one; 0: all the roll uses).
BENCHMARK (PaintFrameAfterZoom)
    ->Args ({ 1, 0 })
    ->Args ({ 0, 0 })
    ->Args ({ 1, 1 })
    ->Args ({ 0, 1 })
    ->Args ({ 2, 1 })
    ->Unit (benchmark::kMillisecond)
    ->Iterations (6);

// The notes layer painted whole, every frame, with all 10,000 curved notes in view: what the
// painter itself costs (bodies and pitch-point markers), without the layer's reuse. Args: the
// physical scale the roll is painted at (1 or 2; at 2 the layer has four times the pixels); 1 with
// every note selected (80,000 selected markers); 1 with the markers stroked instead of blitted
// from their cached images (what they cost without them). Last arg: paint threads (1: one; 0: all
// the roll uses).
void paintWholeNotesLayer (benchmark::State& state, float scale, bool allSelected, bool stroked, int threads)
{
    PaintFixture f (true, threads);
    if (allSelected)
        for (const auto& n : f.roll->getLocalNotes())
            f.roll->getState().selection.noteIds.insert (n.id);
    quillotone::MarkerSprites::setEnabled (!stroked);
    juce::Image image (juce::Image::ARGB, (int) (1600 * scale), (int) (900 * scale), true);
    const auto paint = [&] {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        f.roll->paintEntireComponent (g, true);
    };
    paint();
    paint();
    auto& cache = f.roll->getNotesCache();
    const int before = cache.builds;
    for (auto _ : state)
    {
        cache.valid = false;
        paint();
    }
    if (const char* png = std::getenv ("QUILLOTONE_LAYER_PNG"))
    {
        juce::File (png).deleteFile();
        juce::FileOutputStream out { juce::File (png) };
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
    quillotone::MarkerSprites::setEnabled (true);
    state.counters["whole paints"] = (double) (cache.builds - before) / (double) std::max<benchmark::IterationCount> (1, state.iterations());
}

void PaintWholeNotesLayer (benchmark::State& state)
{
    paintWholeNotesLayer (state, (float) state.range (0), state.range (1) != 0, state.range (2) != 0, (int) state.range (3));
}
BENCHMARK (PaintWholeNotesLayer)
    ->Args ({ 1, 0, 0, 1 })
    ->Args ({ 1, 0, 0, 0 })
    ->Args ({ 2, 0, 0, 1 })
    ->Args ({ 2, 0, 0, 0 })
    ->Args ({ 1, 1, 0, 1 })
    ->Args ({ 1, 0, 1, 1 })
    ->Args ({ 1, 1, 1, 1 })
    ->Unit (benchmark::kMillisecond)
    ->Iterations (3);

// The same whole layer with every blit and fill made through the framework's own calls instead of
// straight on the layer's pixels (the pictures are the same): what the direct path saves. Args: the
// physical scale; paint threads (1: one; 0: all the roll uses).
void PaintWholeNotesLayerThroughTheFramework (benchmark::State& state)
{
    quillotone::softwarecanvas::setEnabled (false);
    paintWholeNotesLayer (state, (float) state.range (0), false, false, (int) state.range (1));
    quillotone::softwarecanvas::setEnabled (true);
}
BENCHMARK (PaintWholeNotesLayerThroughTheFramework)->Args ({ 1, 1 })->Args ({ 2, 1 })->Unit (benchmark::kMillisecond)->Iterations (3);

// The note painter's mix: 80 % with 8 to 32 pitch points, 10 % with an 8-cycle pitch LFO, 10 %
// chopped, 100 selected, all 10,000 visible in a 1600 × 1000 roll. Arg 1: a new view every frame.
NoteSequence::NoteList mixedNotes()
{
    std::mt19937 rng (11);
    std::uniform_real_distribution<double> start (0.0, 58.0), len (0.25, 2.0), bend (-2.0, 2.0);
    std::uniform_int_distribution<int> pitch (50, 86), points (8, 32);
    NoteSequence::NoteList notes;
    for (int i = 0; i < 10000; ++i)
    {
        NoteData n;
        n.noteNumber = pitch (rng);
        n.startBeat = start (rng);
        n.lengthBeats = len (rng);
        const int kind = i % 10;
        if (kind < 8)
        {
            const int count = points (rng);
            for (int p = 0; p < count; ++p)
            {
                PitchPoint pt;
                pt.time = p / (double) (count - 1);
                pt.value = bend (rng);
                n.pitchPoints.push_back (pt);
            }
        }
        else if (kind == 8)
        {
            PitchPoint a, b;
            b.time = 1.0;
            n.pitchPoints = { a, b };
            PitchLfo lfo;
            lfo.cycles = 8.0;
            lfo.depth = 1.0;
            for (int k = 0; k <= 128; ++k)
            {
                PitchPoint g;
                g.time = k / 128.0;
                g.value = std::sin (g.time * lfo.cycles * juce::MathConstants<double>::twoPi);
                lfo.generatedPoints.push_back (g);
            }
            n.pitchLfos.push_back (lfo);
        }
        else
        {
            n.chopOn = true;
            n.chop.cutPositions = { 0.0, 0.25, 0.5, 0.75, 1.0 };
        }
        notes.push_back (std::move (n));
    }
    return notes;
}

void PaintNoteMix (benchmark::State& state)
{
    NoteSequence sequence;
    sequence.setNotesRenumbered (mixedNotes());
    PianoRollEditor roll (sequence, nullptr);
    roll.setSize (1600, 1000);
    auto& v = roll.getView();
    v.zoomX = 1.0f;
    v.zoomY = 3.2f; // 40 rows: notes 88 .. 49
    v.scrollY = 39.0f;
    roll.resyncFromSequence();
    for (int i = 0; i < 100; ++i)
        roll.getState().selection.noteIds.insert (roll.getLocalNotes()[(size_t) i * 97].id);
    juce::Image image (juce::Image::ARGB, 1600, 1000, true);
    const auto paintOnce = [&] {
        juce::Graphics g (image);
        roll.paintEntireComponent (g, true);
    };
    paintOnce();
    paintOnce();
    float x = 0.0f;
    for (auto _ : state)
    {
        if (state.range (0) != 0)
            v.scrollX = (x += 0.01f);
        paintOnce();
    }
}
BENCHMARK (PaintNoteMix)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

// The grid pass of a 1600 × 1000 roll: painted straight onto the frame (a moving view) and drawn
// from its cached image (a still one, which should cost well under a millisecond). The frame is an
// opaque image, as an opaque window's backing image is on Linux.
void GridPass (benchmark::State& state)
{
    NoteSequence sequence;
    PianoRollEditor roll (sequence, nullptr);
    roll.setSize (1600, 1000);
    juce::Image image (juce::Image::RGB, 1600, 1000, false);
    quillotone::RollFrameColours colours;
    quillotone::RollFrame frame { .view = roll.getView(), .model = roll.getModel(), .state = roll.getState(), .colours = colours };
    const bool cached = state.range (0) != 0;
    frame.gridCache = cached ? &roll.getGridCache() : nullptr;
    quillotone::HitZones zones;
    const auto once = [&] {
        juce::Graphics g (image);
        quillotone::drawGrid (g, frame, zones);
    };
    once();
    once();
    for (auto _ : state)
        once();
}
BENCHMARK (GridPass)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

// The quick-action bar of a 1600 × 1000 roll with a selection (every button lit and drawn) and the
// flip's side half out: aimed at 0.2 ms a frame.
void QuickActionBarPass (benchmark::State& state)
{
    NoteSequence sequence;
    PianoRollEditor roll (sequence, nullptr);
    roll.setSize (1600, 1000);
    roll.getState().selection.primaryNoteId = 1;
    auto& bar = roll.getPanels().quickBar;
    bar.flipHovered = true;
    bar.flipSlide.value = bar.flipSlide.target = 1.0f;
    bar.gearShown = true;
    bar.gearIndex = 2;
    bar.gearSlide.value = bar.gearSlide.target = 1.0f;
    juce::Image image (juce::Image::RGB, 1600, 1000, false);
    quillotone::RollFrameColours colours;
    quillotone::RollFrame frame { .view = roll.getView(), .model = roll.getModel(), .state = roll.getState(), .colours = colours };
    frame.panels = &roll.getPanels();
    frame.hiResMs = 1.0e6;
    quillotone::HitZones zones;
    for (auto _ : state)
    {
        juce::Graphics g (image);
        quillotone::quickbar::drawQuickActionBar (g, frame, zones);
    }
}
BENCHMARK (QuickActionBarPass)->Unit (benchmark::kMillisecond);

// The late overlays of a 1600 × 1000 roll: 200 selected pitch points with their tags, 64 strike
// labels and the runner on the current note. Aimed at 0.5 ms a frame together.
void LabelsStrikesRunner (benchmark::State& state)
{
    NoteSequence sequence;
    PianoRollEditor roll (sequence, nullptr);
    roll.setSize (1600, 1000);
    auto& view = roll.getView();
    NoteSequence::NoteList notes;
    for (int i = 0; i < 50; ++i)
    {
        NoteData n;
        n.noteNumber = 70 + (i % 8);
        n.startBeat = 0.5 + i * 0.6;
        n.lengthBeats = 0.5;
        n.pitchPoints = {{0.0, 0.0}, {0.33, 1.0}, {0.66, -1.0}, {1.0, 0.5}};
        notes.push_back (n);
    }
    sequence.setNotes (notes);
    roll.resyncFromSequence();
    auto& mouse = roll.getMouse();
    for (const auto& n : roll.getLocalNotes())
        for (int p = 0; p < 4; ++p)
            mouse.selectedPoints.insert ({n.id, p});
    // With the Highlight tool the points' group box (which would hide the tags) is not shown.
    roll.getState().currentTool = 2;
    auto& panels = roll.getPanels();
    for (int i = 0; i < quillotone::NoteStrikeState::maxStrikes; ++i)
    {
        quillotone::NoteStrike s;
        s.noteId = i;
        s.startBeat = 0.5 + i * 0.4;
        s.endBeat = s.startBeat + 4.0;
        s.noteNumber = 70 + (i % 8);
        s.name = "A#5";
        s.pitch = s.noteNumber + 0.25;
        panels.noteStrikes.strikes.push_back (s);
    }
    panels.runner.on = true;
    roll.getState().selection.primaryNoteId = roll.getLocalNotes().front().id;
    juce::Image image (juce::Image::RGB, 1600, 1000, false);
    quillotone::RollFrameColours colours;
    quillotone::RollFrame frame { .view = view, .model = roll.getModel(), .state = roll.getState(), .colours = colours };
    frame.panels = &panels;
    frame.mouse = &mouse;
    frame.selectedPoints = &mouse.selectedPoints;
    frame.playing = true;
    frame.playheadBeat = roll.getLocalNotes().front().startBeat + 0.2;
    frame.hiResMs = 100.0;
    quillotone::HitZones zones;
    const auto paintInto = [&] (juce::Image& target) {
        juce::Graphics g (target);
        quillotone::pointlabels::drawPitchPointLabels (g, frame, zones);
        quillotone::strikes::drawNoteStrikes (g, frame, zones);
        quillotone::runner::drawRunner (g, frame, zones);
    };
    const auto once = [&] { paintInto (image); };
    once();
    for (auto _ : state)
        once();
    // PIANO_ROLL_BENCH_PNG=folder keeps one frame over a striped background, to look at or to
    // compare with another build's.
    if (const char* folder = std::getenv ("PIANO_ROLL_BENCH_PNG"))
    {
        juce::Image picture (juce::Image::RGB, 1600, 1000, true);
        {
            juce::Graphics g (picture);
            for (int x = 0; x < 1600; x += 8)
            {
                g.setColour (juce::Colour::fromHSV ((float) (x % 96) / 96.0f, 0.6f, 0.3f + 0.5f * (float) ((x / 8) % 3) / 2.0f, 1.0f));
                g.fillRect (x, 0, 8, 1000);
            }
        }
        paintInto (picture);
        juce::FileOutputStream out (juce::File (folder).getChildFile ("labels-strikes-runner.png"));
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (picture, out);
    }
}
BENCHMARK (LabelsStrikesRunner)->Unit (benchmark::kMillisecond);

void TickIdle (benchmark::State& state)
{
    NoteSequence sequence;
    sequence.setNotes (curvedNotes (1000, 64.0));
    PianoRollEditor roll (sequence, nullptr);
    roll.setSize (1600, 900);
    roll.runTickForTests();
    for (auto _ : state)
        roll.runTickForTests();
}
BENCHMARK (TickIdle)->Unit (benchmark::kMicrosecond);

void TickPlaying (benchmark::State& state)
{
    NoteSequence sequence;
    sequence.setNotes (curvedNotes (1000, 64.0));
    PianoRollEditor roll (sequence, nullptr);
    roll.setSize (1600, 900);
    roll.setExternalPlayheadActive (true);
    roll.runTickForTests();
    double beat = 0.0;
    for (auto _ : state)
    {
        roll.setExternalPlayhead (beat += 0.01);
        roll.runTickForTests();
    }
}
BENCHMARK (TickPlaying)->Unit (benchmark::kMicrosecond);
// The mix above with what the note painter draws beside the bodies: the chopped notes carry a
// pressure lane and the width source is pressure (expression shapes and width-following ribbons),
// 100 equation preview notes and 100 drag ghosts of an open Quantize dialog. Arg 1: a new view
// every frame.
void PaintNoteMixWithOverlays (benchmark::State& state)
{
    AppSettings::instance().setAssignWidthSource (1);
    auto notes = mixedNotes();
    for (auto& n : notes)
        if (n.chopOn)
        {
            PitchPoint a, b;
            b.time = 1.0;
            b.value = 1.0;
            n.pressurePoints = { a, b };
            n.pressureEdited = true;
        }
    NoteSequence sequence;
    sequence.setNotesRenumbered (notes);
    PianoRollEditor roll (sequence, nullptr);
    roll.setSize (1600, 1000);
    auto& v = roll.getView();
    v.zoomX = 1.0f;
    v.zoomY = 3.2f;
    v.scrollY = 39.0f;
    roll.resyncFromSequence();
    auto& overlays = roll.getNotePass().overlays;
    for (int i = 0; i < 100; ++i)
    {
        const auto& n = roll.getLocalNotes()[(size_t) i * 97];
        roll.getState().selection.noteIds.insert (n.id);
        auto preview = n;
        preview.noteNumber += 2;
        overlays.equationPreviewNotes.push_back (preview);
        auto kept = n;
        kept.startBeat += 0.5;
        overlays.quantizeKept.push_back (kept);
    }
    overlays.equationPreviewOn = overlays.quantizeOpen = true;
    juce::Image image (juce::Image::ARGB, 1600, 1000, true);
    const auto paintOnce = [&] {
        juce::Graphics g (image);
        roll.paintEntireComponent (g, true);
    };
    paintOnce();
    paintOnce();
    float x = 0.0f;
    for (auto _ : state)
    {
        if (state.range (0) != 0)
            v.scrollX = (x += 0.01f);
        paintOnce();
    }
    AppSettings::instance().setAssignWidthSource (0);
}
BENCHMARK (PaintNoteMixWithOverlays)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
// A full voice trace (8192 frames, all three ribbons, the lane line in the open panel) across a
// 1920 x 1080 roll, most of it in view: budget 4 ms.
void DrawVoiceTrace (benchmark::State& state)
{
    NoteSequence sequence;
    PianoRollEditor roll (sequence, nullptr);
    roll.setSize (1920, 1080);
    auto& v = roll.getView();
    v.zoomX = 1.0f;
    juce::Image image (juce::Image::ARGB, 1920, 1080, true);
    {
        juce::Graphics g (image);
        roll.paintEntireComponent (g, true);
    }
    quillotone::VoiceTrace trace;
    trace.reset (1);
    for (int i = 0; i < quillotone::VoiceTrace::maxPoints; ++i)
    {
        const float pitch = 62.0f + 5.0f * std::sin ((float) i * 0.01f);
        trace.append (i * (64.0 / quillotone::VoiceTrace::maxPoints), pitch - 7.0f, pitch, 0.5f, 1, 0.6f, 0.4f, 0.5f);
    }
    for (auto _ : state)
    {
        juce::Graphics g (image);
        benchmark::DoNotOptimize (quillotone::drawVoiceTrace (g, {v, trace, 1080, true, quillotone::getExpressionPanelBounds (v)}));
    }
}
BENCHMARK (DrawVoiceTrace)->Unit (benchmark::kMillisecond);

void OverlayPassesIdle (benchmark::State& state)
{
    using namespace quillotone;
    QuillotoneAudioProcessor processor;
    NoteSequence sequence;
    PianoRollEditor roll (sequence, &processor);
    roll.setSize (1400, 800);
    // An idle frame with the usual things on: the crosshair, and the offset pill for a non-zero offset.
    roll.getPanels().crosshairShown = true;
    roll.getPanels().crosshairPointer = { 700.0f, 400.0f };
    processor.getSketchSettings().playOffsetMs = (int) state.range (0);
    juce::Image image (juce::Image::ARGB, 1400, 800, true);
    HitZones zones;
    RollFrame frame { .view = roll.getView(), .model = roll.getModel(), .state = roll.getState() };
    frame.panels = &roll.getPanels();
    frame.processor = &processor;
    frame.hasProcessor = true;
    frame.scanLayers = &processor.scanLayers;
    for (auto _ : state)
    {
        juce::Graphics g (image);
        overlays::drawControllerAndScanBanners (g, frame, zones);
        overlays::drawCrosshairPass (g, frame, zones);
        overlays::drawKeyMarksPass (g, frame, zones);
        overlays::drawNoticeRow (g, frame, zones);
        quickcolumn::drawQuickBarButtons (g, frame, zones);
        quickcolumn::drawSynthSwapCard (g, frame, zones);
        recarm::drawRecArmPanel (g, frame, zones);
        quickcolumn::drawPlaybackOffsetPill (g, frame, zones);
    }
}
BENCHMARK (OverlayPassesIdle)->Arg (0)->Arg (-12)->Unit (benchmark::kMicrosecond);

// Every note routed to a channel, a quarter of them curved: a sketch of 240 beats seen in the
// roll's first view (0), and all 10,000 in one view (1).
void OutputChannelOverlay10k (benchmark::State& state)
{
    const bool allInView = state.range (0) != 0;
    auto notes = curvedNotes (10'000, allInView ? 60.0 : 240.0);
    for (size_t i = 0; i < notes.size(); ++i)
    {
        notes[i].id = (int) i + 1;
        notes[i].outputChannel = 1 + (int) (i % 15);
        if (i % 4 != 0)
            notes[i].pitchPoints.clear();
    }
    quillotone::RollView view;
    view.width = 1600;
    view.height = 900;
    view.canvasLengthBeats = allInView ? 64 : 240;
    view.zoomX = allInView ? 1.0f : 2.0f;
    view.zoomY = 3.2f;
    view.scrollY = 40.0f;
    juce::Image image (juce::Image::ARGB, view.width, view.height, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        quillotone::outputchannel::paintOutputChannelOverlay (g, view, notes);
    }
}
BENCHMARK (OutputChannelOverlay10k)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI init;
    gui = &init;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
