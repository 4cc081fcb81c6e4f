/*
 * Lays out and draws a collapsible strip of mapping controls that other code hands in by slot.
 * Whether it is open is a flag in the shared app settings, which layout, painting and clicks all
 * consult. A click in the toggle area flips and saves that flag, lays the panel out again, and
 * then notifies the owner through onRelayout. Hover tests use the toggle rectangle stored by the
 * latest layout, paint or click. A timer repaints the panel while the learn pulse is active.
 */
#include "mixer/SynthControlPanels.h"

#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"
#include "ui/StyleFonts.h"
#include "ui/UiScale.h"

namespace
{
    int nearest (float x) { return juce::roundToInt (x); }
} // namespace

AutomationSidePanel::AutomationSidePanel()
{
    // For the panel's whole life: the glow animates only while the strip learns.
    startTimer (33);
}

AutomationSidePanel::~AutomationSidePanel()
{
    // With the timer stopped first, no tick can reach learnPulse after it has been cleared.
    stopTimer();
    learnPulse = nullptr;
    onRelayout = nullptr;
}

bool AutomationSidePanel::isOpen()
{
    return AppSettings::instance().automationPanelOpen;
}

// Slots outside 0..numControls-1 are ignored. Adding a child neither transfers ownership nor shows
// it, so the caller keeps both lifetime and visibility. Null empties the slot without detaching
// the control that was there.
void AutomationSidePanel::setControl (int slot, juce::Component* control)
{
    if (slot < 0 || slot >= numControls)
        return;
    controls[(size_t) slot] = control;
    if (control != nullptr)
        addChildComponent (control);
}

// Only the references are dropped; the controls stay children of this panel until someone else
// removes or deletes them.
void AutomationSidePanel::clearControls()
{
    for (auto& c : controls)
        c = nullptr;
}

juce::Component* AutomationSidePanel::getControl (int slot) const noexcept
{
    return slot >= 0 && slot < numControls ? controls[(size_t) slot].getComponent() : nullptr;
}

void AutomationSidePanel::computeToggleArea()
{
    // Open, the toggle is a small box 6 units in from the right edge: a 200 pixel panel at scale 1
    // puts it at x 164 to 194. Closed, the whole tab is the target.
    const float s = currentUiScaleFactor();
    toggleArea = isOpen() ? juce::Rectangle<float> ((float) getWidth() - 36.0f * s, 5.0f * s, 30.0f * s, 28.0f * s)
                          : getLocalBounds().toFloat();
}

void AutomationSidePanel::layout()
{
    // Done before the early returns, so the toggle works even when no controls have been set.
    computeToggleArea();
    auto* list = getControl (ParamMappingStrip::slotListControl);
    if (list == nullptr)
        return;
    const auto place = [this] (int slot, juce::Rectangle<int> r)
    {
        // A control that has since been moved to another parent is left alone, because these
        // coordinates only make sense inside this panel.
        if (auto* c = getControl (slot); c != nullptr && c->getParentComponent() == this)
            c->setBounds (r);
    };
    if (!isOpen())
    {
        // Closing collapses the controls to empty bounds instead of hiding them, so their own
        // visibility flags survive until the panel opens again.
        for (int i = 0; i < numControls; ++i)
            place (i, {});
        return;
    }
    const float s = currentUiScaleFactor();
    const int pad = nearest (12.0f * s);
    int innerWidth = std::max (0, getWidth() - 2 * pad);
    // From here each height is capped by what is left in rest, so a short panel gives empty rows,
    // never negative ones. At scale 1 and height 80, the list starts at 66 and gets 14, and the
    // second row gets 0.
    const int height = std::max (getHeight(), 0);
    const int y1 = std::min (height, nearest (66.0f * s));
    int rest = height - y1;
    const int h1 = std::min (rest, nearest (28.0f * s));
    rest -= h1;
    place (ParamMappingStrip::slotListControl, {pad, y1, innerWidth, h1});

    // The second row from the right: help, clear, then Learn over what is left.
    const int g = std::min (rest, nearest (8.0f * s));
    const int y2 = y1 + h1 + g, h2 = std::min (rest - g, nearest (28.0f * s));
    // innerWidth shrinks as each button is taken from the right. At scale 1 and width 200 it
    // starts at 176: help lands at x 160 and clear at x 128, both 28 wide, and Learn gets 112 from
    // x 12.
    int w = std::min (innerWidth, nearest (28.0f * s));
    innerWidth -= w;
    place (ParamMappingStrip::helpControl, {pad + innerWidth, y2, w, h2});
    innerWidth -= std::min (innerWidth, nearest (4.0f * s));
    w = std::min (innerWidth, nearest (28.0f * s));
    place (ParamMappingStrip::clearControl, {pad + innerWidth - w, y2, w, h2});
    innerWidth -= w;
    place (ParamMappingStrip::learnControl, {pad, y2, innerWidth - std::min (innerWidth, nearest (4.0f * s)), h2});
}

void AutomationSidePanel::paint (juce::Graphics& g)
{
    const float s = currentUiScaleFactor();
    const int width = getWidth(), height = getHeight();
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF121824u), 0.0f, 0.0f, juce::Colour (0xFF0A0E16u), 0.0f, (float) height, false));
    g.fillAll();
    g.setColour (juce::Colour (0xFF263243u));
    g.fillRect (width - 1, 0, 1, height);
    // Refreshed here too, so the highlight and the arrow follow a scale or open state that changed
    // since the last layout.
    computeToggleArea();
    const auto accent = juce::Colour (PianoColors::accent());

    if (!isOpen())
    {
        if (hovered)
        {
            g.setColour (juce::Colour (0x14FFFFFFu));
            g.fillAll();
        }
        // Reading upwards along the tab.
        const float cx = (float) width / 2.0f, cy = (float) height / 2.0f;
        juce::Graphics::ScopedSaveState saved (g);
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, cx, cy));
        g.setColour (accent);
        g.setFont (sairaSemiBoldFont (12.0f));
        // The box has width and height swapped around the tab's centre, so the quarter turn lands
        // it exactly on the tab. A 24 by 200 tab gives a 200 by 24 box at (-88, 88). The saved
        // state undoes the rotation on return.
        const juce::Rectangle<int> box ((int) (cx - (float) height / 2.0f), (int) (cy - (float) width / 2.0f), height, width);
        g.drawText (juce::String::fromUTF8 ("\xe2\x80\xba") + "  AUTOMATION", box, juce::Justification::centred, true);
        return;
    }

    g.setColour (accent);
    g.setFont (sairaSemiBoldFont (12.0f));
    g.drawText ("AUTOMATION", juce::Rectangle<int> (nearest (12.0f * s), nearest (8.0f * s), nearest ((float) width - 48.0f * s), nearest (22.0f * s)),
                juce::Justification::centredLeft, true);
    g.setColour (juce::Colour (0xFF8A99ADu));
    g.setFont (juraMediumFont (10.0f));
    g.drawFittedText ("Map the synth's knobs to DAW automation",
                      juce::Rectangle<int> (nearest (12.0f * s), nearest (30.0f * s), nearest ((float) width - 24.0f * s), nearest (28.0f * s)),
                      juce::Justification::topLeft, 2, 1.0f);

    if (hovered)
    {
        g.setColour (juce::Colour (0x18FFFFFFu));
        g.fillRoundedRectangle (toggleArea, 3.0f * s);
    }
    g.setColour (hovered ? juce::Colour (0xFFFFFFFFu) : juce::Colour (0xFF94A3B8u));
    g.setFont (juraSemiBoldFont (22.0f));
    g.drawText (juce::String::fromUTF8 ("\xe2\x80\xb9"), toggleArea, juce::Justification::centred, false);

    auto* list = getControl (ParamMappingStrip::slotListControl);
    // The hint takes the place of the missing or hidden list, at the same 66 unit offset that
    // layout() uses for it.
    if (list == nullptr || !list->isVisible())
    {
        g.setColour (juce::Colour (0xFF8A99ADu));
        g.setFont (juraMediumFont (11.0f));
        g.drawFittedText ("Load a synth to map its parameters.",
                          juce::Rectangle<int> (nearest (12.0f * s), nearest (66.0f * s), nearest ((float) width - 24.0f * s), nearest (40.0f * s)),
                          juce::Justification::topLeft, 3);
    }

    auto* learn = getControl (ParamMappingStrip::learnControl);
    // A negative pulse means no ring. Forcing -1 when there is no Learn control also guards the
    // dereference below.
    const float pulse = learnPulse && learn != nullptr ? learnPulse() : -1.0f;
    if (pulse >= 0.0f)
    {
        // Child bounds are already in this panel's coordinates. The ring is grown outwards because
        // children paint over their parent, which would cover anything drawn beneath the button.
        auto r = learn->getBounds().toFloat().expanded (3.0f * s);
        r = r.withSize (std::max (0.0f, r.getWidth()), std::max (0.0f, r.getHeight()));
        // The colour literal carries no alpha of its own; the pulse supplies it, with 0 invisible
        // and 1 or more opaque.
        g.setColour (juce::Colour (0x22C55Eu).withAlpha ((juce::uint8) juce::jlimit (0, 255, juce::roundToInt (pulse * 255.0f))));
        g.drawRoundedRectangle (r, 6.0f * s, 2.5f * s);
    }
}

void AutomationSidePanel::mouseMove (const juce::MouseEvent& e)
{
    const bool now = toggleArea.contains (e.position);
    setMouseCursor (now ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    // Repainting only on a change keeps ordinary pointer movement over the panel from redrawing
    // it.
    if (now != hovered)
    {
        hovered = now;
        repaint();
    }
}

void AutomationSidePanel::mouseExit (const juce::MouseEvent&)
{
    if (!hovered)
        return;
    hovered = false;
    repaint();
}

void AutomationSidePanel::mouseDown (const juce::MouseEvent& e)
{
    computeToggleArea();
    if (!toggleArea.contains (e.position))
        return;
    auto& settings = AppSettings::instance();
    // The flag must flip before resized(), since layout reads it to choose between the open and
    // closed arrangement. The owner is told last, when the panel's own state is already
    // consistent.
    settings.automationPanelOpen = !settings.automationPanelOpen;
    settings.save();
    // The toggle lies elsewhere now; the pointer is over it again only once it moves there.
    hovered = false;
    resized();
    repaint();
    if (onRelayout)
        onRelayout();
}

void AutomationSidePanel::timerCallback()
{
    // While learning, and once more when it ends, so the last ring does not stay behind.
    const bool glowing = learnPulse && learnPulse() >= 0.0f;
    if (glowing || wasGlowing)
    {
        ++timerRepaints;
        repaint();
    }
    wasGlowing = glowing;
}
