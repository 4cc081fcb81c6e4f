/*
 * Paints the brush stroke in progress from the samples held in the mouse state, and changes none
 * of that state. The samples become one path in view coordinates, stroked twice, and the last
 * sample then places the dot and supplies the pitch that pitchLabel turns into text.
 */
#include "pianoroll/paint/BrushPreview.h"

#include "pianoroll/mouse/RollMouse.h"
#include "ui/StyleFonts.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
    namespace brushpreview
    {
        juce::String pitchLabel (const PitchSpelling& spelling, double pitch)
        {
            // The clamp keeps the name within notes 0 to 127, and the cents are measured from the
            // clamped note: 72.3 gives note 72 and +30, while 128.2 gives note 127 and +120.
            const int note = std::clamp ((int) std::lround (pitch), 0, 127);
            auto text = formatNoteNameInKey (spelling, note, 0);
            const double cents = (pitch - note) * 100.0;
            // Half a cent is where lround stops giving zero, so "+0" cannot appear. A negative
            // number brings its own minus sign, hence the bare space.
            if (std::abs (cents) >= 0.5)
                text << (cents > 0.0 ? " +" : " ") << juce::String ((int) std::lround (cents))
                     << juce::String (juce::CharPointer_UTF8 ("\xc2\xa2"));
            return text;
        }
    } // namespace brushpreview

    void drawBrushPreview (juce::Graphics& g, const RollFrame& f, HitZones&)
    {
        if (f.mouse == nullptr || !f.mouse->gestures.brushActive)
            return;
        const auto& samples = f.mouse->gestures.brushPoints;
        if (samples.size() < 2)
            return;

        // pitchToY gives the top of a row, so half a row moves the line to its middle.
        const float halfRow = f.view.getRowHeight() * 0.5f;
        const auto at = [&] (const BrushSample& s) { return juce::Point<float> (f.view.beatToX (s.beat), f.view.pitchToY (s.pitch) + halfRow); };
        juce::Path line;
        line.startNewSubPath (at (samples.front()));
        for (size_t i = 1; i < samples.size(); ++i)
            line.lineTo (at (samples[i]));

        const auto a = f.view.getNoteArea();
        const juce::Colour accent (f.colours.accent);
        g.saveState();
        // The grid's band across: the piano keys and the lanes stay clear.
        g.reduceClipRegion (juce::Rectangle<float> (a[0], 0.0f, a[2], (float) f.view.height).toNearestIntEdges());
        const juce::PathStrokeType::JointStyle joint = juce::PathStrokeType::curved;
        // The wide faint stroke goes first so that the narrow, stronger one lies on top of its
        // glow.
        g.setColour (accent.withAlpha ((juce::uint8) 0x40));
        g.strokePath (line, juce::PathStrokeType (6.0f, joint, juce::PathStrokeType::rounded));
        g.setColour (accent.withAlpha ((juce::uint8) 0xD9));
        g.strokePath (line, juce::PathStrokeType (2.5f, joint, juce::PathStrokeType::rounded));

        const auto tip = at (samples.back());
        g.setColour (accent);
        g.fillEllipse (juce::Rectangle<float> (10.0f, 10.0f).withCentre (tip));

        const auto label = brushpreview::pitchLabel (f.state.naming.cached, samples.back().pitch);
        const auto font = juraSemiBoldFont (12.0f);
        const float width = (float) font.getStringWidth (label) + 14.0f;
        // The box starts 14 pixels right of the tip and its bottom edge is level with it, which
        // leaves the dot uncovered.
        const juce::Rectangle<float> box (tip.x + 14.0f, tip.y - 10.0f - 10.0f, width, 20.0f);
        g.setColour (juce::Colour (0xDD0A0F1Au));
        g.fillRoundedRectangle (box, 5.0f);
        g.setColour (accent.withAlpha ((juce::uint8) 0x80));
        g.drawRoundedRectangle (box, 5.0f, 1.0f);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xF2));
        g.setFont (font);
        g.drawText (label, box, juce::Justification::centred, false);
        g.restoreState();
    }
} // namespace quillotone
