#pragma once

#include "editor/loop/FeedbackCheck.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <utility>

// The playback hints' cooldowns and the run of quiet ticks with voices sounding (one set per editor).
struct PlaybackHintCounters
{
    int polyphonyCooldown = 0, stuckCooldown = 0, idleTicks = 0;
};

// What the editor's loop keeps between its ticks, owned by one editor (message thread only).
struct EditorLoopState
{
    PlaybackHintCounters playbackHints;
    bool perfOverlayOn = false;        // the timing overlay and its trace (F10)
    double tickStartSeconds = 0.0;     // high-resolution clock at the start of the tick
    FeedbackWatch feedbackWatch;
    bool nativeTitleBarDone = false;
    bool midiFirstRunDone = false;
    juce::uint32 debugLogLastMs = 0;
    bool debugLogWasOn = false;
    std::pair<bool, bool> headerPlaying {};   // own transport, host, as last drawn
    bool whatsNewDone = false;
    bool synthSyncStarted = false;
    std::pair<std::uint64_t, std::uint64_t> activeNoteMask {};

    // Shrinking a plug-in window that a host made larger than its display.
    bool fitToDisplay = true;          // cleared once the shrink has acted
    juce::uint32 lastResizeMs = 0, lastShrinkCheckMs = 0;
    int shrinkMisses = 0;
    int actedW = 0, actedH = 0;
    juce::String fitLog;               // "fit WxH -> view WxH; " entries, for the window report

    int relayoutsForTests = 0;
};

// What every editor of the process shares: the copies the loop compares against and the hint
// counters, so that a second editor neither repeats a toast nor misses a change.
struct SharedLoopState
{
    std::pair<std::uint64_t, std::uint64_t> heldNotes {};
    std::uint64_t themeVersion = 0;
    bool playing = false;
    int rollInvalidation = 0;
    // The chord at the playhead, asked every 15 ticks while playing.
    int playheadChordTicks = 0;
    juce::String playheadChord;

    static SharedLoopState& get();
};

// The two playback hints of the loop: too many voices, and notes that keep sounding while nothing
// plays. One tick; the flags say which toast to show now. Each editor keeps its own counters and
// watches its own processor, so two instances in one host neither reset nor hurry each other.
struct PlaybackHintOutcome
{
    bool polyphony = false, stuckNotes = false;
};
// quietReason: an input note is held or an all-notes-off is on its way, so sounding voices are wanted.
PlaybackHintOutcome tickPlaybackHints (PlaybackHintCounters& counters, int soundingVoices, bool playing, bool quietReason);
