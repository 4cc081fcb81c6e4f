#include "pianoroll/dialogs/MidiTriggerDialog.h"

#include "ui/UiScale.h"

#include <algorithm>

namespace quillotone
{
    MidiTriggerDialog::MidiTriggerDialog()
    {
        const float s = currentUiScaleFactor();
        setSize (juce::roundToInt (492.0f * s), juce::roundToInt (374.0f * s));
        setWantsKeyboardFocus (true);
    }

    void MidiTriggerDialog::updateSize()
    {
        const float s = currentUiScaleFactor();
        // A row per cue under the header, the switches and the footer, never taller than 440.
        const float rows = (float) std::max<size_t> (1, cues.size()) * 62.0f;
        const float h = std::min (440.0f, rows + 74.0f + 32.0f + 24.0f + 36.0f + 12.0f);
        setSize (juce::roundToInt (492.0f * s), juce::roundToInt (h * s));
    }

    void MidiTriggerDialog::paint (juce::Graphics& g)
    {
        g.fillAll (juce::Colour (0xFF0A0E1Au));
        g.setColour (juce::Colour (0xFF475569u));
        g.drawRect (getLocalBounds(), 1);
        const float s = currentUiScaleFactor();
        g.setColour (juce::Colour (0xFFCBD5E1u));
        g.setFont (juce::Font (14.0f * s));
        auto area = getLocalBounds().reduced (juce::roundToInt (12.0f * s));
        g.drawText ("MIDI TRIGGERS", area.removeFromTop (juce::roundToInt (24.0f * s)), juce::Justification::centredLeft, true);
        g.setFont (juce::Font (12.0f * s));
        for (size_t i = 0; i < cues.size() && !area.isEmpty(); ++i)
        {
            const auto& cue = cues[i];
            const auto row = area.removeFromTop (juce::roundToInt (22.0f * s));
            g.setColour ((int) i == selected ? juce::Colour (0xFFFBBF24u) : juce::Colour (0xFF94A3B8u));
            g.drawText (cue.name + "  " + juce::MidiMessage::getMidiNoteName (cue.note, true, true, 4), row,
                        juce::Justification::centredLeft, true);
        }
    }

    bool MidiTriggerDialog::keyPressed (const juce::KeyPress& key)
    {
        const auto mods = key.getModifiers();
        if (key.getKeyCode() == juce::KeyPress::escapeKey && !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown())
        {
            if (onClose)
                onClose();
            return true; // taken even without a listener
        }
        return false;
    }

    void MidiTriggerDialog::cuesChanged()
    {
        repaint();
        if (onChanged)
            onChanged();
    }
} // namespace quillotone
