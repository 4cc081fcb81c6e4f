// What the editor draws itself: the background, the header bar behind its controls (gradient,
// shadows, transport panel, brand block, status), the callout beside the pill and the frame.
#include "model/ProgramVersion.h"
#include "editor/QuillotoneAudioProcessorEditor.h"

#include "QuillotoneEditorArt.h"
#include "ui/PlatformWindowing.h"
#include "ui/StyleDrawing.h"
#include "ui/StyleFonts.h"
#include "ui/UiScale.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"

#include <cmath>

namespace
{
    // Drops the fraction, so 48 * 1.1 = 52.8 becomes 52. The brand and status code centre on this
    // whole height, the same cast that paint uses for the header height.
    float trunc (float v) { return (float)(int)v; }

    // Replaces a colour with near-black only when the bar is light and the colour's brightness is
    // above 0.62. Darker colours keep their hue, as does everything on a dark bar.
    juce::Colour readableOnLightHeader (bool lightHeader, juce::Colour c)
    {
        return lightHeader && perceivedBrightness (c) > 0.62f ? juce::Colour (0xFF111111u) : c;
    }

    // Stacks three translucent shapes, the widest being the faintest, to imitate a soft edge. All
    // start 1.5 below the control's top and grow sideways and down: they reach 0, 1.5 and 3.5 past
    // each side and 1.5, 4.5 and 8.5 below the bottom.
    void drawControlShadow (juce::Graphics& g, juce::Rectangle<float> r)
    {
        if (r.getWidth() <= 0 || r.getHeight() <= 0)
            return;
        const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
        g.setColour (juce::Colour (0x1A000000u));
        g.fillPath (chamferedPanelPath ({x, y + 1.5f, w, h}, 4, 7));
        g.setColour (juce::Colour (0x0F000000u));
        g.fillPath (chamferedPanelPath ({x - 1.5f, y + 1.5f, std::max (0.0f, w + 3), std::max (0.0f, h + 3)}, 4, 7));
        g.setColour (juce::Colour (0x09000000u));
        g.fillPath (chamferedPanelPath ({x - 3.5f, y + 1.5f, std::max (0.0f, w + 7), std::max (0.0f, h + 7)}, 4, 7));
    }

    // The component's bounds are relative to its parent, so the shadow lands in the right place
    // only for direct children of the editor. Hidden or collapsed controls cast none.
    void drawControlShadow (juce::Graphics& g, const juce::Component& c)
    {
        if (c.isVisible() && c.getWidth() >= 1 && c.getHeight() >= 1)
            drawControlShadow (g, c.getBounds().toFloat());
    }

    // Leaves colours of brightness 0.45 or more alone and otherwise shrinks each channel's
    // distance to 255 by 1.9. A channel of 60 gives 255 - 195 / 1.9, which is cut to 152; 255
    // stays 255 and alpha is kept.
    juce::Colour brighterForTitle (juce::Colour c)
    {
        if (perceivedBrightness (c) >= 0.45f)
            return c;
        auto ch = [] (juce::uint8 v) { return (juce::uint8)(int)(255.0 - (255.0 - v) / 1.9); };
        return juce::Colour (ch (c.getRed()), ch (c.getGreen()), ch (c.getBlue()), c.getAlpha());
    }
} // namespace

// Builds the status from the processor's state on each call. With applyShort the timeline suffix
// is dropped, but only if the layout has asked for the short form; without it the full wording is
// returned.
std::pair<juce::String, juce::Colour> QuillotoneAudioProcessorEditor::statusIndicator (bool applyShort) const
{
    const bool lightHeader = isArgbLight (themeTopBarColour (PianoColors::currentTheme()));
    auto& audition = const_cast<QuillotoneAudioProcessor&> (processor).getNoteAudition();
    // An active audition from source 1 or 2 must not read as PLAYING, even though the internal
    // transport is running for it.
    const bool previewing = audition.isActive() && (audition.getSource() == 1 || audition.getSource() == 2);
    juce::String word;
    juce::Colour colour;
    // The order decides the word: internal playback wins over the host's, and a preview falls
    // through to DAW if the host is playing, otherwise to IDLE.
    if (processor.isInternalTransportPlaying() && !previewing)
        word = "PLAYING", colour = juce::Colour (PianoColors::playColour());
    else if (processor.isHostPlaying())
        word = "DAW", colour = juce::Colour (0xFFEF4444u);
    else
        word = "IDLE", colour = juce::Colour (lightHeader ? 0xFF555555u : 0xFF94A3B8u);
    // The word says which timeline the transport plays: the arrangement's while its strip shows, the
    // roll's when an arrangement exists but is hidden.
    const juce::String suffix = playlistShown ? " TIMELINE" : (processor.isPlaylistTrivial() ? "" : " ROLL");
    // For example, "PLAYING" with a hidden, non-trivial arrangement gives "PLAYING ROLL", or just
    // "PLAYING" when shortened.
    return {word + (applyShort && headerLayout.shortStatus ? juce::String() : suffix), colour};
}

void QuillotoneAudioProcessorEditor::paint (juce::Graphics& g)
{
    const float s = currentUiScaleFactor();
    const auto& theme = PianoColors::currentTheme();
    const auto topBar = themeTopBarColour (theme);
    const bool lightHeader = isArgbLight (topBar);
    // Limited to the window's height, so a very low window does not get a backdrop taller than
    // itself.
    const int headerH = std::min (getHeight(), (int)(48.0f * s));

    // The roll is opaque, so this only reaches what it leaves: the header and the window's edges.
    g.fillAll (juce::Colour (darkenArgb (themeToolbarColour (theme), 0.952381)));
    if (headerH <= 0 || getWidth() <= 0)
        return;

    // Everything of the header that only changes with the layout, the theme or the scale is kept
    // in an image at the screen's pixel scale; the status indicator is drawn over it each time.
    const float px = std::max (0.25f, g.getInternalContext().getPhysicalPixelScaleFactor());
    // The key is compared whole on every paint. Anything that alters the backdrop's look has to be
    // part of it, or the old image stays on screen.
    const auto key = headerBackdropKey (px, headerH);
    if (key != headerBackdrop.key || !headerBackdrop.image.isValid())
    {
        headerBackdrop.key = key;
        // Opaque (the gradient covers it all), so drawing it back is a plain copy of each row.
        headerBackdrop.image = juce::Image (juce::Image::RGB, std::max (1, (int)std::ceil ((float)getWidth() * px)),
                                            std::max (1, (int)std::ceil ((float)headerH * px)), true);
        // The image is sized in physical pixels while the drawing code works in logical units, so
        // the context is scaled. At px 1.5 a width of 1001 needs 1501.5 pixels, rounded up to 1502
        // to keep the last column covered.
        juce::Graphics ig (headerBackdrop.image);
        ig.addTransform (juce::AffineTransform::scale (px));
        // Runs only on a rebuild, and with it the side effects of paintBrandBlock: logoArea and
        // the measured brand widths are refreshed here, not on every paint.
        paintHeaderBackdrop (ig, lightHeader, juce::Colour (topBar), headerH);
        ++headerBackdrop.rebuilds;
    }
    // At scale 1 no transform is needed. Otherwise the inverse scale brings the image back to
    // logical size, which the context's own scale then cancels out.
    if (px == 1.0f)
        g.drawImageAt (headerBackdrop.image, 0, 0);
    else
        g.drawImageTransformed (headerBackdrop.image, juce::AffineTransform::scale (1.0f / px));
    // Comes after the image because it covers its own strip of the backdrop before drawing.
    paintStatusIndicator (g, lightHeader, juce::Colour (topBar));
}

// Flattens the inputs of the backdrop into integers so that two states can be compared with one
// vector comparison. When paintHeaderBackdrop or paintBrandBlock starts to depend on something
// new, add it here as well.
std::vector<juce::int64> QuillotoneAudioProcessorEditor::headerBackdropKey (float px, int headerH) const
{
    const auto& theme = PianoColors::currentTheme();
    std::vector<juce::int64> key;
    key.reserve (96);
    auto add = [&key] (juce::int64 v) { key.push_back (v); };
    auto rect = [&add] (juce::Rectangle<int> r)
    {
        add (r.getX());
        add (r.getY());
        add (r.getWidth());
        add (r.getHeight());
    };
    add (getWidth());
    add (headerH);
    // Scales are kept to a thousandth, so 1.25 is stored as 1250 and tiny floating-point noise
    // does not force a rebuild.
    add ((juce::int64)std::lround (px * 1000.0f));
    add ((juce::int64)std::lround (currentUiScaleFactor() * 1000.0f));
    // The light or dark header choice is derived from this colour, so it needs no entry of its
    // own.
    add (themeTopBarColour (theme));
    add (themeNoteColour (theme));
    add (themeNoteTopColour (theme));
    add (PianoColors::buttonColour (0xE0080C14u));
    add (PianoColors::buttonPressedColour (0xF0040810u));
    add (PianoColors::buttonHoverOverlay (0x15FFFFFFu));
    add (PianoColors::buttonOutlineColour (0xFF475569u));
    add (PlatformWindowing::get().isStandalone() ? 1 : 0);
    const auto& l = headerLayout;
    // Four flags share one entry, one bit each: a wide brand with the scope shown gives 1 + 4 = 5.
    add ((l.brandWide ? 1 : 0) | (l.brandShown ? 2 : 0) | (l.scopeShown ? 4 : 0) | (l.shortStatus ? 8 : 0));
    add ((juce::int64)std::lround (l.brandWidth * 16.0f));
    const auto t = transportGroup;
    rect (t.toNearestInt());
    // The rounded rectangle misses shifts below a pixel, so x and width are added in sixteenths. A
    // move from 100 to 100.25 leaves the rounded value at 100 but changes this one from 1600 to
    // 1604.
    add ((juce::int64)std::lround (t.getX() * 16.0f));
    add ((juce::int64)std::lround (t.getWidth() * 16.0f));
    for (const juce::Component* c : std::initializer_list<const juce::Component*> {
             &outputPill, &bpmDisplay, &followButton, &revealButton, &fileButton, &undoButton, &redoButton,
             &playlistNavButton, &mixerNavButton, &synthTab, &settingsButton, &fullscreenButton, &soundButton,
             &playButton, &micButton, &recordButton, &metronomeButton})
    {
        // A control counts as present only if it is visible and still a direct child, since its
        // bounds would otherwise be in another component's coordinates.
        add (c->isVisible() && c->getParentComponent() == this ? 1 : 0);
        rect (c->getBounds());
    }
    return key;
}

// The static part of the header: gradient, control shadows, transport panel and brand block.
void QuillotoneAudioProcessorEditor::paintHeaderBackdrop (juce::Graphics& g, bool lightHeader, juce::Colour topBar, int headerH)
{
    const juce::Rectangle<float> headerArea (0.0f, 0.0f, (float)getWidth(), (float)headerH);
    fillTopBarGradient (g, headerArea, topBar.getARGB(), headerArea);

    // Shadows go on dark headers only, and before the transport panel, which then covers the
    // middle of its own shadow.
    if (!lightHeader)
    {
        drawControlShadow (g, outputPill);
        if (transportGroup.getWidth() > 0 && transportGroup.getHeight() > 0)
            drawControlShadow (g, transportGroup);
        drawControlShadow (g, bpmDisplay);
        // When both buttons show they share one shadow around their union; two separate ones would
        // overlap and darken the gap. If one is hidden, the component overload skips it.
        if (followButton.isVisible() && revealButton.isVisible())
            drawControlShadow (g, followButton.getBounds().getUnion (revealButton.getBounds()).toFloat());
        else
        {
            drawControlShadow (g, followButton);
            drawControlShadow (g, revealButton);
        }
        for (const juce::Component* c : std::initializer_list<const juce::Component*> {
                 &fileButton, &undoButton, &redoButton, &playlistNavButton, &mixerNavButton, &synthTab, &settingsButton})
            drawControlShadow (g, *c);
        if (hasFullscreenButton())
            drawControlShadow (g, fullscreenButton);
    }

    if (transportGroup.getWidth() > 0 && transportGroup.getHeight() > 0)
    {
        const auto t = transportGroup;
        // The half-unit inset keeps the 0.8 outline inside the group: an area from 100 to 300 is
        // stroked along 100.5 and 299.5, reaching 100.1 and 299.9.
        const juce::Rectangle<float> r (t.getX() + 0.5f, t.getY() + 0.5f, std::max (0.0f, t.getWidth() - 1), std::max (0.0f, t.getHeight() - 1));
        const auto path = chamferedPanelPath (r, 4, 7);
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (PianoColors::buttonColour (0xE0080C14u)), r.getY(),
                                                           juce::Colour (PianoColors::buttonPressedColour (0xF0040810u)), r.getBottom()));
        g.fillPath (path);
        g.setColour (juce::Colour (PianoColors::buttonHoverOverlay (0x15FFFFFFu)));
        // A one-unit highlight along the top edge, starting 4 in from the left and stopping 5
        // short of the right.
        g.fillRect (r.getX() + 4, r.getY(), r.getWidth() - 9, 1.0f);
        g.setColour (juce::Colour (PianoColors::buttonOutlineColour (0xFF475569u)));
        g.strokePath (path, juce::PathStrokeType (0.8f));

        // Separators stop 11 short of the panel's top and bottom. A group 36 high leaves 35 after
        // the inset and so lines of 13; at 22 or less after the inset there are none.
        const float y0 = r.getY() + 11, y1 = r.getBottom() - 11;
        if (y1 > y0)
        {
            g.setColour (juce::Colours::white.withAlpha (0.22f));
            auto separator = [&] (float x) { g.fillRect (x, y0, 1.0f, y1 - y0); };
            if (soundButton.getWidth() > 0)
                separator (r.getX() + (float)soundButton.getWidth());
            // The lines follow the buttons' right edges in editor coordinates, so moving a button
            // must change the backdrop key for its separator to follow.
            separator ((float)playButton.getRight());
            if (micButton.isVisible() && micButton.getWidth() > 0)
                separator ((float)micButton.getRight());
            separator ((float)recordButton.getRight());
            separator ((float)metronomeButton.getRight());
        }
    }

    paintBrandBlock (g, lightHeader, topBar);
}

// Parses the artwork afresh each time, because recolouring replaces the very colours that the next
// recolouring would have to look for. On a failed parse logoDrawable stays null, and
// paintBrandBlock tries again on its next run.
void QuillotoneAudioProcessorEditor::rebuildLogo (const std::array<juce::uint32, 4>& key)
{
    logoColourKey = key;
    logoDrawable.reset();
    auto xml = juce::parseXML (juce::String::createStringFromData (QuillotoneEditorArt::quillotonelogo_svg,
                                                                   QuillotoneEditorArt::quillotonelogo_svgSize));
    if (xml == nullptr)
        return;
    // The backdrop is only for looking at the file on its own.
    for (auto* child : xml->getChildIterator())
        if (child->hasTagName ("path") && child->getStringAttribute ("fill").equalsIgnoreCase ("#000A1D"))
        {
            // The child is deleted here, so the loop has to end at once instead of stepping on
            // from a node that no longer exists.
            xml->removeChildElement (child, true);
            break;
        }
    logoDrawable = juce::Drawable::createFromSVG (*xml);
    if (logoDrawable == nullptr)
        return;
    // The order of the key's entries must match the array built in paintBrandBlock.
    const juce::Colour note (key[0]), noteTop (key[1]), ink (key[2]), topBar (key[3]);
    logoDrawable->replaceColour (juce::Colour (0xFFFDFDFDu), ink);
    logoDrawable->replaceColour (juce::Colour (0xFF62D230u), note);
    // With equal colours the flat fill is already right and no gradient is needed.
    if (noteTop != note)
    {
        std::vector<juce::DrawableShape*> shapes;
        // A std::function is used because the lambda calls itself to reach shapes nested in
        // groups. It recognises them by the note colour set just above, so that replacement has to
        // come first.
        std::function<void (juce::Component&)> collect = [&] (juce::Component& c)
        {
            if (auto* shape = dynamic_cast<juce::DrawableShape*> (&c))
                if (shape->getFill().isColour() && shape->getFill().colour == note)
                    shapes.push_back (shape);
            for (auto* child : c.getChildren())
                collect (*child);
        };
        collect (*logoDrawable);
        juce::Rectangle<float> united;
        // One gradient spans the combined bounds of the gathered shapes, so the colour runs on
        // from one to the next instead of restarting in each.
        for (auto* shape : shapes)
            united = united.isEmpty() ? shape->getDrawableBounds() : united.getUnion (shape->getDrawableBounds());
        for (auto* shape : shapes)
            shape->setFill (juce::FillType (juce::ColourGradient::vertical (noteTop, united.getY(), note, united.getBottom())));
    }
    // Left until after the gathering, so that shapes in the bar's colour are not picked up even if
    // it equals the note colour.
    logoDrawable->replaceColour (juce::Colour (0xFF000A1Du), topBar);
}

// Besides drawing, this measures the space the brand needs and records the logo's click area. The
// measuring is done even when the layout hides the brand.
void QuillotoneAudioProcessorEditor::paintBrandBlock (juce::Graphics& g, bool lightHeader, juce::Colour topBar)
{
    const float s = currentUiScaleFactor();
    const auto& theme = PianoColors::currentTheme();
    const float centreY = trunc (48.0f * s) * 0.5f;
    const auto note = readableOnLightHeader (lightHeader, juce::Colour (themeNoteColour (theme)));
    const auto noteTop = readableOnLightHeader (lightHeader, juce::Colour (themeNoteTopColour (theme)));
    const auto ink = lightHeader ? juce::Colours::black : juce::Colours::white;
    const std::array<juce::uint32, 4> key {note.getARGB(), noteTop.getARGB(), ink.getARGB(), topBar.getARGB()};
    if (logoDrawable == nullptr || key != logoColourKey)
        rebuildLogo (key);

    float afterLogo = 18.0f * s;
    if (logoDrawable != nullptr)
    {
        // Maps 193 artwork units to 11 scaled units. At s = 1 the 1888 units of the logo's width
        // come to about 107.6; the translation puts artwork x 144 at 18 and artwork y 338.5 on the
        // header's centre.
        const float k = 11.0f * s / 193.0f;
        if (headerLayout.brandShown)
        {
            logoDrawable->draw (g, 1.0f, juce::AffineTransform::scale (k).translated (18.0f * s - 144.0f * k, centreY - 338.5f * k));
            // mouseMove and mouseDown test this rectangle. It is emptied when no logo is drawn, so
            // an invisible logo neither changes the cursor nor takes clicks.
            logoArea = {18.0f * s, centreY - 0.9f * 11.0f * s, 1888.0f * k, 1.8f * 11.0f * s};
        }
        else
            logoArea = {};
        // Worked out whether or not the logo is shown, so the measured widths do not flip with the
        // layout's own decision. At s = 1 this is 18 + 107.6 + 6, about 131.6.
        afterLogo = 18.0f * s + 1888.0f * k + 6.0f * s;
    }
    else
        logoArea = {};

    const auto chipColour = readableOnLightHeader (lightHeader, juce::Colour (0xFFFBBF24u));
    const float chipX = afterLogo + 8.0f * s + 6.0f * s;
    const auto vFont = juraMediumFont (11.0f);
    auto verFont = juraSemiBoldFont (12.5f);
    verFont.setExtraKerningFactor (0.12f);
    const bool standalone = PlatformWindowing::get().isStandalone();
    auto modeFont = juraMediumFont (8.0f);
    modeFont.setExtraKerningFactor (standalone ? 0.16f : 0.34f);
    const juce::String version (quillotone::programVersion), mode (standalone ? "STANDALONE" : "PLUGIN");
    const float vW = vFont.getStringWidthFloat ("v"), verW = verFont.getStringWidthFloat (version);
    const float chipW = 2.0f * s + vW + verW + 2.0f * s;
    const float wideRight = chipX + chipW, narrowRight = afterLogo;
    // Painting only posts a relayout, and only when an edge has moved by more than one unit;
    // without the threshold, repeated paints could keep asking for layouts.
    if (std::abs (wideRight - brandWideRight) > 1.0f || std::abs (narrowRight - brandNarrowRight) > 1.0f)
    {
        brandWideRight = wideRight;
        brandNarrowRight = narrowRight;
        postRelayout();
    }
    if (!headerLayout.brandWide || !headerLayout.brandShown)
        return;
    const float verH = verFont.getHeight(), modeH = modeFont.getHeight();
    // Centres the two text lines and the 3-unit gap between them as one block.
    const float top = centreY - (3.0f * s + verH + modeH) * 0.5f;
    g.setColour (note);
    g.setFont (vFont);
    g.drawText ("v", juce::Rectangle<float> (chipX - 2.0f * s, top, vW + 1, verH).toNearestIntEdges(), juce::Justification::centredLeft, false);
    g.setColour (ink);
    g.setFont (verFont);
    g.drawText (version, juce::Rectangle<float> (chipX + vW + 2.0f * s, top, verW + 2.0f * s, verH).toNearestIntEdges(),
                juce::Justification::centredLeft, false);
    const float labelW = modeFont.getStringWidthFloat (mode);
    g.setColour (chipColour);
    g.setFont (modeFont);
    // Centred under the version by hand from the measured width: a chip of 60 and a label of 40
    // start the text 10 in. The extra 4 units leave room against rounding.
    g.drawText (mode, juce::Rectangle<int> ((int)(chipX + (chipW - labelW) * 0.5f), (int)(top + verH + 3.0f * s), (int)(labelW + 4.0f * s), (int)modeH),
                juce::Justification::centredLeft, false);
}

// Kept out of the cached image because its text and colour change with playback. It either passes
// them to the header scope or draws a dot and, if there is room, the word.
void QuillotoneAudioProcessorEditor::paintStatusIndicator (juce::Graphics& g, bool lightHeader, juce::Colour topBar)
{
    juce::ignoreUnused (lightHeader);
    const float s = currentUiScaleFactor();
    const float centreY = trunc (48.0f * s) * 0.5f;
    // The same condition under which statusIndicator adds a suffix. If the layout was made for the
    // other wording, a new one is posted, as the text's width has changed.
    const bool timelineWording = playlistShown || !processor.isPlaylistTrivial();
    if (timelineWording != headerLayout.timelineStatus)
        postRelayout();
    const auto [text, colour] = statusIndicator (true);
    if (headerLayout.scopeShown)
    {
        headerScope.setStatus (text, colour);
        return;
    }
    const auto font = juraSemiBoldFont (9.0f);
    const float tw = font.getStringWidthFloat (text);
    // Dot, gap, text and right margin: at s = 1 a text of 60 gives 6 + 4 + 60 + 6 = 76.
    const float pw = 6.0f * s + 4.0f * s + tw + 6.0f * s;
    const float bw = headerLayout.brandWidth;
    const float headerBottom = trunc (48.0f * s);
    // Repaints the bar under the status, 2 units wider on each side. The whole header is passed as
    // the gradient's reference so that the strip blends with the backdrop around it.
    fillTopBarGradient (g, {bw - 2, centreY - 11.0f * s, pw + 4, 22.0f * s}, topBar.getARGB(), {0, 0, (float)getWidth(), headerBottom});
    const auto c = ensureReadableTextColour (colour, topBar);
    g.setColour (c);
    // The added s puts the dot's centre one scaled unit below the header's centre; the text box is
    // shifted alike, so both stay level.
    g.fillEllipse (bw, centreY - 3.0f * s + s, 6.0f * s, 6.0f * s);
    if (!headerLayout.statusTextShown)
        return;
    g.setColour (c.withAlpha ((juce::uint8)217));
    g.setFont (font);
    g.drawText (text, juce::Rectangle<int> ((int)(bw + 10.0f * s), (int)(centreY - 7.0f * s + s), (int)(pw - 10.0f * s), (int)(14.0f * s)),
                juce::Justification::centredLeft, false);
}

// Draws the hint to the left of the pill and sets calloutArea and calloutCloseArea. Each early
// return leaves both empty, as the caller cleared them, and that is how it learns that nothing was
// drawn.
void QuillotoneAudioProcessorEditor::paintCallout (juce::Graphics& g)
{
    const float s = currentUiScaleFactor();
    if (AppSettings::instance().pillCalloutDismissed || !outputPill.isVisible() || outputPill.getBounds().isEmpty()
        || activeTab != pianoRollTab || (fileActions != nullptr && fileActions->getOpenDialog() != nullptr)
        || routingDialog != nullptr || confirmDialog != nullptr || onboardingDialog != nullptr || quickStartOpen)
        return;
    const auto P = outputPill.getBounds().toFloat();
    const float leftLimit = std::max (brandWideRight, logoArea.getRight());
    // At s = 1, a pill at x 500 and a left limit of 220 leave (500 - 17) - 230 = 253, under the
    // cap of 300. Below 125 the callout is left out altogether.
    const float room = std::min (300.0f * s, (P.getX() - 10.0f * s - 7.0f * s) - (10.0f * s + leftLimit));
    if (room < 125.0f * s)
        return;
    const float h = std::min (40.0f * s, trunc (48.0f * s) - 6.0f * s);
    // The right edge ends 17 units before the pill: 7 for the pointer and 10 of free space beyond
    // its tip.
    const juce::Rectangle<float> C (P.getX() - 17.0f * s - room, P.getCentreY() - h / 2, room, h);
    calloutArea = C;
    const auto accent = juce::Colour (PianoColors::accent());
    g.setColour (juce::Colours::black.withAlpha (0.18f));
    g.fillRoundedRectangle (C.translated (0, 2).expanded (1.5f), 6.0f * s);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xF80E1220u), C.getY(), juce::Colour (0xF8060A12u), C.getBottom()));
    g.fillRoundedRectangle (C, 6.0f * s);
    g.setColour (accent.withAlpha (0.7f));
    g.drawRoundedRectangle (C.reduced (0.5f), 6.0f * s, 1.0f);
    juce::Path pointer;
    const float midY = C.getCentreY();
    pointer.addTriangle (C.getRight(), midY - 7.0f * s, C.getRight() + 7.0f * s, midY, C.getRight(), midY + 7.0f * s);
    g.setColour (accent.withAlpha (0.9f));
    g.fillPath (pointer);
    calloutCloseArea = {C.getRight() - 14.0f * s - 4.0f * s, C.getY() + 3.0f * s, 14.0f * s, 14.0f * s};
    drawTextWithMarks (g, juce::String::charToString (0x2715), juraSemiBoldFont (11.0f), juce::Colour (0xFF94A3B8u),
                       calloutCloseArea.toNearestIntEdges().toFloat(), juce::Justification::centred);
    auto T = C.reduced (8.0f * s, 3.0f * s);
    // Keeps the text clear of the close mark. A callout of 253 leaves 253 - 16 - 18 = 219 for the
    // text.
    T.removeFromRight (4.0f * s + 14.0f * s);
    const auto titleFont = juraBoldFont (10.5f);
    const juce::String title = titleFont.getStringWidthFloat ("Output mode & bend range") <= T.getWidth() ? "Output mode & bend range" : "Bend range";
    g.setColour (brighterForTitle (accent));
    g.setFont (titleFont);
    g.drawText (title, T.withHeight (T.getHeight() / 2), juce::Justification::centredLeft, false);
    const auto subFont = juraMediumFont (10.0f);
    const char* options[] = {"Keep this matched to your synth's bend range, or bends won't sound right. PW for non-MPE synths.",
                             "Match this to your synth's bend range, or bends sound wrong. PW for non-MPE synths.",
                             "Match this to your synth's bend range. PW for non-MPE synths.", "Match this to your synth's bend range.",
                             "Match your synth's bend range."};
    // The options run from longest to shortest and the first that fits wins. If none does, the
    // shortest stays chosen and drawFittedText may squeeze it to 90 percent.
    juce::String sub = options[4];
    for (auto* o : options)
        if (subFont.getStringWidthFloat (o) <= T.getWidth())
        {
            sub = o;
            break;
        }
    g.setColour (juce::Colour (0xFFE2E8F0u));
    g.setFont (subFont);
    g.drawFittedText (sub, T.withTrimmedTop (T.getHeight() / 2).toNearestIntEdges(), juce::Justification::centredLeft, 1, 0.9f);
}

// Runs after the child components have painted, so the callout and frame lie on top of them. The
// areas are cleared first, so a callout that is no longer drawn leaves no clickable spot behind.
void QuillotoneAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    calloutArea = calloutCloseArea = {};
    paintCallout (g);

    const auto area = calloutArea.getSmallestIntegerContainer();
    const bool shouldShow = area.getWidth() >= 1 && area.getHeight() >= 1;
    // Posts an update only when the hit component differs from what was painted; otherwise each
    // paint would queue another message.
    if (area != pillCalloutHit.getBounds() || shouldShow != pillCalloutHit.isVisible())
    {
        // Bounds and visibility are changed after painting, not during it. The editor may be
        // deleted before the message runs, hence the SafePointer and its check.
        juce::Component::SafePointer<QuillotoneAudioProcessorEditor> safe (this);
        // Converted to the hit component's own coordinates: a close mark at x 465 in an area
        // starting at 230 becomes 235.
        const auto close = calloutCloseArea.translated ((float)-area.getX(), (float)-area.getY());
        juce::MessageManager::callAsync ([safe, area, close, shouldShow]
        {
            if (safe == nullptr)
                return;
            safe->pillCalloutHit.dismissArea = close;
            safe->pillCalloutHit.setBounds (area);
            safe->pillCalloutHit.setVisible (shouldShow);
        });
    }

    const float w = (float)getWidth(), h = (float)getHeight();
    g.setColour (juce::Colour (0xFF01030Au));
    g.drawRect (getLocalBounds(), 1);
    auto line = [&] (juce::Colour c, float x, float y, float lw, float lh)
    {
        g.setColour (c);
        g.fillRect (x, y, lw, lh);
    };
    // Light lines at the top and left and dark ones at the bottom and right give a raised edge; a
    // fainter second ring lies one unit further in.
    line (juce::Colours::white.withAlpha (0.17f), 1, 1, w - 2, 1);
    line (juce::Colours::white.withAlpha (0.17f), 1, 1, 1, h - 2);
    line (juce::Colours::black.withAlpha (0.62f), 1, h - 2, w - 2, 1);
    line (juce::Colours::black.withAlpha (0.62f), w - 2, 1, 1, h - 2);
    line (juce::Colours::white.withAlpha (0.06f), 2, 2, w - 4, 1);
    line (juce::Colours::white.withAlpha (0.06f), 2, 2, 1, h - 4);
    line (juce::Colours::black.withAlpha (0.22f), 2, h - 3, w - 4, 1);
    line (juce::Colours::black.withAlpha (0.22f), w - 3, 2, 1, h - 4);

    if (loop.perfOverlayOn)
        paintPerfOverlay (g);
    // Painted last so that the open panel covers the frame and the performance overlay.
    if (quickStartOpen)
        paintQuickStartPanel (g);
}

void QuillotoneAudioProcessorEditor::mouseMove (const juce::MouseEvent& e)
{
    // The cursor is set only when the pointer enters or leaves the logo, not on every move.
    const bool over = logoArea.contains (e.position);
    if (over != logoHovered)
    {
        logoHovered = over;
        setMouseCursor (over ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    }
}

void QuillotoneAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    // While the quick start panel is open it takes every click, so nothing beneath it can react.
    if (quickStartOpen)
    {
        clickQuickStart (e.position.x, e.position.y);
        return;
    }
    if (!calloutCloseArea.isEmpty() && calloutCloseArea.contains (e.position))
    {
        auto& settings = AppSettings::instance();
        // paintCallout checks this flag, and saving it keeps the callout dismissed beyond this
        // editor.
        settings.pillCalloutDismissed = true;
        settings.save();
        // Cleared at once instead of waiting for the next paint, so a second click on the same
        // spot is not taken as another dismissal.
        calloutArea = calloutCloseArea = {};
        pillCalloutHit.setVisible (false);
        repaint();
        return;
    }
    if (logoArea.contains (e.position))
    {
        // Only a web address from the settings is opened, never a file or another scheme.
        const auto address = AppSettings::instance().productPageUrl.trim();
        // An empty or otherwise unmatched address does nothing, and openLink is checked before it
        // is called because it may be unset.
        if ((address.startsWithIgnoreCase ("https://") || address.startsWithIgnoreCase ("http://")) && openLink)
            openLink (juce::URL (address));
    }
}
