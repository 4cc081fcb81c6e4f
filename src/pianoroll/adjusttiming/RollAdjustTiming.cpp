// The roll's Adjust Timing entry points.
#include "pianoroll/PianoRollEditor.h"

#include "pianoroll/adjusttiming/AdjustTimingSession.h"
#include "pianoroll/keys/KeyDispatch.h"

// A negative target becomes 0 before the unsigned cast; unclamped, -1 would wrap to 4294967295.
void PianoRollEditor::openAdjustTimingPanel (int target)
{
    quillotone::adjusttiming::open (*this, (std::uint32_t) std::max (0, target));
}

void PianoRollEditor::closeAdjustTimingPanel (bool apply)
{
    quillotone::adjusttiming::close (*this, apply);
}

bool PianoRollEditor::repeatTimingAdjust()
{
    return quillotone::adjusttiming::repeat (*this);
}

quillotone::AdjustTimingClock PianoRollEditor::adjustTimingClock() const
{
    quillotone::AdjustTimingClock c;
    const double tempo = getTempoForTransforms();
    // A tempo of 1 or less becomes 120, and the signature parts and start bar are held at 1 or
    // more, so dividing by them cannot meet zero.
    c.tempo = tempo > 1.0 ? tempo : 120.0;
    c.numerator = std::max (1, view.numerator);
    c.denominator = std::max (1, view.denominator);
    c.startBar = std::max (1.0, state.startBar);
    c.gridStepBeats = getGridStepBeats();
    return c;
}
