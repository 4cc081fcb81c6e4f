/*
 * Paints the settings card and records a clickable zone for each control as it goes, so layout and
 * hit testing come from the same pass. A mouse press looks up the first zone under the pointer and
 * hands it to click, which changes the dialog's own state, raises a callback or both, and then
 * asks for a repaint. Edits on the output page collect in values until Apply is pressed, while the
 * other pages report each change at once. A timer keeps the shown port and host state fresh by
 * repainting after the owner has been asked to refresh it.
 */
#include "dialogs/RoutingDialog.h"

namespace
{
    const juce::Colour cardColour (0xFF111827u), lineColour (0xFF374151u), textColour (0xFFE5E7EBu),
        dimText (0xFF9CA3AFu), accent (0xFF38BDF8u), warnColour (0xFFF59E0Bu), failColour (0xFFEF4444u);
    constexpr float rowH = 30.0f;
    // The order is fixed by use: pageNames is indexed by the Page values and modeNames by
    // midiOutputMode, so reordering either one would mislabel its buttons.
    const char* const pageNames[] = {"Output Mode", "MIDI Ports", "Host"};
    const char* const modeNames[] = {"MPE", "Pitch Wheel", "Multi-Channel"};

    void drawButton (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text, bool lit)
    {
        g.setColour (lit ? accent.withAlpha (0.25f) : juce::Colour (0xFF1F2937u));
        g.fillRoundedRectangle (r, 4.0f);
        g.setColour (lit ? accent : lineColour);
        g.drawRoundedRectangle (r.reduced (0.5f), 4.0f, 1.0f);
        g.setColour (lit ? accent : textColour);
        g.drawText (text, r, juce::Justification::centred, true);
    }

    // Leaves the graphics colour changed to the line or accent colour, so callers set their text
    // colour again after it.
    void drawTick (juce::Graphics& g, juce::Rectangle<float> box, bool on)
    {
        g.setColour (lineColour);
        g.drawRoundedRectangle (box.reduced (0.5f), 3.0f, 1.0f);
        if (on)
        {
            g.setColour (accent);
            g.fillRoundedRectangle (box.reduced (4.0f), 2.0f);
        }
    }
} // namespace

RoutingDialog::RoutingDialog()
{
    setWantsKeyboardFocus (true);
    // Runs for the dialog's whole life, whichever page is open.
    startTimer (100);
}

// Stopped here, while the members that the callback uses still exist; the Timer base is destroyed
// only after them.
RoutingDialog::~RoutingDialog() { stopTimer(); }

void RoutingDialog::timerCallback()
{
    // The owner refreshes the lists first, so the repaint below shows the new state. The repaint
    // is needed even when no port changed, since the new-port highlight, the activity dots and the
    // host's elapsed time all depend on the clock.
    if (onRefreshPorts)
        onRefreshPorts();
    repaint();
}

// Clamps to the three pages and does not raise onPageChanged, so the owner can restore a page
// without hearing its own change back. Only a click on a tab reports it.
void RoutingDialog::setPage (int p)
{
    page = juce::jlimit (0, 2, p);
    repaint();
}

juce::Rectangle<float> RoutingDialog::getCardBounds() const
{
    // Keeps at least 8 pixels free on each side in a small editor: a width of 500 gives a card of
    // 484 instead of 560.
    return getLocalBounds().toFloat().withSizeKeepingCentre (std::min (560.0f, (float)getWidth() - 16.0f),
                                                              std::min (470.0f, (float)getHeight() - 16.0f));
}

void RoutingDialog::paint (juce::Graphics& g)
{
    // Zones belong to one paint. Without this, controls of the previous page would stay clickable
    // and the list would grow with each repaint.
    zones.clear();
    g.fillAll (juce::Colours::black.withAlpha (0.55f));
    auto card = getCardBounds();
    g.setColour (cardColour);
    g.fillRoundedRectangle (card, 10.0f);
    g.setColour (lineColour);
    g.drawRoundedRectangle (card.reduced (0.5f), 10.0f, 1.0f);

    auto inner = card.reduced (16.0f, 12.0f);
    auto titleRow = inner.removeFromTop (28.0f);
    g.setColour (textColour);
    g.setFont (juce::Font (17.0f, juce::Font::bold));
    g.drawText ("MIDI Settings", titleRow, juce::Justification::centredLeft);
    const auto closeBox = titleRow.removeFromRight (28.0f);
    g.setColour (dimText);
    const auto x = closeBox.reduced (8.0f);
    g.drawLine ({x.getTopLeft(), x.getBottomRight()}, 1.6f);
    g.drawLine ({x.getBottomLeft(), x.getTopRight()}, 1.6f);
    addZone (closeBox, Part::close);

    inner.removeFromTop (8.0f);
    auto tabs = inner.removeFromTop (28.0f);
    g.setFont (juce::Font (13.0f));
    const float tabW = tabs.getWidth() / 3.0f;
    for (int i = 0; i < 3; ++i)
    {
        const auto t = tabs.removeFromLeft (tabW).reduced (2.0f, 0.0f);
        drawButton (g, t, pageNames[i], page == i);
        addZone (t, Part::tab, i);
    }
    inner.removeFromTop (12.0f);
    g.setFont (juce::Font (13.0f));
    if (page == outputPage)
        paintOutputPage (g, inner);
    else if (page == portsPage)
        paintPortsPage (g, inner);
    else
        paintHostPage (g, inner);

    // The height is taken from the zones, so plain text below the last control does not count. On
    // a full 470 card the ports page with no inputs and no failed output ends at 279, and the
    // output page at 458 because Apply sits at the bottom. Switching from the first to the second
    // therefore counts as growth.
    float bottom = card.getY();
    for (const auto& z : zones)
        bottom = std::max (bottom, z.area.getBottom());
    const float height = bottom - card.getY();
    if (height > contentHeight + 1.0f)
    {
        // Stored before the repaint is posted, so the paint that follows finds no growth and does
        // not post another.
        contentHeight = height;
        ++repaintsPosted;
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<RoutingDialog> (this)] {
            if (safe != nullptr)
            {
                ++safe->repaintsDelivered;
                safe->repaint();
            }
        });
    }
    else if (height < contentHeight)
        contentHeight = height;
}

void RoutingDialog::paintOutputPage (juce::Graphics& g, juce::Rectangle<float> area)
{
    auto modes = area.removeFromTop (rowH);
    const float w = modes.getWidth() / 3.0f;
    for (int i = 0; i < 3; ++i)
    {
        const auto m = modes.removeFromLeft (w).reduced (2.0f, 0.0f);
        drawButton (g, m, modeNames[i], values.midiOutputMode == i);
        addZone (m, Part::mode, i);
    }
    area.removeFromTop (10.0f);

    // Both row helpers capture area by reference and cut their strip off its top, so the order of
    // the calls is the order on the card. The field passed here is the case number in stepField.
    auto stepRow = [&] (const juce::String& label, const juce::String& value, int field)
    {
        auto row = area.removeFromTop (rowH);
        area.removeFromTop (4.0f);
        g.setColour (textColour);
        g.drawText (label, row.removeFromLeft (220.0f), juce::Justification::centredLeft);
        const auto down = row.removeFromLeft (rowH).reduced (3.0f);
        const auto shown = row.removeFromLeft (90.0f);
        const auto up = row.removeFromLeft (rowH).reduced (3.0f);
        drawButton (g, down, "-", false);
        drawButton (g, up, "+", false);
        g.setColour (accent);
        g.drawText (value, shown, juce::Justification::centred);
        addZone (down, Part::stepDown, field);
        addZone (up, Part::stepUp, field);
    };
    // The index is the position in the flags array in click, not the row's place on the page; the
    // two must be kept in step.
    auto tickRow = [&] (const juce::String& label, bool on, int index)
    {
        auto row = area.removeFromTop (rowH);
        area.removeFromTop (4.0f);
        const auto box = row.removeFromLeft (rowH).reduced (6.0f);
        drawTick (g, box, on);
        g.setColour (textColour);
        g.drawText (label, row.withTrimmedLeft (6.0f), juce::Justification::centredLeft);
        // The label is clickable too: the zone joins the box with the next 220 pixels of the row.
        addZone (box.getUnion (row.withWidth (220.0f)), Part::toggle, index);
    };

    if (values.midiOutputMode == 1)
        stepRow ("Pitch wheel range", juce::String (values.monoBendRange) + " st", 2);
    else
    {
        stepRow ("Note bend range", juce::String (values.mpePitchBendRange) + " st", 0);
        tickRow ("Master pitch wheel", values.mpeWheelEnabled, 2);
        // The range row exists only while the wheel is ticked, so ticking it moves the rows below
        // down and their zones with them.
        if (values.mpeWheelEnabled)
            stepRow ("Master wheel range", juce::String (values.mpeManagerBendRange) + " st", 1);
    }
    if (values.midiOutputMode == 2 || values.multiChannelOut)
    {
        stepRow ("First channel", juce::String (values.multiChLo), 3);
        stepRow ("Last channel", juce::String (values.multiChHi), 4);
    }
    if (values.midiOutputMode == 0)
        tickRow ("Multi-channel output (one channel a voice)", values.multiChannelOut, 3);
    tickRow ("Send MIDI out", values.midiOutputEnabled, 0);
    tickRow ("Internal audio (own synth)", values.internalAudioEnabled, 1);

    // Cut from the bottom, so the button keeps its place while rows above come and go.
    const auto apply = area.removeFromBottom (rowH).removeFromRight (110.0f);
    drawButton (g, apply, values.changed ? "Apply *" : "Apply", values.changed);
    addZone (apply, Part::apply);
}

void RoutingDialog::paintPortsPage (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (dimText);
    g.drawText ("MIDI inputs", area.removeFromTop (20.0f), juce::Justification::centredLeft);
    const auto now = juce::Time::getMillisecondCounter();
    // Clamped again here because the list may have become shorter since the last scroll. With 9
    // inputs the highest first row is 3, which shows rows 3 to 8.
    const int first = juce::jlimit (0, std::max (0, inputNames.size() - visibleInputRows), firstVisibleInput);
    for (int i = first; i < std::min (inputNames.size(), first + visibleInputRows); ++i)
    {
        auto row = area.removeFromTop (24.0f);
        const auto& name = inputNames[i];
        // The highlight lasts four seconds. Both times are unsigned 32-bit counters, so the
        // difference stays right when the millisecond counter wraps to zero.
        if (i == newPortIndex && now - newPortTimeMs < 4000)
        {
            g.setColour (accent.withAlpha (0.18f));
            g.fillRect (row);
        }
        // State is looked up by name, so two inputs with the same name show the same tick and the
        // same failure.
        drawTick (g, row.removeFromLeft (24.0f).reduced (4.0f), enabledInputs.contains (name));
        // The idle list may be shorter than the list of names, hence the size check. A negative
        // idle time shows no dot, and neither does one of a second or more.
        const bool active = i < (int)channelIdleMs.size() && channelIdleMs[(size_t)i] >= 0 && channelIdleMs[(size_t)i] < 1000;
        g.setColour (failedInputs.contains (name) ? failColour : textColour);
        auto label = name;
        if (failedInputs.contains (name))
            label << "  (could not open)";
        g.drawText (label, row.withTrimmedLeft (6.0f).withTrimmedRight (24.0f), juce::Justification::centredLeft, true);
        if (active)
        {
            g.setColour (accent);
            g.fillEllipse (row.removeFromRight (16.0f).withSizeKeepingCentre (7.0f, 7.0f));
        }
        // Stretches left again over the tick box cut off above. The zone carries the index in the
        // full list, not the visible row, so click can use it directly after scrolling.
        addZone (row.withLeft (row.getX() - 30.0f), Part::input, i);
    }
    if (inputNames.isEmpty())
        g.drawText ("No MIDI inputs found", area.removeFromTop (24.0f), juce::Justification::centredLeft);
    area.removeFromTop (8.0f);
    g.setColour (dimText);
    g.drawText ("MIDI output", area.removeFromTop (20.0f), juce::Justification::centredLeft);
    auto outputs = area.removeFromTop (26.0f);
    const int count = outputNames.size() + 1;
    // "None" comes first as index -1, followed by up to three ports. Two ports make three buttons
    // of a third each; three or more make four buttons of a quarter each.
    const float w = outputs.getWidth() / (float)std::min (count, 4);
    for (int i = -1; i < std::min (outputNames.size(), 3); ++i)
    {
        const auto b = outputs.removeFromLeft (w).reduced (2.0f, 0.0f);
        const bool chosen = i < 0 ? selectedOutput.isEmpty() : outputNames[i] == selectedOutput;
        drawButton (g, b, i < 0 ? juce::String ("None") : outputNames[i], chosen);
        addZone (b, Part::output, i);
    }
    if (outputOpenFailed)
    {
        g.setColour (failColour);
        g.drawText ("The output port could not be opened", area.removeFromTop (20.0f), juce::Justification::centredLeft);
    }
    area.removeFromTop (6.0f);
    auto pass = area.removeFromTop (rowH);
    drawTick (g, pass.removeFromLeft (rowH).reduced (6.0f), passthrough);
    g.setColour (textColour);
    g.drawText ("Passthrough (inputs out through the port)", pass.withTrimmedLeft (6.0f), juce::Justification::centredLeft);
    // The tick box was cut from the row's left, so its width is added back to make it clickable as
    // well.
    addZone (pass.withLeft (pass.getX() - rowH), Part::passthrough);

    auto stepRow = [&] (const juce::String& label, const juce::String& value, int field)
    {
        auto row = area.removeFromTop (rowH);
        g.setColour (textColour);
        g.drawText (label, row.removeFromLeft (220.0f), juce::Justification::centredLeft);
        const auto down = row.removeFromLeft (rowH).reduced (3.0f);
        const auto shown = row.removeFromLeft (90.0f);
        const auto up = row.removeFromLeft (rowH).reduced (3.0f);
        drawButton (g, down, "-", false);
        drawButton (g, up, "+", false);
        g.setColour (accent);
        g.drawText (value, shown, juce::Justification::centred);
        addZone (down, Part::stepDown, field);
        addZone (up, Part::stepUp, field);
    };
    stepRow ("Play offset", juce::String (playOffsetMs) + " ms", 5);
    stepRow ("Output thinning", midiOutRate <= 0 ? juce::String ("off") : juce::String (midiOutRate) + " /s", 6);
    if (echoWarning)
    {
        g.setColour (warnColour);
        g.drawText ("Our own MIDI came back in and was blocked - check for a loop", area.removeFromTop (22.0f),
                    juce::Justification::centredLeft, true);
    }
}

void RoutingDialog::paintHostPage (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (textColour);
    // Returns before any zone is added, so only the close cross and the tabs respond on this page
    // in a standalone program.
    if (!isPlugin)
    {
        g.drawText ("Running as a standalone program: no host MIDI.", area.removeFromTop (rowH), juce::Justification::centredLeft);
        return;
    }
    // A negative time means no host MIDI so far; 1500 ms reads "1.5 s ago".
    const auto since = msSinceHostMidi < 0 ? juce::String ("never") : juce::String (msSinceHostMidi / 1000.0, 1) + " s ago";
    g.drawText ("Last MIDI from the host: " + since, area.removeFromTop (rowH), juce::Justification::centredLeft);
    if (hostSuspendedWarning)
    {
        g.setColour (warnColour);
        g.drawText ("The host has stopped processing this plug-in - events are waiting", area.removeFromTop (rowH),
                    juce::Justification::centredLeft, true);
    }
    auto mute = area.removeFromTop (rowH);
    drawTick (g, mute.removeFromLeft (rowH).reduced (6.0f), hostMidiMuted);
    g.setColour (textColour);
    g.drawText ("Ignore MIDI from the host", mute.withTrimmedLeft (6.0f), juce::Justification::centredLeft);
    addZone (mute.withLeft (mute.getX() - rowH), Part::hostMute);
    if (isBitwig)
    {
        auto ne = area.removeFromTop (rowH);
        drawTick (g, ne.removeFromLeft (rowH).reduced (6.0f), noteExpressions);
        g.setColour (textColour);
        g.drawText ("Per-note bends as note expressions (own synth muted)", ne.withTrimmedLeft (6.0f),
                    juce::Justification::centredLeft);
        addZone (ne.withLeft (ne.getX() - rowH), Part::noteExpressions);
    }
}

// Moves one number by delta steps and holds it in its range. Fields 0 to 4 are pending edits that
// wait for Apply; 5 and 6 are reported straight away and return before the changed mark is set.
void RoutingDialog::stepField (int field, int delta)
{
    auto& v = values;
    const auto bump = [delta] (int& value, int lo, int hi, int step = 1) { value = juce::jlimit (lo, hi, value + delta * step); };
    switch (field)
    {
        case 0: bump (v.mpePitchBendRange, 1, 96); break;
        case 1: bump (v.mpeManagerBendRange, 0, 96); break;
        case 2: bump (v.monoBendRange, 1, 96); break;
        // Each channel limits the other, which keeps 1 <= multiChLo <= multiChHi <= 16. With 1 to
        // 8, the first channel stops at 8 and the last cannot go below 1. The owner must fill in
        // values that already keep this order, because jlimit needs its lower bound not to exceed
        // the upper.
        case 3: bump (v.multiChLo, 1, v.multiChHi); break;
        case 4: bump (v.multiChHi, v.multiChLo, 16); break;
        case 5:
            bump (playOffsetMs, -250, 250, 5);
            if (onPlayOffsetChanged)
                onPlayOffsetChanged (playOffsetMs);
            return;
        case 6:
            // Zero means off, and one press moves by 250, so 16 presses reach the top rate of
            // 4000.
            bump (midiOutRate, 0, 4000, 250);
            if (onMidiOutRateChanged)
                onMidiOutRateChanged (midiOutRate);
            return;
        default: return;
    }
    v.changed = true;
}

void RoutingDialog::click (const Zone& z)
{
    switch (z.part)
    {
        case Part::close:
            // Returns instead of breaking, so the repaint at the end does not run on a dialog the
            // handler may have deleted.
            if (onClosed)
                onClosed();
            return;
        case Part::tab:
            setPage (z.index);
            if (onPageChanged)
                onPageChanged (page);
            break;
        case Part::mode:
            // Choosing the mode already in use does not mark a change, and an earlier mark is
            // kept.
            values.changed = values.changed || values.midiOutputMode != z.index;
            values.midiOutputMode = z.index;
            break;
        case Part::stepDown: stepField (z.index, -1); break;
        case Part::stepUp: stepField (z.index, 1); break;
        case Part::toggle:
        {
            bool* flags[] = {&values.midiOutputEnabled, &values.internalAudioEnabled, &values.mpeWheelEnabled, &values.multiChannelOut};
            if (z.index >= 0 && z.index < 4)
            {
                *flags[z.index] = !*flags[z.index];
                values.changed = true;
            }
            break;
        }
        case Part::apply:
            // Cleared before the callback, so the handler already sees the settings as applied.
            values.changed = false;
            if (onOutputSettingsApplied)
                onOutputSettingsApplied();
            break;
        case Part::input:
            // Only asks for the opposite state. The tick changes once the owner has updated
            // enabledInputs, so a port that fails to open is not shown as enabled by the click
            // itself.
            if (juce::isPositiveAndBelow (z.index, inputNames.size()) && onMidiInputToggled)
                onMidiInputToggled (inputNames[z.index], !enabledInputs.contains (inputNames[z.index]));
            break;
        case Part::output:
            // Index -1, the "None" button, becomes an empty name, the same value that marks "None"
            // as chosen when painting.
            if (onMidiOutputChosen)
                onMidiOutputChosen (juce::isPositiveAndBelow (z.index, outputNames.size()) ? outputNames[z.index] : juce::String());
            break;
        case Part::passthrough:
            passthrough = !passthrough;
            if (onPassthroughChanged)
                onPassthroughChanged (passthrough);
            break;
        case Part::hostMute:
            // Flipped before the callback, which has no argument: the handler has to read
            // hostMidiMuted to learn the new state.
            hostMidiMuted = !hostMidiMuted;
            if (onHostMidiMuteChanged)
                onHostMidiMuteChanged();
            break;
        case Part::noteExpressions:
            noteExpressions = !noteExpressions;
            if (onClapNoteExpressionsChanged)
                onClapNoteExpressionsChanged (noteExpressions);
            break;
        case Part::none: break;
    }
    repaint();
}

void RoutingDialog::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.position;
    for (const auto& z : zones)
        if (z.area.contains (p))
            return click (z);
}

void RoutingDialog::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (page != portsPage || inputNames.size() <= visibleInputRows)
        return;
    // One row per wheel event, whatever its size. The early return above ensures the upper limit
    // is at least 1.
    firstVisibleInput = juce::jlimit (0, inputNames.size() - visibleInputRows, firstVisibleInput + (wheel.deltaY < 0 ? 1 : -1));
    repaint();
}

// Reports each key as used, so none passes on to the editor behind the dialog. Escape counts only
// without modifiers.
bool RoutingDialog::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey && onClosed)
        onClosed();
    return true;
}
