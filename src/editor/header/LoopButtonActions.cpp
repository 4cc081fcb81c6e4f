/*
 * Copies the loop fields between SketchSettings and LoopValues, both ways; the braced return fills
 * LoopValues by position, so it follows that struct's member order.
 */
#include "editor/header/LoopButtonActions.h"

#include "processor/SketchSettings.h"

namespace quillotone
{
LoopValues readLoopValues (const SketchSettings& s)
{
    return {s.loopWrapStart, s.loopEndBeat, s.loopEndManual, s.loopMarkerGhosted};
}

void writeLoopValues (SketchSettings& s, const LoopValues& v)
{
    s.loopWrapStart = v.wrapStart;
    s.loopEndBeat = v.endBeat;
    s.loopEndManual = v.endManual;
    s.loopMarkerGhosted = v.ghosted;
}
} // namespace quillotone
