/*
 * Gathers what the painters need from the processor into one plain struct, and turns a grid choice
 * or the zoom into steps per beat. readTransportPaint writes only the processor's share of
 * TransportPaint, so what the mouse and keyboard tools keep in the same struct survives the call.
 */
#include "pianoroll/paint/TimelinePaint.h"

#include "pianoroll/core/RollSettings.h"
#include "processor/BlockDisplay.h"
#include "processor/QuillotoneAudioProcessor.h"

#include <algorithm>

namespace quillotone
{

void readTransportPaint (TransportPaint& out, QuillotoneAudioProcessor* p)
{
    out.hasProcessor = p != nullptr;
    if (p == nullptr)
    {
        // Only what would show stale cues, rows or sounding keys is dropped; the playhead style,
        // playback mode and grid choice keep their last values.
        out.customRows.clear();
        out.cues.clear();
        out.midiInputMask = {};
        out.liveVoiceMask = 0;
        out.hostStopValid = false;
        return;
    }
    const auto& sketch = p->getSketchSettings(); // message thread, like the paint
    out.playheadColour = juce::Colour (sketch.playheadColor);
    out.playheadOpacity = juce::jlimit (0.0f, 1.0f, (float) sketch.playheadOpacity);
    out.playheadWidth = juce::jmax (0.5f, (float) sketch.playheadThickness);
    out.playbackMode = p->getPlaybackMode();
    out.cues.clear();
    for (const auto& c : p->getTriggerCues())
        out.cues.push_back ({ c.beat, c.endBeat, c.loopBack, c.enabled != 0, c.anyKey != 0, c.note, c.colorIndex, c.name });
    out.scaleHighlight = sketch.scaleHighlight;
    out.customRows.clear();
    for (const auto& [note, row] : p->getCustomNoteRows())
        out.customRows[note] = { row.name, row.autoCol != 0, juce::Colour (row.colA) };
    out.gridChoice = sketch.uiGridFixed;
    out.tripletGrid = sketch.uiTriplet;
    out.standalone = p->wrapperType == juce::AudioProcessor::wrapperType_Standalone;
    // Each value is one atomic load; the painters only compare them with the frame's playhead.
    out.hostStopValid = !out.standalone && p->isHostPositionValid() && !p->isHostPlaying();
    out.hostStopBeat = p->getHostPosition();
    const auto [low, high] = p->getHeldInputMasks();
    out.midiInputMask = { low, high };
    auto& display = p->getBlockDisplay();
    out.liveVoiceMask = (std::uint16_t) (display.heldChannelMask() & 0xFFFFu);
    // Bit v stands for channel v + 1, so bit 2 reads channel 3. Channels not held get pitch 0,
    // which means something only together with the mask.
    for (int v = 0; v < 16; ++v)
        out.liveVoicePitches[(size_t) v] = (out.liveVoiceMask >> v) & 1u ? display.heldChannelPitch (v + 1) : 0.0f;
}

int gridDivisionsFor (float ppb, int k, bool triplet)
{
    if (k == 0)
        return 0;
    if (k == 1)
        return 1;
    // Choice 3 gives 4 steps, or 6 with triplets. The cap on the shift keeps a huge choice from
    // overflowing int.
    if (k >= 2)
        return triplet ? 3 * (1 << std::min (k - 2, 20)) : 1 << std::min (k - 1, 20);
    // A negative choice lands here. Tests run from the finest grid down and the first hit wins.
    const float p = ppb * gridDetailSetting();
    const auto t = [] (int i) { return gridAppearSetting (i); };
    if (triplet)
    {
        if (p > 1.44f * t (3)) return 24;
        if (p > 1.4545455f * t (2)) return 12;
        if (p > 1.3846154f * t (1)) return 6;
        if (p > 1.4285715f * t (0)) return 3;
    }
    else
    {
        if (p > t (4)) return 32;
        if (p > t (3)) return 16;
        if (p > t (2)) return 8;
        if (p > t (1)) return 4;
        if (p > t (0)) return 2;
    }
    // Too coarse for subdivisions: from 14 up the beats still get lines, below that only the bars.
    return p >= 14.0f ? 1 : 0;
}

} // namespace quillotone
