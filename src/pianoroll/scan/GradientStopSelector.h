#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>

class ScanLayerList;

namespace quillotone
{
    // The colour chooser for one stop of a scan layer's gradient: a colour selector with the colour
    // on top, its sliders and its colour space, that reports each change of colour. Shown in a
    // call-out; message thread.
    class GradientStopSelector : public juce::ColourSelector, private juce::ChangeListener
    {
    public:
        explicit GradientStopSelector (juce::Colour initial);
        ~GradientStopSelector() override;

        std::function<void (juce::Colour)> onColourChanged;

    private:
        void changeListenerCallback (juce::ChangeBroadcaster*) override;
    };

    // What one change of the chooser does: the colour, opaque, goes into the stop of the layer found
    // by id now (a layer removed meanwhile: nothing), into the stop the request names among the
    // stops it has now, and the layer's colour map follows while its custom gradient is on. True
    // when a stop changed.
    bool applyGradientStopColour (ScanLayerList* layers, int layerId, int stopIndex, juce::Colour colour);
    // The stop a request names: 0 for a negative index, else the index held to the last stop.
    int gradientStopFor (int requested, int stopCount) noexcept;
} // namespace quillotone
