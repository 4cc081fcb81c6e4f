// The framed header buttons (file, undo and redo, settings, full screen, the two panels) and the
// constructors of every header control with its click rule and tooltip.
#include "editor/header/HeaderControls.h"

#include "ui/StyleDrawing.h"
#include "ui/StyleFonts.h"
#include "settings/ThemeColours.h"

#include <cmath>

namespace
{
    const juce::Colour labelColour (0xFFD0D8E0u), hoverGlyph (0xFFE0E8F0u), idleGrey (0xFFB4B4B4u);

    // Inside the frame's outline: w' and h' of the framed buttons.
    struct FramedBox
    {
        // One pixel less than the component each way, and never negative, so a button without a
        // size yields 0 and not a mirrored icon.
        explicit FramedBox (const juce::Component& c)
            : w ((float)std::max (0, c.getWidth() - 1)), h ((float)std::max (0, c.getHeight() - 1))
        {
        }
        float w, h;
        // Scales a 24 x 24 icon grid and puts its centre (12, 12) in the middle of the frame. With
        // w = 30 and s = 0.62 the shift is 15.5 - 7.44 = 8.06, so grid x = 12 lands on 15.5.
        juce::AffineTransform gridAt (float s) const
        {
            return juce::AffineTransform::scale (s).translated (w / 2 + 0.5f - 12.0f * s, h / 2 + 0.5f - 12.0f * s);
        }
    };
} // namespace

//==================================================================================================
FileButton::FileButton() : HeaderControl (HeaderClickRule::pressAny, true, "File menu") {}
UndoRedoButton::UndoRedoButton() : HeaderControl (HeaderClickRule::releaseInsideEnabled, true, {}) {}
MicButton::MicButton()
    : HeaderControl (HeaderClickRule::releaseInsideSplit, false, "Voice / audio recording - click to enable, right-click for settings")
{
}
LoopButton::LoopButton() : HeaderControl (HeaderClickRule::pressAnyNoRepaint, true, {}) {}
RecordButton::RecordButton()
    : HeaderControl (HeaderClickRule::releaseInsideSplit, true, "Arm recording. Red ring = armed, filled + pulsing = recording now.")
{
}
PlayButton::PlayButton() : HeaderControl (HeaderClickRule::releaseInside, true, "Play / Pause") {}
SoundButton::SoundButton() : HeaderControl (HeaderClickRule::releaseInside, true, "Toggle audio output") {}
FollowButton::FollowButton() : HeaderControl (HeaderClickRule::pressAny, true, "Follow playback") {}
// The dash is written as its UTF-8 bytes and needs fromUTF8, since a juce::String built from a
// plain char literal expects ASCII.
RevealButton::RevealButton()
    : HeaderControl (HeaderClickRule::pressAny, true, juce::String::fromUTF8 ("Reveal mode \xe2\x80\x94 highlights active notes during playback"))
{
}
MetronomeButton::MetronomeButton()
    : HeaderControl (HeaderClickRule::releaseInsideSplit, true,
                     juce::String::fromUTF8 ("Metronome \xe2\x80\x94 click to toggle click track during playback"))
{
}
MixerNavButton::MixerNavButton() : HeaderControl (HeaderClickRule::releaseInside, true, "Mixer") {}
PlaylistNavButton::PlaylistNavButton() : HeaderControl (HeaderClickRule::releaseInside, true, "Playlist") {}
SettingsButton::SettingsButton() : HeaderControl (HeaderClickRule::pressAny, true, "Preferences") {}
FullscreenButton::FullscreenButton() : HeaderControl (HeaderClickRule::pressAnyNoRepaint, true, "Fullscreen (F11)") {}

//==================================================================================================
void FileButton::paint (juce::Graphics& g)
{
    paintFrame (g, {});
    g.setColour (labelColour);
    g.setFont (sairaBoldFont (13.0f));
    g.drawText (label, getLocalBounds(), juce::Justification::centred, true);
}

void UndoRedoButton::paint (juce::Graphics& g)
{
    FrameOutline outline;
    // Swaps only the alpha and keeps the theme's outline colour: 0xFF475569 becomes 0x80475569,
    // about half opaque.
    if (!enabled)
        outline.colour = (PianoColors::buttonOutlineColour (0xFF475569u) & 0x00FFFFFFu) | 0x80000000u;
    paintFrame (g, outline);
    // Built once, at the first paint, and shared by all buttons of this class; isRedo picks
    // between the two below.
    static const juce::Path undo = []
    {
        juce::Path p;
        p.startNewSubPath (9, 14);
        p.lineTo (4, 9);
        p.lineTo (9, 4);
        p.startNewSubPath (4, 9);
        p.lineTo (14.5f, 9);
        p.cubicTo (17.5f, 9, 20, 11.5f, 20, 14.5f);
        p.cubicTo (20, 17.5f, 17.5f, 20, 14.5f, 20);
        p.lineTo (11, 20);
        return p;
    }();
    // The undo arrow mirrored on the 24 grid, each x becoming 24 - x (9 to 15, 4 to 20, 14.5 to
    // 9.5). A change to one shape needs the same change in the other.
    static const juce::Path redo = []
    {
        juce::Path p;
        p.startNewSubPath (15, 14);
        p.lineTo (20, 9);
        p.lineTo (15, 4);
        p.startNewSubPath (20, 9);
        p.lineTo (9.5f, 9);
        p.cubicTo (6.5f, 9, 4, 11.5f, 4, 14.5f);
        p.cubicTo (4, 17.5f, 6.5f, 20, 9.5f, 20);
        p.lineTo (13, 20);
        return p;
    }();
    const FramedBox b (*this);
    const float s = std::min (b.w, b.h) * 0.62f / 24.0f;
    // A copy, because applyTransform changes the path in place and would otherwise rescale the
    // shared one at every paint.
    juce::Path p (isRedo ? redo : undo);
    p.applyTransform (b.gridAt (s));
    // Disabled is tested first, so a greyed arrow does not light up under the pointer.
    g.setColour (!enabled ? juce::Colour (0xFF5B6577u) : isHoveredForFrame() ? juce::Colours::white : labelColour);
    g.strokePath (p, juce::PathStrokeType (2.0f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

const juce::Path& SettingsButton::gearPath() { return gearOutlinePath(); }

void SettingsButton::paint (juce::Graphics& g)
{
    paintFrame (g, {});
    const FramedBox b (*this);
    const float s = std::min (b.w, b.h) * 0.58f / 24.0f;
    const auto t = b.gridAt (s);
    juce::Path p (gearPath());
    p.applyTransform (t);
    g.setColour (hovered() ? hoverGlyph : labelColour);
    const juce::PathStrokeType stroke (1.5f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    g.strokePath (p, stroke);
    float cx = 12.0f, cy = 12.0f;
    t.transformPoint (cx, cy);
    // Only the centre goes through the transform; the radius of 3 grid units is multiplied by s by
    // hand, which agrees because gridAt scales both axes alike and does not rotate.
    g.drawEllipse (cx - 3.0f * s, cy - 3.0f * s, 6.0f * s, 6.0f * s, 1.5f * s);
}

void FullscreenButton::mouseEnter (const juce::MouseEvent& e)
{
    // Asked anew at each entry, since the window's state can change without this button being
    // clicked. Without an isFullscreen callback the window counts as not full screen, here and in
    // paint.
    setTooltip (isFullscreen && isFullscreen() ? "Exit fullscreen (F11)" : "Fullscreen (F11)");
    HeaderControl::mouseEnter (e);
}

void FullscreenButton::paint (juce::Graphics& g)
{
    paintFrame (g, {});
    const bool on = isFullscreen && isFullscreen();
    // Two arrows pointing to the middle while full screen, four pointing to the corners otherwise.
    const char* icon = on ? "M14 10 21 3 M20 10 14 10 14 4 M3 21 10 14 M4 14 10 14 10 20"
                          : "M15 15 21 21 M15 9 21 3 M21 16v5h-5 M21 8V3h-5 M3 16v5h5 M3 21 9 15 M3 8V3h5 M9 9 3 3";
    const FramedBox b (*this);
    const float side = std::min (b.w, b.h) * 0.54f;
    drawSvgIcon (g, icon, juce::Rectangle<float> (side, side).withCentre ({b.w / 2 + 0.5f, b.h / 2 + 0.5f}),
                 hovered() ? hoverGlyph : labelColour, 2.0f);
}

//==================================================================================================
namespace
{
    juce::Colour panelGlyphColour (const HeaderControl& c, bool active)
    {
        // Active wins over hover, so the glyph of an open panel keeps the play colour under the
        // pointer.
        return active ? juce::Colour (PianoColors::playColour()) : c.hovered() ? juce::Colours::white : idleGrey;
    }

    void paintPanelFrame (juce::Graphics& g, const HeaderControl& c, bool active)
    {
        // The play colour with its alpha replaced by 0xCC, which is 80 %, and a thicker line mark
        // the active state.
        paintHeaderFrame (g, c.getWidth(), c.getHeight(), c.hovered(),
                          active ? (PianoColors::playColour() & 0x00FFFFFFu) | 0xCC000000u : 0u, active ? 1.2f : 0.8f);
    }
} // namespace

void MixerNavButton::paint (juce::Graphics& g)
{
    const bool active = isActive && isActive();
    paintPanelFrame (g, *this, active);
    const FramedBox b (*this);
    const auto c = panelGlyphColour (*this, active);
    // Sizes and positions are rounded to whole pixels so the thin bars stay sharp. A 31 x 31
    // button gives S = 17, centre 16 and d = 9, so the three tracks stand at x = 7, 16 and 25. The
    // minimums keep track and knob visible on a very small button.
    const float S = std::round (std::min (b.w, b.h) * 0.56f);
    const float X = std::round (b.w / 2 + 0.5f), Y = std::round (b.h / 2 + 0.5f), d = std::round (S / 2);
    const float kw = std::max (3.0f, std::round (0.36f * S)), kh = std::max (2.0f, std::round (0.2f * S));
    const float t = std::max (1.0f, std::round (0.08f * S));
    // Knob heights as shares of S from the centre, positive being down: the first sits low, the
    // second high, the third just under the middle.
    const float offsets[] = {0.24f, -0.24f, 0.06f};
    for (int i = 0; i < 3; ++i)
    {
        const float x = X + (float)(i - 1) * d;
        // The track is drawn at 45 % opacity and first, so the solid knob covers it.
        g.setColour (c.withAlpha ((juce::uint8)0x73));
        g.fillRect (x - std::floor (t / 2), Y - d, t, S);
        g.setColour (c);
        g.fillRect (std::round (x - kw / 2), std::round (Y + offsets[i] * S - kh / 2), kw, kh);
    }
}

void PlaylistNavButton::paint (juce::Graphics& g)
{
    const bool active = isActive && isActive();
    paintPanelFrame (g, *this, active);
    const FramedBox b (*this);
    const auto c = panelGlyphColour (*this, active);
    // All parts are shares of S, measured from the left edge x0 and the centre line cy, so the
    // icon scales as one. Unlike the mixer's bars nothing is rounded to pixels here.
    const float S = std::min (b.w, b.h) * 0.62f, x0 = b.w / 2 + 0.5f - S / 2, cy = b.h / 2 + 0.5f;
    g.setColour (c.withAlpha ((juce::uint8)0x73));
    g.drawLine (x0, cy - 0.42f * S, x0 + S, cy - 0.42f * S, 1.2f);
    // Rows are 0.27 S apart and 0.17 S high, which leaves gaps of 0.1 S.
    const float y0 = cy - 0.2f * S, pitch = 0.27f * S, clipH = 0.17f * S;
    g.setColour (c);
    g.fillRoundedRectangle (x0, y0, 0.62f * S, clipH, 1.4f);
    // Offset and width add up to exactly S (0.34 + 0.66), so this block ends flush with the line
    // above; a wider one would stick out of the icon.
    g.fillRoundedRectangle (x0 + 0.34f * S, y0 + pitch, 0.66f * S, clipH, 1.4f);
    g.fillRoundedRectangle (x0 + 0.14f * S, y0 + 2 * pitch, 0.44f * S, clipH, 1.4f);
}
