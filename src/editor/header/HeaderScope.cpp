/*
 * Draws a short stretch of the processor's output and keeps it still on screen. A timer step reads
 * the processor's scope ring, chooses between locked, beat-captured and scrolling display, and
 * leaves a buffer, a window into it and a gain for the paint code. Positions are counted in
 * samples on one running counter, so a trigger or beat found in one step still means the same
 * place in later ones. Painting changes none of this state, and menu choices reach the display
 * through the settings, which are read afresh at every step and paint.
 */
#include "editor/header/HeaderScope.h"

#include "ui/NoteNames.h"
#include "ui/StyleDrawing.h"
#include "ui/StyleFonts.h"
#include "ui/UiScale.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"

#include <cmath>
#include <numeric>

namespace
{
    // Wraps ring indices by a bitwise and, which needs ringSize to stay a power of two: 16384
    // gives 16383, and index -1 becomes 16383.
    constexpr int mask = HeaderScope::ringSize - 1;
    constexpr float quietPeak = 0.00001f;
} // namespace

HeaderScope::HeaderScope()
{
    setTooltip ("Output waveform, locked to the lowest note - click: open a Visualizer (O), right-click: settings");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

// Returns early on an unchanged label, so repeated calls with the same status cost no repaint.
void HeaderScope::setStatus (const juce::String& text, juce::Colour colour)
{
    if (text == statusText && colour == statusColour)
        return;
    statusText = text;
    statusColour = colour;
    repaint();
}

// Forgets the ring position and the trigger but not the sample counter. The -1 values make the
// next acquire() take the write index as a new starting point and look for a fresh trigger.
void HeaderScope::startScope()
{
    if (processor != nullptr)
        processor->setScopeActive (true);
    lastWrite = -1;
    trigger = -1.0;
    startTimer (16);
}

// Leaves the processor's tap on when hasVisualizer reports one; with that callback unset, the tap
// is switched off.
void HeaderScope::stopScope()
{
    stopTimer();
    if (processor != nullptr && !(hasVisualizer != nullptr && hasVisualizer()))
        processor->setScopeActive (false);
}

//==================================================================================================
void HeaderScope::copyNewest (int n)
{
    // Needs a processor. Fills the buffer with the n samples just before the last seen write
    // index, and sets bufferStart so that buffer[i] sits at bufferStart + i on the running
    // counter.
    n = juce::jlimit (0, ringSize, n);
    const float* ring = processor->getBlockDisplay().scopeRing (0);
    const int w = lastWrite < 0 ? 0 : lastWrite;
    // Each load is atomic by itself, but relaxed order promises nothing between one sample and the
    // next, so the copy is not a snapshot of a single instant. The mask also wraps the negative
    // indices that arise when w is smaller than n.
    for (int i = 0; i < n; ++i)
        buffer[(size_t)i] = std::atomic_ref<const float> (ring[(w - n + i) & mask]).load (std::memory_order_relaxed);
    bufferCount = n;
    bufferStart = (double)counter - n;
}

// Measures the peak of the displayed window only, so displayStart, displayLength and the buffer
// must be set first.
void HeaderScope::updateGain()
{
    float p = 0.0f;
    const int from = (int)std::floor (displayStart - bufferStart);
    for (int i = std::max (0, from); i < std::min (bufferCount, from + displayLength); ++i)
        p = std::max (p, std::abs (buffer[(size_t)i]));
    peak = p;
    // The floor of 1/12 caps the automatic gain at 12. Gain falls at once, so a loud sound is not
    // drawn clipped, but rises by 4% of the gap per step: from 1 towards 2 it goes to 1.04 first.
    const float target = 1.0f / std::max (p, 1.0f / 12.0f);
    gain = target < gain ? target : gain + (target - gain) * 0.04f;
}

void HeaderScope::requestRepaint()
{
    ++repaints;
    repaint();
}

// Skips the repaint only when this step and the one before were both quiet, so the change to
// silence or to a stopped ring is still drawn once. Hovering keeps repaints coming.
void HeaderScope::repaintGate (bool newData)
{
    const bool quietNow = peak < quietPeak || !newData;
    if (!(quietNow && quiet) || isMouseOver (true))
        requestRepaint();
    quiet = quietNow;
}

// Gives the number of lock-note periods after which the whole chord repeats, so the trigger can
// step by that much. Pitches at ratios 1, 5/4 and 3/2 have denominators 1, 4 and 2, whose least
// common multiple is 4. Fewer than two pitches give 1.
int HeaderScope::chordMultiplier (double f)
{
    if (getSoundingPitches == nullptr)
        return 1;
    auto pitches = getSoundingPitches();
    if (pitches.size() < 2)
        return 1;
    // The ratios are worked out again only when the pitches change or the lock frequency moves by
    // more than 0.01%.
    if (pitches == cachedPitches && std::abs (f - cachedFrequency) <= f * 0.0001)
        return cachedMultiplier;
    int m = 1;
    // Converts the frequency to a note number on the scale where 440 Hz is 69, so that the
    // subtraction below gives semitones.
    const double lockPitch = 12.0 * std::log2 (f / 440.0) + 69.0;
    for (double pitch : pitches)
    {
        // One pitch more than 16 cents from its ratio, or a common multiple above 16, drops the
        // whole chord back to 1; the trigger then follows the lock note alone.
        const auto r = nearestJustRatio (pitch - lockPitch, 45.0);
        if (!r.found || std::abs (r.deviationCents) > 16.0)
        {
            m = 1;
            break;
        }
        m = std::lcm (m, r.denominator);
        if (m > 16)
        {
            m = 1;
            break;
        }
    }
    cachedPitches = std::move (pitches);
    cachedFrequency = f;
    cachedMultiplier = m;
    return m;
}

// Runs one step: advance the counter, choose the lock frequency, note new beats, then take one of
// three paths. Only the locked path goes past the first half.
void HeaderScope::acquire()
{
    if (processor == nullptr)
        return;
    // Asked for at every step, so a tap switched off elsewhere comes back while the scope runs.
    processor->setScopeActive (true);
    const auto& bd = processor->getBlockDisplay();
    double sr = processor->getSampleRate();
    // Written as a negated test so that NaN falls back as well as zero.
    if (!(sr > 0.0))
        sr = 44100.0;
    const auto& settings = AppSettings::instance();

    const int w = bd.scopeIndex();
    const bool moved = w != lastWrite;
    // Adds the distance the write index moved, across the wrap too: from 16380 to 4 gives 8. The
    // distance is known only modulo the ring size, so it holds while fewer than 16384 samples
    // arrive between steps.
    counter += lastWrite < 0 ? w : ((w - lastWrite) & mask);
    lastWrite = w;

    // The pitch to lock to, held 600 ms after the note has gone.
    float f = 0.0f;
    const float lowest = bd.lowestFrequency();
    if (settings.headerScopeLock && lowest > 0.0f)
    {
        f = settings.headerScopeLockNote == 1 ? bd.highestFrequency() : settings.headerScopeLockNote == 2 ? bd.lastFrequency() : lowest;
        // A highest or last note at 20 Hz or below counts as absent, and the lowest note stands in
        // for it.
        if (f <= 20.0f)
            f = lowest;
    }
    const double t = now();
    if (f > 20.0f)
    {
        // Remembers the note on every locked step, so the 600 ms run from the last step that had
        // one. Turning the lock off clears it at once.
        heldFrequency = f;
        heldAtMs = t;
    }
    else if (settings.headerScopeLock && heldFrequency > 20.0f && t - heldAtMs < 600.0)
        f = heldFrequency;
    else
        heldFrequency = 0.0f;
    pitchLocked = f > 20.0f;

    if (const auto beats = bd.beatMarkerCount(); beats != lastBeatCounter)
    {
        lastBeatCounter = beats;
        beatSeen = true;
        // Turns the marker's ring index into a counter position by measuring back from the write
        // index. With w at 100 and the marker at 16300, the beat lies 184 samples before the
        // counter.
        beatPosition = (double)(counter - ((w - bd.beatMarkerIndex()) & mask));
        beatPending = true;
    }

    const int rangeMs = juce::jlimit (10, 1000, settings.headerScopeRangeMs);
    if (!pitchLocked)
    {
        displayedPeriod = 0.0;
        if (beatSeen && bd.scopePlaying())
        {
            // A capture that starts an eighth of the window before each beat, held until the next.
            trigger = -1.0;
            // At 48000 Hz a range of 100 ms gives 4800 samples, of which 600 come before the beat.
            // The cap at 8192, half the ring, leaves time to copy the window before it is
            // overwritten.
            const int N = juce::jlimit (64, 8192, (int)(rangeMs * sr / 1000.0));
            // Until the first capture there is nothing to show, and an empty buffer makes paint()
            // stop after the centre line.
            if (!frozen)
                bufferCount = 0;
            const double start = beatPosition - (double)(N / 8);
            if (beatPending && (double)counter >= start + N)
            {
                beatPending = false;
                // If the window's start has already left the ring, this beat is given up and the
                // earlier picture stays.
                if ((double)counter - start <= ringSize)
                {
                    // Copies from the window's start up to the newest sample, which makes
                    // bufferStart equal to start.
                    copyNewest ((int)((double)counter - start));
                    displayStart = start;
                    displayLength = N;
                    frozen = true;
                    updateGain();
                    requestRepaint();
                    return;
                }
            }
            if (frozen)
            {
                // The captured samples no longer change, but the gain may still be easing upwards.
                // Repainting only on changes above 1% lets the picture settle and then rest.
                const float before = gain;
                updateGain();
                if (std::abs (gain - before) > 0.01f * before)
                    requestRepaint();
            }
            else
                repaintGate (false);
            return;
        }
        frozen = false;
        const int N = juce::jlimit (64, ringSize, (int)(rangeMs * sr / 1000.0));
        copyNewest (N);
        displayStart = bufferStart;
        displayLength = N;
        updateGain();
        repaintGate (moved);
        return;
    }

    frozen = false;
    // Period in samples; f is above 20 here, so the division is sound.
    const double T = sr / f;
    int m = chordMultiplier (f);
    int c = settings.headerScopeCycles;
    if (c == 0)
        c = f < 55.0f ? 1 : f < 200.0f ? 2 : f < 500.0f ? 4 : 8;
    // Halves the cycle count until the window is at most 7372.8 samples, but never below one
    // cycle. At 48000 Hz and 30 Hz, 8 cycles would take 12800 samples, so 4 are shown in 6400.
    while (c >= 2 && c * T > 7372.8)
        c /= 2;
    cycles = c;
    const int L = std::max (8, (int)std::ceil (c * T));
    // The trigger search needs the chord's period and some margin besides the window. When that
    // would not fit in the ring, the chord is ignored, which keeps the copy below within ringSize.
    if (m > 1 && (m + 1) * T + L + 16 > ringSize)
        m = 1;
    const double P = m * T;
    // A whole-tone step changes the period by more than 6% and starts over; a semitone stays just
    // under it and is handled by pitchMoved. Both compare with the previous locked step, so a slow
    // glide need not restart.
    const bool restart = trigger < 0.0 || std::abs (T - lastPeriodRestart) > 0.06 * lastPeriodRestart || m != lastMultiplier;
    const bool pitchMoved = std::abs (T - lastPeriodMoved) > 0.002 * lastPeriodMoved;
    lastPeriodRestart = lastPeriodMoved = T;
    lastMultiplier = m;

    const double latest = (double)counter - L;
    if (restart)
        trigger = latest;
    else
    {
        // Moves on by whole repeats, so the new window starts at the same phase of the pattern:
        // trigger 1000 with P 100 and latest 1250 becomes 1200. Stopping at latest leaves a full
        // window of samples after it.
        while (trigger + P <= latest)
            trigger += P;
        if (trigger > latest)
            trigger -= P;
    }
    const double before = std::max (2.0, T / 4), after = std::max (2.0, T / 2);
    copyNewest (std::min (ringSize, (int)(P + before + after + 8 + L)));
    // A trigger without enough samples before it to search around is replaced by the newest
    // possible one.
    if (trigger - before - after < bufferStart)
        trigger = latest;

    // The rising zero crossing of the low-passed wave nearest the trigger.
    const double a = (1.0 / sr) / (1.0 / (juce::MathConstants<double>::twoPi * 1.5 * f) + 1.0 / sr);
    // The filter starts from zero at the buffer's start, and a negative best means that no
    // crossing was found.
    double y = 0.0, prev = 0.0, runningPeak = 0.0, best = -1.0, bestDistance = 1.0e300;
    bool below = false;
    for (int i = 0; i < bufferCount; ++i)
    {
        prev = y;
        // One-pole low-pass with its corner at 1.5 times the lock frequency, which weakens the
        // upper harmonics that would add crossings within a period.
        y += a * ((double)buffer[(size_t)i] - y);
        runningPeak = std::max (runningPeak, std::abs (y));
        // A crossing counts only after the wave has dipped below 5% of its peak so far, so small
        // ripples around zero are passed over.
        const double threshold = std::max (0.05 * runningPeak, 0.0001);
        if (y < -threshold)
            below = true;
        else if (below && prev < 0.0 && y >= 0.0)
        {
            below = false;
            // Places the crossing between two samples by linear interpolation: from -0.1 to 0.3 it
            // lies a quarter of the way. The signs tested above keep the divisor positive.
            const double at = bufferStart + (i - 1) + (-prev) / (y - prev);
            if (at >= trigger - T / 2 && std::abs (at - trigger) < bestDistance)
            {
                best = at;
                bestDistance = std::abs (at - trigger);
            }
        }
    }
    if (best >= 0.0)
    {
        // Jumps to the crossing after a restart or a pitch change. Otherwise it closes a quarter
        // of the distance, so 8 samples off moves it by 2, which hides jitter; a crossing a
        // quarter period or more away is ignored.
        if (restart || (pitchMoved && bestDistance < T / 2))
            trigger = best;
        else if (bestDistance < T / 4)
            trigger += 0.25 * (best - trigger);
    }
    // Keeps the whole window of L samples inside the copied buffer.
    trigger = juce::jlimit (bufferStart, latest, trigger);
    displayStart = trigger;
    displayLength = L;
    displayedPeriod = T;
    updateGain();
    const bool quietNow = peak <= quietPeak;
    if (!(quietNow && quiet && !isMouseOver (true)))
        requestRepaint();
    quiet = quietNow;
}

//==================================================================================================
juce::PopupMenu HeaderScope::buildMenu() const
{
    // The ids must match the ranges in applyMenuResult(), and the value lists must keep the same
    // order as the tables there. A stored value that is not in a list leaves its section unticked.
    const auto& st = AppSettings::instance();
    juce::PopupMenu menu;
    menu.addSectionHeader ("Lock to");
    menu.addItem (510, "Lowest note", true, st.headerScopeLock && st.headerScopeLockNote == 0);
    menu.addItem (511, "Highest note", true, st.headerScopeLock && st.headerScopeLockNote == 1);
    menu.addItem (512, "Last played note", true, st.headerScopeLock && st.headerScopeLockNote == 2);
    menu.addItem (513, "Off (scrolling)", true, !st.headerScopeLock);
    menu.addSectionHeader ("Cycles shown (locked)");
    const int cycleValues[] = {0, 1, 2, 4, 8};
    for (int i = 0; i < 5; ++i)
        menu.addItem (520 + i, i == 0 ? juce::String ("Auto") : juce::String (cycleValues[i]), true,
                      st.headerScopeCycles == cycleValues[i]);
    menu.addSectionHeader ("Range (unlocked)");
    const int ranges[] = {30, 60, 100, 150, 300};
    for (int i = 0; i < 5; ++i)
        menu.addItem (100 + i, juce::String (ranges[i]) + " ms", true, st.headerScopeRangeMs == ranges[i]);
    menu.addSectionHeader ("Gain");
    const int gains[] = {0, 1, 2, 4};
    for (int i = 0; i < 4; ++i)
        menu.addItem (200 + i, i == 0 ? juce::String ("Auto") : juce::String (gains[i]) + "x", true, st.headerScopeGain == gains[i]);
    menu.addSectionHeader ("Style");
    menu.addItem (300, "Line", true, st.headerScopeStyle == 0);
    menu.addItem (301, "Filled", true, st.headerScopeStyle == 1);
    menu.addItem (302, "Colour by volume", true, st.headerScopeVolumeColour);
    menu.addSeparator();
    menu.addItem (400, "Open Visualizer  (O)");
    menu.addItem (402, "Tuning Snap...");
    menu.addItem (401, "Hide from header");
    return menu;
}

void HeaderScope::applyMenuResult (int id)
{
    auto& st = AppSettings::instance();
    bool save = true;
    if (id >= 510 && id <= 512)
    {
        st.headerScopeLock = true;
        st.headerScopeLockNote = id - 510;
        // A negative trigger forces a restart, so the next locked step jumps to the new note
        // instead of drifting there.
        trigger = -1.0;
    }
    else if (id == 513)
    {
        st.headerScopeLock = false;
        trigger = -1.0;
    }
    else if (id >= 520 && id <= 524)
    {
        st.headerScopeCycles = std::array<int, 5> {0, 1, 2, 4, 8}[(size_t)(id - 520)];
        trigger = -1.0;
    }
    else if (id >= 100 && id <= 104)
        st.headerScopeRangeMs = juce::jlimit (10, 1000, std::array<int, 5> {30, 60, 100, 150, 300}[(size_t)(id - 100)]);
    else if (id >= 200 && id <= 203)
        st.headerScopeGain = juce::jlimit (0, 8, std::array<int, 4> {0, 1, 2, 4}[(size_t)(id - 200)]);
    else if (id == 300 || id == 301)
        st.headerScopeStyle = id - 300;
    else if (id == 302)
        st.headerScopeVolumeColour = !st.headerScopeVolumeColour;
    else if (id == 401)
        st.headerScopeShown = false;
    else
    {
        // Ids that only open something, and unknown ids, leave the settings unsaved.
        save = false;
        if (id == 400 && onOpenVisualizer)
            onOpenVisualizer();
        else if (id == 402 && onTuningSnap)
            onTuningSnap();
    }
    if (save)
        st.save();
    // Called after saving, so the callback finds the hidden state already stored. The repaint that
    // follows needs the scope to be still alive.
    if (id == 401 && onHide)
        onHide();
    repaint();
}

void HeaderScope::mouseDown (const juce::MouseEvent& e)
{
    if (!e.mods.isPopupMenu())
    {
        if (onOpenVisualizer)
            onOpenVisualizer();
        return;
    }
    // The menu answers later, when the scope may have been deleted, hence the safe pointer. Id 0
    // means it was closed without a choice.
    buildMenu().showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                               [safe = juce::Component::SafePointer<HeaderScope> (this)] (int id)
                               {
                                   if (safe != nullptr && id != 0)
                                       safe->applyMenuResult (id);
                               });
}

//==================================================================================================
void HeaderScope::paint (juce::Graphics& g)
{
    const float s = currentUiScaleFactor();
    const float W = (float)getWidth(), H = (float)getHeight();
    const bool hovered = isMouseOver (true);
    const auto frame = chamferedPanelPath ({0.5f, 0.5f, W - 1, H - 1}, 4.0f, 7.0f);
    const auto top = juce::Colour (PianoColors::buttonColour (hovered ? 0xE8101722u : 0xE0080C14u, hovered));
    const auto bottom = juce::Colour (hovered ? 0xF0060D18u : PianoColors::buttonPressedColour (0xF0040810u));
    g.setGradientFill (juce::ColourGradient::vertical (top, 0.5f, bottom, H - 0.5f));
    g.fillPath (frame);
    const auto bb = PianoColors::currentTheme().buttonBg;
    g.setColour (juce::Colour (bb != 0 && isArgbLight (bb) ? 0x10000000u : 0x15FFFFFFu));
    g.fillRect (4.5f, 0.5f, W - 10, 1.0f);
    g.setColour (hovered ? juce::Colour (PianoColors::accent()).withAlpha ((juce::uint8)0xCC)
                         : juce::Colour (PianoColors::buttonOutlineColour (0xFF475569u)));
    g.strokePath (frame, juce::PathStrokeType (0.8f));

    float labelLoss = 0.0f;
    if (statusText.isNotEmpty())
    {
        const auto font = juraSemiBoldFont (9.0f);
        // A reserved width keeps the label and the wave's right edge in place when the text
        // changes. Otherwise the width covers the dot, its gap and the measured text.
        const float lw = storedTextWidth > 0.0f ? storedTextWidth : 4 * s + 6 * s + font.getStringWidthFloat (statusText) + 2;
        const float x = W - 9 * s - lw, cy = H / 2;
        const auto c = ensureReadableTextColour (statusColour, juce::Colour (bb != 0 ? bb : 0xE0080C14u));
        g.setColour (c);
        g.fillEllipse (x, cy - 3 * s, 6 * s, 6 * s);
        g.setColour (c.withAlpha ((juce::uint8)0xD9));
        g.setFont (font);
        g.drawText (statusText, juce::Rectangle<float> (x + 10 * s, 0.0f, std::max (0.0f, lw - 10 * s), H),
                    juce::Justification::centredLeft, false);
        labelLoss = 3 * s + lw + 8 * s;
    }

    // The wave gives up the label's width: at scale 1, a panel 200 wide with a 52 wide label
    // leaves 187 - 63 = 124 pixels.
    const float n = std::max (0.0f, W - 1 - 12) - labelLoss;
    if (n < 2.0f)
        return;
    const float A = std::max (0.0f, H - 1 - 8);
    juce::Graphics::ScopedSaveState save (g);
    g.reduceClipRegion (juce::Rectangle<float> (6.0f, 4.0f, n, A).getSmallestIntegerContainer());
    const float y0 = A / 2 + 4.5f, amp = 0.42f * A;
    g.setColour (juce::Colour (0x16FFFFFFu));
    g.fillRect (6.5f, std::trunc (y0), n, 1.0f);
    if (bufferCount < 2 || displayLength < 2)
        return;

    const auto& st = AppSettings::instance();
    const float gainNow = st.headerScopeGain > 0 ? (float)st.headerScopeGain : gain;
    auto colour = juce::Colour (PianoColors::accent());
    if (st.headerScopeVolumeColour)
    {
        // Uses the peak before gain, so the colour shows real loudness: 0.25 is halfway from the
        // accent to amber, 0.5 is amber and 1 is red.
        const float p = juce::jlimit (0.0f, 1.0f, peak);
        colour = p < 0.5f ? colour.interpolatedWith (juce::Colour (0xFFFBBF24u), 2 * p)
                          : juce::Colour (0xFFFBBF24u).interpolatedWith (juce::Colour (0xFFEF4444u), 2 * (p - 0.5f));
    }
    const double offset = displayStart - bufferStart;
    // Interpolates because a locked window can start between two samples. Positions outside the
    // buffer repeat its end sample.
    auto sampleAt = [&] (double at)
    {
        const double i = juce::jlimit (0.0, (double)(bufferCount - 1), offset + at);
        const int i0 = (int)i, i1 = std::min (bufferCount - 1, i0 + 1);
        const double t = i - i0;
        return juce::jlimit (-1.0f, 1.0f, (float)(buffer[(size_t)i0] * (1 - t) + buffer[(size_t)i1] * t) * gainNow);
    };
    const int columns = (int)n;
    const double k = (double)displayLength / n;
    const double periodPixels = displayedPeriod * n / displayLength;
    auto strokeTwice = [&] (const juce::Path& p)
    {
        g.setColour (colour.withAlpha ((juce::uint8)0x38));
        g.strokePath (p, juce::PathStrokeType (2.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (colour.withAlpha ((juce::uint8)(hovered ? 255 : 230)));
        g.strokePath (p, juce::PathStrokeType (1.1f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    };
    // Joins single points only where they describe the wave well. 401 samples over 124 pixels is
    // about 3.2 a column, and a 100-sample period spans 31 pixels, so a curve is drawn; denser
    // windows use column extremes, so that no peak is missed.
    if (st.headerScopeStyle == 0 && (k < 1.5 || (k < 12 && periodPixels >= 6)))
    {
        juce::Path p;
        for (int i = 0; i < columns; ++i)
        {
            const float x = (float)i + 6.5f, y = y0 - sampleAt (i * k) * amp;
            if (i == 0)
                p.startNewSubPath (x, y);
            else
                p.lineTo (x, y);
        }
        strokeTwice (p);
        return;
    }
    // Each column's lowest and highest sample.
    std::vector<float> lows ((size_t)columns), highs ((size_t)columns);
    for (int i = 0; i < columns; ++i)
    {
        // Each column ends where the next begins, so no sample between them is skipped, and takes
        // at least one sample.
        const int a0 = (int)std::floor (offset + i * k), a1 = std::max (a0 + 1, (int)std::floor (offset + (i + 1) * k));
        float lo = 1.0f, hi = -1.0f;
        for (int j = std::max (0, a0); j < std::min (bufferCount, a1); ++j)
        {
            const float v = juce::jlimit (-1.0f, 1.0f, buffer[(size_t)j] * gainNow);
            lo = std::min (lo, v);
            hi = std::max (hi, v);
        }
        // The limits start reversed, so a column that found no samples is recognised here and
        // drawn flat.
        if (hi < lo)
            lo = hi = 0.0f;
        float yTop = y0 - hi * amp, yBottom = y0 - lo * amp;
        // Gives flat columns a height of one pixel, so silence still shows as a line.
        if (yBottom - yTop < 1.0f)
        {
            const float mid = (yTop + yBottom) / 2;
            yTop = mid - 0.5f;
            yBottom = mid + 0.5f;
        }
        highs[(size_t)i] = yTop;
        lows[(size_t)i] = yBottom;
    }
    juce::Path p;
    if (st.headerScopeStyle == 1)
    {
        for (int i = 0; i < columns; ++i)
        {
            // Stretches each column to the centre line, so a part wholly above or below it is
            // filled down or up to zero.
            const float x = (float)i + 6.5f, yTop = std::min (highs[(size_t)i], y0);
            if (i == 0)
                p.startNewSubPath (x, yTop);
            else
                p.lineTo (x, yTop);
        }
        for (int i = columns - 1; i >= 0; --i)
            p.lineTo ((float)i + 6.5f, std::max (lows[(size_t)i], y0));
        p.closeSubPath();
        g.setColour (colour.withAlpha ((juce::uint8)(hovered ? 242 : 217)));
        g.fillPath (p);
        g.setColour (colour.withAlpha ((juce::uint8)(hovered ? 255 : 242)));
        g.strokePath (p, juce::PathStrokeType (0.8f));
        return;
    }
    for (int i = 0; i < columns; ++i)
    {
        const float x = (float)i + 6.5f;
        if (i == 0)
            p.startNewSubPath (x, highs[0]);
        else
            p.lineTo (x, highs[(size_t)i]);
        // Runs down each column and on to the top of the next, making one continuous zigzag.
        p.lineTo (x + 0.5f, lows[(size_t)i]);
    }
    strokeTwice (p);
}
