/*
 * Paints the notices and pointer aids that lie over the roll's notes. The painters and bounds
 * functions take plain values and work out geometry from the note area, while the pass functions
 * at the end pull those values out of the RollFrame and call them. Two rectangles travel back
 * through f.panels, the scan's cancel box and the keyboard warning's pill, and each is reset
 * whenever its notice is not painted, so the stored area follows what is on screen. The passes
 * that write them need a non-null f.panels.
 */
#include "pianoroll/paint/NotificationOverlays.h"

#include "extraction/ScanLayerList.h"
#include "extraction/SpectralAnalyzer.h"
#include "pianoroll/keys/RollKeys.h"
#include "pianoroll/paint/GamepadOverlay.h"
#include "pianoroll/mouse/RollMouse.h"
#include "pianoroll/mouse/RollPointer.h"
#include "pianoroll/paint/StatusToast.h"
#include "pianoroll/paint/TimelinePaint.h"
#include "pianoroll/settings/ShortcutOverlay.h"
#include "ui/StyleFonts.h"

#include <algorithm>
#include <cmath>

namespace quillotone::overlays
{
    // A negative width or height becomes 0 while the corner stays put, so {60, 40, -20, 300} gives
    // an empty area whose centre has x = 60. The cards can then still be centred without reversed
    // rectangles.
    juce::Rectangle<float> noteAreaOf (const RollView& v)
    {
        const auto a = v.getNoteArea();
        return { a[0], a[1], std::max (0.0f, a[2]), std::max (0.0f, a[3]) };
    }

    juce::Rectangle<float> paintScanProgressCard (juce::Graphics& g, juce::Point<float> centre, float progress, double nowMs)
    {
        // Clamped before use because the value sets both the printed percentage and the width of
        // the fill, which must not run past the 220 px track.
        progress = std::clamp (progress, 0.0f, 1.0f);
        const float x0 = centre.x - 110.0f, y0 = centre.y - 14.0f;
        const juce::Rectangle<float> card (x0 - 10.0f, y0 - 8.0f, 240.0f, 44.0f);
        g.setColour (juce::Colour (0xEE0A1520u));
        g.fillRoundedRectangle (card, 8.0f);
        g.setColour (juce::Colour (0x44FFFFFFu));
        g.drawRoundedRectangle (card, 8.0f, 1.0f);

        g.setFont (juraSemiBoldFont (10.0f));
        g.setColour (juce::Colour (0xFF7DD3FCu));
        // The cast truncates, so 0.999 still reads 99% and 100% appears only once progress reaches
        // 1.
        g.drawText ("Analyzing... " + juce::String ((int) (progress * 100.0f)) + "%", card.withHeight (16.0f),
                    juce::Justification::centred, false);

        const juce::Rectangle<float> track (x0, y0 + 2.0f, 220.0f, 24.0f);
        g.setColour (juce::Colour (0x33FFFFFFu));
        g.fillRoundedRectangle (track, 4.0f);
        const float filled = progress * 220.0f;
        // Very short fills are skipped: at 0.9% the bar would be 1.98 px wide, less than its own 4
        // px corner radius.
        if (filled > 2.0f)
        {
            g.setColour (juce::Colour (0xFF22D3EEu));
            g.fillRoundedRectangle (track.withWidth (filled), 4.0f);
            // The sine is mapped to 0..1 and scaled to an alpha of 0 to 0.3, with one cycle
            // lasting about 1.57 s. It covers the left half of the fill and the upper 12 px of the
            // track, so at 50% the highlight is 55 px wide.
            const float shimmer = (0.5f + 0.5f * (float) std::sin (nowMs * 0.004)) * 0.3f;
            g.setColour (juce::Colours::white.withAlpha (shimmer));
            g.fillRoundedRectangle (track.withWidth (filled * 0.5f).withHeight (12.0f), 4.0f);
        }

        // Past the track's end and a little beyond the card, where a thumb finds it.
        const juce::Rectangle<float> cancel (x0 + 234.0f, y0 + 6.0f, 16.0f, 16.0f);
        g.setColour (juce::Colour (0x66FFFFFFu));
        g.fillRoundedRectangle (cancel, 3.0f);
        g.setColour (juce::Colours::white);
        g.drawText ("X", cancel, juce::Justification::centred, false);
        return cancel;
    }

    void paintScanFailureCard (juce::Graphics& g, juce::Point<float> centre)
    {
        const juce::Rectangle<float> card (centre.x - 150.0f, centre.y - 20.0f, 300.0f, 40.0f);
        g.setColour (juce::Colour (0xEE1A0A0Au));
        g.fillRoundedRectangle (card, 8.0f);
        g.setColour (juce::Colour (0xAAEF4444u));
        g.drawRoundedRectangle (card, 8.0f, 1.0f);
        // Both text lines use this 22 px box. The second is the same box moved down by 18 px,
        // which ends exactly on the card's lower edge at 40 px.
        const auto upper = card.withHeight (22.0f);
        g.setFont (juraSemiBoldFont (9.0f));
        g.setColour (juce::Colour (0xFFFCA5A5u));
        g.drawText (juce::String::fromUTF8 ("Scan failed \xe2\x80\x94 not enough memory"), upper, juce::Justification::centred, false);
        g.setFont (juraMediumFont (7.5f));
        g.setColour (juce::Colour (0xAAEF4444u));
        g.drawText ("Try a larger FFT size or shorter audio file", upper.translated (0.0f, 18.0f), juce::Justification::centred, false);
    }

    void paintCrosshair (juce::Graphics& g, const RollView& v, juce::Point<float> p, bool cutTool)
    {
        const auto area = noteAreaOf (v);
        const float w = (float) v.width, h = (float) v.height;
        // The axes are tested separately, so a pointer above the note area but right of the keys
        // still gets its vertical line, and one over the keys beside the notes still gets its
        // horizontal line.
        const bool vertical = p.x >= (float) v.keyColumnWidth && p.x <= w;
        const bool horizontal = p.y >= (float) v.noteAreaTop && p.y <= h;
        // A 1 px line centred on a half pixel fills one pixel column or row instead of blurring
        // over two: x = 100.7 becomes 100.5 and covers 100 to 101.
        const float x = std::floor (p.x) + 0.5f, y = std::floor (p.y) + 0.5f;
        const juce::Line<float> down (x, area.getY(), x, h), across (area.getX(), y, area.getRight(), y);
        if (cutTool)
        {
            g.setColour (juce::Colour (0xFFFBBF24u));
            const float dashes[] = { 5.0f, 4.0f };
            if (vertical)
                g.drawDashedLine (down, dashes, 2, 1.0f);
            if (horizontal)
                g.drawDashedLine (across, dashes, 2, 1.0f);
            return;
        }
        g.setColour (juce::Colour (0xFF00E5FFu).withAlpha (0.7f));
        if (vertical)
            g.drawLine (down, 1.0f);
        if (horizontal)
            g.drawLine (across, 1.0f);
    }

    namespace
    {
        // A bar ending at the key column's edge, a dot 10 px left of it and a white ring around the dot.
        void keyMark (juce::Graphics& g, float edge, float y, juce::Colour bar, juce::Colour dot)
        {
            // The bar goes first so that the opaque dot and its ring cover it. It is 1.5 px thick,
            // hence the shift by 0.75 to centre it on y.
            g.setColour (bar);
            g.fillRect (juce::Rectangle<float> (edge - 26.0f, y - 0.75f, 26.0f, 1.5f));
            const auto disc = juce::Rectangle<float> (8.0f, 8.0f).withCentre ({ edge - 10.0f, y });
            g.setColour (dot);
            g.fillEllipse (disc);
            g.setColour (juce::Colours::white);
            g.drawEllipse (disc, 1.0f);
        }

        // pitchToY gives the top of a pitch's row, so half a row is added to reach the middle,
        // where the marks sit.
        float rowCentre (const RollView& v, double pitch) { return v.pitchToY (pitch) + v.getRowHeight() * 0.5f; }
    } // namespace

    // A mark counts as visible while its centre lies between the top of the note area and the
    // bottom of the view, both ends included. Marks outside are neither drawn nor counted.
    int paintKeyMarks (juce::Graphics& g, const RollView& v, const KeyMarks& m)
    {
        const float edge = (float) v.keyColumnWidth, top = (float) v.noteAreaTop, bottom = (float) v.height;
        int drawn = 0;
        if (m.voicePitch > 0.0f)
        {
            const float y = rowCentre (v, m.voicePitch);
            if (y >= top && y <= bottom)
            {
                // The grey dot depends on the voice's own mark being visible and is painted before
                // it, so the current mark stays on top when the two overlap. A move from 60.00 to
                // 60.02 shows no dot, while one to 60.05 does.
                if (m.previousVoicePitch > 0.0f && std::abs (m.previousVoicePitch - m.voicePitch) > 0.03f)
                {
                    g.setColour (juce::Colour (0xAA94A3B8u));
                    g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre ({ edge - 9.0f, rowCentre (v, m.previousVoicePitch) }));
                }
                keyMark (g, edge, y, juce::Colour (0x5522C55Eu), juce::Colour (0xFF22C55Eu));
                ++drawn;
            }
        }
        for (int slot = 0; slot < 16; ++slot)
        {
            // Bit n of the mask decides whether entry n of the pitches is read, so a mask of 5
            // draws slots 0 and 2. Pitches in slots whose bit is clear are ignored.
            if (((m.inputVoiceMask >> slot) & 1u) == 0)
                continue;
            const float y = rowCentre (v, m.inputVoicePitches[(size_t) slot]);
            if (y < top || y > bottom)
                continue;
            keyMark (g, edge, y, m.accent.withAlpha (0.33f), m.accent);
            ++drawn;
        }
        return drawn;
    }

    // The fonts have fixed sizes, so only the padding and the box grow with s. With s = 1 and a
    // widest text of 200 px the wish is max(248, 280) = 280 px; in an area 200 px wide the cap of
    // 184 px wins. The painter calls this too, which keeps the measured and the painted card
    // identical.
    juce::Rectangle<float> hostBypassCardBounds (juce::Rectangle<float> area, float s)
    {
        const float widest = std::max (juraSemiBoldFont (22.0f).getStringWidthFloat ("QUILLOTONE DISABLED"),
                                       juraMediumFont (11.0f).getStringWidthFloat ("Re-enable the plugin in your DAW to resume"));
        // Never narrower than 120 px, however narrow the roll.
        const float width = std::min (std::max (widest + 48.0f * s, 280.0f * s), std::max (120.0f, area.getWidth() - 16.0f * s));
        return juce::Rectangle<float> (width, 80.0f * s).withCentre (area.getCentre());
    }

    void paintHostBypassCard (juce::Graphics& g, juce::Rectangle<float> area, float s)
    {
        // The veil covers the whole note area and has to come before the card, or it would darken
        // the card as well.
        g.setColour (juce::Colour (0xCC0A0A14u));
        g.fillRect (area);
        const auto card = hostBypassCardBounds (area, s);
        g.setColour (juce::Colour (0xEE1A1A2Eu));
        g.fillRoundedRectangle (card, 12.0f * s);
        g.setColour (juce::Colour (0x66FF4444u));
        g.drawRoundedRectangle (card, 12.0f * s, 1.5f * s);
        g.setFont (juraSemiBoldFont (22.0f));
        g.setColour (juce::Colour (0xFFFF6666u));
        // The final true lets JUCE shorten the text with an ellipsis when a narrow roll has capped
        // the card's width.
        g.drawText ("QUILLOTONE DISABLED", juce::Rectangle<float> (card.getX(), card.getY() + 12.0f * s, card.getWidth(), 28.0f * s),
                    juce::Justification::centred, true);
        g.setFont (juraMediumFont (11.0f));
        g.setColour (juce::Colour (0xBB94A3B8u));
        g.drawText ("Re-enable the plugin in your DAW to resume",
                    juce::Rectangle<float> (card.getX(), card.getY() + 44.0f * s, card.getWidth(), 20.0f * s), juce::Justification::centred, true);
    }

    juce::Rectangle<float> keyboardWarningBounds (juce::Rectangle<float> area, float s)
    {
        const float text = textWidthWithMarks (juce::String::fromUTF8 (keyboardWarningText), juraSemiBoldFont (11.0f));
        const float width = std::min (std::max (text + 24.0f * s, 320.0f * s), std::max (120.0f, area.getWidth() - 16.0f * s));
        const float h = 26.0f * s;
        // Centred horizontally with its lower edge 32 px (times s) above the bottom of the area:
        // with s = 1 and a bottom at 600 the pill spans 542 to 568.
        return { area.getCentreX() - width * 0.5f, area.getBottom() - 32.0f * s - h, width, h };
    }

    void paintKeyboardWarning (juce::Graphics& g, juce::Rectangle<float> pill, float s)
    {
        g.setColour (juce::Colour (0xE00F172Au));
        g.fillRoundedRectangle (pill, 6.0f * s);
        g.setColour (juce::Colour (0xFFFBBF24u).withAlpha (0.3f));
        g.drawRoundedRectangle (pill, 6.0f * s, 1.0f);
        drawTextWithMarks (g, juce::String::fromUTF8 (keyboardWarningText), juraSemiBoldFont (11.0f), juce::Colour (0xFFFBBF24u), pill,
                           juce::Justification::centred);
    }

    namespace
    {
        // Null if there is no layer list, no active layer or no analyser in that layer. The
        // pointer is borrowed from the layer, so use it within the current paint and do not keep
        // it.
        SpectralAnalyzer* activeAnalyser (const RollFrame& f)
        {
            if (f.scanLayers == nullptr)
                return nullptr;
            const auto* layer = f.scanLayers->getActiveScanLayer();
            return layer != nullptr ? layer->analyser.get() : nullptr;
        }
    } // namespace

    void drawControllerAndScanBanners (juce::Graphics& g, const RollFrame& f, HitZones&)
    {
        const auto& pad = f.state.gamepad;
        if (pad.connected)
        {
            const auto& notes = f.model.localNotes;
            // The note is looked up by id on each paint; if none matches, the overlay receives a
            // null note. The pointer passed on refers into localNotes and holds only as long as
            // that list is unchanged.
            const auto lengthened = std::find_if (notes.begin(), notes.end(), [&pad] (const NoteData& n) { return n.id == pad.createdNoteId; });
            paintGamepadOverlay (g, { pad, f.view, (int) f.state.selection.noteIds.size(),
                                      lengthened != notes.end() ? &*lengthened : nullptr, juce::Colour (f.colours.accent) });
        }
        // Cleared before the early return, so a finished load or a vanished layer leaves no cancel
        // box behind for presses to hit.
        f.panels->scanLoadCancel = {};
        auto* analyser = activeAnalyser (f);
        if (analyser == nullptr)
            return;
        const auto centre = noteAreaOf (f.view).getCentre();
        // Loading is tested first, so the failure card shows only while no load is running. Only
        // the progress card asks for another frame, as the failure card does not change.
        if (analyser->isLoadingSource())
        {
            f.panels->scanLoadCancel = paintScanProgressCard (g, centre, analyser->getLoadProgress(), f.hiResMs);
            if (f.wantsAnotherFrame != nullptr)
                *f.wantsAnotherFrame = true; // the shimmer and the percentage move
        }
        else if (analyser->hasLoadFailed())
            paintScanFailureCard (g, centre);
    }

    void drawCrosshairPass (juce::Graphics& g, const RollFrame& f, HitZones&)
    {
        paintCrosshair (g, f.view, f.panels->crosshairPointer, f.state.currentTool == (int) RollTool::cut);
    }

    void drawKeyMarksPass (juce::Graphics& g, const RollFrame& f, HitZones&)
    {
        KeyMarks m;
        m.voicePitch = f.liveVoicePitch;
        m.previousVoicePitch = f.previousVoicePitch;
        // Without a timeline or a processor the mask keeps its default of 0, so no input voice is
        // marked, but the singing voice's mark is still drawn.
        if (f.timeline != nullptr && f.hasProcessor)
        {
            m.inputVoiceMask = f.timeline->in.liveVoiceMask;
            m.inputVoicePitches = f.timeline->in.liveVoicePitches;
        }
        m.accent = juce::Colour (f.colours.accent);
        paintKeyMarks (g, f.view, m);
    }

    int paintHeldSegmentMarks (juce::Graphics& g, const RollFrame& f)
    {
        if (f.mouse == nullptr || !f.mouse->gestures.segmentHoldActive)
            return 0;
        const auto& hold = f.mouse->gestures.segmentHold;
        const auto& notes = f.model.localNotes;
        // The hold keeps a note id, not a pointer, so the note is searched for afresh and a note
        // that has since been deleted simply yields no marks.
        const auto it = std::find_if (notes.begin(), notes.end(), [&] (const NoteData& n) { return n.id == hold.noteId; });
        if (it == notes.end() || hold.first < 0)
            return 0;
        int marked = 0;
        // The points as they are now: a drag during the hold bends them.
        for (int k = 0; k < 2; ++k)
        {
            const auto index = (size_t) (hold.first + k);
            // The list may have become shorter during the hold. Once one index is past the end the
            // next is too, so the loop can stop.
            if (index >= it->pitchPoints.size())
                break;
            const auto& p = it->pitchPoints[index];
            // A point's time is a fraction of the note's length: with a start at beat 4, a length
            // of 2 and a time of 0.25 the ring sits at beat 4.5. Its value is an offset added to
            // the note's exact pitch.
            const float x = f.view.beatToX (it->startBeat + p.time * it->lengthBeats);
            const float y = f.view.pitchToY (it->exactPitch() + p.value) + f.view.getRowHeight() * 0.5f;
            const auto ring = juce::Rectangle<float> (12.0f, 12.0f).withCentre ({ x, y });
            g.setColour (juce::Colour (0xFFFBBF24u).withAlpha (0.35f));
            g.fillEllipse (ring);
            g.setColour (juce::Colours::white);
            g.drawEllipse (ring, 1.5f);
            ++marked;
        }
        return marked;
    }

    void drawNoticeRow (juce::Graphics& g, const RollFrame& f, HitZones& zones)
    {
        const float s = f.uiScale;
        const auto area = noteAreaOf (f.view);
        // The bypass card comes first because its veil fills the note area; painted later, it
        // would dim the toast, the rings and the warning.
        if (f.hostBypassed)
            paintHostBypassCard (g, area, s);
        toastpaint::drawStatusToast (g, f, zones);
        paintHeldSegmentMarks (g, f);
        const auto& p = *f.panels;
        // The warning gives way to every overlay, editor or modal tested here. The shortcuts
        // pointer may be null, which counts as closed.
        if (f.keyboardMidiOn && !(p.shortcuts != nullptr && p.shortcuts->open) && !p.shortcutsOpen && !p.shortcutEditorOpen && !p.designModalOpen && !p.helpOverlayOpen
            && !p.preferencesOpen && !p.anyModalOpen())
        {
            f.panels->keyboardWarning = keyboardWarningBounds (area, s);
            paintKeyboardWarning (g, f.panels->keyboardWarning, s);
        }
        else
            f.panels->keyboardWarning = {};
    }
} // namespace quillotone::overlays
