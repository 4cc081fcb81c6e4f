/*
 * Lays out, paints and operates a tool panel from the list of controls its subclass describes.
 * controls() builds that list anew for each use and layoutHits turns it into rectangles that carry
 * an index into it, so painting, mouse handling and lookups share one geometry. The index only
 * fits if controls() gives the same order both times within a call. Values live in the subclass: a
 * press goes through the control's set and then, unless a choice is silent, to controlChanged.
 * Buttons are the exception in painting, as syncButtons keeps a real child component for each.
 */
#include "pianoroll/dialogs/ToolDialog.h"
#include "ui/OpenLabelEdits.h"

#include "pianoroll/core/RollSettings.h"
#include "settings/ThemeColours.h"
#include "settings/ToolCatalog.h"
#include "ui/UiScale.h"
#include "ui/StyleFonts.h"

#include <cmath>

namespace quillotone
{

namespace
{
// Colours are ARGB. The card's two fills have alpha F2, about 95 percent, so what lies behind
// shows through a little.
constexpr juce::uint32 cardTop = 0xF20E1220, cardBottom = 0xF2060A12, cardOutline = 0xFF334155, mutedText = 0xFF94A3B8,
                       controlFill = 0xFF0D1320, controlOutline = 0xFF243044;

// A control without a getter reads as 0, so a choice lights its first cell and a toggle shows off.
// setValue likewise ignores a control without a setter.
double valueOf (const ToolDialog::Control& c) { return c.get ? c.get() : 0.0; }
void setValue (const ToolDialog::Control& c, double v)
{
    if (c.set)
        c.set (v);
}
} // namespace

ToolDialog::ToolDialog (juce::String t, int w, int h) : title (std::move (t)), baseWidth (w), baseHeight (h)
{
    setWantsKeyboardFocus (true);
    // Entering, leaving, pressing or releasing the mouse repaints the panel, and paint reads the
    // hover of the close mark at that moment.
    setRepaintsOnMouseActivity (true);
    markAsHostedNoteDialog (*this);
    setSize (w, h);
}

juce::Point<int> ToolDialog::cornerPlacement (int rollWidth, int rollHeight, int w, int h)
{
    // Bottom right corner, 20 from the right and 70 from the bottom. A 480 by 430 panel in a 1000
    // by 700 roll lands at (500, 200). In a roll 400 wide, x would be -100 and becomes 10, so the
    // left edge stays in view.
    return { std::max (10, rollWidth - w - 20), std::max (30, rollHeight - h - 70) };
}

juce::String ToolDialog::quickApplyFooter (int toolId)
{
    const auto key = ToolCatalog::instance().getToolKeyLabel (toolId);
    return "Quick Apply: " + key + "   Settings: Ctrl+" + key;
}

juce::Font ToolDialog::panelFont (const juce::Font& f)
{
    // The height passed in already carries the panel's own scale, so the UI factor is divided out:
    // 22 at a factor of 2 becomes 11. Factors below 0.5 count as 0.5, which also rules out
    // dividing by zero.
    return f.withHeight (f.getHeight() / std::max (currentUiScaleFactor(), 0.5f));
}

void ToolDialog::paintPanel (juce::Graphics& g, juce::Rectangle<float> area, float corner)
{
    g.setGradientFill (juce::ColourGradient (juce::Colour (cardTop), 0.0f, area.getY(), juce::Colour (cardBottom), 0.0f,
                                             area.getBottom(), false));
    g.fillRoundedRectangle (area, corner);
    g.setColour (juce::Colour (cardOutline));
    // Half a pixel inwards, so the one pixel stroke falls wholly inside the area and is not
    // clipped at the component's edge.
    g.drawRoundedRectangle (area.reduced (0.5f), corner, 1.0f);
    g.setColour (juce::Colour (0x12FFFFFFu));
    g.fillRect (juce::Rectangle<float> (area.getX() + 5.0f, area.getY() + 1.0f, area.getWidth() - 10.0f, 1.0f));
}

void ToolDialog::paintGrip (juce::Graphics& g, float centreX, float top)
{
    g.setColour (juce::Colour (0x40FFFFFFu));
    // Columns start at -9.5, -1.5 and 6.5 from the centre and are 3 wide, so the dots span -9.5 to
    // 9.5 evenly.
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col)
            g.fillRect (juce::Rectangle<float> (centreX - 9.5f + 8.0f * (float) col, top + 6.0f * (float) row, 3.0f, 3.0f));
}

void ToolDialog::paintCloseMark (juce::Graphics& g, juce::Rectangle<float> box, bool hovered, float height)
{
    if (hovered)
    {
        g.setColour (juce::Colour (0x1AFFFFFFu));
        g.fillRoundedRectangle (box, 4.0f);
    }
    drawTextWithMarks (g, juce::String::charToString ((juce::juce_wchar) 0x2715), panelFont (juraMediumFont (height)),
                       hovered ? juce::Colour (0xFFE2E8F0) : juce::Colour (0xFF64748B), box, juce::Justification::centred);
}

void ToolDialog::beginMove (const juce::MouseEvent& e, float limitScale)
{
    // At least this much of the panel stays inside its parent, so it can be caught again after a
    // drag: at a scale of 1.5, 60 pixels vertically and 90 horizontally.
    const int tb = juce::roundToInt (40.0f * limitScale), lr = juce::roundToInt (60.0f * limitScale);
    constrainer.setMinimumOnscreenAmounts (tb, lr, tb, lr);
    dragger.startDraggingComponent (this, e);
    moving = true;
}

void ToolDialog::continueMove (const juce::MouseEvent& e)
{
    // Without a beginMove first there is no start point to drag from, so the call does nothing.
    if (moving)
        dragger.dragComponent (this, e, &constrainer);
}

void ToolDialog::enableTooltips()
{
    // Later calls keep the first window. It does not own tipLook, which therefore has to outlive
    // it.
    if (tipWindow != nullptr)
        return;
    tipWindow = std::make_unique<juce::TooltipWindow> (this, 450);
    tipWindow->setLookAndFeel (&tipLook);
}

juce::Rectangle<int> ToolDialog::sizeAt (float s) const
{
    // Fractions are cut off, not rounded: a height of 430 at 1.25 is 537.5 and gives 537.
    return { 0, 0, (int) ((double) baseWidth * s), (int) ((double) baseHeight * s) };
}

float ToolDialog::scale() const noexcept { return juce::jmax (0.1f, (float) getWidth() / (float) baseWidth); }

juce::Rectangle<float> ToolDialog::getCloseBox() const
{
    const float s = scale();
    return { (float) getWidth() - 30.0f * s, 8.0f * s, 22.0f * s, 22.0f * s };
}

// Gives the hit rectangles in list order, with the buttons last. Part -2 is a whole row, -1 the
// single area of a slider, toggle or button, and 0 upwards the cells of a choice; a stepper has 0
// for minus and 1 for plus. The row comes before its own controls, so callers looking for a
// control have to skip -2.
std::vector<ToolDialog::Hit> ToolDialog::layoutHits()
{
    const float s = scale();
    const auto list = controls();
    std::vector<Hit> hits;
    const float pad = 16.0f * s, rowH = 24.0f * s, gap = 4.0f * s;
    float y = 44.0f * s + (subtitle().isNotEmpty() ? 20.0f * s : 0.0f);
    // Labels take 36 percent of the inner width. For a panel 480 wide at scale 1 that is 448 *
    // 0.36 = 161.28, so controls start at 177.28 and end at 464. paint uses the same 0.36, and
    // both have to change together.
    const float w = (float) getWidth(), labelW = (w - 2.0f * pad) * 0.36f;
    const float left = pad + labelW, right = w - pad;
    std::vector<int> buttons;
    for (int i = 0; i < (int) list.size(); ++i)
    {
        const auto& c = list[(size_t) i];
        if (c.kind == Kind::button)
        {
            // Buttons take no row of their own; they are placed along the bottom once the rows are
            // done.
            buttons.push_back (i);
            continue;
        }
        const float thisRowH = c.height * s;
        const juce::Rectangle<float> row (pad, y, w - 2.0f * pad, thisRowH);
        hits.push_back ({ row, i, -2 }); // the row itself (label and control)
        if (c.kind == Kind::choice && c.options.size() > 0)
        {
            // The cells share the control width evenly: three options over 286.72 get about 95.6
            // each, less a gap of 2. Their height comes from rowH, even when the row itself is
            // taller.
            const float cw = (right - left) / (float) c.options.size();
            for (int o = 0; o < c.options.size(); ++o)
                hits.push_back ({ { left + cw * (float) o, y + 2.0f * s, cw - 2.0f * s, rowH - 4.0f * s }, i, o });
        }
        else if (c.kind == Kind::slider)
            hits.push_back ({ { left, y + 4.0f * s, right - left - 64.0f * s, rowH - 8.0f * s }, i, -1 });
        else if (c.kind == Kind::toggle)
            hits.push_back ({ { left, y + 4.0f * s, rowH - 8.0f * s, rowH - 8.0f * s }, i, -1 });
        else if (c.kind == Kind::stepper)
        {
            // Each button is 20 wide at scale 1 and plus starts at 84, which leaves 64 between
            // them for the value that paint draws.
            hits.push_back ({ { left, y + 2.0f * s, rowH - 4.0f * s, rowH - 4.0f * s }, i, 0 });
            hits.push_back ({ { left + 84.0f * s, y + 2.0f * s, rowH - 4.0f * s, rowH - 4.0f * s }, i, 1 });
        }
        y += thisRowH + gap;
    }
    const float bh = 30.0f * s, bw = 96.0f * s;
    float x = w - pad;
    // Runs backwards from the right edge, so the last button listed is the rightmost. In a panel
    // 480 wide, Apply starts at 464 - 96 = 368 and Cancel, listed before it, at 368 - 8 - 96 =
    // 264.
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it)
    {
        x -= bw;
        hits.push_back ({ { x, (float) getHeight() - pad - bh, bw, bh }, *it, -1 });
        x -= 8.0f * s;
    }
    return hits;
}

juce::Rectangle<float> ToolDialog::findControl (const juce::String& label, int part)
{
    const auto list = controls();
    // A note row has only its -2 rectangle, so asking for part -1 finds that one too. With equal
    // labels the first match wins, and no match gives an empty rectangle.
    for (const auto& h : layoutHits())
        if (list[(size_t) h.control].label == label && (h.part == part || (part == -1 && h.part == -2 && list[(size_t) h.control].kind == Kind::note)))
            return h.rect;
    return {};
}

// Finds the button by label and runs it as a click would. A disabled button or one without a
// handler counts as not found and gives false.
bool ToolDialog::pressButton (const juce::String& label)
{
    const auto list = controls();
    for (const auto& h : layoutHits())
    {
        const auto& c = list[(size_t) h.control];
        if (c.kind == Kind::button && c.label == label && c.press && c.enabled)
        {
            // Comes before the handler so that the action follows the open edits; Cancel leaves
            // them out.
            if (!c.isCancel)
                takeOpenLabelEdits (*this);
            // The handler may close and delete-later this dialog: nothing of it is touched after.
            auto press = c.press;
            press();
            return true;
        }
    }
    return false;
}

void ToolDialog::paint (juce::Graphics& g)
{
    syncButtons(); // the row may have changed with the settings; the buttons paint after this
    const float s = scale();
    paintPanel (g, getLocalBounds().toFloat(), 10.0f * s);
    paintGrip (g, (float) getWidth() * 0.5f, 6.0f * s);

    const auto accent = juce::Colour (PianoColors::accent());
    g.setColour (juce::Colours::white);
    g.setFont (juraSemiBoldFont (20.0f * s / std::max (currentUiScaleFactor(), 0.5f)));
    g.drawText (title, juce::Rectangle<float> (16.0f * s, 10.0f * s, (float) getWidth() - 60.0f * s, 26.0f * s),
                juce::Justification::centredLeft, true);
    const auto sub = subtitle();
    if (sub.isNotEmpty())
    {
        g.setColour (juce::Colour (mutedText));
        g.setFont (sairaRegularFont (12.5f * s));
        g.drawText (sub, juce::Rectangle<float> (16.0f * s, 36.0f * s, (float) getWidth() - 32.0f * s, 18.0f * s),
                    juce::Justification::centredLeft, true);
    }
    paintCloseMark (g, getCloseBox(), isMouseOver() && getCloseBox().contains (getMouseXYRelative().toFloat()), 14.0f * s);
    // Read at every paint, so a rebinding shows at once.
    paintedFooter = footerToolId() >= 0 ? quickApplyFooter (footerToolId()) : juce::String();
    if (paintedFooter.isNotEmpty())
    {
        g.setColour (juce::Colour (mutedText));
        g.setFont (panelFont (juraMediumFont (11.0f * s)));
        // Shares the height of the button row, 46 above the bottom edge. At a width of 480 it ends
        // at 16 + 240 = 256, just short of Cancel at 264.
        g.drawText (paintedFooter, juce::Rectangle<float> (16.0f * s, (float) getHeight() - 46.0f * s, (float) getWidth() * 0.5f, 30.0f * s),
                    juce::Justification::centredLeft, true);
    }

    const auto list = controls();
    const auto font = sairaRegularFont (13.0f * s);
    for (const auto& h : layoutHits())
    {
        const auto& c = list[(size_t) h.control];
        g.setFont (font);
        if (h.part == -2)
        {
            g.setColour (juce::Colour (mutedText));
            // A note has no control beside it, so its text may use the whole row.
            const auto labelArea = c.kind == Kind::note ? h.rect : h.rect.withWidth (h.rect.getWidth() * 0.36f - 6.0f * s);
            g.drawText (c.label, labelArea, juce::Justification::centredLeft, true);
            if (c.kind == Kind::stepper)
            {
                // The same x as the minus button's left edge in layoutHits; 22 further on, the
                // value fills the space up to plus at 84.
                const float cx = h.rect.getX() + h.rect.getWidth() * 0.36f;
                g.setColour (juce::Colours::white);
                g.drawText (c.format ? c.format (valueOf (c)) : juce::String ((int) valueOf (c)),
                            juce::Rectangle<float> (cx + 22.0f * s, h.rect.getY(), 62.0f * s, h.rect.getHeight()),
                            juce::Justification::centred, false);
            }
            continue;
        }
        // Button hits match none of these branches, because their child components draw
        // themselves.
        if (c.kind == Kind::choice)
        {
            // A getter that returns -1 lights no cell, since parts count from 0.
            const bool on = (int) std::lround (valueOf (c)) == h.part;
            g.setColour (on ? accent.withAlpha (0.85f) : juce::Colour (controlFill));
            g.fillRoundedRectangle (h.rect, 5.0f * s);
            g.setColour (on ? accent : juce::Colour (controlOutline));
            g.drawRoundedRectangle (h.rect, 5.0f * s, 1.0f);
            g.setColour (on ? juce::Colours::white : juce::Colour (mutedText));
            g.drawText (c.options[h.part], h.rect, juce::Justification::centred, true);
        }
        else if (c.kind == Kind::slider)
        {
            // An empty or reversed range gives 0 and avoids dividing by zero. For a range of 0 to
            // 2, a value of 0.5 fills a quarter of the track.
            const double v = valueOf (c), f = c.max > c.min ? juce::jlimit (0.0, 1.0, (v - c.min) / (c.max - c.min)) : 0.0;
            const auto track = h.rect.withSizeKeepingCentre (h.rect.getWidth(), 6.0f * s);
            g.setColour (juce::Colour (controlFill));
            g.fillRoundedRectangle (track, 3.0f * s);
            g.setColour (juce::Colour (controlOutline));
            g.drawRoundedRectangle (track, 3.0f * s, 1.0f);
            g.setColour (accent);
            g.fillRoundedRectangle (track.withWidth ((float) f * track.getWidth()), 3.0f * s);
            const float kx = track.getX() + (float) f * track.getWidth();
            g.setColour (juce::Colours::white);
            g.fillEllipse (juce::Rectangle<float> (12.0f * s, 12.0f * s).withCentre ({ kx, track.getCentreY() }));
            // The gap of 6 and the width of 58 use up the 64 that layoutHits keeps free to the
            // right of the track.
            g.drawText (c.format ? c.format (v) : juce::String (v, 2),
                        juce::Rectangle<float> (h.rect.getRight() + 6.0f * s, h.rect.getY() - 4.0f * s, 58.0f * s,
                                                h.rect.getHeight() + 8.0f * s),
                        juce::Justification::centredRight, false);
        }
        else if (c.kind == Kind::toggle)
        {
            // The same limit of 0.5 as in mouseDown, so the drawn state and the one a press flips
            // agree.
            const bool on = valueOf (c) > 0.5;
            g.setColour (on ? accent : juce::Colour (controlFill));
            g.fillRoundedRectangle (h.rect, 3.0f * s);
            g.setColour (juce::Colour (controlOutline));
            g.drawRoundedRectangle (h.rect, 3.0f * s, 1.0f);
            if (on)
            {
                g.setColour (juce::Colours::white);
                const auto r = h.rect.reduced (4.0f * s);
                juce::Path tick;
                tick.startNewSubPath (r.getX(), r.getCentreY());
                tick.lineTo (r.getX() + r.getWidth() * 0.4f, r.getBottom());
                tick.lineTo (r.getRight(), r.getY());
                g.strokePath (tick, juce::PathStrokeType (1.8f * s));
            }
        }
        else if (c.kind == Kind::stepper)
        {
            g.setColour (juce::Colour (controlFill));
            g.fillRoundedRectangle (h.rect, 4.0f * s);
            g.setColour (juce::Colour (controlOutline));
            g.drawRoundedRectangle (h.rect, 4.0f * s, 1.0f);
            g.setColour (juce::Colours::white);
            g.drawText (h.part == 0 ? "-" : "+", h.rect, juce::Justification::centred, false);
        }
    }
}

// Matches the child buttons to the button hits by position: existing ones are reused, missing ones
// added and surplus ones removed. paint calls this, so values are compared before they are set;
// setting an unchanged one could ask for yet another repaint.
void ToolDialog::syncButtons()
{
    const auto list = controls();
    size_t n = 0;
    for (const auto& h : layoutHits())
    {
        const auto& c = list[(size_t) h.control];
        if (c.kind != Kind::button)
            continue;
        if (n == buttons.size())
        {
            buttons.push_back (std::make_unique<GlowButton>());
            addAndMakeVisible (*buttons.back());
        }
        auto& b = *buttons[n++];
        // The first match decides, so a default button keeps style 1 even when labelled Bake.
        const int style = c.isDefault ? 1 : c.isCancel ? 2 : c.label == "Bake" ? 3 : 0;
        // A control's own colour wins, with 0 meaning none given. Otherwise Cancel is red, Bake
        // amber and the rest green.
        const juce::uint32 colour = c.colour != 0 ? c.colour : style == 2 ? 0xFFEF4444u : style == 3 ? 0xFFF59E0Bu : 0xFF22C55Eu;
        if (b.getText() != c.label)
            b.setText (c.label);
        if (b.getAccent() != colour)
            b.setAccent (colour);
        if (b.isActive() != c.isDefault)
            b.setActive (c.isDefault);
        b.style = style;
        if (b.isEnabled() != c.enabled)
        {
            b.setEnabled (c.enabled);
            b.setAlpha (c.enabled ? 1.0f : 0.35f);
        }
        const auto bounds = h.rect.toNearestInt();
        if (b.getBounds() != bounds)
            b.setBounds (bounds);
        // The label is looked up at the click: the control list is rebuilt for every use.
        b.onClick = [this, label = c.label] { pressButton (label); };
    }
    // Reuse fills the vector from the front, so what lies past n has no control any more.
    while (buttons.size() > n)
    {
        removeChildComponent (buttons.back().get());
        buttons.pop_back();
    }
}

GlowButton* ToolDialog::getGlowButton (const juce::String& label)
{
    // Brings the children up to date first, so a button that has just joined the list is found.
    // The dialog keeps ownership, and a later sync may relabel or delete the button behind the
    // pointer.
    syncButtons();
    for (auto& b : buttons)
        if (b->getText() == label)
            return b.get();
    return nullptr;
}

void ToolDialog::setSliderFrom (const Control& c, juce::Rectangle<float> track, float x)
{
    // A position past either end counts as that end, and the width floor of 1 avoids dividing by
    // zero. On a track from 100 to 300, x = 150 gives 0.25, which in a range of 0 to 2 is 0.5. Any
    // snapping is left to the control's set.
    const double f = juce::jlimit (0.0, 1.0, (double) ((x - track.getX()) / juce::jmax (1.0f, track.getWidth())));
    setValue (c, c.min + f * (c.max - c.min));
    controlChanged();
    repaint();
}

void ToolDialog::mouseDown (const juce::MouseEvent& e)
{
    const auto at = e.position;
    // The close box is tested before the controls, and a press there ends the same way as Escape.
    if (getCloseBox().contains (at))
        return cancelled();
    const auto list = controls();
    for (const auto& h : layoutHits())
    {
        // Row rectangles cover their own controls and come earlier in the list, so without this
        // skip they would take the press.
        if (h.part == -2 || !h.rect.contains (at))
            continue;
        const auto& c = list[(size_t) h.control];
        switch (c.kind)
        {
            case Kind::button:
                if (c.press && c.enabled)
                {
                    if (!c.isCancel)
                        takeOpenLabelEdits (*this);
                    auto press = c.press; // may close this dialog
                    press();
                }
                return;
            case Kind::choice:
                // Pressing the lit cell does nothing unless everyPress asks for it, as the strum
                // dialog's Random does to draw a new seed. A silent choice is left to notify by
                // itself.
                if (c.everyPress || (int) std::lround (valueOf (c)) != h.part)
                {
                    setValue (c, (double) h.part);
                    if (!c.silent)
                        controlChanged();
                    repaint();
                }
                return;
            case Kind::toggle:
                setValue (c, valueOf (c) > 0.5 ? 0.0 : 1.0);
                controlChanged();
                repaint();
                return;
            case Kind::stepper:
            {
                // Steps from the rounded value: 4.6 counts as 5, so plus gives 6. At the end of
                // the range the value stays as it was and nobody is notified.
                const double v = juce::jlimit (c.min, c.max, std::round (valueOf (c)) + (h.part == 0 ? -1.0 : 1.0));
                if (v != valueOf (c))
                {
                    setValue (c, v);
                    controlChanged();
                    repaint();
                }
                return;
            }
            case Kind::slider:
                // Keeps the index and the track for mouseDrag, so the pointer may leave the track
                // during a drag. The value jumps to the pointer at the press already.
                draggingControl = h.control;
                draggingTrack = h.rect;
                setSliderFrom (c, h.rect, at.x);
                return;
            case Kind::note: return;
        }
    }
}

void ToolDialog::mouseDrag (const juce::MouseEvent& e)
{
    if (draggingControl < 0)
        return;
    const auto list = controls();
    // The list is rebuilt on each drag event, so the index is checked against its length. It has
    // to go on meaning the same control for the whole drag.
    if (draggingControl < (int) list.size())
        setSliderFrom (list[(size_t) draggingControl], draggingTrack, e.position.x);
}

void ToolDialog::mouseUp (const juce::MouseEvent&) { draggingControl = -1; }

bool ToolDialog::keyPressed (const juce::KeyPress& key)
{
    const bool enter = key == juce::KeyPress::returnKey, esc = key == juce::KeyPress::escapeKey;
    // Other keys are not consumed and so pass on to the parent.
    if (!enter && !esc)
        return false;
    if (esc)
    {
        cancelled();
        return true;
    }
    const auto list = controls();
    // The first enabled default button runs, after the open edits are taken as in a click. Return
    // is consumed even when there is none, so it does not reach the parent.
    for (const auto& c : list)
        if (c.kind == Kind::button && c.isDefault && c.press && c.enabled)
        {
            takeOpenLabelEdits (*this);
            auto press = c.press;
            press();
            return true;
        }
    return true;
}

// Cancel goes in first because layoutHits puts the last button at the right edge, which is where
// the action belongs. A subclass can add further buttons before this call, and they then stand to
// the left of both.
void ToolDialog::addCancelAndApply (std::vector<Control>& list, std::function<void()> apply,
                                    const juce::String& applyLabel)
{
    Control cancel;
    cancel.kind = Kind::button;
    cancel.label = "Cancel";
    cancel.isCancel = true;
    // The same cancelled() that the close cross and Escape call, so the three ways out behave
    // alike.
    cancel.press = [this] { cancelled(); };
    list.push_back (std::move (cancel));
    Control action;
    action.kind = Kind::button;
    action.label = applyLabel;
    // Marks the button that Return presses in keyPressed.
    action.isDefault = true;
    action.press = std::move (apply);
    list.push_back (std::move (action));
}

} // namespace quillotone
