#include "pianoroll/menus/NoteMenu.h"

#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/keys/RollCommands.h"
#include "pianoroll/menus/ChopRhythm.h"
#include "pianoroll/menus/NoteDesign.h"
#include "pianoroll/menus/NoteEdits.h"
#include "pianoroll/menus/NoteSolo.h"
#include "settings/ToolCatalog.h"

#include <algorithm>

namespace quillotone
{
    void MenuTarget::runEntryPoint (const juce::String& name)
    {
        auto target = keyTarget();
        runRollCommand (target, name);
    }
} // namespace quillotone

namespace quillotone::menus
{
    namespace
    {
        // Tool catalogue ids whose keys the labels show.
        constexpr int joinTool = 7, strumTool = 10, chopTool = 11, unisonTool = 12, tuneTool = 13;

        juce::String key (int tool) { return ToolCatalog::instance().getToolKeyLabel (tool); }

        bool anyPitchPoints (const std::vector<const NoteData*>& notes)
        {
            return std::any_of (notes.begin(), notes.end(), [] (const NoteData* n) { return !n->pitchPoints.empty(); });
        }

        std::vector<const NoteData*> selectedNotes (MenuTarget& t)
        {
            std::vector<const NoteData*> out;
            for (const auto& n : t.roll.model.localNotes)
                if (t.selection().count (n.id) != 0)
                    out.push_back (&n);
            return out;
        }

        // The expression panel's lane for the lane simplify item: 1 Pressure, 2 Slide, 3 Pan, else 0.
        int shownNoteLane (const MenuTarget& t)
        {
            const auto& lanes = t.keys.lanes;
            return lanes.showsNoteLane() ? lanes.shownKind : 0;
        }
    } // namespace

    const char* noteMenuEntryPoint (int id)
    {
        switch (id)
        {
            case arpeggiate: return "Arpeggiate";
            case strum: return "Strum";
            case join: return "Join";
            case tune: return "Tune";
            case simplifyPitch: return "Simplify";
            case simplifyLane: return "Simplify Expression";
            case polishTake: return "Polish Take";
            case removePitchPoints: return "Remove Pitch Points";
            case deleteLfos: return "Delete LFOs";
            case unison: return "Unison";
            case flipVertical: return "Flip Vertical";
            case flipHorizontal: return "Flip Horizontal";
            case adjustTiming: return "Adjust Timing";
            case freeTransform: return "Free Transform";
            case chop: return "Chop";
            case saveAsPattern: return "Save as Pattern";
            default: return "";
        }
    }

    MenuEntries buildNoteMenu (MenuTarget& t, int noteId)
    {
        const auto notes = selectedNotes (t);
        const juce::String n (std::max ((int) t.selection().size(), 1));
        const bool anyGhosted = std::any_of (notes.begin(), notes.end(), [] (const NoteData* d) { return d->ghosted; });
        const bool points = anyPitchPoints (notes);
        const bool lfos = std::any_of (notes.begin(), notes.end(), [] (const NoteData* d) { return !d->pitchLfos.empty() || !d->exprLfos.empty(); });
        using E = MenuEntry;
        MenuEntries m;
        m.push_back (E::item (deleteNotes, "Delete " + n + " notes"));
        m.push_back (E::item (copy, "Copy  (Ctrl+C)"));
        m.push_back (E::item (cut, "Cut  (Ctrl+X)"));
        m.push_back (E::item (paste, "Paste  (Ctrl+V)", !t.keys.clipboard.empty()));
        m.push_back (E::sep());
        m.push_back (E::item (arpeggiate, "Arpeggiate " + n + " notes"));
        m.push_back (E::item (strum, "Strum " + n + " notes  (Ctrl+" + key (strumTool) + ")"));
        m.push_back (E::item (join, "Join " + n + " notes  (" + key (joinTool) + ")"));
        m.push_back (E::item (tune, "Tune " + n + " notes  (" + key (tuneTool) + " / Ctrl+" + key (tuneTool) + ")"));
        m.push_back (E::sep());
        m.push_back (E::item (ghostToggle, (anyGhosted ? "Unghost " : "Ghost ") + n + " notes"));
        m.push_back (E::sep());
        m.push_back (E::item (simplifyPitch, "Simplify Pitch Points  (Ctrl+Q)"));
        if (const int lane = shownNoteLane (t); lane >= 1 && lane <= 3)
        {
            static const char* const names[] = {"", "Pressure", "Slide", "Pan"};
            m.push_back (E::item (simplifyLane, juce::String ("Simplify ") + names[lane] + " Points  (Ctrl+Q)"));
        }
        m.push_back (E::item (setPitch, "Set Pitch..."));
        m.push_back (E::item (polishTake, "Polish Take", points));
        m.push_back (E::item (removePitchPoints, "Remove Pitch Points", points));
        m.push_back (E::item (deleteLfos, "Delete LFOs", lfos));
        m.push_back (E::sep());
        m.push_back (E::item (changeDesign, "Change Design (" + n + " notes)..."));
        m.push_back (E::item (resetColour, "Reset Color"));
        m.push_back (E::sep());
        m.push_back (E::item (unison, "Detuned Unison...  (" + key (unisonTool) + ")"));
        m.push_back (E::sep());
        m.push_back (E::item (flipVertical, "Flip Vertical"));
        m.push_back (E::item (flipHorizontal, "Flip Horizontal (Reverse)"));
        m.push_back (E::item (timeStretch, "Time-Stretch (BPM match)..."));
        m.push_back (E::item (adjustTiming, "Adjust Timing...  (Ctrl+Shift+T)"));
        m.push_back (E::item (freeTransform, "Free Transform...  (Ctrl+T)"));
        m.push_back (E::item (chop, "Chop...  (" + key (chopTool) + ")"));
        m.push_back (E::item (saveChopRhythm, "Save as Chop Rhythm..."));
        m.push_back (E::sep());
        m.push_back (E::item (saveAsPattern, "Save as Pattern..."));
        if (points)
        {
            m.push_back (E::sep());
            m.push_back (E::item (convertToMidi, "Convert to Standard MIDI"));
        }
        m.push_back (E::sep());
        m.push_back (E::item (soloToggle, solo::getSoloMenuLabel (t, noteId)));
        return m;
    }

    void handleNoteMenuResult (MenuTarget& t, int noteId, int id)
    {
        auto keys = t.keyTarget();
        switch (id)
        {
            case deleteNotes: edits::deleteSelectedNotes (t); return;
            case copy: copyNotes (keys); return;
            case cut:
                if (t.selection().empty())
                    return;
                copyNotes (keys);
                edits::deleteSelectedNotes (t);
                return;
            case paste: pasteNotes (keys, false); return;
            case ghostToggle: edits::toggleGhostSelection (t); return;
            case resetColour: edits::resetColours (t); return;
            case setPitch: edits::openSetPitchPrompt (t); return;
            case changeDesign: edits::openNoteDesign (t, noteId); return;
            case timeStretch: edits::openTimeStretchWindow (t); return;
            case convertToMidi: edits::convertToStandardMidi (t); return;
            case soloToggle: solo::clearNoteSolo (t, noteId); return;
            case saveChopRhythm: rhythm::openSaveChopRhythmPrompt (t); return;
            default: break;
        }
        if (const juce::String name (noteMenuEntryPoint (id)); name.isNotEmpty())
        {
            t.runEntryPoint (name);
            t.roll.repaint();
        }
    }

    MenuEntries buildGhostNoteMenu()
    {
        return {MenuEntry::item (unghostNote, "Unghost Note"), MenuEntry::item (deleteGhostNote, "Delete Note")};
    }

    void handleGhostNoteMenuResult (MenuTarget& t, int noteId, int id)
    {
        auto& sequence = t.roll.sequence;
        auto& selection = t.roll.state.selection;
        if (id == unghostNote)
        {
            sequence.pushUndoState();
            sequence.setGhosted (noteId, false);
            selection.clear();
            selection.noteIds.insert (noteId);
            selection.primaryNoteId = noteId;
        }
        else if (id == deleteGhostNote)
        {
            sequence.pushUndoState();
            edits::startDeleteFxForNote (t, noteId);
            sequence.removeNote (noteId);
            if (selection.primaryNoteId == noteId)
                selection.primaryNoteId = -1;
            selection.noteIds.erase (noteId);
        }
        else
            return;
        t.roll.resync();
        t.roll.repaint();
    }

    MenuTarget menuTargetOf (PianoRollEditor& roll)
    {
        return {roll.context(), roll.getMouse(), roll.getKeys(), roll.getMenus()};
    }

    void present (MenuTarget& t, const MenuEntries& entries, std::function<void (MenuTarget&, int)> handler)
    {
        auto* roll = dynamic_cast<PianoRollEditor*> (&t.roll.component);
        juce::Component::SafePointer<PianoRollEditor> safe (roll);
        MenuCallback callback = [safe, handler] (int result)
        {
            if (result == 0 || safe == nullptr)
                return;
            auto target = menuTargetOf (*safe);
            handler (target, result);
        };
        auto menu = toPopupMenu (entries);
        const auto options = juce::PopupMenu::Options().withTargetComponent (&t.roll.component).withMousePosition();
        if (t.menus.presenter)
            t.menus.presenter (menu, options, std::move (callback));
        else
            menu.showMenuAsync (options, std::move (callback));
    }

    void showSelectionContextMenu (MenuTarget& t, int noteId)
    {
        present (t, buildNoteMenu (t, noteId), [noteId] (MenuTarget& target, int id) { handleNoteMenuResult (target, noteId, id); });
    }

    void showGhostNoteMenu (MenuTarget& t, int noteId)
    {
        present (t, buildGhostNoteMenu(), [noteId] (MenuTarget& target, int id) { handleGhostNoteMenuResult (target, noteId, id); });
    }
} // namespace quillotone::menus

namespace quillotone::edits
{
    void openNoteDesign (MenuTarget& t, int noteId)
    {
        if (t.findLocal (noteId) == nullptr)
            return;
        if (auto* roll = dynamic_cast<PianoRollEditor*> (&t.roll.component))
            roll->openNoteDesigner (noteId, t.selection().size() <= 1);
    }
} // namespace quillotone::edits
