// The pointer gestures reach the menus and the pops through the roll's pointer view.
#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/menus/CanvasMenu.h"
#include "pianoroll/menus/NoteEdits.h"
#include "pianoroll/menus/NoteMenu.h"
#include "pianoroll/menus/PitchPointMenu.h"
#include "pianoroll/mouse/RollPointerAdapter.h"

namespace quillotone
{
    namespace
    {
        // Builds a menu target for the roll behind the context and runs f on it. The target is a
        // local, so f may use the reference just while it runs.
        template <typename F>
        void withMenus (RollContext& ctx, F&& f)
        {
            // The context holds a general component, so the cast can give null; the request is
            // then dropped with no menu and no edit.
            if (auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component))
            {
                auto target = menus::menuTargetOf (*roll);
                f (target);
            }
        }
    } // namespace

    void RollPointerAdapter::showNoteMenu (int noteId)
    {
        withMenus (ctx, [noteId] (MenuTarget& t) { menus::showSelectionContextMenu (t, noteId); });
    }

    // The press position is not passed on: the menu call takes just the note and the point index.
    void RollPointerAdapter::showPitchPointMenu (int noteId, int pointIndex, float, float)
    {
        // At the pointer, which is still where the held press is.
        withMenus (ctx, [noteId, pointIndex] (MenuTarget& t) { menus::showPitchPointMenu (t, noteId, pointIndex); });
    }

    void RollPointerAdapter::showGhostNoteMenu (int noteId)
    {
        withMenus (ctx, [noteId] (MenuTarget& t) { menus::showGhostNoteMenu (t, noteId); });
    }

    void RollPointerAdapter::showCanvasMenu()
    {
        withMenus (ctx, [] (MenuTarget& t) { menus::showCanvasMenu (t); });
    }

    // Opens no menu. The right-press code calls this just before it removes the note, while the id
    // can still be looked up.
    void RollPointerAdapter::startDeleteFxForNote (int noteId)
    {
        withMenus (ctx, [noteId] (MenuTarget& t) { edits::startDeleteFxForNote (t, noteId); });
    }
} // namespace quillotone
