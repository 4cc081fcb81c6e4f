#pragma once

#include "pianoroll/chords/ChordBuilding.h"
#include "pianoroll/core/LiveAudition.h"
#include "pianoroll/mouse/Audition.h"

// The Stamp tool's sounding chord voiced again on another root: what the wheel does when it steps
// the chord and the hover when the pointer crosses a row. The chord goes on channels 2 upwards
// (at most 15), each tone with a centred bend, the preview expression and velocity 100, the bass
// after it. Message thread; the MIDI goes out through the pointer audition.
namespace quillotone::chordtones
{
    // Note-offs for every sounding note (channel 16 when its entry is missing), each followed by a
    // centred bend when asked; the lists emptied.
    void silence (const PointerAudition&, live::ChordAuditionState&, bool centreBends);

    // The chord of the context's selection on root (0..127; nothing outside) sounded and listed.
    void sound (const PointerAudition&, live::ChordAuditionState&, const ChordBuildContext&, int root);
} // namespace quillotone::chordtones
