/*
 * Converts the note design being edited to and from its saved record, and paints the colour
 * editors' bars. On saving, the two end colours and the middle stops are joined into one list with
 * fixed ends at 0 and 1; on loading, the ends are cut off again, since the record also holds them
 * as its two colours. The list helpers check the index before they touch an element. The three
 * bars share one row painter, which moves the caller's cursor down, so calling them in turn stacks
 * the rows.
 */
#include "pianoroll/settings/DesignEditing.h"

#include "ui/StyleFonts.h"

#include <cmath>

namespace quillotone
{
    // The middle stops are copied as they come, neither sorted nor clamped, so the caller keeps
    // them in order between 0 and 1.
    std::vector<ColourStop> designGradientStops (juce::uint32 a, const std::vector<ColourStop>& middle, juce::uint32 b)
    {
        std::vector<ColourStop> stops;
        stops.reserve (middle.size() + 2);
        stops.push_back ({ 0.0f, a });
        stops.insert (stops.end(), middle.begin(), middle.end());
        stops.push_back ({ 1.0f, b });
        return stops;
    }

    int countSavedDesigns (const std::vector<SavedDesign>& list) { return (int) list.size(); }

    // The pointer leads into the list itself, so an append or an erase can leave it dangling; use
    // it before the list changes.
    const SavedDesign* savedDesignAt (const std::vector<SavedDesign>& list, int index)
    {
        return index >= 0 && index < (int) list.size() ? &list[(size_t) index] : nullptr;
    }

    void pushBackSavedDesign (std::vector<SavedDesign>& list, const SavedDesign& d) { list.push_back (d); }

    bool eraseSavedDesign (std::vector<SavedDesign>& list, int index)
    {
        if (index < 0 || index >= (int) list.size())
            return false;
        list.erase (list.begin() + index);
        return true;
    }

    SavedDesign makeSavedDesign (const juce::String& typedName, int savedCount, juce::uint32 a, juce::uint32 b, bool gradient,
                                 const std::vector<ColourStop>& middle)
    {
        SavedDesign d;
        // A name of spaces alone counts as none. With two designs saved, the third becomes "Design
        // 3".
        d.name = typedName.trim().isNotEmpty() ? typedName.trim() : "Design " + juce::String (savedCount + 1);
        d.colA = a;
        d.colB = b;
        d.gradient = gradient ? 1 : 0;
        // A plain two-colour gradient leaves the stop list empty, as the two colours already
        // describe it. The saved stop takes colour before position, the reverse of ColourStop.
        if (gradient && !middle.empty())
            for (const auto& s : designGradientStops (a, middle, b))
                d.colStops.push_back ({ s.colour, s.position });
        return d;
    }

    std::vector<ColourStop> middleStopsOf (const SavedDesign& d)
    {
        std::vector<ColourStop> middle;
        // Written as i + 1 < size because size - 1 would wrap round on an empty list. Four stops
        // give elements 1 and 2; two or fewer give none.
        for (size_t i = 1; i + 1 < d.colStops.size(); ++i)
            middle.push_back ({ d.colStops[i].position, d.colStops[i].colour });
        return middle;
    }

    namespace
    {
        template <typename ColumnColour>
        void drawBarRow (juce::Graphics& g, ColourBarCursor& c, juce::Rectangle<float>& bar, const char* letter,
                         float value, ColumnColour columnColour)
        {
            const float s = c.scale;
            g.setFont (juraMediumFont (10.0f));
            g.setColour (juce::Colour (0xFF94A3B8));
            g.drawText (letter, juce::Rectangle<int> ((int) c.x, (int) c.y, (int) (14.0f * s), (int) (14.0f * s)),
                        juce::Justification::centredLeft, false);
            // The letter's column takes 16 scaled units off the row: at scale 1 a width of 200
            // leaves a bar of 184, painted as 184 columns with t from 0 to 183/184.
            bar = { c.x + 16.0f * s, c.y, c.width - 16.0f * s, c.height };
            const int columns = (int) bar.getWidth();
            for (int i = 0; i < columns; ++i)
            {
                g.setColour (columnColour ((float) i / bar.getWidth()));
                g.fillRect (juce::Rectangle<float> (bar.getX() + (float) i, bar.getY(), 1.0f, bar.getHeight()));
            }
            g.setColour (juce::Colour (0xFF334155));
            g.drawRoundedRectangle (bar, 2.0f, 0.6f);
            g.setColour (juce::Colours::white);
            // Cut to a whole coordinate so the one-unit marker stays sharp. It is painted last,
            // over columns and outline, and stands out one unit above and below.
            const float mx = std::trunc (bar.getX() + bar.getWidth() * value);
            g.fillRect (juce::Rectangle<float> (mx, c.y - 1.0f, 1.0f, c.height + 2.0f));
            c.y += c.height + 3.0f * s;
        }
    } // namespace

    void drawHueBar (juce::Graphics& g, ColourBarCursor& c, juce::Rectangle<float>& bar, const EditedHsb& e)
    {
        // The hue columns ignore the edited saturation and brightness, so the hues stay readable
        // even when the edited colour is grey or black.
        drawBarRow (g, c, bar, "H", e.hue, [] (float t) { return juce::Colour::fromHSV (t, 1.0f, 1.0f, 1.0f); });
    }

    void drawSaturationBar (juce::Graphics& g, ColourBarCursor& c, juce::Rectangle<float>& bar, const EditedHsb& e)
    {
        drawBarRow (g, c, bar, "S", e.saturation,
                    [&e] (float t) { return juce::Colour::fromHSV (e.hue, t, e.brightness, 1.0f); });
    }

    void drawBrightnessBar (juce::Graphics& g, ColourBarCursor& c, juce::Rectangle<float>& bar, const EditedHsb& e)
    {
        drawBarRow (g, c, bar, "B", e.brightness,
                    [&e] (float t) { return juce::Colour::fromHSV (e.hue, e.saturation, t, 1.0f); });
    }
} // namespace quillotone
