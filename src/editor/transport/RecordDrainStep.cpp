/*
 * Moves what the processor recorded into the live sketch, once per tick: first notes, then
 * controller (CC) points. CC points go into their lanes raw as they arrive, while copies and each
 * lane's earlier points are kept for the length of the take. When the take ends, the raw stretch
 * is replaced by a reduced curve spliced between the earlier points. The per-take maps are shared
 * by the drain, the end test and the finish, so the order within a tick matters.
 */
#include "editor/transport/RecordDrainStep.h"

#include "model/NoteSequence.h"
#include "transforms/TakeSimplify.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
    // Claims the draining of recorded data for as long as this object lives; the destructor gives
    // the claim back.
    RecordDrainStep::RecordDrainStep (QuillotoneAudioProcessor& p, DrainRollHooks h) : processor (p), hooks (std::move (h))
    {
        // A recording announced before this editor opened is not announced again.
        lastStartNotice = processor.getRecordStartNoticeCounter();
        lastTrace = processor.getRecordTraceCounters();
        processor.setEditorDrainsRecording (true);
    }

    RecordDrainStep::~RecordDrainStep()
    {
        processor.setEditorDrainsRecording (false);
    }

    void RecordDrainStep::status (const juce::String& text, int ms)
    {
        if (hooks.statusMessage)
            hooks.statusMessage (text, ms);
    }

    void RecordDrainStep::repaint()
    {
        if (hooks.repaint)
            hooks.repaint();
    }

    void RecordDrainStep::tick()
    {
        // Read once per tick, so the notes, the trace and a take finishing in this tick work with
        // the same settings.
        tickSettings = hooks.settings ? hooks.settings() : DrainSettings::fromAppSettings();
        const auto now = hooks.millisecondCounter ? hooks.millisecondCounter() : juce::Time::getMillisecondCounter();
        runawayGuard (now);
        startNotice();
        trace();

        DrainTarget target;
        target.sketch = &processor.getLiveSequence();
        target.pattern = hooks.patternModel ? hooks.patternModel() : nullptr;
        target.pop = [this] (NoteData& n) { return processor.popRecordedNote (n); };
        target.applyRollDefaults = hooks.applyNoteDefaults;
        target.pitchStepSemitones = hooks.pitchStepSemitones;
        target.edoOffset = hooks.edoOffset;
        target.breadcrumb = appendDrainBreadcrumb;
        const auto drained = notes.run (target, tickSettings);
        if (drained.lfos > 0)
            status (lfoCaptureMessage (drained.lfos), 4000);
        if (drained.notes > 0)
            repaint();

        // New points are merged before the end test, because finishing replaces the lane's points
        // with the reduced curve. Merged afterwards, the last raw points would land on top of that
        // curve.
        const bool changed = drainCcEvents();
        mergePendingPoints();
        takeEnd (changed);
    }

    // Compares the emitted note count over windows of at least one second and warns when a window
    // exceeds the limit. The first call only takes the sample to measure from.
    void RecordDrainStep::runawayGuard (std::uint32_t now)
    {
        const auto count = processor.getEmittedRecordedNotes();
        if (runawaySampleMs == 0)
        {
            // Zero means "no sample yet", so a clock reading of 0 is stored as 1.
            runawaySampleMs = now == 0 ? 1 : now;
            runawaySampleCount = count;
            return;
        }
        // Unsigned subtraction survives the millisecond counter wrapping: from 4294967000 to 200
        // gives 496.
        if (now - runawaySampleMs < 1000)
            return;
        const auto emitted = count - runawaySampleCount;
        if (emitted > (std::uint32_t)runawayLimit)
            status ("Recorder emitted " + juce::String ((int)emitted) + " notes/s - runaway capture, stop recording", 6000);
        runawaySampleMs = now == 0 ? 1 : now;
        runawaySampleCount = count;
    }

    void RecordDrainStep::startNotice()
    {
        const auto counter = processor.getRecordStartNoticeCounter();
        if (counter == lastStartNotice)
            return;
        // The counter is taken over before the note is checked, so a start with a negative packed
        // note is passed over once and not looked at again.
        lastStartNotice = counter;
        const int packed = processor.getRecordStartNote();
        if (packed >= 0)
            status (recordingStartNotice (packed), 5000);
    }

    void RecordDrainStep::trace()
    {
        const auto t = processor.getRecordTraceCounters();
        // The scan count moves every block: alone it says nothing worth a line.
        if (t.noteOn == lastTrace.noteOn && t.noteOff == lastTrace.noteOff && t.opened == lastTrace.opened
            && t.closed == lastTrace.closed)
            return;
        if (tickSettings.diagnostics)
            appendDrainBreadcrumb ("trace: noteOn=" + juce::String (t.noteOn) + " noteOff=" + juce::String (t.noteOff)
                                   + " opened=" + juce::String (t.opened) + " closed=" + juce::String (t.closed)
                                   + " scanRan=" + juce::String (t.scanRuns));
        const auto scans = lastTrace.scanRuns;
        lastTrace = t;
        lastTrace.scanRuns = scans;
    }

    // Empties the CC queue and returns true when at least one point was accepted. Accepted points
    // go to two places: the take's copy, kept until the take finishes, and the pending list,
    // merged into the sketch in this same tick.
    bool RecordDrainStep::drainCcEvents()
    {
        RecordedEvent e;
        if (!processor.popRecordedCc (e))
            return false;
        auto& sketch = processor.getLiveSequence();
        bool changed = false;
        const double tempo = std::clamp (processor.getTempoBpm(), 20.0, 400.0);
        // One millisecond in beats at the current tempo: at 120 BPM, 120 / 60 * 0.001 = 0.002.
        const double oneMsBeats = tempo / 60.0 * 0.001;
        do
        {
            // The lookup from controller number and channel to lane is rebuilt when the sketch's
            // CC version moves, so added or removed lanes are noticed. If two lanes share a key,
            // the first one gets the events.
            if (sketch.getCCVersion() != lastCcVersion || ccLaneIdByKey.empty())
            {
                lastCcVersion = sketch.getCCVersion();
                ccLaneIdByKey.clear();
                for (const auto& lane : sketch.getCCLanes())
                    ccLaneIdByKey.emplace (std::make_pair (lane.ccNumber, lane.channel), lane.id);
            }
            const auto found = ccLaneIdByKey.find ({e.source, e.channel});
            // An event without a lane is dropped. Here continue jumps to the loop's condition,
            // which pops the next event, so the queue still drains.
            if (found == ccLaneIdByKey.end())
                continue;
            const int laneId = found->second;
            if (const auto last = ccLastPoint.find (laneId); last != ccLastPoint.end())
            {
                const double dv = std::abs (e.value - last->second.second);
                const double dt = e.beat - last->second.first;
                // Drops a repeated value at any distance, and a tiny change within a millisecond
                // of the last accepted point. A negative dt, as when the beat jumps back, does not
                // count as close, so a changed value is kept there.
                if (dv < 1e-9 || (dt >= 0.0 && dt < oneMsBeats && dv < ccStepFloor))
                    continue;
            }
            ccLastPoint[laneId] = {e.beat, e.value};
            // The lane's points are copied at its first event of the take. The merge runs only
            // after the drain, so the copy holds none of the take's own points.
            if (!ccBaseline.count (laneId))
            {
                const auto lane = sketch.findCCLane (laneId);
                ccBaseline[laneId] = lane ? lane->points : std::vector<AutomationPoint>{};
            }
            AutomationPoint point;
            point.time = e.beat;
            point.value = std::clamp (e.value, 0.0, 1.0);
            ccTakePoints[laneId].push_back (point);
            ccTouchedLanes.insert (laneId);
            auto range = ccTakeRange.try_emplace (laneId, e.beat, e.beat).first;
            range->second.first = std::min (range->second.first, e.beat);
            range->second.second = std::max (range->second.second, e.beat);
            if (!ccTakeActive)
            {
                // The take undoes as one step: the lanes as they were before its first point.
                sketch.pushUndoState();
                ccTakeActive = true;
                status ("[diag] CC take started", 4000);
                repaint();
            }
            ccPendingPoints[laneId].push_back (point);
            changed = true;
        } while (processor.popRecordedCc (e));
        return changed;
    }

    void RecordDrainStep::mergePendingPoints()
    {
        auto& sketch = processor.getLiveSequence();
        for (auto& [laneId, points] : ccPendingPoints)
            if (!points.empty())
                sketch.addCCPoints (laneId, points);
        ccPendingPoints.clear();
    }

    // Decides whether the CC take is over. It ends at once when a running recording stops or is
    // disarmed; points arriving without a running transport end it only after enough quiet ticks
    // in a row.
    void RecordDrainStep::takeEnd (bool changed)
    {
        const bool running = processor.isMidiRecordArmed()
                             && (processor.isHostPlaying() || processor.isInternalTransportPlaying());
        // Remembers the furthest beat reached, so a controller left untouched at the end still
        // holds its last value up to there. It stops growing once the transport stops.
        if (running)
            ccTakeEndBeat = std::max (ccTakeEndBeat, processor.isHostPlaying() ? processor.getHostPosition()
                                                                               : processor.getInternalPosition());
        auto finish = [this]
        {
            finishCcTake();
            ccTakeActive = false;
            ccIdleTicks = 0;
            ccWasRunning = false;
        };
        // The running state is tracked without a take too. A take whose first points are drained
        // just after the stop is then finished in that same tick.
        if (!ccTakeActive)
        {
            ccWasRunning = running;
            if (changed)
                repaint();
            return;
        }
        if (running)
        {
            ccIdleTicks = 0;
            ccWasRunning = true;
            if (changed)
                repaint();
            return;
        }
        if (ccWasRunning)
        {
            finish();
            if (changed)
                repaint();
            return;
        }
        // Points still coming in while nothing runs keep the take open and restart the quiet
        // count.
        if (changed)
        {
            ccIdleTicks = 0;
            ccWasRunning = false;
            repaint();
            return;
        }
        if (++ccIdleTicks >= quietTicksToFinish)
            finish();
        else
            ccWasRunning = false;
    }

    // Reduces each touched lane and writes it back, then reports the totals. The undo state was
    // pushed at the take's first point, so this rewrite belongs to the same step.
    void RecordDrainStep::finishCcTake()
    {
        // The take's state is moved out before any early return, so an aborted finish also leaves
        // the next take with a clean start.
        const auto lanes = std::exchange (ccTouchedLanes, {});
        auto written = std::exchange (ccTakePoints, {});
        const auto baseline = std::exchange (ccBaseline, {});
        const double coverEnd = std::exchange (ccTakeEndBeat, -1.0);
        ccTakeRange.clear();
        ccLastPoint.clear();
        auto crumb = [this] (const juce::String& text)
        {
            if (tickSettings.diagnostics)
                appendDrainBreadcrumb (text);
        };
        crumb ("ccTake: lanes=" + juce::String ((int)lanes.size()) + " written=" + juce::String ((int)written.size())
               + " coverEnd=" + juce::String (coverEnd, 3));
        if (lanes.empty())
            return crumb ("ccTake: ABORT no lanes");
        // Mode 2 keeps the recording as played: the raw points are already in the lanes from the
        // tick merges.
        if (tickSettings.simplifyMode == 2)
            return crumb ("ccTake: ABORT mode=Raw");
        const double tol = tickSettings.strengthExpr;
        // Maps the setting from 0..1 to 0.15..0.6; a setting of 0.5 gives 0.375.
        const double strength = std::clamp (tol, 0.0, 1.0) * 0.45 + 0.15;
        auto& sketch = processor.getLiveSequence();
        int writtenCount = 0, kept = 0;
        juce::String reason;
        for (int laneId : lanes)
        {
            const auto lane = sketch.findCCLane (laneId);
            if (!lane)
                continue;
            const bool hasLfo = !lane->lfos.empty();
            auto& pts = written[laneId];
            // A single point makes no curve to reduce, so the lane stays as the merges left it.
            if (pts.size() < 2)
            {
                reason = "no written pts";
                crumb ("  skip: nothing written");
                continue;
            }
            const auto base = baseline.count (laneId) ? baseline.at (laneId) : std::vector<AutomationPoint>{};
            std::vector<AutomationPoint> result;
            // The take's span in time order, whatever order its points arrived in.
            const auto [firstIt, lastIt] = std::minmax_element (pts.begin(), pts.end(),
                                                                [] (const auto& a, const auto& b) { return a.time < b.time; });
            const double first = firstIt->time, last = lastIt->time, cover = std::max (coverEnd, last);
            crumb ("ccTake: lane " + juce::String (laneId) + " written=" + juce::String ((int)pts.size()) + " cover "
                   + juce::String (first, 3) + ".." + juce::String (cover, 3) + " lfo=" + (hasLfo ? "1" : "0"));
            // Counts the hold point spliceCcTake adds when the cover runs past the last point, so
            // both sides of the comparison include it. Ten points ending at beat 7 with cover to 8
            // give 11. The test must match the one there.
            const int n = (int)pts.size() + (cover > last + 1e-6 ? 1 : 0);
            const auto before = std::count_if (base.begin(), base.end(), [&] (const auto& p) { return p.time < first - 1e-9; });
            const auto after = std::count_if (base.begin(), base.end(), [&] (const auto& p) { return p.time > cover + 1e-9; });
            crumb ("  kept before=" + juce::String ((int)before) + " after=" + juce::String ((int)after));
            // The lane's 0..1 values in beats, reduced as a recorded expression curve at the take's
            // value scale, holds at most 0.75 beat long.
            const int k = spliceCcTake (base, pts, coverEnd, result,
                                        [&] (std::vector<AutomationPoint>& curve)
                                        {
                                            reduceExpressionLane (curve, tickSettings.simplifyMode, tol, 0.0, 1.0, 0.25, hasLfo, false,
                                                                  strength, 0.75);
                                        });
            if (k >= n)
            {
                reason = "reducer kept " + juce::String (k) + "/" + juce::String (n) + " tol " + juce::String (strength, 2)
                         + " str " + juce::String (tickSettings.strengthExpr, 2);
                crumb ("  reducer no-op: " + reason);
            }
            crumb ("  REDUCED " + juce::String (n) + " -> " + juce::String (k) + " (tol " + juce::String (strength, 2) + ")");
            // Replaces the whole lane, which also removes the raw points merged during the take.
            sketch.setCCLanePoints (laneId, std::move (result));
            kept += k;
            writtenCount += n;
        }
        status (ccTakeStatusText (writtenCount, kept, reason, (int)lanes.size()), 4000);
        repaint();
    }

    juce::String ccTakeStatusText (int written, int kept, const juce::String& reason, int laneCount)
    {
        // Also keeps the percentage below from dividing by zero. For example, 200 points cut to 30
        // read as -85%.
        if (written < 1)
            return "CC take: no reduction (" + (reason.isEmpty() ? "lanes " + juce::String (laneCount) : reason) + ")";
        const int percent = (int)std::lround ((1.0 - (double)kept / written) * 100.0);
        return "CC take reduced: " + juce::String (written) + " -> " + juce::String (kept) + " points (-" + juce::String (percent)
               + "%)";
    }

    // Builds a lane from the baseline outside the take's span and the reduced take inside it. With
    // baseline points at 0, 2, 4 and 6, a take from 1.5 to 3 and coverEnd 5, the points at 0 and 6
    // survive around the take. Returns the number of take points only, without the baseline's. An
    // empty take gives the baseline back and returns 0.
    int spliceCcTake (const std::vector<AutomationPoint>& baseline, std::vector<AutomationPoint> pts, double coverEnd,
                      std::vector<AutomationPoint>& result, const std::function<void (std::vector<AutomationPoint>&)>& reduce)
    {
        result.clear();
        if (pts.empty())
        {
            result = baseline;
            return 0;
        }
        // Points can arrive out of time order; the stable sort keeps the order of arrival for
        // equal times.
        std::stable_sort (pts.begin(), pts.end(), [] (const auto& a, const auto& b) { return a.time < b.time; });
        const double first = pts.front().time;
        const double cover = std::max (coverEnd, pts.back().time);
        if (cover > pts.back().time + 1e-6)
        {
            // Repeats the last value at the cover's end, with zeroed handles, so the curve stays
            // there instead of running towards the next baseline point early.
            auto hold = pts.back();
            hold.time = cover;
            hold.handleInX = hold.handleInY = hold.handleOutX = hold.handleOutY = 0.0;
            pts.push_back (hold);
        }
        // The reducer works on a copy, so the sorted take with its hold remains as the fallback.
        auto reduced = pts;
        if (reduce)
            reduce (reduced);
        // A reducer left with less than a line keeps the take whole, in time order with its hold:
        // points as recorded could run backwards between the kept lane points.
        if (reduced.size() < 2)
            reduced = pts;
        // Baseline points on the take's edges, within 1e-9, are left out, so the take's own points
        // win there. With the two strict tests the result stays in time order if the baseline was.
        for (const auto& p : baseline)
            if (p.time < first - 1e-9)
                result.push_back (p);
        result.insert (result.end(), reduced.begin(), reduced.end());
        for (const auto& p : baseline)
            if (p.time > cover + 1e-9)
                result.push_back (p);
        return (int) reduced.size();
    }
} // namespace quillotone
