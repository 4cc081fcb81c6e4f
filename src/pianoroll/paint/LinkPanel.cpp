/*
 * Keeps the set of hidden instances in step with the registry and paints the panel from copies of
 * the registry's data. A paint empties the recorded rectangles, refreshes the hidden set, fetches
 * the instance list, and then draws the own card, one row per other instance and the fading
 * warning, storing the press rectangles as it goes. link.hidden is a working copy: refreshing
 * replaces it from the registry and saving writes it back, so a change has to be saved before the
 * next refresh that replaces it. The row area functions and the painting derive their positions
 * from the same offset and pitch and must change together.
 */
#include "pianoroll/paint/LinkPanel.h"

#include "model/CurveEvaluation.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "ui/StyleFonts.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace quillotone::linkpanel
{
    namespace
    {
        InstanceRegistry& registry() { return InstanceRegistry::get(); }

        // The literals read as 0xAARRGGBB with the opacity in the top byte, so 0x12FFFFFF is white
        // at 18 of 255.
        juce::Colour argb (std::uint32_t c) { return juce::Colour (c); }

        void drawLabel (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Colour colour,
                        juce::Rectangle<float> area, juce::Justification just)
        {
            drawTextWithMarks (g, text, font, colour, area, just);
        }

        // A 2-unit stroke with round ends on the icon grid.
        void strokeIconLine (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, float unit)
        {
            juce::Path p;
            p.startNewSubPath (a);
            p.lineTo (b);
            g.strokePath (p, juce::PathStrokeType (2.0f * unit, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }

        // The colour counts only while the button is active; an inactive one is drawn in faint
        // white whatever is passed. The uint8 casts pick the 0 to 255 overload of withAlpha, since
        // a plain int would be ambiguous between it and the 0 to 1 float overload.
        void drawButton (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& label, bool active, juce::Colour colour)
        {
            g.setColour (active ? colour.withAlpha (0.25f) : juce::Colours::white.withAlpha ((juce::uint8) 0x15));
            g.fillRoundedRectangle (r, 3.0f);
            g.setColour (active ? colour.withAlpha (0.5f) : juce::Colours::white.withAlpha ((juce::uint8) 0x18));
            g.drawRoundedRectangle (r, 3.0f, 0.5f);
            drawLabel (g, label, juraSemiBoldFont (9.0f), active ? juce::Colours::white : argb (0xFFB0BEC5), r,
                       juce::Justification::centred);
        }

        juce::String countText (int n) { return juce::String (n) + " notes"; }
    } // namespace

    float panelHeight (int others) noexcept
    {
        // With two others the height is 96 + 120 = 216: the second card starts at 140, is 56 tall
        // and ends at 196, which leaves 20 below it.
        return others <= 0 ? 136.0f : 96.0f + rowPitch * (float) others;
    }

    juce::Rectangle<float> placePanel (const RollView& view, float ui, juce::Point<float> offset, int others)
    {
        const float W = (float) view.width, H = (float) view.height;
        const float h = panelHeight (others);
        const float top = view.getNoteArea()[1];
        // Rounding the scaled strip up keeps the panel clear of it when the scale gives a
        // fractional width.
        const float gridRight = W - std::ceil (52.0f * ui);

        // For a 1000 wide roll at scale 1, the resting position is 1000 - 300 - 16 - 52 = 632 and
        // the limit is 948 - 300 = 648, so an offset of 50 asks for 682 and gets 648.
        const float desiredX = W - panelWidth - 16.0f - 52.0f * ui + offset.x;
        // In a roll narrower than the panel the limit becomes 0, so the left edge stays visible
        // and the right side is what runs out.
        const float x = desiredX < 0.0f ? 0.0f : std::min (desiredX, std::max (0.0f, gridRight - panelWidth));
        const float desiredY = top + 8.0f + offset.y;
        // The top edge wins over the bottom one. With a grid top of 30, a roll height of 200 and a
        // panel height of 216, the limit is max(30, -16) = 30, so the panel starts at 30 and
        // overflows below.
        const float y = top > desiredY ? top : std::min (desiredY, std::max (top, H - h));
        return {x, y, panelWidth, h};
    }

    juce::Rectangle<float> rowLeftArea (juce::Rectangle<float> panel, int row) noexcept
    {
        // Row 0 is the first other instance, as the own card is not a row. The area is 34 tall and
        // so ends 2 above the EDIT and SYNTH buttons, which start 36 into the row; a taller one
        // would overlap them.
        const float ry = panel.getY() + firstRowOffset + rowPitch * (float) row;
        return {panel.getX() + 12.0f, ry, 194.0f, 34.0f};
    }

    juce::Rectangle<float> rowThumbnailArea (juce::Rectangle<float> panel, int row) noexcept
    {
        const float ry = panel.getY() + firstRowOffset + rowPitch * (float) row;
        return {panel.getX() + 208.0f, ry + 6.0f, 68.0f, 28.0f};
    }

    Key keyOf (const QuillotoneAudioProcessor* p) noexcept
    {
        // 0 stands for no instance throughout: drawLinkPanel also falls back to it when no other
        // instance is the source of the notes or the synth.
        return p != nullptr ? const_cast<QuillotoneAudioProcessor*> (p)->getLinks().getKey() : 0;
    }

    void refreshLinkVisibility (RollPanels::LinkPanelState& link, QuillotoneAudioProcessor* p)
    {
        if (p == nullptr)
            return;
        const Key self = keyOf (p);
        const int others = registry().countOtherInstances (self);
        // Painting calls this every time, so an unchanged count ends it before the registry is
        // asked for new instances. A negative known count never passes this test and therefore
        // forces a refresh.
        if (link.knownOtherCount >= 0 && link.knownOtherCount == others)
            return;
        link.knownOtherCount = others;
        // Taken under the registry's mutex; the roll's copy is written after it is released.
        auto hidden = registry().meetNewInstances (self);
        link.hidden = std::move (hidden);
    }

    void saveLinkVisibility (const RollPanels::LinkPanelState& link, QuillotoneAudioProcessor* p)
    {
        if (p != nullptr)
            registry().storeHiddenInstances (keyOf (p), link.hidden);
    }

    void toggleHidden (RollPanels::LinkPanelState& link, QuillotoneAudioProcessor* p, Key id)
    {
        // The refresh has to come before the flip, because it may replace the whole set and would
        // then discard a change not yet saved.
        refreshLinkVisibility (link, p);
        // erase returns how many entries it removed, so 0 means the instance was visible and must
        // now be added. The id may also be this instance's own key, which the eye on its own card
        // uses.
        if (!link.hidden.erase (id))
            link.hidden.insert (id);
        saveLinkVisibility (link, p);
        if (p != nullptr)
        {
            // The watch set is rebuilt from the hidden set as it stands after the flip and
            // published afterwards; in the other order the previous set would go out.
            linkwatch::refreshLinkWatchSet (link.watch, keyOf (p), link.hidden, registry());
            linkwatch::publishLinkWatchSet (link.watch, keyOf (p), registry());
        }
    }

    void showWarning (RollPanels::LinkPanelState& link, const juce::String& text)
    {
        // A new warning replaces the one on show and restarts the fade at full strength.
        link.warningText = text;
        link.warningFade = 1.0f;
    }

    bool fadeWarning (RollPanels::LinkPanelState& link) noexcept
    {
        if (link.warningFade <= 0.0f)
            return false;
        // From 1.0 the fade takes about 40 steps. The step that reaches zero still returns true,
        // so that one more repaint removes the line; the call after it returns false.
        link.warningFade -= 0.025f;
        if (link.warningFade <= 0.0f)
        {
            link.warningFade = 0.0f;
            link.warningText.clear();
        }
        return true;
    }

    juce::Colour desaturated (juce::Colour c) noexcept
    {
        return c.withSaturation (0.3f);
    }

    void drawEye (juce::Graphics& g, juce::Rectangle<float> box, bool open, juce::Colour colour)
    {
        // Only the width sets the unit, and the height is taken to be equal. In a box 16 wide a
        // unit is 2/3, so the 2-unit stroke is about 1.33 thick.
        const float u = box.getWidth() / 24.0f;
        auto at = [&] (float x, float y) { return juce::Point<float> (box.getX() + x * u, box.getY() + y * u); };
        g.setColour (colour);
        const juce::PathStrokeType stroke (2.0f * u, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        if (open)
        {
            // Four curves form the lids, and a circle of radius 3 around the centre (12, 12) forms
            // the pupil. The whole path is stroked and not filled, so the pupil appears as a ring.
            juce::Path p;
            p.startNewSubPath (at (2, 12));
            p.cubicTo (at (5, 5.5f), at (10, 4), at (12, 4));
            p.cubicTo (at (14, 4), at (19, 5.5f), at (22, 12));
            p.cubicTo (at (19, 18.5f), at (14, 20), at (12, 20));
            p.cubicTo (at (10, 20), at (5, 18.5f), at (2, 12));
            p.closeSubPath();
            p.addEllipse (box.getX() + 9.0f * u, box.getY() + 9.0f * u, 6.0f * u, 6.0f * u);
            g.strokePath (p, stroke);
            return;
        }
        // The closed eye is one drooping lid with four lashes, which are two pairs mirrored about
        // x = 12.
        juce::Path p;
        p.startNewSubPath (at (2, 8));
        p.cubicTo (at (5, 16), at (17, 16), at (22, 8));
        g.strokePath (p, stroke);
        strokeIconLine (g, at (20, 15), at (18.274f, 12.95f), u);
        strokeIconLine (g, at (4, 15), at (5.726f, 12.95f), u);
        strokeIconLine (g, at (15, 18), at (14.278f, 14.75f), u);
        strokeIconLine (g, at (9, 18), at (9.722f, 14.75f), u);
    }

    // Works in two passes: the first finds the time and pitch range of all the notes, the second
    // scales each note into the box by that range. The notes need not be sorted.
    void drawMiniature (juce::Graphics& g, juce::Rectangle<float> box, const std::vector<NoteData>& notes, juce::Colour colour,
                        float minStroke, float segmentsPerPixel, float barCorner)
    {
        if (notes.empty())
            return;
        double first = notes.front().startBeat, last = notes.front().endBeat();
        // The range starts inside out, so the first note sets both ends.
        double lowest = 127.0, highest = 0.0;
        for (const auto& n : notes)
        {
            first = std::min (first, n.startBeat);
            last = std::max (last, n.endBeat());
            lowest = std::min (lowest, (double) n.noteNumber);
            highest = std::max (highest, (double) n.noteNumber);
            for (const auto& pt : n.pitchPoints)
            {
                // Point values are offsets in semitones from the note's own number: note 60 with a
                // point at +2 stretches the range to 62.
                lowest = std::min (lowest, n.noteNumber + pt.value);
                highest = std::max (highest, n.noteNumber + pt.value);
            }
        }
        const double span = last - first;
        // Notes without any length that share one start give a span of 0, which would be the
        // divisor in xScale. Written this way round, the test also stops on NaN.
        if (!(span > 0.0))
            return;
        const float xScale = (float) (box.getWidth() / span);
        // The added 1 counts both the lowest and the highest row. Notes 60 to 64 in a box 28 high
        // give 5 rows of 5.6 each.
        const float rowH = box.getHeight() / (float) std::max (1.0, highest - lowest + 1.0);
        g.setColour (colour);
        for (const auto& n : notes)
        {
            const float x = box.getX() + (float) (n.startBeat - first) * xScale;
            const float w = std::max (1.0f, (float) n.lengthBeats * xScale);
            if (n.pitchPoints.empty())
            {
                // A bar fills 80% of its row and is centred in it: 4.48 of 5.6, with 0.56 free
                // above and below. When many rows make them thinner than 1.25, the minimum of 1
                // keeps the bar visible.
                const float h = std::max (1.0f, 0.8f * rowH);
                const float rowTop = box.getBottom() - (float) (n.noteNumber - lowest + 1.0) * rowH;
                g.fillRoundedRectangle (x, rowTop + (rowH - h) * 0.5f, w, h, barCorner);
                continue;
            }
            // At 0.5 segments per pixel a note 68 wide gets 34 segments, while one 10 wide would
            // get 5 and is raised to 8 so that its bend still looks curved.
            const int segments = std::max (8, (int) std::floor (w * segmentsPerPixel));
            juce::Path path;
            for (int i = 0; i <= segments; ++i)
            {
                const double t = (double) i / segments;
                // The curve is evaluated at the position within the note, from 0 at its start to 1
                // at its end. The 0.5 puts an unbent stretch in the middle of its row, level with
                // the bars of flat notes.
                const double value = n.noteNumber - lowest + 0.5 + evaluatePitchPoints (n.pitchPoints, t);
                const juce::Point<float> pt (x + (float) t * w, box.getBottom() - (float) value * rowH);
                if (i == 0)
                    path.startNewSubPath (pt);
                else
                    path.lineTo (pt);
            }
            g.strokePath (path, juce::PathStrokeType (std::max (minStroke, 0.5f * rowH), juce::PathStrokeType::curved,
                                                      juce::PathStrokeType::rounded));
        }
    }

    void drawLinkPanel (juce::Graphics& g, const RollFrame& f, HitZones&)
    {
        auto& link = f.panels->link;
        // Cleared before the first return, so that a paint which draws nothing leaves no press
        // areas from the previous one.
        link.clearRects();
        auto* p = f.processor;
        if (p == nullptr)
            return;
        refreshLinkVisibility (link, p);

        const Key self = keyOf (p);
        const auto list = registry().listInstances (self);
        std::vector<InstanceRegistry::InstanceInfo> others;
        // Points into list, which therefore has to stay alive and unchanged until the painting
        // ends; the other instances are copied out. It stays null if the registry does not list
        // this instance, hence the fallback name, colour and count below.
        const InstanceRegistry::InstanceInfo* mine = nullptr;
        for (const auto& info : list)
            if (info.isSelf)
                mine = &info;
            else
                others.push_back (info);

        const auto editing = p->getLinks().getNotesSource().value_or (0);
        const auto synthSource = p->getLinks().getSynthSource().value_or (0);
        const juce::Colour accent (f.colours.accent);
        const juce::Colour ownColour = argb (mine != nullptr ? mine->colour : 0xFF78909C);

        const auto panel = placePanel (f.view, f.uiScale, link.offset, (int) others.size());
        link.bounds = panel;
        const float x = panel.getX(), y = panel.getY();

        // Frame and header.
        g.setGradientFill (juce::ColourGradient (argb (0xF2141418), 0.0f, y, argb (0xF20A0A0E), 0.0f, panel.getBottom(), false));
        g.fillRoundedRectangle (panel, 4.0f);
        g.setColour (argb (0xFF334155));
        g.drawRoundedRectangle (panel.reduced (0.5f), 4.0f, 1.0f);
        g.setColour (argb (0x12FFFFFF));
        g.fillRect (x + 4.0f, y, 292.0f, 1.0f);
        drawLabel (g, "Quillotone Link", juraSemiBoldFont (15.0f), juce::Colours::white, {x + 16.0f, y + 12.0f, 230.0f, 22.0f},
                   juce::Justification::centredLeft);
        link.close = {x + 262.0f, y + 12.0f, 24.0f, 22.0f};
        drawLabel (g, juce::String::charToString ((juce::juce_wchar) 0x2715), juraSemiBoldFont (14.0f), argb (0xFF64748B), link.close,
                   juce::Justification::centred);

        // The YOU card.
        const float cx = x + 10.0f, cy = y + 44.0f;
        link.selfCard = {cx, cy, 280.0f, 32.0f};
        g.setColour (accent.withAlpha (0.08f));
        g.fillRoundedRectangle (link.selfCard, 4.0f);
        g.setColour (accent.withAlpha (editing != 0 ? 0.2f : 0.7f));
        g.drawRoundedRectangle (link.selfCard, 4.0f, editing != 0 ? 0.5f : 1.5f);
        const bool full = !others.empty();
        // The own eye matters only while another instance is edited, since only then are the own
        // notes drawn as ghosts.
        const bool eyeShown = full && editing != 0;
        if (eyeShown)
        {
            const bool hidden = link.hidden.count (self) != 0;
            drawEye (g, {cx + 6.0f, cy + 4.0f, 14.0f, 14.0f}, !hidden, hidden ? argb (0xFF475569) : ownColour);
            // The press area is 18 wide around a drawn eye of 14, and it is recorded only when the
            // eye is shown.
            link.selfEye = {cx + 6.0f, cy + 4.0f, 18.0f, 18.0f};
        }
        const float dx = eyeShown ? cx + 28.0f : cx + 10.0f;
        g.setColour (ownColour);
        g.fillEllipse (dx, cy + 12.0f, 8.0f, 8.0f);
        const juce::String name = mine != nullptr ? mine->name : juce::String ("Quillotone");
        const auto nameFont = juraSemiBoldFont (12.0f);
        drawLabel (g, name, nameFont, juce::Colours::white, {dx + 14.0f, cy + 4.0f, 200.0f, 16.0f}, juce::Justification::centredLeft);
        // The badge follows the measured name: a name 60 wide puts it at dx + 14 + 60 + 6 = dx +
        // 80.
        const juce::Rectangle<float> badge (dx + 14.0f + textWidthWithMarks (name, nameFont) + 6.0f, cy + 6.0f, 30.0f, 14.0f);
        g.setColour (accent.withAlpha (0.25f));
        g.fillRoundedRectangle (badge, 3.0f);
        drawLabel (g, "YOU", juraSemiBoldFont (8.0f), juce::Colours::white, badge, juce::Justification::centred);
        // The embedded faces have no pencil: it comes from the fallback face, as the other marks do.
        g.setColour (argb (0xFF64748B));
        g.setFont (fallbackMarkFont (juraMediumFont (11.0f)));
        g.drawText (juce::String::charToString ((juce::juce_wchar) 0x270E), juce::Rectangle<float> (cx + 256.0f, cy + 4.0f, 18.0f, 16.0f),
                    juce::Justification::centred, false);

        if (!full)
        {
            drawLabel (g, "No other instances open.", juraMediumFont (12.0f), argb (0xFF94A3B8), {x + 16.0f, y + 84.0f, 268.0f, 40.0f},
                       juce::Justification::centredLeft);
            return;
        }
        drawLabel (g, countText (mine != nullptr ? mine->cachedNoteCount : 0), juraMediumFont (9.0f), argb (0xFF94A3B8),
                   {cx + 210.0f, cy + 4.0f, 44.0f, 16.0f}, juce::Justification::centredRight);

        // Copies of every other instance's notes, for the thumbnails.
        std::map<Key, std::vector<NoteData>> notesByInstance;
        // One call fetches the notes of all the instances, which are then sorted by key. An
        // instance without notes gets no entry, so its thumbnail stays an empty frame.
        for (auto& ln : registry().getInstanceNotes (self, {}))
            notesByInstance[ln.key].push_back (std::move (ln.note));

        for (size_t i = 0; i < others.size(); ++i)
        {
            const auto& info = others[i];
            // The same formula as in rowLeftArea and rowThumbnailArea. Cards are 56 tall at a
            // pitch of 60, which leaves a gap of 4.
            const float ry = y + firstRowOffset + rowPitch * (float) i;
            const bool hidden = link.hidden.count (info.key) != 0;
            const juce::Colour colour = argb (info.colour);
            const juce::Rectangle<float> card (cx, ry, 280.0f, 56.0f);
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0A));
            g.fillRoundedRectangle (card, 4.0f);
            if (editing == info.key)
            {
                g.setColour (accent.withAlpha (0.7f));
                g.drawRoundedRectangle (card, 4.0f, 1.5f);
            }
            else
            {
                g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x08));
                g.drawRoundedRectangle (card, 4.0f, 0.5f);
            }
            drawEye (g, {cx + 6.0f, ry + 8.0f, 16.0f, 16.0f}, !hidden, hidden ? argb (0xFF475569) : colour);
            g.setColour (hidden ? colour.withMultipliedAlpha (0.3f) : colour);
            g.fillEllipse (cx + 32.0f, ry + 10.0f, 8.0f, 8.0f);
            drawLabel (g, info.name, juraSemiBoldFont (12.0f), hidden ? argb (0xFF64748B) : juce::Colours::white,
                       {cx + 46.0f, ry + 6.0f, 150.0f, 16.0f}, juce::Justification::centredLeft);
            drawLabel (g, countText (info.cachedNoteCount), juraMediumFont (10.0f), argb (0xFF94A3B8), {cx + 46.0f, ry + 22.0f, 80.0f, 12.0f},
                       juce::Justification::centredLeft);

            RollPanels::LinkRowButtons buttons;
            buttons.id = info.key;
            buttons.edit = {cx + 46.0f, ry + 36.0f, 52.0f, 18.0f};
            buttons.synth = {cx + 104.0f, ry + 36.0f, 58.0f, 18.0f};
            drawButton (g, buttons.edit, juce::String::charToString ((juce::juce_wchar) 0x266A) + " EDIT", editing == info.key, colour);
            drawButton (g, buttons.synth, juce::String::charToString ((juce::juce_wchar) 0x266B) + " SYNTH", synthSource == info.key, colour);
            // Rows are stored in the order they are drawn, so an index into link.rows is also the
            // row number the area functions expect.
            link.rows.push_back (buttons);

            const juce::Rectangle<float> thumb (cx + 200.0f, ry + 6.0f, 68.0f, 28.0f);
            g.setColour (argb (0xFF0A0A0E));
            g.fillRoundedRectangle (thumb, 3.0f);
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x10));
            g.drawRoundedRectangle (thumb, 3.0f, 0.5f);
            if (auto it = notesByInstance.find (info.key); it != notesByInstance.end())
            {
                // Thick strokes and their round ends can reach past the thumbnail, so they are
                // clipped to it. The saved state ends with this block; otherwise the clip would
                // cut off all later drawing.
                juce::Graphics::ScopedSaveState keep (g);
                g.reduceClipRegion (thumb.toNearestInt());
                drawMiniature (g, thumb, it->second, colour.withAlpha (hidden ? 0.25f : 0.7f), 1.2f, 0.5f, 1.0f);
            }
        }

        // The line hangs 4 below the panel and so lies outside link.bounds. Its opacities scale
        // with the fade: at 0.5 the background has an alpha of 112 instead of 224.
        if (link.warningFade > 0.0f && link.warningText.isNotEmpty())
        {
            const float fade = std::min (1.0f, link.warningFade);
            const juce::Rectangle<float> box (x + 12.0f, panel.getBottom() + 4.0f, 276.0f, 26.0f);
            g.setColour (juce::Colour ((juce::uint8) 24, (juce::uint8) 24, (juce::uint8) 24, (juce::uint8) std::min (255.0f, fade * 224.0f)));
            g.fillRoundedRectangle (box, 4.0f);
            g.setColour (argb (0xFFEF4444).withAlpha (fade * 0.5f));
            g.drawRoundedRectangle (box, 4.0f, 0.5f);
            drawLabel (g, juce::String::charToString ((juce::juce_wchar) 0x26A0) + " " + link.warningText, juraSemiBoldFont (10.0f),
                       argb (0xFFFCA5A5).withAlpha (fade), {x + 20.0f, box.getY(), 260.0f, 26.0f}, juce::Justification::centredLeft);
        }
    }
} // namespace quillotone::linkpanel
