/*
 * Turns the bytes of a sketch file into clip text, provided they are the same bytes that were
 * probed before. The container check yields the text, the hash is compared, and the text is parsed
 * once; the probe of that tree then supplies the pattern and state lists the request is checked
 * against. Notes are read, sanitised and passed to the clip writer in file order. A failure
 * returns early with a code and a message, and one unusable note refuses the whole extraction.
 */
#include "extracttool/PatternExtraction.h"

#include "extracttool/ClipWriter.h"
#include "extracttool/NoteReading.h"
#include "extracttool/SketchProbe.h"
#include "extracttool/XmlRead.h"
#include "settings/SafeFiles.h"

namespace quillotone::extracttool
{
    using namespace xmlread;

    namespace
    {
        ExtractOutcome& fail (ExtractOutcome& outcome, const char* code, const juce::String& error)
        {
            outcome.ok = false;
            outcome.code = code;
            outcome.error = error;
            return outcome;
        }

        // Stops one past the limit: the result is exact up to stopAbove and otherwise stopAbove +
        // 1, so an overlong child list is not walked to its end.
        int countChildElements (const juce::XmlElement& e, int stopAbove)
        {
            int n = 0;
            for (const auto* child : e.getChildIterator())
                if (!child->isTextElement() && ++n > stopAbove)
                    break;
            return n;
        }
    } // namespace

    ExtractOutcome extractPatternNotes (const void* data, std::size_t size, const ExtractRequest& request)
    {
        ExtractOutcome outcome;

        const auto wanted = request.sourceSha256.trim();
        if (wanted.length() != 64)
            return fail (outcome, "bad_request", "source_sha256 (64 hex, from sketch_probe) is required");

        juce::String text, error;
        if (!checkSketchContainer (data, size, text, error))
            return fail (outcome, "refused", error);

        outcome.sourceSha256 = sha256Hex (data, size);
        if (!outcome.sourceSha256.equalsIgnoreCase (wanted))
            return fail (outcome, "source_changed", "the file's bytes are not the ones probed");

        const auto root = safefiles::parseXml (text);
        const auto probe = probeParsedSketch (root.get(), outcome.sourceSha256);
        // A null root is reported by the probe as not ok, which is why root can be dereferenced
        // from here on.
        if (!probe.ok)
            return fail (outcome, "refused", probe.error);

        const int patternId = request.patternId >= 0 ? request.patternId : probe.boundPattern;
        const PatternSummary* pattern = nullptr;
        // There is no break, so among patterns sharing an id the last one wins. The element search
        // below does the same, which keeps summary and element in step.
        for (const auto& p : probe.patterns)
            if (p.id == patternId)
                pattern = &p;
        if (pattern == nullptr)
            return fail (outcome, "unknown_pattern", "no pattern with id " + juce::String (patternId));

        const bool stateRequested = request.stateId >= 0;
        if (stateRequested)
        {
            bool known = false;
            for (const auto& s : pattern->states)
                known = known || s.id == request.stateId;
            if (!known)
                return fail (outcome, "unknown_state",
                             "pattern " + juce::String (patternId) + " has no state " + juce::String (request.stateId));
        }

        const juce::XmlElement* patternElement = nullptr;
        if (const auto* arrangement = firstChild (*root, "Arrangement"))
            for (const auto* e : arrangement->getChildIterator())
                if (tagIs (*e, "Pattern") && intAttribute (*e, "id", -1) == patternId)
                    patternElement = e;
        // An adopted pattern has its notes and states directly under the root, not inside its own
        // element; the probe counted them there as well.
        const auto& base = (pattern->adopted || patternElement == nullptr) ? *root : *patternElement;

        const juce::XmlElement* notesBlock = nullptr;
        // A missing block is no error for the current notes, which then give a clip without notes,
        // but it is one for a stored state.
        if (!stateRequested)
            notesBlock = firstChild (base, "Notes");
        else
        {
            const juce::XmlElement* state = nullptr;
            if (const auto* states = firstChild (base, "States"))
                for (const auto* e : states->getChildIterator())
                    if (tagIs (*e, "State") && intAttribute (*e, "id", 0) == request.stateId)
                        state = e;
            if (state != nullptr)
                notesBlock = firstChild (*state, "Notes");
            if (notesBlock == nullptr)
                return fail (outcome, "unknown_state",
                             "state " + juce::String (request.stateId) + " has no notes block");
        }

        std::vector<NoteData> notes;
        if (notesBlock != nullptr)
        {
            // One budget serves the whole clip: sanitiseNote takes it by reference, so points
            // spent on early notes are no longer there for later ones.
            int budget = kPointBudgetPerExtraction;
            int number = 0;
            for (const auto* e : notesBlock->getChildIterator())
            {
                if (!tagIs (*e, "Note"))
                    continue;
                ++number;
                // Tested before the note is read, so note 20001 ends the run unparsed.
                if (number > kMaxClipNotes)
                    return fail (outcome, "refused", "more than " + juce::String (kMaxClipNotes) + " notes");
                if (countChildElements (*e, kMaxNoteChildren) > kMaxNoteChildren)
                    return fail (outcome, "refused",
                                 "note " + juce::String (number) + " carries more elements than a note can");
                auto note = parseNoteAttributes (*e);
                juce::String reason;
                if (!sanitiseNote (note, budget, reason))
                    return fail (outcome, "refused", "note " + juce::String (number) + ": " + reason);
                // These fields do not carry over from the sketch; whatever was read or clamped for
                // them is overwritten.
                note.id = 0;
                note.stackGroup = 0;
                note.solo = false;
                note.exprCCLane = -1;
                notes.push_back (std::move (note));
            }
        }

        ClipHeader header;
        header.appVersion = request.appVersion;
        header.patternName = pattern->name;
        // The probe stores 0 for a tempo outside 1 to 999, so a sketch with bpm="2000" gives a
        // clip at 120.
        header.bpm = probe.bpm > 0.0 ? probe.bpm : 120.0;
        outcome.clipText = writeNotesFile (notes, header);
        outcome.clipSha256 = sha256Hex (outcome.clipText.toRawUTF8(), outcome.clipText.getNumBytesAsUTF8());

        outcome.patternId = patternId;
        outcome.patternName = pattern->name;
        outcome.stateId = stateRequested ? request.stateId : 0;
        outcome.noteCount = (int)notes.size();
        outcome.ok = true;
        return outcome;
    }
} // namespace quillotone::extracttool
