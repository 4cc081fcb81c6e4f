/*
 * Keeps the roll, the processor and the drawn playhead in step. Each tick sends the roll's view
 * and loop to the processor, reads the transport into one snapshot, works out the position from it
 * and returns the sketch's length as the wrap range. Between ticks a vblank callback carries the
 * playhead on from the beat and rate the tick left in motion. The repaint methods share
 * lastPlayheadX with that callback, so each of them knows which strip was drawn last; -1 there
 * means no line.
 */
#include "editor/transport/EditorTransport.h"

#include <algorithm>
#include <cmath>

#include "editor/transport/ViewRecord.h"
#include "ui/PlatformWindowing.h"
#include "hosting/LoadBreadcrumbs.h"
#include "settings/AppSettings.h"

#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/core/RollGeometry.h"
#include "pianoroll/core/TargetNotes.h"
#include "pianoroll/keys/SpaceTransport.h"
#include "pianoroll/paint/TimelinePaint.h"
#include "playlist/PlaylistView.h"
#include "processor/QuillotoneAudioProcessor.h"

#include <cmath>
#include <limits>

namespace quillotone
{
    namespace
    {
        // A roll loop shorter than this is no loop: the processor's loop goes off.
        constexpr double shortestLoop = 0.03125;

        // The hooks keep references to the processor and the roll, so both must outlive the drain
        // that holds them.
        DrainRollHooks rollDrainHooks (QuillotoneAudioProcessor& processor, PianoRollEditor& roll)
        {
            DrainRollHooks h;
            h.statusMessage = [&roll] (const juce::String& text, int ms) { roll.showStatusMessage (text, ms); };
            h.repaint = [&roll] { roll.repaint(); };
            h.applyNoteDefaults = [&roll] (int id, int noteNumber)
            {
                applyNoteDefaults (roll.getSequence(), id, NoteDrawingDefaults{});
                roll.applyRowColourToNote (id, noteNumber);
            };
            h.pitchStepSemitones = [&roll] { return roll.getView().getPitchStepSemitones(); };
            // In EDO mode the offset is counted from note 60: note 64 with a micro of 0.5 gives
            // 4.5. Otherwise it is 0.0.
            h.edoOffset = [&roll] (int note, double micro) { return roll.getView().isEdoMode() ? note + micro - 60.0 : 0.0; };
            // The roll shows a pattern of its own: recorded notes land there.
            h.patternModel = [&processor, &roll]() -> NoteSequence*
            {
                return &roll.getSequence() != &processor.getLiveSequence() ? &roll.getSequence() : nullptr;
            };
            return h;
        }
    } // namespace

    EditorTransport::EditorTransport (QuillotoneAudioProcessor& p, PianoRollEditor& r, Hooks h)
        : processor (p), roll (r), hooks (std::move (h)), drain (p, rollDrainHooks (p, r))
    {
        // The roll's Space and the Play button end here: a start beat plays from there, 0.0 while
        // something plays stops it.
        roll.getKeys().transport = [this] (double startBeat)
        {
            // Beat 0.0 has two meanings: it stops while something plays, and starts from the
            // beginning while nothing does.
            if (isPlaying() && startBeat == 0.0)
                stop();
            else
                play (startBeat);
        };
        // A reopened editor shows the view, loop and tools the last one left.
        restoreView (false);
        // Taken after restoreView, so that values it brought to the roll do not look like a user's
        // change on the first tick.
        timeSnapSeen = roll.getState().timeSnapOn;
        pitchSnapSeen = roll.getState().pitchSnapOn;
    }

    EditorTransport::~EditorTransport()
    {
        // The callback captures this object and the roll outlives it, so it is removed here.
        roll.getKeys().transport = nullptr;
        storeView();
    }

    void EditorTransport::restoreView (bool sketchLoaded)
    {
        restoreViewRecord (processor.getSketchSettings(), roll);
        // The saved tuning selection is only an index: load the tuning it names.
        roll.loadSelectedTuning();
        // The processor's loop range is the last roll's, so a loaded sketch's own loop wins over it.
        const auto loop = processor.getTransportState().getStoredValues();
        // Applies only to a reopened editor, and only to a range with a positive length: 4 to 8 is
        // taken over, 8 to 8 is not.
        if (!sketchLoaded && loop.rangeOverrideOn && loop.rangeOverrideEnd > loop.rangeOverrideStart)
        {
            auto& s = roll.getState();
            s.loopOn = true;
            s.loopStart = loop.rangeOverrideStart;
            s.loopEnd = loop.rangeOverrideEnd;
            s.loopRangeSet = true;
        }
        roll.repaint();
    }

    void EditorTransport::storeView()
    {
        // Held to the end of the method, so the view record and the loop start and count are
        // handed over under one lock.
        const juce::ScopedLock lock (processor.getSketchStateLock());
        storeViewRecord (roll, processor.getSketchSettings());
        // The start bar and loop count reach the engine and the saved sketch on every tick,
        // whichever way the roll came by them.
        const auto& s = roll.getState();
        processor.setLoopStartAndCount (s.playbackStartBar, s.playbackLoopCount);
    }

    // In seconds, unlike the millisecond times in read; the hook can supply another clock.
    double EditorTransport::now() const
    {
        return hooks.nowSeconds ? hooks.nowSeconds() : juce::Time::getMillisecondCounterHiRes() / 1000.0;
    }

    // Without a hook the answer is 0, the value the drawing methods below take as the roll being
    // shown.
    int EditorTransport::tab() const
    {
        return hooks.activeTab ? hooks.activeTab() : 0;
    }

    //==============================================================================================
    void EditorTransport::togglePlay()
    {
        // The roll's own rules decide: the count-in, trigger playback, a disabled output, the
        // ruler range or the marker as the start.
        roll.togglePlaybackFromRoll();
    }

    void EditorTransport::play (double fromBeat)
    {
        // The position is set before the transport starts, so playback begins at that beat; a
        // negative beat becomes 0.
        processor.setInternalPosition (std::max (0.0, fromBeat));
        processor.startInternalTransport();
    }

    void EditorTransport::stop()
    {
        processor.stopInternalTransport();
    }

    // Counts the host's transport too, while play and stop address only the internal one.
    bool EditorTransport::isPlaying() const
    {
        return processor.isInternalTransportPlaying() || processor.isHostPlaying();
    }

    void EditorTransport::setRecordArmed (bool armed)
    {
        processor.getTriggerBlock().record.armed.store (armed);
    }

    void EditorTransport::toggleRecordArm()
    {
        setRecordArmed (!processor.isMidiRecordArmed());
    }

    //==============================================================================================
    TransportReading EditorTransport::read() const
    {
        // Collects the values in one place, so that computeTransportPosition and the later steps
        // of a tick work from the same reading.
        TransportReading in;
        in.hostPlaying = processor.isHostPlaying();
        in.ownPlaying = processor.isInternalTransportPlaying();
        in.ownPreviewRunning = processor.isPlaybackActive();
        in.playbackMode = processor.getPlaybackMode();
        // A finite display beat stands for a sounding trigger slot, and it counts only in playback
        // mode 1.
        in.anyTriggerSlotActive = in.playbackMode == 1 && std::isfinite (processor.getTriggerBlock().polyDisplayBeat.load());
        in.hostBeats = processor.getHostPosition();
        in.ownBeats = processor.getInternalPosition();
        in.tempoBpm = processor.getTempoBpm();
        in.nowMs = juce::Time::getMillisecondCounterHiRes();
        in.lastAudioBlockMs = processor.getLastAudioBlockMs();
        in.beatsPerBar = processor.getBeatsPerBar();
        const auto& sketch = processor.getSketchSettings();
        in.loopStartBar = sketch.loopStartBar;
        const auto& s = roll.getState();
        in.loopOn = s.loopOn;
        in.loopStart = s.loopStart;
        in.loopEnd = s.loopEnd;
        in.loopEndEffective = sketch.loopEndEffective;
        in.loopCount = sketch.loopCount;
        in.loopWrapStart = sketch.loopWrapStart;
        return in;
    }

    void EditorTransport::writeSnapSettings()
    {
        // The roll's snap toggles are the user's, kept across sketches.
        const auto& s = roll.getState();
        // Runs on every tick, so the settings are saved only when a toggle differs from the last
        // one seen.
        if (s.timeSnapOn == timeSnapSeen && s.pitchSnapOn == pitchSnapSeen)
            return;
        timeSnapSeen = s.timeSnapOn;
        pitchSnapSeen = s.pitchSnapOn;
        auto& settings = AppSettings::instance();
        settings.timeSnapping = s.timeSnapOn;
        settings.pitchSnapping = s.pitchSnapOn;
        settings.save();
    }

    void EditorTransport::trackRecordedLength()
    {
        // A take in progress keeps the sketch as long as it was when the take began, and at least a
        // bar past where the take has got to: its own first notes (which make an empty sketch one bar
        // long) never bring the wrap back over the notes still being played.
        auto& state = roll.getState();
        // Trigger playback does not count as a take even while recording is armed.
        const bool recording = position.playingNow && !position.triggerPlayback && processor.isMidiRecordArmed();
        if (!recording)
        {
            state.recordingRuns = false;
            state.recordedLength = 0.0;
            return;
        }
        // Measured once, on the take's first tick, before recordingRuns is set.
        if (!state.recordingRuns)
            state.recordedLength = getSketchLengthBeats (roll.getView(), state, roll.getLocalNotes(), false);
        state.recordingRuns = true;
        // At least one beat, which keeps the division below away from zero.
        const double bar = std::max (1.0, processor.getBeatsPerBar());
        // With four beats to the bar and the transport at beat 9, the floor gives bar 2, plus two
        // makes four bars, so 16 beats. The maximum means the length only grows during a take.
        state.recordedLength = std::max (state.recordedLength, (std::floor (position.transportBeat / bar) + 2.0) * bar);
    }

    void EditorTransport::writeLoopBack()
    {
        // The sketch wraps where the roll says it ends.
        auto& sketch = processor.getSketchSettings();
        // Goes first because it updates the state from which the length is then worked out.
        trackRecordedLength();
        const double length = getSketchLengthBeats (roll.getView(), roll.getState(), roll.getLocalNotes(), position.playingNow);
        // A loop switched off hands the open end (999999) too: playback then runs on past the old
        // end, and the saved wrap start is the roll's start, not the last one handed over.
        if (length > 0.0)
        {
            processor.setLoopWrapRange (sketch.loopWrapStart, length);
            sketch.loopEndEffective = length;
        }
        // The CC lanes that record reach the recorder from the roll's REC switches (the expression
        // panel's hand-off in the editor's tick).

        const auto& s = roll.getState();
        const auto stored = processor.getTransportState().getStoredValues();
        // A loop from 4.0 to 4.02 is shorter than the limit and goes off. The stored range is
        // passed back in that case, so switching the loop off does not lose it.
        if (s.loopOn && s.loopEnd - s.loopStart >= shortestLoop)
            processor.setLoopRange (true, s.loopStart, s.loopEnd);
        else
            processor.setLoopRange (false, stored.rangeOverrideStart, stored.rangeOverrideEnd);
    }

    void EditorTransport::tick()
    {
        // A freshly loaded sketch brings its own view: applied once per load, then mirrored back.
        if (processor.takeSketchLoaded())
        {
            restoreView (true);
            if (hooks.sketchLoaded)
                hooks.sketchLoaded();
        }
        // Follows the restore above; the other way round, the old view would overwrite the one a
        // loaded sketch brought.
        storeView();
        writeSnapSettings();
        const auto in = read();
        // Everything below uses this position, and hold carries what must last from one tick to
        // the next.
        position = computeTransportPosition (in, hold);
        if (position.stoppedThisTick && roll.getFollowMode() != 0)
            roll.repaint();
        writeLoopBack();

        // The shown pattern's beat while the playlist drives playback.
        playlistBeat = -1.0;
        // The beat stays at -1.0 when the playlist gives none for the shown pattern, and the
        // playhead is then switched off.
        if (playlistMode == 1)
            if (const auto beat = playlistBeatOfPattern (processor.getPatternBank(),
                                                         hooks.shownPatternId ? hooks.shownPatternId() : 1,
                                                         position.transportBeat))
                playlistBeat = *beat;
        tickVideoSource();

        const double nowS = now();
        if (playlistMode == 1)
        {
            // A rate of zero makes extrapolatePlayhead return early, so in playlist mode only the
            // tick moves the line.
            motion.beatsPerSecond = 0.0;
            if (playlistBeat >= 0.0)
            {
                roll.setExternalPlayhead (playlistBeat);
                roll.setExternalPlayheadActive (true);
            }
            else
                roll.setExternalPlayheadActive (false);
        }
        else
        {
            // 120 BPM gives 2.0 beats per second. When stopped, stalled or in trigger playback the
            // rate is 0.0 and the line does not run ahead between ticks.
            const double rate = position.playingNow && !position.triggerPlayback && !position.stalled
                                    ? std::max (0.0, in.tempoBpm) / 60.0
                                    : 0.0;
            double drawn = smoothedPlayheadBeat (position.transportBeat, motion, nowS, rate, roll.getExternalPlayhead());
            // A stopped playhead rests on the exact transport beat, with no smoothing.
            if (!position.playingNow)
                drawn = position.transportBeat;
            roll.setExternalPlayhead (drawn);
            roll.setExternalPlayheadActive (position.playingNow);
            // The beat, time and rate are written together: they are the starting point for the
            // next prediction.
            motion.lastBeat = drawn;
            motion.lastSeconds = nowS;
            motion.beatsPerSecond = rate;
        }
        const auto& s = roll.getState();
        // The roll's own loop comes first, then the sketch's end, and -1.0 stands for no end.
        motion.loopEnd = s.loopOn && s.loopEnd > s.loopStart ? s.loopEnd
                         : in.loopEndEffective > 0.0     ? in.loopEndEffective
                                                         : -1.0;
        updateVBlank();
        tickPlaylist();

        // The hook is called on a change of state only, not on every tick.
        if (position.playingNow != playButtonPlaying)
        {
            playButtonPlaying = position.playingNow;
            if (hooks.playingChanged)
                hooks.playingChanged (playButtonPlaying);
        }
    }

    void EditorTransport::updateVBlank()
    {
        // The display callback exists only while it has a moving line to draw on the visible roll;
        // resetting the pointer unregisters it.
        const bool wanted = position.playingNow && !position.triggerPlayback && tab() == 0;
        if (wanted && vblank == nullptr)
            vblank = std::make_unique<juce::VBlankAttachment> (&roll, [this] { extrapolatePlayhead(); });
        else if (!wanted)
            vblank = nullptr;
    }

    int EditorTransport::getPlayheadRepaintMargin() const
    {
        // A thickness of 2.5 gives 6 plus 3, so 9 pixels, unless the roll asks for more.
        return std::max (6 + (int)std::ceil (processor.getSketchSettings().playheadThickness), roll.getPlayheadRepaintMargin());
    }

    void EditorTransport::repaintStrip (int x, int width)
    {
        const juce::Rectangle<int> area (x, 0, width, roll.getHeight());
        if (hooks.repaintRoll)
            hooks.repaintRoll (area);
        else
            roll.repaint (area);
    }

    void EditorTransport::repaintPlayhead()
    {
        const int margin = getPlayheadRepaintMargin();
        if (!position.playingNow)
        {
            // One full repaint removes the old line after a stop; with lastPlayheadX at -1, later
            // calls skip it.
            if (lastPlayheadX >= 0)
            {
                lastPlayheadX = -1;
                if (hooks.repaintRoll)
                    hooks.repaintRoll (roll.getLocalBounds());
                else
                    roll.repaint();
            }
            repaintHostCursor();
            return;
        }
        if (tab() != 0)
            return;
        repaintRulerWhenChanged();
        const auto& view = roll.getView();
        const bool viewMoved = view.zoomX != lastZoomX || view.scrollX != lastScrollX || view.zoomY != lastZoomY;
        // In these cases more than the playhead can change, or the old strip no longer matches the
        // view, so the whole roll is repainted and the remembered position dropped.
        if (roll.getFollowMode() != 0 || roll.getState().revealMode || processor.isMidiRecordArmed() || viewMoved)
        {
            lastZoomX = view.zoomX;
            lastScrollX = view.scrollX;
            lastZoomY = view.zoomY;
            lastPlayheadX = -1;
            if (hooks.repaintRoll)
                hooks.repaintRoll (roll.getLocalBounds());
            else
                roll.repaint();
            return;
        }
        // A negative beat has no place on the roll and becomes x -1, so the strip then only has to
        // clear the old line.
        const double beat = playlistMode == 1 ? playlistBeat : roll.getExternalPlayhead();
        const int x = beat < 0.0 ? -1 : view.beatToXInt (beat);
        const auto strip = playheadRepaintStrip (lastPlayheadX, x, margin);
        if (!strip.empty())
            repaintStrip (strip.x, strip.width);
        lastPlayheadX = x;
        if (processor.getPlaybackMode() == 1)
            repaintTriggerSlots (roll.getExternalPlayhead(), margin);
        repaintHostCursor();
    }

    void EditorTransport::repaintTriggerSlots (double beat, int margin)
    {
        // Where each slot's own playhead is, as the roll draws it (a slot whose copy is being
        // rewritten by the audio block keeps its last strip).
        auto& trigger = processor.getTriggerBlock();
        const bool slotLoop = trigger.loopWhileHeld.load (std::memory_order_relaxed);
        std::array<TriggerSlotStrips::Slot, TriggerSlotStrips::count> slots;
        // Bounded by both counts, so neither the strips nor the playback slots are read past their
        // end.
        for (int i = 0; i < TriggerSlotStrips::count && i < TriggerPlayback::numSlots; ++i)
        {
            TriggerSlotCopy c;
            if (!trigger.playback.readMirror (i, c))
            {
                slots[(size_t) i] = { slotStrips.x[(size_t) i] != -1 || slotStrips.seen[(size_t) i], false, 0.0 };
                continue;
            }
            auto& slot = slots[(size_t) i];
            slot.active = c.active;
            slot.started = beat >= c.start;
            double local = 0.0;
            const TriggerSlotView view { c.active, c.start, c.sourceStart, c.length, c.loopOffset, c.cue };
            // NaN marks a slot without a cursor at this beat.
            slot.beat = triggerCursorBeat (view, beat, slotLoop, local) ? local : std::numeric_limits<double>::quiet_NaN();
        }
        const auto& view = roll.getView();
        slotStrips.update (slots, [&view] (double b) { return (double) view.beatToX (b); }, roll.getWidth(), margin,
                           [this] (int x, int width) { repaintStrip (x, width); });
    }

    void EditorTransport::repaintRulerWhenChanged()
    {
        // What the ruler draws: its span, the loop, the marker and the time range.
        const auto& v = roll.getView();
        const auto& s = roll.getState();
        // Unsigned: the hash wraps by design.
        std::uint64_t key = 14695981039346656037ull;
        // The parts are folded into one key in a fixed order, so a change in any of them gives a
        // new key. A value newly drawn in the ruler has to join this list, or its change alone
        // would not trigger this repaint.
        for (double part : { (double) v.scrollX, (double) v.zoomX, (double) v.width, s.loopOn ? 1.0 : 0.0, s.loopStart, s.loopEnd,
                             s.playMarkerBeat, s.rulerRange.active ? 1.0 : 0.0, s.rulerRange.start, s.rulerRange.end })
            key = (key ^ (std::uint64_t) std::hash<double>{}(part)) * 1099511628211ull;
        if (key == lastRulerKey)
            return;
        lastRulerKey = key;
        const juce::Rectangle<int> top (0, 0, roll.getWidth(), v.noteAreaTop + 24);
        if (hooks.repaintRoll)
            hooks.repaintRoll (top);
        else
            roll.repaint (top);
    }

    void EditorTransport::repaintHostCursor()
    {
        // The host's resting cursor line, in plug-ins while the roll is shown.
        int x = -1;
        if (tab() == 0 && isPlugin && processor.isHostPositionValid() && (!position.playingNow || position.triggerPlayback))
        {
            // Moves the host's beat to the roll's origin: with a loop start at bar 3 and four
            // beats to the bar, host beat 10 becomes 2. A beat before the start gets no line.
            const double beat = processor.getHostPosition()
                                - (processor.getSketchSettings().loopStartBar - 1.0) * processor.getBeatsPerBar();
            if (beat >= 0.0)
                x = roll.getView().beatToXInt (beat);
        }
        if (x == lastCursorX)
            return;
        // A thickness of 2.0 gives 10 pixels to each side of the line.
        const int k = 6 + (int) (2.0 * processor.getSketchSettings().playheadThickness);
        // Repaints the old place to clear the line and the new one to draw it; -1 on either side
        // means there is nothing to do there.
        for (int at : { lastCursorX, x })
            if (at >= 0)
                repaintStrip (at - k, 2 * k);
        lastCursorX = x;
    }

    void EditorTransport::extrapolatePlayhead()
    {
        // Skips what the tick handles with full repaints, and also the time before the first tick
        // has set a beat and rate.
        if (motion.lastBeat < 0.0 || motion.beatsPerSecond <= 0.0 || tab() != 0 || roll.getFollowMode() != 0
            || roll.getState().revealMode || processor.isMidiRecordArmed())
            return;
        const double beat = motion.predict (now());
        // The line only moves forward here; a prediction at or behind the drawn beat is dropped,
        // so it never jumps back between ticks.
        if (beat <= roll.getState().externalPlayheadBeat)
            return;
        roll.setExternalPlayhead (beat);
        const int x = roll.getView().beatToXInt (beat);
        // A move within the same pixel needs no repaint.
        if (lastPlayheadX >= 0 && lastPlayheadX != x)
        {
            const auto strip = playheadRepaintStrip (lastPlayheadX, x, getPlayheadRepaintMargin());
            repaintStrip (strip.x, strip.width);
        }
        lastPlayheadX = x;
    }

    bool EditorTransport::updateMetronomeFlash()
    {
        // The device is asked again on every sixtieth call, as it can change while the program
        // runs. 480 samples at 48000 Hz give 10 ms; without a standalone device or a valid rate
        // the value is 0.
        if (++latencyTicks >= 60)
        {
            latencyTicks = 0;
            double ms = 0.0;
            if (auto* manager = QuillotoneAudioProcessor::getStandaloneDeviceManager())
                if (auto* device = manager->getCurrentAudioDevice())
                    if (device->getCurrentSampleRate() > 0.0)
                        ms = device->getOutputLatencyInSamples() * 1000.0 / device->getCurrentSampleRate();
            processor.outputLatencyMs.store (ms);
        }
        const auto& metronome = processor.getMetronome();
        // An armed recording counts as playing here, even with the transport at rest.
        const bool playing = isPlaying() || processor.isMidiRecordArmed();
        return beatFlash.update (metronome.getPostedBeatCount(),
                                 [&metronome] (std::uint32_t i)
                                 {
                                     const auto b = metronome.readPostedBeat (i);
                                     return BeatFlash::Entry {b.expectedTimeMs, b.beatInBar, b.beatsPerBar};
                                 },
                                 juce::Time::getMillisecondCounterHiRes(), playing);
    }

    bool EditorTransport::tickSpaceLock()
    {
        SpaceLock::Inputs in;
        in.enabled = AppSettings::instance().synthSpaceLock;
        in.synthReady = processor.getSynthHost().isReady();
        // The native window exists only while the top-level component is on the desktop; otherwise
        // the field keeps its default.
        if (auto* top = roll.getTopLevelComponent(); top != nullptr && top->getPeer() != nullptr)
            in.editorWindow = top->getPeer()->getNativeHandle();
        in.hostedWindow = hooks.hostedEditorWindow ? hooks.hostedEditorWindow() : nullptr;
        in.componentHasFocus = juce::Component::getCurrentlyFocusedComponent() != nullptr;
        in.spaceToDaw = processor.getSketchSettings().spaceBarDAW;
        // Goes through PlatformWindowing::get, so a replacement set for a test also answers the
        // keyboard questions here.
        return spaceLock.tick (PlatformWindowing::get(), in, hooks.pressSpace, appendHostBreadcrumb);
    }
} // namespace quillotone
