#include "pianoroll/mouse/ExportDrag.h"

#include "pianoroll/mouse/RollPointer.h"

#include <cmath>
#include <unistd.h>

namespace quillotone::exportdrag
{
    namespace
    {
        // Made on first use; the static's destructor removes it with what the drags left there.
        struct DragFolder
        {
            juce::File dir;
            DragFolder()
                : dir (juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("quillotone-drag-" + juce::String ((int) ::getpid())))
            {
                dir.createDirectory();
            }
            ~DragFolder() { dir.deleteRecursively(); }
        };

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

    juce::File folder()
    {
        static DragFolder f;
        f.dir.createDirectory(); // again, should something have removed it
        return f.dir;
    }

    juce::File keepForDrag (const juce::File& written)
    {
        const auto target = folder().getNonexistentChildFile (written.getFileNameWithoutExtension(), written.getFileExtension(), false);
        return written.moveFileTo (target) ? target : juce::File();
    }

    bool buttonDrag (RollPointer& r, const PointerEvent& e)
    {
        auto& later = r.gestures().later;
        if (later.exportDragStarted || travel (r, e) <= 4.0f)
            return true;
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
        if (later.exportModalDragStarted || travel (r, e) <= 5.0f || !later.exportModalDragArea.contains (g.pressX, g.pressY))
            return true;
        later.exportModalDragStarted = true;
        dragOut (r, 0);
        return true;
    }
} // namespace quillotone::exportdrag
