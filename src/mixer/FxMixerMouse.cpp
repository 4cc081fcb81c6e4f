// The mixer panel's pointer: hover codes, the press over the panel's rectangles, the drags that
// write the chain's gains and mix (one atomic exchange per change), the reordering by drag and
// by wheel, the release and double-click resets.
#include "mixer/FxMixerPanel.h"

#include "processor/QuillotoneAudioProcessor.h"

#include <cmath>

namespace
{
    // A zero or negative gain has no logarithm, so it takes the floor directly, and anything
    // quieter than the floor is raised to it. With a floor of -24, a gain of 0.5 gives about -6.0
    // dB, while 0.01 (-40 dB) gives -24.
    float dbOf (float gain, float floorDb) { return gain > 0.0f ? std::max (20.0f * std::log10 (gain), floorDb) : floorDb; }
    // The inverse of dbOf. The drags here pass -24 to 6 dB, which yields gains of about 0.063 to
    // 1.995.
    float gainOf (float db) { return db <= -100.0f ? 0.0f : std::pow (10.0f, db / 20.0f); }
} // namespace

void FxMixerPanel::mouseMove (const juce::MouseEvent& e)
{
    layoutAreas();
    const auto at = e.position;
    const float s = areas.scale;
    int code = hoverNothing, slot = -1;
    // The tests run from the most specific area to the strips, and the first hit wins: a point
    // both in the close box and in the title band counts as close.
    if (areas.close.contains (at))
        code = hoverClose;
    else if (at.y < 30.0f * s)
        code = hoverTitle;
    else if (areas.midiGenRow.contains (at) || areas.source.contains (at))
        code = hoverSource;
    else if (areas.fader.contains (at))
        code = hoverMaster;
    else
        for (int i = 0; i < slots; ++i)
            if (areas.strip[(size_t) i].contains (at))
            {
                code = hoverStrip;
                slot = i;
                break;
            }
    // Moves within the same target end here, so the panel repaints only when the hover target
    // changes.
    if (code == hoverCode && slot == hoverSlot)
        return;
    hoverCode = code;
    hoverSlot = slot;
    // The comparison relies on the numeric order of the hover codes: the place a new code gets
    // among them decides its cursor.
    setMouseCursor (code >= hoverClose ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaintAll();
}

void FxMixerPanel::mouseExit (const juce::MouseEvent&)
{
    if (hoverCode == hoverNothing)
        return;
    hoverCode = hoverNothing;
    hoverSlot = -1;
    repaintAll();
}

void FxMixerPanel::mouseDown (const juce::MouseEvent& e)
{
    layoutAreas();
    // Starting from idle means that a press which returns early leaves nothing for mouseDrag and
    // mouseUp to act on.
    dragMode = dragIdle;
    clickSlot = -1;
    const auto at = e.position;
    const float s = areas.scale;
    auto& chain = processor.getFxChain();
    auto& gen = processor.getMidiGenerator();

    if (areas.close.contains (at))
    {
        if (onClosed)
            onClosed();
        return;
    }
    if (at.y < 30.0f * s)
    {
        dragMode = dragMove;
        // The anchor is in the panel's own coordinates, which mouseDrag needs to work out how far
        // the panel must follow.
        dragAnchor = e.getPosition();
        return;
    }
    // Both buttons count only while a generator is loaded, and they are tested before the row,
    // whose own click would open the editor instead.
    if (gen.generator != nullptr)
    {
        if (areas.generatorRemove.contains (at))
        {
            // The window is let go before the generator is cleared, so it does not outlast what it
            // shows.
            generatorWindow = nullptr;
            gen.clear();
            repaintAll();
            return;
        }
        if (areas.bypassButton.contains (at))
        {
            gen.bypassed.exchange (!gen.bypassed.load());
            repaintAll();
            return;
        }
    }
    if (areas.midiGenRow.contains (at))
    {
        if (gen.generator == nullptr)
            showGeneratorPicker();
        else
            openGeneratorEditor();
        return;
    }
    // The knob takes presses up to 3 scaled pixels outside its edge. It is tested before the
    // source area, so it wins where that margin overlaps it.
    if (areas.generatorKnob.expanded (3.0f * s).contains (at))
    {
        dragMode = dragGeneratorGain;
        dragStartY = at.y;
        // The floor equals the drag's lower limit, so a silent generator starts at -24 dB and
        // responds to the first upward movement.
        dragStartDb = dbOf (chain.generatorGain.load(), -24.0f);
        return;
    }
    if (areas.source.contains (at))
    {
        if (onShowSynth)
            onShowSynth();
        return;
    }
    int strip = -1;
    for (int i = 0; i < slots && strip < 0; ++i)
        if (areas.strip[(size_t) i].contains (at))
            strip = i;
    if (strip < 0)
    {
        if (areas.fader.contains (at))
        {
            // The press changes no gain; it only records where the relative drag starts.
            dragMode = dragMaster;
            dragStartX = at.x;
            dragStartDb = dbOf (chain.masterGain.load(), -60.0f);
        }
        else if (areas.meter.contains (at))
        {
            // A press on the meter clears the held peaks and the clip light.
            peakHold = {};
            clipLatched = false;
            repaintAll();
        }
        return;
    }
    const auto k = (size_t) strip;
    if (e.mods.isPopupMenu())
    {
        if (!slotOccupied (strip))
            return;
        if (areas.mixKnob[k].expanded (3.0f * s).contains (at))
            showMixMenu (strip);
        else
            showSlotMenu (strip);
        return;
    }
    if (!slotOccupied (strip))
    {
        showFxPicker (strip);
        return;
    }
    auto& slot = chain.getSlot (strip);
    // The order decides what a press does: the remove cross, the mix knob, the gain bar, then the
    // strip's body from 18 scaled pixels on. What remains is the left edge with the status dot,
    // which toggles the bypass.
    if (areas.remove[k].contains (at))
    {
        chain.clearSlot (strip);
        // The latency is updated after the slot is cleared, so that it is worked out from the
        // changed chain.
        processor.updateFxChainLatency();
        repaintAll();
    }
    else if (areas.mixKnob[k].expanded (3.0f * s).contains (at))
    {
        dragMode = dragMix;
        dragSlot = strip;
        dragStartY = at.y;
        dragStartMix = slot.mix.load();
    }
    else if (areas.gainBar[k].expanded (0.0f, 3.0f * s).contains (at))
    {
        dragMode = dragGain;
        dragSlot = strip;
        // Unlike the knobs and the master fader, the gain jumps to the pointer at the press.
        setGainFromX (at.x);
    }
    else if (at.x >= areas.strip[k].getX() + 18.0f * s)
    {
        dragMode = dragStrip;
        dragSlot = strip;
        dragStartY = at.y;
        const float mixX = areas.mixKnob[k].getX();
        // The grip spans 28 to 4 scaled pixels left of the mix knob, around the three painted
        // bars. A press there can only reorder; elsewhere on the body, a release without much
        // movement opens the editor.
        const bool onGrip = at.x >= mixX - 28.0f * s && at.x < mixX - 4.0f * s;
        clickSlot = onGrip ? -1 : strip;
    }
    else
    {
        slot.bypass.exchange (!slot.bypass.load());
        processor.updateFxChainLatency();
        repaintAll();
    }
}

void FxMixerPanel::setGainFromX (float x)
{
    if (!slotOccupied (dragSlot))
        return;
    const auto bar = areas.gainBar[(size_t) dragSlot];
    // The scale is inset by one pixel at each end. For a bar 100 wide at x = 10, a pointer at 60
    // gives t = 49 / 98 = 0.5, so -9 dB and a gain of about 0.355.
    const float t = juce::jlimit (0.0f, 1.0f, (x - bar.getX() - 1.0f) / (bar.getWidth() - 2.0f));
    processor.getFxChain().getSlot (dragSlot).gain.exchange (gainOf (30.0f * t - 24.0f));
    repaintAll();
}

void FxMixerPanel::mouseDrag (const juce::MouseEvent& e)
{
    const auto at = e.position;
    const float s = areas.scale;
    const bool fine = e.mods.isShiftDown();
    auto& chain = processor.getFxChain();
    switch (dragMode)
    {
        case dragGeneratorGain:
        {
            // Moving up raises the gain, and dividing by the scale keeps the feel equal at any
            // panel size. At scale 1, 20 pixels up add 5 dB, or 1.2 dB with Shift.
            const float db = juce::jlimit (-24.0f, 6.0f, dragStartDb + (dragStartY - at.y) * (fine ? 0.06f : 0.25f) / s);
            chain.generatorGain.exchange (gainOf (db));
            repaintAll();
            break;
        }
        case dragMove:
        {
            auto* parent = getParentComponent();
            if (parent == nullptr)
                break;
            const auto pointer = e.getPosition();
            // The anchor is never updated, because moving the panel brings the pointer back to it
            // in panel coordinates. The inner maximum keeps the range valid when the panel is
            // wider than its parent.
            const int x = juce::jlimit (0, std::max (0, parent->getWidth() - getWidth()), getX() + pointer.x - dragAnchor.x);
            // A panel taller than its parent may slide down until just its title band shows: with
            // a parent of 400 and a panel of 600 at scale 1, maxY is 370. Otherwise the whole
            // height stays inside.
            const int maxY = getHeight() > parent->getHeight() ? std::max (0, parent->getHeight() - (int) (30.0f * s))
                                                               : parent->getHeight() - getHeight();
            const int y = juce::jlimit (0, maxY, getY() + pointer.y - dragAnchor.y);
            setTopLeftPosition (x, y);
            if (onMoved)
                onMoved (getPosition());
            break;
        }
        case dragMaster:
        {
            const float db = juce::jlimit (-24.0f, 6.0f, dragStartDb + (at.x - dragStartX) * (fine ? 0.03f : 0.12f) / s);
            chain.masterGain.exchange (gainOf (db));
            repaintAll();
            break;
        }
        case dragMix:
            if (slotOccupied (dragSlot))
            {
                // The full mix range takes 130 scaled pixels, so 65 pixels up at scale 1 add 0.5.
                chain.getSlot (dragSlot).mix.exchange (juce::jlimit (0.0f, 1.0f, dragStartMix + (dragStartY - at.y) / (130.0f * s)));
                repaintAll();
            }
            break;
        case dragGain: setGainFromX (at.x); break;
        case dragStrip:
            // Once the pointer has strayed this far, the click is cancelled for good: moving back
            // does not restore it, as clickSlot is set only at the press.
            if (std::abs (at.y - dragStartY) > 10.0f * s)
                clickSlot = -1;
            for (int j = 0; j < slots; ++j)
                if (j != dragSlot && slotOccupied (j) && areas.strip[(size_t) j].contains (at))
                {
                    exchangeSlots (dragSlot, j);
                    // The drag follows its plug-in to the new slot. The pointer is now over
                    // dragSlot itself, so the two do not swap back until it reaches another
                    // occupied strip.
                    dragSlot = j;
                    repaintAll();
                    break;
                }
            break;
        default: break;
    }
}

void FxMixerPanel::mouseUp (const juce::MouseEvent&)
{
    // This must run before the state is reset below, which forgets the slot to open.
    if (dragMode == dragStrip && clickSlot >= 0)
        openSlotEditor (clickSlot);
    if (dragMode == dragMove && onMoveEnded)
        onMoveEnded (getPosition());
    dragMode = dragIdle;
    dragSlot = -1;
    clickSlot = -1;
    repaintAll();
}

void FxMixerPanel::mouseDoubleClick (const juce::MouseEvent& e)
{
    layoutAreas();
    const auto at = e.position;
    const float s = areas.scale;
    auto& chain = processor.getFxChain();
    if (areas.fader.contains (at))
    {
        chain.masterGain.exchange (1.0f);
        repaintAll();
        return;
    }
    if (areas.generatorKnob.expanded (3.0f * s).contains (at))
    {
        chain.generatorGain.exchange (1.0f);
        repaintAll();
        return;
    }
    for (int i = 0; i < slots; ++i)
    {
        if (!slotOccupied (i))
            continue;
        const auto k = (size_t) i;
        if (areas.mixKnob[k].expanded (3.0f * s).contains (at))
        {
            chain.getSlot (i).mix.exchange (1.0f);
            repaintAll();
            return;
        }
        if (areas.gainBar[k].expanded (0.0f, 3.0f * s).contains (at))
        {
            // The ordinary press has already set the gain from the pointer's position; this
            // replaces it with unity.
            chain.getSlot (i).gain.exchange (1.0f);
            repaintAll();
            return;
        }
    }
}

void FxMixerPanel::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // A drag holds a slot index, which a reordering by wheel would make point at another plug-in.
    if (dragMode != dragIdle)
        return;
    layoutAreas();
    const auto now = clock();
    // Within 600 ms the same plug-in keeps moving, even when its strip moved from under the pointer.
    int slot = wheelSlot;
    // slotOccupied is asked about -1 here and about one past either end of the chain below, so it
    // has to answer false for indexes out of range.
    if (!(slotOccupied (wheelSlot) && now - wheelTime <= 600))
    {
        slot = -1;
        for (int i = 0; i < slots && slot < 0; ++i)
            if (areas.strip[(size_t) i].contains (e.position))
                slot = i;
        wheelSum = 0.0f;
        if (slot < 0)
        {
            wheelSlot = -1;
            return;
        }
    }
    if (!slotOccupied (slot))
    {
        wheelSlot = -1;
        wheelSum = 0.0f;
        return;
    }
    wheelTime = now;
    wheelSlot = slot;
    // Small deltas add up until they are worth one step: three of 0.4 reach 1.2, which moves the
    // plug-in one slot up and drops the remainder. A new target starts from zero.
    wheelSum += wheel.deltaY;
    int target;
    if (wheelSum >= 0.9f)
        target = slot - 1;
    else if (wheelSum <= -0.9f)
        target = slot + 1;
    else
        return;
    wheelSum = 0.0f;
    if (slotOccupied (target))
    {
        exchangeSlots (slot, target);
        // The wheel and the hover both follow the plug-in, so further turns keep moving it and its
        // strip stays lit.
        wheelSlot = target;
        hoverCode = hoverStrip;
        hoverSlot = target;
        repaintAll();
    }
}
