#pragma once

#include "pianoroll/paint/NavBar.h"
#include "pianoroll/paint/PlayheadPitches.h"
#include "pianoroll/paint/PlayheadSkin.h"
#include "pianoroll/tuning/KeyTuning.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <map>
#include <cstdint>
#include <vector>

class QuillotoneAudioProcessor;

namespace quillotone
{

// A tick mark of the ruler, queued by the beat numbers and drawn by the timeline bar.
struct RulerTick
{
    float x = 0.0f, yTop = 0.0f, yBottom = 0.0f;
    std::uint32_t colour = 0;
};

// What the ruler, timeline, key column and cursor painters read of the transport and of the tools
// that sound keys, gathered by the roll once per paint (processor fields loaded once each).
struct TransportPaint
{
    // The sketch's playhead style.
    juce::Colour playheadColour { 0xFFFBBF24u };
    float playheadOpacity = 1.0f, playheadWidth = 2.0f;
    int playbackMode = 0; // 1 TRIGGER
    // The grid choice (-1 automatic, 0 bars, 1.. a fixed division) and its triplet flag.
    int gridChoice = -1;
    bool tripletGrid = false;
    bool hasProcessor = false, standalone = false;
    bool hostStopValid = false;
    double hostStopBeat = 0.0;
    double playStartBeat = 0.0; // where playback starts: the time range's start, else the play marker

    // Trigger playback: slots play (processor's trigger mode 1), whether they loop, and whether only
    // their cursors show.
    int triggerPlaybackMode = 0;
    bool slotLoop = false, triggerCursorOnly = false;
    std::array<TriggerSlotView, 8> slots {};

    // The trigger cues the ruler and the mini-map mark (the processor's list).
    struct Cue
    {
        double beat = 0.0, endBeat = 0.0, loopBack = -1.0;
        bool enabled = true, anyKey = false;
        int note = 60, colorIndex = 0;
        juce::String name;
    };
    std::vector<Cue> cues;
    // The open MIDI trigger dialog's working list and selected cue (none until that dialog exists:
    // then the processor's enabled cues show dimmed).
    bool triggerDialogOpen = false;
    std::vector<Cue> dialogCues;
    int dialogSelected = -1;

    // The key column's rows: scale highlight and the custom rows (name, colour when set).
    bool scaleHighlight = false;
    struct RowEntry
    {
        juce::String name;
        bool colourSet = false;
        juce::Colour colour;
    };
    std::map<int, RowEntry> customRows;

    // Keys sounding for reasons other than the notes under the playhead.
    std::array<std::uint64_t, 2> midiInputMask {}; // notes held on the MIDI input (processor)
    std::array<std::uint64_t, 2> computerKeys {};  // notes held from the computer keyboard
    std::array<int, 3> auditioned { -1, -1, -1 }; // pitches the mouse auditions on the roll
    std::vector<int> scrubPitches, chordAudition, stampGhosts;
    // The Alt + right-button scrub: its pointer x while it sounds.
    bool scrubActive = false;
    float scrubX = 0.0f;
    // The pointer over the roll (far away when it is outside).
    juce::Point<float> mouse { -1.0e6f, -1.0e6f };
    // The processor's live voices (notes played in, bent): mask and pitch per voice.
    std::uint16_t liveVoiceMask = 0;
    std::array<float, 16> liveVoicePitches {};

    static bool bit (const std::array<std::uint64_t, 2>& mask, int note) noexcept
    {
        return note >= 0 && note < 128 && ((mask[(size_t) (note >> 6)] >> (note & 63)) & 1u) != 0;
    }
};

// The ruler and cursor painters' state kept by the roll from one paint to the next.
struct TimelinePaint
{
    TransportPaint in; // refreshed before every paint
    std::vector<RulerTick> rulerTicks;
    // The time-range selection's controls as last painted (empty when not drawn).
    juce::Rectangle<float> rangeClearButton, rangeStartHandle, rangeEndHandle;
    // Where the cursor was drawn while playing (-1 none), and where the standalone transport last
    // stopped (-1 none).
    double lastPlayheadBeat = -1.0, stopLineBeat = -1.0;
    NavBarState nav;
    // The loaded tuning's interval labels on the keys (off until a tuning is loaded).
    KeyTuning keyTuning;
    // The user's picture on the playhead's head (none: the triangle).
    PlayheadPicture playheadPicture;
};

// The processor's part of the above (defaults without one).
void readTransportPaint (TransportPaint& out, QuillotoneAudioProcessor* processor);

// The cursor's beat of a trigger slot at transport beat b: inside the cue, or past its end only while
// slots loop, resting at the end for the first 0.08 beat of each wrap. False: no cursor.
bool triggerCursorBeat (const TriggerSlotView& slot, double transportBeat, bool slotLoop, double& cursorBeat) noexcept;
juce::Colour triggerSlotColour (int cueIndex) noexcept;
// The name pill of the selected cue: its name, or "Trigger " and its number.
juce::String cuePillText (const juce::String& name, int index);

// Grid steps per beat (0: bar lines only): a fixed choice k gives 1, 2^(k-1) or 3·2^(k-2) with
// triplets; automatic compares pixels per beat × "gridDetail" with the "gridAppear" thresholds.
int gridDivisionsFor (float pixelsPerBeat, int choice, bool triplet);

} // namespace quillotone
