#pragma once

#include "mixer/RetiredEditors.h"
#include "support/WaitFor.h"

namespace testenv
{
    // Runs the message loop until every retired plug-in editor has been deleted. Editors go from
    // posted calls, so a fixture whose own processor made them waits for this before the
    // processor goes (in the program the hosts keep their instances until then).
    inline bool waitForRetiredEditorsGone()
    {
        return waitFor ([] { return quillotone::RetiredEditors::count() == 0; });
    }
} // namespace testenv
