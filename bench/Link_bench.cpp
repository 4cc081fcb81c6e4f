// The linked instances' ghosts of three other instances with 5,000 notes each: their collection
// and drawing within 8 ms per paint, and what is taken under the registry's mutex (the time the
// lock is held) within 1 ms.

#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/paint/LinkGhosts.h"
#include "processor/QuillotoneAudioProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace
{
    using namespace quillotone;

    struct ThreeOthers
    {
        juce::ScopedJuceInitialiser_GUI gui;
        QuillotoneAudioProcessor own;
        std::vector<std::unique_ptr<QuillotoneAudioProcessor>> others;
        NoteSequence sequence;
        std::unique_ptr<PianoRollEditor> roll;

        ThreeOthers()
        {
            for (int i = 0; i < 3; ++i)
            {
                others.push_back (std::make_unique<QuillotoneAudioProcessor>());
                NoteSequence::NoteList notes;
                for (int k = 0; k < 5000; ++k)
                {
                    NoteData n;
                    n.noteNumber = 48 + (k * 7 + i * 5) % 36;
                    n.startBeat = k * 0.25;
                    n.lengthBeats = 0.5;
                    if (k % 4 == 0)
                        n.pitchPoints = {PitchPoint {0.0, 0.0}, PitchPoint {0.5, 1.0}, PitchPoint {1.0, 0.0}};
                    notes.push_back (std::move (n));
                }
                others.back()->getLiveSequence().setNotesRenumbered (notes);
            }
            roll = std::make_unique<PianoRollEditor> (sequence, &own);
            roll->setSize (1400, 800);
            // Every other instance's eye open.
            auto& link = roll->getPanels().link;
            roll->refreshLinkVisibility();
            link.hidden.clear();
            roll->saveLinkVisibility();
        }
    };

    void GhostsOfThreeInstancesPerPaint (benchmark::State& state)
    {
        ThreeOthers rig;
        juce::Image image (juce::Image::ARGB, 1400, 800, true);
        const auto& view = rig.roll->getView();
        for (auto _ : state)
        {
            juce::Graphics g (image);
            const auto ghosts = linkghosts::collectGhosts (rig.roll->getPanels().link, &rig.own);
            linkghosts::paintGhosts (g, view, 0.35f, ghosts);
            benchmark::DoNotOptimize (ghosts.data());
        }
    }
    BENCHMARK (GhostsOfThreeInstancesPerPaint)->Unit (benchmark::kMillisecond);

    // What the ghosts take from the registry with its mutex held: this is how long the lock is held.
    void RegistryCopyUnderTheLock (benchmark::State& state)
    {
        ThreeOthers rig;
        const auto self = rig.own.getLinks().getKey();
        const std::set<InstanceRegistry::Key> none;
        for (auto _ : state)
        {
            auto shared = InstanceRegistry::get().shareInstanceNotes (self, none);
            benchmark::DoNotOptimize (shared.data());
        }
    }
    BENCHMARK (RegistryCopyUnderTheLock)->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
