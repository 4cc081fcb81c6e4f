// The floating FX window and its pill header.
#include "mixer/FxFloatWindow.h"

#include "mixer/ButtonHover.h"
#include "mixer/RetiredEditors.h"
#include "mixer/FloatPill.h"
#include "settings/ThemeColours.h"
#include "ui/StyleFonts.h"
#include "ui/UiScale.h"

#include <utility>

using Host = FxMixerPanel::FxFloatHost;
using Window = FxMixerPanel::FxEditorWindow;

Host::FxFloatHost()
{
    // Gives the pills valid rectangles before the first resize or paint.
    pills = pillsFor (pinned, currentUiScaleFactor());
}

// Stores the component without owning it. Null only makes the host forget it: the component stays
// a child until someone removes it, as takeEditor does first.
void Host::setContent (juce::Component* c)
{
    content = c;
    if (c != nullptr)
        addAndMakeVisible (c);
    resized();
}

// At scale 1 RE-DOCK spans 6 to 64 and the pin pill 68 to 126 when pinned, 68 to 118 when not.
// MIDI follows 4 further on, at 130 or 122, so it shifts with the pin state.
Host::Pills Host::pillsFor (bool pinnedNow, float s)
{
    Pills p;
    const float y = 5.0f * s, h = 20.0f * s;
    p.redock = {6.0f * s, y, 58.0f * s, h};
    p.pin = {68.0f * s, y, (pinnedNow ? 58.0f : 50.0f) * s, h};
    p.midi = {p.pin.getRight() + 4.0f * s, y, 44.0f * s, h};
    return p;
}

void Host::resized()
{
    pills = pillsFor (pinned, currentUiScaleFactor());
    // Content that is known but not a child at the moment, as during a pin change, is left where
    // it is.
    if (content == nullptr || content->getParentComponent() != this)
        return;
    const int H = headerHeight (currentUiScaleFactor());
    // Centres the content under the header. In a host 500 wide, content of 300 goes to x = 100;
    // content larger than the room starts at the left edge or right below the header, never above
    // it.
    const int x = std::max (0, (getWidth() - content->getWidth()) / 2);
    const int y = H + std::max (0, (std::max (0, getHeight() - H) - content->getHeight()) / 2);
    content->setTopLeftPosition (x, y);
}

int Host::hoverAt (juce::Point<float> p) const
{
    // In the order of the hover codes.
    return buttonhover::codeAt (p, {pills.redock, pills.pin, pills.midi});
}

void Host::mouseMove (const juce::MouseEvent& e) { buttonhover::follow (*this, hover, hoverAt (e.position)); }
void Host::mouseExit (const juce::MouseEvent&) { buttonhover::leave (*this, hover); }

void Host::mouseDown (const juce::MouseEvent& e)
{
    // Re-docking closes the window and a pin change makes its native window anew: both wait for
    // the release, which a window gone mid-press never gets, leaving the framework's pointer held
    // down so that the next press elsewhere is taken as a drag.
    pressedPill = hoverNone;
    switch (hoverAt (e.position))
    {
        case hoverRedock:
            pressedPill = hoverRedock;
            break;
        case hoverPin:
            pressedPill = hoverPin;
            // The state flips on the press so the pill shows it at once; onPinChanged hears of it
            // on the release.
            pinned = !pinned;
            pills = pillsFor (pinned, currentUiScaleFactor());
            repaint();
            break;
        case hoverMidi:
            // A missing isMidiOn counts as off, so the press asks for on.
            if (setMidiOn)
                setMidiOn (!(isMidiOn && isMidiOn()));
            repaint();
            break;
        default:
            break;
    }
}

void Host::mouseUp (const juce::MouseEvent&)
{
    // Cleared before the callbacks, which may replace the native window or lead to this host's
    // deletion; nothing here is touched after them. The release counts wherever the pointer is by
    // then.
    const int pressed = std::exchange (pressedPill, hoverNone);
    if (pressed == hoverRedock && onRedock)
        onRedock();
    else if (pressed == hoverPin && onPinChanged)
        onPinChanged (pinned);
}

void Host::paint (juce::Graphics& g)
{
    using C = juce::Colour;
    const float s = currentUiScaleFactor();
    const int H = headerHeight (s);
    pills = pillsFor (pinned, s);

    paintFloatToolbar (g, getWidth(), H);

    const bool midiOn = isMidiOn && isMidiOn();
    const auto pill = [&] (juce::Rectangle<float> r, const juce::String& label, bool active, bool hovered)
    { paintFloatPill (g, r, label, active, hovered, s, 0.8f); };
    pill (pills.redock, "RE-DOCK", false, hover == hoverRedock);
    pill (pills.pin, pinned ? "PINNED" : "AUTO", pinned, hover == hoverPin);
    pill (pills.midi, "MIDI", midiOn, hover == hoverMidi);

    const float r = pills.midi.getRight();
    g.setColour (C (0xFF64748Bu));
    g.setFont (juraMediumFont (10.0f));
    // Starts 8 scaled pixels after the MIDI pill and ends 6 before the right edge; the width is
    // held at 0 in a window too narrow for it.
    g.drawText (captionFor (pinned), (int) (r + 8.0f * s), (int) (5.0f * s), std::max (0, getWidth() - (int) (14.0f * s) - (int) r),
                (int) (20.0f * s), juce::Justification::centredLeft, true);
}

//==================================================================================================
Window::FxEditorWindow (const juce::String& name, std::unique_ptr<juce::Component> e, std::unique_ptr<FxFloatHost> h)
    : juce::DocumentWindow (name, juce::Colour (0xFF0A0E18u), juce::DocumentWindow::closeButton),
      editor (std::move (e)), host (std::move (h))
{
    setUsingNativeTitleBar (true);
}

Window::~FxEditorWindow()
{
    // The host forgets the editor before it is handed over, so a late resize can't reach it. The
    // host itself goes last, after the window has let go of it as its content.
    if (host != nullptr)
        host->setContent (nullptr);
    // Not deleted here: the plug-in's embedded window may have posted calls into it.
    quillotone::RetiredEditors::retire (std::move (editor));
    onClose = nullptr;
    clearContentComponent();
    host = nullptr;
}

void Window::closeButtonPressed()
{
    // The callback may delete this window: it runs from a copy.
    if (auto close = onClose)
        close();
}

// Detaches the editor from the host and passes it to the caller. The destructor then finds no
// editor to retire, so the window can be deleted right afterwards.
std::unique_ptr<juce::Component> Window::takeEditor()
{
    if (host != nullptr && editor != nullptr)
    {
        host->removeChildComponent (editor.get());
        host->setContent (nullptr);
    }
    return std::move (editor);
}
