// The roll's Free Transform entry points.
#include "pianoroll/PianoRollEditor.h"

#include "pianoroll/freetransform/FreeTransformOps.h"

// The last argument tells start whether an LFO generator dialog exists. It is worked out afresh on
// each call, so a dialog made later counts next time.
void PianoRollEditor::startFreeTransform()
{
    auto ctx = context();
    quillotone::freetransform::start (ctx, mouse, plumbing.dialogs.lfoGenerator != nullptr);
}

void PianoRollEditor::applyFreeTransform()
{
    auto ctx = context();
    quillotone::freetransform::apply (ctx, mouse);
}

void PianoRollEditor::cancelFreeTransform()
{
    auto ctx = context();
    quillotone::freetransform::cancel (ctx, mouse);
}
