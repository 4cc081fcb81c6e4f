/*
 * Saves the voice route settings as XML and applies them again, cleaning the two number lists on
 * the way in. A route's values are loaded and exchanged one by one, so a route is not read or
 * replaced as a single unit. Reading sets voiceRoutesChanged last, after the routes and both
 * texts.
 */
#include "sketch/VoiceRoutesXml.h"
#include "settings/SafeFiles.h"

#include "sketch/XmlValues.h"

#include <cmath>

namespace quillotone
{
    namespace
    {
        // Longest spacing the panel is given from a file: a minute.
        constexpr int kMaxSpacingMs = 60000;

        // Keeps the integer items of a comma-separated text that lie in lo..hi (at most maxItems of them).
        juce::String cleanNumberList (const juce::String& text, int lo, int hi, int maxItems, bool clampItems)
        {
            // Bad items are dropped or clamped one at a time, so one of them does not cost the
            // whole list. For "3, x,99" in 0..7 the result is "3", or "3,7" with clampItems. Order
            // and duplicates are kept.
            juce::StringArray kept;
            for (const auto& raw : juce::StringArray::fromTokens (text, ",", {}))
            {
                const auto item = raw.trim();
                if (item.isEmpty() || !item.containsOnly ("-+0123456789"))
                    continue;
                int value = xml::parseInt (item);
                if (clampItems)
                    value = juce::jlimit (lo, hi, value);
                else if (value < lo || value > hi)
                    continue;
                // Checked after the filters, so dropped items do not use up the allowance.
                if (kept.size() >= maxItems)
                    break;
                kept.add (juce::String (value));
            }
            return kept.joinIntoString (",");
        }
    } // namespace

    void writeVoiceRoute (juce::XmlElement& section, const char* name, const VoiceRouteSetting& route)
    {
        auto* e = section.createNewChildElement ("R");
        e->setAttribute ("n", name);
        e->setAttribute ("on", route.on.load() != 0 ? 1 : 0);
        e->setAttribute ("t", (int)route.target.load());
        const float smoothing = route.smoothing.load();
        // NaN is stored as 0; other values are widened to double unchanged.
        e->setAttribute ("s", std::isnan (smoothing) ? 0.0 : (double)smoothing);
    }

    std::unique_ptr<juce::XmlElement> writeVoiceRoutes (const VoiceRouteSettings& routes)
    {
        auto section = std::make_unique<juce::XmlElement> ("VoiceRoutes");
        for (int i = 0; i < numVoiceRoutes; ++i)
            writeVoiceRoute (*section, voiceRouteNames[(std::size_t)i], routes.routes[(std::size_t)i]);
        section->setAttribute ("slots", routes.getSlots());
        section->setAttribute ("spacing", routes.getSpacing());
        return section;
    }

    void readVoiceRoute (const juce::XmlElement& e, VoiceRouteSetting& route)
    {
        if (e.hasAttribute ("on"))
            route.on.exchange (xml::readInt (e, "on", 0) != 0 ? 1 : 0);
        if (e.hasAttribute ("t"))
            route.target.exchange (xml::readInt (e, "t", 0));
        if (e.hasAttribute ("s"))
        {
            // A smoothing that is no finite float leaves the route's value alone.
            const float smoothing = (float)safefiles::decimalOf (e.getStringAttribute ("s"));
            if (std::isfinite (smoothing))
                route.smoothing.exchange (smoothing);
        }
    }

    void readVoiceRoutes (VoiceRouteSettings& routes, const juce::XmlElement& section)
    {
        // Going by route, not by element, leaves an "R" with an unknown name unapplied, and the
        // break keeps a later duplicate from overriding the first.
        for (int i = 0; i < numVoiceRoutes; ++i)
        {
            for (const auto* e : section.getChildWithTagNameIterator ("R"))
            {
                if (e->getStringAttribute ("n") == voiceRouteNames[(std::size_t)i])
                {
                    readVoiceRoute (*e, routes.routes[(std::size_t)i]);
                    break;
                }
            }
        }

        // A route number out of range is dropped, as clamping would name a different route,
        // whereas a spacing is clamped: 90000 becomes 60000. A text with no usable item still
        // replaces the old one, with an empty string.
        if (section.hasAttribute ("slots"))
            routes.setSlots (cleanNumberList (section.getStringAttribute ("slots"), 0, numVoiceRoutes - 1, 64, false));
        if (section.hasAttribute ("spacing"))
            routes.setSpacing (
                cleanNumberList (section.getStringAttribute ("spacing"), 0, kMaxSpacingMs, numVoiceRoutes, true));
        // Raised only once both texts are in place: the editor reads them after taking it.
        routes.voiceRoutesChanged.store (true);
    }
} // namespace quillotone
