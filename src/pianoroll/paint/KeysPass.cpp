#include "pianoroll/paint/NoteRender.h"
#include "pianoroll/paint/RollColours.h"
#include "pianoroll/paint/RollPasses.h"
#include "pianoroll/paint/RollText.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{

void drawPianoKeys (juce::Graphics& g, const RollFrame& f, HitZones& zones)
{
    const auto& v = f.view;
    const auto area = v.getNoteArea();
    const float top = area[1], bottom = area[1] + area[3];
    const float w = (float) v.keyColumnWidth;
    if (w <= 0.0f || bottom <= top)
        return;

    const float rowH = v.getRowHeight();
    const juce::Colour white (0xFFE9EDF3u), black (0xFF262B36u), blackEdge (0xFF0A0C10u), edge (0x40000000u);

    g.saveState();
    g.reduceClipRegion (juce::Rectangle<float> (0.0f, top, w, bottom - top).toNearestInt());
    g.setColour (white);
    g.fillRect (juce::Rectangle<float> (0.0f, top, w, bottom - top));

    const int firstRow = std::max (0, (int) std::floor (v.scrollY) - 1);
    const int lastRow = std::min (v.getRowCount() - 1, (int) std::ceil (v.scrollY + v.getVisibleRows()) + 1);
    const float fontH = std::min (rowH - 1.0f, 11.0f);
    for (int k = firstRow; k <= lastRow; ++k)
    {
        const int note = v.rowToNoteNumber (k);
        const float y = v.noteNumberToY (note);
        const juce::Rectangle<float> key (0.0f, y, w, rowH);
        if (key.getBottom() < top || key.getY() > bottom)
            continue;
        const bool isBlack = RollView::isBlackKey (note);
        if (isBlack)
        {
            // The black key reaches 62 % across from the left; the white keys show beyond it.
            const auto body = key.withWidth (w * 0.62f);
            g.setColour (black);
            g.fillRect (body);
            g.setColour (blackEdge);
            g.drawRect (body, 1.0f);
            g.setColour (edge);
            g.fillRect (juce::Rectangle<float> (body.getRight(), key.getCentreY() - 0.5f, w - body.getRight(), 1.0f));
        }
        else if (note % 12 == 0 || note % 12 == 5)
        {
            // E|F and B|C meet without a black key between them: a full-width seam.
            g.setColour (edge);
            g.fillRect (key.withTop (key.getBottom() - 1.0f).withHeight (1.0f));
        }
        if (note % 12 == 0 && fontH >= 6.0f)
        {
            g.setColour (juce::Colour (0xFF3B4354u));
            g.setFont (rollLabelFont (fontH));
            g.drawText (rollNoteName (note), key.reduced (3.0f, 0.0f), juce::Justification::centredRight, false);
        }
        zones.add (key.getIntersection ({ 0.0f, top, w, bottom - top }), HitRegion::pianoKey, note);
    }
    g.setColour (juce::Colour (0xFF0A0C10u));
    g.fillRect (juce::Rectangle<float> (w - 1.0f, top, 1.0f, bottom - top));
    g.restoreState();

    // The grab band at the column's right edge.
    zones.add ({ w - 6.0f, top, 6.0f, bottom - top }, HitRegion::keyResizeEdge);
}

} // namespace quillotone
