#pragma once

#include <juce_core/juce_core.h>

namespace quillotone
{
struct KeyTarget;

// Space in the roll and the roll's play/stop: the output switch, stop while playing, the count-in
// (Perform tool, or record-armed with "recordCountIn"), and whether Space belongs to the host
// ("DAW") or to the program ("PLUGIN"). Message thread.

// Where a Space press goes once nothing of the roll's own (count-in, stop while playing) took it:
// to the host when the sketch gives Space to the host in a plug-in; the output-disabled notice;
// stopping a playing host first (only outside trigger playback); else the roll's own transport.
enum class SpaceRoute
{
    toHost,
    outputDisabled,
    stopHost,
    toggleRoll
};
SpaceRoute routeSpace (bool spaceToDaw, bool pluginBuild, bool outputEnabled, bool hostPlaying, bool triggerPlayback);
// The notices of those routes, through the roll's toast.
void showOutputDisabledNotice (KeyTarget&);
void showDawStoppedNotice (KeyTarget&);

// Space as the key handler gets it (after the Stamp tool's Space). Always consumed.
bool spaceKey (KeyTarget&);
// Play/stop from the roll, as the main editor asks it (Space there, or an editor action).
void togglePlaybackFromRoll (KeyTarget&);

// The beat playback starts from: the ruler range's start when it is a real range, else the play
// marker; while following with a "followOffset" above 0, that much earlier (never before 0).
double spaceStartBeat (const KeyTarget&);
bool countInWanted (const KeyTarget&);
void startCountIn (KeyTarget&, bool forwardWhenDone);
void cancelCountIn (KeyTarget&);
// One tick of a running count-in (the roll's timer): clicks each beat, then starts playback or
// hands Space to the host. True while it still runs.
bool advanceCountIn (KeyTarget&);

// Hands Space to the host window (through the roll's hook); always true.
bool forwardSpaceToHost (KeyTarget&);

// A two-line notice in the roll (title and a smaller second line).
void showStatusToast (KeyTarget&, const juce::String& title, const juce::String& subtitle);

} // namespace quillotone
