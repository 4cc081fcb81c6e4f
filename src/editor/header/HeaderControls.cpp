#include "editor/header/HeaderControls.h"

#include "editor/styles/StyleDrawing.h"
#include "editor/styles/StyleFonts.h"
#include "settings/ThemeColours.h"

#include <cmath>
#include <limits>

namespace
{
    const juce::Colour labelColour (0xFFD0D8E0u), hoverGlyph (0xFFE0E8F0u), idleGrey (0xFFB4B4B4u), red (0xFFEF4444u),
        darkRed (0xFFDC2626u), amber (0xFFF59E0Bu);

    juce::Colour litGlyph()
    {
        return juce::Colour (isThemeToolbarLight (PianoColors::currentTheme()) ? 0xFF0B1220u : 0xFFFFFFFFu);
    }

    void drawLabel (juce::Graphics& g, const juce::Component& c, const juce::String& text, juce::Colour colour, float height)
    {
        g.setColour (colour);
        g.setFont (juraBoldFont (height));
        g.drawText (text, c.getLocalBounds(), juce::Justification::centred, false);
    }

    juce::Rectangle<float> frameBounds (const juce::Component& c)
    {
        return {0.5f, 0.5f, (float)std::max (0, c.getWidth() - 1), (float)std::max (0, c.getHeight() - 1)};
    }
} // namespace

//==================================================================================================
HeaderControl::HeaderControl (HeaderClickRule r, bool hoverRepaint, const juce::String& tooltip)
    : rule (r), repaintsOnHover (hoverRepaint)
{
    if (tooltip.isNotEmpty())
        setTooltip (tooltip);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void HeaderControl::mouseEnter (const juce::MouseEvent&)
{
    if (repaintsOnHover)
        repaint();
}

void HeaderControl::mouseExit (const juce::MouseEvent&)
{
    if (repaintsOnHover)
        repaint();
}

void HeaderControl::mouseDown (const juce::MouseEvent& e)
{
    switch (rule)
    {
        case HeaderClickRule::pressAny:
            repaint();
            call (onClick);
            break;
        case HeaderClickRule::pressAnyNoRepaint:
            call (onClick);
            break;
        case HeaderClickRule::releaseInsideEnabled:
            repaint();
            break;
        case HeaderClickRule::rightPressElseRelease:
            if (e.mods.isRightButtonDown())
                call (onRightClick);
            repaint();
            break;
        default:
            break;
    }
}

void HeaderControl::mouseUp (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    const bool inside = p.x >= 0 && p.y >= 0 && p.x < getWidth() && p.y < getHeight();
    switch (rule)
    {
        case HeaderClickRule::pressAny:
            repaint();
            break;
        case HeaderClickRule::releaseInside:
            if (inside)
                call (onClick);
            break;
        case HeaderClickRule::releaseInsideEnabled:
            repaint();
            if (clickEnabled() && inside)
                call (onClick);
            break;
        case HeaderClickRule::rightPressElseRelease:
            repaint();
            if (!e.mods.isRightButtonDown() && inside)
                call (onClick);
            break;
        case HeaderClickRule::releaseInsideSplit:
            if (inside)
                call (e.mods.isRightButtonDown() ? onRightClick : onClick);
            break;
        default:
            break;
    }
}

void paintHeaderFrame (juce::Graphics& g, int width, int height, bool hovered, juce::uint32 outlineColour, float thickness)
{
    const float w = (float)std::max (0, width - 1), h = (float)std::max (0, height - 1);
    const auto path = chamferedPanelPath ({0.5f, 0.5f, w, h}, 4.0f, 7.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (PianoColors::buttonColour (hovered ? 0xE8101820u : 0xE0080C14u, hovered)),
                                             0.5f, 0.5f, juce::Colour (PianoColors::buttonPressedColour (0xF0040810u)), 0.5f,
                                             h + 0.5f, false));
    g.fillPath (path);
    g.setColour (juce::Colour (PianoColors::buttonHoverOverlay (0x15FFFFFFu)));
    g.fillRect (4.5f, 0.5f, std::max (0.0f, w - 9.0f), 1.0f);
    g.setColour (juce::Colour (outlineColour != 0 ? outlineColour : PianoColors::buttonOutlineColour (0xFF475569u)));
    g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void HeaderControl::paintFrame (juce::Graphics& g, FrameOutline outline) const
{
    paintHeaderFrame (g, getWidth(), getHeight(), isHoveredForFrame(), outline.colour, outline.thickness);
}

float HeaderControl::glyphScale (float factor) const
{
    const auto f = frameBounds (*this);
    return std::min (f.getWidth(), f.getHeight()) * factor / 24.0f;
}

//==================================================================================================
void strokeGridIcon (juce::Graphics& g, const juce::Path& path, juce::Rectangle<float> b, float size, juce::Colour colour)
{
    if (g.getClipBounds().isEmpty() || path.isEmpty())
        return;
    auto p = path;
    p.applyTransform (juce::AffineTransform::scale (size / 24.0f).translated (b.getCentreX() - size / 2, b.getCentreY() - size / 2));
    g.setColour (colour);
    g.strokePath (p, juce::PathStrokeType (2.0f * size / 24.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void strokeGridIconHalf (juce::Graphics& g, const juce::Path& path, juce::Rectangle<float> b, float size, juce::Colour colour,
                         bool leftHalf)
{
    const float x0 = leftHalf ? b.getX() : b.getCentreX(), x1 = leftHalf ? b.getCentreX() : b.getRight();
    auto toInt = [] (double v) { return (int)juce::jlimit ((double)std::numeric_limits<int>::min(), (double)std::numeric_limits<int>::max(), v); };
    const int left = toInt (std::floor (x0)), top = toInt (std::floor (b.getY()));
    const int right = toInt (std::ceil (x1)), bottom = toInt (std::ceil (b.getBottom()));
    juce::Graphics::ScopedSaveState save (g);
    g.reduceClipRegion (juce::Rectangle<int> (left, top, right - left, bottom - top));
    strokeGridIcon (g, path, b, size, colour);
}

//==================================================================================================
FileButton::FileButton() : HeaderControl (HeaderClickRule::pressAny, true, "File menu") {}
void FileButton::paint (juce::Graphics& g)
{
    paintFrame (g, {});
    drawLabel (g, *this, label, labelColour, 11.0f);
}

UndoRedoButton::UndoRedoButton() : HeaderControl (HeaderClickRule::releaseInsideEnabled, true, {}) {}
void UndoRedoButton::paint (juce::Graphics& g)
{
    FrameOutline outline;
    if (!enabled)
        outline.colour = (PianoColors::buttonOutlineColour (0xFF475569u) & 0x00FFFFFFu) | 0x80000000u;
    paintFrame (g, outline);
    juce::Path arrow; // a curved arrow on the grid, mirrored for redo
    arrow.startNewSubPath (9, 14);
    arrow.lineTo (5, 10);
    arrow.lineTo (9, 6);
    arrow.startNewSubPath (5, 10);
    arrow.lineTo (15, 10);
    arrow.quadraticTo (20, 10, 20, 15);
    arrow.quadraticTo (20, 19, 15, 19);
    arrow.lineTo (11, 19);
    if (isRedo)
        arrow.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f).translated (24.0f, 0.0f));
    strokeGridIcon (g, arrow, frameBounds (*this), 24.0f * glyphScale (0.62f), labelColour.withMultipliedAlpha (enabled ? 1.0f : 0.4f));
}

SynthTabButton::SynthTabButton()
    : HeaderControl (HeaderClickRule::rightPressElseRelease, true, "Switch between Piano Roll and Synth view")
{
}
void SynthTabButton::paint (juce::Graphics& g)
{
    paintFrame (g, {(PianoColors::accent() & 0x00FFFFFFu) | 0xB2000000u, 1.0f});
    drawLabel (g, *this, label, isMouseOver (false) ? juce::Colours::white : labelColour, 11.0f);
}

MicButton::MicButton()
    : HeaderControl (HeaderClickRule::releaseInsideSplit, false, "Voice / audio recording - click to enable, right-click for settings")
{
}
void MicButton::paint (juce::Graphics& g)
{
    juce::Path mic;
    mic.addRoundedRectangle (9.0f, 3.0f, 6.0f, 11.0f, 3.0f);
    mic.startNewSubPath (6, 11);
    mic.quadraticTo (6, 17, 12, 17);
    mic.quadraticTo (18, 17, 18, 11);
    mic.startNewSubPath (12, 17);
    mic.lineTo (12, 21);
    strokeGridIcon (g, mic, getLocalBounds().toFloat(), 24.0f * glyphScale (0.6f), listening ? red : voiceOn ? litGlyph() : idleGrey);
}

LoopButton::LoopButton() : HeaderControl (HeaderClickRule::pressAnyNoRepaint, true, {}) {}
void LoopButton::paint (juce::Graphics& g)
{
    juce::Path loop;
    loop.startNewSubPath (17, 2);
    loop.lineTo (21, 6);
    loop.lineTo (17, 10);
    loop.startNewSubPath (3, 11);
    loop.lineTo (3, 9);
    loop.quadraticTo (3, 6, 7, 6);
    loop.lineTo (21, 6);
    loop.startNewSubPath (7, 22);
    loop.lineTo (3, 18);
    loop.lineTo (7, 14);
    loop.startNewSubPath (21, 13);
    loop.lineTo (21, 15);
    loop.quadraticTo (21, 18, 17, 18);
    loop.lineTo (3, 18);
    auto colour = loopOn ? litGlyph() : idleGrey;
    if (dimmed)
        colour = colour.withMultipliedAlpha (0.5f);
    strokeGridIcon (g, loop, getLocalBounds().toFloat(), 24.0f * glyphScale (0.6f), colour);
    if (selectionLoopable)
    {
        g.setColour (amber);
        g.fillEllipse ((float)getWidth() - 7.0f, 3.0f, 4.0f, 4.0f);
    }
}

RecordButton::RecordButton()
    : HeaderControl (HeaderClickRule::releaseInsideSplit, true, "Arm recording. Red ring = armed, filled + pulsing = recording now.")
{
}
void RecordButton::paint (juce::Graphics& g)
{
    const float d = 24.0f * glyphScale (0.42f);
    const auto r = juce::Rectangle<float> (d, d).withCentre (getLocalBounds().toFloat().getCentre());
    if (recording)
    {
        g.setColour (red.withMultipliedAlpha (0.75f + 0.25f * std::sin (pulsePhase)));
        g.fillEllipse (r);
    }
    else
    {
        g.setColour (armed ? red : idleGrey);
        g.drawEllipse (r, armed ? 2.0f : 1.5f);
    }
}

PlayButton::PlayButton() : HeaderControl (HeaderClickRule::releaseInside, true, "Play / Pause") {}
void PlayButton::paint (juce::Graphics& g)
{
    juce::Path p;
    if (playing)
    {
        p.addRectangle (7.0f, 5.0f, 3.5f, 14.0f);
        p.addRectangle (13.5f, 5.0f, 3.5f, 14.0f);
    }
    else
        p.addTriangle (8, 5, 8, 19, 19, 12);
    const float k = glyphScale (0.62f);
    p.applyTransform (juce::AffineTransform::scale (k).translated (getWidth() * 0.5f - 12.0f * k, getHeight() * 0.5f - 12.0f * k));
    g.setColour (playing ? juce::Colour (PianoColors::playColour()) : (isMouseOver (false) ? litGlyph() : labelColour));
    g.fillPath (p);
}

SoundButton::SoundButton() : HeaderControl (HeaderClickRule::releaseInside, true, "Toggle audio output") {}
void SoundButton::paint (juce::Graphics& g)
{
    juce::Path p;
    p.startNewSubPath (4, 9);
    p.lineTo (8, 9);
    p.lineTo (13, 5);
    p.lineTo (13, 19);
    p.lineTo (8, 15);
    p.lineTo (4, 15);
    p.closeSubPath();
    if (outputOn)
    {
        p.startNewSubPath (16, 9);
        p.quadraticTo (18, 12, 16, 15);
        p.startNewSubPath (18.5f, 6.5f);
        p.quadraticTo (22, 12, 18.5f, 17.5f);
    }
    else
    {
        p.startNewSubPath (16, 9);
        p.lineTo (21, 15);
        p.startNewSubPath (21, 9);
        p.lineTo (16, 15);
    }
    const auto colour = !outputOn ? (isMouseOver (false) ? red : darkRed) : (lit ? litGlyph() : idleGrey);
    strokeGridIcon (g, p, getLocalBounds().toFloat(), 24.0f * glyphScale (0.6f), colour);
}

FollowButton::FollowButton() : HeaderControl (HeaderClickRule::pressAny, true, "Follow playback") {}
void FollowButton::paint (juce::Graphics& g)
{
    paintFrame (g, {});
    juce::Path p;
    p.addEllipse (5, 5, 14, 14);
    p.startNewSubPath (12, 2);
    p.lineTo (12, 22);
    strokeGridIcon (g, p, frameBounds (*this), 24.0f * glyphScale (0.58f), active != 0 ? litGlyph() : idleGrey);
}

RevealButton::RevealButton()
    : HeaderControl (HeaderClickRule::pressAny, true, juce::String::fromUTF8 ("Reveal mode \xe2\x80\x94 highlights active notes during playback"))
{
}
void RevealButton::paint (juce::Graphics& g)
{
    paintFrame (g, {});
    juce::Path p;
    p.startNewSubPath (2, 12);
    p.quadraticTo (12, 3, 22, 12);
    p.quadraticTo (12, 21, 2, 12);
    p.addEllipse (9, 9, 6, 6);
    strokeGridIcon (g, p, frameBounds (*this), 24.0f * glyphScale (0.58f), active ? litGlyph() : idleGrey);
}

MetronomeButton::MetronomeButton()
    : HeaderControl (HeaderClickRule::releaseInsideSplit, true,
                     juce::String::fromUTF8 ("Metronome \xe2\x80\x94 click to toggle click track during playback"))
{
}
void MetronomeButton::paint (juce::Graphics& g)
{
    juce::Path p;
    p.startNewSubPath (8, 21);
    p.lineTo (10, 3);
    p.lineTo (14, 3);
    p.lineTo (16, 21);
    p.closeSubPath();
    p.startNewSubPath (12, 16);
    p.lineTo (18, 7);
    strokeGridIcon (g, p, getLocalBounds().toFloat(), 24.0f * glyphScale (0.6f), on ? litGlyph() : idleGrey);
}

namespace
{
    void paintNavButton (juce::Graphics& g, HeaderControl& c, bool active, bool mixer)
    {
        paintHeaderFrame (g, c.getWidth(), c.getHeight(), c.isMouseOver (false),
                          active ? (PianoColors::playColour() & 0x00FFFFFFu) | 0xCC000000u : 0u, active ? 1.2f : 0.8f);
        juce::Path p;
        if (mixer)
            for (float x : {7.0f, 12.0f, 17.0f})
            {
                p.startNewSubPath (x, 5);
                p.lineTo (x, 19);
                p.addRectangle (x - 2.0f, x == 12.0f ? 8.0f : 13.0f, 4.0f, 1.0f);
            }
        else
            for (float y : {7.0f, 12.0f, 17.0f})
            {
                p.startNewSubPath (5, y);
                p.lineTo (y == 12.0f ? 15.0f : 19.0f, y);
            }
        const auto b = frameBounds (c);
        strokeGridIcon (g, p, b, std::min (b.getWidth(), b.getHeight()) * 0.62f, active ? litGlyph() : labelColour);
    }
} // namespace

MixerNavButton::MixerNavButton() : HeaderControl (HeaderClickRule::releaseInside, true, "Mixer") {}
void MixerNavButton::paint (juce::Graphics& g)
{
    paintNavButton (g, *this, isActive && isActive(), true);
}

PlaylistNavButton::PlaylistNavButton() : HeaderControl (HeaderClickRule::releaseInside, true, "Playlist") {}
void PlaylistNavButton::paint (juce::Graphics& g)
{
    paintNavButton (g, *this, isActive && isActive(), false);
}

SettingsButton::SettingsButton() : HeaderControl (HeaderClickRule::pressAny, true, "Preferences") {}
void SettingsButton::paint (juce::Graphics& g)
{
    paintFrame (g, {});
    juce::Path gear;
    gear.addEllipse (9, 9, 6, 6);
    for (int i = 0; i < 8; ++i)
    {
        const float a = (float)i * juce::MathConstants<float>::pi / 4.0f;
        gear.startNewSubPath (12 + 5.5f * std::cos (a), 12 + 5.5f * std::sin (a));
        gear.lineTo (12 + 8.5f * std::cos (a), 12 + 8.5f * std::sin (a));
    }
    strokeGridIcon (g, gear, frameBounds (*this), 24.0f * glyphScale (0.62f), isMouseOver (false) ? hoverGlyph : labelColour);
}

FullscreenButton::FullscreenButton() : HeaderControl (HeaderClickRule::pressAnyNoRepaint, true, "Fullscreen (F11)") {}
void FullscreenButton::mouseEnter (const juce::MouseEvent& e)
{
    setTooltip (isFullscreen && isFullscreen() ? "Exit fullscreen (F11)" : "Fullscreen (F11)");
    HeaderControl::mouseEnter (e);
}
void FullscreenButton::paint (juce::Graphics& g)
{
    paintFrame (g, {});
    const bool on = isFullscreen && isFullscreen();
    const char* icon = on ? "M9 4 V9 H4 M15 4 V9 H20 M9 20 V15 H4 M15 20 V15 H20" : "M4 9 V4 H9 M15 4 H20 V9 M4 15 V20 H9 M20 15 V20 H15";
    const auto b = frameBounds (*this);
    drawSvgIcon (g, icon, b.withSizeKeepingCentre (b.getWidth() * 0.6f, b.getHeight() * 0.6f),
                 isMouseOver (false) ? hoverGlyph : labelColour, 2.0f);
}

//==================================================================================================
BpmDisplay::BpmDisplay() : HeaderControl (HeaderClickRule::none, true, "Tempo - click the number to type one") {}

juce::String BpmDisplay::tempoText (double bpm)
{
    if (std::abs (bpm - std::round (bpm)) <= 0.0005)
        return juce::String ((int)std::round (bpm));
    auto text = juce::String (bpm, 4);
    while (text.endsWithChar ('0'))
        text = text.dropLastCharacters (1);
    if (text.endsWithChar ('.'))
        text = text.dropLastCharacters (1);
    return text;
}

void BpmDisplay::paint (juce::Graphics& g)
{
    paintFrame (g, {});
    g.setColour (labelColour);
    auto area = getLocalBounds().toFloat();
    g.setFont (sairaSemiBoldFont (15.0f));
    g.drawText (tempoText (shownTempo()), area.withTrimmedRight (area.getWidth() * 0.32f), juce::Justification::centredRight, false);
    g.setColour (idleGrey);
    g.setFont (juraMediumFont (9.0f));
    g.drawText ("BPM", area.withTrimmedLeft (area.getWidth() * 0.7f), juce::Justification::centredLeft, false);
}
