// The FX slots' and the generator's editors: opened docked in a frame placed where it covers least,
// floated into a window of their own and docked back, closed; every button's operation is posted
// through a safe pointer to the panel, so one arriving after the panel went does nothing.
#include "mixer/FxMixerPanel.h"

#include "hosting/FxChain.h"
#include "mixer/FxEditorFrame.h"
#include "mixer/FxFloatWindow.h"
#include "mixer/RetiredEditors.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "ui/UiScale.h"

namespace
{
    // The plug-in's editor, made the active one; none while an editor is active already (it is shown
    // elsewhere) or when the plug-in makes none. The caller owns it.
    std::unique_ptr<juce::AudioProcessorEditor> createEditorAndMakeActive (juce::AudioProcessor& plugin)
    {
        // createEditorIfNeeded() hands back an existing active editor instead of a new one.
        // Wrapping that in a unique_ptr would give it a second owner, so an active editor ends the
        // attempt here.
        if (plugin.getActiveEditor() != nullptr || !plugin.hasEditor())
            return nullptr;
        return std::unique_ptr<juce::AudioProcessorEditor> (plugin.createEditorIfNeeded());
    }

    // A child smaller than this in either direction doesn't count as an obstacle: one of 400 by
    // 100 may be covered by a docked frame.
    constexpr int minObstacleWidth = 160, minObstacleHeight = 120;

    // Runs fn later from the message loop, once the mouse or close callback that asked for it has
    // returned. The operations posted this way delete the very frame or window whose button was
    // pressed, which must not happen while its own code is still running.
    template <typename Fn>
    void postToPanel (FxMixerPanel* panel, Fn&& fn)
    {
        juce::Component::SafePointer<FxMixerPanel> safe (panel);
        juce::MessageManager::callAsync ([safe, fn = std::forward<Fn> (fn)]
                                         {
                                             if (auto* p = safe.getComponent())
                                                 fn (*p);
                                         });
    }
} // namespace

//==================================================================================================
void FxMixerPanel::openSlotEditor (int slot)
{
    // A slot has at most one editor, either in a frame or in a window. If one is open it is
    // brought to the front, and only a slot with neither goes on to create one.
    if (!slotOccupied (slot))
        return;
    const auto k = (size_t) slot;
    if (auto* frame = slotFrames[k].get())
    {
        frame->toFront (true);
        return;
    }
    if (auto* window = slotWindows[k].get())
    {
        window->toFront (true);
        return;
    }
    // Its last editor, just closed, may not be deleted yet: the plug-in makes no second one meanwhile.
    auto* plugin = processor.getFxChain().getSlot (slot).plugin.get();
    if (quillotone::RetiredEditors::isRetiring (plugin))
        return quillotone::RetiredEditors::whenGone (plugin, [safe = juce::Component::SafePointer<FxMixerPanel> (this), slot]
                                                     {
                                                         // The retry starts from the top, so a slot emptied
                                                         // or opened during the wait meets the checks above
                                                         // again.
                                                         if (safe != nullptr)
                                                             safe->openSlotEditor (slot);
                                                     });
    if (auto editor = createEditorAndMakeActive (*plugin))
        dockSlotEditor (slot, std::move (editor));
}

// Looks at direct children only, in the parent's coordinates. Frames already docked there count
// too, which makes a new frame avoid them.
std::vector<juce::Rectangle<int>> FxMixerPanel::dockObstacles (const juce::Component& parent)
{
    std::vector<juce::Rectangle<int>> out;
    for (auto* child : parent.getChildren())
        if (child->isVisible() && child->getWidth() >= minObstacleWidth && child->getHeight() >= minObstacleHeight)
            out.push_back (child->getBounds());
    return out;
}

// Tries eight places and returns the one that covers the least obstacle area; on a tie the earlier
// one stays. With a 1000 by 800 parent, a 400 by 300 frame, slot 2 and scale 1, the margin is 16,
// aX is 584, aY is 484 and c is 60, so the first candidate is (120, 130).
juce::Point<int> FxMixerPanel::dockPosition (int PW, int PH, const std::vector<juce::Rectangle<int>>& obstacles, int w,
                                             int h, int slot, float s)
{
    const int m = (int) (16.0f * s);
    // The rightmost and lowest positions that keep the margin, held at 0 when the frame is larger
    // than the parent.
    const int aX = std::max (0, PW - m - w), aY = std::max (0, PH - m - h);
    // Cascades the first candidate by slot, so that frames opened one after the other don't hide
    // each other's headers.
    const int c = slot * (int) (30.0f * s);
    const juce::Point<int> candidates[] = {
        {std::min (c + (int) (60.0f * s), aX), std::min (aY, c + (int) (70.0f * s))},
        {m, m},
        {aX, m},
        {m, aY},
        {aX, aY},
        {std::max (m, PW / 2 - w / 2), m},
        {m, std::max (m, PH / 2 - h / 2)},
        {aX, std::max (m, PH / 2 - h / 2)},
    };
    // Sums the overlaps obstacle by obstacle, so an area where two obstacles lie on each other
    // counts twice. The sum is 64-bit because each product of two ints is widened first.
    const auto score = [&] (juce::Point<int> p)
    {
        const juce::Rectangle<int> r (p.x, p.y, w, h);
        juce::int64 total = 0;
        for (const auto& o : obstacles)
        {
            const auto i = o.getIntersection (r);
            if (i.getWidth() > 0 && i.getHeight() > 0)
                total += (juce::int64) i.getWidth() * i.getHeight();
        }
        return total;
    };
    auto best = candidates[0];
    auto bestScore = score (best);
    // A score of 0 can't be beaten, so the search ends at the first place that covers nothing.
    for (size_t i = 1; i < std::size (candidates) && bestScore > 0; ++i)
        if (const auto sc = score (candidates[i]); sc < bestScore)
        {
            best = candidates[i];
            bestScore = sc;
        }
    return best;
}

// Takes over the editor, whether newly made or coming back from a floating window. If it can't be
// docked it is retired, not destroyed on the spot.
void FxMixerPanel::dockSlotEditor (int slot, std::unique_ptr<juce::Component> editor)
{
    auto* host = frameHost.getComponent();
    // The frame host may be gone or hidden; the panel's own parent then takes the frame.
    auto* parent = host != nullptr && host->isVisible() ? host : getParentComponent();
    if (parent == nullptr || editor == nullptr || !slotOccupied (slot))
        return quillotone::RetiredEditors::retire (std::move (editor));
    const auto k = (size_t) slot;
    auto title = processor.getFxChain().getSlot (slot).name;
    auto frame = std::make_unique<FxEditorFrame> (std::move (title), std::move (editor));
    // The raw pointer stays valid in the callbacks because the frame itself holds them.
    auto* f = frame.get();
    // The callbacks ask which slot holds the frame when they run: a reorder moves it.
    f->onCloseClicked = [this, f] { postCloseDockedEditor (slotOfFrame (f)); };
    f->onFloatClicked = [this, f] { postFloatSlotEditor (slotOfFrame (f)); };
    f->isMidiOn = [this, f] { return isSlotMidiOn (slotOfFrame (f)); };
    f->setMidiOn = [this, f] (bool on) { setSlotMidiOn (slotOfFrame (f), on); };

    const float s = currentUiScaleFactor();
    // Obstacles are collected before the frame becomes a child of the parent, or it could count
    // itself.
    const auto at = dockPosition (parent->getWidth(), parent->getHeight(), dockObstacles (*parent), f->getWidth(),
                                  f->getHeight(), slot, s);
    f->setTopLeftPosition (at);
    f->setVisible (true);
    parent->addAndMakeVisible (f);
    f->toFront (true);
    // The parent only shows the frame; this entry owns it. Until it is set, slotOfFrame (f) gives
    // -1.
    slotFrames[k] = std::move (frame);
}

//==================================================================================================
void FxMixerPanel::postCloseDockedEditor (int slot)
{
    postToPanel (this, [slot] (FxMixerPanel& p) { p.closeDockedEditor (slot); });
}

void FxMixerPanel::postFloatSlotEditor (int slot)
{
    postToPanel (this, [slot] (FxMixerPanel& p) { p.floatSlotEditor (slot); });
}

void FxMixerPanel::postRedockSlotEditor (int slot)
{
    postToPanel (this, [slot] (FxMixerPanel& p) { p.redockSlotEditor (slot); });
}

void FxMixerPanel::postCloseGeneratorWindow()
{
    postToPanel (this, [] (FxMixerPanel& p) { p.closeGeneratorWindow(); });
}

void FxMixerPanel::closeDockedEditor (int slot)
{
    // Also catches the -1 that slotOfFrame gives for a frame no longer in a slot.
    if (slot < 0 || slot >= slots)
        return;
    // The entry is cleared before the frame (and with it the editor) goes.
    auto frame = std::move (slotFrames[(size_t) slot]);
    // The frame's destructor takes it off its parent's screen area and retires the editor.
    frame = nullptr;
}

// Moves the live editor from its frame to a new window instead of making another, so the plug-in's
// interface keeps its state.
void FxMixerPanel::floatSlotEditor (int slot)
{
    if (slot < 0 || slot >= slots || slotFrames[(size_t) slot] == nullptr || !slotOccupied (slot))
        return;
    const auto k = (size_t) slot;
    // Must come before the frame is dropped: the frame's destructor retires an editor it still
    // holds.
    auto editor = slotFrames[k]->takeEditor();
    slotFrames[k] = nullptr;
    if (editor == nullptr)
        return;

    const float s = currentUiScaleFactor();
    auto host = std::make_unique<FxFloatHost>();
    auto* h = host.get();
    auto* e = editor.get();
    auto window = std::make_unique<FxEditorWindow> (processor.getFxChain().getSlot (slot).name, std::move (editor),
                                                    std::move (host));
    auto* w = window.get();
    // Clearing the entry deletes the window at once. That works from its close button because
    // closeButtonPressed runs a copy of this callback.
    w->onClose = [this, w]
    {
        if (const int at = slotOfWindow (w); at >= 0)
            slotWindows[(size_t) at] = nullptr;
    };
    // Posted, since re-docking deletes the window and with it the host whose mouseUp is making
    // this call.
    h->onRedock = [this, w] { postRedockSlotEditor (slotOfWindow (w)); };
    h->onPinChanged = [w, h] (bool pinned)
    {
        // The stacking change makes a new native window on this platform, and an editor's embedded
        // window left inside would stay blank: it is taken out around the change and put back.
        auto* content = h->getContent();
        if (content != nullptr)
            h->removeChildComponent (content);
        w->setAlwaysOnTop (pinned);
        if (content != nullptr)
            h->setContent (content);
    };
    h->isMidiOn = [this, w] { return isSlotMidiOn (slotOfWindow (w)); };
    h->setMidiOn = [this, w] (bool on) { setSlotMidiOn (slotOfWindow (w), on); };
    // The host is at least 220 scaled pixels wide to give the pills room. At scale 1 an editor 180
    // wide gets a host of 220 and is centred at x = 20.
    h->setSize (std::max ((int) (220.0f * s), e->getWidth()), e->getHeight() + FxFloatHost::headerHeight (s));
    e->setVisible (true);
    h->setContent (e);

    // Both may make a new native window on this platform: done before the editor's native window
    // is embedded in it.
    w->setResizable (false, false);
    w->setAlwaysOnTop (true);
    // The window's base class doesn't delete this content; the window's own host member does.
    w->setContentNonOwned (h, true);
    w->centreWithSize (h->getWidth(), h->getHeight());
    w->setVisible (true);
    w->toFront (true);
    slotWindows[k] = std::move (window);
}

// The way back from floatSlotEditor. The editor is taken out first because the window's destructor
// would retire it, and the window is gone before the new frame appears.
void FxMixerPanel::redockSlotEditor (int slot)
{
    if (slot < 0 || slot >= slots || slotWindows[(size_t) slot] == nullptr)
        return;
    const auto k = (size_t) slot;
    auto editor = slotWindows[k]->takeEditor();
    slotWindows[k] = nullptr;
    if (slotOccupied (slot))
        dockSlotEditor (slot, std::move (editor));
    else
        quillotone::RetiredEditors::retire (std::move (editor));
}

// The null test matters: an empty slot's entry is null as well, so a null argument would otherwise
// match the first empty slot. -1 means not found.
int FxMixerPanel::slotOfFrame (const juce::Component* frame) const noexcept
{
    for (int i = 0; i < slots; ++i)
        if (frame != nullptr && slotFrames[(size_t) i].get() == frame)
            return i;
    return -1;
}

int FxMixerPanel::slotOfWindow (const juce::Component* window) const noexcept
{
    for (int i = 0; i < slots; ++i)
        if (window != nullptr && slotWindows[(size_t) i].get() == window)
            return i;
    return -1;
}

// An empty slot reads as off.
bool FxMixerPanel::isSlotMidiOn (int slot) const
{
    return slotOccupied (slot) && processor.getFxChain().getSlot (slot).recvMidi.load();
}

void FxMixerPanel::setSlotMidiOn (int slot, bool on)
{
    if (slotOccupied (slot))
        processor.getFxChain().getSlot (slot).recvMidi.exchange (on);
}

//==================================================================================================
std::unique_ptr<FxMixerPanel::GenFloatWindow> FxMixerPanel::makeGeneratorWindow (const juce::String& name)
{
    // The bytes are an em dash in UTF-8, hence fromUTF8: a plain char literal is taken as ASCII by
    // juce::String. The space after them also ends the last hex escape.
    auto window = std::make_unique<GenFloatWindow> (name + juce::String::fromUTF8 (" \xe2\x80\x94 MIDI GEN"));
    window->onClose = [this] { postCloseGeneratorWindow(); };
    return window;
}

void FxMixerPanel::closeGeneratorWindow()
{
    // Moving the pointer out first leaves generatorWindow null while the window is being
    // destroyed.
    auto window = std::move (generatorWindow);
    window = nullptr;
}

void FxMixerPanel::openGeneratorEditor()
{
    auto& gen = processor.getMidiGenerator();
    if (gen.generator == nullptr)
        return;
    // Only one generator window exists at a time; an open one is shown again and raised without
    // taking the focus.
    if (generatorWindow != nullptr)
    {
        generatorWindow->setVisible (true);
        generatorWindow->toFront (false);
        return;
    }
    auto editor = createEditorAndMakeActive (*gen.generator);
    if (editor == nullptr)
        return;
    generatorWindow = makeGeneratorWindow (gen.name);
    // Read before release() empties the pointer. An editor of 180 by 300 gives 220 by 300.
    const int w = std::max (editor->getWidth(), 220), h = std::max (editor->getHeight(), 120);
    generatorWindow->setContentOwned (editor.release(), true);
    generatorWindow->centreWithSize (w, h);
    generatorWindow->setVisible (true);
    generatorWindow->toFront (false);
}
