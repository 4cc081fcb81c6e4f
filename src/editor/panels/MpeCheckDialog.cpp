/*
 * Draws a report card over the editor and turns clicks on it into onAction and onClose calls.
 * setReport stores the content, computeLayout turns it into rectangles for the current size, and
 * paint draws them and records the clickable ones in hitAreas. The mouse methods look positions up
 * in that list, so nothing can be hit before the first paint. A timer runs only while some line is
 * in progress, and its ticks do no more than repaint.
 */
#include "editor/panels/MpeCheckDialog.h"

#include "ui/StyleFonts.h"
#include "ui/UiScale.h"
#include "settings/ThemeColours.h"

#include <cmath>

MpeCheckDialog::MpeCheckDialog() { setWantsKeyboardFocus (true); }

MpeCheckDialog::~MpeCheckDialog() { stopTimer(); }

// Replaces the whole report and may be called again while the card shows, for instance to turn a
// Working line into a verdict. The hit areas follow with the repaint asked for at the end.
void MpeCheckDialog::setReport (juce::String newTitle, std::vector<ReportLine> newLines, juce::StringArray newActions)
{
    title = std::move (newTitle);
    lines = std::move (newLines);
    actions = std::move (newActions);
    bool working = false;
    for (const auto& line : lines)
        working = working || line.kind == Working;
    // 33 ms gives about 30 repaints a second. A report without a Working line stops a timer left
    // over from the one before.
    if (working)
        startTimer (33);
    else
        stopTimer();
    repaint();
}

void MpeCheckDialog::dismiss()
{
    if (closing)
        return;
    // Set before onClose runs, so a dismiss from inside the callback returns at once. The callback
    // comes last and no member is used after it.
    closing = true;
    stopTimer();
    if (onClose)
        onClose();
}

// Estimates the height from the text's width on a single line instead of laying it out. A 500 wide
// text in a 400 wide column gives 500 / 380, rounded up to 2 lines, so 36 at scale 1.
float MpeCheckDialog::lineHeightFor (const juce::String& text, float textWidth, float s)
{
    const float width = juraMediumFont (13.0f).getStringWidthFloat (text);
    // Counting 95% of the column leaves some room for the gaps word wrap makes at line ends. The
    // lower limit of 1 prevents a division by zero or a negative count in a very narrow window.
    int n = (int) std::ceil (width / std::max (0.95f * textWidth, 1.0f));
    if (text.containsChar ('\n'))
        ++n;
    // Empty text still takes one line. The upper limit of 4 must agree with the line limit paint
    // gives drawFittedText.
    return (float) juce::jlimit (1, 4, n) * 18.0f * s;
}

MpeCheckDialog::Layout MpeCheckDialog::computeLayout() const
{
    const float s = currentUiScaleFactor();
    const float W = (float) getWidth(), H = (float) getHeight();
    // The card keeps at least 20 of space at either side. At scale 1 in a wide window it is 480
    // wide, and the text gets 480 - 36 for the margins - 22 for the icon column = 422.
    const float cardW = std::min (W - 40.0f, 480.0f * s);
    const float margin = 18.0f * s;
    const float textW = cardW - 36.0f * s - 22.0f * s;
    std::vector<float> heights;
    float sum = 0.0f;
    for (const auto& line : lines)
    {
        heights.push_back (lineHeightFor (line.text, textW, s));
        sum += heights.back() + 6.0f * s;
    }
    // Top padding, title row, bottom padding, button row and the gap above the buttons, then the
    // lines. At scale 1 with two one-line entries: 116 + 2 * (18 + 6) = 164. These numbers must
    // agree with the offsets used below.
    const float cardH = 14.0f * s + 34.0f * s + 16.0f * s + 32.0f * s + 20.0f * s + sum;
    Layout out;
    out.card = {(W - cardW) * 0.5f, (H - cardH) * 0.42f, cardW, cardH};
    const float left = out.card.getX() + margin;
    out.title = {left, out.card.getY() + 14.0f * s, cardW - 36.0f * s - 24.0f * s, 24.0f * s};
    float y = out.title.getY() + 34.0f * s;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        out.lineIcon.push_back ({left, y + 2.0f * s, 14.0f * s, 14.0f * s});
        out.lineText.push_back ({left + 22.0f * s, y, textW, heights[i]});
        y += heights[i] + 6.0f * s;
    }
    // Buttons from the right margin leftwards, the last action rightmost.
    const float buttonH = 32.0f * s;
    const float buttonY = out.card.getBottom() - 16.0f * s - buttonH;
    float right = out.card.getRight() - margin;
    // Sized up front because the loop fills it from the back while paint looks buttons up by
    // action index.
    out.buttons.resize ((size_t) actions.size());
    for (int i = actions.size(); --i >= 0;)
    {
        const float w = juraSemiBoldFont (13.0f).getStringWidthFloat (actions[i]) + 28.0f * s;
        out.buttons[(size_t) i] = {right - w, buttonY, w, buttonH};
        right -= w + 8.0f * s;
    }
    // The first button is the leftmost, so the link goes to its left. front() on an empty vector
    // is undefined, hence the test for no actions.
    const float linkRight = actions.isEmpty() ? out.card.getRight() - margin : out.buttons.front().getX();
    out.closeLink = {linkRight - 72.0f * s, buttonY, 72.0f * s, buttonH};
    return out;
}

void MpeCheckDialog::paint (juce::Graphics& g)
{
    const float s = currentUiScaleFactor();
    const bool light = PianoColors::isLight();
    const auto layout = computeLayout();
    g.fillAll (juce::Colour (light ? 0x66000000u : 0xB8060A12u));

    const auto& card = layout.card;
    if (light)
    {
        const auto shade = juce::Colour (PianoColors::panelShade());
        g.setGradientFill ({shade.brighter (0.08f), card.getX(), card.getY(), shade.darker (0.04f), card.getX(), card.getBottom(), false});
    }
    else
        g.setGradientFill ({juce::Colour (0xF20E1220u), card.getX(), card.getY(), juce::Colour (0xF2060A12u), card.getX(), card.getBottom(), false});
    g.fillRoundedRectangle (card, 6.0f);
    g.setColour (juce::Colour (light ? PianoColors::backgroundRaisedStrong() : 0xFF334155u));
    g.drawRoundedRectangle (card.reduced (0.5f), 6.0f, 1.0f);

    const auto primaryText = light ? juce::Colour (PianoColors::textPrimary()) : juce::Colours::white;
    g.setColour (primaryText);
    g.setFont (juraSemiBoldFont (18.0f));
    g.drawFittedText (title, layout.title.toNearestInt(), juce::Justification::centredLeft, 1);

    const auto lineColour = light ? juce::Colour (PianoColors::textPrimary()) : juce::Colour (0xFFE2E8F0u);
    const auto accent = juce::Colour (PianoColors::accent());
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const auto& line = lines[i];
        const auto icon = layout.lineIcon[i];
        // kind is a plain int: Working and any unknown value end in the default branch and draw
        // the arc, but only Working makes setReport run the timer.
        switch (line.kind)
        {
            case Good:
                drawTextWithMarks (g, juce::String::charToString ((juce::juce_wchar) 0x2713), juraSemiBoldFont (14.0f),
                                   juce::Colour (0xFF4ADE80u), icon, juce::Justification::centred);
                break;
            case Problem:
                g.setColour (juce::Colour (0xFFF59E0Bu));
                g.fillEllipse (icon.reduced (3.0f * s));
                break;
            case Hint:
                g.setColour (juce::Colour (0xFF64748Bu));
                g.fillEllipse (icon.reduced (5.0f * s));
                break;
            default:
            {
                // The angle comes from the clock, one turn in 700 ms, so late or extra repaints
                // don't change the speed. At 175 ms t is 0.25 and the arc starts a quarter turn
                // on.
                const double t = std::fmod (juce::Time::getMillisecondCounterHiRes() / 700.0, 1.0);
                const float start = (float) (t * juce::MathConstants<double>::twoPi);
                juce::Path arc;
                arc.addCentredArc (icon.getCentreX(), icon.getCentreY(), 5.0f * s, 5.0f * s, 0.0f, start, start + 4.2f, true);
                g.setColour (accent);
                g.strokePath (arc, juce::PathStrokeType (1.6f * s));
                break;
            }
        }
        g.setColour (line.kind == Hint ? lineColour.withMultipliedAlpha (0.7f) : lineColour);
        g.setFont (juraMediumFont (13.0f));
        g.drawFittedText (line.text, layout.lineText[i].toNearestInt(), juce::Justification::topLeft, 4, 0.9f);
    }

    // Rebuilt by each paint, so clicks always follow what was last drawn.
    hitAreas.clear();
    g.setFont (juraSemiBoldFont (13.0f));
    for (int i = actions.size(); --i >= 0;)
    {
        const auto b = layout.buttons[(size_t) i];
        const bool hovered = hoveredId == i;
        // Action 0 is the main one and gets the filled look; the others are outlined.
        if (i == 0)
        {
            g.setGradientFill ({accent.darker (hovered ? 0.0f : 0.15f), b.getX(), b.getY(), accent.darker (0.5f), b.getX(), b.getBottom(), false});
            g.fillRoundedRectangle (b, 5.0f);
            g.setColour (juce::Colours::white);
        }
        else
        {
            g.setColour (juce::Colour (hovered ? 0xFF94A3B8u : 0xFF475569u));
            g.drawRoundedRectangle (b.reduced (0.5f), 5.0f, 1.0f);
            g.setColour (hovered ? juce::Colours::white : lineColour);
        }
        g.drawText (actions[i], b, juce::Justification::centred, true);
        hitAreas.push_back ({b, i});
    }
    g.setFont (juraMediumFont (13.0f));
    g.setColour (hoveredId == closeId ? primaryText : juce::Colour (0xFF64748Bu));
    g.drawText ("Close", layout.closeLink, juce::Justification::centred, false);
    // closeId shares the number space of the action indices, so there must be no more than 100
    // actions.
    hitAreas.push_back ({layout.closeLink, closeId});
}

int MpeCheckDialog::hitAt (juce::Point<float> p) const
{
    for (const auto& area : hitAreas)
        if (area.bounds.contains (p))
            return area.id;
    return -1;
}

void MpeCheckDialog::mouseMove (const juce::MouseEvent& e)
{
    const int id = hitAt (e.position);
    if (id == hoveredId)
        return;
    hoveredId = id;
    // closeId is above zero too, so the link gets the hand cursor like the buttons.
    setMouseCursor (id >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

// A click on an action leaves the card open; what follows is up to onAction. A click on the card
// beside any button does nothing, and one on the backdrop closes.
void MpeCheckDialog::mouseDown (const juce::MouseEvent& e)
{
    const int id = hitAt (e.position);
    if (id == closeId)
        dismiss();
    else if (id >= 0)
    {
        if (onAction)
            onAction (id);
    }
    else if (!computeLayout().card.contains (e.position))
        dismiss();
}

bool MpeCheckDialog::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Escape together with Shift, Ctrl or Alt is swallowed but doesn't close.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown())
        dismiss();
    // Nothing reaches the editor's shortcuts while the report shows.
    return true;
}

void MpeCheckDialog::timerCallback() { repaint(); }
