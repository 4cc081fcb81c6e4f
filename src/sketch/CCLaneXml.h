#pragma once

#include "model/CCAutomationLane.h"
#include "model/NoteData.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

// The "CCLane" element (one CCAutomationLane) and the two sections a note sequence is stored as:
// "Notes" and "CCLanes". They stand at the root of a sketch, inside every pattern and inside every
// stored state.
namespace quillotone
{
    std::unique_ptr<juce::XmlElement> ccLaneToXml (const CCAutomationLane& lane);
    // Values are brought into the lane's ranges (cc 0..127, channel 1..16, values 0..1, times 0 or
    // later) and points that arrive out of time order are sorted, LFO anchors following them. The id is
    // taken as it stands (1 when absent); the section reader makes ids unique.
    CCAutomationLane ccLaneFromXml (const juce::XmlElement& element);

    // "Notes" with one "Note" per note, in order; written also when there are no notes.
    std::unique_ptr<juce::XmlElement> notesSectionToXml (const std::vector<NoteData>& notes);
    // Every child, whatever its tag, is read as a note.
    std::vector<NoteData> notesFromSection (const juce::XmlElement& notesSection);

    // "CCLanes" with one "CCLane" per lane, in order; null when there are no lanes.
    std::unique_ptr<juce::XmlElement> ccLanesSectionToXml (const std::vector<CCAutomationLane>& lanes);
    // Only "CCLane" children are read. A lane without an id, with an id below 1 or with an id an
    // earlier lane already has gets a fresh id above every id of the section, so notes that name a
    // lane by id still find the lane they named.
    std::vector<CCAutomationLane> ccLanesFromSection (const juce::XmlElement& ccLanesSection);
} // namespace quillotone
