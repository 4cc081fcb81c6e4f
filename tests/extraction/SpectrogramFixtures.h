#pragma once

// Small hand-built analysis snapshots and a precise read-back of the rendered pixels: with the
// identity curve and a colour table that stores its own index, a pixel tells the mapped level.

#include "extraction/SpectrogramImages.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <vector>

namespace specfix
{
    inline SpectralAnalysisSnapshot emptySnapshot (int columns, double beatsPerColumn = 1.0)
    {
        SpectralAnalysisSnapshot s;
        s.columns = columns;
        s.rows = spectral::kRows;
        s.grid.assign ((size_t)columns * spectral::kRows, 0.0f);
        s.columnPeak.assign ((size_t)columns, 1.0f);
        s.columnRidgePeak.assign ((size_t)columns, 1.0f);
        s.beatsPerColumn = beatsPerColumn;
        s.startBeat = 0.0;
        s.endBeat = columns * beatsPerColumn;
        s.generation = 1;
        return s;
    }

    inline float& cell (SpectralAnalysisSnapshot& s, int column, int row)
    {
        return s.grid[(size_t)column * (size_t)s.rows + (size_t)row];
    }

    // Ridge peaks per column (each list sorted by pitch).
    inline void setPeaks (SpectralAnalysisSnapshot& s, const std::vector<std::vector<RidgePeak>>& perColumn)
    {
        s.ridgePeaks.clear();
        s.columnOffsets.assign (1, 0);
        for (int c = 0; c < s.columns; ++c)
        {
            if (c < (int)perColumn.size())
                s.ridgePeaks.insert (s.ridgePeaks.end(), perColumn[(size_t)c].begin(), perColumn[(size_t)c].end());
            s.columnOffsets.push_back ((int32_t)s.ridgePeaks.size());
        }
    }

    // Settings whose pixels read back as levels: identity curve, index-coded custom colour table.
    inline SpectralRenderSettings readbackSettings()
    {
        SpectralRenderSettings s;
        s.customCurve = true;
        s.curvePoints = {{0.0f, 0.0f}, {1.0f, 1.0f}};
        s.colourScheme = spectral::kCustomColourScheme;
        for (size_t i = 0; i < s.colourTable.size(); ++i)
            s.colourTable[i] = 0xFF000000u | (uint32_t)i;
        return s;
    }

    // The level a read-back pixel shows, or -1 when it is transparent.
    inline float levelAt (const juce::Image& image, int x, int y)
    {
        const auto c = image.getPixelAt (x, y);
        if (c.getAlpha() == 0)
            return -1.0f;
        return (float)(c.getARGB() & 0x3FFu) / 1023.0f;
    }

    // Row of the brightest read-back pixel in column x (-1 when the column is empty).
    inline int brightestRow (const juce::Image& image, int x, float* level = nullptr)
    {
        int best = -1;
        float bestLevel = 0.0f;
        for (int y = 0; y < image.getHeight(); ++y)
        {
            const float l = levelAt (image, x, y);
            if (l > bestLevel)
                best = y, bestLevel = l;
        }
        if (level != nullptr)
            *level = bestLevel;
        return best;
    }

    // A picture a person can look at: the read-back levels through the scheme 0 ramp, scaled up.
    inline void savePng (const juce::Image& image, const juce::File& file, int scale = 1, bool readback = true)
    {
        juce::Image shown (juce::Image::RGB, image.getWidth() * scale, image.getHeight() * scale, true);
        for (int y = 0; y < shown.getHeight(); ++y)
            for (int x = 0; x < shown.getWidth(); ++x)
            {
                const auto c = image.getPixelAt (x / scale, y / scale);
                const auto level = levelAt (image, x / scale, y / scale);
                shown.setPixelAt (x, y,
                                  c.getAlpha() == 0 ? juce::Colour (0xFF202020u)
                                  : readback        ? infernoRampColour (level)
                                                    : c);
            }
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (shown, out);
    }
} // namespace specfix
