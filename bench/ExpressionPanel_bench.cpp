#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/expression/ExpressionPanel.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <memory>

// The expression panel at 1920 x 1080 with 2,000 selected notes whose pressure curves have 64
// points: the panel's paint must fit a 60 Hz frame (16 ms), both as a repaint and after a scroll
// that draws every curve anew, and so must one drag step of a lane point (handler, model write,
// publish, resync and the panel's repaint). The times reported are the panel pass's own, read from
// the roll's paint timings; "roll_ms" is the whole roll's paint around it.

namespace
{
    constexpr int kNotes = 2000, kPoints = 64;

    struct Panel
    {
        NoteSequence seq;
        std::unique_ptr<PianoRollEditor> roll;
        juce::Image image { juce::Image::ARGB, 1920, 1080, true };
        juce::Point<float> downPos;
        juce::Time downTime;

        Panel()
        {
            NoteSequence::NoteList notes;
            for (int i = 0; i < kNotes; ++i)
            {
                NoteData n;
                n.id = i + 1;
                n.noteNumber = 48 + (i % 24);
                n.startBeat = (i / 24) * 0.5;
                n.lengthBeats = 2.0;
                for (int k = 0; k < kPoints; ++k)
                {
                    PitchPoint p;
                    p.time = k / (double) (kPoints - 1);
                    p.value = 0.5 + 0.4 * std::sin (k * 0.3 + i);
                    n.pressurePoints.push_back (p);
                }
                notes.push_back (std::move (n));
            }
            seq.setNotes (notes);
            roll = std::make_unique<PianoRollEditor> (seq, nullptr);
            roll->setSize (1920, 1080);
            roll->runTickForTests();
            auto& state = roll->getState();
            for (int id = 1; id <= kNotes; ++id)
                state.selection.noteIds.insert (id);
            state.selection.primaryNoteId = 1;
            roll->setExprPanelOpen (true);
            roll->getNotePass().expression.lane = quillotone::expression::pressure;
            paint();
        }
        // Paints the whole roll; returns the panel pass's milliseconds.
        double paint()
        {
            auto& t = roll->getPaintTimings();
            t.enabled = true;
            t.sections[quillotone::PaintTimings::expr] = 0.0f;
            t.total = 0.0f;
            juce::Graphics g (image);
            roll->paintEntireComponent (g, true);
            rollMs = t.total;
            return t.sections[quillotone::PaintTimings::expr];
        }
        float rollMs = 0.0f;
        juce::MouseEvent event (juce::Point<float> p, bool dragged) const
        {
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f,
                                     0.0f, 0.0f, 0.0f, roll.get(), roll.get(), downTime, downPos, downTime, 1, dragged);
        }
        // Where point k of the current note sits in the lane.
        juce::Point<float> pointOfFirstNote (int k)
        {
            const auto& v = roll->getView();
            const auto lane = roll->getNotePass().expression.laneRect;
            const auto n = *roll->getSequence().findNote (1);
            const auto& p = n.pressurePoints[(size_t) k];
            const float y = lane.getBottom() - lane.getHeight() * (float) std::clamp ((p.value + 0.1) / 1.1, 0.0, 1.0);
            return { v.beatToX (n.startBeat + p.time * n.lengthBeats), y };
        }
    };
} // namespace

static void BM_PanelPaintWith2000SelectedCurves (benchmark::State& state)
{
    Panel r;
    double roll = 0.0;
    for (auto _ : state)
    {
        state.SetIterationTime (r.paint() * 0.001);
        roll += r.rollMs;
    }
    state.counters["roll_ms"] = roll / (double) std::max<benchmark::IterationCount> (1, state.iterations());
}
BENCHMARK (BM_PanelPaintWith2000SelectedCurves)->UseManualTime()->Unit (benchmark::kMillisecond);

// Every paint follows a one-pixel scroll, so no curve drawn before can be reused.
static void BM_PanelPaintAfterAScroll (benchmark::State& state)
{
    Panel r;
    bool right = true;
    for (auto _ : state)
    {
        r.roll->getView().scrollX += right ? 0.01f : -0.01f;
        right = !right;
        state.SetIterationTime (r.paint() * 0.001);
    }
    const auto& layer = r.roll->getNotePass().expression.faintCurves;
    state.counters["curves"] = layer.curvesAdded();
    state.counters["lane_px"] = layer.getArea().getWidth() * layer.getArea().getHeight();
    state.counters["px_per_beat"] = r.roll->getView().getPixelsPerBeat();
}
BENCHMARK (BM_PanelPaintAfterAScroll)->UseManualTime()->Unit (benchmark::kMillisecond);

static void BM_LanePointDragStep (benchmark::State& state)
{
    Panel r;
    const auto at = r.pointOfFirstNote (20);
    r.downPos = at;
    r.downTime = juce::Time::getCurrentTime();
    r.roll->mouseDown (r.event (at, false));
    bool up = true;
    for (auto _ : state)
    {
        const double start = juce::Time::getMillisecondCounterHiRes();
        r.roll->mouseDrag (r.event ({ at.x, at.y + (up ? -20.0f : 0.0f) }, true));
        const double handler = juce::Time::getMillisecondCounterHiRes() - start;
        state.SetIterationTime ((handler + r.paint()) * 0.001);
        up = !up;
    }
    state.counters["dragging"] = r.roll->getNotePass().expression.pointDragging ? 1 : 0;
    r.roll->mouseUp (r.event (at, true));
}
BENCHMARK (BM_LanePointDragStep)->UseManualTime()->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
