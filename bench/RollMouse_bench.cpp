#include "RollBenchNotes.h"
#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/mouse/Brush.h"
#include "pianoroll/mouse/CutLine.h"
#include "pianoroll/mouse/RollPointerAdapter.h"
#include "pianoroll/freetransform/FreeTransformPaint.h"
#include "pianoroll/freetransform/FreeTransformTool.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The roll's pointer gestures on a sketch of 10,000 notes: a press and its release with the next
// full paint must fit in one 60 Hz frame (16 ms); one drag event (handler, model writes, publish and
// resync, no paint) should stay under 4 ms.

namespace
{
    using rollbench::fill;
    using rollbench::kNotes;

    struct Roll
    {
        NoteSequence seq;
        std::unique_ptr<PianoRollEditor> roll;
        juce::Image image{juce::Image::ARGB, 1000, 600, true};
        juce::Point<float> downPos;
        juce::Time downTime;
        juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier;

        Roll()
        {
            fill (seq);
            roll = std::make_unique<PianoRollEditor> (seq, nullptr);
            roll->setSize (1000, 600);
            paint();
        }
        void paint()
        {
            juce::Graphics g (image);
            roll->paintEntireComponent (g, true);
        }
        juce::Point<float> at (double beat, double pitch) const
        {
            const auto& v = roll->getView();
            return {v.beatToX (beat), v.pitchToY (pitch) + v.getRowHeight() * 0.5f};
        }
        juce::MouseEvent event (juce::Point<float> p, bool dragged) const
        {
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods, 1.0f, 0.0f, 0.0f, 0.0f,
                                     0.0f, roll.get(), roll.get(), downTime, downPos, downTime, 1, dragged);
        }
        void press (juce::Point<float> p, juce::ModifierKeys m = juce::ModifierKeys::leftButtonModifier)
        {
            mods = m;
            downPos = p;
            downTime = juce::Time::getCurrentTime();
            roll->mouseDown (event (p, false));
        }
        void drag (juce::Point<float> p) { roll->mouseDrag (event (p, true)); }
        void release (juce::Point<float> p) { roll->mouseUp (event (p, p != downPos)); }
    };
} // namespace

static void BM_PencilPressReleaseAndPaint (benchmark::State& state)
{
    Roll r;
    const auto p = r.at (4.25, 71); // an odd row: always empty
    for (auto _ : state)
    {
        r.press (p);
        r.release (p);
        r.paint();
        state.PauseTiming();
        r.seq.undo();
        r.roll->resyncFromSequence();
        state.ResumeTiming();
    }
    // Each edit should repaint in place around its note, not the whole layer.
    const auto& cache = r.roll->getNotesCache();
    state.counters["wholePaints"] = cache.builds;
    state.counters["inPlacePaints"] = cache.damage.repaints;
}
BENCHMARK (BM_PencilPressReleaseAndPaint)->Unit (benchmark::kMillisecond);

// Presses alternate between two notes, so each one moves the selection.
static void BM_PressReleaseOnANoteAndPaint (benchmark::State& state)
{
    Roll r;
    const juce::Point<float> spots[] = {r.at (4.1, 62), r.at (6.1, 64)};
    int k = 0;
    for (auto _ : state)
    {
        const auto p = spots[k++ & 1];
        r.press (p);
        r.release (p);
        r.paint();
    }
    const auto& cache = r.roll->getNotesCache();
    state.counters["wholePaints"] = cache.builds;
    state.counters["inPlacePaints"] = cache.damage.repaints;
}
BENCHMARK (BM_PressReleaseOnANoteAndPaint)->Unit (benchmark::kMillisecond);

static void BM_OneNoteBodyDragEvent (benchmark::State& state)
{
    Roll r;
    r.press (r.at (5.1, 62));
    bool right = true;
    for (auto _ : state)
    {
        r.drag (r.at (right ? 7.1 : 5.6, 62));
        right = !right;
    }
    r.release (r.at (5.1, 62));
}
BENCHMARK (BM_OneNoteBodyDragEvent)->Unit (benchmark::kMillisecond);

static void BM_GroupMoveOf500Event (benchmark::State& state)
{
    Roll r;
    auto& sel = r.roll->getState().selection;
    for (int id = 1; id <= 500; ++id)
        sel.noteIds.insert (id);
    sel.primaryNoteId = 98; // row 62 from beat 8
    r.press (r.at (8.25, 62));
    bool right = true;
    for (auto _ : state)
    {
        r.drag (r.at (right ? 10.25 : 9.25, 62));
        right = !right;
    }
    r.release (r.at (8.25, 62));
    state.counters["moved"] = r.seq.findNote (98)->startBeat != 8.0 ? 1 : 0;
}
BENCHMARK (BM_GroupMoveOf500Event)->Unit (benchmark::kMillisecond);

static void BM_PitchPointDragEvent (benchmark::State& state)
{
    Roll r;
    const auto point = r.at (6.25, 64.4); // the middle point of the curved note at beat 6 on row 64
    r.press (point);
    bool up = true;
    for (auto _ : state)
    {
        r.drag (r.at (6.25, up ? 67.0 : 65.0));
        up = !up;
    }
    r.release (point);
    state.counters["bent"] = r.seq.findNote (75)->pitchPoints[1].value != 0.4 ? 1 : 0;
}
BENCHMARK (BM_PitchPointDragEvent)->Unit (benchmark::kMillisecond);

static void BM_EndEdgeOf100Event (benchmark::State& state)
{
    Roll r;
    auto& sel = r.roll->getState().selection;
    for (int k = 0; k < 100; ++k) // the plain notes of row 62, one per beat
        sel.noteIds.insert (12 * k + 2);
    sel.primaryNoteId = 98;
    // Note 98: row 62 from beat 8, half a beat long.
    r.press (r.at (8.5, 62) + juce::Point<float> (-2.0f, 0.0f));
    bool longer = true;
    for (auto _ : state)
    {
        r.drag (r.at (longer ? 9.5 : 8.75, 62));
        longer = !longer;
    }
    r.release (r.at (8.5, 62));
    state.counters["resized"] = r.seq.findNote (98)->lengthBeats != 0.5 ? 1 : 0;
}
BENCHMARK (BM_EndEdgeOf100Event)->Unit (benchmark::kMillisecond);

// One rubber-band event of the Highlight tool: every note is tested against the band (target 4 ms).
static void BM_RubberBandEvent (benchmark::State& state)
{
    Roll r;
    r.roll->getState().currentTool = 2; // Highlight
    const auto from = r.at (4.25, 71); // an odd row: empty grid
    r.press (from);
    bool wide = true;
    for (auto _ : state)
    {
        r.drag (r.at (wide ? 20.25 : 12.25, 61));
        wide = !wide;
    }
    state.counters["selected"] = (double) r.roll->getState().selection.noteIds.size();
    r.release (from);
}
BENCHMARK (BM_RubberBandEvent)->Unit (benchmark::kMillisecond);

// One event of an erase stroke started by a right press dragged off its note: the stroke's segment
// is tested against every note (target 4 ms). The first events delete what they cross.
static void BM_EraseStrokeEvent (benchmark::State& state)
{
    Roll r;
    const auto on = r.at (4.1, 62);
    r.press (on, juce::ModifierKeys::rightButtonModifier);
    r.drag (on + juce::Point<float> (8.0f, 0.0f));
    bool right = true;
    for (auto _ : state)
    {
        r.drag (r.at (right ? 30.25 : 6.25, 71));
        right = !right;
    }
    r.release (on);
    state.counters["left"] = (double) r.seq.getNoteCount();
}
BENCHMARK (BM_EraseStrokeEvent)->Unit (benchmark::kMillisecond);

// The Cut line from the top-left to the bottom-right corner of the view (target 16 ms).
static void BM_CutLineAcrossTheView (benchmark::State& state)
{
    Roll r;
    auto ctx = r.roll->context();
    quillotone::RollPointerAdapter pointer (ctx, r.roll->getMouse());
    const auto area = pointer.noteArea();
    size_t pieces = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        r.seq.pushUndoState();
        state.ResumeTiming();
        pieces = quillotone::cut::applyCutLine (pointer, area.getX() + 1, area.getY() + 1, area.getRight() - 1, area.getBottom() - 1, 0).size();
        state.PauseTiming();
        r.seq.undo();
        r.roll->resyncFromSequence();
        state.ResumeTiming();
    }
    state.counters["pieces"] = (double) pieces;
}
BENCHMARK (BM_CutLineAcrossTheView)->Unit (benchmark::kMillisecond);

// The queries a hover runs: the note, the pitch point and the curve segment under the pointer.
static void BM_HoverQueries (benchmark::State& state)
{
    Roll r;
    auto ctx = r.roll->context();
    quillotone::RollPointerAdapter pointer (ctx, r.roll->getMouse());
    const juce::Point<float> spots[] = {r.at (6.25, 64.4), r.at (8.25, 62), r.at (9.7, 71), r.at (12.5, 60.2)};
    int found = 0;
    for (auto _ : state)
        for (const auto& p : spots)
        {
            found += pointer.findNoteIdAt (p.x, p.y, false) >= 0;
            found += pointer.hitTestPitchPoint (p.x, p.y).first >= 0;
            found += pointer.hitTestPitchCurve (p.x, p.y).first >= 0;
        }
    benchmark::DoNotOptimize (found);
    state.counters["perPointerEvent"] = benchmark::Counter (4.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_HoverQueries)->Unit (benchmark::kMicrosecond);

// One Ctrl-wheel zoom event (the canvas length is measured twice over every note; target 2 ms).
static void BM_CtrlWheelZoomEvent (benchmark::State& state)
{
    Roll r;
    juce::MouseWheelDetails w {};
    const juce::Point<float> at (600.0f, 300.0f);
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys::ctrlModifier, 1.0f, 0.0f,
                              0.0f, 0.0f, 0.0f, r.roll.get(), r.roll.get(), now, at, now, 1, false);
    bool in = true;
    for (auto _ : state)
    {
        w.deltaY = in ? 0.2f : -0.2f;
        r.roll->mouseWheelMove (e, w);
        in = !in;
    }
    state.counters["zoomX"] = r.roll->getView().zoomX;
}
BENCHMARK (BM_CtrlWheelZoomEvent)->Unit (benchmark::kMillisecond);

// A brush stroke of 20,000 samples (a wobbling glide with a turn back) turned into notes at the
// release, on the sketch of 10,000 notes: within one 60 Hz frame (16 ms).
static void BM_BrushStrokeCommit20k (benchmark::State& state)
{
    Roll r;
    auto ctx = r.roll->context();
    quillotone::RollPointerAdapter pointer (ctx, r.roll->getMouse());
    std::vector<quillotone::BrushSample> stroke;
    stroke.reserve (20000);
    for (int i = 0; i < 20000; ++i)
    {
        const double beat = i < 15000 ? 2.0 + i * 0.0004 : 8.0 - (i - 15000) * 0.0004;
        stroke.push_back ({beat, 64.0 + 3.0 * std::sin (i * 0.003) + 0.4 * std::sin (i * 0.09)});
    }
    int made = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        r.seq.pushUndoState();
        auto& g = pointer.gestures();
        g.brushActive = true;
        g.brushPoints = stroke;
        state.ResumeTiming();
        made = quillotone::press::commitBrushStroke (pointer) >= 0 ? 1 : 0;
        state.PauseTiming();
        r.seq.undo();
        r.roll->resyncFromSequence();
        state.ResumeTiming();
    }
    state.counters["made"] = made;
}
BENCHMARK (BM_BrushStrokeCommit20k)->Unit (benchmark::kMillisecond);

// Free Transform over 1,000 selected notes in REFIT mode: one node-drag step (mesh, rewrite of every
// kept note inside one publish, resync) should fit a 60 Hz frame (16 ms).
static void BM_FreeTransformRefitNodeDragOver1000 (benchmark::State& state)
{
    Roll r;
    auto& sel = r.roll->getState().selection;
    for (int id = 13; id <= 1012; ++id) // from beat 1
        sel.noteIds.insert (id);
    r.roll->startFreeTransform();
    auto& tool = r.roll->getState().freeTransform;
    tool.mesh.transformMode = quillotone::FreeTransformState::refit;
    // The bottom-left corner (beat 1, MIDI 60) brought on screen; the mesh runs far to the right.
    r.roll->getView().scrollY = 50.0f;
    const auto corner = quillotone::freetransform::toScreen (r.roll->getView(), tool.mesh.node (0, 0));
    r.press (corner);
    bool up = true;
    for (auto _ : state)
    {
        r.drag (corner + juce::Point<float> (up ? 30.0f : 12.0f, up ? -40.0f : -16.0f));
        up = !up;
    }
    state.counters["dragged"] = tool.drag == quillotone::FreeTransformTool::node ? 1 : 0;
    r.release (corner);
    state.counters["warped"] = r.seq.findNote (14)->pitchPoints.empty() ? 0 : 1; // flat before, beside the corner
    r.roll->cancelFreeTransform();
}
BENCHMARK (BM_FreeTransformRefitNodeDragOver1000)->Unit (benchmark::kMillisecond);

// The overlay of a 6 x 6 mesh with every node curved, the toolbar and its tip: aimed below 3 ms.
static void BM_DrawFreeTransformCurved6x6 (benchmark::State& state)
{
    Roll r;
    auto& sel = r.roll->getState().selection;
    for (int id = 1; id <= 200; ++id)
        sel.noteIds.insert (id);
    r.roll->startFreeTransform();
    auto& tool = r.roll->getState().freeTransform;
    auto& m = tool.mesh;
    for (double u : {0.2, 0.4, 0.6, 0.8})
    {
        m.addSlice (true, u);
        m.addSlice (false, u);
    }
    for (size_t i = 0; i < m.handles.size(); ++i)
    {
        auto& h = m.handles[i];
        h.curved = true;
        h.inH = {-0.3, 0.4};
        h.outH = {0.3, -0.4};
        h.inV = {0.1, -0.3};
        h.outV = {-0.1, 0.3};
    }
    tool.lastNode = m.nodeIndex (2, 2);
    tool.crossPreview = true;
    quillotone::RollFrameColours colours;
    quillotone::RollFrame frame {.view = r.roll->getView(), .model = r.roll->getModel(), .state = r.roll->getState(), .colours = colours};
    quillotone::HitZones zones;
    for (auto _ : state)
    {
        juce::Graphics g (r.image);
        quillotone::freetransform::drawFreeTransform (g, frame, zones);
    }
    state.counters["nodes"] = (double) m.nodes.size();
    r.roll->cancelFreeTransform();
}
BENCHMARK (BM_DrawFreeTransformCurved6x6)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
