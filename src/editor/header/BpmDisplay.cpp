/*
 * Shows one tempo and turns clicks, wheel moves, typed text and taps into changes of it. Two
 * values are kept, hostTempo and tempo, and followHost picks the one shown, so local edits clear
 * that flag before they report through onTempoChanged. Painting also does layout: it stores the
 * number's rectangle and font height, and showTypeEditor later lays the typing field over them.
 * The step zones are worked out from stepZoneWidth() both when drawing and when testing the mouse,
 * so the two must change together.
 */
#include "editor/header/BpmDisplay.h"

#include "ui/StyleFonts.h"
#include "ui/UiScale.h"
#include "ui/StyleDrawing.h"
#include "settings/ThemeColours.h"
#include "settings/SafeFiles.h"

#include <cmath>

namespace
{
    const juce::Colour labelColour (0xFFD0D8E0u), amber (0xFFF59E0Bu);
    // Steps, the wheel and taps are clamped to this range, but a typed number outside it is
    // dropped: plus at 999 stays at 999, while typing 1000 changes nothing.
    constexpr double minTempo = 20.0, maxTempo = 999.0;
    double clampTempo (double t) { return juce::jlimit (minTempo, maxTempo, t); }
} // namespace

BpmDisplay::BpmDisplay() : HeaderControl (HeaderClickRule::none, true, "Tempo - click the number to type one")
{
    typeEditor.setJustification (juce::Justification::centred);
    // The filter looks at single characters, not at the number: 5 or 1200 can still be typed and
    // is turned down only by the range test in commitTypedTempo.
    typeEditor.setInputRestrictions (8, "0123456789.");
    typeEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFF0D1117u));
    typeEditor.setColour (juce::TextEditor::outlineColourId, amber);
    typeEditor.setColour (juce::TextEditor::focusedOutlineColourId, amber);
    typeEditor.setColour (juce::TextEditor::textColourId, amber);
    typeEditor.setColour (juce::TextEditor::highlightColourId, juce::Colour (0x66F59E0Bu));
    typeEditor.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    typeEditor.onReturnKey = [this] { commitTypedTempo (true); };
    typeEditor.onEscapeKey = [this] { commitTypedTempo (false); };
    // Hiding the field after Return or Escape takes the focus away and can bring this call as
    // well. The visibility test at the top of commitTypedTempo makes it do nothing then, so Escape
    // does not end up applying the text.
    typeEditor.onFocusLost = [this] { commitTypedTempo (true); };
    addChildComponent (typeEditor);
}

juce::String BpmDisplay::tempoText (double bpm)
{
    // Values this close to a whole number are drawn as whole: 119.9997 gives "120". Others are
    // written with four decimals and lose their trailing zeros, so 120.5 goes from "120.5000" to
    // "120.5".
    if (std::abs (bpm - std::round (bpm)) <= 0.0005)
        return juce::String ((int)std::round (bpm));
    auto text = juce::String (bpm, 4);
    while (text.endsWithChar ('0'))
        text = text.dropLastCharacters (1);
    if (text.endsWithChar ('.'))
        text = text.dropLastCharacters (1);
    return text;
}

juce::String BpmDisplay::typingText (double v)
{
    // Tighter than tempoText, so the field can reveal a fraction the drawn number hides: 120.0003
    // is drawn as "120" but offered as "120.0003". Three digits, the point and four decimals make
    // 8 characters, just what the field's input limit allows.
    return std::abs (v - std::round (v)) > 0.0001 ? juce::String (v, 4) : juce::String ((int)std::round (v));
}

float BpmDisplay::stepZoneWidth() const
{
    return 22.0f * currentUiScaleFactor();
}

//==================================================================================================
void BpmDisplay::takeOverFromHost()
{
    // Copies the host's tempo before letting go of it, so a step starts from the number on screen.
    // With the host at 128 and an old local 120, plus gives 129, not 121. It must therefore run
    // before the caller computes the new tempo from the old one.
    if (followHost)
    {
        tempo = hostTempo;
        followHost = false;
    }
}

// Leaves followHost alone: call takeOverFromHost() first, or shownTempo() goes on returning the
// host's value. The tempo is stored before the callback, so a listener that reads it back gets the
// new one.
void BpmDisplay::changeTempo (double newTempo)
{
    tempo = newTempo;
    if (onTempoChanged)
        onTempoChanged (tempo);
    repaint();
}

juce::PopupMenu BpmDisplay::buildMenu() const
{
    juce::PopupMenu menu;
    menu.addItem (1, "Type BPM...", !hostDriven);
    menu.addItem (2, "Tap Tempo...", !hostDriven);
    menu.addSeparator();
    menu.addItem (3, "Stretch MIDI to BPM...");
    return menu;
}

// The ids must match buildMenu(). A menu dismissed without a choice gives 0, which matches no
// branch.
void BpmDisplay::menuResult (int id)
{
    if (id == 1)
        showTypeEditor();
    else if (id == 2)
    {
        auto pad = std::make_unique<TapTempoComp>();
        // The pad lives in the call-out box and not in this component, so it may still be open
        // when the display is deleted; the SafePointer turns such a late tap into nothing.
        pad->onTapTempo = [safe = juce::Component::SafePointer<BpmDisplay> (this)] (double bpm)
        {
            if (safe != nullptr)
                safe->tapTempoResult (bpm);
        };
        // The call-out box owns the pad and deletes it when dismissed.
        juce::CallOutBox::launchAsynchronously (std::move (pad), getScreenBounds(), nullptr);
    }
    else if (id == 3 && onStretchToTempo)
        onStretchToTempo();
}

// No takeOverFromHost() here: the tapped tempo replaces the old one outright, so there is no start
// value to fetch from the host.
void BpmDisplay::tapTempoResult (double bpm)
{
    followHost = false;
    tempo = bpm; // the pad clamped it already
    if (onTempoChanged)
        onTempoChanged (tempo);
    repaint();
}

// The order of the tests is the rule: the menu comes first and so opens inside a host too, then a
// host-driven tempo passes the click on, then the step zones act, and only a click on the number
// itself reaches the follow switch or the typing field.
void BpmDisplay::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
    {
        buildMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                                   [safe = juce::Component::SafePointer<BpmDisplay> (this)] (int id)
                                   {
                                       if (safe != nullptr)
                                           safe->menuResult (id);
                                   });
        return;
    }
    if (hostDriven)
    {
        if (onHostTempoClick)
            onHostTempoClick();
        return;
    }
    // At scale 1 and a width of 101, w is 100 and z is 22: minus lies left of 22.5, plus right of
    // 78.5, and the number takes what is between. If the field is so narrow that the zones
    // overlap, minus wins.
    const float z = stepZoneWidth(), w = (float)std::max (0, getWidth() - 1), x = e.position.x;
    const bool minus = x < z + 0.5f, plus = x > w + 0.5f - z;
    if (minus || plus)
    {
        const double step = e.mods.isShiftDown() ? 0.1 : 1.0;
        takeOverFromHost();
        stepFlash = minus ? -1 : 1;
        // Starting a running timer restarts its interval, so quick clicks keep the flash lit until
        // 120 ms after the last one.
        startTimer (120);
        changeTempo (clampTempo (tempo + (minus ? -step : step)));
        return;
    }
    // A click on the number switches between following and overriding. Letting go freezes the
    // host's current tempo as the local one; going back leaves the local value untouched. Either
    // way the number reported is the one now shown.
    if (canFollowHost)
    {
        double reported;
        if (followHost)
        {
            tempo = hostTempo;
            followHost = false;
            reported = tempo;
        }
        else
        {
            followHost = true;
            reported = hostTempo;
        }
        if (onTempoChanged)
            onTempoChanged (reported);
        repaint();
        return;
    }
    showTypeEditor();
}

void BpmDisplay::mouseDoubleClick (const juce::MouseEvent& e)
{
    const float z = stepZoneWidth(), w = (float)std::max (0, getWidth() - 1), x = e.position.x;
    // The exact complement of the zone tests in mouseDown, so a fast double click on minus or plus
    // just steps twice and opens no field.
    if (x >= z + 0.5f && x <= w + 0.5f - z)
        showTypeEditor();
}

void BpmDisplay::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (hostDriven)
    {
        if (onHostTempoClick)
            onHostTempoClick();
        return;
    }
    takeOverFromHost();
    // The result is clamped but not rounded, so the wheel can leave fractions: a delta of 0.25
    // takes 120 to 121.25, or to 120.125 with Shift.
    changeTempo (clampTempo (tempo + wheel.deltaY * (e.mods.isShiftDown() ? 0.5 : 5.0)));
}

void BpmDisplay::mouseMove (const juce::MouseEvent&)
{
    repaint(); // the zone tints and the underline follow the pointer
}

void BpmDisplay::timerCallback()
{
    stepFlash = 0;
    stopTimer();
    repaint();
}

//==================================================================================================
void BpmDisplay::showTypeEditor()
{
    const auto nb = numberBounds;
    const int x0 = std::max (0, nb.getX() - 16), x1 = std::min (getWidth(), nb.getRight() + 16);
    const int y0 = std::max (0, nb.getY() - 1), y1 = std::min (getHeight(), nb.getBottom() + 1);
    juce::Rectangle<int> r (x0, y0, x1 - x0, y1 - y0);
    // Before the first paint numberBounds is empty and the sums above give a field at most 16
    // pixels wide. Anything under 34 is replaced by the whole control less 20 pixels at each side:
    // a width of 120 gives a field of 80.
    if (x1 - x0 < 34)
        r = {20, 2, std::max (0, getWidth() - 40), std::max (0, getHeight() - 4)};
    typeEditor.setBounds (r);
    typeEditor.setFont (sairaSemiBoldFont (numberFontHeight));
    typeEditor.applyFontToAllText (sairaSemiBoldFont (numberFontHeight));
    typeEditor.setText (typingText (shownTempo()), juce::dontSendNotification);
    // Visible first, as a hidden component cannot take the keyboard focus. The selection comes
    // last, so the first key typed replaces the old number.
    typeEditor.setVisible (true);
    typeEditor.grabKeyboardFocus();
    typeEditor.selectAll();
}

void BpmDisplay::commitTypedTempo (bool apply)
{
    if (!typeEditor.isVisible())
        return;
    const auto text = typeEditor.getText();
    typeEditor.setVisible (false);
    const double d = safefiles::decimalOf (text);
    // Text that fails the range leaves tempo and followHost as they were and sends no callback. An
    // unchanged number in range counts as typed: it ends following and is reported.
    if (apply && d >= minTempo && d <= maxTempo)
    {
        tempo = d;
        followHost = false;
        if (onTempoChanged)
            onTempoChanged (d);
    }
    repaint();
}

//==================================================================================================
void BpmDisplay::paint (juce::Graphics& g)
{
    const float k = currentUiScaleFactor(), z = stepZoneWidth();
    const float w = (float)std::max (0, getWidth() - 1), h = (float)std::max (0, getHeight() - 1);
    const bool override = overridesHost();
    FrameOutline outline;
    if (override)
        outline = {0x99F59E0Bu, 1.5f};
    paintFrame (g, outline);

    const auto outlineColour = juce::Colour (PianoColors::buttonOutlineColour (0xFF475569u));
    // Runs from 3.5 below the top to 3 above the frame's lower edge; a height of 24 gives h = 23
    // and a divider of 17. A very low control gets none.
    const float dividerH = (h + 0.5f - 3.0f) - 3.5f;
    if (dividerH > 0.0f)
    {
        g.setColour (outlineColour);
        g.fillRect (std::trunc (z + 0.5f), 3.5f, 1.0f, dividerH);
        g.fillRect (std::trunc (w + 0.5f - z), 3.5f, 1.0f, dividerH);
    }

    const bool hov = hovered();
    // The -1 alone would count as inside the minus zone, so each test of mx also asks hov.
    const float mx = hov ? getMouseXYRelative().toFloat().x : -1.0f;
    const auto play = juce::Colour (PianoColors::playColour()), accent = juce::Colour (PianoColors::accent());
    {
        juce::Graphics::ScopedSaveState save (g);
        // Keeps the tints inside the frame's cut corners. The saved state ends with this block, so
        // the signs and the number are drawn unclipped.
        g.reduceClipRegion (chamferedPanelPath ({0.5f, 0.5f, w, h}, 4.0f, 7.0f));
        if (stepFlash == -1 || (hov && mx < std::trunc (z + 0.5f)))
        {
            g.setColour (stepFlash == -1 ? play.withAlpha ((juce::uint8)0x59) : accent.withAlpha ((juce::uint8)0x29));
            g.fillRect (0.5f, 0.5f, z, h);
        }
        if (stepFlash == 1 || (hov && mx > std::trunc (w + 0.5f - z)))
        {
            g.setColour (stepFlash == 1 ? play.withAlpha ((juce::uint8)0x59) : accent.withAlpha ((juce::uint8)0x29));
            g.fillRect (w + 0.5f - z, 0.5f, z, h);
        }
    }

    g.setFont (sairaRegularFont (13.0f));
    g.setColour (stepFlash == -1 ? play : labelColour);
    g.drawText (juce::String::charToString (0x2212), juce::Rectangle<float> (0.0f, 0.0f, std::trunc (z), std::trunc (h)),
                juce::Justification::centred, false);
    g.setColour (stepFlash == 1 ? play : labelColour);
    g.drawText ("+", juce::Rectangle<float> (std::trunc (w + 0.5f - z), 0.0f, std::trunc (z), std::trunc (h)),
                juce::Justification::centred, false);

    const double v = shownTempo();
    const auto text = tempoText (v);
    const bool whole = std::abs (v - std::round (v)) <= 0.0005;
    // Longer text starts smaller: "120" at 14, "120.5" at 13, "120.25" at 12.
    const float base = text.length() >= 6 ? 12.0f : whole ? 14.0f : 13.0f;
    const bool dots = beatIndex >= 0 && beatsPerBar >= 1;
    // The number is scaled by the tighter of width and height: with w = 100, z = 22 and k = 1 the
    // room is 46, so text 60 wide at size 14 shrinks to about 10.7. Beat dots lower the height
    // share and forbid enlarging. The floor of 0.6 is applied last, so in a very narrow field the
    // text may be wider than its room.
    const float room = w - 2 * z - 2 - 8 * k;
    const float roomH = h * (dots ? 0.62f : 0.8f), largest = dots ? 1.0f : 1.3f;
    const auto baseFont = sairaSemiBoldFont (base);
    const float baseWidth = baseFont.getStringWidthFloat (text);
    float factor = std::min (baseWidth > 0.0f ? room / baseWidth : largest, largest);
    factor = std::min (baseFont.getHeight() > 0.0f ? roomH / baseFont.getHeight() : factor, factor);
    factor = std::max (factor, 0.6f);
    numberFontHeight = base * factor;
    const auto font = sairaSemiBoldFont (numberFontHeight);
    const float tw = font.getStringWidthFloat (text);
    // The zone widths cancel out and the number is centred on w / 2 + 0.5: w = 100 and a text
    // width of 40 give x = 30 and a width of 41.
    numberBounds = {(int)std::trunc ((w - 2 * z - 2 - tw) / 2 + z + 1.5f), 0, (int)std::trunc (tw + 1), (int)std::trunc (h)};
    g.setFont (font);
    g.setColour (override ? amber : labelColour);
    g.drawText (text, numberBounds, juce::Justification::centred, true);

    if (dots)
    {
        const int n = std::min (beatsPerBar, 16);
        const float gap = n < 9 ? 2 * k : k, x0 = z + 0.5f + 4 * k;
        // The dots share what is left between the zones after the gaps: w = 100, z = 22, k = 1 and
        // four beats leave 48 - 6 = 42, so 10.5 each. n is at least 1 here because dots asks for
        // beatsPerBar >= 1.
        const float dw = (w + 0.5f - z - 4 * k - x0 - (float)(n - 1) * gap) / (float)n;
        if (dw > 0.5f)
        {
            const float y = h + 0.5f - 3.5f * k, dh = std::max (2 * k, 1.5f);
            for (int i = 0; i < n; ++i)
            {
                // Beats already played are lighter than those to come; the current one gets the
                // accent on the first beat and near-white on the others. Only 16 dots are drawn,
                // so from the 17th beat on all of them show as played.
                juce::Colour c (i < beatIndex ? 0xFF475569u : 0xFF2A3446u);
                if (i == beatIndex)
                    c = i == 0 ? accent : juce::Colour (0xFFE2E8F0u);
                g.setColour (c);
                g.fillRoundedRectangle (x0 + (float)i * (dw + gap), y, dw, dh, 0.4f * dh);
            }
        }
    }

    if (hov && mx >= z + 0.5f && mx <= w + 0.5f - z)
    {
        g.setColour (accent.withAlpha ((juce::uint8)0xD9));
        g.fillRect ((float)numberBounds.getX(), h + 0.5f - 4.0f, (float)numberBounds.getWidth(), 1.4f);
    }
}

//==================================================================================================
BpmDisplay::TapTempoComp::TapTempoComp()
{
    setSize (200, 128);
}

void BpmDisplay::TapTempoComp::tapAt (double now)
{
    // A longer pause starts a new rhythm. Intervals kept are thus at most 2000 ms, so taps never
    // report less than 30 BPM. The last result stays on the pad until the second tap of the new
    // run.
    if (!tapTimes.empty() && now - tapTimes.back() > 2000.0)
        tapTimes.clear();
    tapTimes.push_back (now);
    if (tapTimes.size() > 9)
        tapTimes.erase (tapTimes.begin());
    const auto n = tapTimes.size();
    if (n >= 2)
    {
        // Nine taps span eight intervals, and their mean needs only the first and last time: taps
        // at 0, 500, 1010 and 1500 give 1500 / 3 = 500 ms, so 120.0 BPM. The result is rounded to
        // a tenth: 490 ms gives 122.4.
        const double mean = (tapTimes.back() - tapTimes.front()) / (double)(n - 1);
        // Taps with the same time stamp would divide by zero below.
        if (mean > 0.0)
        {
            const double bpm = clampTempo (std::round (600000.0 / mean) / 10.0);
            tappedTempo = bpm;
            if (onTapTempo)
                onTapTempo (bpm);
        }
    }
    repaint();
}

void BpmDisplay::TapTempoComp::mouseDown (const juce::MouseEvent&)
{
    tapAt (juce::Time::getMillisecondCounterHiRes());
}

void BpmDisplay::TapTempoComp::paint (juce::Graphics& g)
{
    const auto bb = PianoColors::currentTheme().buttonBg;
    const auto accent = juce::Colour (PianoColors::accent());
    const float W = (float)getWidth(), H = (float)getHeight();
    g.setColour (juce::Colour (bb != 0 ? bb : 0xFF0D1420u));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f);
    // Leaves the bottom strip for the result: at 200 x 128 the pad is 180 x 74 and ends at y = 84,
    // while the text line starts at 98.
    const juce::Rectangle<float> pad (10.0f, 10.0f, std::max (0.0f, W - 20), std::max (0.0f, std::max (0.0f, H - 20) - 34));
    bool pressed = false;
    // The pressed look is not stored but read from the mouse at each paint, which is why mouseUp
    // has to repaint.
    for (auto& source : juce::Desktop::getInstance().getMouseSources())
        if (source.isDragging() && source.getComponentUnderMouse() == this)
            pressed = true;
    juce::Colour fill (0xFF16213Au);
    if (pressed)
        fill = accent.withAlpha ((juce::uint8)0x47);
    else if (bb != 0)
        fill = juce::Colour (isArgbLight (bb) ? darkenArgb (bb, 25.0 / 27.0) : lightenArgb (bb, 4.0 / 5.0));
    g.setColour (fill);
    g.fillRoundedRectangle (pad, 6.0f);
    g.setColour (pressed ? accent : accent.withMultipliedAlpha (0.55f));
    g.drawRoundedRectangle (pad.translated (0.5f, 0.5f).reduced (1.0f), 6.0f, pressed ? 1.6f : 1.0f);
    g.setFont (sairaSemiBoldFont (17.0f));
    g.setColour (pressed ? juce::Colours::white : juce::Colours::white.withAlpha ((juce::uint8)0xD9));
    g.drawText ("TAP", pad, juce::Justification::centred, false);
    g.setFont (sairaSemiBoldFont (14.0f));
    const float lineH = std::min (H, 30.0f);
    const juce::Rectangle<float> line (0.0f, H - lineH, W, lineH);
    if (tappedTempo > 0.0)
    {
        g.setColour (accent);
        g.drawText (juce::String (tappedTempo, 1) + " BPM", line, juce::Justification::centred, false);
    }
    else
    {
        g.setColour (juce::Colour (0xFFB4B4B4u));
        g.drawText ("tap in rhythm...", line, juce::Justification::centred, false);
    }
}
