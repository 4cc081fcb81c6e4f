/*
 * Hosts a synth editor in a floating window, beneath a toolbar of painted pills for re-docking,
 * pinning and switching the space setting. The content host draws and hit-tests the pills from one
 * set of rectangles, keeps the editor below the toolbar, and reports clicks through callbacks. The
 * pin and space states live in the shared app settings. The constrainer applies the plug-in's own
 * size rule to the area under the toolbar, then adds the toolbar height back. Closing the window
 * is left to the owner's callback.
 */
#include "mixer/DetachedSynthWindow.h"

#include "hosting/LoadBreadcrumbs.h"
#include "mixer/FloatPill.h"
#include "settings/AppSettings.h"
#include "ui/StyleFonts.h"
#include "ui/UiScale.h"

namespace
{
    int clampedScalePercent() { return juce::jlimit (75, 200, uiScalePercent (AppSettings::instance())); }
} // namespace

// Starting from the current percentage means the first followScale() call sees a change only if
// the scale really moved after construction.
FloatContentHost::FloatContentHost() : scalePercent (clampedScalePercent())
{
    refreshButton.onClick = [this]
    {
        if (onRefresh)
            onRefresh();
    };
    // Added hidden; resized() shows it when onRefresh has been set.
    addChildComponent (refreshButton);
    layoutPills (currentUiScaleFactor());
    startTimer (250);
}

FloatContentHost::~FloatContentHost()
{
    stopTimer();
}

// The host records the editor and makes it a child but does not take ownership. A null editor just
// clears the record and lays out the toolbar. The resizable flag decides whether resized()
// stretches the editor or centres it.
void FloatContentHost::setEditor (juce::Component* e, bool resizable)
{
    editor = e;
    editorResizable = resizable;
    if (e != nullptr)
    {
        e->setVisible (true);
        addAndMakeVisible (e);
    }
    resized();
}

// Drops the reference without touching the component or its parent, and without a new layout.
void FloatContentHost::forgetEditor()
{
    editor = nullptr;
    editorResizable = false;
}

// The pin pill is wider when pinned, which moves the space pill: at scale 1 it starts at x 130
// when pinned and 122 when not. The rectangles must therefore be rebuilt whenever the setting or
// the scale changes.
void FloatContentHost::layoutPills (float s)
{
    const float y = 6.0f * s, h = 20.0f * s;
    const bool pinned = AppSettings::instance().detachedSynthOnTop;
    pills[redockPill] = {6.0f * s, y, 58.0f * s, h};
    pills[pinPill] = {68.0f * s, y, (pinned ? 58.0f : 50.0f) * s, h};
    pills[spacePill] = {pills[pinPill].getRight() + 4.0f * s, y, 92.0f * s, h};
}

// Returns the first pill containing the point, with each rectangle grown by the given margin, or
// -1 for none.
int FloatContentHost::pillAt (juce::Point<float> p, float grow) const
{
    for (int i = 0; i < numPills; ++i)
        if (pills[(size_t) i].expanded (grow).contains (p))
            return i;
    return -1;
}

void FloatContentHost::resized()
{
    const float s = currentUiScaleFactor();
    layoutPills (s);
    const int toolbar = toolbarHeight (s);
    refreshButton.setVisible ((bool) onRefresh);
    if (onRefresh)
        refreshButton.setBounds (getWidth() - (int) (78.0f * s), (int) (5.0f * s), (int) (72.0f * s), toolbar - (int) (10.0f * s));
    auto* e = editor.getComponent();
    if (e == nullptr || e->getParentComponent() != this)
        return;
    const int areaHeight = juce::jmax (0, getHeight() - toolbar);
    // A resizable editor fills the area below the toolbar. A fixed one keeps its size and is
    // centred, so a 400 wide editor in a 600 wide host sits at x 100. One too large is pinned to
    // the area's top left, so it never slides under the toolbar.
    if (editorResizable)
        e->setBounds (0, toolbar, getWidth(), areaHeight);
    else
        e->setTopLeftPosition (juce::jmax (0, (getWidth() - e->getWidth()) / 2),
                               toolbar + juce::jmax (0, (areaHeight - e->getHeight()) / 2));
}

void FloatContentHost::followScale()
{
    const int percent = clampedScalePercent();
    if (percent == scalePercent)
        return;
    // The old toolbar height has to come from the stored percentage before that is overwritten; at
    // 150 percent it is 48.
    const int oldToolbar = juce::roundToInt (32.0f * (float) scalePercent / 100.0f);
    scalePercent = percent;
    const float s = currentUiScaleFactor();
    const int newToolbar = toolbarHeight (s);
    auto* top = getTopLevelComponent();
    auto* window = dynamic_cast<juce::ResizableWindow*> (top);
    const bool maximised = window != nullptr && window->isFullScreen();
    // Only the toolbar's growth or shrinkage is added to the window height, which leaves the
    // editor's area as it was. The width is raised to fit the toolbar but never reduced. A
    // full-screen window keeps its size, as does a host that is its own top level.
    if (top != nullptr && top != this && !maximised)
        top->setSize (juce::jmax (top->getWidth(), juce::roundToInt (220.0f * s)),
                      juce::jmax (top->getHeight() - oldToolbar + newToolbar, 1));
    // Called explicitly because the window size may not have changed, yet the toolbar and pills
    // still have to move.
    resized();
    repaint();
}

void FloatContentHost::paint (juce::Graphics& g)
{
    using C = juce::Colour;
    const float s = currentUiScaleFactor();
    const int toolbar = toolbarHeight (s);
    const float w = (float) getWidth();
    // Repeated on every paint because the pin setting may have changed since the last resize.
    layoutPills (s);
    paintFloatToolbar (g, getWidth(), toolbar);

    const auto& settings = AppSettings::instance();
    const bool pinned = settings.detachedSynthOnTop, spaceRoll = settings.synthSpaceLock;
    const auto pill = [&] (int index, const juce::String& label, bool active)
    {
        // A pressed pill is drawn slightly lower, but the stored rectangle stays put, so hit
        // testing does not shift during a click.
        const auto r = pills[(size_t) index].translated (0.0f, pressed[(size_t) index] ? s : 0.0f);
        paintFloatPill (g, r, label, active, hovered[(size_t) index], s, juce::jmax (0.8f * s, 0.8f));
    };
    pill (redockPill, "RE-DOCK", false);
    pill (pinPill, pinned ? "PINNED" : "AUTO", pinned);
    pill (spacePill, spaceRoll ? "SPACE: ROLL" : "SPACE: SYNTH", spaceRoll);
    const float x0 = pills[spacePill].getRight() + 8.0f * s;
    g.setColour (C (0xFF64748Bu));
    g.setFont (juraMediumFont (10.0f));
    g.drawText (pinned ? "Stays above all windows" : "Hover piano roll to hide, hover away to show",
                juce::Rectangle<float> (x0, 6.0f * s, juce::jmax (w - 6.0f * s - x0, 0.0f), 20.0f * s), juce::Justification::centredLeft,
                true);
}

void FloatContentHost::mouseMove (const juce::MouseEvent& e)
{
    std::array<bool, numPills> now {};
    // Hover reaches 2 pixels beyond each pill, whereas clicks use the exact rectangle.
    for (int i = 0; i < numPills; ++i)
        now[(size_t) i] = pills[(size_t) i].expanded (2.0f).contains (e.position);
    if (now == hovered)
        return;
    hovered = now;
    // Names each pill by index, as mouseExit() does, so both need extending if numPills grows.
    const bool any = now[0] || now[1] || now[2];
    setMouseCursor (any ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void FloatContentHost::mouseExit (const juce::MouseEvent&)
{
    if (!(hovered[0] || hovered[1] || hovered[2]))
        return;
    hovered = {};
    repaint();
}

void FloatContentHost::mouseDown (const juce::MouseEvent& e)
{
    const int at = pillAt (e.position, 0.0f);
    if (at < 0)
        return;
    // Pressing only marks the pill; the action waits for the release.
    pressed[(size_t) at] = true;
    repaint();
}

void FloatContentHost::mouseUp (const juce::MouseEvent& e)
{
    const int at = pillAt (e.position, 0.0f);
    // A pill fires only if the press and the release both land on it, so dragging off before
    // letting go cancels the click.
    const auto releasedOn = [&] (int pill) { return pressed[(size_t) pill] && at == pill; };
    if (releasedOn (spacePill))
    {
        pressed = {};
        auto& settings = AppSettings::instance();
        // The setting is flipped and saved before onSpace runs, so the callback already sees the
        // new value.
        settings.synthSpaceLock = !settings.synthSpaceLock;
        settings.save();
        if (onSpace)
            onSpace();
        repaint();
        return;
    }
    // The re-dock and pin callbacks may delete this host: nothing runs after them.
    for (const int pill : {redockPill, pinPill})
        if (releasedOn (pill))
        {
            pressed = {};
            // The callback is copied to a local so the function being run outlives this host.
            // Unlike the space setting, the pin setting is not changed here; that is left to
            // onPin.
            if (auto callback = pill == redockPill ? onRedock : onPin)
                callback();
            return;
        }
    // A release anywhere else fires nothing and just returns the pressed pill to its normal look.
    pressed = {};
    repaint();
}

//==================================================================================================
void FloatEditorConstrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                                          const juce::Rectangle<int>& limits, bool stretchingTop, bool stretchingLeft,
                                          bool stretchingBottom, bool stretchingRight)
{
    // The general limits apply first, so the plug-in's rule works on an already limited size and
    // has the last word.
    juce::ComponentBoundsConstrainer::checkBounds (bounds, previous, limits, stretchingTop, stretchingLeft, stretchingBottom,
                                                   stretchingRight);
    if (pluginConstrainer == nullptr)
        return;
    const int strip = FloatContentHost::toolbarHeight (currentUiScaleFactor());
    // The plug-in's constrainer deals in editor sizes, so the toolbar comes off first and goes
    // back on afterwards. With a 32 pixel toolbar, an 800 by 632 window is offered as 800 by 600;
    // if the rule answers 800 by 500, the window becomes 800 by 532.
    juce::Rectangle<int> editorArea (0, 0, bounds.getWidth(), juce::jmax (bounds.getHeight() - strip, 1));
    const juce::Rectangle<int> previousArea (0, 0, previous.getWidth(), juce::jmax (previous.getHeight() - strip, 1));
    pluginConstrainer->checkBounds (editorArea, previousArea, limits, stretchingTop, stretchingLeft, stretchingBottom, stretchingRight);
    const int w = juce::jmax (editorArea.getWidth(), 1), h = juce::jmax (editorArea.getHeight(), 1) + strip;
    if (w == bounds.getWidth() && h == bounds.getHeight())
        return;
    int x = bounds.getX(), y = bounds.getY();
    // Dragging the left or top edge must keep the opposite edge still. A window from x 100 to 900
    // cut to 700 wide moves to x 200.
    if (stretchingLeft)
        x = bounds.getRight() - w;
    if (stretchingTop)
        y = bounds.getBottom() - h;
    // A drag can trigger this check many times, so only the first three corrections are logged.
    if (logCount < 3)
    {
        ++logCount;
        quillotone::appendHostBreadcrumb ("float constrainer: window " + juce::String (bounds.getWidth()) + "x"
                                          + juce::String (bounds.getHeight()) + " -> " + juce::String (w) + "x" + juce::String (h)
                                          + " (plugin size rule, toolbar " + juce::String (strip) + ")");
    }
    bounds = {x, y, w, h};
}

//==================================================================================================
DetachedSynthWindow::DetachedSynthWindow (const juce::String& name, std::function<void()> close, bool onDesktop)
    : juce::DocumentWindow (name + " - Quillotone", juce::Colour (backgroundArgb),
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false),
      onClose (std::move (close))
{
    setUsingNativeTitleBar (true);
    setResizable (true, false);
    setWantsKeyboardFocus (false);
    // Set before the window exists: changing it later makes the framework rebuild the X11 window,
    // which would drop a plug-in's view from it.
    setAlwaysOnTop (AppSettings::instance().detachedSynthOnTop);
    // The base constructor was told not to create a native window, so with onDesktop false this
    // stays a plain component.
    if (onDesktop)
        addToDesktop();
}

DetachedSynthWindow::~DetachedSynthWindow()
{
    onClose = nullptr;
}

// Nothing is closed or hidden here; without a callback the button has no effect.
void DetachedSynthWindow::closeButtonPressed()
{
    // The owner may delete this window: the call runs from a copy.
    if (auto close = onClose)
        close();
}
