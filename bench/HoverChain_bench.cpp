#include "RollBenchNotes.h"
#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/mouse/RollPointerAdapter.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The roll's hover walk on a sketch of 10,000 notes with its panels painted (the expression panel
// open, the quick bar, the top band and the ruler recorded): one move over empty grid should stay
// under 0.2 ms, one over a note under 1 ms. Moves alternate between two places, so the hover
// values change on every move.

namespace
{
    using rollbench::fill;
    using rollbench::kNotes;

    struct Roll
    {
        NoteSequence seq;
        std::unique_ptr<PianoRollEditor> roll;
        juce::Image image {juce::Image::ARGB, 1000, 700, true};

        Roll()
        {
            fill (seq);
            roll = std::make_unique<PianoRollEditor> (seq, nullptr);
            roll->setSize (1000, 700);
            roll->setExprPanelOpen (true);
            roll->runTickForTests();
            juce::Graphics g (image);
            roll->paintEntireComponent (g, true);
        }
        juce::Point<float> at (double beat, double pitch) const
        {
            const auto& v = roll->getView();
            return {v.beatToX (beat), v.pitchToY (pitch) + v.getRowHeight() * 0.5f};
        }
        void move (juce::Point<float> p)
        {
            const auto now = juce::Time::getCurrentTime();
            roll->mouseMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                               roll.get(), roll.get(), now, p, now, 0, false));
        }
    };

    void moves (benchmark::State& state, Roll& r, juce::Point<float> a, juce::Point<float> b)
    {
        bool first = true;
        for (auto _ : state)
        {
            r.move (first ? a : b);
            first = !first;
        }
    }
} // namespace

static void BM_HoverOverEmptyGrid (benchmark::State& state)
{
    Roll r;
    moves (state, r, r.at (4.75, 90), r.at (5.75, 92)); // rows above the notes' band: empty grid
}
BENCHMARK (BM_HoverOverEmptyGrid)->Unit (benchmark::kMicrosecond);

static void BM_HoverOverANote (benchmark::State& state)
{
    Roll r;
    moves (state, r, r.at (4.2, 62), r.at (6.2, 64));
}
BENCHMARK (BM_HoverOverANote)->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
