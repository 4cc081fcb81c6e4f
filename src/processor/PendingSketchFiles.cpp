/*
 * Gives every caller the same list through a function-local static.
 */
#include "processor/PendingSketchFiles.h"

namespace quillotone
{
    PendingSketchFiles& PendingSketchFiles::instance()
    {
        static PendingSketchFiles list;
        return list;
    }
} // namespace quillotone
