/*
 * Draws a modal list of synth setup steps and turns clicks and keys into a single close request.
 * The constructor fixes the steps and the subtitle's kind once. Each paint then measures the
 * wrapped text, sizes the panel to fit and stores the panel, cross and OK rectangles. The mouse
 * handlers test against those stored rectangles, so hover and clicks follow what the last paint
 * laid out. The hover flags feed back the other way: a mouse move sets them, and the repaint it
 * asks for picks the colours.
 */
#include "dialogs/MpeGuideDialog.h"

#include "ui/StyleDrawing.h"
#include "ui/StyleFonts.h"
#include "ui/UiScale.h"
#include "settings/ThemeColours.h"

namespace
{
    // Darkening by a divides each channel by 1 + a.
    juce::Colour darkened (juce::Colour c, float a)
    {
        // The cast drops the fraction: 255 with a = 0.1 gives 231.8, stored as 231. Alpha is left
        // as it was by the caller below.
        auto ch = [a] (juce::uint8 v) { return (juce::uint8) juce::jlimit (0, 255, (int) ((float) v / (1.0f + a))); };
        return juce::Colour (ch (c.getRed()), ch (c.getGreen()), ch (c.getBlue()), c.getAlpha());
    }

    bool containsInt (juce::Rectangle<float> r, juce::Point<int> p)
    {
        return r.contains ((float) p.x, (float) p.y);
    }
} // namespace

MpeGuideDialog::MpeGuideDialog (const juce::String& title, const juce::String& guideText) : guideTitle (title)
{
    setWantsKeyboardFocus (true);
    // The match is case-sensitive. It picks the subtitle for both kinds of pitch wheel guide,
    // while only the generic texts tested next have their steps replaced by the two fixed ones;
    // other "No MPE" texts are still split like an MPE guide.
    pitchWheelGuide = guideText.contains ("No MPE");
    if (pitchWheelGuide
        && (guideText.containsIgnoreCase ("basic MIDI only") || guideText.endsWithIgnoreCase ("(original)")))
    {
        steps.add ("Switch to Pitchwheel mode in MIDI Settings");
        steps.add ("Set the plugin's pitch bend range to match Quillotone's Pitch Wheel range");
        return;
    }
    // Code 31 wins when present, so commas inside such steps stay as text. With commas as
    // separator, "Open menu, , Enable MPE" yields two steps, because the blank token between them
    // is dropped.
    const juce::String separator = guideText.containsChar ((juce::juce_wchar) 31) ? juce::String::charToString ((juce::juce_wchar) 31)
                                                                                   : juce::String (",");
    juce::StringArray tokens;
    tokens.addTokens (guideText, separator, {});
    for (const auto& t : tokens)
        if (t.trim().isNotEmpty())
            steps.add (t.trim());
    if (steps.isEmpty())
        steps.add (guideText);
}

// The handler may remove and delete this dialog, so the callers do nothing afterwards that reads a
// member.
void MpeGuideDialog::close()
{
    if (onClose)
        onClose();
}

void MpeGuideDialog::paint (juce::Graphics& g)
{
    const float s = currentUiScaleFactor();
    const float W = (float) getWidth(), H = (float) getHeight();
    const float pw = 540.0f * s, iw = pw - 2.0f * 28.0f * s, tw = iw - 24.0f * s - 12.0f * s;
    const auto accent = juce::Colour (PianoColors::accent());

    // Text is laid out before anything is drawn, because the panel's height, and with it the
    // centred top edge, depends on the sum of the row heights. The second loop reuses these
    // layouts and heights by index.
    std::vector<juce::TextLayout> layouts (steps.size());
    std::vector<float> rowHeights;
    float rowsTotal = 0.0f;
    for (int i = 0; i < steps.size(); ++i)
    {
        juce::AttributedString text;
        text.append (steps[i].trim(), juraMediumFont (15.0f), juce::Colours::white.withAlpha (0.9f));
        text.setWordWrap (juce::AttributedString::byWord);
        layouts[(size_t) i].createLayout (text, tw);
        // Ten units of padding above and below, and never less than the 24-unit badge between
        // them. At scale 1, text 18 high gives 20 + max(22, 24) = 44; text 40 high gives 20 + 44 =
        // 64.
        const float row = 2.0f * 10.0f * s + std::max (layouts[(size_t) i].getHeight() + 4.0f * s, 24.0f * s);
        rowHeights.push_back (row);
        rowsTotal += row;
    }
    // The extra 142 units hold the header above the rows and the OK button below. At scale 1 two
    // rows of 44 give 230, while one row gives 186 and is raised to the minimum of 200.
    const float ph = std::max (rowsTotal + 64.0f * s + 58.0f * s + 20.0f * s, 200.0f * s);
    const float x = (W - pw) / 2.0f, y = (H - ph) / 2.0f;
    panelBounds = {x, y, pw, ph};

    g.fillAll (juce::Colour (0xCC000000));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xF20E1220), x, y, juce::Colour (0xF2060A12), x, y + ph, false));
    g.fillRoundedRectangle (panelBounds, 10.0f);
    g.setColour (juce::Colour (0xFF334155));
    g.drawRoundedRectangle (panelBounds.reduced (0.5f), 10.0f, 1.0f);

    g.setColour (juce::Colours::white);
    g.setFont (juraSemiBoldFont (18.0f));
    g.drawText (guideTitle, juce::Rectangle<float> (x + 28.0f * s, y + 18.0f * s, iw - 30.0f * s, 24.0f * s).toNearestIntEdges(),
                juce::Justification::centredLeft, true);
    closeButtonBounds = {x + pw - 40.0f * s, y + 14.0f * s, 26.0f * s, 26.0f * s};
    drawCloseIcon (g, closeButtonBounds, closeHover);
    g.setColour (accent);
    g.setFont (juraSemiBoldFont (11.0f));
    g.drawText (getSubtitle(), juce::Rectangle<float> (x + 28.0f * s, y + 48.0f * s, 200.0f * s, 16.0f * s).toNearestIntEdges(),
                juce::Justification::centredLeft, false);

    // The rows start 74 units down, under the subtitle. r moves on by the measured height each
    // time, and ends as the anchor for the OK button.
    float r = y + 74.0f * s;
    for (int i = 0; i < steps.size(); ++i)
    {
        const float row = rowHeights[(size_t) i];
        const auto badge = juce::Rectangle<float> (x + 28.0f * s, r + 10.0f * s, 24.0f * s, 24.0f * s).toNearestIntEdges().toFloat();
        g.setColour (accent.withAlpha (0.2f));
        g.fillEllipse (badge);
        g.setColour (accent);
        g.drawEllipse (badge, 1.0f);
        g.setFont (juraSemiBoldFont (12.0f));
        g.drawText (juce::String (i + 1), badge.toNearestIntEdges(), juce::Justification::centred, false);
        const auto textArea = juce::Rectangle<float> (x + 28.0f * s + 36.0f * s, r + 10.0f * s, tw, row - 20.0f * s)
                                  .toNearestIntEdges()
                                  .toFloat();
        layouts[(size_t) i].draw (g, textArea);
        // A divider separates two steps, so the last row gets none.
        if (i + 1 < steps.size())
        {
            g.setColour (juce::Colours::white.withAlpha (0.06f));
            g.fillRect (juce::Rectangle<float> (textArea.getX(), std::floor (r + row) - 1.0f,
                                                x + pw - 28.0f * s - textArea.getX(), 1.0f));
        }
        r += row;
    }

    okButtonBounds = {x + (pw - 100.0f * s) / 2.0f, r + 8.0f * s, 100.0f * s, 32.0f * s};
    const auto shape = chamferedPanelPath (okButtonBounds, 3.0f, 6.0f);
    const auto top = okHover ? accent : darkened (accent, 0.1f);
    const auto bottom = okHover ? darkened (accent, 0.2f) : darkened (accent, 0.4f);
    g.setGradientFill (juce::ColourGradient (top, 0.0f, okButtonBounds.getY(), bottom, 0.0f, okButtonBounds.getBottom(), false));
    g.fillPath (shape);
    g.setColour (darkened (accent, 0.5f));
    g.strokePath (shape, juce::PathStrokeType (0.8f));
    g.setColour (juce::Colours::white.withAlpha (0.18f));
    g.fillRect (juce::Rectangle<float> (okButtonBounds.getX() + 4.0f, okButtonBounds.getY(), okButtonBounds.getWidth() - 11.0f, 1.2f));
    g.setColour (juce::Colours::white);
    g.setFont (juraSemiBoldFont (14.0f));
    g.drawText ("OK", okButtonBounds.toNearestIntEdges(), juce::Justification::centred, false);
}

void MpeGuideDialog::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    const bool c = containsInt (closeButtonBounds, p), o = containsInt (okButtonBounds, p);
    setMouseCursor (c || o ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    // Mouse moves arrive often; a repaint, with its full text layout, is asked for only when a
    // hover state flips.
    if (c != closeHover || o != okHover)
    {
        closeHover = c;
        okHover = o;
        repaint();
    }
}

void MpeGuideDialog::mouseExit (const juce::MouseEvent&)
{
    const bool was = closeHover || okHover;
    closeHover = okHover = false;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    if (was)
        repaint();
}

void MpeGuideDialog::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    // A click inside the panel but off both buttons does nothing; anywhere outside the panel
    // counts as the backdrop.
    if (containsInt (closeButtonBounds, p) || containsInt (okButtonBounds, p) || !containsInt (panelBounds, p))
        close();
}

bool MpeGuideDialog::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Return or Escape held with Shift, Ctrl or Alt is left unhandled, so it can travel on to the
    // parent component.
    const bool plain = !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown();
    if (plain && (key.getKeyCode() == juce::KeyPress::escapeKey || key.getKeyCode() == juce::KeyPress::returnKey))
    {
        close();
        return true;
    }
    return false;
}
