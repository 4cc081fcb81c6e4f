#pragma once

// The colour picker of a CC automation lane: a colour selector whose every change goes at once to
// onPick. Opened from the lane's menu in a call-out box that owns it; there is no cancel.

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <memory>

class NoteSequence;
class PianoRollEditor;

namespace quillotone::expression
{
    class LaneColourPick final : public juce::ColourSelector, private juce::ChangeListener
    {
    public:
        LaneColourPick();
        ~LaneColourPick() override;

        // Every new colour, made opaque (the selector has no alpha slider).
        std::function<void (juce::Colour)> onPick;

    private:
        void changeListenerCallback (juce::ChangeBroadcaster*) override;
    };

    // Writes the colour into the lane under the note model's lock (which also publishes the lanes);
    // false when no lane has the id any more.
    bool setLaneColour (NoteSequence& sequence, int laneId, juce::Colour colour);

    // A 260 x 320 picker showing the lane's colour whose picks go to that lane of the roll's model
    // while the roll exists (null when the lane is gone).
    std::unique_ptr<LaneColourPick> makeLaneColourPick (PianoRollEditor& roll, int laneId);
    // Shows it in a call-out box over the anchor that owns it.
    void launchLaneColourPick (PianoRollEditor& roll, int laneId, juce::Rectangle<int> anchor);
} // namespace quillotone::expression
