// Saved patterns: a rescan of a library of 500 stamp files within 150 ms, and one paint of the
// Patterns tab over 500 cards with their miniatures already rendered within one 60 Hz frame.

#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/stamps/StampFiles.h"
#include "pianoroll/stamps/StampStore.h"
#include "settings/ShellFolders.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    // Stands in for the platform's folders: application data and documents both resolve to root,
    // and the other lookups return an empty file or list.
    struct BenchShell : ShellFolders
    {
        juce::File root;
        juce::File getApplicationDataFolder() const override { return root; }
        juce::File getDocumentsFolder() const override { return root; }
        juce::File getDesktopFolder() const override { return {}; }
        juce::File getUserVst3Folder() const override { return {}; }
        juce::Array<juce::File> getSystemVst3Folders() const override { return {}; }
    };

    // 500 stamps of eight bent notes each in a fresh application-data folder.
    juce::File makeLibrary()
    {
        // createTempFile picks an unused name without creating anything, so the directory has to
        // be made explicitly.
        const auto root = juce::File::createTempFile ("stamp-bench");
        root.createDirectory();
        auto shell = std::make_unique<BenchShell>();
        shell->root = root;
        // Installed before the loop because userStampFolder is asked for its path there. Ownership
        // moves with the call, so root is set on the shell first.
        setShellFolders (std::move (shell));
        for (int i = 0; i < 500; ++i)
        {
            quillotone::Stamp s;
            s.name = "Pattern " + juce::String (i);
            // Pattern 10 is tagged "lead" (10 % 3 = 1) and "set 3" (10 % 7 = 3).
            s.tags = { i % 3 == 0 ? "bass" : "lead", "set " + juce::String (i % 7) };
            for (int k = 0; k < 8; ++k)
            {
                quillotone::StampNote n;
                n.time = 0.5 * k;
                // Gives the eight different pitches 0, 5, 10, 3, 8, 1, 6, 11; with half-beat steps
                // and lengths the notes run end to end over four beats.
                n.pitch = (k * 5) % 12;
                n.length = 0.5;
                n.pitchPoints = { PitchPoint { 0.0, 0.0 }, PitchPoint { 0.5, 0.7 }, PitchPoint { 1.0, 0.0 } };
                n.pressurePoints = { PitchPoint { 0.0, 0.8 }, PitchPoint { 1.0, 0.2 } };
                s.notes.push_back (n);
            }
            // The bounds are updated once all eight notes are in and before the stamp is written.
            quillotone::updateStampBounds (s);
            // writeStampJson receives just the stamp, so the destination must be stored in it
            // beforehand.
            s.file = quillotone::userStampFolder().getChildFile ("p" + juce::String (i) + quillotone::stampFileExtension);
            quillotone::writeStampJson (s);
        }
        return root;
    }

    // Writing the library happens before the timed loop. The store is shared and outlives the
    // benchmark, so it is emptied at the end and the next benchmark does not start with these
    // stamps.
    void RescanOf500Stamps (benchmark::State& state)
    {
        // Declared first so that it is destroyed last, after the other locals that use JUCE.
        juce::ScopedJuceInitialiser_GUI gui;
        const auto root = makeLibrary();
        auto& store = quillotone::getStampStore();
        for (auto _ : state)
        {
            store.rescanStampLibrary();
            benchmark::DoNotOptimize (store.stamps.data());
        }
        // Read before the store is reset below; a value under 500 shows that some stamps did not
        // load.
        state.counters["stamps"] = (double) store.stampCount();
        store = {};
        // The bench shell is taken out before the folder it points to is deleted.
        setShellFolders (nullptr);
        root.deleteRecursively();
    }
    BENCHMARK (RescanOf500Stamps)->Unit (benchmark::kMillisecond);

    void BrowserOf500Cards (benchmark::State& state)
    {
        juce::ScopedJuceInitialiser_GUI gui;
        const auto root = makeLibrary();
        auto& store = quillotone::getStampStore();
        store.rescanStampLibrary();
        NoteSequence sequence;
        {
            // The inner scope destroys the editor and image before the store is emptied, while the
            // sequence the editor was given still exists.
            PianoRollEditor roll (sequence, nullptr);
            roll.setSize (1400, 800);
            roll.setTool (5);
            roll.getPlumbing().stampTool.panelTab = 1;
            juce::Image image (juce::Image::ARGB, 1400, 800, true);
            {
                juce::Graphics warm (image);
                roll.drawStampPanel (warm); // lays the panel out and renders the visible miniatures
            }
            for (auto _ : state)
            {
                // A new graphics context per iteration means its setup counts towards the paint
                // time.
                juce::Graphics g (image);
                roll.drawStampPanel (g);
            }
            // Read inside the scope because the cards belong to the editor.
            state.counters["cards"] = (double) roll.getPlumbing().patterns.browser.cards.size();
        }
        store = {};
        setShellFolders (nullptr);
        root.deleteRecursively();
    }
    BENCHMARK (BrowserOf500Cards)->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
