// A brush stroke into notes: the sweeps it is cut into, the reduction of each sweep's wobble and the
// cubic fit of its spans, with an outside check of the reduction against Debian's python3-shapely.

#include "model/CurveEvaluation.h"
#include "transforms/BrushFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <pthread.h>
#include <random>
#include <sstream>
#include <string>

using namespace quillotone;

namespace
{
    // Walks from one listed beat to the next in even steps, all at one pitch. The first beat is
    // pushed once and each leg starts at i = 1, so a turning point appears once: {0.0, 0.5, 0.3}
    // gives 1 + 50 + 20 = 71 samples. The list must not be empty.
    std::vector<BrushSample> strokeThrough (std::initializer_list<double> turns, double step = 0.01, double pitch = 60.0)
    {
        std::vector<BrushSample> out;
        const std::vector<double> at (turns);
        out.push_back ({at.front(), pitch});
        for (size_t k = 1; k < at.size(); ++k)
        {
            const double from = at[k - 1], to = at[k];
            // Rounded, because a quotient such as 0.2 / 0.01 may come out a hair under a whole
            // number, and truncating would then lose a step.
            const int steps = (int) std::lround (std::abs (to - from) / step);
            for (int i = 1; i <= steps; ++i)
                out.push_back ({from + (to - from) * i / steps, pitch});
        }
        return out;
    }

    // Lowest to highest beat instead of last minus first, so a leftward sweep also measures
    // positive. One sample gives 0; an empty sweep must not be passed, as both iterators would be
    // the end.
    double extent (const std::vector<BrushSample>& sweep)
    {
        const auto [lo, hi] = std::minmax_element (sweep.begin(), sweep.end(),
                                                   [] (const BrushSample& a, const BrushSample& b) { return a.beat < b.beat; });
        return hi->beat - lo->beat;
    }

    // Samples of the cubic (0, 0) (1/3, c1) (2/3, c2) (1, 1): its time runs evenly with the parameter.
    std::vector<TimeValue> cubicSamples (double c1, double c2, int n)
    {
        std::vector<TimeValue> out;
        // Both ends are included, so n steps give n + 1 samples and the last index is n. n must be
        // at least 1, since it divides.
        for (int i = 0; i <= n; ++i)
        {
            const double s = (double) i / n;
            out.emplace_back (s, cubicBezier (s, 0.0, c1, c2, 1.0));
        }
        return out;
    }
} // namespace

// At 100 pixels per beat the turn threshold is ten pixels, 0.1 beat.
TEST (BrushFit, SweepsAreCutAtTurnsAndShortHooksDropped)
{
    constexpr double r = 0.1;
    // Length alone does not decide what is dropped. The 0.2 sweep in the middle of the first row
    // stays, while a 0.2 hook at the start of another goes; and in {0.0, 0.2, 0.05}, where both
    // ends are short, the first still stays so that the stroke leaves a note.
    const struct
    {
        const char* what;
        std::vector<BrushSample> stroke;
        std::vector<double> extents; // of the sweeps kept, in order
    } rows[] = {
        {"right 50 px, back 20, right 50: three notes", strokeThrough ({0.0, 0.5, 0.3, 0.8}), {0.5, 0.2, 0.5}},
        {"a step back of only 8 px is no turn", strokeThrough ({0.0, 0.5, 0.42, 0.8}), {0.8}},
        {"a hook of 15 px at the end is dropped", strokeThrough ({0.0, 0.5, 0.35}), {0.5}},
        {"a hook of 20 px at the start is dropped", strokeThrough ({0.3, 0.1, 0.6}), {0.5}},
        {"both ends short: the first sweep alone", strokeThrough ({0.0, 0.2, 0.05}), {0.2}},
        {"leftwards, back right, leftwards again", strokeThrough ({1.0, 0.4, 0.7, 0.1}), {0.6, 0.3, 0.6}},
        {"one sample is one sweep", {{1.0, 60.0}}, {0.0}},
        {"no sample, no sweep", {}, {}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const auto sweeps = splitStrokeIntoSweeps (row.stroke, r);
        // The loop below indexes both lists by the same i, so a differing count has to end the
        // test here.
        ASSERT_EQ (sweeps.size(), row.extents.size());
        for (size_t i = 0; i < sweeps.size(); ++i)
            EXPECT_NEAR (extent (sweeps[i]), row.extents[i], 1e-9) << "sweep " << i;
    }

    // Neighbouring sweeps share the turning sample.
    const auto three = splitStrokeIntoSweeps (strokeThrough ({0.0, 0.5, 0.3, 0.8}), r);
    ASSERT_EQ (three.size(), 3u);
    EXPECT_DOUBLE_EQ (three[0].back().beat, 0.5);
    EXPECT_DOUBLE_EQ (three[1].front().beat, 0.5);
    EXPECT_DOUBLE_EQ (three[1].back().beat, 0.3);
    EXPECT_DOUBLE_EQ (three[2].front().beat, 0.3);
}

TEST (BrushFit, SpanFitOfLinesCubicsAndDegenerateSpans)
{
    {
        SCOPED_TRACE ("straight samples: no handles");
        std::vector<TimeValue> line;
        for (int i = 0; i <= 10; ++i)
            line.emplace_back (i / 10.0, 0.5 * i / 10.0);
        const auto fit = fitSpanBezier (line, 0.1, 0, 10);
        // Compared exactly: a straight span must come back with zero handles, not with tiny ones
        // left over from solving the fit.
        EXPECT_EQ (fit.outHandle[0], 0.0);
        EXPECT_EQ (fit.outHandle[1], 0.0);
        EXPECT_EQ (fit.inHandle[0], 0.0);
        EXPECT_EQ (fit.inHandle[1], 0.0);
        EXPECT_LT (fit.maxError, 1e-12);
    }
    {
        SCOPED_TRACE ("samples of a known cubic: found again, inside the value range");
        // With control values 0 and 1 the curve is 3s^2 - 2s^3, an S shape whose value range is
        // that of its end points.
        const auto pts = cubicSamples (0.0, 1.0, 40);
        const double threshold = 0.02;
        const auto fit = fitSpanBezier (pts, threshold, 0, 40);
        EXPECT_LT (fit.maxError, threshold);
        // Handles are offsets from their own end of the span: the first control point at 1/3 is
        // +1/3 from the start, the second at 2/3 is -1/3 from the end. For the same reason the end
        // value 1.0 is added to the in handle's value below.
        EXPECT_NEAR (fit.outHandle[0], 1.0 / 3.0, 1e-6);
        EXPECT_NEAR (fit.inHandle[0], -1.0 / 3.0, 1e-6);
        EXPECT_GE (fit.outHandle[1], 0.0 - 1e-12); // the control values stay within 0..1
        EXPECT_LE (fit.outHandle[1], 1.0 + 1e-12);
        EXPECT_GE (1.0 + fit.inHandle[1], -1e-12);
        EXPECT_LE (1.0 + fit.inHandle[1], 1.0 + 1e-12);
        // Zero handles stand for the straight line. At s = 0.25 the curve is at 0.156 and the line
        // at 0.25, a miss of 0.094, so the small error above comes from the handles.
        const auto straight = measureSpanError (pts, 0, 40, {0.0, 0.0}, {0.0, 0.0});
        EXPECT_GT (straight.first, 0.05) << "the line alone would miss it";
    }
    {
        SCOPED_TRACE ("a hump drawn above the ends: the handles never rise above the highest sample");
        std::vector<TimeValue> hump;
        for (int i = 0; i <= 20; ++i)
            hump.emplace_back (i / 20.0, std::sin (M_PI * i / 20.0));
        // Both ends lie at about 0, so the handle offsets are the control values themselves. A
        // symmetric cubic reaches 3/4 of its control value in the middle and would need 4/3 to
        // touch the top sample at 1, so the limit really takes hold here.
        const auto fit = fitSpanBezier (hump, 0.02, 0, 20);
        EXPECT_LE (fit.outHandle[1], 1.0 + 1e-12);
        EXPECT_LE (fit.inHandle[1], 1.0 + 1e-12);
        EXPECT_GT (fit.outHandle[1], 0.5) << "a real fit, not the line";
    }
    {
        SCOPED_TRACE ("a singular system: every inner sample at the span's start time");
        // At the start of the span the weights of both inner control points are 0, so these
        // samples say nothing about the handles and the equations have no single solution. The fit
        // must fall back to the line, which sample 1 misses by 1.0 and sample 2 by 0.5.
        const std::vector<TimeValue> pts {{0.0, 0.0}, {0.0, 1.0}, {0.0, 0.5}, {1.0, 0.0}};
        const auto fit = fitSpanBezier (pts, 0.1, 0, 3);
        EXPECT_EQ (fit.outHandle[1], 0.0);
        EXPECT_EQ (fit.inHandle[1], 0.0);
        EXPECT_DOUBLE_EQ (fit.maxError, 1.0);
        EXPECT_EQ (fit.worstIndex, 1);
    }
    {
        SCOPED_TRACE ("two neighbours or a span without time: nothing to fit");
        // Indices 0 and 1 have no sample between them; 1 and 2 share the time 0.5, so the span has
        // zero length. Both report -1 as the worst index, meaning no sample to split at.
        const std::vector<TimeValue> pts {{0.0, 0.0}, {0.5, 3.0}, {0.5, 1.0}};
        const auto near = fitSpanBezier (pts, 0.1, 0, 1);
        EXPECT_EQ (near.worstIndex, -1);
        EXPECT_EQ (near.maxError, 0.0);
        const auto flat = fitSpanBezier (pts, 0.1, 1, 2);
        EXPECT_EQ (flat.worstIndex, -1);
    }
}

TEST (BrushFit, TheWorstIndexIsTheFirstSampleReachingTheLargestError)
{
    const double none[2] = {0.0, 0.0};
    const struct
    {
        const char* what;
        std::vector<TimeValue> pts;
        double error;
        int worst;
    } rows[] = {
        {"one sample off the line", {{0, 0}, {0.25, 0}, {0.5, 0.3}, {0.75, 0}, {1, 0}}, 0.3, 2},
        {"two equally far: the earlier", {{0, 0}, {0.25, -0.4}, {0.5, 0}, {0.75, 0.4}, {1, 0}}, 0.4, 1},
        {"all on the line", {{0, 0}, {0.5, 0.5}, {1, 1}}, 0.0, -1},
        {"no inner sample", {{0, 0}, {1, 1}}, 0.0, -1},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Samples 1 and 3 of the second row are both 0.4 off, and 1 is expected: a later sample
        // replaces the worst only when it is strictly farther. Zero error likewise leaves the
        // index at -1.
        const auto [error, worst] = measureSpanError (row.pts, 0, (int) row.pts.size() - 1, none, none);
        EXPECT_NEAR (error, row.error, 1e-12);
        EXPECT_EQ (worst, row.worst);
    }
}

// Outside check: shapely's LineString.simplify (tol, preserve_topology = False) is GEOS's
// Douglas-Peucker by the distance to the chord segment; on 200 seeded polylines it keeps the same
// vertices as the brush's marking (skipped without shapely).
TEST (BrushFit, MarkingMatchesGeosOnRandomPolylines)
{
    constexpr int lines = 200;
    std::mt19937 rng (118);
    // The time step stays above 0, so no two vertices of a line are equal. The script relies on
    // that when pts.index turns a kept vertex back into its index.
    std::uniform_real_distribution<double> step (0.001, 0.05), value (-1.0, 1.0), wobble (0.0, 0.6);
    std::ostringstream script;
    // Seventeen significant digits carry a double through text unchanged. With fewer, the script
    // would reduce slightly different points and could keep other vertices.
    script.precision (17);
    script << "import sys\ntry:\n    from shapely.geometry import LineString\nexcept ImportError:\n    print('skip'); sys.exit(0)\n";
    std::vector<std::vector<int>> ours;
    for (int line = 0; line < lines; ++line)
    {
        std::vector<TimeValue> pts;
        double t = 0.0, v = 0.0;
        const double amount = wobble (rng);
        // Lengths run from 5 to 64 points and the tolerances below from 0.01 to 0.108, on cycles
        // of 60 and 50 lines, so the two are paired differently as the lines go on.
        for (int i = 0; i < 5 + line % 60; ++i)
        {
            pts.emplace_back (t, v);
            t += step (rng);
            v += value (rng) * amount;
        }
        const double tol = 0.01 + 0.002 * (line % 50);
        std::vector<bool> mask (pts.size(), false);
        mask.front() = mask.back() = true;
        markDouglasPeucker (pts, 0, (int) pts.size() - 1, tol, mask);
        std::vector<int> kept;
        for (size_t i = 0; i < mask.size(); ++i)
            if (mask[i])
                kept.push_back ((int) i);
        ours.push_back (kept);
        script << "pts = [";
        for (const auto& p : pts)
            script << "(" << p.first << ", " << p.second << "),";
        script << "]\nkept = list(LineString(pts).simplify(" << tol << ", preserve_topology=False).coords)\n"
               << "print(' '.join(str(pts.index(c)) for c in kept))\n";
    }
    const auto path = testing::TempDir() + "brush_dp_geos.py";
    {
        // The inner scope closes the file, and so flushes it, before python3 is started on it;
        // otherwise the script could be read while incomplete.
        std::unique_ptr<FILE, int (*) (FILE*)> f (std::fopen (path.c_str(), "w"), std::fclose);
        ASSERT_NE (f, nullptr);
        std::fputs (script.str().c_str(), f.get());
    }
    std::unique_ptr<FILE, int (*) (FILE*)> pipe (popen (("/usr/bin/python3 " + path).c_str(), "r"), pclose);
    ASSERT_NE (pipe, nullptr);
    // One output line holds at most 64 indices of one or two digits, under 200 characters, so each
    // fgets reads one whole polyline.
    std::string buffer (1 << 16, '\0');
    int line = 0;
    size_t reduced = 0;
    while (std::fgets (buffer.data(), (int) buffer.size(), pipe.get()) != nullptr)
    {
        if (std::string (buffer.c_str()).rfind ("skip", 0) == 0)
            GTEST_SKIP() << "python3-shapely is not installed";
        std::istringstream in (buffer.c_str());
        std::vector<int> theirs;
        for (int i; in >> i;)
            theirs.push_back (i);
        ASSERT_LT (line, lines);
        EXPECT_EQ (ours[(size_t) line], theirs) << "polyline " << line;
        ++line;
    }
    // A script that fails to start or stops halfway prints fewer lines, which the loop alone would
    // let pass.
    EXPECT_EQ (line, lines);
    for (const auto& k : ours)
        reduced += k.size() > 2 ? 1 : 0;
    EXPECT_GT (reduced, (size_t) lines / 2) << "most lines keep inner points, so the check compares something";
}

// The marking keeps its own stack: a zigzag growing towards its end keeps every point, each the
// farthest from the chord of all before it, so a recursion per kept point would go 30,000 deep, far
// more than the 256 kB thread it runs on here holds.
TEST (BrushFit, MarkingALongZigzagThatKeepsEveryPoint)
{
    // A thread's entry function takes a single pointer, so the points and the mask travel
    // together. The job belongs to the test and has to outlive the thread.
    struct Job
    {
        std::vector<TimeValue> pts;
        std::vector<bool> mask;
    } job;
    const int n = 30000;
    job.pts.reserve ((size_t) n);
    for (int i = 0; i < n; ++i)
        job.pts.emplace_back ((double) i, (i % 2 == 0 ? 1.0 : -1.0) * (1.0 + i));
    job.mask.assign ((size_t) n, false);
    job.mask.front() = job.mask.back() = true;

    pthread_attr_t attr;
    pthread_attr_init (&attr);
    pthread_attr_setstacksize (&attr, 256 * 1024);
    pthread_t thread;
    ASSERT_EQ (pthread_create (&thread, &attr, [] (void* p) -> void*
                               {
                                   auto& j = *static_cast<Job*> (p);
                                   // The tolerance is far below the zigzag's swing: even the first
                                   // three points, 1, -2 and 3, put the middle one about 2.8 from
                                   // its chord.
                                   markDouglasPeucker (j.pts, 0, (int) j.pts.size() - 1, 0.5, j.mask);
                                   return nullptr;
                               }, &job), 0);
    // The join must come before the mask is counted: it makes the thread's writes visible and ends
    // its use of the job.
    pthread_join (thread, nullptr);
    pthread_attr_destroy (&attr);
    EXPECT_EQ (std::count (job.mask.begin(), job.mask.end(), true), n);
}

TEST (BrushFit, StrokesBecomeNotes)
{
    constexpr double ppb = 100.0;
    {
        SCOPED_TRACE ("a short, nearly flat stroke: one note of at least 0.25 beat, two plain points");
        std::vector<BrushSample> s;
        // The samples span 0.1 beat, which the minimum raises to 0.25, and their wobble of 0.01
        // semitone is far below the tolerance of 0.3.
        for (int i = 0; i <= 5; ++i)
            s.push_back ({2.0 + 0.02 * i, 64.0 + 0.01 * (i % 2)});
        const auto notes = brushStrokeToNotes (s, ppb, 0.3, {});
        ASSERT_EQ (notes.size(), 1u);
        EXPECT_EQ (notes[0].noteNumber, 64);
        EXPECT_DOUBLE_EQ (notes[0].start, 2.0);
        EXPECT_DOUBLE_EQ (notes[0].length, 0.25);
        ASSERT_EQ (notes[0].points.size(), 2u);
        EXPECT_EQ (notes[0].points[0].time, 0.0);
        EXPECT_EQ (notes[0].points[1].time, 1.0);
        EXPECT_FALSE (notes[0].points[0].hasHandles() || notes[0].points[1].hasHandles());
    }
    {
        SCOPED_TRACE ("a glide from C4 to C5 lands on the middle row, the curve carrying the offsets");
        std::vector<BrushSample> s;
        for (int i = 0; i <= 200; ++i)
            s.push_back ({1.0 + 0.01 * i, 60.0 + 12.0 * i / 200.0});
        const auto notes = brushStrokeToNotes (s, ppb, 0.3, {});
        ASSERT_EQ (notes.size(), 1u);
        // Row 66 is halfway between 60 and 72. The points hold pitch relative to that row, hence
        // -6 at the start and +6 at the end.
        EXPECT_EQ (notes[0].noteNumber, 66);
        EXPECT_NEAR (notes[0].length, 2.0, 1e-9);
        EXPECT_NEAR (evaluatePitchPoints (notes[0].points, 0.0), -6.0, 1e-9);
        EXPECT_NEAR (evaluatePitchPoints (notes[0].points, 1.0), 6.0, 1e-9);
        EXPECT_NEAR (evaluatePitchPoints (notes[0].points, 0.5), 0.0, 0.3);
    }
    {
        SCOPED_TRACE ("three sweeps: only the first is snapped; a start before 0 becomes 0");
        auto s = strokeThrough ({-0.05, 0.5, 0.3, 0.8});
        int calls = 0;
        // Taking off a quarter beat makes the order visible: -0.05 rounds to 0 and becomes -0.25,
        // so the start ends at 0 only if it is held there after the snap.
        const auto snap = [&calls] (double b) { ++calls; return std::round (b * 4.0) / 4.0 - 0.25; };
        const auto notes = brushStrokeToNotes (s, ppb, 0.3, snap);
        ASSERT_EQ (notes.size(), 3u);
        EXPECT_EQ (calls, 1);
        EXPECT_DOUBLE_EQ (notes[0].start, 0.0) << "snapped to -0.25, then held at 0";
        // The second sweep is drawn leftwards from 0.5 to 0.3, and its note starts at the left
        // end. Snapped, 0.3 would have become 0.25 - 0.25 = 0.
        EXPECT_NEAR (notes[1].start, 0.3, 1e-9) << "not snapped";
        EXPECT_NEAR (notes[2].start, 0.3, 1e-9);
        EXPECT_NEAR (notes[1].length, 0.2, 1e-9);
    }
    {
        SCOPED_TRACE ("a finer tolerance keeps more points");
        std::vector<BrushSample> s;
        for (int i = 0; i <= 400; ++i)
            s.push_back ({0.01 * i, 60.0 + 1.5 * std::sin (i * 0.08)});
        const auto fine = brushStrokeToNotes (s, ppb, 0.05, {});
        const auto coarse = brushStrokeToNotes (s, ppb, 1.0, {});
        ASSERT_EQ (fine.size(), 1u);
        ASSERT_EQ (coarse.size(), 1u);
        EXPECT_GT (fine[0].points.size(), coarse[0].points.size());
        for (size_t i = 0; i + 1 < fine[0].points.size(); ++i)
            EXPECT_LE (fine[0].points[i].time, fine[0].points[i + 1].time);
        // The fitted curve follows the hand within the tolerance.
        const auto& n = fine[0];
        double worst = 0.0;
        // Each sample is moved into the note's own terms, its beat to 0..1 of the length and its
        // pitch to an offset from the row, so that it can be compared with the curve.
        for (const auto& b : s)
            worst = std::max (worst, std::abs (evaluatePitchPoints (n.points, (b.beat - n.start) / n.length) - (b.pitch - n.noteNumber)));
        EXPECT_LT (worst, 0.05);
    }
}

TEST (BrushFit, AStrokeOfAHundredThousandSamplesConverts)
{
    std::vector<BrushSample> s;
    s.reserve (100000);
    // The beat only rises, so the stroke is one sweep and one note. The ripple of 0.3 semitone is
    // well over the tolerance of 0.05, so the reduction has to keep many points across the whole
    // stroke.
    for (int i = 0; i < 100000; ++i)
        s.push_back ({i * 0.001, 60.0 + 2.0 * std::sin (i * 0.002) + 0.3 * std::sin (i * 0.05)});
    const auto notes = brushStrokeToNotes (s, 40.0, 0.05, {});
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_GT (notes[0].points.size(), 10u);
    EXPECT_EQ (notes[0].points.front().time, 0.0);
    EXPECT_EQ (notes[0].points.back().time, 1.0);
}
