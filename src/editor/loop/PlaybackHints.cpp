#include "editor/loop/LoopState.h"

SharedLoopState& SharedLoopState::get()
{
    static SharedLoopState shared;
    return shared;
}

PlaybackHintOutcome tickPlaybackHints (PlaybackHintCounters& s, int voices, bool playing, bool notesOffPending)
{
    PlaybackHintOutcome out;
    if (s.polyphonyCooldown > 0)
        --s.polyphonyCooldown;
    if (voices > 14 && s.polyphonyCooldown == 0)
    {
        out.polyphony = true;
        s.polyphonyCooldown = 180;
    }
    if (s.stuckCooldown > 0)
        --s.stuckCooldown;
    // Voices that keep sounding with the transport stopped, no input note held and no all-notes-off
    // on its way.
    if (voices >= 1 && !playing && !notesOffPending)
        ++s.idleTicks;
    else
        s.idleTicks = 0;
    if (s.idleTicks > 90 && s.stuckCooldown == 0)
    {
        out.stuckNotes = true;
        s.stuckCooldown = 300;
    }
    return out;
}
