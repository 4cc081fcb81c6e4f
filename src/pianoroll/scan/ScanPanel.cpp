/*
 * Draws the floating scan panel and turns mouse input on it into changes to the active layer's
 * analyser. The two halves meet in the rectangles: paint clears them, its helpers fill them in as
 * they draw, and press, drag and wheel test the pointer against the result of the last paint. A
 * frame therefore has to be painted before a press can land. Press also picks the mode that drag
 * follows until release clears it. The chosen tab lives in the application settings, while scroll,
 * offset, collapsed and locked belong to the panel.
 */
#include "pianoroll/scan/ScanPanel.h"

#include "ui/StyleFonts.h"
#include "extraction/ScanLayerList.h"
#include "pianoroll/scan/ScanPanelRows.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <cmath>

namespace quillotone::scan
{
    namespace
    {
        // The order is the tab index: paintTabs draws name i in slot i, and press hands the same i
        // to chooseTab.
        const char* const tabNames[] = {"LAYERS", "LOOK", "NOTES", "ALIGN", "EXTRACT"};
        const juce::String clearText = juce::String::charToString ((juce::juce_wchar)0x2715) + "  CLEAR";

        // Null means there is nothing to show or edit, and paint and press both give up on it. A
        // non-null result also proves that scene.layers is set, which is why paintHeader and press
        // use that pointer without testing it. The raw pointer is meant for the current call; the
        // FFT menu, answered later, holds a weak pointer instead.
        SpectralAnalyzer* activeAnalyser (const ScanPanelScene& scene)
        {
            if (scene.layers == nullptr || scene.layers->layers.empty())
                return nullptr;
            return scene.layers->getActiveAnalyser().get();
        }

        // An empty rectangle refuses the press. Controls not drawn this frame, or clipped away
        // entirely by clipToViewport, are dead for that reason alone and need no separate flag.
        bool hit (const juce::Rectangle<float>& r, juce::Point<float> p) { return !r.isEmpty() && r.contains (p); }
    } // namespace

    // The ids are matched by number in the callback at the end of press's right-button branch,
    // where 1 flips collapsed, 2 flips locked and 0 counts as no choice.
    menus::MenuEntries panelMenuEntries (bool collapsed, bool locked)
    {
        return {menus::MenuEntry::item (1, collapsed ? "Show Settings" : "Hide Settings"), menus::MenuEntry::item (2, locked ? "Unlock" : "Lock")};
    }

    // The item ids are decoded by applyFftChoice and must stay in step with it. They don't follow
    // the order of the sizes: 512 has id 5 and stands for detail 4, while 1024 to 8192 have ids 1
    // to 4 for details 0 to 3. The blend modes are offered just while detail is 5, the blended
    // setting.
    menus::MenuEntries fftMenuEntries (int detail, int blendMode)
    {
        using E = menus::MenuEntry;
        menus::MenuEntries m {E::item (5, "512", true, detail == 4), E::item (1, "1024", true, detail == 0), E::item (2, "2048", true, detail == 1),
                              E::item (3, "4096", true, detail == 2), E::item (4, "8192", true, detail == 3), E::sep(),
                              E::item (6, "BLEND (multi-res 1k-8k)", true, detail == 5)};
        if (detail == 5)
        {
            m.push_back (E::sectionHeader ("Blend mode"));
            m.push_back (E::item (7, "Sharp - resolutions must agree", true, blendMode == 0));
            m.push_back (E::item (8, "Bright - union of all", true, blendMode == 1));
            m.push_back (E::item (9, "Bands - bass long, treble short", true, blendMode == 2));
        }
        return m;
    }

    // Returns true when a field really changed, so that the caller can skip a costly reload if the
    // current entry is picked again. Id 3 gives detail 2, id 5 gives detail 4, and id 8 sets
    // blendMode to 1 and leaves detail alone. An unknown id, including 0 for a dismissed menu,
    // keeps detail at -1 and changes nothing.
    bool applyFftChoice (SpectralAnalysisFields& fields, int id)
    {
        if (id >= 7 && id <= 9)
        {
            const bool changed = fields.blendMode != id - 7;
            fields.blendMode = id - 7;
            return changed;
        }
        int detail = -1;
        if (id == 5)
            detail = 4;
        else if (id >= 1 && id <= 4)
            detail = id - 1;
        else if (id == 6)
            detail = 5;
        if (detail < 0 || detail == fields.detail)
            return false;
        fields.detail = detail;
        return true;
    }

    // The stored number is clamped on each read, so a setting outside 0 to 4 still names a real
    // tab and can't index past the tab arrays.
    int ScanPanel::chosenTab() const { return juce::jlimit (0, 4, AppSettings::instance().getScanPanelTab()); }

    void ScanPanel::chooseTab (int tab)
    {
        AppSettings::instance().setScanPanelTab (tab);
        // Read back through chosenTab so that the flag follows the clamped value and not the raw
        // argument. paint sets it again, which covers a tab changed in the settings by other
        // means.
        extractTabOpen = chosenTab() == tabExtract;
        // A scroll position belongs to the tab it was made in, so the new tab starts at its top.
        scroll = 0.0f;
    }

    // Unscaled height of the chosen tab's content. paint builds both the panel height and the
    // scroll range from it, so rows added to a tab without being counted here end up cut off with
    // no way to scroll to them.
    float ScanPanel::contentHeight (const ScanPanelScene& scene) const
    {
        switch (chosenTab())
        {
            case tabLayers:
            {
                const int n = scene.layers != nullptr ? (int)scene.layers->layers.size() : 0;
                // At most four rows are counted however many layers exist; a longer list gets 12
                // more units instead of more rows. Two layers give 60, six layers give 4 * 30 + 12
                // = 132.
                return (float)std::min (4, n) * 30.0f + (n > 4 ? 12.0f : 0.0f);
            }
            case tabLook:
            {
                const auto* a = activeAnalyser (scene);
                const bool custom = a != nullptr && a->customCurveOn;
                // A custom curve drops two 34-unit rows and the open advanced section adds three.
                // Without a custom curve and with advanced closed the sum is 68 + 228 = 296;
                // opening advanced makes it 398.
                return (custom ? 0.0f : 2.0f * 34.0f) + 24.0f + 106.0f + 24.0f + 26.0f + 24.0f + 24.0f + (advancedOpen ? 3.0f * 34.0f : 0.0f);
            }
            case tabNotes: return 24.0f + 26.0f + 2.0f * 34.0f;
            case tabAlign: return 5.0f * 24.0f + 2.0f * 26.0f;
            default: return 4.0f * 24.0f + 26.0f + 16.0f + 16.0f + 6.0f + 3.0f * 34.0f;
        }
    }

    namespace
    {
        // The rounded panel as whole-pixel rows: every later fill is clipped far more cheaply by a
        // list of rectangles than by a path, and at a corner this small the rows follow the arc to
        // the pixel.
        juce::RectangleList<int> roundedRows (juce::Rectangle<float> r, float corner)
        {
            juce::RectangleList<int> rows;
            const auto box = r.toNearestInt();
            // Capped at half the height so that the rows taken from the top and those taken from
            // the bottom can't cross in a very low panel.
            const int c = std::min ((int)std::ceil (corner), box.getHeight() / 2);
            rows.addWithoutMerging ({box.getX(), box.getY() + c, box.getWidth(), box.getHeight() - 2 * c});
            for (int i = 0; i < c; ++i)
            {
                // Distance from the arc's centre to the middle of pixel row i; the circle equation
                // then gives how far the row is pulled in. With corner 7, row 0 has dy = 6.5 and
                // an inset of 4, and row 6 has dy = 0.5 and an inset of 0, which meets the
                // full-width block without a step.
                const float dy = corner - ((float)i + 0.5f);
                const int inset = juce::roundToInt (corner - std::sqrt (std::max (0.0f, corner * corner - dy * dy)));
                rows.addWithoutMerging ({box.getX() + inset, box.getY() + i, box.getWidth() - 2 * inset, 1});
                rows.addWithoutMerging ({box.getX() + inset, box.getBottom() - 1 - i, box.getWidth() - 2 * inset, 1});
            }
            return rows;
        }
    } // namespace

    // Rebuilds the hit rectangles while drawing, and also settles state that input relies on:
    // bounds, viewport, scroll and maxScroll. The early exits leave bounds matching what is
    // visible, empty without a layer and the header alone when collapsed.
    void ScanPanel::paint (juce::Graphics& g, const ScanPanelScene& scene)
    {
        // Cleared first so that a control which isn't drawn this time keeps no rectangle from the
        // previous frame.
        rects = {};
        auto* analyser = activeAnalyser (scene);
        if (analyser == nullptr)
        {
            bounds = viewport = {};
            // The panel went with the last layer: whatever the extraction ran or showed goes too.
            if (auto* flow = scene.flow; flow != nullptr && (flow->busy || flow->previewResult != nullptr))
                flow->cancelExtraction();
            return;
        }
        const float s = scene.scale;
        extractTabOpen = chosenTab() == tabExtract;

        const float W = width * s;
        // Header 34, gap 8, tab strip 26, content, gap 10 and footer 34. The first three add up to
        // the 68 at which the viewport starts below.
        const float total = collapsed ? 34.0f * s : (34.0f + 8.0f + 26.0f + contentHeight (scene) + 10.0f + 34.0f) * s;
        const auto area = scene.noteArea;
        // The panel shrinks to fit the note area but not below 114 units, and what doesn't fit
        // becomes scroll range. At scale 1 the notes tab needs 112 + 118 = 230; in an area 200
        // high H is 176 and maxScroll is 54.
        const float H = std::min (total, std::max (114.0f * s, area.getHeight() - 24.0f * s));
        maxScroll = std::max (0.0f, total - H);
        // Clamped again on each paint, since a taller window, a closed section or a collapsed
        // panel can shrink the range under an old scroll value.
        scroll = juce::jlimit (0.0f, maxScroll, scroll);

        // The home position is the lower right of the note area, and offset is the user's
        // displacement from it. Just the drawn position is clamped, not offset, so a panel pushed
        // inwards by a small window goes back to its place when the window grows.
        const float x0 = area.getRight() - W - 52.0f * s + offset.x;
        const float y0 = area.getBottom() - H - 12.0f * s + offset.y;
        // The inner max keeps the upper limit from falling below the lower one when the panel is
        // wider than the space, because jlimit needs an ordered range. In that case the left edge
        // wins.
        const float x = juce::jlimit (area.getX(), std::max (area.getX(), scene.gridRight - W), x0);
        const float y = juce::jlimit (area.getY(), std::max (area.getY(), area.getBottom() - H), y0);
        const juce::Rectangle<float> panel (x, y, W, H);

        g.saveState();
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xF20E1220u), y, juce::Colour (0xF2060A12u), y + H));
        g.fillRoundedRectangle (panel, 7.0f * s);
        g.setColour (juce::Colour (0xFF39465Eu));
        g.drawRoundedRectangle (panel.reduced (0.5f * s), 7.0f * s, 1.0f * s);
        // Set after the outline is drawn, so the outline isn't trimmed, and before the header,
        // tabs and footer, whose square fills would otherwise show at the rounded corners. It
        // holds until restoreState, which the collapsed exit has to call as well.
        g.reduceClipRegion (roundedRows (panel, 7.0f * s));
        paintHeader (g, scene, *analyser, x, y);
        if (collapsed)
        {
            g.restoreState();
            // Presses are tested against bounds first, so the area that the open panel used to
            // cover goes back to the roll.
            bounds = rects.header;
            return;
        }
        paintTabs (g, scene, x, y);

        viewport = {x, y + 68.0f * s, W, std::max (0.0f, H - 68.0f * s - 34.0f * s)};
        rects.viewport = viewport;
        {
            juce::Graphics::ScopedSaveState content (g);
            g.reduceClipRegion (viewport.toNearestInt());
            // Content starts scroll pixels above the viewport, and the clip hides what sticks out.
            // The rectangles recorded there are still unclipped and can reach under the tabs or
            // the footer until clipToViewport runs.
            float cy = viewport.getY() - scroll;
            const float cx = x + 16.0f * s, cw = W - 32.0f * s;
            switch (chosenTab())
            {
                case tabLayers: paintLayersTab (g, scene, cx, cw, cy); break;
                case tabLook: paintLookTab (g, scene, *analyser, cx, cw, cy); break;
                case tabNotes: paintNotesTab (g, scene, cx, cw, cy); break;
                case tabAlign: paintAlignTab (g, scene, *analyser, cx, cw, cy); break;
                default: paintExtractTab (g, scene, cx, cw, cy); break;
            }
        }
        // The caller's list area is emptied when another tab shows, so that it doesn't go on
        // treating a hidden list as present. For the layers tab it is handed over after the
        // clipping, so the caller gets the part that is on screen.
        if (chosenTab() != tabLayers && scene.layerListBounds != nullptr)
            *scene.layerListBounds = {};
        // Controls scrolled out of the viewport are not on screen: they take no press.
        clipToViewport();
        if (chosenTab() == tabLayers && scene.layerListBounds != nullptr)
            *scene.layerListBounds = layerListBounds;

        paintFooter (g, scene, *analyser, {x, y + H - 34.0f * s, W, 34.0f * s});

        // The same threshold as in wheel, so the bar appears exactly when an unlocked panel can
        // scroll.
        if (maxScroll > 0.5f)
        {
            const juce::Rectangle<float> track (x + W - 5.0f * s, y + 38.0f * s, 3.0f * s, H - 42.0f * s);
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8)0x14));
            g.fillRoundedRectangle (track, 1.5f * s);
            // The thumb takes the visible share of the track, with a minimum so that it can still
            // be seen for long content. With H = 176 and total = 230 at scale 1, the track is 134
            // high and the thumb about 102.5, leaving 31.5 of travel for the full scroll range.
            const float thumbH = std::max (12.0f * s, H / total * track.getHeight());
            const float thumbY = track.getY() + scroll / maxScroll * (track.getHeight() - thumbH);
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8)0x48));
            g.fillRoundedRectangle (track.withY (thumbY).withHeight (thumbH), 1.5f * s);
        }
        g.restoreState();
        bounds = panel;
    }

    // Cuts the controls of the scrolling tabs down to their visible part; one scrolled out
    // completely becomes empty and is refused by hit. A new control inside a tab has to join these
    // lists, or it will take presses through the footer or the tab strip. Header, tab and footer
    // controls stay out because they lie outside the viewport and would be wiped.
    void ScanPanel::clipToViewport()
    {
        auto& r = rects;
        for (auto* c : {&r.native, &r.classic, &r.straight, &r.bent, &r.keepTuning, &r.analyze, &r.accept, &r.discard, &r.eachFrame, &r.wholeLayer,
                        &r.threshold, &r.brightness, &r.curveBox, &r.strip, &r.simple, &r.custom, &r.fineView, &r.visibleRange, &r.advanced,
                        &r.reset, &r.lineWidth, &r.noiseSuppression, &r.ridgeSmoothing, &r.behindNotes, &r.aboveNotes, &r.dimNotes,
                        &r.traceSmoothing, &r.traceQuantize, &r.bpm, &r.stretch, &r.offsetBox, &r.snapAnchor, &r.octaveDown, &r.octaveUp,
                        &r.tuneDown, &r.tuneUp, &r.channel, &layerListBounds})
            *c = c->getIntersection (viewport);
        for (auto& row : r.layerRows)
            for (auto* c : {&row.row, &row.eye, &row.swatch, &row.opacity, &row.solo, &row.up, &row.down, &row.remove})
                *c = c->getIntersection (viewport);
        for (auto& c : r.curvePoints)
            c = c.getIntersection (viewport);
        for (auto& c : r.stops)
            c = c.getIntersection (viewport);
    }

    void ScanPanel::paintHeader (juce::Graphics& g, const ScanPanelScene& scene, SpectralAnalyzer& analyser, float x, float y)
    {
        const float s = scene.scale, W = width * s;
        rects.header = {x, y, W, 34.0f * s};
        g.setColour (juce::Colour (0x14FFFFFFu));
        g.fillRect (rects.header);
        const float mid = y + 17.0f * s;

        const auto title = juraSemiBoldFont (16.0f);
        g.setFont (title);
        g.setColour (juce::Colours::white);
        // The font size isn't multiplied by the scale while the layout is, so the measured width
        // takes over when the text outgrows its 60 units at a small scale.
        g.drawText ("Scan", juce::Rectangle<float> (x + 16.0f * s, y, std::max (60.0f * s, title.getStringWidthFloat ("Scan") + 6.0f * s), 34.0f * s),
                    juce::Justification::centredLeft, false);
        if (locked)
        {
            const juce::Rectangle<float> badge (x + 56.0f * s, mid - 7.0f * s, 48.0f * s, 14.0f * s);
            g.setColour (juce::Colour (0x40F59E0Bu));
            g.fillRoundedRectangle (badge, 7.0f * s);
            g.setFont (sairaSemiBoldFont (8.0f));
            g.setColour (juce::Colour (panelcolours::warning));
            g.drawText ("LOCKED", badge, juce::Justification::centred, false);
        }
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8)0x28));
        for (int i = -2; i <= 2; ++i)
            g.fillEllipse (x + W / 2.0f + (float)i * 6.0f * s - 1.0f * s, mid - 1.0f * s, 2.0f * s, 2.0f * s);

        const auto font = juraSemiBoldFont (11.0f);
        // Clear, with its own red palette.
        const float clearW = textWidthWithMarks (clearText, font) + 16.0f * s;
        // Laid out from the right: the compare chip starts 154 units before the panel's edge, and
        // this one ends 8 units to its left, growing leftwards with its text.
        const juce::Rectangle<float> clear (x + W - 154.0f * s - 8.0f * s - clearW, mid - 11.0f * s, clearW, 22.0f * s);
        const bool overClear = clear.contains (scene.pointer);
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (overClear ? 0xE04A1620u : 0xE0301018u), clear.getY(),
                                                           juce::Colour (0xF0180810u), clear.getBottom()));
        g.fillRoundedRectangle (clear, 3.0f * s);
        g.setColour (juce::Colour (overClear ? 0xFFF87171u : 0xFFB04A4Au));
        g.drawRoundedRectangle (clear.reduced (0.4f * s), 3.0f * s, 0.8f * s);
        drawTextWithMarks (g, clearText, font, overClear ? juce::Colours::white : juce::Colour (0xFFFCA5A5u), clear, juce::Justification::centred);
        rects.clear = clear;

        // A|B, live only when two layers can be compared.
        const juce::Rectangle<float> compare (x + W - 154.0f * s, mid - 11.0f * s, 42.0f * s, 22.0f * s);
        // The chip is drawn either way, but its rectangle is recorded just when comparing is
        // possible. A press on the greyed chip therefore falls through to the header and starts
        // moving the panel.
        const bool canCompare = scene.layers->canCompare();
        drawChip (g, compare, false, scene.accent, 3.0f * s, s);
        if (canCompare)
        {
            g.setColour (scene.accent.withAlpha (0.65f));
            g.drawRoundedRectangle (compare.reduced (0.4f * s), 3.0f * s, 0.8f * s);
            rects.compare = compare;
        }
        g.setFont (font);
        g.setColour (canCompare ? scene.accent : juce::Colour (panelcolours::disabledText));
        g.drawText ("A|B", compare, juce::Justification::centred, false);

        // The down triangle after the size is drawn as a shape: the panel's faces have no glyph for it.
        const auto fftText = "FFT " + analyser.getDetailLabel() + " ";
        const float triangleW = font.getHeight() * 0.55f;
        const float textW = font.getStringWidthFloat (fftText);
        // Text, triangle and 9 units of padding at both ends. The chip is anchored at its right
        // edge, so a longer detail label extends it to the left, towards the compare chip.
        const float fftW = textW + triangleW + 18.0f * s;
        const float fftH = std::max (22.0f * s, font.getHeight() + 6.0f * s);
        const juce::Rectangle<float> fft (x + W - 12.0f * s - fftW, mid - fftH / 2.0f, fftW, fftH);
        drawChip (g, fft, false, scene.accent, 3.0f * s, s);
        g.setColour (scene.accent.withAlpha (0.65f));
        g.drawRoundedRectangle (fft.reduced (0.4f * s), 3.0f * s, 0.8f * s);
        g.setFont (font);
        g.setColour (juce::Colours::white);
        const float tx = fft.getX() + 9.0f * s;
        g.drawText (fftText, juce::Rectangle<float> (tx, fft.getY(), textW, fftH), juce::Justification::centredLeft, false);
        juce::Path triangle;
        const float ty = mid - triangleW * 0.3f;
        triangle.addTriangle (tx + textW, ty, tx + textW + triangleW, ty, tx + textW + triangleW / 2.0f, ty + triangleW * 0.6f);
        g.fillPath (triangle);
        rects.fft = fft;
    }

    void ScanPanel::paintTabs (juce::Graphics& g, const ScanPanelScene& scene, float x, float y)
    {
        const float s = scene.scale, W = width * s;
        const float cx = x + 16.0f * s, cw = W - 32.0f * s;
        // Five tabs share the width left after four gaps of 3 units: with cw = 312 at scale 1 each
        // tab is (312 - 12) / 5 = 60 wide.
        const float ty = y + 42.0f * s, tw = (cw - 12.0f * s) / 5.0f, th = 22.0f * s;
        g.setColour (juce::Colour (0xFF2A3446u));
        g.fillRect (x, ty + th, W, 1.0f * s);
        const int chosen = chosenTab();
        g.setFont (sairaSemiBoldFont (10.5f));
        for (int i = 0; i < 5; ++i)
        {
            const juce::Rectangle<float> tab (cx + (float)i * (tw + 3.0f * s), ty, tw, th);
            juce::Path shape;
            shape.addRoundedRectangle (tab.getX(), tab.getY(), tab.getWidth(), tab.getHeight(), 5.0f * s, 5.0f * s, true, true, false, false);
            const bool over = tab.contains (scene.pointer);
            if (i == chosen)
            {
                g.setColour (juce::Colour (0xFF0D1120u));
                g.fillPath (shape);
                g.setColour (scene.accent.withAlpha (0.55f));
                g.strokePath (shape, juce::PathStrokeType (1.4f * s));
                // Opens into the content below.
                g.setColour (juce::Colour (0xFF0D1120u));
                // The patch runs from 1.5 units above the tab's bottom edge to 1.5 below it,
                // covering both the tab's lower outline and the divider line, which was drawn
                // earlier for this to work.
                g.fillRect (tab.getX() + 1.0f * s, tab.getBottom() - 1.5f * s, tab.getWidth() - 2.0f * s, 3.0f * s);
                g.setColour (juce::Colours::white);
            }
            else
            {
                g.setColour (juce::Colour (over ? 0xFF141A2Au : 0xFF0A0D16u));
                g.fillPath (shape);
                g.setColour (juce::Colour (over ? 0xFF3B4A63u : 0xFF222B3Cu));
                g.strokePath (shape, juce::PathStrokeType (0.8f * s));
                g.setColour (juce::Colour (over ? 0xFFC7D2E2u : 0xFF7F8EA6u));
            }
            g.drawText (tabNames[i], tab, juce::Justification::centred, false);
            rects.tabs[(size_t)i] = tab;
        }
    }

    void ScanPanel::paintFooter (juce::Graphics& g, const ScanPanelScene& scene, SpectralAnalyzer& analyser, juce::Rectangle<float> footer)
    {
        const float s = scene.scale;
        rects.footer = footer;
        g.setColour (juce::Colour (0xFF0A0E1Au));
        g.fillRect (footer);
        g.setColour (juce::Colour (0xFF2A3446u));
        g.fillRect (footer.withHeight (1.0f * s));

        const bool audible = analyser.monitorAudible.load();
        const bool alone = scene.monitorOnly != nullptr && scene.monitorOnly->load (std::memory_order_relaxed);
        // Muted analyser audio means SYNTH whatever the other flag says. If the scene supplies no
        // monitorOnly flag, the AUDIO state can't be told apart and shows as BOTH.
        const int mode = !audible ? 1 : alone ? 0 : 2; // AUDIO, SYNTH, BOTH
        const auto font = juraSemiBoldFont (10.5f);
        const float mid = footer.getCentreY();
        float cx = footer.getX() + 16.0f * s;
        const char* const chips[] = {"AUDIO", "SYNTH", "BOTH"};
        juce::Rectangle<float>* const targets[] = {&rects.audio, &rects.synth, &rects.both};
        for (int i = 0; i < 3; ++i)
        {
            const juce::Rectangle<float> r (cx, mid - 10.0f * s, font.getStringWidthFloat (chips[i]) + 14.0f * s, 20.0f * s);
            drawFooterChip (g, r, chips[i], mode == i, scene.accent, s);
            *targets[i] = r;
            cx = r.getRight() + 3.0f * s;
        }
        const float traceW = font.getStringWidthFloat ("TRACE") + 14.0f * s;
        const juce::Rectangle<float> trace (footer.getX() + 16.0f * s + (width - 32.0f) * s - traceW, mid - 10.0f * s, traceW, 20.0f * s);
        drawFooterChip (g, trace, "TRACE", scene.traceOn, scene.accent, s);
        rects.trace = trace;

        const float sx = rects.both.getRight() + 13.0f * s;
        // The level slider fills the space between the chips and TRACE, whose widths depend on the
        // font, and keeps at least 20 units when that space runs out.
        const float sw = std::max (20.0f * s, trace.getX() - 12.0f * s - sx);
        const float level = juce::jlimit (0.0f, 1.0f, analyser.monitorGain.load());
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8)(audible ? 0x1E : 0x10)));
        g.fillRoundedRectangle (sx, mid - 2.0f * s, sw, 4.0f * s, 2.0f * s);
        g.setColour (scene.accent.withAlpha (audible ? 0.85f : 0.3f));
        g.fillRoundedRectangle (sx, mid - 2.0f * s, std::max (level * sw, 3.0f * s), 4.0f * s, 2.0f * s);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8)(audible ? 0xFF : 0x66)));
        g.fillEllipse (sx + level * sw - 3.5f * s, mid - 3.5f * s, 7.0f * s, 7.0f * s);
        // Taller than the 4-unit bar so that the thin slider is easy to grab. setReferenceLevel
        // maps the pointer across this same x and width, which keeps the knob under the mouse.
        rects.refLevel = {sx, mid - 10.0f * s, sw, 20.0f * s};
    }

    // Maps the pointer linearly across the slider drawn last: for a bar at x = 100 and 200 wide,
    // px = 150 stores 0.25. A pointer beyond either end gives 0 or 1, and the minimum width of 1
    // avoids dividing by zero before the footer has been painted.
    void ScanPanel::setReferenceLevel (SpectralAnalyzer& analyser, float px)
    {
        const auto& r = rects.refLevel;
        analyser.monitorGain.store (juce::jlimit (0.0f, 1.0f, (px - r.getX()) / std::max (r.getWidth(), 1.0f)));
    }

    // Returns true when the panel consumed the press and false when it should reach the roll
    // beneath. The tests run from the specific to the general, with the header and the final
    // swallow last.
    bool ScanPanel::press (const ScanPanelScene& scene, juce::Point<float> p, bool left, ScanPanelActions& actions)
    {
        auto* analyser = activeAnalyser (scene);
        if (analyser == nullptr || !bounds.contains (p))
            return false;
        // Right presses still go on from here, because the menu they open is where the panel gets
        // unlocked.
        if (left && locked)
            return false; // a locked panel lets left clicks through to the roll
        // release receives no actions, yet it may have to open the gradient stop picker, so a copy
        // is kept for it.
        lastActions = actions;
        if (!left)
        {
            if (!collapsed && chosenTab() == tabLayers)
                for (int i = 0; i < 8; ++i)
                    if (hit (rects.layerRows[(size_t)i].swatch, p))
                    {
                        // The menu is answered later, when the layer may be gone, so the callback
                        // carries the layer's id and not this pointer.
                        auto* layer = scene.layers->findLayer (rowLayerIds[(size_t)i]);
                        if (layer != nullptr && layer->analyser != nullptr && actions.showMenu)
                        {
                            const int id = (int)layer->id;
                            auto* list = scene.layers;
                            actions.showMenu (layerColourMenuEntries (layer->analyser->colourScheme, layer->analyser->usesCustomGradient()),
                                              [list, id, picker = actions.openGradientStopPicker, repaint = actions.repaint] (int choice)
                                              {
                                                  if (applyLayerColourChoice (*list, id, choice, picker) && repaint)
                                                      repaint();
                                              });
                        }
                        return true;
                    }
            // A right press that the look tab doesn't use goes on to the panel menu below.
            if (!collapsed && chosenTab() == tabLook && rightPressLookTab (scene, *analyser, p, actions))
            {
                if (actions.repaint)
                    actions.repaint();
                return true;
            }
            if (actions.showMenu)
                actions.showMenu (panelMenuEntries (collapsed, locked),
                                  [this, repaint = actions.repaint] (int id)
                                  {
                                      if (id == 1)
                                          collapsed = !collapsed;
                                      else if (id == 2)
                                          locked = !locked;
                                      if (id != 0 && repaint)
                                          repaint();
                                  });
            return true;
        }
        const auto done = [&]
        {
            if (actions.repaint)
                actions.repaint();
            return true;
        };
        // Compare, clear and FFT lie inside the header rectangle, so they have to be tested before
        // it; otherwise pressing them would start moving the panel.
        if (hit (rects.compare, p))
        {
            if (scene.layers->toggleCompare() && actions.resyncActiveLayer)
                actions.resyncActiveLayer();
            return done();
        }
        if (hit (rects.clear, p))
        {
            // Counted before clearing, because the message reports how many layers there were.
            const int n = (int)scene.layers->layers.size();
            if (actions.clearLayers)
                actions.clearLayers();
            if (actions.toast)
                actions.toast ("Scan cleared", juce::String (n) + (n == 1 ? " layer removed" : " layers removed"));
            return done();
        }
        if (hit (rects.audio, p) || hit (rects.synth, p) || hit (rects.both, p))
        {
            // The two flags encode the three chips: AUDIO stores true and true, SYNTH false and
            // false, BOTH true and false. paintFooter decodes them the same way.
            analyser->monitorAudible.store (!hit (rects.synth, p));
            if (scene.monitorOnly != nullptr)
                scene.monitorOnly->store (hit (rects.audio, p), std::memory_order_relaxed);
            return done();
        }
        if (hit (rects.refLevel, p))
        {
            dragMode = 4;
            // Applied on the press itself, so a plain click on the slider sets the level without a
            // drag.
            setReferenceLevel (*analyser, p.x);
            return done();
        }
        if (hit (rects.trace, p))
        {
            if (actions.toggleTrace)
                actions.toggleTrace();
            return done();
        }
        for (int i = 0; i < 5; ++i)
            if (hit (rects.tabs[(size_t)i], p))
            {
                chooseTab (i);
                return done();
            }
        if (hit (viewport, p))
        {
            switch (chosenTab())
            {
                case tabLayers: pressLayersTab (scene, p, actions); break;
                case tabLook: pressLookTab (scene, *analyser, p, actions); break;
                case tabNotes: pressNotesTab (scene, p); break;
                case tabAlign: pressAlignTab (scene, *analyser, p, actions); break;
                default: pressExtractTab (scene, p, actions); break;
            }
            // The press is swallowed whether or not the tab found a control under it, so a click
            // between two controls doesn't reach the roll.
            return done();
        }
        if (hit (rects.fft, p))
        {
            if (actions.showMenu)
            {
                // The layer can be removed while the menu is open. The weak pointer doesn't keep
                // its analyser alive, and a late choice then does nothing.
                std::weak_ptr<SpectralAnalyzer> held = scene.layers->getActiveAnalyser();
                actions.showMenu (fftMenuEntries (analyser->fields.detail, analyser->fields.blendMode),
                                  [held, follow = actions.followReload] (int id)
                                  {
                                      if (auto a = held.lock(); a != nullptr && applyFftChoice (a->fields, id))
                                      {
                                          // The new fields take effect through a reload, and
                                          // follow is called after it has been started. Both are
                                          // skipped if the choice changed nothing.
                                          a->reloadSource();
                                          if (follow)
                                              follow();
                                      }
                                  });
            }
            return true;
        }
        if (hit (rects.header, p))
        {
            moving = true;
            // Stores the pointer relative to offset, so the panel doesn't jump when it is grabbed.
            // With p = (500, 300) and offset = (20, 10), grab is (480, 290); dragging to (510,
            // 300) gives the offset (30, 10).
            grab = p - offset;
        }
        return done(); // anything else inside the panel is swallowed
    }

    void ScanPanel::drag (const ScanPanelScene& scene, juce::Point<float> p)
    {
        if (moving)
        {
            offset = p - grab;
            return;
        }
        auto* analyser = activeAnalyser (scene);
        // The active analyser is looked up anew for each move, because the layer may have been
        // removed since the press; a negative mode means nothing is being dragged.
        if (analyser == nullptr || dragMode < 0)
            return;
        if (dragMode == dragReferenceLevel)
            setReferenceLevel (*analyser, p.x);
        else if (dragMode >= dragCurvePoint)
            dragLook (scene, *analyser, p);
        else
            applySlider (scene, *analyser, dragMode, p);
    }

    void ScanPanel::release()
    {
        // A stop pressed and not moved opens its colour picker.
        const bool pick = dragMode >= dragGradientStop && !stopDragMoved && stopDragIndex >= 0;
        // Copied before the reset below, which clears the stop's index. The picker is opened last,
        // so whatever it triggers finds the panel already idle.
        const int layer = stopDragLayer, stop = stopDragIndex;
        moving = false;
        dragMode = dragNone;
        opacityDragLayer = -1;
        stopDragIndex = -1;
        stopDragMoved = false;
        if (pick && lastActions.openGradientStopPicker)
            lastActions.openGradientStopPicker (layer, stop);
    }

    // False leaves the wheel event to the caller, as when the content fits or the panel is locked.
    // At either end of the range the event is still consumed, so scrolling on doesn't suddenly
    // move the view behind.
    bool ScanPanel::wheel (juce::Point<float> p, float deltaY, float s)
    {
        if (!hit (viewport, p) || maxScroll <= 0.5f || locked)
            return false;
        // A positive deltaY moves towards the top, 60 scaled units per unit of delta: at scale 1 a
        // delta of 0.5 lowers scroll by 30.
        scroll = juce::jlimit (0.0f, maxScroll, scroll - s * 60.0f * deltaY);
        return true;
    }
} // namespace quillotone::scan
