/*
 * Opens a colour picker for one CC lane and writes what is picked into the roll's model as it
 * changes. The picker listens to its own change messages and forwards the current colour to
 * onPick, which makeLaneColourPick binds to setLaneColour. A successful write makes the roll
 * resync from the sequence, and the roll repaints either way. launchLaneColourPick hands the
 * finished picker to a call-out box.
 */
#include "pianoroll/expression/LaneColourPick.h"

#include "model/NoteSequence.h"
#include "pianoroll/PianoRollEditor.h"

namespace quillotone::expression
{
    LaneColourPick::LaneColourPick()
        : juce::ColourSelector (juce::ColourSelector::showColourAtTop | juce::ColourSelector::showSliders | juce::ColourSelector::showColourspace, 4, 7)
    {
        addChangeListener (this);
    }

    LaneColourPick::~LaneColourPick()
    {
        removeChangeListener (this);
        onPick = nullptr;
    }

    void LaneColourPick::changeListenerCallback (juce::ChangeBroadcaster*)
    {
        if (onPick)
            onPick (getCurrentColour().withAlpha ((juce::uint8)255));
    }

    bool setLaneColour (NoteSequence& sequence, int laneId, juce::Colour colour)
    {
        const auto argb = colour.withAlpha ((juce::uint8)255).getARGB();
        return sequence.editCCLane (laneId, [argb] (CCAutomationLane& lane) { lane.colour = argb; });
    }

    std::unique_ptr<LaneColourPick> makeLaneColourPick (PianoRollEditor& roll, int laneId)
    {
        // Returns before any component is built when the lane is gone, and launchLaneColourPick
        // then opens nothing.
        const auto lane = roll.getSequence().findCCLane (laneId);
        if (!lane)
            return nullptr;
        auto pick = std::make_unique<LaneColourPick>();
        pick->setSize (260, 320);
        // Set without a notification, so opening the picker does not write the lane's own colour
        // back.
        pick->setCurrentColour (juce::Colour (lane->colour), juce::dontSendNotification);
        // The callback can outlive the roll; a SafePointer turns null when its component is
        // deleted.
        juce::Component::SafePointer<PianoRollEditor> safe (&roll);
        pick->onPick = [safe, laneId] (juce::Colour c)
        {
            auto* r = safe.getComponent();
            if (r == nullptr)
                return;
            // The lane is looked up under the lock each time: one deleted meanwhile is not found.
            if (setLaneColour (r->getSequence(), laneId, c))
                r->resyncFromSequence();
            r->repaint();
        };
        return pick;
    }

    void launchLaneColourPick (PianoRollEditor& roll, int laneId, juce::Rectangle<int> anchor)
    {
        if (auto pick = makeLaneColourPick (roll, laneId))
            juce::CallOutBox::launchAsynchronously (std::move (pick), anchor, &roll);
    }
} // namespace quillotone::expression
