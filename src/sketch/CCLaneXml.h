#pragma once

#include "model/CCAutomationLane.h"
#include "model/NoteData.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>
#include <vector>

// The "CCLane" element (one CCAutomationLane) and the two sections a note sequence is stored as:
// "Notes" and "CCLanes". They stand at the root of a sketch, inside every pattern and inside every
// stored state.
namespace quillotone
{
    // Host parameter slots a lane can drive (controller -1000 - i for slot i).
    inline constexpr int kLaneParameterSlots = 128;

    // True for the controller numbers lane playback gives a meaning: 0..127, -1 (pitch bend),
    // -2 (channel pressure) and -1000 - i for each host parameter slot i.
    bool ccLaneControllerHasMeaning (int controller) noexcept;

    std::unique_ptr<juce::XmlElement> ccLaneToXml (const CCAutomationLane& lane);
    // A controller without a meaning refuses the lane (empty result) rather than turning it into
    // another controller. Other values are brought into the lane's ranges (channel 0..16 with 0 for
    // every channel, values 0..1, times 0 or later) and points that arrive out of time order are
    // sorted, LFO anchors following them. The id is taken as it stands (1 when absent); the section
    // reader makes ids unique.
    std::optional<CCAutomationLane> ccLaneFromXml (const juce::XmlElement& element);

    // "Notes" with one "Note" per note, in order; written also when there are no notes.
    std::unique_ptr<juce::XmlElement> notesSectionToXml (const std::vector<NoteData>& notes);
    // Every child, whatever its tag, is read as a note.
    std::vector<NoteData> notesFromSection (const juce::XmlElement& notesSection);

    // "CCLanes" with one "CCLane" per lane, in order; null when there are no lanes.
    std::unique_ptr<juce::XmlElement> ccLanesSectionToXml (const std::vector<CCAutomationLane>& lanes);
    // Only "CCLane" children are read; refused lanes are left out. A lane without an id, with an id below 1 or with an id an
    // earlier lane already has gets a fresh id above every id of the section, so notes that name a
    // lane by id still find the lane they named.
    std::vector<CCAutomationLane> ccLanesFromSection (const juce::XmlElement& ccLanesSection);
} // namespace quillotone
