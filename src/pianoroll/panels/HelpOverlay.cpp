/*
 * Draws the quick start panel over the roll and answers presses and pointer moves on it. A paint
 * takes the text lines of the selected tab, sizes the panel from their number, hangs it on the
 * help button's lower right corner and writes the controls' rectangles into panels.help. press,
 * hover and overControl test points against those rectangles, so they act on what was painted last
 * and need a paint to have run first. A press changes the panel's flags, the settings or the
 * selected tab, or calls back through Environment, and the next paint shows the outcome.
 */
#include "pianoroll/panels/HelpOverlay.h"

#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"
#include "settings/ToolCatalog.h"
#include "ui/StyleFonts.h"
#include "ui/UiScale.h"

#include <algorithm>
#include <cmath>

namespace quillotone::help
{
    namespace
    {
        using juce::Colour;
        using Rect = juce::Rectangle<float>;

        // Tool ids of the keys the lines name.
        enum Tool : int
        {
            // These numbers go unchanged into ToolCatalog::getTool, so they have to agree with the
            // catalog's ids. The gaps are ids that no help line mentions.
            pencil = 0,
            point = 1,
            select = 3,
            cut = 4,
            brush = 5,
            stamp = 6,
            join = 7,
            lfo = 8,
            quickRamp = 9,
            zoomToFit = 14,
            cycleFollow = 15,
            helpTool = 19,
        };
        // Index handed to getBinding; tabLines puts that binding's modifier in front of the
        // highlight, box select and point select lines.
        constexpr int highlightSelectBinding = 0;

        // A label of "?" is turned into an empty string, so no help line shows a question mark as
        // its modifier.
        juce::String modifierOf (const ToolCatalog& catalog, int binding)
        {
            const auto label = getBindingModifierLabel (catalog.getBinding (binding));
            return label == "?" ? juce::String() : label;
        }

        // A key followed by its fixed text; a tool without a key shows the text alone.
        juce::String keyed (const ToolCatalog& catalog, int tool, const juce::String& text)
        {
            // Callers pass text with a leading space, as in " = join notes/points". With a key 'j'
            // that gives "J = join notes/points"; without a key the space is trimmed so the line
            // still starts flush left.
            const auto key = toolKeyLabel (catalog, tool);
            return key.isEmpty() ? text.trimStart() : key + text;
        }

        // Joins the help tool's main key and its second key with a slash: 'h' and '?' would give
        // "H/?". An altKey of 0 means there is no second key, and nothing is added.
        juce::String helpKeys (const ToolCatalog& catalog)
        {
            const auto& t = catalog.getTool (helpTool);
            auto text = toolKeyLabel (catalog, helpTool);
            if (t.altKey != 0)
                text << "/" << juce::String::charToString (juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) t.altKey));
            return text;
        }

        // Multiplies red, green and blue by k and keeps alpha. The callers here pass factors below
        // 1; a larger one could push a channel past 255, which the cast to uint8 would wrap. A
        // channel of 77 becomes 70 at 10/11, 55 at 5/7 and 51 at 2/3.
        Colour scaled (Colour c, float k)
        {
            return Colour::fromRGBA ((juce::uint8) juce::roundToInt (c.getRed() * k), (juce::uint8) juce::roundToInt (c.getGreen() * k),
                                     (juce::uint8) juce::roundToInt (c.getBlue() * k), c.getAlpha());
        }

        // Only sets the gradient as the current fill and paints nothing itself. The caller must
        // fill its shape before it sets another colour. Both gradient points share one x, so the
        // colour changes with height alone.
        void fillVertical (juce::Graphics& g, Rect r, Colour top, Colour bottom)
        {
            g.setGradientFill (juce::ColourGradient (top, r.getX(), r.getY(), bottom, r.getX(), r.getBottom(), false));
        }

        // One tab or switch segment with the tab looks; the highlight and the label shadow only on tabs.
        void drawSegment (juce::Graphics& g, Rect r, const juce::String& label, bool selected, bool first, bool last, Colour accent,
                          const juce::Font& font, bool tabLooks)
        {
            // The corner of 3 and chamfer of 5 are fixed pixels that do not grow with the UI
            // scale. The highlight further down repeats both numbers to stay inside this shape, so
            // they have to change together.
            const auto shape = tabShape (r, 3.0f, 5.0f, first, last);
            if (selected)
                fillVertical (g, r, scaled (accent, 10.0f / 11.0f), scaled (accent, 5.0f / 7.0f));
            else
                fillVertical (g, r, Colour (0xE0080C14), Colour (0xF0040810));
            g.fillPath (shape);
            if (tabLooks)
            {
                // The top highlight starts after the rounded corner of the first segment and ends
                // before the chamfer of the last one; otherwise it would stick out of the outline
                // there.
                const float left = r.getX() + (first ? 3.0f : 0.0f), right = r.getRight() - (last ? 5.0f : 0.0f);
                g.setColour (selected ? juce::Colours::white.withAlpha (0.18f) : Colour (0x15FFFFFF));
                g.fillRect (Rect (left, r.getY(), right - left, selected ? 1.2f : 1.0f));
            }
            g.setColour (selected ? scaled (accent, 2.0f / 3.0f) : Colour (0xFF475569));
            g.strokePath (shape, juce::PathStrokeType (0.8f));
            if (!last)
            {
                g.setColour (juce::Colours::black.withAlpha (0.5f));
                // Divider towards the next segment. Truncating puts it on a whole pixel so that it
                // stays sharp: a right edge at 100.6 gives a line from 99 to 100.
                g.fillRect (Rect (std::trunc (r.getRight()) - 1.0f, r.getY() + 2.0f, 1.0f, r.getHeight() - 4.0f));
            }
            g.setFont (font);
            const auto box = r.toNearestInt();
            if (tabLooks)
            {
                // The shadow is drawn first and one pixel lower, so the label painted afterwards
                // covers all but its lower edge.
                g.setColour (juce::Colours::black.withAlpha (0.35f));
                g.drawText (label, box.translated (0, 1), juce::Justification::centred, false);
            }
            g.setColour (selected ? juce::Colours::white : Colour (0xFF94A3B8));
            g.drawText (label, box, juce::Justification::centred, false);
        }

        // Fill first, then outline, then the tick, so that the border stays visible over the
        // accent colour and the tick lies on top.
        void drawCheckBox (juce::Graphics& g, Rect box, bool on, Colour accent)
        {
            g.setColour (on ? accent : Colour (0xFF475569));
            g.fillRoundedRectangle (box, 3.0f);
            g.setColour (Colour (0xFF334155));
            g.drawRoundedRectangle (box, 3.0f, 0.8f);
            if (on)
                drawTextWithMarks (g, juce::String::charToString ((juce::juce_wchar) 0x2713), juraSemiBoldFont (11.0f), juce::Colours::white, box,
                                   juce::Justification::centred);
        }

        // Lays out and paints the panel in one pass and stores each hit rectangle next to the
        // drawing it belongs to. Moving a control here therefore moves its press area too, as long
        // as the stored rectangle is the one used for drawing.
        void drawBody (juce::Graphics& g, const RollFrame& f, RollPanels& panels, float ui)
        {
            auto& h = panels.help;
            const auto& catalog = ToolCatalog::instance();
            // The paint reads the shared settings instance, while press writes to env.settings. A
            // toggle shows up here only if both are the same object.
            const auto& settings = AppSettings::instance();
            const Colour accent (f.colours.accent);
            // selectedTab hands out a writable reference, so the value is clamped before it is
            // used as an index.
            const int tab = std::clamp (selectedTab(), 0, tabCount - 1);
            const auto lines = tabLines (tab, catalog, settings.rightClickMode);
            const auto grid = f.view.getNoteArea();
            const auto anchor = anchorButton (panels, (float) f.view.width, grid[1] + grid[3], ui);
            // The number of lines decides the height, so the panel can change size when the tab
            // changes. Its lower right corner stays where it is, and the top edge moves.
            const auto r = overlayBounds (anchor, (float) f.view.width, ui, lines.size(), h.compatExpanded);
            h.panel = r;
            h.panelTop = r.getY();
            // In a roll 40 pixels wide or less there is no room and the width is 0. The stored
            // panel then contains no point, so press lets everything through.
            if (r.getWidth() <= 0.0f)
                return;
            const float x = r.getX(), y = r.getY(), w = r.getWidth();

            // Frame.
            fillVertical (g, r, Colour (0xF20E1220), Colour (0xF2060A12));
            g.fillRoundedRectangle (r, 6.0f);
            g.setColour (Colour (0xFF334155));
            g.drawRoundedRectangle (r.reduced (0.5f), 6.0f, 1.0f);

            // Title.
            {
                const auto font = juraSemiBoldFont (20.0f);
                float cx = x + 16.0f * ui;
                const Rect line (cx, y + 8.0f * ui, w, 26.0f * ui);
                g.setFont (font);
                const std::pair<const char*, Colour> pieces[] = {
                    {"Quick Start ", juce::Colours::white}, {"// ", accent}, {"Help", juce::Colours::white}};
                // The three title pieces form one line in two colours: each starts where the
                // measured width of the one before ends. Measuring and drawing must use the same
                // font, or the pieces would overlap or drift apart.
                for (const auto& [text, colour] : pieces)
                {
                    g.setColour (colour);
                    g.drawText (text, line.withX (cx).withWidth (w), juce::Justification::centredLeft, false);
                    cx += font.getStringWidthFloat (text);
                }
            }

            // Header buttons.
            h.close = Rect (x + w - 38.0f * ui, y + 8.0f * ui, 24.0f * ui, 24.0f * ui);
            drawTextWithMarks (g, juce::String::charToString ((juce::juce_wchar) 0x2715), juraSemiBoldFont (15.0f), Colour (0xFF64748B), h.close,
                               juce::Justification::centred);
            const auto pillFont = sairaSemiBoldFont (9.0f);
            // Each pill is its text plus 9 scaled pixels on either side. The header is laid out
            // from right to left, close button, shortcuts, docs, because each position is taken
            // from the neighbour to its right.
            const float pillW1 = pillFont.getStringWidthFloat ("ALL SHORTCUTS") + 18.0f * ui;
            const float pillW2 = pillFont.getStringWidthFloat ("ASK THE DOCS") + 18.0f * ui;
            h.shortcuts = Rect (h.close.getX() - 8.0f * ui - pillW1, y + 10.0f * ui, pillW1, 20.0f * ui);
            h.docs = Rect (h.shortcuts.getX() - 6.0f * ui - pillW2, y + 10.0f * ui, pillW2, 20.0f * ui);
            // drawHelpPill draws with the current font, so it has to be set here, after the close
            // mark, and must be the font the widths were measured with.
            g.setFont (pillFont);
            // hoverButton holds the value set by hover: 1 for the docs pill, 2 for the shortcuts
            // pill, 0 for neither.
            drawHelpPill (g, h.shortcuts, "ALL SHORTCUTS", h.hoverButton == 2, accent, ui);
            drawHelpPill (g, h.docs, "ASK THE DOCS", h.hoverButton == 1, accent, ui);

            // Tabs.
            h.tabs.clear();
            const float tabW = 62.0f * ui, tabH = 26.0f * ui;
            // Centres the row of tabs. At scale 1, with a panel 560 wide and seven tabs, the tabs
            // take 434 and the row starts 63 from the left edge.
            const float rowX = x + (w - tabCount * tabW) / 2.0f, rowY = y + 45.0f * ui;
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x40));
            // Shadow under the whole row, 2 pixels lower. It has to come before the tabs, which
            // then cover all but its lower rim.
            g.fillRoundedRectangle (Rect (rowX + 0.5f, rowY + 2.0f, tabCount * tabW - 1.0f, tabH), 4.0f);
            for (int i = 0; i < tabCount; ++i)
            {
                // The position in h.tabs is the tab number that press later selects, so tabs must
                // be added in order with none skipped.
                const Rect t (rowX + (float) i * tabW, rowY, tabW, tabH);
                h.tabs.push_back (t);
                drawSegment (g, t, tabLabel (i), i == tab, i == 0, i == tabCount - 1, accent, sairaSemiBoldFont (13.0f), true);
            }

            // Lines in two columns.
            const float colW = (w - 48.0f * ui) / 2.0f, rowH = 30.0f * ui;
            g.setFont (juraMediumFont (15.0f));
            for (int i = 0; i < lines.size(); ++i)
            {
                const float cx = x + 24.0f * ui + (float) (i % 2) * colW;
                const float cy = y + 83.0f * ui + (float) (i / 2) * rowH;
                g.setColour (accent.withAlpha (0.65f));
                g.fillRect (Rect (cx, cy + rowH / 2.0f - 3.5f, 7.0f, 7.0f));
                g.setColour (juce::Colours::white.withAlpha (0.9f));
                // The last argument lets a line too long for its column end in an ellipsis, which
                // matters when a narrow roll shrinks the panel.
                g.drawText (lines[i], juce::Rectangle<int> ((int) (cx + 14.0f * ui), (int) cy, (int) (colW - 18.0f * ui), (int) rowH),
                            juce::Justification::centredLeft, true);
            }

            // Footer.
            const float compatH = h.compatExpanded ? 30.0f * ui : 0.0f;
            // The footer sits above the optional compatibility row. At scale 1 with the row open
            // and the panel ending at 500, the footer runs from 432 to 470 and the row from 470 to
            // 500.
            const Rect footer (x, r.getBottom() - compatH - 38.0f * ui, w, 38.0f * ui);
            g.setColour (Colour (0xFF334155).withAlpha (0.5f));
            g.fillRect (Rect (x + 16.0f * ui, footer.getY(), w - 32.0f * ui, 1.0f));

            const float box = 14.0f * ui;
            const Rect check (x + 16.0f * ui, footer.getCentreY() - box / 2.0f, box, box);
            drawCheckBox (g, check, settings.getShowQuickStartOnOpen(), accent);
            g.setColour (Colour (0xFFCBD5E1));
            g.setFont (juraMediumFont (11.0f));
            g.drawText ("Show on Startup", Rect (check.getRight() + 5.0f, footer.getY(), 104.0f * ui, footer.getHeight()),
                        juce::Justification::centredLeft, false);
            // The press area takes in the label as well as the box, with 2 extra pixels above and
            // below.
            h.startup = Rect (check.getX(), check.getY() - 2.0f, 120.0f * ui, box + 4.0f);

            const float segH = 26.0f * ui, segTop = footer.getCentreY() - segH / 2.0f;
            // One press area spans both halves. press does not look at which half was hit; it
            // switches to the other preset either way.
            h.theme = Rect (x + w - 16.0f * ui - 104.0f * ui, segTop, 104.0f * ui, segH);
            // The lit half follows the brightness of the current background, not a theme's name,
            // so a theme outside the presets also lights one of the two.
            const bool dark = argbBrightness (ThemeRegistry::instance().getCurrent().background) < 0.5f;
            drawSegment (g, h.theme.withWidth (52.0f * ui), "Dark", dark, true, false, accent, sairaSemiBoldFont (11.0f), false);
            drawSegment (g, h.theme.withTrimmedLeft (52.0f * ui), "Light", !dark, false, true, accent, sairaSemiBoldFont (11.0f), false);

            const float scaleW = 34.0f * ui;
            // The six scale cells are placed leftwards from the theme switch, and the "Laggy or
            // glitchy?" text then gets what is left over, so the switch must be laid out first.
            const float scaleLeft = h.theme.getX() - 10.0f * ui - 6.0f * scaleW;
            const float ratio = uiScaleFactor (settings);
            for (int i = 0; i < 6; ++i)
            {
                const Rect s (scaleLeft + (float) i * scaleW, segTop, scaleW, segH);
                // Slot i belongs to scalePercents[i]; press uses the same index to find the
                // percentage.
                h.scale[(size_t) i] = s;
                // The tolerance absorbs rounding in the factor: a cell of 125 would light from
                // about 1.24 to 1.26. If the factor is near none of the six values, no cell is
                // lit.
                const bool on = std::abs ((float) scalePercents[i] / 100.0f - ratio) <= 0.01f;
                drawSegment (g, s, juce::String (scalePercents[i]) + "%", on, i == 0, i == 5, accent, sairaSemiBoldFont (11.0f), false);
            }

            const float laggyLeft = x + 16.0f * ui + 122.0f * ui, laggyRight = scaleLeft - 8.0f * ui;
            h.laggy = {};
            // The text needs more than 76 scaled pixels between the startup label and the scale
            // cells. At scale 1 a panel 560 wide leaves 218 - 138 = 80 and shows it; one 550 wide
            // leaves 70, and the rectangle stays empty so that press ignores it.
            if (laggyRight - laggyLeft > 76.0f * ui)
            {
                h.laggy = Rect (laggyLeft, footer.getY(), laggyRight - laggyLeft, footer.getHeight());
                g.setColour (h.compatExpanded ? accent : Colour (0xFF7C8BA1));
                g.setFont (juraMediumFont (11.0f));
                g.drawText ("Laggy or glitchy?", h.laggy, juce::Justification::centred, false);
            }

            h.compat = {};
            if (h.compatExpanded)
            {
                const Rect row (x + 16.0f * ui, footer.getBottom(), w - 32.0f * ui, 30.0f * ui);
                g.setColour (Colour (0xFF334155).withAlpha (0.5f));
                g.fillRect (row.withHeight (1.0f));
                const Rect c (row.getX(), row.getCentreY() - box / 2.0f, box, box);
                drawCheckBox (g, c, settings.useSoftwareRenderer, accent);
                g.setColour (Colour (0xFFCBD5E1));
                g.setFont (juraMediumFont (11.0f));
                g.drawText ("Compatibility renderer - slower, fixes rare display glitches", row.withTrimmedLeft (box + 5.0f),
                            juce::Justification::centredLeft, true);
                // The whole row toggles the renderer, not just its box. While the row is closed
                // the rectangle stays empty.
                h.compat = row;
            }
        }
    } // namespace

    // One static value for the whole process: each roll shows the same tab, and the choice
    // outlives closing the panel but not the program. The reference is writable, and press assigns
    // through it.
    int& selectedTab()
    {
        static int tab = 0;
        return tab;
    }

    const char* tabLabel (int tab)
    {
        static const char* labels[tabCount] = {"Notes", "Curves", "Select", "Navigate", "Synth", "More", "Trackpad"};
        return labels[std::clamp (tab, 0, tabCount - 1)];
    }

    // A key of 0 means that the tool has no shortcut, and the result is empty. keyed relies on
    // this to drop the key from its line.
    juce::String toolKeyLabel (const ToolCatalog& catalog, int toolId)
    {
        const int key = catalog.getTool (toolId).key;
        return key == 0 ? juce::String() : juce::String::charToString (juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key));
    }

    juce::StringArray tabLines (int tab, const ToolCatalog& c, int rightClickMode)
    {
        const auto mod = modifierOf (c, highlightSelectBinding);
        juce::StringArray slots;
        switch (std::clamp (tab, 0, tabCount - 1))
        {
            case 0:
                // Only mode 1 describes right-drag as erasing; any other value gives the context
                // menu text.
                slots = {"Click to place a note", "Shift+drag = set length",
                         rightClickMode == 1 ? "Right-click drag = erase" : "Right-click = context menu", mod + "+drag to highlight",
                         "Dbl-click for pitch pts", "Alt = free time", "Press, then Ctrl+drag = pitch desnap", "Esc = stop all notes",
                         "Shift+Right-drag = linked smart copy"};
                break;
            case 1:
                slots = {"Drag pitch points around", "Mid / Alt+click = curve", "Alt+drag handle = bezier", keyed (c, join, " = join notes/points"),
                         keyed (c, lfo, " = quick LFO, Ctrl+L = editor"), keyed (c, quickRamp, " = quick ramp, Ctrl+R = editor"),
                         "Delete = remove points", "Scroll to zoom", ""};
                break;
            case 2:
                slots = {mod + "+drag = box select", mod + "+Right-drag = select points", "Hold+drag = whole note", "Shift+click = multi-select",
                         "Ctrl+A = select all", "Ctrl+C / Ctrl+V to copy", "Ctrl+B = duplicate at end", "Shift+drag = duplicate",
                         "Highlight top bar = loop"};
                break;
            case 3:
                slots = {"Scroll = pan horizontally", "Mid-click+drag = pan view", "Ctrl+Scroll = H zoom", "Alt+Scroll = V zoom",
                         keyed (c, zoomToFit, " = zoom to fit all notes"), keyed (c, zoomToFit, " (with selection) = fit sel"),
                         keyed (c, cycleFollow, " = toggle follow mode"), "Loop: click the ruler flag, drag = end", "Alt+Right-drag = hear any moment"};
                break;
            case 4:
                slots = {"Click synth panel top right", "Pick an MPE synth for full compat", "Load a VST3 plugin", "Pitch bend range: 48st",
                         "Space = play/stop your DAW", "Esc = kill stuck notes", "Velocity in bottom panel", "Param strip maps CCs", ""};
                break;
            case 5:
                // trimStart removes the space that would lead the fourth line if the help tool had
                // no key.
                slots = {"Drag+drop file icon = MIDI", "Starting bar sets offset", "File > New Workspace",
                         (helpKeys (c) + " = shortcuts reference").trimStart(), "Shift+Up/Down = transpose", "Ctrl+Z = undo, Ctrl+Y = redo",
                         toolKeyLabel (c, pencil) + "=Pencil " + toolKeyLabel (c, point) + "=Point " + toolKeyLabel (c, select) + "=Select",
                         toolKeyLabel (c, cut) + "=Cut " + toolKeyLabel (c, brush) + "=Brush " + toolKeyLabel (c, stamp) + "=Stamp",
                         "Ctrl+Shift+Up/Down = duplicate & move"};
                break;
            default:
                slots = {"Two-finger drag = pan view", "Ctrl + scroll = H zoom", "Alt + scroll = V zoom", "Alt+click = mid-click",
                         "Pinch to zoom (if supported)", "Alt+click curve = bend it", "Alt+click point = bezier", "No middle button needed", ""};
                break;
        }
        juce::StringArray shown;
        for (const auto& s : slots)
        {
            // The first empty slot ends the list instead of being skipped, so an empty string may
            // only stand at the end. The Curves tab fills nine slots with the last one blank,
            // which gives eight lines in four rows.
            if (s.isEmpty())
                break;
            shown.add (s);
        }
        return shown;
    }

    // The panel shares the help button's right and bottom edges and grows left and up from there.
    // The roll's height is not considered, only its width.
    juce::Rectangle<float> overlayBounds (juce::Rectangle<float> helpButton, float rollWidth, float ui, int lineCount, bool compatExpanded)
    {
        // At most 560 scaled pixels, and at least 40 less than the roll: a roll 500 wide at scale
        // 1 gives 460. The outer max keeps a very narrow roll from producing a negative width.
        const float w = std::max (0.0f, std::min (rollWidth - 40.0f, 560.0f * ui));
        // Title 45, tabs 30, gap 8, the rows, gap 8, footer 38, and 30 more for the open
        // compatibility row. An odd line count is rounded up to a full row: nine lines at scale 1
        // make five rows and 279 in all, or 309 expanded. drawBody uses the same offsets, so both
        // have to change together.
        const float h = 45.0f * ui + 30.0f * ui + 8.0f * ui + (float) ((lineCount + 1) / 2) * 30.0f * ui + 8.0f * ui + 38.0f * ui
                        + (compatExpanded ? 30.0f * ui : 0.0f);
        return {helpButton.getRight() - w, helpButton.getBottom() - h, w, h};
    }

    juce::Rectangle<float> anchorButton (const RollPanels& panels, float rollWidth, float gridBottom, float ui)
    {
        if (!panels.helpButton.isEmpty())
            return panels.helpButton;
        // No "?" button painted yet: where it sits, at the grid's lower right corner (above the
        // strips along the roll's bottom).
        const float side = 24.0f * ui;
        // The square ends 12 scaled pixels short of the right and bottom edges. At scale 1, a roll
        // 800 wide with the grid ending at 600 puts it at 764, 564.
        return {rollWidth - 12.0f * ui - side, gridBottom - 12.0f * ui - side, side, side};
    }

    // Walks the outline clockwise from the top left. The first segment gets a rounded top left and
    // a cut bottom left corner, the last a cut top right and a rounded bottom right one; sides
    // facing a neighbour stay square so that the segments join without gaps.
    juce::Path tabShape (juce::Rectangle<float> r, float corner, float chamfer, bool first, bool last)
    {
        const float l = r.getX(), t = r.getY(), ri = r.getRight(), b = r.getBottom();
        juce::Path p;
        if (first)
        {
            p.startNewSubPath (l, t + corner);
            p.quadraticTo (l, t, l + corner, t);
        }
        else
            p.startNewSubPath (l, t);
        if (last)
        {
            p.lineTo (ri - chamfer, t);
            p.lineTo (ri, t + chamfer);
            p.lineTo (ri, b - corner);
            p.quadraticTo (ri, b, ri - corner, b);
        }
        else
        {
            p.lineTo (ri, t);
            p.lineTo (ri, b);
        }
        if (first)
        {
            p.lineTo (l + chamfer, b);
            p.lineTo (l, b - chamfer);
        }
        else
            p.lineTo (l, b);
        // Closing the path draws the left edge, back up to the starting point.
        p.closeSubPath();
        return p;
    }

    // Fills with whatever colour or gradient the caller has set on g.
    void drawHelpTabShape (juce::Graphics& g, juce::Rectangle<float> r, float corner, float chamfer, bool first, bool last)
    {
        g.fillPath (tabShape (r, corner, chamfer, first, last));
    }

    void drawHelpPill (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& label, bool active, juce::Colour accent, float ui)
    {
        const float corner = 4.0f * ui;
        // The casts choose the withAlpha overload that takes 0 to 255 rather than a fraction: 41
        // is about 16 percent and 204 is 80 percent.
        g.setColour (active ? accent.withAlpha ((juce::uint8) 41) : juce::Colours::white.withAlpha ((juce::uint8) 0x0A));
        g.fillRoundedRectangle (r, corner);
        g.setColour (active ? accent.withAlpha ((juce::uint8) 204) : Colour (0xFF334155));
        // Pulling the rectangle in by half a pixel keeps the one pixel outline inside the pill.
        g.drawRoundedRectangle (r.reduced (0.5f), corner, 1.0f);
        g.setColour (active ? juce::Colours::white : Colour (0xFF94A3B8));
        g.drawText (label, r.toNearestInt(), juce::Justification::centred, false);
    }

    // Empties the stored rectangles so that no control from an earlier layout can still be hit.
    // The expanded row and the hover state are not layout and are carried over; any further state
    // added to panels.help that must survive a repaint needs the same treatment.
    void clearRects (const RollFrame& f)
    {
        if (f.panels == nullptr)
            return;
        auto& h = f.panels->help;
        const bool compat = h.compatExpanded;
        const int hover = h.hoverButton;
        h = {};
        h.compatExpanded = compat;
        h.hoverButton = hover;
    }

    void drawHelpOverlay (juce::Graphics& g, const RollFrame& f, HitZones&)
    {
        if (f.panels == nullptr)
            return;
        clearRects (f);
        // It fades in over 150 ms (alpha 1 - (1 - p)^2); until opaque another frame is asked for.
        const float p = std::clamp ((float) (f.nowMs - f.state.helpOpenedAt) / 150.0f, 0.0f, 1.0f);
        const float alpha = 1.0f - (1.0f - p) * (1.0f - p);
        // Halfway, at 75 ms, alpha is 0.75. The threshold is passed at about 145 ms, after which
        // the body is drawn directly and this function asks for no more frames.
        if (alpha < 0.999f)
        {
            // The layer fades the finished picture as one. With alpha applied to each shape,
            // overlapping parts would show through one another.
            g.beginTransparencyLayer (alpha);
            drawBody (g, f, *f.panels, f.uiScale);
            g.endTransparencyLayer();
            if (f.wantsAnotherFrame != nullptr)
                *f.wantsAnotherFrame = true;
        }
        else
            drawBody (g, f, *f.panels, f.uiScale);
    }

    // Returns false only when the panel is closed or the point lies outside it, so the caller can
    // pass the press on. Inside, the press is consumed even where it hits no control.
    bool press (RollPanels& panels, juce::Point<float> p, Environment& env)
    {
        auto& h = panels.help;
        if (!panels.helpOverlayOpen || !h.panel.contains (p))
            return false;
        if (h.docs.contains (p))
        {
            // Without a usable address or a callback nothing opens, but the press still counts as
            // handled.
            if (const auto address = docsAddress (env.settings); address.isNotEmpty() && env.openAddress)
                env.openAddress (address);
            return true;
        }
        if (h.shortcuts.contains (p))
        {
            // The flag is cleared before the callback runs, so the callback already finds the help
            // panel closed.
            panels.helpOverlayOpen = false;
            if (env.openShortcuts)
                env.openShortcuts();
            return true;
        }
        if (h.close.contains (p))
        {
            panels.helpOverlayOpen = false;
            return true;
        }
        for (int i = 0; i < (int) h.tabs.size(); ++i)
            if (h.tabs[(size_t) i].contains (p))
                return selectedTab() = i, true;
        if (h.startup.contains (p))
        {
            env.settings.setShowQuickStartOnOpen (!env.settings.getShowQuickStartOnOpen());
            return true;
        }
        if (h.theme.contains (p))
        {
            // Asks for preset 1 when the theme is dark and for preset 0 otherwise.
            if (env.choosePresetTheme)
                env.choosePresetTheme (env.darkTheme ? 1 : 0);
            return true;
        }
        if (!h.laggy.isEmpty() && h.laggy.contains (p))
        {
            // Only the flag changes here; the next paint makes the panel taller and records the
            // new row.
            h.compatExpanded = !h.compatExpanded;
            return true;
        }
        if (!h.compat.isEmpty() && h.compat.contains (p))
        {
            // The new value is worked out once, so the setting and the renderer switch receive the
            // same one.
            const bool on = !env.settings.useSoftwareRenderer;
            env.settings.setUseSoftwareRenderer (on);
            if (env.switchRenderer)
                env.switchRenderer (on);
            return true;
        }
        for (int i = 0; i < 6; ++i)
            if (h.scale[(size_t) i].contains (p))
            {
                // Pressing the scale already in use changes nothing, yet is still consumed.
                if (scalePercents[i] != uiScalePercent (env.settings) && env.chooseScale)
                    env.chooseScale (scalePercents[i]);
                return true;
            }
        return true;
    }

    // Returns true only when the hovered pill changes, which tells the caller that a repaint is
    // worthwhile. While the panel is closed the result is 0, so a leftover highlight is cleared by
    // the next move.
    bool hover (RollPanels& panels, juce::Point<float> p)
    {
        auto& h = panels.help;
        const int now = !panels.helpOverlayOpen ? 0 : h.docs.contains (p) ? 1 : h.shortcuts.contains (p) ? 2 : 0;
        if (now == h.hoverButton)
            return false;
        h.hoverButton = now;
        return true;
    }

    bool overControl (const RollPanels& panels, juce::Point<float> p)
    {
        const auto& h = panels.help;
        if (!panels.helpOverlayOpen)
            return panels.helpButton.contains (p);
        // An empty rectangle contains no point, so the laggy text and the compatibility row need
        // no separate check while they are hidden.
        for (const auto& r : {h.docs, h.shortcuts, h.close, h.startup, h.theme, h.laggy, h.compat})
            if (r.contains (p))
                return true;
        for (const auto& r : h.tabs)
            if (r.contains (p))
                return true;
        for (const auto& r : h.scale)
            if (r.contains (p))
                return true;
        return false;
    }

    juce::String docsAddress (const AppSettings& settings)
    {
        // Only a web address is opened, never a file or another scheme.
        const auto address = settings.docsPageUrl.trim();
        return address.startsWithIgnoreCase ("https://") || address.startsWithIgnoreCase ("http://") ? address : juce::String();
    }
} // namespace quillotone::help
