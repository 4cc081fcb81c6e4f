/*
 * Carries colours between the theme, the notes and the roll's default design.
 * syncNoteDesignWithTheme compares a text signature of the theme's gradient with the stored one
 * and, on a change, lets applyThemeNoteDesign recolour the notes that follow the theme. The stored
 * pair of theme colours is what identifies such notes later, so it has to be updated together with
 * the signature. Other functions take a note's design as the default or extract its inner stops.
 */
#include "pianoroll/menus/NoteDesign.h"

#include "settings/ThemeColours.h"

namespace quillotone::design
{
    ThemeDesign ThemeDesign::current()
    {
        const auto& theme = ThemeRegistry::instance().getCurrent();
        ThemeDesign d;
        d.stops = themeNoteGradientStops (theme);
        d.noteColour = themeNoteColour (theme);
        return d;
    }

    // Positions are rounded to three decimals, so a stop moved from 0 to 0.0004 gives the same
    // text and does not count as a new design.
    juce::String designSignature (const std::vector<ColourStop>& stops)
    {
        juce::String s;
        for (const auto& stop : stops)
            s << juce::String (stop.position, 3) << ":" << juce::String::toHexString ((juce::int64) stop.colour) << ",";
        return s;
    }

    bool syncNoteDesignWithTheme (MenuTarget& t, const ThemeDesign& theme)
    {
        auto& m = t.menus;
        const auto signature = designSignature (theme.stops);
        // An empty signature means that no design has been recorded yet. The theme is noted as the
        // starting point and the notes keep their colours.
        if (m.noteDesignSignature.isEmpty())
        {
            m.themeNoteColourA = theme.colourA();
            m.themeNoteColourB = theme.noteColour;
            m.noteDesignSignature = signature;
            return false;
        }
        if (signature == m.noteDesignSignature)
            return false;
        // The old colours are passed by value, so they survive when the callee overwrites these
        // two fields before it looks at the notes.
        applyThemeNoteDesign (t, theme, m.themeNoteColourB, m.themeNoteColourA);
        t.roll.repaint();
        return true;
    }

    void applyThemeNoteDesign (MenuTarget& t, const ThemeDesign& theme, std::uint32_t old1, std::uint32_t old2)
    {
        auto& m = t.menus;
        const auto a = theme.colourA(), b = theme.noteColour;
        const auto& stops = theme.stops;
        m.themeNoteColourA = a;
        m.themeNoteColourB = b;
        m.noteDesignSignature = designSignature (stops);

        auto& sequence = t.roll.sequence;
        // The whole list at once: one pass, one published snapshot (a search by id per note would
        // make a large sketch quadratic).
        auto notes = sequence.getNotes();
        bool changed = false;
        for (auto& d : notes)
        {
            // One matching colour is enough: a note with its own colours still follows if either
            // end equals either old theme colour.
            const bool follows = !d.customColours || d.colourA == old1 || d.colourA == old2 || d.colourB == old1
                                 || d.colourB == old2 || d.designDefault;
            if (!follows)
                continue;
            // One stop makes a flat note and two are held fully by colours A and B, so the stop
            // list is cleared in both cases. From three stops on, the whole list is stored, ends
            // included.
            if (stops.size() == 1)
            {
                d.customColours = true;
                d.colourA = d.colourB = stops.front().colour;
                d.colourStops.clear();
            }
            else if (stops.size() >= 2)
            {
                d.customColours = true;
                d.colourA = stops.front().colour;
                d.colourB = stops.back().colour;
                if (stops.size() >= 3)
                    d.colourStops = stops;
                else
                    d.colourStops.clear();
            }
            // Marks the note as following, so the next theme change reaches it whatever its
            // colours are by then.
            d.designDefault = true;
            changed = true;
        }
        if (changed)
            sequence.setNotes (notes);
        // A default that was set by hand takes the new colours too, but keeps its line width,
        // point and expression settings.
        if (m.defaultDesign.custom)
        {
            m.defaultDesign.colourA = a;
            m.defaultDesign.colourB = b;
            m.defaultDesign.stops = stops.size() >= 3 ? stops : std::vector<ColourStop> {};
            m.defaultDesign.gradient = a != b || stops.size() >= 3;
        }
        m.design.colourA = juce::Colour (a);
        m.design.colourB = juce::Colour (b);
        // getHSB writes into the three fields, so the hue, saturation and brightness match the new
        // colour A.
        m.design.colourA.getHSB (m.design.hue, m.design.saturation, m.design.brightness);
        m.pointColour = theme.pointColour;
        t.roll.resync();
    }

    void storeDefaultNoteDesign (MenuTarget& t, int noteId, const ThemeDesign& theme)
    {
        const auto found = t.roll.sequence.findNote (noteId);
        if (!found)
            return;
        const auto& n = *found;
        auto& d = t.menus.defaultDesign;
        d.colourA = n.customColours ? n.colourA : theme.colourA();
        d.colourB = n.customColours ? n.colourB : theme.noteColour;
        d.stops = n.customColours ? n.colourStops : theme.stops;
        // Worked out from the values just stored: two different ends make a gradient, and so do
        // three or more stops, even with equal ends.
        d.gradient = d.colourA != d.colourB || d.stops.size() >= 3;
        d.lineWidth = n.lineWidth;
        d.pointColourOn = n.pointColourOn;
        d.pointColour = n.pointColour;
        d.exprColour = n.exprColourMode;
        d.exprGradient = n.exprGradientMode;
        d.exprStops = n.exprGradientStops;
        d.exprCCLane = n.exprCCLane;
        d.custom = true;
    }

    std::vector<ColourStop> innerGradientStops (const NoteData& n)
    {
        // The size test also keeps the iterator range below valid. Stops at 0, 0.4 and 1 leave the
        // one at 0.4.
        if (!n.customColours || n.colourStops.size() < 3)
            return {};
        return {n.colourStops.begin() + 1, n.colourStops.end() - 1};
    }
} // namespace quillotone::design
