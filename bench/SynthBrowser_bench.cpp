// The synth browser's four columns, 250 rows in all, painted at interface scale 1.5 as the hosted
// panel shows them: one paint of all four should stay under 4 ms.
#include "mixer/TierPanel.h"
#include "settings/AppSettings.h"

#include <benchmark/benchmark.h>

#include <array>

namespace
{
    // Fills the four columns once outside the timed loop, so an iteration measures painting alone
    // and none of the row set-up.
    void BM_PaintFourColumns250Rows (benchmark::State& state)
    {
        juce::ScopedJuceInitialiser_GUI gui;
        auto& settings = AppSettings::instance();
        settings.isPluginInstance = false;
        settings.uiScale = 150;
        // These arrays are read in step by column index, so each needs one value per column; 90 +
        // 70 + 60 + 30 makes the 250 rows.
        const int counts[] = {90, 70, 60, 30};
        const char* texts[] = {"MPE ready out of the box", "No MPE support -- basic MIDI only", "", "Effect plugin"};
        const float heights[] = {44.0f, 40.0f, 34.0f, 34.0f};
        std::array<quillotone::TierPanel, 4> columns;
        for (int c = 0; c < 4; ++c)
        {
            quillotone::PluginScanner::Entries rows;
            for (int i = 0; i < counts[c]; ++i)
            {
                quillotone::PluginScanner::PluginEntry e;
                // The factor of 100 keeps names unique because no column holds more than 90 rows:
                // column 1 runs from 100 to 169.
                e.name = "Synth Number " + juce::String (c * 100 + i);
                e.guideText = texts[c];
                e.format = i % 7 == 0 ? 1 : 0;
                rows.add (e);
            }
            columns[(size_t) c].title = "COLUMN " + juce::String (c);
            columns[(size_t) c].list.rowHeight = heights[c];
            columns[(size_t) c].setBounds (0, 0, 760, 520);
            columns[(size_t) c].setEntries (rows);
        }
        // Columns paint over one another here, as they share the same size.
        juce::Image image (juce::Image::ARGB, 760, 520, true);
        for (auto _ : state)
        {
            for (auto& column : columns)
            {
                juce::Graphics g (image);
                column.paintEntireComponent (g, false); // header, body and the rows in view
            }
            benchmark::DoNotOptimize (image.getPixelAt (10, 10));
        }
        // The settings object outlives this function, so the scale is put back for code that reads
        // it afterwards.
        settings.uiScale = 100;
    }
    BENCHMARK (BM_PaintFourColumns250Rows)->Unit (benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
