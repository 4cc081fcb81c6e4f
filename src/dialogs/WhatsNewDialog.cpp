/*
 * Draws the release-notes dialog by hand, without child components, and answers the mouse and
 * keyboard itself. The rectangle getters work out the layout from the component's size and the
 * interface scale, and both paint and hitTestTarget read them, so what is drawn and what can be
 * clicked stay together. Mouse moves store the target under the pointer in hoverTarget, and paint
 * picks the highlights from it. Clicks switch activeTab, flip the startup setting or end in
 * dismiss, which updates the news store before it calls onClose.
 */
#include "dialogs/WhatsNewDialog.h"

#include "ui/StyleDrawing.h"
#include "ui/StyleFonts.h"
#include "ui/UiScale.h"
#include "services/WhatsNewStore.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"

namespace
{
    // Left and top edges count as inside, right and bottom edges do not, so two rectangles that
    // share an edge never both claim a point. A rectangle from x 10 with width 20 takes 10 but not
    // 30.
    bool inside (juce::Rectangle<float> r, juce::Point<float> p)
    {
        return p.x >= r.getX() && p.x < r.getRight() && p.y >= r.getY() && p.y < r.getBottom();
    }
} // namespace

WhatsNewDialog::WhatsNewDialog (bool preferNews, juce::String version) : appVersion (std::move (version))
{
    const float s = currentUiScaleFactor();
    headerHeight = 46.0f * s;
    tabBarHeight = 27.0f * s;
    footerHeight = 62.0f * s;
    // Without keyboard focus keyPressed would not get the Escape key.
    setWantsKeyboardFocus (true);
    // No news feed yet: the news tab has no entries, so the dialog opens on the notes.
    const bool hasNewsEntries = false;
    // && binds tighter than ?:, so the news tab (0) needs both the caller's wish and entries to
    // show. With hasNewsEntries false the result is 1 whatever preferNews says.
    activeTab = preferNews && hasNewsEntries ? 0 : 1;
}

// Returns a fresh copy on each call, and paintNotes calls it on every paint, so the list should
// stay short and cheap to build. The order here is the order on screen.
std::vector<WhatsNewDialog::NoteSection> WhatsNewDialog::builtInNoteSections()
{
    return {
        {"Highlights",
         {"Tunings: exact-ratio scales, Scala keyboard maps (.kbm), an adjustable reference pitch, EDO grids and an undoable Retune.",
          "Quillotone now also runs as a MIDI effect plug-in.",
          "Finer snap choices (dotted and triplet) with an automatic density setting.",
          "New ways to erase and duplicate notes with the mouse."}},
        {"Improved",
         {"Chords and LFOs work on bent and selected notes alike.", "Rhythms and chop settings can be saved and reused.",
          "Brush strokes and recordings keep the shape you played.", "Scale tools and zoom preferences.",
          "Looped time selections, a chord and key readout and a clearer scope."}},
        {"Fixed",
         {"Built-in instruments no longer fall back to the synth sound.", "Sketches and imported MIDI keep their tempo.",
          "Reopening the plug-in window returns to your pattern; keyboard notes no longer stick."}},
    };
}

// The card takes 92% of each side up to a scaled maximum, and is centred. In a 1000 x 600 editor
// at scale 1 the width is min(920, 680) = 680 and the height min(552, 560) = 552, which puts the
// corner at 160, 24. The other rectangles hang off this one.
juce::Rectangle<float> WhatsNewDialog::getPanelBounds() const
{
    const float s = currentUiScaleFactor(), W = (float) getWidth(), H = (float) getHeight();
    const float pw = std::min (0.92f * W, 680.0f * s), ph = std::min (0.92f * H, 560.0f * s);
    return {W / 2.0f - pw / 2.0f, H / 2.0f - ph / 2.0f, pw, ph};
}

// Takes 0 for news or 1 for notes. Each step is one tab width plus a 6 unit gap: at scale 1 with
// the card at x 160, tab 0 runs from 180 to 296 and tab 1 starts at 302.
juce::Rectangle<float> WhatsNewDialog::getTabBounds (int tab) const
{
    const float s = currentUiScaleFactor();
    const auto p = getPanelBounds();
    return {p.getX() + 20.0f * s + (float) tab * (116.0f * s + 6.0f * s), p.getY() + headerHeight - 5.0f * s, 116.0f * s,
            tabBarHeight};
}

juce::Rectangle<float> WhatsNewDialog::getCloseIconBounds() const
{
    const float s = currentUiScaleFactor();
    const auto p = getPanelBounds();
    return {p.getRight() - 38.0f * s, p.getY() + 11.0f * s, 27.0f * s, 27.0f * s};
}

// Anchored to the lower right corner. The offsets include the button's own size, so 96 - 78 and 46
// - 28 both leave a margin of 18 units.
juce::Rectangle<float> WhatsNewDialog::getCloseButtonBounds() const
{
    const float s = currentUiScaleFactor();
    const auto p = getPanelBounds();
    return {p.getRight() - 96.0f * s, p.getBottom() - 46.0f * s, 78.0f * s, 28.0f * s};
}

juce::Rectangle<float> WhatsNewDialog::getStartupToggleBounds() const
{
    const float s = currentUiScaleFactor();
    const auto p = getPanelBounds();
    return {p.getX() + 20.0f * s, p.getBottom() - 44.0f * s, 13.0f * s, 13.0f * s};
}

// Expects a point in this component's own coordinates. The first match wins, and a point on the
// card's blank parts gives none just as one on the backdrop does; mouseDown tells those two apart.
WhatsNewDialog::HitTarget WhatsNewDialog::hitTestTarget (juce::Point<float> p) const
{
    const float s = currentUiScaleFactor();
    if (inside (getCloseIconBounds(), p))
        return closeIcon;
    if (inside (getCloseButtonBounds(), p))
        return closeButton;
    const auto box = getStartupToggleBounds();
    // The clickable area is wider than the drawn box so that the label beside it works too. At
    // scale 1 the 13 unit box becomes a strip 240 wide and 21 high that starts 4 to the left of
    // it.
    if (inside ({box.getX() - 4.0f, box.getY() - 4.0f, 240.0f * s, box.getHeight() + 8.0f}, p))
        return startupToggle;
    if (inside (getTabBounds (0), p))
        return newsTab;
    if (inside (getTabBounds (1), p))
        return notesTab;
    return none;
}

void WhatsNewDialog::dismiss()
{
    auto& settings = AppSettings::instance();
    quillotone::WhatsNewStore::instance().setUnseenCount (0);
    quillotone::WhatsNewStore::recordWhatsNewVersion (settings, appVersion);
    // The callback comes last because the owner deletes the dialog in answer to it. Nothing after
    // this call, here or in the callers, may touch a member.
    if (onClose)
        onClose();
}

// Paints from back to front: backdrop, card, title, tabs, the active tab's body, then the footer.
// Count and checkbox state are read afresh each time, so a handler only has to change them and
// call repaint.
void WhatsNewDialog::paint (juce::Graphics& g)
{
    const float s = currentUiScaleFactor();
    const auto accent = juce::Colour (PianoColors::accent());
    const auto p = getPanelBounds();

    g.fillAll (juce::Colour (0xB8060A12));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xF20E1220), 0.0f, p.getY(), juce::Colour (0xF2060A12), 0.0f,
                                             p.getBottom(), false));
    g.fillRoundedRectangle (p, 6.0f);
    g.setColour (juce::Colour (0xFF334155));
    g.drawRoundedRectangle (p.reduced (0.5f), 6.0f, 1.0f);
    g.setColour (juce::Colour (0x12FFFFFF));
    // The light line along the top edge starts and ends 6 pixels in, which is the corner radius,
    // so it stays on the straight part of the border.
    g.fillRect (juce::Rectangle<float> (p.getX() + 6.0f, p.getY(), p.getWidth() - 12.0f, 1.0f));

    g.setColour (juce::Colours::white);
    g.setFont (juraSemiBoldFont (17.0f));
    g.drawText ("What's New", juce::Rectangle<float> (p.getX() + 20.0f, p.getY() + 13.0f, p.getWidth() - 70.0f, 22.0f).toNearestInt(),
                juce::Justification::centredLeft, true);
    drawCloseIcon (g, getCloseIconBounds(), hoverTarget == closeIcon);

    const int unread = quillotone::WhatsNewStore::instance().unseenCount();
    const char* labels[] = {"News", "Release Notes"};
    for (int i = 0; i < 2; ++i)
    {
        const auto tab = getTabBounds (i);
        // Tab i corresponds to hit target 100 + i, which gives newsTab (100) and notesTab (101).
        // Renumbering the enum would break the hover highlight here.
        const bool active = activeTab == i, hovered = hoverTarget == 100 + i;
        if (active)
        {
            g.setColour (accent.withAlpha (0.14f));
            g.fillRoundedRectangle (tab, 4.0f);
            g.setColour (accent.withAlpha (0.55f));
            g.drawRoundedRectangle (tab.reduced (0.5f), 4.0f, 1.0f);
            g.setColour (juce::Colours::white);
            g.setFont (juraSemiBoldFont (12.5f));
        }
        else
        {
            if (hovered)
            {
                g.setColour (juce::Colour (0x0BFFFFFF));
                g.fillRoundedRectangle (tab, 4.0f);
            }
            g.setColour (juce::Colour (hovered ? 0xFFCBD5E1 : 0xFF64748B));
            g.setFont (juraMediumFont (12.5f));
        }
        g.drawText (labels[i], tab.toNearestInt(), juce::Justification::centred, true);
        // The unread dot belongs to the news tab alone and is left out while that tab is open.
        if (i == 0 && unread >= 1 && activeTab != 0)
        {
            g.setColour (accent);
            g.fillEllipse (tab.getRight() - 15.0f, tab.getY() + 6.0f, 7.0f, 7.0f);
        }
    }
    const auto tab0 = getTabBounds (0);
    g.setColour (juce::Colour (0x14FFFFFF));
    g.fillRect (juce::Rectangle<float> (p.getX() + 20.0f, tab0.getBottom() + 5.0f, p.getWidth() - 40.0f, 1.0f));

    // The body lies between the tab bar and the footer. At scale 1 in a card 560 high it starts 46
    // + 27 + 12 = 85 below the card's top and ends at 560 - 62 = 498, so it is 413 high. The lower
    // limit of 40 keeps the height positive on a very small card.
    const float top = p.getY() + headerHeight + tabBarHeight + 12.0f;
    const auto view = juce::Rectangle<float> (p.getX() + 20.0f, top, p.getWidth() - 40.0f,
                                              std::max (40.0f, (p.getBottom() - footerHeight) - top));
    {
        // The clip keeps long notes out of the footer. The saved state is restored at the end of
        // this block; without that the footer below would be clipped away as well.
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (view.toNearestInt());
        if (activeTab == 0)
            paintNews (g, view);
        else
            paintNotes (g, view);
    }

    const bool checked = AppSettings::instance().showWhatsNewOnStartup;
    const auto box = getStartupToggleBounds();
    g.setColour (checked ? accent : juce::Colour (0xFF3D4A5C));
    g.drawRoundedRectangle (box.reduced (0.5f), 3.0f, 1.0f);
    if (checked)
    {
        g.setColour (accent);
        g.fillRoundedRectangle (box.reduced (3.5f), 1.5f);
    }
    g.setColour (juce::Colour (hoverTarget == startupToggle ? 0xFFCBD5E1 : 0xFF6B7C94));
    g.setFont (juraMediumFont (11.5f));
    g.drawText ("Show new items on startup",
                juce::Rectangle<int> ((int) (box.getRight() + 7.0f), (int) box.getY() - 3, (int) (220.0f * s), (int) (20.0f * s)),
                juce::Justification::centredLeft, true);

    g.setColour (juce::Colour (0xFF44536B));
    g.setFont (juraMediumFont (10.5f));
    const float footY = p.getBottom() - 24.0f * s;
    g.drawText ("Reopen any time from  File  >  What's New",
                juce::Rectangle<float> (p.getX() + 20.0f * s, footY, p.getWidth() - 40.0f * s, 16.0f * s).toNearestInt(),
                juce::Justification::centredLeft, true);

    const auto close = getCloseButtonBounds();
    const bool closeHot = hoverTarget == closeButton;
    g.setColour (juce::Colour (closeHot ? 0x18FFFFFF : 0x0CFFFFFF));
    g.fillRoundedRectangle (close, 4.0f);
    g.setColour (juce::Colour (closeHot ? 0xFF4A5A70 : 0xFF33415A));
    g.drawRoundedRectangle (close.reduced (0.5f), 4.0f, 1.0f);
    g.setColour (closeHot ? juce::Colours::white : juce::Colour (0xFF94A3B8));
    g.setFont (juraMediumFont (12.5f));
    g.drawText ("Close", close.toNearestInt(), juce::Justification::centred, true);
}

void WhatsNewDialog::paintNews (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (juce::Colour (0xFF5B6B82));
    g.setFont (juraMediumFont (13.0f));
    g.drawText ("No news right now.", juce::Rectangle<float> (area.getX(), area.getY() + 34.0f, area.getWidth(), 20.0f).toNearestInt(),
                juce::Justification::centred, true);
    g.setColour (juce::Colour (0xFF44536B));
    g.setFont (juraMediumFont (11.5f));
    g.drawText ("Anything worth knowing will show up here.",
                juce::Rectangle<float> (area.getX(), area.getY() + 56.0f, area.getWidth(), 18.0f).toNearestInt(),
                juce::Justification::centred, true);
}

// Builds all the notes as one attributed string, so word wrap and the spacing between sections
// come from a single layout instead of hand-counted line positions.
void WhatsNewDialog::paintNotes (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto accent = juce::Colour (PianoColors::accent());
    juce::AttributedString text;
    text.setWordWrap (juce::AttributedString::byWord);
    text.append ("v" + appVersion + "\n", juraSemiBoldFont (15.0f), juce::Colours::white);
    for (const auto& section : builtInNoteSections())
    {
        text.append ("\n" + section.heading + "\n", juraSemiBoldFont (12.5f), accent);
        // The bullet goes through CharPointer_UTF8 because juce::String expects plain ASCII from
        // an ordinary char literal.
        for (const auto& item : section.items)
            text.append (juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa2 ")) + item + "\n", juraMediumFont (12.5f),
                         juce::Colour (0xFFB6C2D4));
    }
    juce::TextLayout layout;
    // The layout is wrapped to the same width it is drawn in on the next line, 10 less than the
    // area. Change both together, or lines will break at the wrong place.
    layout.createLayout (text, area.getWidth() - 10.0f);
    layout.draw (g, area.withTrimmedRight (10.0f));
}

void WhatsNewDialog::mouseMove (const juce::MouseEvent& e)
{
    const int target = hitTestTarget (e.position);
    // Moves within one target end here, so the whole dialog is repainted only when the highlight
    // really changes.
    if (target == hoverTarget)
        return;
    hoverTarget = target;
    setMouseCursor (target != none ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

// No move event arrives once the pointer has left, so the highlight has to be cleared here or the
// last target would stay lit.
void WhatsNewDialog::mouseExit (const juce::MouseEvent&)
{
    if (hoverTarget == none)
        return;
    hoverTarget = none;
    repaint();
}

void WhatsNewDialog::mouseDown (const juce::MouseEvent& e)
{
    switch (hitTestTarget (e.position))
    {
        // Opening the news tab counts as reading it, so the unread count goes to zero at once and
        // not only on closing.
        case newsTab: activeTab = 0; quillotone::WhatsNewStore::instance().setUnseenCount (0); repaint(); break;
        case notesTab: activeTab = 1; repaint(); break;
        case startupToggle:
        {
            auto& settings = AppSettings::instance();
            settings.showWhatsNewOnStartup = !settings.showWhatsNewOnStartup;
            // Saved right away, so the choice does not depend on how or when the dialog is closed.
            settings.save();
            repaint();
            break;
        }
        case closeButton:
        case closeIcon: dismiss(); break;
        case none:
            // A click on an empty part of the card must do nothing; only one outside it, on the
            // backdrop, closes the dialog.
            if (!getPanelBounds().contains (e.position))
                dismiss();
            break;
    }
}

bool WhatsNewDialog::keyPressed (const juce::KeyPress& key)
{
    // Returning false for other keys lets JUCE offer them to the parent components.
    if (key.getKeyCode() != juce::KeyPress::escapeKey)
        return false;
    dismiss();
    return true;
}
