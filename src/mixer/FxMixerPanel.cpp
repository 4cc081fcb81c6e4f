// The mixer panel's life: the chain callbacks it installs and empties, the strip rows, the
// rectangles every paint and press share, the learn row and the 33 ms tick.
#include "mixer/FxMixerPanel.h"

#include "mixer/FxEditorFrame.h"
#include "mixer/FxFloatWindow.h"

#include "processor/QuillotoneAudioProcessor.h"
#include "ui/StyleFonts.h"
#include "ui/UiScale.h"

#include <cmath>

//==================================================================================================
FxMixerPanel::FxMixerPanel (QuillotoneAudioProcessor& p) : processor (p)
{
    // The callbacks hold a raw pointer to this panel, so whatever is installed here has to be
    // emptied again in the destructor.
    installChainCallbacks();
    startTimer (timerMs);
}

FxMixerPanel::~FxMixerPanel()
{
    // The tick goes first, then the callbacks that capture this. After that nothing in the chain
    // or the generator can call into the panel while its windows are being deleted.
    stopTimer();
    auto& chain = processor.getFxChain();
    chain.onSlotChanging = nullptr;
    chain.onSlotMissing = nullptr;
    processor.getMidiGenerator().onPluginChanging = nullptr;
    closeAllEditors();
    fileChooser = nullptr;
}

void FxMixerPanel::closeAllEditors()
{
    generatorWindow = nullptr;
    for (auto& w : slotWindows)
        w = nullptr;
    for (auto& f : slotFrames)
        f = nullptr;
}

void FxMixerPanel::installChainCallbacks()
{
    auto& chain = processor.getFxChain();
    // The chain asks before a slot's plug-in goes, so no editor outlives its plug-in.
    chain.onSlotChanging = [this] (int slot) { deleteSlotEditors (slot); };
    // The chain's state reader may call this in the middle of a restore: only post.
    chain.onSlotMissing = [this] (int slot, const juce::String& name)
    {
        // The message may run after the panel is gone, so it carries a SafePointer that turns null
        // instead of this. The name is captured by value because the reference may not outlive the
        // callback.
        juce::Component::SafePointer<FxMixerPanel> safe (this);
        juce::MessageManager::callAsync ([safe, slot, name]
                                         {
                                             if (safe != nullptr)
                                                 safe->reportMissingSlot (slot, name);
                                         });
    };
    processor.getMidiGenerator().onPluginChanging = [this] { generatorWindow = nullptr; };
}

void FxMixerPanel::deleteSlotEditors (int slot)
{
    if (slot < 0 || slot >= slots)
        return;
    // A slot's editor may be floating or docked, so both owners are emptied; resetting an empty
    // one does nothing.
    slotWindows[(size_t) slot] = nullptr;
    slotFrames[(size_t) slot] = nullptr;
}

void FxMixerPanel::adoptSlotWindow (int slot, std::unique_ptr<FxEditorWindow> window)
{
    // The panel takes ownership here and a window already held for the slot is deleted. With a
    // slot out of range the new window is deleted when the parameter goes out of scope.
    if (slot >= 0 && slot < slots)
        slotWindows[(size_t) slot] = std::move (window);
}

void FxMixerPanel::adoptSlotFrame (int slot, std::unique_ptr<FxEditorFrame> frame)
{
    if (slot >= 0 && slot < slots)
        slotFrames[(size_t) slot] = std::move (frame);
}

void FxMixerPanel::adoptGeneratorWindow (std::unique_ptr<GenFloatWindow> window)
{
    generatorWindow = std::move (window);
}

FxMixerPanel::FxEditorWindow* FxMixerPanel::getSlotWindow (int slot) const noexcept
{
    return slot >= 0 && slot < slots ? slotWindows[(size_t) slot].get() : nullptr;
}

FxMixerPanel::FxEditorFrame* FxMixerPanel::getSlotFrame (int slot) const noexcept
{
    return slot >= 0 && slot < slots ? slotFrames[(size_t) slot].get() : nullptr;
}

void FxMixerPanel::setStatus (const juce::String& text)
{
    statusText = text;
    // Stamped on every call, so repeating the same text starts its display time again.
    statusTime = clock();
    repaintAll();
}

void FxMixerPanel::reportMissingSlot (int slot, const juce::String& name)
{
    if (slot < 0 || slot >= slots)
        return;
    // Slots count from 0 in the code and from 1 on screen: slot 2 reads "Slot 3".
    setStatus ("Slot " + juce::String (slot + 1) + ": " + (name.isEmpty() ? juce::String ("effect") : name)
               + " not found - kept, will re-save");
}

//==================================================================================================
bool FxMixerPanel::slotOccupied (int slot) const
{
    // A slot whose saved plug-in was missing has an entry but no instance: it counts as empty.
    return slot >= 0 && slot < slots && processor.getFxChain().getSlot (slot).plugin != nullptr;
}

int FxMixerPanel::getStripRowCount() const
{
    if (slotOccupied (3))
        return 4;
    // Gaps below the highest occupied slot keep their rows. With only slot 1 occupied, last is 1
    // and three rows show: empty 0, occupied 1 and empty 2.
    int last = -1;
    for (int i = 0; i < slots; ++i)
        if (slotOccupied (i))
            last = i;
    return last < 0 ? 1 : std::min (4, last + 2);
}

int FxMixerPanel::getPreferredHeight() const
{
    const float s = currentUiScaleFactor();
    // Must stay in step with computeAreas. The meter ends 244 units plus 44 per row below the top,
    // so 277 leaves 33 units under it. At scale 1 one row gives 321 and four rows give 453.
    return (int) ((float) getStripRowCount() * 44.0f * s + 277.0f * s);
}

int FxMixerPanel::getPreferredWidth() const
{
    return (int) (330.0f * currentUiScaleFactor());
}

FxMixerPanel::Areas FxMixerPanel::computeAreas (float W, float s, int rows)
{
    // W is in real pixels while the constants are unscaled units, so only the constants are
    // multiplied by s. Items on the right are measured back from W and keep their margin at any
    // width.
    Areas a;
    a.scale = s;
    a.pad = 12.0f * s;
    a.close = {W - 30.0f * s, 5.0f * s, 20.0f * s, 20.0f * s};
    a.learnLabelTop = 36.0f * s;
    a.learnRow = {12.0f * s, 52.0f * s, W - 24.0f * s, 26.0f * s};
    a.midiGenRow = {12.0f * s, 90.0f * s, W - 24.0f * s, 26.0f * s};
    a.bypassButton = {W - 74.0f * s, 94.0f * s, 34.0f * s, 18.0f * s};
    a.generatorRemove = {W - 34.0f * s, 95.0f * s, 16.0f * s, 16.0f * s};
    a.genRow = {12.0f * s, 122.0f * s, W - 24.0f * s, 30.0f * s};
    a.generatorKnob = {W - 36.0f * s, 128.0f * s, 18.0f * s, 18.0f * s};
    // Shares the left part of genRow and stops short of the knob: at width 330 and scale 1 it ends
    // at 244 and the knob starts at 294. The clamp keeps a very narrow panel from giving a
    // negative width.
    a.source = {12.0f * s, 122.0f * s, std::max (0.0f, W - 98.0f * s), 30.0f * s};
    float y = 172.0f * s;
    for (int i = 0; i < slots; ++i, y += 44.0f * s)
    {
        const auto k = (size_t) i;
        if (i >= rows)
        {
            // Rows not shown get empty rectangles, which contain no point, so a press cannot land
            // on a hidden strip.
            a.strip[k] = a.mixKnob[k] = a.gainBar[k] = a.remove[k] = {};
            continue;
        }
        a.strip[k] = {12.0f * s, y, W - 24.0f * s, 38.0f * s};
        a.mixKnob[k] = {W - 136.0f * s, y + 4.0f * s, 24.0f * s, 24.0f * s};
        a.gainBar[k] = {W - 98.0f * s, y + 12.0f * s, 54.0f * s, 7.0f * s};
        a.remove[k] = {W - 34.0f * s, y + 11.0f * s, 16.0f * s, 16.0f * s};
    }
    // Strips are 38 high on a pitch of 44. With two rows the last one ends at 254 and the master
    // section starts at 264, at scale 1.
    a.masterTop = 176.0f * s + (float) rows * 44.0f * s;
    a.fader = {74.0f * s, a.masterTop + 12.0f * s, W - 86.0f * s, 22.0f * s};
    a.meter = {12.0f * s, a.masterTop + 44.0f * s, W - 24.0f * s, 24.0f * s};
    return a;
}

void FxMixerPanel::layoutAreas()
{
    areas = computeAreas ((float) getWidth(), currentUiScaleFactor(), getStripRowCount());
}

void FxMixerPanel::resized()
{
    // The order matters: layoutLearnRow reads the scale and the row rectangle that layoutAreas has
    // just stored.
    layoutAreas();
    layoutLearnRow();
}

//==================================================================================================
void FxMixerPanel::setControl (int index, juce::Component* control)
{
    if (index < 0 || index >= slots)
        return;
    controls[(size_t) index] = control;
    // addChildComponent leaves the control's visibility as it was. The panel keeps only a
    // SafePointer, so a control deleted elsewhere reads as null.
    if (control != nullptr)
        addChildComponent (control);
}

void FxMixerPanel::clearControls()
{
    // Only forgets the pointers; the controls stay children of the panel until something else
    // removes or reparents them.
    for (auto& c : controls)
        c = nullptr;
}

void FxMixerPanel::releaseLearnControls()
{
    clearControls();
    repaintAll();
}

juce::Component* FxMixerPanel::getControl (int index) const noexcept
{
    return index >= 0 && index < slots ? controls[(size_t) index].getComponent() : nullptr;
}

void FxMixerPanel::layoutLearnRow()
{
    auto* list = getControl (slotListControl);
    // The list stands for the whole row: once it has another parent, none of the controls is moved
    // from here.
    if (list == nullptr || list->getParentComponent() != this)
        return;
    const float s = areas.scale;
    const auto row = areas.learnRow.toNearestInt();
    const int x = row.getX(), y = row.getY(), w = row.getWidth(), h = row.getHeight();
    const int gap = (int) (4.0f * s);
    int remaining = w;

    auto* learn = getControl (learnControl);
    int learnWidth = (int) (86.0f * s);
    {
        // Wide enough that none of its three longest captions is cut.
        juce::Font font = juraSemiBoldFont (12.0f);
        // Measured with the font the button's look and feel will draw with; the font above serves
        // only when there is no such button.
        if (auto* lf = dynamic_cast<juce::TextButton*> (learn))
            font = lf->getLookAndFeel().getTextButtonFont (*lf, std::max (1, h));
        for (const char* caption : {"Move a knob  12s", "Load a synth first", "No knob move seen"})
            learnWidth = std::max (learnWidth, font.getStringWidth (caption) + (int) (22.0f * s));
        // At most half the row, so long captions in a wide font cannot squeeze out the list.
        learnWidth = std::min (learnWidth, w / 2);
    }

    int left = x;
    // Help is taken from the left, learn and clear from the right, and the list gets the rest. At
    // scale 1 the row is 306 by 26 from x 12. With a learn width of 120, help is at 12, the list
    // at 42 with width 122, clear at 168 and learn at 198. The min calls keep widths from going
    // negative.
    if (auto* help = getControl (helpControl))
    {
        const int hw = std::min (remaining, h);
        help->setBounds (left, y, hw, h);
        left += hw;
        remaining -= hw;
    }
    const int afterHelp = std::min (remaining, gap);
    left += afterHelp;
    remaining -= afterHelp;
    if (learn != nullptr)
    {
        const int lw = std::min (remaining, learnWidth);
        learn->setBounds (left + remaining - lw, y, lw, h);
        remaining -= lw;
    }
    remaining -= std::min (remaining, gap);
    if (auto* clear = getControl (clearControl))
    {
        const int cw = std::min (remaining, h);
        clear->setBounds (left + remaining - cw, y, cw, h);
        remaining -= cw;
    }
    list->setBounds (left, y, remaining - std::min (remaining, gap), h);
}

//==================================================================================================
void FxMixerPanel::repaintArea (juce::Rectangle<int> area)
{
    ++repaintCount;
    repaint (area);
}

bool FxMixerPanel::meterShowing() const
{
    if (!isVisible())
        return false;
    if (getParentComponent() != nullptr)
        return isShowing();
    // Without a parent isShowing would be false when there is no peer; here a panel with no window
    // at all still counts as showing.
    auto* peer = getPeer();
    return peer == nullptr || !peer->isMinimised();
}

void FxMixerPanel::tick()
{
    auto& chain = processor.getFxChain();
    const float s = currentUiScaleFactor();

    // 1. The Learn glow animates.
    if (pulse && pulse() >= 0.0f)
        repaintArea (areas.learnRow.toNearestInt().expanded ((int) (8.0f * s)));

    // 2. Size and position follow the chain's rows.
    const int revision = chain.version.load();
    const int wantW = getPreferredWidth(), wantH = getPreferredHeight();
    // The size is compared as well as the version, so a new UI scale is followed even when the
    // chain has not changed. A new row count changes the height, and the resize then rebuilds the
    // areas.
    if (revision != sizeRevision || getWidth() != wantW || getHeight() != wantH)
    {
        sizeRevision = revision;
        setSize (wantW, wantH);
        if (auto* parent = getParentComponent())
        {
            // The inner max keeps the upper limit from falling below 0: a panel larger than its
            // parent is put at 0.
            const int x = juce::jlimit (0, std::max (0, parent->getWidth() - getWidth()), getX());
            const int y = juce::jlimit (0, std::max (0, parent->getHeight() - getHeight()), getY());
            if (x != getX() || y != getY())
                setTopLeftPosition (x, y);
        }
    }

    // 3. The meter: fast attack, slow release, decaying holds, a latched clip.
    auto& display = processor.getBlockDisplay();
    const float peaks[2] = {display.peakLeft(), display.peakRight()};
    bool active = false;
    for (size_t c = 0; c < 2; ++c)
    {
        const float p = peaks[c];
        // In silence a level of 1.0 falls to 0.86, then 0.74, and is under 0.001 after 46 ticks,
        // about 1.5 seconds. The hold loses half a percent per tick and takes about 45 seconds to
        // get there.
        meterLevel[c] = p > meterLevel[c] ? p : 0.14f * p + 0.86f * meterLevel[c];
        peakHold[c] = p > peakHold[c] ? p : peakHold[c] * 0.995f;
        if (p >= 0.999f)
            clipLatched = true;
        active = active || meterLevel[c] > 0.001f || peakHold[c] > 0.001f;
    }
    // meterWasActive gives one more repaint after the meter comes to rest, so its last remnant is
    // erased. While hidden the flags stay untouched, and the pending change is painted once the
    // panel shows again.
    if (meterShowing() && (active || meterWasActive || clipLatched != clipWasShown))
    {
        repaintArea (areas.meter.toNearestInt().expanded (2, 14));
        clipWasShown = clipLatched;
        meterWasActive = active;
    }

    // 4. A changed chain repaints everything once.
    if (revision != paintRevision)
    {
        // Kept apart from sizeRevision, which the size step above has already brought up to date
        // in this same tick.
        paintRevision = revision;
        repaintAll();
    }
}

float FxMixerPanel::meterPosition (float level) noexcept
{
    // Zero never reaches log10. A level of 1.0 is 0 dB and lands at 60/66, about 0.91; a level of
    // 2.0 is just over 6 dB and is clamped to 1.
    const float db = level > 0.0f ? std::max (20.0f * std::log10 (level), -60.0f) : -60.0f;
    return juce::jlimit (0.0f, 1.0f, (db + 60.0f) / 66.0f);
}

float FxMixerPanel::faderPosition (float gain, float floorDb) noexcept
{
    // Unity gain lands at 24/30, which is 0.8, and a gain of 0.5 near 0.6. A floorDb below -24
    // still ends at 0 through the clamp.
    const float db = gain > 0.0f ? std::max (20.0f * std::log10 (gain), floorDb) : floorDb;
    return juce::jlimit (0.0f, 1.0f, (db + 24.0f) / 30.0f);
}
