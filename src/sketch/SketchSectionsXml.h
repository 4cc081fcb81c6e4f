#pragma once

#include "model/PitchPoint.h"
#include "processor/ProcessorRecords.h"

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <vector>

// Small sections of the sketch document written straight from processor records: host-parameter
// mappings, trigger route curves, trigger cues, saved designs, video markers, saved expression
// gradients and per-note-number settings. Readers validate every entry.
namespace quillotone
{
    inline constexpr int numMappableSlots = 128;

    // One mapped host parameter as the "ParamMappings" section stores it.
    struct ParamMapping
    {
        int index = -1;       // host parameter number 0..127
        int hostedParam = -1; // hosted plug-in parameter it drives
        int fxSlot = -1;      // FX chain slot recorded with the mapping, -1 none
        juce::String name;
        float value = 0.0f; // the host parameter's current (normalised) value

        bool operator== (const ParamMapping&) const = default;
    };

    // One marker on the attached video.
    struct VideoMarker
    {
        double time = 0.0;
        juce::String label;

        bool operator== (const VideoMarker&) const = default;
    };

    // "ParamMappings" with one "Slot" per mapped entry (hostedParam 0 or more), in the order given;
    // always an element, possibly without children.
    std::unique_ptr<juce::XmlElement> writeParamMappings (const std::vector<ParamMapping>& mappings);
    // The entries whose index is 0..127 and whose hosted parameter is 0 or more, in document order;
    // values are brought into 0..1.
    std::vector<ParamMapping> readParamMappings (const juce::XmlElement& section);

    // "triggerModRoute<i>Curve" with one "Pt" per point; null for a curve of fewer than 2 points.
    std::unique_ptr<juce::XmlElement> writeTriggerRouteCurve (int routeIndex,
                                                              const std::vector<AutomationPoint>& curve);
    juce::String triggerRouteCurveTag (int routeIndex);
    // The "Pt" children as curve points, times in 0..1 and in time order.
    std::vector<AutomationPoint> readTriggerRouteCurve (const juce::XmlElement& curveElement);

    // "TriggerCues" with one "Cue" per cue; null when there are none.
    std::unique_ptr<juce::XmlElement> writeTriggerCues (const std::vector<TriggerCue>& cues);
    // Appends the "Cue" children while the list holds fewer than maxTriggerCues, with the reader's
    // defaults (colour index and name from the cue's position in the list).
    void readTriggerCues (const juce::XmlElement& section, std::vector<TriggerCue>& cues);

    // "SavedDesigns" with one "Design" per design; null when there are none.
    std::unique_ptr<juce::XmlElement> writeSavedDesigns (const std::vector<SavedDesign>& designs);
    std::vector<SavedDesign> readSavedDesigns (const juce::XmlElement& section);

    // "videoMarkers" with one "m" per marker; always an element.
    std::unique_ptr<juce::XmlElement> writeVideoMarkers (const std::vector<VideoMarker>& markers);
    std::vector<VideoMarker> readVideoMarkers (const juce::XmlElement& section);

    // "SavedExprGrads" with one "ExprGrad" per gradient; null when there are none.
    std::unique_ptr<juce::XmlElement> writeSavedExprGradients (const std::vector<SavedExprGradient>& gradients);
    std::vector<SavedExprGradient> readSavedExprGradients (const juce::XmlElement& section);

    // "CustomNoteSettings" with one "CNS" per note number 0..127 in ascending order; null when there are none.
    std::unique_ptr<juce::XmlElement> writeCustomNoteSettings (const std::map<int, CustomNoteRowSettings>& rows);
    // Entries for note numbers 0..127; a later entry for a note overwrites an earlier one.
    std::map<int, CustomNoteRowSettings> readCustomNoteSettings (const juce::XmlElement& section);
} // namespace quillotone
