#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/expression/ExpressionPanel.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <memory>

// The expression panel at 1920 x 1080 with 2,000 selected notes whose pressure curves have 64
// points: one paint of the roll with the panel open must fit a 60 Hz frame (16 ms), and one drag
// step of a lane point (handler, model write, publish, resync) a frame too.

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
        void paint()
        {
            juce::Graphics g (image);
            roll->paintEntireComponent (g, true);
        }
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
    for (auto _ : state)
        r.paint();
}
BENCHMARK (BM_PanelPaintWith2000SelectedCurves)->Unit (benchmark::kMillisecond);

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
        r.roll->mouseDrag (r.event ({ at.x, at.y + (up ? -20.0f : 0.0f) }, true));
        up = !up;
    }
    state.counters["dragging"] = r.roll->getNotePass().expression.pointDragging ? 1 : 0;
    r.roll->mouseUp (r.event (at, true));
}
BENCHMARK (BM_LanePointDragStep)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
