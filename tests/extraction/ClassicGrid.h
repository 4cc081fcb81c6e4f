#pragma once

// Hand-made pitch grids for the classic engine: harmonic tones laid onto quarter-semitone rows over
// a faint floor, ten milliseconds a column at 120 BPM.

#include "extraction/ClassicExtractor.h"

#include <cmath>
#include <vector>

namespace classicgrid
{
    constexpr int rows = 348;
    constexpr double beatsPerColumn = 0.02; // 10 ms at 120 BPM

    struct Grid
    {
        int columns = 0;
        std::vector<float> data;
        std::vector<float> columnLevels;

        explicit Grid (int c) : columns (c), data ((size_t)c * rows, 0.001f) {}

        // One partial: a bump about two rows wide centred on the pitch.
        void partial (int column, double pitch, float level)
        {
            const double centre = (pitch - 21.0) * 4.0;
            for (int r = std::max (0, (int)centre - 4); r <= std::min (rows - 1, (int)centre + 5); ++r)
            {
                const double d = (r - centre) / 0.8;
                auto& cell = data[(size_t)column * rows + (size_t)r];
                cell = std::min (1.0f, cell + (float)(level * std::exp (-0.5 * d * d)));
            }
        }

        // A harmonic tone: partial h at level / h.
        void tone (int column, double pitch, float level, int harmonics = 6)
        {
            for (int h = 1; h <= harmonics; ++h)
                partial (column, pitch + 12.0 * std::log2 ((double)h), level / (float)h);
        }

        quillotone::extract::SpectralGridView view() const
        {
            quillotone::extract::SpectralGridView v;
            v.data = data.data();
            v.columns = columns;
            v.startBeat = 0.0;
            v.endBeat = columns * beatsPerColumn;
            v.columnLevels = columnLevels.empty() ? nullptr : columnLevels.data();
            return v;
        }
    };
} // namespace classicgrid
