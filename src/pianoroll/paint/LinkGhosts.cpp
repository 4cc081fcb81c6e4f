/*
 * Paints the notes of linked instances as faint ghosts behind a piano roll's view, and the small
 * card that follows the pointer while linked notes are dragged. Ghost data is gathered first into
 * groups, each with a colour and a shared list of notes, and then painted from those groups.
 * Gathering needs a processor, while painting needs just a view, a thickness and the groups. The
 * drag card takes its notes from the mouse gestures and its position and colour from the link
 * panel's state.
 */
#include "pianoroll/paint/LinkGhosts.h"

#include "model/CurveEvaluation.h"
#include "pianoroll/mouse/RollMouse.h"
#include "pianoroll/paint/LinkPanel.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "ui/StyleFonts.h"

#include <algorithm>
#include <cmath>

namespace quillotone::linkghosts
{
    namespace
    {
        // One ghost: a rounded bar for a flat note, a band along the curve for a bent one.
        void paintGhost (juce::Graphics& g, const RollView& view, const NoteData& n, juce::Colour colour,
                         juce::Rectangle<float> noteArea, const juce::PathStrokeType& bandStroke)
        {
            const float ppb = view.getPixelsPerBeat();
            const float rowH = view.getRowHeight();
            const float x = view.beatToX (n.startBeat);
            const float w = (float) n.lengthBeats * ppb;
            const float rowTop = view.noteNumberToY (n.noteNumber);
            if (n.pitchPoints.empty())
            {
                // Only flat notes are culled by row: a bent note's curve may reach into view
                // although its own row lies outside.
                if (rowTop + rowH < noteArea.getY() || rowTop > noteArea.getBottom())
                    return;
                const juce::Rectangle<float> r (x, rowTop + 1.0f, w, rowH - 2.0f);
                // The cast picks the 0 to 255 overload of withAlpha; a plain int would be
                // ambiguous with the 0 to 1 float one.
                g.setColour (colour.withAlpha ((juce::uint8) 46));
                g.fillRoundedRectangle (r, 2.0f);
                g.setColour (colour.withAlpha ((juce::uint8) 89));
                g.drawRoundedRectangle (r, 2.0f, 0.8f);
                return;
            }

            // The path starts where the curve does: at its first point's time.
            const double t0 = std::clamp (n.pitchPoints.front().time, 0.0, 1.0);
            // With x 100, w 80 and a first point at 0.25, left is 121 and right 179, an inset of
            // one pixel at each end.
            const float left = x + (float) t0 * w + 1.0f, right = x + w - 1.0f;
            const float remaining = right - left;
            // A first point at time 1 gives a remaining width of -2, so such a note draws nothing.
            if (remaining < 1.0f)
                return;
            // About one segment per 6 pixels, but at least 12: 58 pixels would give 9 and get 12,
            // 120 pixels get 20.
            const int segments = std::max (12, (int) std::floor (remaining / 6.0f));
            const float centre = rowTop + rowH * 0.5f;
            juce::Path path;
            for (int i = 0; i <= segments; ++i)
            {
                const float px = left + remaining * (float) i / (float) segments;
                // Time is a fraction of the whole note, not of the drawn part, so it is measured
                // from x rather than from left.
                const double t = w > 0.0f ? (double) ((px - x) / w) : 0.0;
                const float py = centre + view.pitchSpanToPixels ((double) n.noteNumber, evaluatePitchPoints (n.pitchPoints, t));
                if (i == 0)
                    path.startNewSubPath (px, py);
                else
                    path.lineTo (px, py);
            }
            // The band's outline is built once and filled twice, first as an offset shadow and
            // then in the group's colour over it.
            juce::Path widened;
            bandStroke.createStrokedPath (widened, path);
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 20));
            g.fillPath (widened, juce::AffineTransform::translation (1.0f, 1.5f));
            g.setColour (colour.withAlpha ((juce::uint8) 56));
            g.fillPath (widened);
            g.setColour (colour.withAlpha ((juce::uint8) 31));
            g.strokePath (path, juce::PathStrokeType (1.0f));
        }
    } // namespace

    std::vector<GhostGroup> collectGhosts (RollPanels::LinkPanelState& link, QuillotoneAudioProcessor* p)
    {
        std::vector<GhostGroup> groups;
        if (p == nullptr)
            return groups;
        // Comes before both reads of link.hidden below, so that they work from the refreshed
        // state.
        linkpanel::refreshLinkVisibility (link, p);
        auto& registry = InstanceRegistry::get();
        const auto self = linkpanel::keyOf (p);
        for (auto& shared : registry.shareInstanceNotes (self, link.hidden))
            groups.push_back ({shared.key, *shared.name, shared.colour, std::move (shared.notes)});

        auto& links = p->getLinks();
        // An absent source and a source of 0 count alike here: neither adds the instance's own
        // saved notes.
        if (links.getNotesSource().value_or (0) != 0 && link.hidden.count (self) == 0)
            if (auto own = links.savedOwnNotes(); own.has_value() && !own->empty())
            {
                const auto colour = linkpanel::desaturated (juce::Colour (registry.getInstanceColour (self).value_or (0xFF78909C)));
                // Added last, so these notes are painted over the other groups. The list is moved
                // into the shared pointer rather than copied.
                groups.push_back ({0, "Original", colour.getARGB(), std::make_shared<const std::vector<NoteData>> (std::move (*own))});
            }
        return groups;
    }

    void paintGhosts (juce::Graphics& g, const RollView& view, float curveThickness, const std::vector<GhostGroup>& groups)
    {
        size_t count = 0;
        for (const auto& group : groups)
            count += group.notes != nullptr ? group.notes->size() : 0;
        // Leaves before any graphics state is saved when every group is empty or has no list.
        if (count == 0)
            return;
        const auto area = view.getNoteArea();
        const juce::Rectangle<float> noteArea (area[0], area[1], area[2], area[3]);
        juce::Graphics::ScopedSaveState keep (g);
        // The clip is rounded outwards to whole pixels, and the saved state restores the caller's
        // clip on return.
        g.reduceClipRegion (noteArea.getSmallestIntegerContainer());

        const double firstBeat = view.xToBeat (noteArea.getX()), lastBeat = view.xToBeat (noteArea.getRight());
        // A row height of 20 at thickness 0.2 gives a band of 4 pixels; a row height of 5 would
        // give 1 and is raised to 1.5.
        const float band = std::max (1.5f, view.getRowHeight() * curveThickness);
        const juce::PathStrokeType bandStroke (band, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

        for (const auto& group : groups)
        {
            if (group.notes == nullptr)
                continue;
            const juce::Colour colour (group.colour);
            for (const auto& n : *group.notes)
                if (n.endBeat() >= firstBeat && n.startBeat <= lastBeat)
                    paintGhost (g, view, n, colour, noteArea, bandStroke);
        }
    }

    bool mayDrawGhosts (const RollFrame& f)
    {
        if (f.processor == nullptr || !f.isPlugin)
            return false;
        auto& links = f.processor->getLinks();
        // Broader than what gets painted: a source of 0 passes here, and another instance may be
        // hidden or have no notes, so true does not promise a ghost.
        return InstanceRegistry::get().countOtherInstances (links.getKey()) > 0 || links.getNotesSource().has_value();
    }

    void drawLinkedGhostNotes (juce::Graphics& g, const RollFrame& f, HitZones&)
    {
        if (f.processor == nullptr || f.panels == nullptr || !f.isPlugin)
            return;
        // Copies taken under the registry's mutex, drawn after it is released.
        const auto ghosts = collectGhosts (f.panels->link, f.processor);
        paintGhosts (g, f.view, f.state.defaultLineWidthFraction, ghosts);
    }

    juce::Rectangle<float> dragCardBounds (juce::Point<float> m) noexcept
    {
        // A pointer at (200, 100) gives a card from (212, 70) to (312, 130), right of the pointer
        // and centred on its height.
        return {m.x + 12.0f, m.y - 30.0f, 100.0f, 60.0f};
    }

    void drawLinkDragPreview (juce::Graphics& g, const RollFrame& f, HitZones&)
    {
        if (f.panels == nullptr || f.mouse == nullptr)
            return;
        const auto& notes = f.mouse->gestures.linkCarriedNotes;
        if (notes.empty())
            return;
        const auto& link = f.panels->link;
        const juce::Colour colour (link.dragColour);
        const auto card = dragCardBounds (link.dragPosition);
        g.setColour (juce::Colour (0xDD0F172Au));
        g.fillRoundedRectangle (card, 6.0f);
        g.setColour (colour.withAlpha ((juce::uint8) 153));
        g.drawRoundedRectangle (card, 6.0f, 1.5f);
        // The miniature ends 42 pixels below the card's top, which leaves the label its strip from
        // 46 to 58.
        linkpanel::drawMiniature (g, {card.getX() + 4.0f, card.getY() + 4.0f, 92.0f, 38.0f}, notes, colour.withAlpha ((juce::uint8) 191),
                                  1.5f, 0.5f, 1.0f);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 230));
        g.setFont (juraSemiBoldFont (9.0f));
        g.drawText ("+ MERGE " + juce::String ((int) notes.size()) + " notes", juce::Rectangle<float> (card.getX(), card.getY() + 46.0f, 100.0f, 12.0f),
                    juce::Justification::centred, false);
    }
} // namespace quillotone::linkghosts
