#pragma once

#include "model/NoteSequence.h"
#include "pianoroll/core/HitZones.h"
#include "pianoroll/core/RollView.h"
#include "pianoroll/paint/RollFrame.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

// Notes routed to a fixed output channel, told apart at a glance: an outline in the channel's
// colour (along the pitch curve for a curved note) and, where the note has room, a badge with the
// channel's number. The pass also keeps the channel new notes take in step with the current note.
// Message thread.
namespace quillotone::outputchannel
{
    // Consecutive channels lie 7/15 of the hue circle apart (1 and 16 share a hue).
    juce::Colour channelColour (int channel) noexcept;

    // Points a curved note's outline is sampled at: about one per 3 px, 8..256.
    int curveSampleCount (float widthPx) noexcept;

    // What one paint drew, for tests and the benchmark.
    struct Stats
    {
        int outlined = 0;
        std::vector<int> badgeChannels;
        std::vector<int> curveSamples; // per curved note drawn
    };

    // Draws every routed note of the list inside the note area; nothing at all (no clip either)
    // when none is routed.
    void paintOutputChannelOverlay (juce::Graphics&, const RollView&, const NoteSequence::NoteList&, Stats* stats = nullptr);

    // When the current note changed since the last call, new notes take its channel.
    void followCurrentNote (int& drawOutputChannel, int& followedNoteId, int currentNoteId, const NoteSequence::NoteList&);

    // The paint order's row.
    void drawOutputChannelPass (juce::Graphics&, const RollFrame&, HitZones&);
} // namespace quillotone::outputchannel
