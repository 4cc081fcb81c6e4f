/*
 * Starts a file drag once the pointer is far enough from the press: dragOut has the roll write the
 * file for a scope, then hands over its path if the file exists.
 */
#include "pianoroll/mouse/ExportDrag.h"

#include "pianoroll/mouse/RollPointer.h"

#include <cmath>

namespace quillotone::exportdrag
{
    namespace
    {
        float travel (RollPointer& r, const PointerEvent& e)
        {
            const auto& g = r.gestures();
            return std::hypot (e.x - g.pressX, e.y - g.pressY);
        }

        void dragOut (RollPointer& r, int scope)
        {
            const auto file = r.writeExportDragFile (scope);
            if (file.existsAsFile())
                r.dragFilesOut (juce::StringArray (file.getFullPathName()));
        }
    } // namespace

    bool buttonDrag (RollPointer& r, const PointerEvent& e)
    {
        auto& later = r.gestures().later;
        if (later.exportDragStarted || travel (r, e) <= 4.0f)
            return true;
        // Set before dragOut, so neither a drag event arriving while that runs nor one after a
        // failed write starts a second export.
        later.exportDragStarted = true;
        later.exportDragPending = false;
        r.repaintRoll();
        dragOut (r, r.hasSelectedUnghostedNote() ? 1 : 2);
        return true;
    }

    bool modalDrag (RollPointer& r, const PointerEvent& e)
    {
        auto& later = r.gestures().later;
        auto& g = r.gestures();
        // The press point is tested, not the current one, since the pointer may have left the area
        // by the time it has travelled 5 px.
        if (later.exportModalDragStarted || travel (r, e) <= 5.0f || !later.exportModalDragArea.contains (g.pressX, g.pressY))
            return true;
        later.exportModalDragStarted = true;
        dragOut (r, 0);
        return true;
    }
} // namespace quillotone::exportdrag
