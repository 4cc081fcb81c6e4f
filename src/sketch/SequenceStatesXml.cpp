/*
 * Turns a sequence's stored states into a "States" element and back, builds the notes clip text,
 * and supplies the hash, identity and tempo helpers. Writing takes the state list under the
 * sequence's lock and builds the tree after releasing it, with notes either encoded in place or
 * left as placeholders in a DeferredNotes. Reading checks ids, drops duplicates and excess states,
 * and hands the result to the sequence in a single setStates call.
 */
#include "sketch/SequenceStatesXml.h"
#include "settings/SafeFiles.h"

#include "sketch/CCLaneXml.h"
#include "sketch/NotesTextCache.h"
#include "sketch/Sha256.h"
#include "sketch/XmlValues.h"

#include <juce_cryptography/juce_cryptography.h>

#include <cmath>
#include <set>

namespace quillotone
{
    std::unique_ptr<juce::XmlElement> writeSequenceStates (NoteSequence& sequence, DeferredNotes* deferred)
    {
        NoteSequence::StateListPtr states;
        int current = 0, next = 1;
        {
            // The list and both ids are taken under one lock so they belong together. The shared
            // pointer then keeps the list alive, so the slow XML work below doesn't hold the
            // mutex.
            std::lock_guard<std::mutex> lock (sequence.mutex);
            states = sequence.states;
            current = sequence.currentStateId;
            next = sequence.nextStateId;
        }

        // Null means there is no section to add, so callers must check before attaching the
        // result.
        if (states == nullptr || states->empty())
            return nullptr;

        auto section = std::make_unique<juce::XmlElement> ("States");
        section->setAttribute ("current", current);
        section->setAttribute ("next", next);
        for (const auto& state : *states)
        {
            auto* e = section->createNewChildElement ("State");
            e->setAttribute ("id", state.id);
            e->setAttribute ("name", juce::String::fromUTF8 (state.name.c_str(), (int)state.name.size()));
            // DeferredNotes finds a list by its placeholder's address. Releasing the pointer into
            // the tree keeps that address, whereas a copy of the tree would have placeholders it
            // can't find.
            if (deferred != nullptr)
                e->addChildElement (deferred->placeholder (state.notes ? *state.notes : SharedNoteList{}).release());
            else
                e->addChildElement (
                    notesSectionToXml (state.notes ? *state.notes : NoteSequence::NoteList{}).release());
            if (state.ccLanes != nullptr)
                if (auto lanes = ccLanesSectionToXml (*state.ccLanes))
                    e->addChildElement (lanes.release());
        }
        return section;
    }

    void readSequenceStates (NoteSequence& sequence, const juce::XmlElement* section)
    {
        if (section == nullptr)
        {
            // A document without the section clears any states the sequence had, rather than
            // leaving them in place.
            sequence.setStates ({}, 0, 1);
            return;
        }

        NoteSequence::StateList list;
        std::set<int> seen;
        for (const auto* e : section->getChildWithTagNameIterator ("State"))
        {
            const int id = xml::readInt (*e, "id", 0);
            // The insert comes last, so only ids in range are remembered. With ids 3, 0, 3 the
            // first state is kept, the second is out of range and the third is a duplicate.
            if (id < 1 || id > xml::kMaxStoredId || !seen.insert (id).second)
                continue;
            // Tested after the id check, so skipped elements don't use up the limit.
            if ((int)list.size() >= NoteSequence::kMaxStates)
                break;

            NoteSequence::SequenceState state;
            state.id = id;
            state.name = e->getStringAttribute ("name").toStdString();
            const auto* notes = e->getChildByName ("Notes");
            // An absent "Notes" child gives an empty list, not a null pointer; the lanes below are
            // treated alike.
            state.notes = std::make_shared<const NoteSequence::NoteList> (notes != nullptr ? notesFromSection (*notes)
                                                                                           : NoteSequence::NoteList{});
            const auto* lanes = e->getChildByName ("CCLanes");
            state.ccLanes = std::make_shared<const NoteSequence::CCLaneList> (
                lanes != nullptr ? ccLanesFromSection (*lanes) : NoteSequence::CCLaneList{});
            state.userCreated = true;
            list.push_back (std::move (state));
        }

        const int current = xml::readInt (*section, "current", 0);
        // The upper bound is one above the largest id accepted, since a state may already hold
        // that id.
        const int next = juce::jlimit (1, xml::kMaxStoredId + 1, xml::readInt (*section, "next", 1));
        sequence.setStates (std::move (list), current, next);
    }

    void writeNotesClipAttributes (juce::XmlElement& root, int noteCount, const NotesClipInfo& info)
    {
        root.setAttribute ("format", kNotesClipFormat);
        root.setAttribute ("app_version", info.appVersion);
        // An unknown tempo arrives as NaN and is stored as 0.
        root.setAttribute ("bpm", std::isnan (info.tempo) ? 0.0 : info.tempo);
        root.setAttribute ("meter", juce::String (info.meterNumerator) + "/" + juce::String (info.meterDenominator));
        if (info.key.isNotEmpty())
            root.setAttribute ("key", info.key);
        if (info.patternName.isNotEmpty())
            root.setAttribute ("pattern", info.patternName);
        root.setAttribute ("scope", "live");
        root.setAttribute ("note_count", noteCount);
    }

    juce::String writeNotesClip (const std::vector<NoteData>& notes, const NotesClipInfo& info)
    {
        juce::XmlElement root ("QuillotoneNotes");
        writeNotesClipAttributes (root, (int)notes.size(), info);
        root.addChildElement (notesSectionToXml (notes).release());
        return root.toString();
    }

    juce::String sha256Hex (const void* data, std::size_t size)
    {
        return sha256HexOf (data, size);
    }

    juce::String sha256Hex (const juce::String& utf8Text)
    {
        const auto* bytes = utf8Text.toRawUTF8();
        // The byte count excludes the terminating zero and can exceed the character count: "é" is
        // hashed as two bytes.
        return sha256Hex (bytes, utf8Text.getNumBytesAsUTF8());
    }

    juce::String newSketchUuid()
    {
        return juce::Uuid().toDashedString().toLowerCase();
    }

    SketchIdentity makeSketchIdentity (const std::optional<SketchIdentity>& loaded)
    {
        // An identity with an empty id is discarded whole, including its other fields.
        if (loaded.has_value() && loaded->sketchId.isNotEmpty())
            return *loaded;
        SketchIdentity fresh;
        fresh.sketchId = newSketchUuid();
        return fresh;
    }

    std::optional<double> readSketchTempo (const juce::XmlElement& root)
    {
        if (!root.hasAttribute ("tempoBpm"))
            return std::nullopt;
        const double bpm = safefiles::decimalOf (root.getStringAttribute ("tempoBpm"));
        // Written as a negated comparison so that NaN is rejected along with zero and negatives.
        if (!(bpm > 0.0))
            return std::nullopt;
        // Positive values are clamped, not refused: 5 becomes 20 and 1200 becomes 999.
        return juce::jlimit (20.0, 999.0, bpm);
    }
} // namespace quillotone
