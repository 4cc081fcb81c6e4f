// The game controller's short menu on the selection: opened by Y or by the end of a trigger box,
// at the controller's cursor. Copy and Join go through their keyboard shortcuts, so a rebound key
// is what the menu sends.
#include "pianoroll/PianoRollEditor.h"

#include "pianoroll/menus/NoteEdits.h"
#include "pianoroll/menus/NoteMenu.h"
#include "settings/ToolCatalog.h"

namespace
{
    // Numbered from 1 because JUCE reports 0 for a menu closed without a choice. The menu builder
    // and the result handler must agree on these values.
    enum GamepadMenuId
    {
        gamepadDelete = 1,
        gamepadCopy = 2,
        gamepadGhost = 3,
        gamepadSimplify = 4,
        gamepadJoin = 5
    };
    constexpr int joinToolId = 7;

    // The count only shapes the labels: 1 reads "Delete 1 note", 3 reads "Delete 3 notes".
    quillotone::menus::MenuEntries buildGamepadMenu (int count)
    {
        using E = quillotone::menus::MenuEntry;
        const auto notes = juce::String (count) + (count < 2 ? " note" : " notes");
        return { E::item (gamepadDelete, "Delete " + notes), E::item (gamepadCopy, "Copy " + notes), E::sep(),
                 E::item (gamepadGhost, "Ghost " + notes), E::item (gamepadSimplify, "Simplify Pitch Points"), E::sep(),
                 E::item (gamepadJoin, "Join notes") };
    }
} // namespace

void PianoRollEditor::showGamepadSelectionMenu()
{
    const auto& selected = state.selection.noteIds;
    if (selected.empty())
        return;
    const auto& pad = state.gamepad;
    // From beats to pixels in this component: with the view scrolled to beat 8, 50 pixels a beat
    // and a key column of 60, beat 10 lies at 160.
    const float x = (float) ((pad.snappedBeat - view.scrollX) * view.getPixelsPerBeat()) + (float) view.keyColumnWidth;
    const float y = view.noteNumberToY (pad.cursor.roundedPitch);
    // The popup's target area is in screen coordinates, so the point is converted before the
    // one-pixel area is made.
    const auto at = localPointToGlobal (juce::Point<float> (x, y)).roundToInt();
    const auto options = juce::PopupMenu::Options().withTargetComponent (this).withTargetScreenArea ({ at.x, at.y, 1, 1 });
    auto t = quillotone::menus::menuTargetOf (*this);
    quillotone::menus::present (t, buildGamepadMenu ((int) selected.size()),
                                [] (quillotone::MenuTarget& target, int id)
                                {
                                    // The roll is taken from the target handed back, so the
                                    // callback needs no captured pointer to this editor.
                                    if (auto* roll = dynamic_cast<PianoRollEditor*> (&target.roll.component))
                                        roll->handleGamepadMenuResult (id);
                                },
                                options);
}

// Works on the selection as it is when the choice arrives, not as it was when the menu opened.
void PianoRollEditor::handleGamepadMenuResult (int result)
{
    auto t = quillotone::menus::menuTargetOf (*this);
    switch (result)
    {
        case gamepadDelete:
            quillotone::edits::deleteSelectedNotes (t);
            break;
        case gamepadCopy: keyPressed (juce::KeyPress ('c', juce::ModifierKeys::ctrlModifier, 'c')); break;
        case gamepadGhost:
        {
            // A copy, so the loop below does not walk the live selection while the sequence
            // changes. The test for empty comes before the undo step, which would otherwise hold
            // no change.
            const auto ids = state.selection.noteIds;
            if (ids.empty())
                return;
            // One undo step of its own, as the note menu's ghosting has: the next Undo takes back
            // only the ghosting.
            sequence->pushUndoState();
            {
                // The inner scope ends the batch before the roll resyncs. Ghosting is set, not
                // toggled, so notes already ghosted stay so.
                quillotone::ModelBatch batch (*sequence);
                for (const int id : ids)
                    sequence->setGhosted (id, true);
            }
            resyncFromSequence();
            repaint();
            break;
        }
        case gamepadSimplify: openPitchSimplify(); break;
        case gamepadJoin:
        {
            // Looked up at the moment of choice; with no key assigned (0), Join does nothing.
            const int key = ToolCatalog::instance().getTool (joinToolId).key;
            if (key == 0)
                return;
            // A stored 'j' is sent as 'J', both as key code and as character.
            const auto upper = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key);
            keyPressed (juce::KeyPress ((int) upper, juce::ModifierKeys(), upper));
            break;
        }
        default: break;
    }
}
