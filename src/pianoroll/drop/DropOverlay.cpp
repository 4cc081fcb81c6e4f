// What the roll shows while files are dragged over it: a light cyan wash of the note area with
// the dragged notes as a ghost where they would land, or, without notes to show, the hint of what
// else a drop does.
#include "pianoroll/PianoRollEditor.h"

namespace quillotone::drop
{
    void paintDropOverlay (juce::Graphics& g, PianoRollEditor& roll)
    {
        const auto& d = roll.getDrop();
        if (!d.dropDragActive)
            return;
        const auto& v = roll.getView();
        const auto a = v.getNoteArea();
        const juce::Rectangle<float> area (a[0], a[1], a[2], a[3]);
        const auto cyan = juce::Colour (0xFF22D3EEu);
        g.setColour (cyan.withAlpha (0.08f));
        g.fillRect (area);
        if (!d.dropPreviewVisible)
        {
            g.setColour (juce::Colours::white.withAlpha (0.85f));
            g.setFont (15.0f);
            g.drawText ("Drop audio to scan   |   images overlay", area.toNearestInt(), juce::Justification::centred, false);
            return;
        }
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (area.toNearestInt());
        const float ppb = v.getPixelsPerBeat(), rowH = v.getRowHeight();
        for (const auto& n : d.dropPreviewNotes)
        {
            const int note = juce::jlimit (0, 127, n.noteNumber + d.dropPreviewTranspose);
            const float x = v.beatToX (n.startBeat + d.dropPreviewBeat);
            const juce::Rectangle<float> r (x, v.noteNumberToY (note), juce::jmax (2.0f, (float) n.lengthBeats * ppb), rowH);
            if (!r.intersects (area))
                continue;
            g.setColour (cyan.withAlpha (0.35f));
            g.fillRoundedRectangle (r.reduced (0.5f), 2.0f);
            g.setColour (cyan.withAlpha (0.9f));
            g.drawRoundedRectangle (r.reduced (0.5f), 2.0f, 1.0f);
        }
    }
} // namespace quillotone::drop
