/*
 * Turns a Space press or a play request into one action: a notice, a stop, a count-in, a transport
 * start or a key handed to the host. spaceKey and togglePlaybackFromRoll both test the output
 * switch, then running playback, then a running count-in, before they consider a new start. A
 * count-in lives in the roll's state: startCountIn fills it and wakes the timer, advanceCountIn is
 * to be called until it returns false, and cancelCountIn drops it. Playback is started and stopped
 * through the transport hook.
 */
#include "pianoroll/keys/SpaceTransport.h"

#include "pianoroll/keys/NoteKeys.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"

namespace quillotone
{
namespace
{
    constexpr int performTool = 6;
    constexpr int triggerPlayback = 1;

    // Without a processor the output counts as enabled and, in the helpers below, nothing counts
    // as playing, so Space can still reach the transport hook.
    bool outputDisabled (const KeyTarget& t)
    {
        return t.roll.processor != nullptr && !t.roll.processor->isOutputEnabled();
    }
    bool processorPlays (const KeyTarget& t)
    {
        auto* p = t.roll.processor;
        return p != nullptr && p->isInternalTransportPlaying();
    }
    bool hostPlays (const KeyTarget& t)
    {
        return t.roll.processor != nullptr && t.roll.processor->isHostPlaying();
    }
    bool triggerMode (const KeyTarget& t)
    {
        return t.roll.processor != nullptr && t.roll.processor->getPlaybackMode() == triggerPlayback;
    }
    void callTransport (KeyTarget& t, double beat)
    {
        if (t.keys.transport)
            t.keys.transport (beat);
    }
} // namespace

void showOutputDisabledNotice (KeyTarget& t)
{
    showStatusToast (t, "Output is disabled", "Click AUTO or TRIGGER to turn it back on");
}

void showDawStoppedNotice (KeyTarget& t)
{
    showStatusToast (t, "Stopped your DAW", "Space is set to PLUGIN - press Space again to play Quillotone");
}

// The order of the tests is the priority: with the output off and the host playing, the result is
// outputDisabled, not stopHost. In trigger playback a playing host is left alone and the roll
// toggles.
SpaceRoute routeSpace (bool spaceToDaw, bool pluginBuild, bool outputEnabled, bool hostPlaying, bool triggerPlayback)
{
    if (spaceToDaw && pluginBuild)
        return SpaceRoute::toHost;
    if (!outputEnabled)
        return SpaceRoute::outputDisabled;
    if (hostPlaying && !triggerPlayback)
        return SpaceRoute::stopHost;
    return SpaceRoute::toggleRoll;
}

void showStatusToast (KeyTarget& t, const juce::String& title, const juce::String& subtitle)
{
    auto& toast = t.keys.toast;
    toast.visible = true;
    toast.alpha = 1.0f;
    toast.rise = 0.0f;
    toast.title = title;
    toast.subtitle = subtitle;
    // The status line is only the fallback for a missing toast hook, and joins both texts into one
    // line for 4000 ms.
    if (t.keys.showToast)
        t.keys.showToast (title, subtitle);
    else if (t.roll.hooks.statusMessage)
        t.roll.hooks.statusMessage (title + "  |  " + subtitle, 4000);
    t.roll.repaint();
}

double spaceStartBeat (const KeyTarget& t)
{
    const auto& s = t.roll.state;
    double start = s.rulerRange.active && s.rulerRange.end > s.rulerRange.start ? s.rulerRange.start : s.playMarkerBeat;
    const double offset = AppSettings::instance().followOffset;
    // With a ruler range from 8 to 12 and an offset of 2, playback starts at 6; with the marker at
    // 1 and no range, 1 - 2 is raised to 0.
    if (s.followPlayhead != 0 && offset > 0.0)
        start = std::max (0.0, start - offset);
    return start;
}

bool countInWanted (const KeyTarget& t)
{
    if (t.roll.state.currentTool == performTool)
        return true;
    auto* p = t.roll.processor;
    return p != nullptr && p->getTriggerBlock().record.armed.load() && AppSettings::instance().getRecordCountIn();
}

void startCountIn (KeyTarget& t, bool forwardWhenDone)
{
    auto& s = t.roll.state;
    double tempo = t.roll.processor != nullptr ? t.roll.processor->getTempoBpm() : 120.0;
    if (!(tempo > 0.0))
        tempo = 120.0;
    // Milliseconds per beat of the time signature, the tempo counting quarter notes: at 120 BPM a
    // 4/4 beat takes 500 ms and a 6/8 beat 250 ms. The max keeps a zero denominator from dividing.
    s.countInInterval = (4.0 / std::max (1, t.roll.view.denominator)) * 60000.0 / tempo;
    s.countInActive = true;
    s.countInPostsSpace = forwardWhenDone;
    // Fixed now, so moving the play marker during the count-in does not change where playback
    // starts.
    s.countInStartBeat = spaceStartBeat (t);
    if (t.roll.processor != nullptr)
        t.roll.processor->getMetronome().requestCountInClick (true);
    s.countInNextAt = (std::int64_t) (t.roll.hooks.clocks.millisecondCounter() + (std::uint32_t) std::lround (s.countInInterval));
    // The first click was requested above, so 4/4 leaves three. At 120 BPM they fall at 500, 1000
    // and 1500 ms, and playback starts at 2000.
    s.countInLeft = std::max (0, t.roll.view.numerator - 1);
    if (t.keys.wakeTimer)
        t.keys.wakeTimer();
    t.roll.repaint();
}

void cancelCountIn (KeyTarget& t)
{
    auto& s = t.roll.state;
    s.countInActive = false;
    s.countInLeft = 0;
    s.countInPostsSpace = false;
    t.roll.repaint();
}

bool advanceCountIn (KeyTarget& t)
{
    auto& s = t.roll.state;
    if (!s.countInActive)
        return false;
    const auto now = t.roll.hooks.clocks.millisecondCounter();
    // A negative result is taken as not yet due. Both times are 32-bit values, so the comparison
    // has to go through this helper rather than a plain less-than.
    if (RollClocks::untilReached (now, (std::uint32_t) s.countInNextAt) < 0)
        return true;
    if (s.countInLeft > 0)
    {
        if (t.roll.processor != nullptr)
            t.roll.processor->getMetronome().requestCountInClick (false);
        --s.countInLeft;
        // Counted from the previous due time, not from now, so a late tick does not push the
        // following beats back. The 32-bit sum wraps like the clock.
        s.countInNextAt = (std::int64_t) ((std::uint32_t) s.countInNextAt + (std::uint32_t) std::lround (s.countInInterval));
        t.roll.repaint();
        return true;
    }
    s.countInActive = false;
    // The flag is read and cleared in one step, before the host or the transport is called, so the
    // state is already at rest by then.
    const bool forward = std::exchange (s.countInPostsSpace, false);
    if (forward)
        forwardSpaceToHost (t);
    else
        callTransport (t, s.countInStartBeat);
    t.roll.repaint();
    return false;
}

bool forwardSpaceToHost (KeyTarget& t)
{
    if (t.roll.hooks.postSpaceToHostWindow)
        t.roll.hooks.postSpaceToHostWindow();
    return true;
}

bool spaceKey (KeyTarget& t)
{
    if (outputDisabled (t))
        return showOutputDisabledNotice (t), true;
    // The hook toggles, so while the processor plays this call stops it and the beat 0.0 is not a
    // start position.
    if (processorPlays (t))
        return callTransport (t, 0.0), true;
    if (t.roll.state.countInActive)
        return cancelCountIn (t), true;
    const bool toDaw = t.keys.spaceToDaw;
    const double start = spaceStartBeat (t);
    if (countInWanted (t))
    {
        // The count-in is passed over only when the host plays, Space belongs to the program and
        // playback is not in trigger mode. That case drops to the host stop at the end, and a
        // press after the host has stopped counts in.
        if (toDaw || triggerMode (t) || !hostPlays (t))
            return startCountIn (t, toDaw), true;
    }
    else
    {
        // spaceToDaw is only ever set in a plug-in; the output was checked first.
        switch (routeSpace (toDaw, toDaw, true, hostPlays (t), triggerMode (t)))
        {
            case SpaceRoute::toHost:
                return forwardSpaceToHost (t);
            case SpaceRoute::toggleRoll:
            // The switch passes the output as enabled, so this value does not come back here; the
            // label keeps the switch complete.
            case SpaceRoute::outputDisabled:
                return callTransport (t, start), true;
            case SpaceRoute::stopHost:
                break;
        }
    }
    // The host plays and Space belongs to the program: stop the host first.
    showDawStoppedNotice (t);
    return forwardSpaceToHost (t);
}

// Unlike spaceKey it neither looks at the host nor hands Space to it: the count-in ends in the
// roll's own transport.
void togglePlaybackFromRoll (KeyTarget& t)
{
    if (outputDisabled (t))
        return showOutputDisabledNotice (t);
    if (processorPlays (t))
        return callTransport (t, 0.0);
    if (t.roll.state.countInActive)
        return cancelCountIn (t);
    if (countInWanted (t))
        return startCountIn (t, false);
    callTransport (t, spaceStartBeat (t));
}

} // namespace quillotone
