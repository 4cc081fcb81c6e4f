/*
 * Lets the user recolour one stop of a scan layer's gradient from a call-out. The roll opens the
 * chooser with the stop's present colour; each change then runs through onColourChanged into
 * applyGradientStopColour, which writes the stop and refreshes the colour map. The call-out
 * outlives the call that opened it, so its callback keeps ids and a safe pointer and looks up the
 * layer anew each time.
 */
#include "pianoroll/scan/GradientStopSelector.h"

#include "extraction/ScanLayerList.h"
#include "pianoroll/PianoRollEditor.h"
#include "processor/QuillotoneAudioProcessor.h"

#include <algorithm>

namespace quillotone
{
    GradientStopSelector::GradientStopSelector (juce::Colour initial)
        : juce::ColourSelector (juce::ColourSelector::showColourAtTop | juce::ColourSelector::showSliders
                                    | juce::ColourSelector::showColourspace,
                                4, 4)
    {
        // Set silently and before the selector listens to itself, so opening the chooser does not
        // count as a change of colour.
        setCurrentColour (initial, juce::dontSendNotification);
        setSize (260, 300);
        addChangeListener (this);
    }

    GradientStopSelector::~GradientStopSelector() { removeChangeListener (this); }

    void GradientStopSelector::changeListenerCallback (juce::ChangeBroadcaster*)
    {
        if (onColourChanged)
            onColourChanged (getCurrentColour());
    }

    int gradientStopFor (int requested, int stopCount) noexcept
    {
        // With four stops, a request for 6 gives 3 and one for -2 gives 0. Without stops a request
        // of 0 or more would give -1, so both callers check for an empty list first.
        return requested < 0 ? 0 : std::min (requested, stopCount - 1);
    }

    bool applyGradientStopColour (ScanLayerList* layers, int layerId, int stopIndex, juce::Colour colour)
    {
        auto* layer = layers != nullptr ? layers->findLayer (layerId) : nullptr;
        if (layer == nullptr || layer->analyser == nullptr)
            return false;
        auto& analyser = *layer->analyser;
        if (analyser.gradientStops.empty())
            return false;
        // Chosen again at each change: the strip may have lost stops since the call-out opened.
        const int stop = gradientStopFor (stopIndex, (int) analyser.gradientStops.size());
        analyser.gradientStops[(size_t) stop].argb = colour.withAlpha ((juce::uint8) 255).getARGB();
        // The stop keeps its new colour even while the custom gradient is off; only the map is
        // left alone then.
        if (analyser.usesCustomGradient())
            analyser.rebuildGradientColourMap();
        return true;
    }
} // namespace quillotone

void PianoRollEditor::openGradientStopPicker (int layerId, int stopIndex)
{
    auto* layers = processor != nullptr ? &processor->scanLayers : nullptr;
    auto* layer = layers != nullptr ? layers->findLayer (layerId) : nullptr;
    if (layer == nullptr || layer->analyser == nullptr || layer->analyser->gradientStops.empty())
        return;
    const int stop = quillotone::gradientStopFor (stopIndex, (int) layer->analyser->gradientStops.size());
    auto selector = std::make_unique<quillotone::GradientStopSelector> (juce::Colour (layer->analyser->gradientStops[(size_t) stop].argb));
    juce::Component::SafePointer<PianoRollEditor> safe (this);
    // The requested index is captured, not the clamped one, so it can name its own stop again if
    // the list grows back.
    selector->onColourChanged = [safe, layerId, stopIndex] (juce::Colour colour)
    {
        // The layer is looked up at each change: one removed meanwhile takes nothing.
        if (safe == nullptr || safe->processor == nullptr)
            return;
        if (quillotone::applyGradientStopColour (&safe->processor->scanLayers, layerId, stopIndex, colour))
            safe->repaint();
    };
    // The call-out points at a one-pixel area under the mouse, in screen coordinates, which is
    // what a call-out without a parent expects. It takes over ownership of the selector.
    const auto mouse = juce::Desktop::getMousePosition();
    // No parent: on Linux the call-out is a desktop window of its own.
    juce::CallOutBox::launchAsynchronously (std::move (selector), {mouse.x, mouse.y, 1, 1}, nullptr);
}
