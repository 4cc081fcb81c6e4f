#pragma once

// A component painted into an image of its own size, and pictures saved in the test's temp folder
// (kept with QUILLOTONE_KEEP_TEST_DIRS=1) to be looked at.

#include "support/TestEnvironment.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstring>

namespace testenv
{
    // Two pictures of one size with every pixel the same (a window whose picture holds still).
    inline bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        if (!a.isValid() || !b.isValid() || a.getBounds() != b.getBounds())
            return false;
        const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < a.getHeight(); ++y)
            if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) != 0)
                return false;
        return true;
    }

    // The columns x0..x1 (clipped to the pictures) where two pictures of one size differ at some
    // row of rows.
    inline int differingColumns (const juce::Image& a, const juce::Image& b, int x0, int x1, juce::Range<int> rows)
    {
        int count = 0;
        x0 = juce::jmax (0, x0);
        x1 = juce::jmin (x1, a.getWidth(), b.getWidth());
        rows = rows.getIntersectionWith ({ 0, juce::jmin (a.getHeight(), b.getHeight()) });
        for (int x = x0; x < x1; ++x)
            for (int y = rows.getStart(); y < rows.getEnd(); ++y)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                {
                    ++count;
                    break;
                }
        return count;
    }

    inline juce::Image paintInto (juce::Component& c)
    {
        juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
        juce::Graphics g (image);
        c.paintEntireComponent (g, false);
        return image;
    }

    // How many pixels of two pictures of one size differ at all.
    inline int differingPixels (const juce::Image& a, const juce::Image& b)
    {
        int n = 0;
        for (int y = 0; y < std::min (a.getHeight(), b.getHeight()); ++y)
            for (int x = 0; x < std::min (a.getWidth(), b.getWidth()); ++x)
                n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return n;
    }

    inline void savePng (const juce::Image& image, const char* name)
    {
        const auto file = juce::File (juce::String (tempFolder().string())).getChildFile (name);
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
} // namespace testenv
