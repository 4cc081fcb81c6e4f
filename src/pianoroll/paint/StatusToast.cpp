/*
 * Measures the toast's two lines to size a box about the roll's centre, then paints the box and
 * the text. The layout is worked out afresh for each paint, so nothing is kept between frames.
 * Layout and painting must use the same fonts, since widths and line heights are measured with
 * them.
 */
#include "pianoroll/paint/StatusToast.h"

#include "pianoroll/paint/DrawingPrimitives.h"
#include "ui/StyleFonts.h"

#include <algorithm>

namespace quillotone::toastpaint
{
    Layout layoutFor (const RollToast& t, float rw, float rh, float s)
    {
        const auto titleFont = juraSemiBoldFont (18.0f);
        const auto lineFont = juraMediumFont (13.0f);
        const float textW = std::max (titleFont.getStringWidthFloat (t.title), lineFont.getStringWidthFloat (t.subtitle));
        // At s = 1 with short text, a roll 500 wide gives min (520, 460) = 460, and the box's
        // extra 40 then just fills the roll.
        const float inner = std::min (std::max (520.0f * s, textW + 32.0f * s), std::max (160.0f, rw - 40.0f * s));
        const juce::Point<float> centre (rw / 2.0f, rh / 2.0f - t.rise);
        Layout l;
        l.box = juce::Rectangle<float> (inner + 40.0f * s, 78.0f * s).withCentre (centre);
        // The box reaches 39 * s above its centre, so 12 * s stays clear over the title.
        const float titleTop = centre.y - 27.0f * s;
        l.title = {centre.x - inner / 2.0f, titleTop, inner, titleFont.getHeight()};
        l.subtitle = {centre.x - inner / 2.0f, titleTop + 34.0f * s, inner, lineFont.getHeight()};
        return l;
    }

    void paintToast (juce::Graphics& g, const RollToast& t, const Layout& l, float s)
    {
        const float alpha = std::clamp (t.alpha, 0.0f, 1.0f);
        g.setColour (juce::Colours::black.withAlpha (0.65f * alpha));
        g.fillRoundedRectangle (l.box, 10.0f * s);
        const auto line = [&] (const juce::String& text, const juce::Font& font, juce::Rectangle<float> area, float opacity)
        { drawShadowedText (g, text, area.getCentreX(), area.getY(), area.getWidth(), opacity, font, s); };
        line (t.title, juraSemiBoldFont (18.0f), l.title, alpha);
        line (t.subtitle, juraMediumFont (13.0f), l.subtitle, 0.75f * alpha);
    }

    void drawStatusToast (juce::Graphics& g, const RollFrame& f, HitZones&)
    {
        // The negated comparison also turns away a NaN alpha.
        if (f.toast == nullptr || !f.toast->visible || !(f.toast->alpha > 0.0f))
            return;
        const float s = f.uiScale;
        paintToast (g, *f.toast, layoutFor (*f.toast, (float) f.view.width, (float) f.view.height, s), s);
    }
} // namespace quillotone::toastpaint
