// The synth quick-start card, painted over every child while open; a transparent overlay catches
// the mouse for it. It fades and slides in as the loop raises its progress.
#include "editor/QuillotoneAudioProcessorEditor.h"

#include "ui/StyleFonts.h"
#include "ui/UiScale.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"

#include <cmath>

namespace
{
    // Paints nothing; a pointing hand over the card's controls; clicks go to the editor.
    class QuickStartOverlay : public juce::Component
    {
    public:
        // The overlay takes clicks itself, and the second argument keeps them from any children.
        explicit QuickStartOverlay (QuillotoneAudioProcessorEditor& e) : editor (e) { setInterceptsMouseClicks (true, false); }
        void mouseMove (const juce::MouseEvent& e) override
        {
            // The overlay covers the editor from its origin, so its mouse positions are editor
            // positions too.
            const bool over = editor.hitTestQuickStartControls (e.position.x, e.position.y);
            setMouseCursor (over ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
            // The editor paints the card, so it has to repaint for the hover colours; doing so
            // only when this state changes spares a repaint on every mouse move.
            if (over != hovered)
            {
                hovered = over;
                editor.repaint();
            }
        }
        void mouseExit (const juce::MouseEvent&) override
        {
            hovered = false;
            editor.repaint();
        }
        // This click may close the card and detach the overlay while this method is still running;
        // closeQuickStart() puts off the deletion for that reason.
        void mouseDown (const juce::MouseEvent& e) override { editor.clickQuickStart (e.position.x, e.position.y); }

    private:
        QuillotoneAudioProcessorEditor& editor;
        bool hovered = false;
    };
} // namespace

// Painting, hover and clicks all take their geometry from here, so a control moved here moves for
// all three. At scale 1 in a 1000 by 700 editor the card is at (220, 108), the button at (624,
// 524), the tick box at (252, 535), and contentBottom is 508.
QuillotoneAudioProcessorEditor::QuickStartPanelLayout QuillotoneAudioProcessorEditor::layoutQuickStartPanel (juce::Rectangle<int> bounds)
{
    QuickStartPanelLayout l;
    const float s = uiScaleFactor (AppSettings::instance());
    const float width = (float)bounds.getWidth(), height = (float)bounds.getHeight();
    l.scale = s;
    l.margin = 32.0f * s;
    l.card = {(width - 560.0f * s) / 2.0f, (height - 484.0f * s) / 2.0f, 560.0f * s, 484.0f * s};
    l.gotItArea = {l.card.getRight() - 32.0f * s - 124.0f * s, l.card.getBottom() - 30.0f * s - 38.0f * s, 124.0f * s, 38.0f * s};
    l.boxArea = {l.card.getX() + 32.0f * s, l.gotItArea.getY() + (38.0f * s - 16.0f * s) / 2.0f, 16.0f * s, 16.0f * s};
    // Reaches 200 units to the right so that the label can be clicked too. The 4 pixels above and
    // below do not scale: the height is 24 at scale 1 and 40 at scale 2.
    l.boxHitArea = {l.boxArea.getX(), l.boxArea.getY() - 4.0f, std::max (0.0f, 200.0f * s), std::max (0.0f, 16.0f * s + 8.0f)};
    l.contentBottom = l.gotItArea.getY() - 16.0f * s;
    return l;
}

// A cubic ease-out, fast at first and slow at the end: 0.3 gives 1 - 0.7 * 0.7 * 0.7 = 0.657.
// Input outside 0 to 1 is clamped, so the result stays in that range.
float QuillotoneAudioProcessorEditor::quickStartEase (float p) noexcept
{
    const float q = 1.0f - juce::jlimit (0.0f, 1.0f, p);
    return 1.0f - q * q * q;
}

void QuillotoneAudioProcessorEditor::showQuickStartPanel()
{
    quickStartOpen = true;
    quickStartDontShowAgain = false;
    // Starting above zero makes the card about two thirds faded in on its first paint.
    quickStartProgress = 0.3f;
    // Paired with showPluginEditorsAfterModal() in closeQuickStart(), so each way of closing the
    // card has to go through there.
    hidePluginEditorsForModal();
    // Closing releases the overlay, so each new opening builds one; a call while the card is open
    // reuses the one in place.
    if (quickStartOverlay == nullptr)
    {
        quickStartOverlay = std::make_unique<QuickStartOverlay> (*this);
        addAndMakeVisible (*quickStartOverlay);
    }
    quickStartOverlay->setBounds (getLocalBounds());
    // False raises the overlay without taking the keyboard focus.
    quickStartOverlay->toFront (false);
    repaint();
}

bool QuillotoneAudioProcessorEditor::hitTestQuickStartControls (float x, float y) const
{
    const auto l = layoutQuickStartPanel (getLocalBounds());
    const juce::Point<float> p (x, y);
    return l.gotItArea.contains (p) || l.boxHitArea.contains (p);
}

// The controls lie inside the card, so they are tested before it. A click elsewhere on the card
// does nothing, and one outside closes it just as the button does, a ticked box being saved either
// way.
void QuillotoneAudioProcessorEditor::clickQuickStart (float x, float y)
{
    const auto l = layoutQuickStartPanel (getLocalBounds());
    const juce::Point<float> p (x, y);
    if (l.gotItArea.contains (p))
        return closeQuickStart();
    if (l.boxHitArea.contains (p))
    {
        // Changes only the editor's copy; the setting is written when the card closes.
        quickStartDontShowAgain = !quickStartDontShowAgain;
        repaint();
        return;
    }
    if (l.card.contains (p))
        return;
    closeQuickStart();
}

void QuillotoneAudioProcessorEditor::closeQuickStart()
{
    quickStartOpen = false;
    showPluginEditorsAfterModal();
    if (quickStartOverlay != nullptr)
    {
        // Detached before release(), while the pointer still names it. After that
        // quickStartOverlay is null, which tells showQuickStartPanel() to build a new one.
        removeChildComponent (quickStartOverlay.get());
        // Posted: the overlay's own mouse press is still running. The posted call owns it, so a
        // call dropped at shutdown deletes it too.
        std::shared_ptr<juce::Component> dying (quickStartOverlay.release());
        juce::MessageManager::callAsync ([dying] {});
    }
    // Only a tick is written: closing without one leaves the stored setting as it was.
    if (quickStartDontShowAgain)
    {
        auto& settings = AppSettings::instance();
        settings.showSynthQuickStart = false;
        settings.save();
    }
    repaint();
}

// 28: the card fades and slides in.
void QuillotoneAudioProcessorEditor::stepQuickStartPanel()
{
    // A closed or fully shown card asks for no more repaints.
    if (!quickStartOpen || quickStartProgress >= 1.0f)
        return;
    // From 0.3 this takes nine steps: eight reach 0.94, and the ninth is cut to exactly 1, which
    // ends the animation.
    quickStartProgress = std::min (1.0f, quickStartProgress + 0.08f);
    repaint();
}

// Draws the dimmed backdrop, then the sliding card with its text, then the footer controls, which
// fade but do not slide. It changes no state, so the fade depends only on quickStartProgress.
void QuillotoneAudioProcessorEditor::paintQuickStartPanel (juce::Graphics& g)
{
    const float e = quickStartEase (quickStartProgress);
    g.setColour (juce::Colours::black.withAlpha (0.82f * e));
    g.fillRect (getLocalBounds());
    const auto l = layoutQuickStartPanel (getLocalBounds());
    const float s = l.scale;
    const juce::Colour accent (PianoColors::accent());
    // The card starts below its place and rises: at an ease of 0.657 it is still about 6 units
    // low, at 1 it is on l.card.
    const float y0 = l.card.getY() + (1.0f - e) * 18.0f * s;
    const auto card = l.card.withY (y0);

    // The layer fades everything drawn until endTransparencyLayer(). Text colours carry e as well,
    // so they come in behind the card's background: at 0.657 the background has 0.657 and the
    // title about 0.43.
    g.beginTransparencyLayer (e);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF0F0F14u), 0.0f, card.getY(), juce::Colour (0xFF0A0A10u), 0.0f,
                                             card.getBottom(), false));
    g.fillRoundedRectangle (card, 4.0f);
    g.setColour (juce::Colour (0xFF3A3A48u).withAlpha (e));
    g.drawRoundedRectangle (card.reduced (0.5f), 4.0f, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (e));
    // The floor puts this one pixel line on a whole row during the slide, where a fractional
    // position would blur it over two.
    g.fillRect (juce::Rectangle<float> (card.getX() + 4.0f, std::floor (y0 + 1.0f), card.getWidth() - 8.0f, 1.0f));

    const float left = card.getX() + 32.0f * s, cw = card.getWidth() - 64.0f * s;
    // The running top of the next row. Each row draws at it and then moves it down, so the order
    // of the calls below is the layout.
    float cursor = y0 + 28.0f * s;
    // Rounds the edges to whole pixels, as the slide and the scale give fractional positions.
    const auto box = [] (float x, float y, float w, float h) { return juce::Rectangle<float> (x, y, w, h).toNearestIntEdges().toFloat(); };
    g.setColour (juce::Colours::white.withAlpha (e));
    g.setFont (juraBoldFont (22.0f));
    g.drawText ("Synth Section", box (left, cursor, cw, 26.0f * s), juce::Justification::centred);
    cursor += 30.0f * s;
    g.setColour (accent.withAlpha (0.5f * e));
    g.fillRect (juce::Rectangle<float> (card.getCentreX() - 30.0f * s, cursor, 60.0f * s, 2.0f * s));
    cursor += 14.0f * s;
    g.setColour (juce::Colour (0xFFFBBF24u).withAlpha (e));
    g.setFont (juraSemiBoldFont (15.0f));
    // The escaped bytes are UTF-8, which juce::String has to be told; its plain char constructor
    // expects ASCII.
    g.drawText (juce::String::fromUTF8 ("\xe2\x9a\xa0  MPE Compatibility"), box (left, cursor, cw, 20.0f * s), juce::Justification::centredLeft);
    cursor += 22.0f * s;

    // Captures by reference because it advances the shared cursor by 24 units a row. A text too
    // wide for its line is squeezed to 90 percent at most before it is shortened.
    const auto bullet = [&] (juce::Colour k, const juce::String& text)
    {
        g.setColour (k.withAlpha (0.65f * e));
        g.fillEllipse (left + 3.0f * s, cursor + 7.5f * s, 7.0f * s, 7.0f * s);
        g.setColour (juce::Colours::white.withAlpha (0.9f * e));
        g.setFont (juraMediumFont (13.0f));
        g.drawFittedText (text, box (left + 18.0f * s, cursor, cw - 18.0f * s, 22.0f * s).toNearestInt(), juce::Justification::centredLeft, 1, 0.9f);
        cursor += 24.0f * s;
    };
    const auto section = [&] (juce::Colour k, const juce::String& text)
    {
        g.setColour (k.withAlpha (e));
        g.setFont (juraSemiBoldFont (15.0f));
        g.drawText (text, box (left, cursor, cw, 20.0f * s), juce::Justification::centredLeft, true);
        cursor += 22.0f * s;
    };
    const juce::Colour amber (0xFFFBBF24u), sky (0xFF38BDF8u);
    bullet (amber, "Your synth must support MPE for glides, pressure and slide");
    bullet (amber, "Enable MPE mode in your synth's settings");
    // Read at each paint, so the number shown follows the sketch's current setting.
    bullet (amber, "Set MPE pitch bend range to " + juce::String (processor.getSketchSettings().mpePitchBendRange) + " semitones");
    cursor += 10.0f * s;
    section (accent, "Built-in Synth, Sampler & SF Loader");
    bullet (accent, "Built-in MPE synth, sampler and SF Loader (plays any .sf2 SoundFont)");
    bullet (accent, "All three are work-in-progress - load a VST for full features");
    cursor += 10.0f * s;
    section (sky, "MPE Input & Output");
    bullet (sky, "Send MPE to other plugins through your DAW's MIDI routing");
    bullet (sky, "Or straight to hardware: gear icon > MIDI Settings");
    bullet (sky, "To record a controller: arm record, then play");
    cursor += 6.0f * s;
    g.setColour (juce::Colours::white.withAlpha (0.35f * e));
    g.setFont (juraMediumFont (11.0f));
    // At scale 1 this note ends 372 below the card's top and contentBottom lies at 400, so there
    // is room for one more bullet of 24 but not for two.
    g.drawText ("*DAW MIDI routing varies - the direct port does not", box (left + 18.0f * s, cursor, cw, 16.0f * s),
                juce::Justification::centredLeft);
    // Has to match beginTransparencyLayer() and come before the footer, whose colours carry the
    // whole fade themselves.
    g.endTransparencyLayer();

    g.setColour (juce::Colour (0xFF252530u).withAlpha (0.9f * e));
    // From here on positions come from l.card and not the shifted card, so the controls are drawn
    // where hitTestQuickStartControls() and clickQuickStart() look for them, even during the
    // slide.
    g.fillRect (juce::Rectangle<float> (l.card.getX() + 16.0f * s, l.contentBottom, l.card.getWidth() - 32.0f * s, 1.0f));

    // Hover is worked out afresh at each paint, in the editor coordinates the layout uses.
    const auto mouse = getMouseXYRelative().toFloat();
    const bool gotHover = l.gotItArea.contains (mouse);
    g.setColour (accent.withAlpha ((gotHover ? 1.0f : 0.88f) * e));
    g.fillRoundedRectangle (l.gotItArea, 4.0f);
    g.setColour (juce::Colours::white.withAlpha ((gotHover ? 0.5f : 0.25f) * e));
    g.drawRoundedRectangle (l.gotItArea, 4.0f, 1.0f);
    g.setColour (juce::Colour (0xFF07070Bu).withAlpha (e));
    g.setFont (juraSemiBoldFont (14.0f));
    g.drawText ("Got it", l.gotItArea.toNearestInt(), juce::Justification::centred);

    const bool boxHover = l.boxHitArea.contains (mouse);
    const bool ticked = quickStartDontShowAgain;
    // A tick outranks hover: the box is then filled with the accent colour wherever the pointer
    // is.
    g.setColour ((ticked ? accent : juce::Colour (boxHover ? 0xFF2A2A36u : 0xFF1A1A22u)).withAlpha (e));
    g.fillRoundedRectangle (l.boxArea, 3.0f);
    g.setColour ((ticked ? accent : juce::Colour (0xFF3A3A48u)).withAlpha (e));
    g.drawRoundedRectangle (l.boxArea, 3.0f, 1.0f);
    if (ticked)
    {
        g.setColour (juce::Colour (0xFF07070Bu).withAlpha (e));
        g.setFont (juraSemiBoldFont (12.0f));
        g.drawText (juce::String::fromUTF8 ("\xe2\x9c\x93"), l.boxArea.toNearestInt(), juce::Justification::centred);
    }
    g.setColour (juce::Colour (0xFFCBD5E1u).withAlpha ((boxHover ? 1.0f : 0.8f) * e));
    g.setFont (juraMediumFont (12.0f));
    g.drawText ("Don't show again", juce::Rectangle<float> (l.boxArea.getRight() + 8.0f * s, l.boxArea.getY(), 200.0f * s, l.boxArea.getHeight()),
                juce::Justification::centredLeft);
}
