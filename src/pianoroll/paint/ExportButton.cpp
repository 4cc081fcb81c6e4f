/*
 * Draws the export button in three steps: the frame is reduced to plain inputs, these are turned
 * into a look with geometry and colours, and the look is painted. The middle step reads nothing
 * but its inputs. The rectangle that is painted is also the one stored in the panels, so the two
 * cannot differ within a frame.
 */
#include "pianoroll/paint/ExportButton.h"

#include "pianoroll/core/RollGeometry.h"
#include "settings/ThemeColours.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
    namespace
    {
        // Has to equal the value currentTool holds for the Perform tool, or the button stays
        // visible there.
        constexpr int performTool = 6;

        // Each colour channel scaled and truncated, alpha kept.
        juce::Colour scaled (juce::Colour c, float k)
        {
            auto ch = [k] (juce::uint8 v) { return (juce::uint8) std::clamp ((int) ((float) v * k), 0, 255); };
            return juce::Colour (ch (c.getRed()), ch (c.getGreen()), ch (c.getBlue()), c.getAlpha());
        }

        // Shrinks each channel's distance to 255, so black lifts too: with k = 0.89285713, 0
        // becomes 27 and 255 stays.
        juce::Colour brighter (juce::Colour c, float k)
        {
            auto ch = [k] (juce::uint8 v) { return (juce::uint8) std::clamp ((int) (255.0f - (255.0f - (float) v) * k), 0, 255); };
            return juce::Colour (ch (c.getRed()), ch (c.getGreen()), ch (c.getBlue()), c.getAlpha());
        }

        float perceivedBrightness (juce::Colour c)
        {
            const float r = c.getFloatRed(), g = c.getFloatGreen(), b = c.getFloatBlue();
            return std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
        }
    } // namespace

    ExportButtonLook exportButtonLook (const ExportButtonInputs& in)
    {
        ExportButtonLook look;
        // The default look has an empty rectangle, which paintExportButton takes as nothing to
        // draw.
        if (in.hidden)
            return look;
        const float s = in.uiScale;
        const float size = 24.0f * s;
        // At scale 1 with the note area ending at 800, the button spans 768 to 792, leaving an 8
        // px margin.
        look.rect = {in.noteAreaRight - size - 8.0f * s, in.quickBarTopY, size, size};
        look.cornerRadius = 4.0f * s;
        // paintExportButton divides this by 1.7 to get the scale back, so both factors must change
        // together.
        look.iconThickness = 1.7f * s;
        // With nothing to export, the muted look ignores armed and hovered.
        if (!in.renderable)
        {
            look.fill = juce::Colour (0xD9000000);
            look.outline = juce::Colour (0x30FFFFFF);
            look.icon = juce::Colour (0xFF64748B);
            return look;
        }
        const auto base = juce::Colour (in.playColour);
        // Armed wins over hovered. Outline and icon colours derive from the resulting fill, so
        // they follow the state; the default green 0xFF22C55E has brightness 0.65 and gets the
        // dark icon.
        look.fill = in.armed ? scaled (base, 0.86956525f) : in.hovered ? brighter (base, 0.89285713f) : base;
        look.outline = scaled (look.fill, 0.6896551f);
        look.icon = perceivedBrightness (look.fill) > 0.55f ? juce::Colour (0xFF05070A) : juce::Colours::white;
        return look;
    }

    // An empty list gives false, the same as one where every note is ghosted.
    bool hasRenderableNotes (const NoteSequence::NoteList& notes) noexcept
    {
        return std::any_of (notes.begin(), notes.end(), [] (const NoteData& n) { return !n.ghosted; });
    }

    // Reads through f.panels without a check, so the frame must carry panels.
    ExportButtonInputs exportButtonInputs (const RollFrame& f)
    {
        ExportButtonInputs in;
        const auto& p = *f.panels;
        in.hidden = p.helpOverlayOpen || p.shortcutsOpen || p.designModalOpen || p.preferencesOpen || p.cameraSettingsOpen
                    || p.shortcutEditorOpen || p.exportModalOpen || f.state.currentTool == performTool;
        in.renderable = hasRenderableNotes (f.model.localNotes);
        in.armed = p.exportButtonArmed;
        in.hovered = p.exportButtonHovered;
        const auto area = f.view.getNoteArea();
        in.noteAreaRight = area[0] + area[2];
        in.uiScale = f.uiScale;
        in.quickBarTopY = getQuickBarTopY (f.view, f.state, f.uiScale, f.isPlugin && f.hasProcessor);
        in.playColour = PianoColors::playColour();
        return in;
    }

    void paintExportButton (juce::Graphics& g, const ExportButtonLook& look)
    {
        const auto r = look.rect;
        if (r.isEmpty())
            return;
        g.setColour (look.fill);
        g.fillRoundedRectangle (r, look.cornerRadius);
        // A 1 px stroke is centred on its path, so the half pixel inset and the side shortened by
        // 1 keep the outline inside the fill.
        const float side = std::max (r.getWidth() - 1.0f, 0.0f);
        g.setColour (look.outline);
        g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, side, side, look.cornerRadius, 1.0f);

        // A download arrow onto a line.
        const float s = look.iconThickness / 1.7f;
        const float cx = r.getCentreX(), cy = r.getCentreY();
        juce::Path icon;
        // Shaft and arrowhead meet at 2 units below the centre, with the base line at 5.5.
        // Separate subpaths let one stroke draw all three.
        icon.startNewSubPath (cx, cy - 6.0f * s);
        icon.lineTo (cx, cy + 2.0f * s);
        icon.startNewSubPath (cx - 4.0f * s, cy - 2.0f * s);
        icon.lineTo (cx, cy + 2.0f * s);
        icon.lineTo (cx + 4.0f * s, cy - 2.0f * s);
        icon.startNewSubPath (cx - 6.0f * s, cy + 5.5f * s);
        icon.lineTo (cx + 6.0f * s, cy + 5.5f * s);
        g.setColour (look.icon);
        g.strokePath (icon, juce::PathStrokeType (look.iconThickness, juce::PathStrokeType::mitered, juce::PathStrokeType::square));
    }

    void drawExportButton (juce::Graphics& g, const RollFrame& f, HitZones&)
    {
        const auto look = exportButtonLook (exportButtonInputs (f));
        // Stored even when hidden, so the empty rectangle replaces the one from an earlier frame.
        f.panels->exportButton = look.rect;
        paintExportButton (g, look);
    }
} // namespace quillotone
