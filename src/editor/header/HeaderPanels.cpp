/*
 * Paints the output mode pill, handles the click that dismisses its callout, and shows fading
 * hints or chord cards in a status bar. The bar keeps two sets of content: the wanted message and
 * the shown one. setMessage writes both, clearMessage empties only the wanted one, and repeated
 * calls to animate then fade the shown one out before dropping it. Painting reads the shown set
 * and records the card's rectangle, so that rectangle is only as fresh as the last paint.
 */
#include "editor/header/HeaderPanels.h"

#include "ui/StyleDrawing.h"
#include "ui/StyleFonts.h"
#include "ui/UiScale.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"

#include <cmath>

OutputModePill::OutputModePill()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

// The first matching mode wins: single channel, multi channel, master range, then plain. A bend
// range of 48 with a master range of 2 reads "PW: 2st   MPE: 48st". paint builds the same wording
// in pieces, so a change belongs in both.
juce::String OutputModePill::getLabel() const
{
    const auto range = juce::String (bendRange) + "st";
    if (singleChannel)
        return "PW: " + range;
    if (multiChannel)
        return "MULTI " + juce::String (firstChannel) + "-" + juce::String (lastChannel) + ": " + range;
    if (masterRange > 0)
        return "PW: " + juce::String (masterRange) + "st   MPE: " + range;
    return "MPE: " + range;
}

juce::Colour OutputModePill::modeColour() const
{
    return juce::Colour (singleChannel ? 0xFF22C55Eu : PianoColors::accent());
}

void OutputModePill::paint (juce::Graphics& g)
{
    const bool hovered = isMouseOver (false);
    const float W = (float)getWidth(), H = (float)getHeight();
    const auto path = chamferedPanelPath ({0.5f, 0.5f, W - 1.0f, H - 1.0f}, 4.0f, 7.0f);
    g.setGradientFill (juce::ColourGradient::vertical (
        juce::Colour (PianoColors::buttonColour (hovered ? 0xE8101820u : 0xE0080C14u, hovered)), 0.5f,
        juce::Colour (PianoColors::buttonPressedColour (0xF0040810u)), H - 0.5f));
    g.fillPath (path);
    const auto bb = PianoColors::currentTheme().buttonBg;
    // A light button background gets a dark edge line, others a white one. A theme value of 0
    // counts as not light.
    g.setColour (juce::Colour (bb != 0 && isArgbLight (bb) ? 0x10000000u : 0x15FFFFFFu));
    g.fillRect (4.5f, 0.5f, W - 12.0f, 1.0f);
    const auto colour = modeColour();
    // The cast picks JUCE's 0 to 255 overload rather than the 0 to 1 float one: 178 is about 70
    // percent, 128 about half.
    g.setColour (colour.withAlpha ((juce::uint8)(hovered ? 178 : 128)));
    g.strokePath (path, juce::PathStrokeType (1.0f));

    const float a = hovered ? 1.0f : 0.85f;
    const auto range = juce::String (bendRange) + "st";
    // The label is split so that its pieces can differ in strength: the master range is drawn at
    // 0.62 of the rest. Compact mode keeps only the bend range.
    std::vector<std::pair<juce::String, float>> parts;
    if (compact)
        parts = {{range, a}};
    else if (singleChannel)
        parts = {{"PW: ", a}, {range, a}};
    else if (multiChannel)
        parts = {{"MULTI " + juce::String (firstChannel) + "-" + juce::String (lastChannel) + ": ", a}, {range, a}};
    else if (masterRange > 0)
        parts = {{"PW: ", 0.62f * a}, {juce::String (masterRange) + "st", 0.62f * a}, {"   MPE: ", a}, {range, a}};
    else
        parts = {{"MPE: ", a}, {range, a}};
    const auto font = sairaSemiBoldFont (15.0f);
    float total = 0.0f;
    for (auto& p : parts)
        total += font.getStringWidthFloat (p.first);
    // The pieces are centred as one run, which is why their widths are summed first: a width of
    // 120 and a total of 80 start at x = 20.
    float x = (W - 1.0f) / 2.0f + 0.5f - total / 2.0f;
    g.setFont (font);
    for (auto& p : parts)
    {
        const float w = font.getStringWidthFloat (p.first);
        g.setColour (colour.withMultipliedAlpha (p.second));
        // The box has one spare pixel for rounding, but x moves on by the bare width, so no gap
        // opens between pieces.
        g.drawText (p.first, juce::Rectangle<float> (x, 0.0f, w + 1.0f, H), juce::Justification::centredLeft, false);
        x += w;
    }
}

void OutputModePill::mouseDown (const juce::MouseEvent&)
{
    // Fires on the press, whichever button is used, and does nothing while no callback is set.
    if (onClick)
        onClick();
}

//==================================================================================================
void PillCalloutHit::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (hitsDismiss (e.position) ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void PillCalloutHit::mouseDown (const juce::MouseEvent& e)
{
    // Clicks elsewhere on the callout are swallowed without effect, matching the cursor set in
    // mouseMove.
    if (!hitsDismiss (e.position))
        return;
    auto& settings = AppSettings::instance();
    // The choice is stored and the callout hidden before the callback runs, so onDismiss already
    // sees the final state.
    settings.pillCalloutDismissed = true;
    settings.save();
    setVisible (false);
    if (onDismiss)
        onDismiss();
}

//==================================================================================================
StatusBar::StatusBar()
{
    // Neither the bar nor its children take clicks, so whatever lies behind it still receives
    // them.
    setInterceptsMouseClicks (false, false);
}

void StatusBar::setMessage (const juce::String& prefix, const juce::String& text, const juce::Image& image)
{
    // The wanted set is written even when the same message is already showing. After a
    // clearMessage this is what stops the fade and lets animate bring the text back up.
    wantedPrefix = prefix;
    wantedText = text;
    wantedImage = image;
    // JUCE images compare by the pixel data they share, so an identical picture loaded separately
    // counts as new.
    if (text == shownText && prefix == shownPrefix && image == shownImage)
        return;
    shownPrefix = prefix;
    shownText = text;
    shownImage = image;
    // A new message appears at full strength at once; only a message caught while fading out rises
    // gradually.
    fade = 1.0f;
    repaint();
}

void StatusBar::clearMessage()
{
    // The shown set stays untouched, as paint still needs it during the fade.
    wantedText = {};
    wantedPrefix = {};
    wantedImage = {};
}

bool StatusBar::isChordCard() const
{
    // The prefix doubles as the switch between layouts: a message with this sign gets the two-line
    // card, which doesn't draw the prefix itself.
    return shownPrefix == juce::String::charToString (0x266B);
}

void StatusBar::animate()
{
    const float target = chordHover ? 1.0f : 0.0f;
    if (glow != target)
    {
        // Covers a quarter of the remaining distance per call: 0, 0.25, 0.4375 and so on. The snap
        // below ends the approach after about 25 calls, and with it the repaints.
        glow += (target - glow) * 0.25f;
        if (std::abs (glow - target) < 0.001f)
            glow = target;
        repaint();
    }
    const float before = fade;
    if (wantedText.isNotEmpty())
        fade = std::min (1.0f, fade + 0.1f);
    else
    {
        // Fading out from full takes 17 calls, while rising from zero would take about 10.
        fade = std::max (0.0f, fade - 0.06f);
        if (fade <= 0.0f)
        {
            // Emptied only once invisible. The same message set later then differs from the shown
            // one and starts at full strength.
            shownPrefix = {};
            shownText = {};
        }
    }
    if (fade != before)
        repaint();
}

namespace
{
    // The accent for key text, lifted on dark accents so it reads on the black card.
    juce::Colour keyAccent()
    {
        const auto a = juce::Colour (PianoColors::accent());
        return perceivedBrightness (a) < 0.45f ? juce::Colour (lightenArgb (a.getARGB(), 10.0 / 19.0)) : a;
    }

    // The longest start of `text` that fits `width` with an ellipsis after it ("" when not even
    // the ellipsis fits); the whole text when it fits as it is.
    juce::String elidedToWidth (const juce::String& text, const juce::Font& font, float width)
    {
        if (textWidthWithMarks (text, font) <= width)
            return text;
        const auto dots = juce::String::charToString ((juce::juce_wchar)0x2026);
        int lo = 0, hi = text.length();
        while (lo < hi)
        {
            // Rounds up so that the search always advances: with lo = 3 and hi = 4, rounding down
            // would try 3 forever. The search relies on longer starts being wider.
            const int mid = (lo + hi + 1) / 2;
            if (textWidthWithMarks (text.substring (0, mid).trimEnd() + dots, font) <= width)
                lo = mid;
            else
                hi = mid - 1;
        }
        // The loop never measures a length of zero, so the ellipsis alone is checked here. A
        // negative width also ends up with an empty string.
        if (lo == 0 && textWidthWithMarks (dots, font) > width)
            return {};
        return text.substring (0, lo).trimEnd() + dots;
    }

    void paintCard (juce::Graphics& g, juce::Rectangle<float> card, float s, float f)
    {
        // f must stay within 0 to 1, or the cast to a byte would wrap. At 0.5 the alpha is 108.5,
        // rounded to 109.
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8)std::lround (217.0f * f)));
        g.fillRoundedRectangle (card, 4.0f * s);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8)std::lround (48.0f * f)));
        // Pulled in by half the line's width so that the border stays inside the card.
        g.drawRoundedRectangle (card.reduced (0.5f), 4.0f * s, 1.0f);
    }
} // namespace

// Sorts the pieces by how they start, not by position: "Cmaj7 | Key: C major" and the reverse
// order both put "Cmaj7" on the chord line. The match is case-sensitive, and blank pieces are
// dropped.
StatusBar::ChordLines StatusBar::splitChordText (const juce::String& text)
{
    juce::StringArray keys, chords;
    for (auto piece : juce::StringArray::fromTokens (text, "|", {}))
    {
        piece = piece.trim();
        if (piece.isEmpty())
            continue;
        (piece.startsWith ("Key") ? keys : chords).add (piece);
    }
    ChordLines lines {chords.joinIntoString ("   "), keys.joinIntoString ("   ")};
    // A dash holds the upper line when there is no chord, so the card keeps its two-line look.
    if (lines.chord.isEmpty())
        lines.chord = juce::String::charToString (0x2014);
    return lines;
}

void StatusBar::paint (juce::Graphics& g)
{
    if (shownText.isEmpty() || fade <= 0.0f)
    {
        // Clears the rectangle so that no stale card area remains, and lets the next chord card
        // find its own width.
        cardBounds = {};
        widestChord = 0.0f;
        return;
    }
    const float s = currentUiScaleFactor();
    const float W = (float)getWidth(), H = (float)getHeight();
    if (isChordCard())
    {
        // A chord card rests at half strength and reaches full strength as the hover glow rises to
        // 1.
        const float f = fade * (0.5f + 0.5f * glow);
        const auto lines = splitChordText (shownText);
        const auto chordFont = juraSemiBoldFont (11.5f), keyFont = juraMediumFont (10.5f);
        const float widest = std::max (textWidthWithMarks (lines.chord, chordFont), textWidthWithMarks (lines.key, keyFont));
        // The card only widens while it stays up, so it doesn't jump as chords change: at scale 1,
        // text of 80 makes it 104, and text of 50 afterwards leaves it at 104. The bar's width is
        // the limit.
        const float w = std::min (W, std::max (widest + 24.0f * s, widestChord));
        widestChord = w;
        const float h = 38.0f * s, cx = centreX >= 0.0f ? centreX : W / 2;
        // A negative centreX means the middle of the bar. Otherwise the card is kept inside: in a
        // 400 pixel bar, a 120 pixel card centred on 380 would start at 320 and is moved to 280.
        const float x = juce::jlimit (0.0f, std::max (0.0f, W - w), cx - w / 2), y = H - 1.0f - h;
        cardBounds = {x, y, w, h};
        paintCard (g, cardBounds, s, f);
        drawTextWithMarks (g, lines.chord, chordFont, juce::Colour (0xFFE2E8F0u).withMultipliedAlpha (f),
                           {x + 8 * s, y + 3 * s, w - 16 * s, 16 * s}, juce::Justification::centred);
        drawTextWithMarks (g, lines.key, keyFont, keyAccent().withMultipliedAlpha (0.9f * f),
                           {x + 8 * s, y + 19 * s, w - 16 * s, 16 * s}, juce::Justification::centred);
        return;
    }
    widestChord = 0.0f;
    const float b = std::min (H, 22.0f * s), y0 = H - b;
    // An image takes precedence over a prefix, here and in the drawing below; the two are not
    // shown together.
    const float left = 8.0f * s + (shownImage.isValid() ? 16.0f * s + 10.0f : shownPrefix.isNotEmpty() ? 20.0f * s + 6.0f : 0.0f);
    const int bar = shownText.indexOfChar ('|');
    // A bar at position 0 leaves no key, so such text is drawn plain. "Space | Play | Stop" splits
    // into the key "Space:" and the rest "Play | Stop".
    const bool keyed = bar > 0;
    const auto textFont = juraMediumFont (11.0f), keyFont = juraBoldFont (11.5f);
    const auto key = keyed ? shownText.substring (0, bar).trimEnd() + ":" : juce::String();
    const auto rest = keyed ? shownText.substring (bar + 1).trimStart() : shownText;
    // A keyed hint is as wide as it is drawn: key, pieces and the separators between them.
    float content = left;
    if (keyed)
    {
        content += textWidthWithMarks (key, keyFont) + 7.0f * s;
        int pieces = 0;
        // These paddings repeat the widths used in the drawing loop below. If the two drift apart,
        // the card is too wide or its text is cut.
        for (auto piece : juce::StringArray::fromTokens (rest, "|", {}))
            content += textWidthWithMarks (piece.trim(), textFont) + 2.0f + (pieces++ > 0 ? textFont.getStringWidthFloat ("  |  ") + 2.0f : 0.0f);
    }
    else
        content += textWidthWithMarks (rest, textFont);
    cardBounds = {0.0f, y0 + 1.0f, std::min (W, content + 12.0f * s), b - 2.0f};
    paintCard (g, cardBounds, s, fade);
    float x = 4.0f * s;
    // Reads x afresh on every call, so the icon, prefix and key can't push it past the card's
    // right edge.
    auto room = [&] { return std::max (0.0f, cardBounds.getRight() - x); };
    if (shownImage.isValid())
    {
        g.setOpacity (fade);
        g.drawImage (shownImage, juce::Rectangle<float> (x + 6.0f, y0 + (b - 16.0f * s) / 2.0f, 16.0f * s, 16.0f * s));
        x += std::min (16.0f * s + 10.0f, room());
    }
    else if (shownPrefix.isNotEmpty())
    {
        const float w = std::min (20.0f * s + 6.0f, room());
        drawTextWithMarks (g, shownPrefix, juraMediumFont (13.0f), juce::Colour (0xFF94A3B8u).withMultipliedAlpha (fade),
                           {x + 6.0f, y0, w, b}, juce::Justification::centred);
        x += w;
    }
    else
        x += 8.0f;
    const auto textColour = juce::Colour (0xFFE2E8F0u).withMultipliedAlpha (fade);
    // A card cut short by the bar's width ends its text with an ellipsis inside its border.
    const float textRight = cardBounds.getRight() - (content + 12.0f * s > W ? 6.0f * s : 0.0f);
    if (!keyed)
    {
        drawTextWithMarks (g, elidedToWidth (shownText, textFont, textRight - x), textFont, textColour,
                           {x, y0, std::max (0.0f, textRight - x), b}, juce::Justification::centredLeft);
        return;
    }
    const auto accent = keyAccent();
    // Includes the gap after the key, as the measurement did.
    const float kw = std::min (textWidthWithMarks (key, keyFont) + 7.0f * s, room());
    drawTextWithMarks (g, elidedToWidth (key, keyFont, textRight - x), keyFont, accent.withMultipliedAlpha (fade), {x, y0, kw, b},
                       juce::Justification::centredLeft);
    x += kw;
    const juce::String separator ("  |  ");
    const float dotsWidth = textFont.getStringWidthFloat (juce::String::charToString ((juce::juce_wchar)0x2026)) + 2.0f;
    bool first = true;
    for (auto piece : juce::StringArray::fromTokens (rest, "|", {}))
    {
        // Unlike in splitChordText, a blank piece isn't skipped and still gets its separator, as
        // it did when measured.
        piece = piece.trim();
        if (!first)
        {
            const float sw = textFont.getStringWidthFloat (separator) + 2.0f;
            // Demands room for an ellipsis behind the separator too. With x = 250, a separator of
            // 20, dots of 12 and an edge at 280, 282 is too far, so the dots go at 250 and the
            // remaining pieces are left out.
            if (x + sw + dotsWidth > textRight)
            {
                // No room for the next piece behind a separator: an ellipsis says there is more.
                if (x + dotsWidth <= textRight)
                    drawTextWithMarks (g, juce::String::charToString ((juce::juce_wchar)0x2026), textFont, textColour,
                                       {x, y0, dotsWidth, b}, juce::Justification::centredLeft);
                return;
            }
            drawTextWithMarks (g, separator, textFont, accent.withMultipliedAlpha (0.9f * fade), {x, y0, sw, b},
                               juce::Justification::centredLeft);
            x += sw;
        }
        first = false;
        const float pw = textWidthWithMarks (piece, textFont) + 2.0f;
        // The first piece that doesn't fit is shortened and ends the line; later ones aren't
        // tried, even if they are shorter.
        if (x + pw > textRight)
        {
            drawTextWithMarks (g, elidedToWidth (piece, textFont, textRight - x), textFont, textColour,
                               {x, y0, std::max (0.0f, textRight - x), b}, juce::Justification::centredLeft);
            return;
        }
        drawTextWithMarks (g, piece, textFont, textColour, {x, y0, pw, b}, juce::Justification::centredLeft);
        x += pw;
    }
}
