#include "pianoroll/PianoRollEditor.h"

#include "settings/ThemeColours.h"

PianoRollEditor::PianoRollEditor (NoteSequence& s, QuillotoneAudioProcessor* p) : sequence (s), processor (p)
{
    setOpaque (true);
    setWantsKeyboardFocus (true);
    resyncFromSequence();
}

PianoRollEditor::~PianoRollEditor() = default;

bool PianoRollEditor::resyncFromSequence()
{
    const auto version = sequence.getVersion();
    if (version == cachedVersion)
        return false;
    localNotes = sequence.getNotes();
    cachedVersion = version;
    return true;
}

void PianoRollEditor::paint (juce::Graphics& g)
{
    // The theme's background gradient, top to bottom.
    const auto stops = getThemeGradientStops (ThemeRegistry::instance().getCurrent());
    const auto area = getLocalBounds().toFloat();
    if (stops.size() < 2)
    {
        g.fillAll (juce::Colour (stops.empty() ? 0xFF01030Au : stops.front().colour));
        return;
    }
    juce::ColourGradient gradient (juce::Colour (stops.front().colour), 0.0f, area.getY(), juce::Colour (stops.back().colour),
                                   0.0f, area.getBottom(), false);
    for (size_t i = 1; i + 1 < stops.size(); ++i)
        gradient.addColour (juce::jlimit (0.0, 1.0, (double)stops[i].position), juce::Colour (stops[i].colour));
    g.setGradientFill (gradient);
    g.fillRect (area);
}
