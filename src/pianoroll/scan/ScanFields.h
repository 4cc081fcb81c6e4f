#pragma once

// The typed values and picked colours of the scan panel: the short frequency text of the visible
// range, and the colour picker of one gradient stop of one layer, which writes each picked colour
// back into that stop while the roll and the layer exist. Message thread.

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>

class PianoRollEditor;

namespace quillotone::scan
{
    // 4.19k for 4186, 62.5, 80, 22.05k: thousands with two decimals and "k", else the short
    // general form (six significant digits, no trailing zeros).
    juce::String formatHzShort (double hz);
    // The short general form alone.
    juce::String formatGeneralNumber (double value);
    // "80-4.19k Hz" while 0 < min < max, else "Full".
    juce::String scanDisplayRangeText (double minHz, double maxHz);

    // Where a gradient stop's picked colour goes: the roll (weakly), the layer and the stop.
    struct LayerStopColourTarget
    {
        juce::Component::SafePointer<PianoRollEditor> roll;
        int layerId = -1;
        int stopIndex = 0;
    };
    // Writes the colour into the stop (the last one when the index is past the end, the first for a
    // negative one) and rebuilds the layer's table while its custom gradient is on; nothing when the
    // roll, its layers or the layer are gone.
    void setScanLayerPaletteColour (const LayerStopColourTarget& target, juce::Colour colour);

    // The gradient stop's colour picker: every change of the selector goes to onPick.
    class GradientStopSelector final : public juce::ColourSelector, private juce::ChangeListener
    {
    public:
        explicit GradientStopSelector (juce::Colour initial);
        ~GradientStopSelector() override;
        std::function<void (juce::Colour)> onPick;

    private:
        void changeListenerCallback (juce::ChangeBroadcaster*) override;
    };
} // namespace quillotone::scan
