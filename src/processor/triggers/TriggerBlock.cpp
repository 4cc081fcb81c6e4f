// The audio block's trigger playback (cue launches, the trigger clip player, poly slots, modulation
// routes), its MIDI recording and the multi-channel output mapping, as steps runAudioBlock calls in
// their place; plus the message-thread side: publishing, housekeeping and committing recorded notes.

#include "processor/QuillotoneAudioProcessor.h"

#include "processor/diagnostics/DebugLog.h"

#include <cmath>
#include <limits>
#include <map>

namespace
{
    // Room the merged and cue-window note lists keep per played note, and the least they keep.
    constexpr size_t mergedNotesPerPlayedNote = 4;
    constexpr size_t minimumMergedNotes = 256;
    constexpr size_t maximumMergedNotes = 16384;
    constexpr int passThroughBytes = 98312;
} // namespace

quillotone::TriggerPlaybackSettings QuillotoneAudioProcessor::loadTriggerSettings() const noexcept
{
    quillotone::TriggerPlaybackSettings s;
    s.polyMode = triggerBlock.polyMode.load() == 1;
    s.triggerNote = triggerBlock.triggerNote.load();
    s.loopWhileHeld = triggerBlock.loopWhileHeld.load();
    s.tieAtLoop = triggerBlock.tieAtLoop.load();
    const double bar = quillotone::beatsPerBar (timeSignature.load());
    s.beatsPerBar = bar > 0.0 ? bar : 4.0;
    return s;
}

void QuillotoneAudioProcessor::prepareTriggerPlayback()
{
    // Any thread but the audio thread (the message thread's timer, a host's state load): room for
    // copies of every played note. The audio block is kept out only when the room must grow.
    quillotone::TriggerPlayback::Room wanted;
    playedNotes.withNewest (
        [&wanted] (const quillotone::PlayedList& list)
        {
            const auto played = list.played();
            const size_t pool =
                juce::jlimit (minimumMergedNotes, maximumMergedNotes, played.size() * mergedNotesPerPlayedNote);
            wanted = quillotone::TriggerPlayback::roomFor (played, pool, passThroughBytes);
        });
    {
        const juce::ScopedLock room (triggerRoomLock);
        if (!triggerBlock.playback.needsPrepare (wanted))
            return;
    }
    // The processor lock first, then the room's again: the other preparing thread may have grown
    // it meanwhile, and taking them in this order never waits on the processor lock holding the room.
    const juce::ScopedLock sl (processorLock);
    const juce::ScopedLock room (triggerRoomLock);
    if (triggerBlock.playback.needsPrepare (wanted))
        triggerBlock.playback.prepare (wanted);
}

//==================================================================================================
quillotone::TriggerBlockHold QuillotoneAudioProcessor::runTriggerInput (const quillotone::HostTransport& host,
                                                                        int numSamples)
{
    auto& tb = triggerBlock;
    // A cue whose note the trigger interface is learning takes the first played note-on, or else the
    // first one the interface is about to play (left in its ring).
    tb.playback.learnCueNote (hostMidiWork, tb.publisher);
    const int learnTarget = tb.publisher.getCueLearnTarget();
    if (learnTarget >= 0 && learnTarget < quillotone::maxTriggerCues && !tb.publisher.isCueNoteRequestPending())
        uiMidi.peek (
            [&] (const auto& e)
            {
                if (e.size < 3 || (e.bytes[0] & 0xF0) != 0x90 || e.bytes[2] == 0)
                    return false;
                tb.publisher.requestCueNote (learnTarget, e.bytes[1], e.bytes[2], tb.publisher.getCueLearnToken());
                return true;
            });

    const bool triggerPlayback = blk.playbackMode.load() == 1;
    trigger.active = triggerPlayback;
    tb.blockCues = nullptr;
    tb.blockRoutes = nullptr;
    if (!triggerPlayback)
    {
        // Nothing of trigger playback may linger into the timeline modes.
        tb.pendingWrapShift = 0.0;
        // Keys still held for cues end everywhere, the voice engine's own output included.
        if (tb.playback.leaveTriggerPlayback (tb.clips, instrumentStream))
            voiceEngine.outputNoteOffRequest.exchange (1);
        return {};
    }

    quillotone::TriggerBlockHold hold (tb.publisher);
    tb.blockCues = hold.cues;
    tb.blockRoutes = hold.routes;
    const auto settings = loadTriggerSettings();

    // The playlist's trigger clips play as keys on channel 14, ahead of the played events.
    const bool clipFlags = playlistFlags.playlistMode.load() && tb.triggerClipsPresent.load();
    if (clipFlags || tb.clips.anyVoiceActive())
    {
        hold.clipNotes = triggerClipSequence.acquireNotesSnapshot();
        const bool hostPlays = host.hasPosition && host.isPlaying && host.ppq >= 0.0;
        const double tempo = juce::jlimit (20.0, 400.0, tempoBpm.load());
        quillotone::TriggerClipPlayer::Block clipBlock;
        clipBlock.playing = clipFlags && !audition.active.load() && (hostPlays || internal.playing.load());
        clipBlock.blockStartBeat = hostPlays ? host.ppq : internal.position.load();
        clipBlock.blockLength = (double)numSamples / playHeadSampleRate * tempo / 60.0;
        clipBlock.numSamples = numSamples;
        std::span<const NoteData> clipNotes;
        if (hold.clipNotes)
            clipNotes = hold.clipNotes.playValues();
        tb.clips.renderBlock (clipBlock, clipNotes, hostMidiWork, tb.playback.getStartOffsets());
    }

    quillotone::TriggerTransportView view{host.hasPosition && host.isPlaying, host.ppq, &internal, &trigger};
    tb.playback.handleIncomingMidi (hostMidiWork, instrumentStream, hold.cues, hold.routes, settings, view, blk.engine,
                                    std::span<const NoteData> (playedNotesCache));

    // Beats the last advance folded back move the poly slots with the transport.
    tb.playback.applyWrapShift (std::exchange (tb.pendingWrapShift, 0.0));
    tb.playback.describeTransport (trigger, hold.cues, settings, std::span<const NoteData> (playedNotesCache));
    return hold;
}

std::span<const NoteData> QuillotoneAudioProcessor::runTriggerEngineInputs() noexcept
{
    auto& tb = triggerBlock;
    const bool triggerPlayback = trigger.active;
    const auto settings = loadTriggerSettings();
    const bool poly = triggerPlayback && settings.polyMode;
    // In poly mode tie-at-loop only shapes the merging; the engine's own stays off.
    blk.engine.setPerSlotMode (poly);
    blk.engine.setTieAtLoop (triggerPlayback && settings.tieAtLoop && !poly);

    if (triggerPlayback)
    {
        tb.pendingWrapShift += lastPlan.pendingWrapShift;
        if (lastPlan.triggerGateClosed)
            tb.playback.closeGate();
    }

    std::span<const NoteData> played (playedNotesCache);
    if (poly)
    {
        bool anyActive = false;
        for (int i = 0; i < quillotone::TriggerPlayback::numSlots; ++i)
            anyActive = anyActive || tb.playback.getSlot (i).active;
        const auto merged =
            tb.playback.mergePolyNotes (played, lastPlan.position, lastPlan.position + lastPlan.blockBeats, settings);
        // A held cue whose notes are all silent right now plays silence, not the whole sketch.
        if (anyActive || !merged.empty())
            played = merged;
        if (anyActive && merged.empty())
            quillotone::DebugLog::instance().writeLine (
                "TRIG poly rest block: cue held, merged empty -> engine gets silence (was: whole-roll fallback)");
        tb.polyDisplayBeat.store (tb.playback.displayBeat (lastPlan.position));
    }
    else
    {
        if (triggerPlayback && trigger.hasCue && trigger.cueEnd > trigger.cueStart)
            played = tb.playback.cueWindow (played, trigger.cueStart, trigger.cueEnd);
        tb.polyDisplayBeat.store (std::numeric_limits<double>::quiet_NaN());
    }

    tb.playback.applyModulationRoutes (blk.engine, triggerPlayback ? tb.blockRoutes : nullptr, triggerPlayback, poly);
    return played;
}

void QuillotoneAudioProcessor::runMultiChannelMapping (std::span<const NoteData> played) noexcept
{
    auto& tb = triggerBlock;
    const bool active = outputMode.load() == 0 && tb.multiChannelOut.load();
    tb.mapper.processBlock (instrumentStream, active, tb.multiChLo.load(), tb.multiChHi.load(), played,
                            mpeBendRange.load(), blk.engine.getPool());
}

void QuillotoneAudioProcessor::finishStopBranchTriggers (bool triggerPlayback) noexcept
{
    auto& tb = triggerBlock;
    // The transport of a stop block follows the mode it stops in.
    trigger.active = triggerPlayback;
    if (triggerPlayback)
    {
        tb.playback.resetAll();
        return;
    }
    // The stop's note-offs go where the mapper sent the notes.
    if (outputMode.load() == 0 && tb.multiChannelOut.load())
        tb.mapper.mapBlockWithoutNotes (instrumentStream, mpeBendRange.load());
}

void QuillotoneAudioProcessor::runMidiRecording (int numSamples) noexcept
{
    auto& tb = triggerBlock;
    auto settings = tb.record.load();
    settings.managerWheel = blk.managerWheel.load();
    settings.managerBendRange = blk.managerBendRange.load();
    settings.memberBendRange = getEffectivePitchBendRange();
    settings.inputOffsetMs = recordOffsetMs.load();

    const auto& loop = blockLoop; // the loop this block was planned with
    quillotone::RecorderBlock block;
    block.plays = lastPlan.plays;
    block.effectivePlaying = lastPlan.effectivePlaying;
    block.auditionActive = audition.active.load();
    block.startBeat = lastPlan.position;
    block.lengthBeats = lastPlan.blockBeats;
    block.numSamples = numSamples;
    block.sampleRate = playHeadSampleRate;
    block.tempo = lastPlan.tempo;
    // Audio time, not the wall clock: the age of an expression that precedes a note is measured in
    // the stream the notes arrive in.
    block.nowMs = tb.recordClockMs;
    const bool overrideValid = loop.rangeOverrideOn && loop.rangeOverrideStart < loop.rangeOverrideEnd;
    block.overrideEnd = overrideValid ? loop.rangeOverrideEnd : -1.0;
    block.loopEnd = loop.loopEndEffective;
    block.blockCounter = (uint32_t)blk.blockCounter;
    block.channelBend = &blk.channelBend;

    tb.recorder.recordBlock (block, settings, hostMidiWork, instrumentStream, &blk.heldInput, &blk.sentExpression);
    tb.recorder.publishPreview (settings.armed, lastPlan.position, (uint32_t)blk.blockCounter);
    tb.recordClockMs += (double)numSamples / playHeadSampleRate * 1000.0;
}

//==================================================================================================
void QuillotoneAudioProcessor::runTriggerHousekeeping()
{
    // A cue note learned from played MIDI becomes part of the sketch's records.
    const juce::ScopedLock sl (stateLock);
    if (triggerBlock.publisher.housekeeping (triggerCues, triggerModRoutes))
        triggerStateVersion.fetch_add (1);
}

bool QuillotoneAudioProcessor::popRecordedNote (NoteData& out)
{
    // A cue note learned from the played MIDI is applied before the notes are read, so the learned
    // key is the cue's before anything recorded with it lands.
    if (getPendingLearnedNote() >= 0)
        runTriggerHousekeeping();
    if (triggerBlock.recorder.popRecordedNote (out))
        return true;
    if (keyboardRecordedRead >= keyboardRecorded.size())
        return false;
    out = std::move (keyboardRecorded[keyboardRecordedRead++]);
    if (keyboardRecordedRead == keyboardRecorded.size())
    {
        keyboardRecorded.clear();
        keyboardRecordedRead = 0;
    }
    return true;
}

int QuillotoneAudioProcessor::drainRecordedNotesWithoutEditor()
{
    // The same clean-up and batching as the editor's drain, without the roll's note defaults.
    static quillotone::RecordedNoteDrain drain;
    quillotone::DrainTarget target;
    target.sketch = &liveSequence;
    target.pop = [this] (NoteData& n) { return popRecordedNote (n); };
    target.breadcrumb = quillotone::appendDrainBreadcrumb;
    return drain.run (target, quillotone::DrainSettings::fromAppSettings()).notes;
}

bool QuillotoneAudioProcessor::queueKeyboardRecordedNote (NoteData note)
{
    if ((int) (keyboardRecorded.size() - keyboardRecordedRead) >= keyboardRecordedCapacity)
        return false;
    keyboardRecorded.push_back (std::move (note));
    return true;
}

int QuillotoneAudioProcessor::commitRecordedNotes()
{
    std::vector<NoteData> notes;
    NoteData n;
    while (popRecordedNote (n))
        notes.push_back (std::move (n));
    const int count = (int) notes.size();
    if (count == 0)
        return 0;
    liveSequence.beginBatch();
    for (auto& n : notes)
        liveSequence.insertNote (std::move (n));
    liveSequence.endBatch();
    return count;
}

int QuillotoneAudioProcessor::commitRecordedEvents()
{
    std::vector<quillotone::RecordedEvent> events;
    const int count = triggerBlock.recorder.drainRecordedEvents (events);
    if (count == 0)
        return 0;
    // Each value joins the lane that asked for its controller and channel; a lane deleted meanwhile
    // lets its values go.
    const auto lanes = liveSequence.getCCLanes();
    std::map<int, std::vector<AutomationPoint>> byLane;
    for (const auto& e : events)
        for (const auto& lane : lanes)
            if (lane.ccNumber == e.source && lane.channel == e.channel)
            {
                AutomationPoint p;
                p.time = e.beat;
                p.value = e.value;
                byLane[lane.id].push_back (p);
                break;
            }
    for (const auto& [laneId, points] : byLane)
        liveSequence.addCCPoints (laneId, points);
    return count;
}
