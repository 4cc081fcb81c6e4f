/*
 * Turns a pattern bank into one XML tree and back. Writing leaves out zero colours and unset
 * flags, so a missing attribute stands for the default that reading fills in. Reading empties the
 * bank, then loads patterns, tracks and markers in that order and restores the id counters at the
 * end, replacing ids that cannot be kept and limiting lengths, positions and loop counts on the
 * way. A pattern that does not own its sequence is stored only as a mark and is bound to the live
 * sequence when read.
 */
#include "sketch/ArrangementXml.h"

#include "model/TimeSignature.h"
#include "sketch/CCLaneXml.h"
#include "sketch/NotesTextCache.h"
#include "sketch/SequenceStatesXml.h"
#include "sketch/XmlValues.h"

#include <cmath>
#include <set>

namespace quillotone
{
    namespace
    {
        using namespace quillotone::xml;

        // Most repetitions a clip may ask for: the playlist unrolls clips when it flattens them.
        constexpr int kMaxClipLoops = 1024;

        // The model's strings are taken as UTF-8. Building a juce::String straight from the char
        // pointer would be meant for plain ASCII and would garble accented names.
        juce::String toJuce (const std::string& s)
        {
            return juce::String::fromUTF8 (s.c_str(), (int)s.size());
        }

        void writeDouble (juce::XmlElement& e, const char* key, double value)
        {
            // NaN is stored as 0, since it has no numeric text that could be read back as a beat.
            e.setAttribute (key, std::isnan (value) ? 0.0 : value);
        }

        bool isUsableId (int id)
        {
            return id >= 1 && id <= kMaxStoredId;
        }

        // With `deferred` set, the notes are handed over in shared form and a placeholder takes
        // their position in the tree; without it they are encoded here, before the function
        // returns.
        void writePattern (juce::XmlElement& section, const Pattern& pattern, DeferredNotes* deferred)
        {
            auto* e = section.createNewChildElement ("Pattern");
            e->setAttribute ("id", pattern.id);
            e->setAttribute ("name", toJuce (pattern.name));
            if (pattern.colour != 0)
                e->setAttribute ("col", pattern.colour);
            writeDouble (*e, "len", pattern.lengthBeats);
            if (pattern.trigger)
                e->setAttribute ("trig", 1);
            // The notes of such a pattern belong to another sequence, so they are not written
            // here. Whoever saves the arrangement has to store that sequence separately.
            if (!pattern.ownsSequence())
            {
                e->setAttribute ("adopt", 1);
                return;
            }
            auto& sequence = *pattern.ownedSequence;
            // addChildElement takes ownership of a raw pointer, hence each release(). The state
            // and lane writers may return null, and then no child is added.
            if (deferred != nullptr)
                e->addChildElement (deferred->placeholder (sequence.getSharedNotes()).release());
            else
                e->addChildElement (notesSectionToXml (sequence.getNotes()).release());
            if (auto states = writeSequenceStates (sequence, deferred))
                e->addChildElement (states.release());
            if (auto lanes = ccLanesSectionToXml (sequence.getCCLanes()))
                e->addChildElement (lanes.release());
        }

        void writeClip (juce::XmlElement& track, const Clip& clip)
        {
            auto* e = track.createNewChildElement ("Clip");
            e->setAttribute ("id", clip.id);
            if (!clip.name.empty())
                e->setAttribute ("name", toJuce (clip.name));
            if (clip.colour != 0)
                e->setAttribute ("col", clip.colour);
            e->setAttribute ("kind", clip.kind);
            writeDouble (*e, "start", clip.startBeat);
            writeDouble (*e, "len", clip.lengthBeats);
            e->setAttribute ("pat", clip.patternId);
            writeDouble (*e, "patOff", clip.patternOffsetBeats);
            e->setAttribute ("loop", clip.loopCount);
            if (clip.muted)
                e->setAttribute ("muted", 1);
            // Cues are written only inside a take, so cues of a clip without hasTake are not
            // stored.
            if (!clip.hasTake)
                return;
            auto* take = e->createNewChildElement ("Take");
            take->setAttribute ("srcPat", clip.takeSourcePattern);
            writeDouble (*take, "len", clip.takeLengthBeats);
            for (const auto& cue : clip.cues)
            {
                auto* c = take->createNewChildElement ("Cue");
                c->setAttribute ("idx", cue.index);
                writeDouble (*c, "arm", cue.armBeat);
                writeDouble (*c, "rel", cue.releaseBeat);
                c->setAttribute ("nn", cue.noteNumber);
                c->setAttribute ("ch", cue.channel);
                c->setAttribute ("vel", cue.velocity);
            }
        }

        // Adds one pattern to the bank. Name, length, colour and trigger are read for both kinds
        // of pattern, the contents only for one that has its own sequence.
        void readPattern (PatternBank& bank, const juce::XmlElement& e, NoteSequence& live)
        {
            const double length =
                readDoubleClamped (e, "len", PatternBank::kDefaultPatternBeats, Pattern::kMinLengthBeats, kMaxBeat);
            const auto name = e.getStringAttribute ("name").toStdString();
            // A pattern whose id cannot be kept is still loaded, under the next free id.
            Pattern* pattern = bank.addPatternWithId (readInt (e, "id", 1), name, length);
            if (pattern == nullptr)
                pattern = bank.addPattern (name, length);
            pattern->colour = (int)readColour (e, "col", 0);
            pattern->trigger = readFlag (e, "trig", false);

            if (readFlag (e, "adopt", false))
            {
                // Returning here means that any notes, states or lanes stored under an adopted
                // pattern are ignored, and that the live sequence keeps its contents.
                pattern->bindSequence (live);
                return;
            }

            auto& sequence = *pattern->sequence;
            if (const auto* notes = e.getChildByName ("Notes"))
                sequence.setNotesRenumbered (notesFromSection (*notes));
            // Called even when there is no "States" child, in which case the pointer is null.
            // Notes and lanes are set only if their child exists.
            readSequenceStates (sequence, e.getChildByName ("States"));
            if (const auto* lanes = e.getChildByName ("CCLanes"))
                sequence.setCCLanes (ccLanesFromSection (*lanes));
        }

        void readTake (const juce::XmlElement& take, Clip& clip)
        {
            clip.hasTake = true;
            clip.takeSourcePattern = readInt (take, "srcPat", 0);
            clip.takeLengthBeats = readDoubleClamped (take, "len", 4.0, 0.0, kMaxBeat);
            for (const auto* c : take.getChildWithTagNameIterator ("Cue"))
            {
                Cue cue;
                cue.index = std::max (-1, readInt (*c, "idx", -1));
                cue.armBeat = readDoubleClamped (*c, "arm", 0.0, 0.0, kMaxBeat);
                // A missing "rel" becomes -1, which lies below the lowest arm beat of 0 and so
                // cannot be mistaken for a release at the very start.
                cue.releaseBeat = readDoubleClamped (*c, "rel", -1.0, -1.0, kMaxBeat);
                cue.noteNumber = readIntClamped (*c, "nn", -1, -1, 127);
                cue.channel = readIntClamped (*c, "ch", -1, -1, 16);
                // The first number is the default, the other two the range: a missing "vel" gives
                // 100, while 200 gives 127.
                cue.velocity = readIntClamped (*c, "vel", 100, 0, 127);
                clip.cues.push_back (cue);
            }
        }

        // Loads one track with its clips. `clipIds` is shared by all tracks of the read, so a clip
        // id is unique across the whole bank and not just within its track.
        void readTrack (PatternBank& bank, const juce::XmlElement& e, std::set<int>& clipIds)
        {
            const auto name = e.getStringAttribute ("name").toStdString();
            Track* track = bank.addTrackWithId (readInt (e, "id", 1), name);
            if (track == nullptr)
                track = &bank.addTrack (name);
            track->colour = (int)readColour (e, "col", 0);
            track->muted = readFlag (e, "mute", false);
            track->solo = readFlag (e, "solo", false);

            for (const auto* c : e.getChildWithTagNameIterator ("Clip"))
            {
                // A missing id reads as 1, so the first such clip keeps 1 if it is still free and
                // the next one is renumbered.
                int id = readInt (*c, "id", 1);
                if (!isUsableId (id) || clipIds.count (id) != 0)
                {
                    // The set is ordered, so its last element is the largest id so far. With ids 3
                    // and 9 read and a bank counter of 5, the new id is max(5, 10) = 10. A later
                    // clip that stored 10 itself then counts as a duplicate and is renumbered in
                    // turn.
                    id = std::max (bank.nextClipId(), clipIds.empty() ? 1 : *clipIds.rbegin() + 1);
                    while (clipIds.count (id) != 0)
                        ++id;
                }
                clipIds.insert (id);

                Clip& clip = bank.addClip (*track, id, readInt (*c, "pat", 1));
                clip.name = c->getStringAttribute ("name").toStdString();
                clip.colour = (int)readColour (*c, "col", 0);
                // Any value other than 1 becomes 0, so a stored 5 loads as kind 0.
                clip.kind = readInt (*c, "kind", 0) == 1 ? 1 : 0;
                clip.startBeat = readDoubleClamped (*c, "start", 0.0, 0.0, kMaxBeat);
                clip.lengthBeats = readDoubleClamped (*c, "len", 4.0, Clip::kMinLengthBeats, kMaxBeat);
                // Unlike the start, the offset into the pattern may be negative.
                clip.patternOffsetBeats = readDoubleClamped (*c, "patOff", 0.0, -kMaxBeat, kMaxBeat);
                // A stored 0 becomes 1 and 5000 becomes 1024, so a clip plays at least once and
                // unrolling stays bounded.
                clip.loopCount = readIntClamped (*c, "loop", 1, 1, kMaxClipLoops);
                clip.muted = readFlag (*c, "muted", false);
                // A later "Take" overwrites the take's scalars and adds its cues.
                for (const auto* take : c->getChildWithTagNameIterator ("Take"))
                    readTake (*take, clip);
            }
            // Sorting has to wait until here, because addClip gets only the id and pattern and the
            // start is filled in afterwards.
            track->sortClips();
        }
    } // namespace

    std::unique_ptr<juce::XmlElement> writeArrangement (const PatternBank& bank, DeferredNotes* deferred)
    {
        auto section = std::make_unique<juce::XmlElement> ("Arrangement");
        section->setAttribute ("fmt", 1);
        // The counters are stored because the ids present do not reveal them: with patterns 1 and
        // 2 left after 5 was deleted, the next id may still be 6.
        section->setAttribute ("nextPat", bank.nextPatternId());
        section->setAttribute ("nextClip", bank.nextClipId());
        section->setAttribute ("nextTrack", bank.nextTrackId());
        section->setAttribute ("armed", bank.armed);

        for (const auto& pattern : bank.patterns())
            writePattern (*section, *pattern, deferred);

        for (const auto& track : bank.tracks())
        {
            auto* e = section->createNewChildElement ("Track");
            e->setAttribute ("id", track.id);
            e->setAttribute ("name", toJuce (track.name));
            if (track.colour != 0)
                e->setAttribute ("col", track.colour);
            if (track.muted)
                e->setAttribute ("mute", 1);
            if (track.solo)
                e->setAttribute ("solo", 1);
            for (const auto& clip : track.clips)
                writeClip (*e, clip);
        }

        for (const auto& marker : bank.markers())
        {
            auto* e = section->createNewChildElement ("Marker");
            writeDouble (*e, "beat", marker.beat);
            e->setAttribute ("name", toJuce (marker.name));
            e->setAttribute ("tsn", marker.timeSigNumerator);
            e->setAttribute ("tsd", marker.timeSigDenominator);
        }
        return section;
    }

    void readArrangement (PatternBank& bank, const juce::XmlElement& arrangement, NoteSequence& live)
    {
        bank.clearAll();

        // Children are picked by tag name, one pass per kind, so patterns are loaded before tracks
        // even if the file mixes them. Within a kind, file order is kept.
        for (const auto* e : arrangement.getChildWithTagNameIterator ("Pattern"))
            readPattern (bank, *e, live);

        std::set<int> clipIds;
        for (const auto* e : arrangement.getChildWithTagNameIterator ("Track"))
            readTrack (bank, *e, clipIds);

        for (const auto* e : arrangement.getChildWithTagNameIterator ("Marker"))
        {
            Marker marker;
            marker.beat = readDoubleClamped (*e, "beat", 0.0, 0.0, kMaxBeat);
            marker.name = e->getStringAttribute ("name").toStdString();
            const int numerator = readInt (*e, "tsn", 4);
            const int denominator = readInt (*e, "tsd", 4);
            // A marker whose time signature no bar can have falls back to 4/4.
            if (denominator >= 0 && isValidTimeSignature (numerator, (std::uint32_t)denominator))
            {
                marker.timeSigNumerator = numerator;
                marker.timeSigDenominator = denominator;
            }
            bank.markers().push_back (std::move (marker));
        }

        // Comes after all items have been added, so that the stored counters are applied to a bank
        // already holding its ids.
        bank.restoreIdCounters (readInt (arrangement, "nextPat", 1), readInt (arrangement, "nextTrack", 1),
                                readInt (arrangement, "nextClip", 1));
        bank.armed = readInt (arrangement, "armed", 0);
        bank.changed = true;
    }
} // namespace quillotone
