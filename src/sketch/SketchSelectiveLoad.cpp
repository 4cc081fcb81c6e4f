/*
 * Edits a parsed sketch document so that it carries just the parts a selective load asks for, and
 * separately adds a document's notes to an existing sequence. prepareSelectiveDocument first
 * deletes sections, then strips note designs, then overwrites root attributes from the current
 * document and lastly copies the current instrument sections in. The three name tests settle which
 * side wins an attribute, and one section list serves both the deletion and the copying back. The
 * add path shares just the design stripping.
 */
#include "sketch/SketchSelectiveLoad.h"

#include "model/NoteSequence.h"
#include "sketch/NoteXml.h"

#include <mutex>

namespace quillotone
{
    namespace
    {
        bool inList (const juce::String& name, std::initializer_list<const char*> names)
        {
            for (const auto* n : names)
                if (name == n)
                    return true;
            return false;
        }

        void removeChildrenNamed (juce::XmlElement& root, const juce::StringArray& names)
        {
            // Walks from the last child to the first, because a removal shifts the indices of the
            // children after it. Direct children are looked at, not deeper ones, and a removed
            // element is deleted.
            for (int i = root.getNumChildElements(); --i >= 0;)
            {
                auto* child = root.getChildElement (i);
                if (child != nullptr && names.contains (child->getTagName()))
                    root.removeChildElement (child, true);
            }
        }

        void stripNotesChildOf (juce::XmlElement* parent)
        {
            // A null parent and a parent without "Notes" are both left alone, so callers can pass
            // whatever they found.
            if (parent == nullptr)
                return;
            if (auto* notes = parent->getChildByName ("Notes"))
                stripNoteDesigns (*notes);
        }
    } // namespace

    // Decides, when the notes but not the synth are loaded, which root attributes keep the
    // incoming value. A name outside the prefix and the list takes the current document's value if
    // that document has one, so a new song attribute needs an entry here. Letter case counts.
    bool isSongAttribute (const juce::String& name)
    {
        return name.startsWith ("triggerModRoute") || inList (name, {"loopStartBar",
                                                                     "loopEndBeat",
                                                                     "loopEndManual",
                                                                     "loopMarkerGhosted",
                                                                     "loopWrapStart",
                                                                     "loopCount",
                                                                     "triggerNote",
                                                                     "triggerEnabled",
                                                                     "triggerLoopWhileHeld",
                                                                     "triggerTieAtLoop",
                                                                     "triggerPolyMode",
                                                                     "triggerModRouteCount",
                                                                     "grooveOn",
                                                                     "grooveSwing",
                                                                     "grooveAmount",
                                                                     "grooveTighten",
                                                                     "grooveAccent",
                                                                     "grooveDiv",
                                                                     "tempoBpm",
                                                                     "schema",
                                                                     "sketchId",
                                                                     "revisionId",
                                                                     "parentRevisionId",
                                                                     "revisionKind",
                                                                     "createdAt",
                                                                     "displayName",
                                                                     "boundPattern",
                                                                     "liveState",
                                                                     "patternCount",
                                                                     "noteCount",
                                                                     "nativeSha256",
                                                                     "dirty"});
    }

    // The counterpart for loading the synth without the notes: these names stay as the sketch has
    // them, and other attributes present in the current document overwrite the sketch's.
    bool isInstrumentAttribute (const juce::String& name)
    {
        return name.startsWith ("bis") ||
               inList (name,
                       {"useBuiltInSynth", "useSamplerMode", "useSoundFontMode", "useKitMode", "mpePitchBendRange",
                        "midiOutputMode", "multiChannelOut", "multiChLo", "multiChHi", "monoBendRange", "outputEnabled",
                        "midiOutputEnabled", "internalAudioEnabled", "mpeManagerBendRange", "mpeWheelEnabled"});
    }

    // With keepLook set, these names go to the current document whatever the other choices say,
    // because the merge tests them last.
    bool isLookAttribute (const juce::String& name)
    {
        return inList (name, {"noteWidthFactor", "assignWidthSrc", "pitchPointSize", "playheadColor", "playheadOpacity",
                              "playheadThickness", "uiGridVis", "uiGridFixed", "uiTriplet"});
    }

    const juce::StringArray& instrumentSectionNames()
    {
        // The built-in synth's effects and the MIDI generator belong to the instrument as much as the
        // hosted plug-in and its chain: leaving the sketch's in would pair them with the current synth.
        static const juce::StringArray names{"HostedPlugin", "FxChain", "ParamMappings", "BisModRoutes",
                                             "BisKit",       "BisFx",   "MidiGenerator"};
        // The list is built on the first call and lives until the program ends, so the returned
        // reference stays valid.
        return names;
    }

    void stripNoteDesigns (juce::XmlElement& notes)
    {
        for (auto* note : notes.getChildIterator())
        {
            for (const auto* attribute : {"colA", "colB", "desDef", "ptCol", "exprCol", "exprGrad", "exprCCLane"})
                note->removeAttribute (attribute);
            // A note can hold several "ExprGS" children, so the scan goes through all of them,
            // backwards because of the removals.
            for (int i = note->getNumChildElements(); --i >= 0;)
                if (auto* child = note->getChildElement (i); child != nullptr && child->hasTagName ("ExprGS"))
                    note->removeChildElement (child, true);
        }
    }

    // The order of the steps matters: the incoming instrument sections must be gone before the
    // current ones are added, or the document would hold two of a kind. With loadNotes and
    // loadSynth both false no incoming attribute wins, so each attribute of the current document
    // is written over the sketch's.
    void prepareSelectiveDocument (juce::XmlElement& d, const juce::XmlElement* c, const SelectiveLoadChoice& choice)
    {
        if (!choice.loadSynth)
            removeChildrenNamed (d, instrumentSectionNames());

        if (!choice.loadNotes)
        {
            removeChildrenNamed (d, {"Notes", "States", "CCLanes", "TriggerCues", "Arrangement"});
            d.setAttribute ("keepArrangement", 1);
        }

        if (choice.keepLook)
        {
            removeChildrenNamed (d, {"Theme", "SavedDesigns"});
            // Notes sit in three places: under the root, under each "Pattern" and under each child
            // of "Arrangement". All three are stripped, or a pattern would bring its own colours
            // along.
            stripNotesChildOf (&d);
            for (auto* child : d.getChildWithTagNameIterator ("Pattern"))
                stripNotesChildOf (child);
            if (auto* arrangement = d.getChildByName ("Arrangement"))
                for (auto* child : arrangement->getChildIterator())
                    stripNotesChildOf (child);
        }

        // Without a current document there is nothing to merge: the deletions above stand and the
        // incoming attributes remain as they came.
        if (c == nullptr)
            return;

        // Runs over the current document's attributes, so one that just the incoming document has
        // survives. Loading notes alone, tempoBpm keeps the sketch's value while outputEnabled
        // gets the current one; loading the synth alone, it is the other way round.
        for (int i = 0; i < c->getNumAttributes(); ++i)
        {
            const auto& name = c->getAttributeName (i);
            bool incomingWins = false;
            if (choice.loadNotes && choice.loadSynth)
                incomingWins = true;
            else if (choice.loadNotes)
                incomingWins = isSongAttribute (name);
            else if (choice.loadSynth)
                incomingWins = isInstrumentAttribute (name);
            if (choice.keepLook && isLookAttribute (name))
                incomingWins = false;
            if (!incomingWins)
                d.setAttribute (name, c->getAttributeValue (i));
        }

        // The sections are copied because d takes ownership of its children while c is const. A
        // section the current document lacks is then missing from the result too, not filled from
        // the sketch.
        if (!choice.loadSynth)
        {
            // The current instrument goes on as it is, with its own effects, generator and kit.
            for (const auto& name : instrumentSectionNames())
                if (const auto* section = c->getChildByName (name))
                    d.addChildElement (new juce::XmlElement (*section));
        }

        // The merge wrote just the attributes the current document has, so a route attribute known
        // to the sketch alone is still present and has to go.
        if (!choice.loadNotes)
        {
            // The trigger modulation routes stay exactly the current ones.
            for (int i = d.getNumAttributes(); --i >= 0;)
            {
                // A copy of the name, not a reference: removing the attribute destroys the string
                // a reference would point to.
                const auto name = d.getAttributeName (i);
                if (name.startsWith ("triggerModRoute") && !c->hasAttribute (name))
                    d.removeAttribute (name);
            }
        }
    }

    int addSketchNotesToSequence (const juce::XmlElement& root, NoteSequence& sequence, bool keepLook)
    {
        const auto* found = root.getChildByName ("Notes");
        if (found == nullptr)
            return 0;

        // Works on a copy, since root is const and stripping deletes attributes and children.
        juce::XmlElement notes (*found);
        if (keepLook)
            stripNoteDesigns (notes);

        // One batch, so the sequence publishes once rather than once per note (a file with many
        // notes would otherwise copy the whole list for every note it adds), and no more notes than
        // the sequence may hold in all.
        int added = 0;
        // Has to be matched by endBatch below, which is why the loop is left with break and not
        // with return.
        sequence.beginBatch();
        for (const auto* element : notes.getChildIterator())
        {
            // Notes already in the sequence count too: one holding 499998 takes two more, however
            // many the document has.
            if (sequence.getNoteCount() >= kMaxSequenceNotes)
                break;
            auto note = noteFromXml (*element);
            // A group number from the file could coincide with a group already in the sequence, so
            // it is dropped.
            note.stackGroup = 0;
            sequence.insertNote (note);
            ++added;
        }
        {
            // The lock covers just this call and is released before endBatch. std::mutex is not
            // recursive, so a call in this block that took the same mutex would hang.
            std::lock_guard<std::mutex> lock (sequence.mutex);
            sequence.raiseNextStackGroupId();
        }
        sequence.endBatch();
        return added;
    }
} // namespace quillotone
