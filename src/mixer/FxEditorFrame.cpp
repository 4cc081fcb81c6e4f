// The docked FX editor frame: layout around the editor, the header's buttons and drag, the
// repaints a shadow needs, and the poll that lifts the frame when its plug-in window takes focus.
#include "mixer/FxEditorFrame.h"

#include "mixer/ButtonHover.h"
#include "mixer/RetiredEditors.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"
#include "ui/PlatformWindowing.h"
#include "ui/StyleFonts.h"
#include "ui/UiScale.h"

using Frame = FxMixerPanel::FxEditorFrame;

// Follows the editor before laying out, so a size change from then on reaches
// componentMovedOrResized. An empty frame gets the fixed size for no editor.
Frame::FxEditorFrame (juce::String t, std::unique_ptr<juce::Component> e, std::function<void()> onClose,
                      std::function<void()> onFloat)
    : onCloseClicked (std::move (onClose)), onFloatClicked (std::move (onFloat)), title (std::move (t)), editor (std::move (e))
{
    if (editor != nullptr)
    {
        addAndMakeVisible (*editor);
        editor->addComponentListener (this);
    }
    layoutAroundEditor();
    startTimer (focusPollMs);
}

Frame::~FxEditorFrame()
{
    // The poll and the listener go first, so neither can reach the editor or this frame during the
    // rest of the teardown.
    stopTimer();
    if (editor != nullptr)
        editor->removeComponentListener (this);
    // The shadow reaches beyond the frame's bounds, so the parent has to repaint that margin too
    // or traces would stay behind.
    if (auto* parent = getParentComponent())
        parent->repaint (getBounds().expanded (shadowRoom));
    isMidiOn = nullptr;
    setMidiOn = nullptr;
    onCloseClicked = nullptr;
    onFloatClicked = nullptr;
    // Not deleted here: the plug-in's embedded window may have posted calls into it.
    quillotone::RetiredEditors::retire (std::move (editor));
}

// Afterwards the frame's pointer is null, so its destructor leaves the editor alone. The frame
// isn't laid out again and keeps its size until its owner drops it.
std::unique_ptr<juce::Component> Frame::takeEditor()
{
    if (editor != nullptr)
    {
        editor->removeComponentListener (this);
        removeChildComponent (editor.get());
    }
    return std::move (editor);
}

// At scale 1 the border is 5 and the header 30: an editor of 300 by 200 gives a frame of 310 by
// 235 with the editor at (5, 30). One only 50 wide is counted as 80, which gives a frame width of
// 90.
void Frame::layoutAroundEditor()
{
    const float s = currentUiScaleFactor();
    const int H = headerHeight (s), b = borderWidth (s);
    const int w = editor != nullptr ? std::max (editor->getWidth(), minEditorWidth) : noEditorWidth;
    const int h = editor != nullptr ? std::max (editor->getHeight(), minEditorHeight) : noEditorHeight;
    setSize (w + 2 * b, h + b + H);
    if (editor != nullptr)
        editor->setTopLeftPosition (b, H);
}

void Frame::componentMovedOrResized (juce::Component& c, bool, bool wasResized)
{
    // Reacts to size changes only. The layout itself moves the editor, and answering that move
    // would run the layout again for nothing.
    if (&c == editor.get() && wasResized)
        layoutAroundEditor();
}

void Frame::repaintParentAround (juce::Rectangle<int> previous)
{
    if (auto* parent = getParentComponent())
        parent->repaint (previous.getUnion (getBounds()).expanded (shadowRoom));
}

void Frame::boundsChanged()
{
    // lastBounds still holds the old place here; it is updated after the repaint, so both the
    // place left and the place taken are redrawn.
    repaintParentAround (lastBounds);
    lastBounds = getBounds();
}

void Frame::visibilityChanged() { boundsChanged(); }
void Frame::moved() { boundsChanged(); }

void Frame::resized()
{
    // Refreshed here as well as in paint, so a press that comes before the next paint tests the
    // right rectangles.
    buttons = buttonsFor ((float) getWidth(), currentUiScaleFactor());
    boundsChanged();
}

// Places the buttons from the right edge inwards, each from the one before. For a width of 400 at
// scale 1, y is 5.5, close spans 365 to 393, float 334 to 362 and MIDI 297 to 331, leaving gaps of
// 3.
Frame::Buttons Frame::buttonsFor (float W, float s)
{
    const float h = 30.0f * s, bh = 19.0f * s, y = (h - bh) / 2.0f;
    Buttons b;
    b.closeButton = {W - 35.0f * s, y, 28.0f * s, bh};
    b.floatButton = {b.closeButton.getX() - 31.0f * s, y, 28.0f * s, bh};
    b.midiButton = {b.floatButton.getX() - 37.0f * s, y, 34.0f * s, bh};
    return b;
}

int Frame::hoverAt (juce::Point<float> p) const
{
    // In the order of the hover codes.
    return buttonhover::codeAt (p, {buttons.floatButton, buttons.closeButton, buttons.midiButton});
}

//==================================================================================================
void Frame::mouseMove (const juce::MouseEvent& e) { buttonhover::follow (*this, hover, hoverAt (e.position)); }
void Frame::mouseExit (const juce::MouseEvent&) { buttonhover::leave (*this, hover); }

// Buttons act on the press and return at once, touching no member after a close or float callback.
// Only a press elsewhere can start a drag.
void Frame::mouseDown (const juce::MouseEvent& e)
{
    toFront (true);
    // The plug-in's native window sits above the frame's own drawing; it goes on top of its
    // siblings without being moved, sized or activated.
    if (editor != nullptr)
        PlatformWindowing::get().raiseChildWindowAt (*editor);
    switch (hoverAt (e.position))
    {
        case hoverMidi:
            // Without isMidiOn the state counts as off, so the press switches MIDI on.
            if (setMidiOn)
                setMidiOn (isMidiOn ? !isMidiOn() : true);
            repaint();
            return;
        case hoverFloat:
            if (onFloatClicked)
                onFloatClicked();
            return;
        case hoverClose:
            if (onCloseClicked)
                onCloseClicked();
            return;
        default:
            break;
    }
    // Just the header drags. The anchor is kept in the frame's own coordinates.
    if (e.position.y < 30.0f * currentUiScaleFactor())
    {
        dragging = true;
        dragAnchor = e.getPosition();
    }
}

void Frame::mouseDrag (const juce::MouseEvent& e)
{
    auto* parent = getParentComponent();
    if (!dragging || parent == nullptr)
        return;
    const auto old = getBounds();
    // Sideways the whole frame stays inside the parent; downwards it may hang out as long as the
    // header stays reachable. In a parent 800 high with a header of 30, y can go to 770.
    const int header = headerHeight (currentUiScaleFactor());
    // The event is relative to the frame, which moves along, so the distance from the anchor is
    // the step still to go: anchored at 50 with the pointer at 62, the frame moves by 12 and the
    // pointer is at 50 again.
    const int x = juce::jlimit (0, std::max (0, parent->getWidth() - getWidth()), getX() + e.getPosition().x - dragAnchor.x);
    const int y = juce::jlimit (0, std::max (0, parent->getHeight() - header), getY() + e.getPosition().y - dragAnchor.y);
    setTopLeftPosition (x, y);
    parent->repaint (old.getUnion (getBounds()).expanded (shadowRoom));
}

void Frame::mouseUp (const juce::MouseEvent&) { dragging = false; }

// A click inside the plug-in's native window doesn't come through mouseDown, so its focus is
// polled instead.
void Frame::pollChildFocus()
{
    const bool focus = editor != nullptr && PlatformWindowing::get().isFocusInChildWindowAt (*editor);
    // Acts only when the focus arrives. Raising on each poll would put this frame back above its
    // siblings every 100 ms while the plug-in keeps the focus.
    if (focus && !childHadFocus)
    {
        // false leaves the keyboard focus with the plug-in's window.
        toFront (false);
        PlatformWindowing::get().raiseChildWindowAt (*editor);
    }
    childHadFocus = focus;
}

//==================================================================================================
void Frame::paint (juce::Graphics& g)
{
    using C = juce::Colour;
    const float s = currentUiScaleFactor();
    const float W = (float) getWidth(), Hf = (float) getHeight(), h = 30.0f * s;
    // The scale can change without a resize; computing the buttons again keeps the drawing and the
    // hit test in step.
    buttons = buttonsFor (W, s);

    // The shadow is drawn before the body, which covers its middle. The software renderer gets a
    // flat translucent shape in place of the blurred shadow.
    if (AppSettings::instance().useSoftwareRenderer)
    {
        g.setColour (C (0x60000000u));
        g.fillRoundedRectangle ({0.0f, 4.0f * s, W, Hf}, 6.0f * s);
    }
    else
    {
        juce::DropShadow (C (0x90000000u), (int) (16.0f * s), {0, (int) (6.0f * s)})
            .drawForRectangle (g, {1, 1, std::max (0, getWidth() - 2), std::max (0, getHeight() - 2)});
    }

    g.setGradientFill (juce::ColourGradient::vertical (C (0xFF161D2Bu), 0.0f, C (0xFF0A0E18u), Hf));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f * s);
    g.setColour (C (0xFF334155u));
    g.drawRoundedRectangle ({0.5f, 0.5f, std::max (0.0f, W - 1.0f), std::max (0.0f, Hf - 1.0f)}, 8.0f * s, 1.0f);
    g.setColour (C (0x14FFFFFFu));
    g.fillRect (juce::Rectangle<float> (8.0f * s, 0.0f, W - 16.0f * s, 1.0f));
    g.setColour (C (0x50000000u));
    g.fillRect (juce::Rectangle<float> (1.0f, h - 1.0f, W - 2.0f, 1.0f));

    g.setColour (C (0xFFE2E8F0u));
    g.setFont (juraSemiBoldFont (12.0f));
    g.drawText (title, (int) (12.0f * s), 1, (int) (W - 90.0f * s), headerHeight (s) - 2,
                juce::Justification::centredLeft, true);

    const C accent (PianoColors::accent());
    const float corner = 4.0f * s;
    const C hoverFill (0xFF1D2838u);
    {
        // On wins over hovered: a lit MIDI button looks the same under the pointer.
        const bool on = isMidiOn && isMidiOn();
        C label (0xFF64748Bu);
        if (on)
        {
            g.setColour (accent.withAlpha ((juce::uint8) 0x38));
            g.fillRoundedRectangle (buttons.midiButton, corner);
            label = accent;
        }
        else if (hover == hoverMidi)
        {
            g.setColour (hoverFill);
            g.fillRoundedRectangle (buttons.midiButton, corner);
            label = juce::Colours::white;
        }
        g.setColour (label);
        g.setFont (juraSemiBoldFont (8.5f));
        g.drawText ("MIDI", buttons.midiButton, juce::Justification::centred, false);
    }
    {
        const auto r = buttons.floatButton;
        if (hover == hoverFloat)
        {
            g.setColour (hoverFill);
            g.fillRoundedRectangle (r, corner);
        }
        g.setColour (hover == hoverFloat ? juce::Colours::white : C (0xFF94A3B8u));
        const float cx = r.getCentreX(), cy = r.getCentreY();
        // The float icon: an open box with an arrow leaving it at the upper right. The offsets are
        // scaled, the line widths are not.
        g.drawRect (juce::Rectangle<float> (cx - 5.0f * s, cy - 2.0f * s, 7.0f * s, 7.0f * s), 1.2f);
        g.drawLine (cx + 0.5f * s, cy - s, cx + 5.0f * s, cy - 5.5f * s, 1.3f);
        g.drawLine (cx + 1.5f * s, cy - 5.5f * s, cx + 5.0f * s, cy - 5.5f * s, 1.3f);
        g.drawLine (cx + 5.0f * s, cy - 5.5f * s, cx + 5.0f * s, cy - 2.0f * s, 1.3f);
    }
    {
        const auto r = buttons.closeButton;
        if (hover == hoverClose)
        {
            g.setColour (C (0xD9D92626u));
            g.fillRoundedRectangle (r, corner);
        }
        g.setColour (hover == hoverClose ? juce::Colours::white : C (0xFF94A3B8u));
        const float cx = r.getCentreX(), cy = r.getCentreY(), d = 3.8f * s;
        // The close cross: two diagonals reaching d either side of the centre.
        g.drawLine (cx - d, cy - d, cx + d, cy + d, 1.4f);
        g.drawLine (cx - d, cy + d, cx + d, cy - d, 1.4f);
    }
}
