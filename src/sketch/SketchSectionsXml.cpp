/*
 * Converts parts of a sketch to XML sections and back: parameter mappings, trigger curves and
 * cues, saved designs and gradients, video markers and per-note settings. Each section has a
 * writer and a reader that share nothing but tag and attribute names, so a name changed on one
 * side alone loses data. Ranges are enforced mainly on reading, where values are clamped and
 * unusable entries dropped. Some writers return null when there is nothing to store, so callers
 * must check before adding the element; writeParamMappings and writeVideoMarkers return a section
 * even when it is empty.
 */
#include "sketch/SketchSectionsXml.h"

#include "sketch/NoteXml.h"
#include "sketch/XmlValues.h"

#include <cmath>

namespace quillotone
{
    namespace
    {
        using namespace quillotone::xml;

        // Not-a-number is stored as 0, so that the attribute always holds something a reader can
        // parse as a number in that case.
        void writeDouble (juce::XmlElement& e, const char* key, double value)
        {
            e.setAttribute (key, std::isnan (value) ? 0.0 : value);
        }

        // Lists of one or two stops leave the attribute out; the design's colA and colB are stored
        // separately in any case. The text takes position before colour, the reverse of the order
        // in which readSavedDesigns fills a SavedColourStop.
        void writeStopsText (juce::XmlElement& e, const std::vector<SavedColourStop>& stops)
        {
            if (stops.size() < 3)
                return;
            std::vector<std::pair<float, std::uint32_t>> pairs;
            for (const auto& s : stops)
                pairs.emplace_back (s.position, s.colour);
            e.setAttribute ("colStops", colourStopText (pairs));
        }
    } // namespace

    //==================================================================================================
    std::unique_ptr<juce::XmlElement> writeParamMappings (const std::vector<ParamMapping>& mappings)
    {
        auto section = std::make_unique<juce::XmlElement> ("ParamMappings");
        for (const auto& m : mappings)
        {
            // A negative hostedParam means the slot is mapped to nothing. The reader drops such
            // entries too, so storing them would serve no purpose.
            if (m.hostedParam < 0)
                continue;
            auto* e = section->createNewChildElement ("Slot");
            e->setAttribute ("index", m.index);
            e->setAttribute ("hostedParam", m.hostedParam);
            e->setAttribute ("fxSlot", m.fxSlot);
            e->setAttribute ("name", m.name);
            writeFloat (*e, "value", std::isnan (m.value) ? 0.0f : m.value);
        }
        return section;
    }

    std::vector<ParamMapping> readParamMappings (const juce::XmlElement& section)
    {
        std::vector<ParamMapping> mappings;
        for (const auto* e : section.getChildIterator())
        {
            ParamMapping m;
            // The fallback of -1 for index and hostedParam fails the test below, so an entry
            // without either is dropped instead of landing on slot 0.
            m.index = readInt (*e, "index", -1);
            m.hostedParam = readInt (*e, "hostedParam", -1);
            if (m.index < 0 || m.index >= numMappableSlots || m.hostedParam < 0)
                continue;
            m.name = e->getStringAttribute ("name");
            m.value = readFloatClamped (*e, "value", 0.0f, 0.0f, 1.0f);
            // Anything below -1 becomes -1, leaving a single negative value for later code to deal
            // with.
            m.fxSlot = std::max (-1, readInt (*e, "fxSlot", -1));
            mappings.push_back (std::move (m));
        }
        return mappings;
    }

    //==================================================================================================
    juce::String triggerRouteCurveTag (int routeIndex)
    {
        // The route number is part of the tag, as in "triggerModRoute3Curve", and appears nowhere
        // else in the element. The caller therefore has to look the element up by this tag to know
        // which route it belongs to.
        return "triggerModRoute" + juce::String (routeIndex) + "Curve";
    }

    std::unique_ptr<juce::XmlElement> writeTriggerRouteCurve (int routeIndex, const std::vector<AutomationPoint>& curve)
    {
        // A curve needs two points to have a course; with fewer, no element is made.
        if (curve.size() < 2)
            return nullptr;
        auto e = std::make_unique<juce::XmlElement> (triggerRouteCurveTag (routeIndex));
        for (const auto& p : curve)
        {
            auto* pt = e->createNewChildElement ("Pt");
            writeDouble (*pt, "t", p.time);
            writeDouble (*pt, "p", p.value);
            writeDouble (*pt, "hix", p.handleInX);
            writeDouble (*pt, "hiy", p.handleInY);
            writeDouble (*pt, "hox", p.handleOutX);
            writeDouble (*pt, "hoy", p.handleOutY);
            writeFlag (*pt, "hb", p.handlesBroken);
        }
        return e;
    }

    // Only the time is limited, to 0..1; values and handles are taken as stored. The writer's
    // minimum of two points is not applied here, so the result can be empty or hold a single
    // point.
    std::vector<AutomationPoint> readTriggerRouteCurve (const juce::XmlElement& curveElement)
    {
        std::vector<AutomationPoint> curve;
        for (const auto* e : curveElement.getChildWithTagNameIterator ("Pt"))
        {
            AutomationPoint p;
            p.time = readDoubleClamped (*e, "t", 0.0, 0.0, 1.0);
            p.value = readDouble (*e, "p", 0.0);
            p.handleInX = readDouble (*e, "hix", 0.0);
            p.handleInY = readDouble (*e, "hiy", 0.0);
            p.handleOutX = readDouble (*e, "hox", 0.0);
            p.handleOutY = readDouble (*e, "hoy", 0.0);
            p.handlesBroken = readFlag (*e, "hb", false);
            curve.push_back (p);
        }
        // The curve is evaluated as a time-ordered list.
        sortPointsByTime (curve);
        return curve;
    }

    //==================================================================================================
    std::unique_ptr<juce::XmlElement> writeTriggerCues (const std::vector<TriggerCue>& cues)
    {
        if (cues.empty())
            return nullptr;
        auto section = std::make_unique<juce::XmlElement> ("TriggerCues");
        for (const auto& cue : cues)
        {
            auto* e = section->createNewChildElement ("Cue");
            e->setAttribute ("note", cue.note);
            writeDouble (*e, "beat", cue.beat);
            writeDouble (*e, "endBeat", cue.endBeat);
            writeFlag (*e, "allOctaves", cue.allOctaves != 0);
            writeFlag (*e, "anyKey", cue.anyKey != 0);
            writeFlag (*e, "enabled", cue.enabled != 0);
            e->setAttribute ("colorIndex", cue.colorIndex);
            // The loop fields are written only when set, and the reader's fallbacks (-1, -1 and 0)
            // stand for unset. loopBack is tested with >= because 0 is a meaningful value there,
            // while a loopDur of 0 counts as no loop.
            if (cue.loopDur > 0.0)
                writeDouble (*e, "loopDur", cue.loopDur);
            if (cue.loopBack >= 0.0)
                writeDouble (*e, "loopBack", cue.loopBack);
            if (cue.sync > 0)
                e->setAttribute ("sync", cue.sync);
            if (cue.name.isNotEmpty())
                e->setAttribute ("name", cue.name);
        }
        return section;
    }

    // Appends to cues and does not clear it, so entries already in the list count towards
    // maxTriggerCues and shift the default names and colours. Cues past the limit are ignored.
    void readTriggerCues (const juce::XmlElement& section, std::vector<TriggerCue>& cues)
    {
        for (const auto* e : section.getChildWithTagNameIterator ("Cue"))
        {
            if ((int)cues.size() >= maxTriggerCues)
                break;
            // Taken before the cue is added, so it is the cue's own index in the list.
            const int position = (int)cues.size();
            TriggerCue cue;
            cue.note = readIntClamped (*e, "note", 60, 0, 127);
            cue.beat = readDoubleClamped (*e, "beat", 0.0, 0.0, kMaxBeat);
            cue.endBeat = readDoubleClamped (*e, "endBeat", -1.0, -1.0, kMaxBeat);
            cue.allOctaves = readFlag (*e, "allOctaves", false) ? 1 : 0;
            cue.anyKey = readFlag (*e, "anyKey", false) ? 1 : 0;
            cue.enabled = readFlag (*e, "enabled", true) ? 1 : 0;
            // Cue colours come from a palette of eight.
            cue.colorIndex = readIntClamped (*e, "colorIndex", position % 8, 0, 7);
            cue.loopDur = readDoubleClamped (*e, "loopDur", -1.0, -1.0, kMaxBeat);
            cue.loopBack = readDoubleClamped (*e, "loopBack", -1.0, -1.0, kMaxBeat);
            cue.sync = readIntClamped (*e, "sync", 0, 0, 7);
            cue.name = e->getStringAttribute ("name");
            // A cue with a loop length but no end gets its end from the loop: beat 4 with loopDur
            // 2 ends at 6. This must come after both have been clamped. The end may pass kMaxBeat
            // here, though a stored endBeat may not.
            if (cue.endBeat < 0.0 && cue.loopDur > 0.0)
                cue.endBeat = std::min (cue.beat + cue.loopDur, 2.0 * kMaxBeat);
            // Applies to a missing and to an empty name alike. As the writer leaves out empty
            // names, an unnamed cue comes back as, say, "Trigger 3".
            if (cue.name.isEmpty())
                cue.name = "Trigger " + juce::String (position + 1);
            cues.push_back (std::move (cue));
        }
    }

    //==================================================================================================
    std::unique_ptr<juce::XmlElement> writeSavedDesigns (const std::vector<SavedDesign>& designs)
    {
        if (designs.empty())
            return nullptr;
        auto section = std::make_unique<juce::XmlElement> ("SavedDesigns");
        for (const auto& d : designs)
        {
            auto* e = section->createNewChildElement ("Design");
            e->setAttribute ("name", d.name);
            writeColour (*e, "colA", d.colA);
            writeColour (*e, "colB", d.colB);
            writeFlag (*e, "grad", d.gradient != 0);
            writeStopsText (*e, d.colStops);
        }
        return section;
    }

    std::vector<SavedDesign> readSavedDesigns (const juce::XmlElement& section)
    {
        std::vector<SavedDesign> designs;
        for (const auto* e : section.getChildIterator())
        {
            SavedDesign d;
            // "Design" stands in only when the attribute is missing; a name stored as empty stays
            // empty.
            d.name = e->getStringAttribute ("name", "Design");
            d.colA = readColour (*e, "colA", 0xFF22C55E);
            d.colB = readColour (*e, "colB", 0xFF16A34A);
            d.gradient = readFlag (*e, "grad", false) ? 1 : 0;
            for (const auto& [position, colour] : parseColourStopText (e->getStringAttribute ("colStops")))
                d.colStops.push_back ({colour, position});
            designs.push_back (std::move (d));
        }
        return designs;
    }

    //==================================================================================================
    std::unique_ptr<juce::XmlElement> writeVideoMarkers (const std::vector<VideoMarker>& markers)
    {
        // Markers are written in list order, and the reader keeps that order without sorting by
        // time.
        auto section = std::make_unique<juce::XmlElement> ("videoMarkers");
        for (const auto& m : markers)
        {
            auto* e = section->createNewChildElement ("m");
            writeDouble (*e, "t", m.time);
            e->setAttribute ("label", m.label);
        }
        return section;
    }

    std::vector<VideoMarker> readVideoMarkers (const juce::XmlElement& section)
    {
        std::vector<VideoMarker> markers;
        // Takes every child whatever its tag, and the time without limits.
        for (const auto* e : section.getChildIterator())
            markers.push_back ({readDouble (*e, "t", 0.0), e->getStringAttribute ("label")});
        return markers;
    }

    //==================================================================================================
    std::unique_ptr<juce::XmlElement> writeSavedExprGradients (const std::vector<SavedExprGradient>& gradients)
    {
        if (gradients.empty())
            return nullptr;
        auto section = std::make_unique<juce::XmlElement> ("SavedExprGrads");
        for (const auto& g : gradients)
        {
            auto* e = section->createNewChildElement ("ExprGrad");
            e->setAttribute ("name", g.name);
            for (const auto& stop : g.stops)
            {
                auto* s = e->createNewChildElement ("S");
                // The position is a float and goes through writeFloat, so the replacement of
                // not-a-number that writeDouble does has to be made here.
                writeFloat (*s, "p", std::isnan (stop.position) ? 0.0f : stop.position);
                writeColour (*s, "c", stop.colour);
            }
        }
        return section;
    }

    std::vector<SavedExprGradient> readSavedExprGradients (const juce::XmlElement& section)
    {
        std::vector<SavedExprGradient> gradients;
        for (const auto* e : section.getChildIterator())
        {
            SavedExprGradient g;
            g.name = e->getStringAttribute ("name", "Gradient");
            // Stops keep their stored order, and a gradient without stops is still returned. The
            // braces follow the member order, colour first, unlike the order in the XML.
            for (const auto* s : e->getChildIterator())
                g.stops.push_back ({readColour (*s, "c", 0xFFFFFFFF), readFloatClamped (*s, "p", 0.0f, 0.0f, 1.0f)});
            gradients.push_back (std::move (g));
        }
        return gradients;
    }

    //==================================================================================================
    std::unique_ptr<juce::XmlElement> writeCustomNoteSettings (const std::map<int, CustomNoteRowSettings>& rows)
    {
        std::unique_ptr<juce::XmlElement> section;
        for (const auto& [noteNumber, row] : rows)
        {
            if (noteNumber < 0 || noteNumber > 127)
                continue;
            // Created at the first row that is kept, so the result is null both for an empty map
            // and for one whose note numbers all lie outside 0..127.
            if (section == nullptr)
                section = std::make_unique<juce::XmlElement> ("CustomNoteSettings");
            auto* e = section->createNewChildElement ("CNS");
            e->setAttribute ("nn", noteNumber);
            if (row.name.isNotEmpty())
                e->setAttribute ("name", row.name);
            // The colour is stored only while autoCol is on. A row with it off loses its colA on
            // saving and gets the default colour when read.
            if (row.autoCol != 0)
            {
                e->setAttribute ("autoCol", 1);
                writeColour (*e, "col", row.colA);
            }
        }
        return section;
    }

    std::map<int, CustomNoteRowSettings> readCustomNoteSettings (const juce::XmlElement& section)
    {
        std::map<int, CustomNoteRowSettings> rows;
        for (const auto* e : section.getChildIterator())
        {
            const int noteNumber = readInt (*e, "nn", -1);
            if (noteNumber < 0 || noteNumber > 127)
                continue;
            CustomNoteRowSettings row;
            row.name = e->getStringAttribute ("name");
            row.autoCol = readFlag (*e, "autoCol", false) ? 1 : 0;
            // Older files carry the colour under "colA".
            row.colA =
                e->hasAttribute ("col") ? readColour (*e, "col", 0xFF22C55E) : readColour (*e, "colA", 0xFF22C55E);
            // When two elements carry the same note number, the later one replaces the earlier.
            rows[noteNumber] = std::move (row);
        }
        return rows;
    }
} // namespace quillotone
