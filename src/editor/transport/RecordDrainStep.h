#pragma once

#include "model/CCAutomationLane.h"
#include "processor/midi/MidiRecorder.h"
#include "processor/midi/RecordedNoteDrain.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

class QuillotoneAudioProcessor;
class NoteSequence;

namespace quillotone
{
    // What the drain asks of the roll and the editor around it; any may be empty.
    struct DrainRollHooks
    {
        std::function<void (const juce::String& text, int durationMs)> statusMessage;
        std::function<void()> repaint;
        std::function<void (int id, int noteNumber)> applyNoteDefaults;
        std::function<double()> pitchStepSemitones;
        std::function<double (int note, double micro)> edoOffset;
        // The model of the pattern the roll shows when it is not the sketch's, else null.
        std::function<NoteSequence*()> patternModel;
        std::function<std::uint32_t()> millisecondCounter; // juce::Time::getMillisecondCounter when empty
        std::function<DrainSettings()> settings;            // DrainSettings::fromAppSettings when empty
    };

    // The editor loop's recorded-take step: the runaway guard, the start notice, the recorder trace,
    // the recorded notes (48 a tick, one undo step each tick) and the CC take, which is merged into
    // the lanes as it comes and reduced when it ends. While it lives the processor's own timer
    // leaves the rings to it. Message thread only.
    class RecordDrainStep
    {
    public:
        RecordDrainStep (QuillotoneAudioProcessor& processor, DrainRollHooks hooks);
        ~RecordDrainStep();

        void tick();

        // The take's end: each touched lane's points in the recorded range are reduced and spliced
        // between its points before and after the take; the saving goes to the status bar.
        void finishCcTake();

        static constexpr int runawayLimit = 60;
        static constexpr int quietTicksToFinish = 151;
        static constexpr double ccStepFloor = 1.0 / 254.0;

        bool isCcTakeActive() const noexcept { return ccTakeActive; }
        int getCcIdleTicks() const noexcept { return ccIdleTicks; }
        RecordedNoteDrain& getNoteDrain() noexcept { return notes; }

    private:
        void runawayGuard (std::uint32_t now);
        void startNotice();
        void trace();
        bool drainCcEvents();
        void mergePendingPoints();
        void takeEnd (bool changed);
        void status (const juce::String& text, int ms);
        void repaint();

        QuillotoneAudioProcessor& processor;
        DrainRollHooks hooks;
        RecordedNoteDrain notes;
        DrainSettings tickSettings;

        std::uint32_t runawaySampleMs = 0;
        std::uint32_t runawaySampleCount = 0;
        std::uint32_t lastStartNotice = 0;
        MidiRecorder::TraceCounters lastTrace;

        bool ccTakeActive = false;
        int ccIdleTicks = 0;
        bool ccWasRunning = false;
        double ccTakeEndBeat = -1.0;
        std::uint64_t lastCcVersion = 0;
        std::map<std::pair<int, int>, int> ccLaneIdByKey;
        std::map<int, std::pair<double, double>> ccLastPoint;
        std::map<int, std::vector<AutomationPoint>> ccBaseline, ccTakePoints, ccPendingPoints;
        std::set<int> ccTouchedLanes;
        std::map<int, std::pair<double, double>> ccTakeRange;
    };

    // The status line of an ended take: the points written and kept over all lanes (the saving as a
    // whole percentage), or why nothing was reduced.
    juce::String ccTakeStatusText (int written, int kept, const juce::String& reason, int laneCount);

    // The points of a lane after a take: the baseline's points before the take's first time and after
    // its cover end, with the take's points (held to the cover end) reduced between them; a reduction
    // that leaves fewer than 2 points gives the take's points in time order, with the hold. Returns
    // how many take points kept.
    int spliceCcTake (const std::vector<AutomationPoint>& baseline, std::vector<AutomationPoint> written, double coverEnd,
                      std::vector<AutomationPoint>& result, const std::function<void (std::vector<AutomationPoint>&)>& reduce);
} // namespace quillotone
