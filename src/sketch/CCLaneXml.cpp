/*
 * Turns controller lanes, and the "Notes" and "CCLanes" sections, into XML elements and back.
 * Writing stores the values as they stand apart from NaN; reading clamps most numbers, sorts the
 * point lists and then moves the LFO anchors to the sorted positions. The section reader takes
 * lanes one by one, leaves out those the lane reader refuses and settles ids last, because a
 * single lane cannot know which ids the others hold. Notes are handed to the note reader and
 * writer of NoteXml. The keys and tags in the two directions must stay paired, since a key the
 * reader does not find silently becomes its default.
 */
#include "sketch/CCLaneXml.h"

#include "sketch/NoteXml.h"
#include "sketch/XmlValues.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <set>

namespace quillotone
{
    namespace
    {
        using namespace quillotone::xml;

        constexpr double kInf = std::numeric_limits<double>::infinity();
        // Applied on reading only: a lane written with 1500 cycles comes back with 1000.
        constexpr double kMaxCycles = 1000.0;

        // Says whether a kind of point list stores handlesBroken. A tag needs the same choice in
        // writing and reading, or a stored flag would be ignored on load.
        enum class Broken
        {
            written,
            never
        };

        // A NaN is stored as 0, so it never reaches the number formatting; infinities pass through
        // unchanged.
        void writeDouble (juce::XmlElement& e, const char* key, double value)
        {
            e.setAttribute (key, std::isnan (value) ? 0.0 : value);
        }

        // The four handle values are stored as a group or not at all. The broken flag sits inside
        // that group, so it is not kept for a point without handles.
        void writePoints (juce::XmlElement& parent, const char* tag, const std::vector<AutomationPoint>& points,
                          const char* valueKey, Broken broken)
        {
            for (const auto& p : points)
            {
                auto* e = parent.createNewChildElement (tag);
                writeDouble (*e, "t", p.time);
                writeDouble (*e, valueKey, p.value);
                if (p.hasHandles())
                {
                    writeDouble (*e, "hix", p.handleInX);
                    writeDouble (*e, "hiy", p.handleInY);
                    writeDouble (*e, "hox", p.handleOutX);
                    writeDouble (*e, "hoy", p.handleOutY);
                    if (broken == Broken::written && p.handlesBroken)
                        e->setAttribute ("broken", 1);
                }
            }
        }

        // Absent handle keys read as 0, which matches what writePoints leaves out. Time and value
        // are clamped but handles are not; timeHi is 1 for curves over a cycle or span and
        // kMaxBeat for curves in beats.
        AutomationPoint readPoint (const juce::XmlElement& e, const char* valueKey, Broken broken, double timeHi,
                                   double valueLo, double valueHi)
        {
            AutomationPoint p;
            p.time = readDoubleClamped (e, "t", 0.0, 0.0, timeHi);
            p.value = readDoubleClamped (e, valueKey, 0.0, valueLo, valueHi);
            p.handleInX = readDouble (e, "hix", 0.0);
            p.handleInY = readDouble (e, "hiy", 0.0);
            p.handleOutX = readDouble (e, "hox", 0.0);
            p.handleOutY = readDouble (e, "hoy", 0.0);
            if (broken == Broken::written)
                p.handlesBroken = readFlag (e, "broken", false);
            return p;
        }

        // Moves an anchor to where its point went. Points at times 2, 0, 1 give the map {2, 0, 1},
        // so anchor 0 becomes 2. An empty map means the points were already in order and the index
        // stays.
        void remapAnchor (int& anchor, const std::vector<int>& oldToNew, std::size_t count)
        {
            if (anchor >= 0 && anchor < (int)oldToNew.size())
                anchor = oldToNew[(std::size_t)anchor];
            // Checked after the move and also when nothing moved, because a stored index can be
            // out of range either way. With no points, any anchor ends as -1.
            if (anchor < 0 || anchor >= (int)count)
                anchor = -1;
        }

        CCLaneLfo lfoFromXml (const juce::XmlElement& e)
        {
            CCLaneLfo lfo;
            // Absent anchors mean the first two points. They are taken unchecked here, as the
            // lane's points may still follow in the element; ccLaneFromXml checks them once the
            // list is complete.
            lfo.startAnchor = readInt (e, "ai0", 0);
            lfo.endAnchor = readInt (e, "ai1", 1);
            lfo.startTime = readDoubleClamped (e, "t0", 0.0, 0.0, kMaxBeat);
            lfo.endTime = readDoubleClamped (e, "t1", 0.0, 0.0, kMaxBeat);
            // A reversed span is turned round instead of refused: t0 = 8 with t1 = 4 reads as 4 to
            // 8.
            if (lfo.endTime < lfo.startTime)
                std::swap (lfo.startTime, lfo.endTime);
            lfo.startValue = readDoubleClamped (e, "v0", 0.5, 0.0, 1.0);
            lfo.endValue = readDoubleClamped (e, "v1", 0.5, 0.0, 1.0);
            lfo.cycles = readDoubleClamped (e, "cy", 2.0, 0.0, kMaxCycles);
            lfo.depth = readDouble (e, "dp", 1.0);
            lfo.tied = readFlag (e, "tied", true);
            lfo.perpendicular = readFlag (e, "perp", false);
            for (const auto* child : e.getChildIterator())
            {
                // Shape, depth and speed run over a cycle or the span (0..1); the generated curve is in beats.
                if (child->hasTagName ("CSP"))
                    lfo.shapePoints.push_back (readPoint (*child, "p", Broken::written, 1.0, -kInf, kInf));
                else if (child->hasTagName ("CDP"))
                    lfo.depthPoints.push_back (readPoint (*child, "p", Broken::never, 1.0, -kInf, kInf));
                else if (child->hasTagName ("CEP"))
                    lfo.speedPoints.push_back (readPoint (*child, "p", Broken::never, 1.0, -kInf, kInf));
                else if (child->hasTagName ("CGP"))
                    lfo.generatedPoints.push_back (readPoint (*child, "v", Broken::written, kMaxBeat, 0.0, 1.0));
            }
            // The returned index maps can be ignored here, because the anchors index the lane's
            // own points and not these four lists.
            for (auto* list : {&lfo.shapePoints, &lfo.depthPoints, &lfo.speedPoints, &lfo.generatedPoints})
                sortPointsByTime (*list);
            return lfo;
        }
    } // namespace

    std::unique_ptr<juce::XmlElement> ccLaneToXml (const CCAutomationLane& lane)
    {
        auto e = std::make_unique<juce::XmlElement> ("CCLane");
        e->setAttribute ("id", lane.id);
        e->setAttribute ("cc", lane.ccNumber);
        e->setAttribute ("ch", lane.channel);
        // The explicit length and UTF-8 decoding pair with toStdString in the reader, which gives
        // UTF-8 back, so names outside ASCII survive.
        e->setAttribute ("name", juce::String::fromUTF8 (lane.name.c_str(), (int)lane.name.size()));
        writeColour (*e, "color", lane.colour);
        writeDouble (*e, "defVal", lane.defaultValue);
        writePoints (*e, "CCP", lane.points, "v", Broken::written);

        for (const auto& lfo : lane.lfos)
        {
            auto* l = e->createNewChildElement ("CCLFO");
            // Anchors are written even when they are -1. Left out, they would read back as 0 and 1
            // and tie a free LFO to the first two points.
            l->setAttribute ("ai0", lfo.startAnchor);
            l->setAttribute ("ai1", lfo.endAnchor);
            writeDouble (*l, "t0", lfo.startTime);
            writeDouble (*l, "t1", lfo.endTime);
            writeDouble (*l, "v0", lfo.startValue);
            writeDouble (*l, "v1", lfo.endValue);
            writeDouble (*l, "cy", lfo.cycles);
            writeDouble (*l, "dp", lfo.depth);
            writeFlag (*l, "tied", lfo.tied);
            // Only the set state needs storing, since an absent "perp" reads as false. "tied"
            // defaults to true and so is written in both states.
            if (lfo.perpendicular)
                l->setAttribute ("perp", 1);
            writePoints (*l, "CSP", lfo.shapePoints, "p", Broken::written);
            writePoints (*l, "CDP", lfo.depthPoints, "p", Broken::never);
            writePoints (*l, "CEP", lfo.speedPoints, "p", Broken::never);
            writePoints (*l, "CGP", lfo.generatedPoints, "v", Broken::written);
        }
        return e;
    }

    bool ccLaneControllerHasMeaning (int controller) noexcept
    {
        // 0..127 a MIDI controller, -1 pitch bend, -2 channel pressure, -1000 - i host parameter slot i.
        return (controller >= 0 && controller <= 127) || controller == -1 || controller == -2 ||
               (controller <= -1000 && controller > -1000 - kLaneParameterSlots);
    }

    std::optional<CCAutomationLane> ccLaneFromXml (const juce::XmlElement& e)
    {
        CCAutomationLane lane;
        lane.id = readInt (e, "id", 1);
        lane.ccNumber = readInt (e, "cc", 11);
        if (!ccLaneControllerHasMeaning (lane.ccNumber))
            return std::nullopt;
        // Channel 0 plays on every channel; below 0 means the same, above 16 has no channel to play on.
        lane.channel = readIntClamped (e, "ch", 1, 0, 16);
        lane.name = e.getStringAttribute ("name").toStdString();
        lane.colour = readColour (e, "color", 0xFF22C55E);
        lane.defaultValue = readDoubleClamped (e, "defVal", 0.5, 0.0, 1.0);

        for (const auto* child : e.getChildIterator())
        {
            if (child->hasTagName ("CCP"))
                lane.points.push_back (readPoint (*child, "v", Broken::written, kMaxBeat, 0.0, 1.0));
            else if (child->hasTagName ("CCLFO"))
                lane.lfos.push_back (lfoFromXml (*child));
        }

        // The lane is evaluated as a time-ordered list; an anchor that names no point is dropped.
        const auto moved = sortPointsByTime (lane.points);
        // Runs only after the loop over the children, since an LFO element may stand before points
        // it refers to.
        for (auto& lfo : lane.lfos)
        {
            remapAnchor (lfo.startAnchor, moved, lane.points.size());
            remapAnchor (lfo.endAnchor, moved, lane.points.size());
        }
        return lane;
    }

    // Each released child belongs to the section from then on. Notes a, b, c are added as c, then
    // b, then a, which leaves them in their original order.
    std::unique_ptr<juce::XmlElement> notesSectionToXml (const std::vector<NoteData>& notes)
    {
        auto section = std::make_unique<juce::XmlElement> ("Notes");
        // Appending walks the child list, so a long list is built from its end by prepending.
        for (auto it = notes.rbegin(); it != notes.rend(); ++it)
            section->prependChildElement (noteToXml (*it).release());
        return section;
    }

    // No note is refused, so the result has one entry per child; a child without any note
    // attributes yields a note made of the read defaults.
    std::vector<NoteData> notesFromSection (const juce::XmlElement& notesSection)
    {
        std::vector<NoteData> notes;
        notes.reserve ((std::size_t)notesSection.getNumChildElements());
        for (const auto* child : notesSection.getChildIterator())
            notes.push_back (noteFromXml (*child));
        return notes;
    }

    std::unique_ptr<juce::XmlElement> ccLanesSectionToXml (const std::vector<CCAutomationLane>& lanes)
    {
        if (lanes.empty())
            return nullptr;
        auto section = std::make_unique<juce::XmlElement> ("CCLanes");
        for (auto it = lanes.rbegin(); it != lanes.rend(); ++it)
            section->prependChildElement (ccLaneToXml (*it).release());
        return section;
    }

    // Ids 3, 3, none, 5 come out as 3, 6, 7, 5: the highest usable id is 5, so numbering goes on
    // from 6.
    std::vector<CCAutomationLane> ccLanesFromSection (const juce::XmlElement& section)
    {
        std::vector<CCAutomationLane> lanes;
        // Kept in step with lanes, so it is filled only for accepted ones. It is needed because an
        // absent id reads as 1 and would otherwise look like a stored 1.
        std::vector<bool> hadId;
        for (const auto* child : section.getChildWithTagNameIterator ("CCLane"))
        {
            auto lane = ccLaneFromXml (*child);
            if (!lane)
                continue;
            lanes.push_back (std::move (*lane));
            hadId.push_back (child->hasAttribute ("id"));
        }

        // An id above kMaxStoredId counts as unusable, so it neither survives nor sets the point
        // from which numbering goes on.
        const auto usable = [&] (std::size_t i) { return hadId[i] && lanes[i].id >= 1 && lanes[i].id <= kMaxStoredId; };
        int highest = 0;
        for (std::size_t i = 0; i < lanes.size(); ++i)
            if (usable (i))
                highest = std::max (highest, lanes[i].id);

        // The first lane with a given id keeps it; later holders of that id and lanes without a usable
        // id are numbered on from the highest id in the section.
        std::set<int> taken;
        // Starting from the highest usable id keeps fresh ids clear of those held by lanes further
        // down the list.
        int next = highest;
        for (std::size_t i = 0; i < lanes.size(); ++i)
        {
            // The usable test comes first so that an unusable id is never entered in taken; insert
            // then reports whether this lane is the first holder.
            if (usable (i) && taken.insert (lanes[i].id).second)
                continue;
            do
                ++next;
            while (taken.count (next) != 0);
            lanes[i].id = next;
            taken.insert (next);
        }
        return lanes;
    }
} // namespace quillotone
