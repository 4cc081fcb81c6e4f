/*
 * Decides which notes a solo action concerns and switches their solo on or off. The label and the
 * action share getSoloTargets and allSoloed, so the menu text matches what a click does as long as
 * selection and flags stay the same. Both switches write the flags to the sequence first, then
 * give the processor the count, resync the roll, show a message and repaint.
 */
#include "pianoroll/menus/NoteSolo.h"

#include "processor/QuillotoneAudioProcessor.h"


namespace quillotone::solo
{
    std::set<int> getSoloTargets (MenuTarget& t, int noteId)
    {
        if (t.selection().count (noteId) != 0)
            return t.selection();
        return {noteId};
    }

    namespace
    {
        bool allSoloed (MenuTarget& t, const std::set<int>& targets)
        {
            // One unsoloed target is enough for false. Ids without a note are passed over, so a
            // set that matches nothing counts as soloed.
            for (const auto& n : t.roll.model.localNotes)
                if (targets.count (n.id) != 0 && !n.solo)
                    return false;
            return true;
        }
    } // namespace

    juce::String getSoloMenuLabel (MenuTarget& t, int noteId)
    {
        const auto targets = getSoloTargets (t, noteId);
        juce::String text = allSoloed (t, targets) ? "Unsolo " : "Solo ";
        if (targets.size() == 1)
            return text + "Note";
        return text + juce::String ((int) targets.size()) + " notes";
    }

    void clearNoteSolo (MenuTarget& t, int noteId)
    {
        const auto targets = getSoloTargets (t, noteId);
        // Works as a toggle. With A soloed and A and B selected, both become soloed; a second call
        // then lifts the solo, including that of notes outside the targets.
        if (allSoloed (t, targets))
            clearAllSolo (t);
        else
            soloNotes (t, targets);
    }

    namespace
    {
        void status (MenuTarget& t, const juce::String& text, int ms)
        {
            if (t.roll.hooks.statusMessage)
                t.roll.hooks.statusMessage (text, ms);
        }
    } // namespace

    void soloNotes (MenuTarget& t, const std::set<int>& ids)
    {
        auto* processor = t.roll.processor;
        if (processor == nullptr)
            return;
        t.roll.sequence.setSoloNotes (ids);
        // Counted after the flags are set and from the sequence, not from the size of ids.
        processor->setSoloCount (t.roll.sequence.countSoloNotes(), true);
        t.roll.resync();
        status (t, ids.size() == 1 ? juce::String ("Solo: every other note is muted. Right-click to unsolo.")
                                   : "Solo " + juce::String ((int) ids.size()) + " notes: every other note is muted. Right-click to unsolo.",
                3000);
        t.roll.repaint();
    }

    void clearAllSolo (MenuTarget& t)
    {
        auto* processor = t.roll.processor;
        if (processor == nullptr)
            return;
        t.roll.sequence.setSoloNotes ({});
        processor->setSoloCount (0, true);
        t.roll.resync();
        status (t, "Solo off", 1500);
        t.roll.repaint();
    }

    bool isSoloActive (const MenuTarget& t)
    {
        // Reads the processor's count rather than the note flags, so both switches above must keep
        // it up to date.
        return t.roll.processor != nullptr && t.roll.processor->getSoloCount() > 0;
    }
} // namespace quillotone::solo
