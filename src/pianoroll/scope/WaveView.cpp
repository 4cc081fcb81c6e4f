/*
 * Holds a moving waveform still by choosing, on each tick, which stretch of the captured ring to
 * show, then draws it into a cached image and paints the buttons that steer the choice. tick sets
 * windowStart, windowLength and nowMarker and advances frame; paint redraws the image when frame
 * or the image itself has changed, and the level text reads the same window. The trigger searches
 * count in absolute samples and turn the result into a ring position at the end. The control row
 * records its buttons' rectangles while painting, and the press methods test against those.
 */
#include "pianoroll/scope/WaveView.h"

#include "ui/StyleFonts.h"

#include <algorithm>
#include <cmath>

namespace quillotone::scope
{
    namespace
    {
        // Kept in step with syncDivisionBeats, as syncDivision indexes both: entry 0 is 0.25
        // beats, entry 4 is four beats.
        constexpr const char* divisionLabels[] { "1/16", "1/8", "1/4", "1/2", "1 bar" };
        // Entry i labels the mode whose enum value is i: painting compares (int) c.mode with i and
        // a press casts i back, so reordering either side alone mislabels the buttons.
        constexpr const char* modeLabels[] { "Follow", "MIDI", "Snap", "Free" };

        // The % operator keeps the sign of its left side, so the second step lifts negative
        // positions: -1 becomes ringSize - 1.
        std::int64_t wrap64 (std::int64_t p) { return ((p % ringSize) + ringSize) % ringSize; }
        // An absolute sample position as a ring position with its fraction.
        float ringPosition (double t)
        {
            // Wrapped as an integer before narrowing to float; a large absolute position would
            // leave the float no room for the fraction.
            const double whole = std::floor (t);
            return (float) wrap64 ((std::int64_t) whole) + (float) (t - whole);
        }
        float sampleAt (const std::vector<float>& ring, std::int64_t p) { return ring[(size_t) wrap64 (p)]; }

        float textWidth (const juce::Font& f, const juce::String& t) { return f.getStringWidthFloat (t); }

        void button (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text, const juce::Font& font,
                     juce::Colour fill, juce::Colour textColour, float s, juce::Colour outline = {})
        {
            g.setColour (fill);
            g.fillRoundedRectangle (r, 3.0f * s);
            if (!outline.isTransparent())
            {
                g.setColour (outline);
                g.drawRoundedRectangle (r.reduced (0.5f), 3.0f * s, 1.0f);
            }
            g.setColour (textColour);
            g.setFont (font);
            g.drawText (text, r, juce::Justification::centred, false);
        }
    } // namespace

    const char* syncDivisionLabel (int index) { return divisionLabels[std::clamp (index, 0, 4)]; }

    bool WaveView::tick (CaptureState& c, const TransportReading& t)
    {
        // Only snap sets a marker. A leftover one would make drawWaveform take the tail of another
        // mode's window from the previous cycle.
        nowMarker = -1;
        switch (c.mode)
        {
            case TriggerMode::free:
                windowLength = 4096.0f;
                windowStart = (float) wrap (c.writePosition - 4096);
                break;
            case TriggerMode::snap:
            {
                const double beats = syncDivisionBeats[(size_t) std::clamp (syncDivision, 0, 4)];
                // At 120 bpm and 48 kHz a 1/16 is 0.5 s * 0.25 * 48000 = 6000 samples and fits; a
                // 1/4 is 24000 and is cut to 8192, so just the start of the division is shown. The
                // tempo floor of 30 also keeps a tempo of zero out of the division.
                windowLength = (float) std::clamp (60.0 / std::max (c.tempo, 30.0) * beats * c.sampleRate, 64.0, 8192.0);
                windowStart = findSyncStart (c, t, (int) windowLength);
                break;
            }
            case TriggerMode::follow:
            case TriggerMode::midi:
            {
                const float f = displayFrequency (c);
                if (f > 20.0f && c.sampleRate > 0.0)
                {
                    const int period = (int) (c.sampleRate / f);
                    // Three periods, or two when three would not fit. 440 Hz at 48 kHz gives a
                    // period of 109 and a window of 327; 25 Hz at 96 kHz gives 3840, whose triple
                    // exceeds 8192, so the window is 7680.
                    windowLength = (float) std::clamp ((3 * period <= 8192 ? 3 : 2) * period, 64, 8192);
                    windowStart = findPitchTrigger (c, (int) windowLength, period, f);
                }
                else
                {
                    windowLength = 8192.0f;
                    // No usable pitch: the period of 0 makes findPitchTrigger drop its lock and
                    // return the latest full window.
                    windowStart = findPitchTrigger (c, 8192, 0, f);
                }
                break;
            }
        }
        // paint compares this with lastFrameDrawn, so a tick makes the image stale and a repaint
        // between ticks does not.
        ++frame;
        // Still true for the first ticks of silence: by the twelfth, a trace fading by 0.55 a
        // frame is down to about 0.0008 of its alpha. Snap goes on through silence while the block
        // plays, since its marker can still travel.
        return c.silentTicks <= 12 || (c.mode == TriggerMode::snap && t.blockPlaying);
    }

    // Keeps the trace in phase from tick to tick: it predicts where the last trigger recurs,
    // low-passes about two periods of samples around that point and takes the rising zero crossing
    // nearest the prediction. Without a lock the prediction is simply the newest start that leaves
    // a whole window of w samples.
    float WaveView::findPitchTrigger (const CaptureState& c, int w, int period, float f)
    {
        const std::int64_t clock = c.sampleClock;
        const std::int64_t oldest = clock - ringSize;
        const int half = std::max (period / 2, 2);
        // One period for the filter to settle, then half a period on each side of the prediction,
        // so a steady tone has a crossing within reach.
        const int length = 2 * half + 1 + period;
        const std::int64_t latest = clock - w;
        if (f <= 20.0f || c.sampleRate <= 0.0 || period < 4)
        {
            lastTrigger = -1;
            return ringPosition ((double) latest);
        }
        // With a lastPeriod of 160, a change of 10 samples keeps the lock (10 * 16 is not above
        // 160) and a change of 11 releases it.
        if (lastPeriod >= 1 && std::abs (period - lastPeriod) * 16 > lastPeriod)
        {
            lockReleases += lastTrigger >= 0 ? 1 : 0;
            lastTrigger = -1; // the pitch moved by more than 1/16: find the phase afresh
        }
        lastPeriod = period;

        // Steps on from the last trigger in whole periods, as far as latest allows: trigger 1000,
        // period 100 and latest 1850 give 1850 - 850 % 100 = 1800.
        std::int64_t predicted = (lastTrigger >= 0 && lastTrigger <= latest) ? latest - ((latest - lastTrigger) % period) : latest;
        std::int64_t from = predicted - period - half;
        // The search must not reach samples the ring has already overwritten. Going back to latest
        // gives the newest span there is; if even that starts too early, the lock is dropped.
        if (from < oldest)
        {
            from = latest - period - half;
            predicted = latest;
        }
        if (from < oldest || length < 3)
        {
            lastTrigger = -1;
            return ringPosition ((double) latest);
        }

        // A one-pole low pass at 1.5 f, so overtones do not cross zero between the periods.
        const double dt = 1.0 / c.sampleRate, rc = 1.0 / (juce::MathConstants<double>::twoPi * 1.5 * f);
        const float a = (float) (dt / (rc + dt));
        filtered.resize ((size_t) length);
        // Seeding with the first sample avoids a jump from zero. What is left of the transient
        // falls in the first period, whose crossings are skipped below.
        filtered[0] = sampleAt (c.left, from);
        float largest = 0.0f;
        for (int i = 1; i < length; ++i)
        {
            filtered[(size_t) i] = filtered[(size_t) i - 1] + a * (sampleAt (c.left, from + i) - filtered[(size_t) i - 1]);
            largest = std::max (largest, std::abs (filtered[(size_t) i]));
        }

        // The filtered signal must dip below minus 5 % of its peak before a rise counts, so small
        // wobbles around zero do not trigger. The floor of 0.0001 keeps near silence from arming
        // at all.
        const float threshold = -std::max (0.05f * largest, 0.0001f);
        bool armed = false, found = false;
        double best = 0.0;
        std::int64_t bestDistance = 0;
        for (int i = 0; i + 1 < length; ++i)
        {
            const float y0 = filtered[(size_t) i], y1 = filtered[(size_t) i + 1];
            if (y0 < threshold)
                armed = true;
            if (armed && y0 <= 0.0f && y1 > 0.0f)
            {
                // Disarmed before the skip, so a crossing in the settling period is used up and
                // not carried into the search range.
                armed = false;
                if (i + 1 < period)
                    continue;
                // Linear interpolation places the crossing between two samples: y0 = -0.1 and y1 =
                // 0.3 put it 0.25 past i. The divisor is above zero, because y0 <= 0 < y1 here.
                const double t = (double) (from + i) + (double) (-y0) / (double) (y1 - y0);
                const std::int64_t distance = std::abs ((std::int64_t) t - predicted);
                if (!found || distance < bestDistance)
                    found = true, best = t, bestDistance = distance;
            }
        }
        if (found)
        {
            if (best > (double) latest && best - period >= (double) oldest)
                best -= period; // a whole window must follow it
            // The lock keeps the whole sample and the caller gets the fraction too, so the trace
            // does not jitter by up to a sample. The next search makes up for the rounding.
            lastTrigger = (std::int64_t) std::floor (best);
            return ringPosition (best);
        }
        // No crossing this time, but a lock in hand: riding on the prediction carries the phase
        // over a short gap.
        if (lastTrigger >= 0)
        {
            lastTrigger = predicted;
            return ringPosition ((double) predicted);
        }
        return ringPosition ((double) latest);
    }

    // Puts the left edge on a line of the beat grid and marks how far the audio has come since. At
    // 120 bpm, 48 kHz and 1/16, a block starting at beat 3.3 is 0.05 beats or 1200 samples past
    // 3.25; with 512 samples written since it began, d is 1712, and the marker stands there in a
    // window of 6000.
    float WaveView::findSyncStart (const CaptureState& c, const TransportReading& t, int w)
    {
        if (t.blockPlaying && c.sampleRate > 0.0 && c.tempo > 0.0 && w >= 8)
        {
            const double beats = syncDivisionBeats[(size_t) std::clamp (syncDivision, 0, 4)];
            const double perBeat = 60.0 / c.tempo * c.sampleRate;
            const std::int64_t period = std::max<std::int64_t> (std::llround (perBeat * beats), 8);
            const std::int64_t lag = wrap (c.writePosition - t.blockStart); // samples since that block began
            const double b = t.blockBeat;
            const std::int64_t since = std::llround ((b - std::floor (b / beats) * beats) * perBeat);
            const std::int64_t clock = c.sampleClock;
            std::int64_t boundary = clock - lag - since;
            std::int64_t d = clock - boundary;
            // The newest sample may lie in a later division than the block's start: d = 6500 with
            // a period of 6000 moves the boundary on by 6000 and leaves d = 500.
            if (d >= period)
            {
                boundary += d - d % period;
                d = clock - boundary;
            }
            // The part after the marker is drawn from one window length earlier, so that older
            // cycle must still be in the ring as well.
            if (d >= 0 && boundary - w >= clock - ringSize)
            {
                nowMarker = (int) std::min<std::int64_t> (w, d);
                // Once d reaches w the window is full of new samples, so there is no older cycle
                // to show and no marker.
                if (nowMarker == w)
                    nowMarker = -1;
                return (float) wrap64 (boundary);
            }
        }
        // Not playing, or the grid window does not fit the ring: the latest w samples, off the
        // grid.
        nowMarker = -1;
        return (float) wrap (c.writePosition - w);
    }

    // A repaint that brings no new frame just draws the cached image again, so it neither strokes
    // the trace nor fades the older ones by an extra step.
    void WaveView::paint (juce::Graphics& g, const ViewFrame& f, const CaptureState& c, juce::Colour background)
    {
        const int w = (int) f.plot.getWidth(), h = (int) f.plot.getHeight();
        if (w < 4 || h < 4)
            return;
        const float scale = pixelScaleOf (g);
        const bool opaque = background.isOpaque();
        // Fading needs an alpha channel. Over an opaque background the image is plain RGB and is
        // wiped for each frame, so no older traces remain.
        const auto format = opaque ? juce::Image::RGB : juce::Image::ARGB;
        const int iw = imagePixels (f.plot.getWidth(), scale), ih = imagePixels (f.plot.getHeight(), scale);
        bool fresh = false;
        if (!image.isValid() || image.getWidth() != iw || image.getHeight() != ih || image.getFormat() != format)
        {
            image = juce::Image (format, iw, ih, true);
            fresh = true;
        }
        if (opaque && (fresh || imageBackground != background))
        {
            image.clear (image.getBounds(), background);
            imageBackground = background;
            fresh = true;
        }
        if (fresh || frame != lastFrameDrawn)
        {
            if (opaque)
                image.clear (image.getBounds(), background);
            else
                image.multiplyAllAlphas (0.55f); // the older traces fade out over a few frames
            juce::Graphics ig (image);
            // Moves the plot's corner to the image's origin first and scales second, so the
            // drawing code can keep the plot's own coordinates.
            ig.addTransform (juce::AffineTransform::translation (-f.plot.getX(), -f.plot.getY()).scaled (scale));
            drawWaveform (ig, c.left, f.plot, f.colour, windowStart, windowLength, nowMarker);
            lastFrameDrawn = frame;
            ++traceRedraws;
        }
        g.drawImage (image, f.plot, juce::RectanglePlacement::stretchToFit);
        if (f.controls)
            paintWaveGrid (g, f.plot);
    }

    // start may carry a fraction, and positions may run past either end of the ring, since
    // sampleAt wraps them.
    void drawWaveform (juce::Graphics& g, const std::vector<float>& ring, juce::Rectangle<float> area, juce::Colour colour,
                       float start, float length, int marker)
    {
        const int n = (int) area.getWidth();
        if (length < 2.0f || n < 2)
            return;
        const float cy = area.getCentreY(), amplitude = 0.45f * area.getHeight();
        const double spp = (double) length / n;
        const auto at = [&ring] (std::int64_t p) { return sampleAt (ring, p); };
        // Each column's reach of the trace: the samples it holds (or the one value it shows) and the
        // join to the next column's first value.
        std::vector<float> top ((size_t) n), bottom ((size_t) n), entry ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            // With a length of 6000 over 600 columns spp is 10, and a marker at 1712 makes column
            // 172 (sample 1720) the first to read 6000 samples back.
            const double shift = (marker >= 0 && i * spp >= marker) ? length : 0.0;
            const double p = i * spp + start - shift;
            const auto first = (std::int64_t) std::floor (p);
            if (spp <= 1.0)
            {
                const float frac = (float) (p - (double) first);
                const float y = cy - amplitude * (at (first) + frac * (at (first + 1) - at (first)));
                top[(size_t) i] = bottom[(size_t) i] = entry[(size_t) i] = y;
            }
            else
            {
                // At least one sample a column, even when rounding makes both ends meet.
                const auto end = std::max (first + 1, (std::int64_t) ((i + 1) * spp + start - shift));
                float lo = 1.0f, hi = -1.0f;
                for (auto k = first; k < end; ++k)
                    lo = std::min (lo, at (k)), hi = std::max (hi, at (k));
                // Screen y grows downwards, so the highest sample gives the top. entry takes that
                // top too, so the join runs to the next column's peak.
                top[(size_t) i] = entry[(size_t) i] = cy - amplitude * hi;
                bottom[(size_t) i] = cy - amplitude * lo;
            }
        }
        // The trace as one vertical run a column, thickened by the line's width: for a graph of one
        // value a column this reads as the stroked line, at a fraction of a path stroke's cost (six
        // busy windows repaint every frame).
        const auto runs = [&] (float width) {
            juce::RectangleList<float> list;
            list.ensureStorageAllocated (n);
            for (int i = 0; i < n; ++i)
            {
                // The last column has no neighbour and joins to its own bottom.
                const float next = i + 1 < n ? entry[(size_t) i + 1] : bottom[(size_t) i];
                const float y0 = std::min (top[(size_t) i], next) - width * 0.5f;
                const float y1 = std::max (bottom[(size_t) i], next) + width * 0.5f;
                // The columns are one unit wide and do not overlap, so the translucent pass lays
                // down an even alpha without darker seams.
                list.addWithoutMerging ({ area.getX() + (float) i, y0, 1.0f, y1 - y0 });
            }
            return list;
        };
        g.setColour (colour.withAlpha ((juce::uint8) 38));
        g.fillRectList (runs (4.0f));
        g.setColour (colour);
        g.fillRectList (runs (1.8f));
        if (marker >= 0)
        {
            g.setColour (colour.withAlpha ((juce::uint8) 89));
            g.fillRect (juce::Rectangle<float> (area.getX() + (float) (int) (marker / spp), area.getY() + 2.0f, 1.0f,
                                                std::max (0.0f, area.getHeight() - 4.0f)));
        }
    }

    // The 0.45 is the amplitude drawWaveform uses, so the outermost lines mark sample values of 1
    // and -1; the two have to change together.
    void paintWaveGrid (juce::Graphics& g, juce::Rectangle<float> plot)
    {
        const float cy = plot.getCentreY();
        g.setColour (juce::Colour (0x0CFFFFFFu));
        for (float k : { 0.25f, 0.5f, 0.75f, 1.0f })
            for (float sign : { -1.0f, 1.0f })
                g.fillRect (plot.getX(), cy + sign * 0.45f * plot.getHeight() * k, plot.getWidth(), 1.0f);
        for (int i = 1; i < 8; ++i)
            g.fillRect (plot.getX() + plot.getWidth() * (float) i / 8.0f, plot.getY(), 1.0f, plot.getHeight());
        g.setColour (juce::Colour (0x1AFFFFFFu));
        g.fillRect (plot.getX(), cy, plot.getWidth(), 1.0f);
    }

    // Blends from accent to amber up to an RMS of 0.25, then to red up to 0.5, where it stays:
    // 0.125 is halfway to amber, 0.375 halfway to red. Both branches give amber at 0.25, so the
    // colour does not jump.
    juce::Colour colourForLevel (const CaptureState& c, float start, float length, juce::Colour accent)
    {
        const float r = windowRms (c, start, length);
        const juce::Colour amber (0xFFFBBF24u), red (0xFFEF4444u);
        if (r < 0.25f)
            return accent.interpolatedWith (amber, 4.0f * r);
        return amber.interpolatedWith (red, std::min (4.0f * (r - 0.25f), 1.0f));
    }

    // An empty rectangle contains no point, so these buttons cannot be hit until painted again.
    // paintControlRow writes the controls of the current mode and leaves the other modes'
    // rectangles as they were, so after a mode change it takes this call to retire them.
    void WaveView::clearHits()
    {
        modeButtons = {};
        followButtons = {};
        divisionButtons = {};
        learnButton = {};
    }

    void WaveView::paintControlRow (juce::Graphics& g, const ViewFrame& f, const CaptureState& c, const juce::String& lockedName,
                                    double millis)
    {
        const float s = f.s;
        const auto row = f.secondRow;
        const auto white = juce::Colours::white;
        // The four modes, right-aligned.
        const auto modeFont = juraSemiBoldFont (8.5f * s);
        float widest = 0.0f;
        for (auto* l : modeLabels)
            widest = std::max (widest, textWidth (modeFont, l));
        const float mw = std::max (44.0f * s, widest + 12.0f * s), bh = 16.0f * s, gap = 3.0f * s;
        float x = row.getRight() - 4 * mw - 3 * gap;
        const float by = row.getCentreY() - bh / 2.0f;
        // Saved here because x moves on in the loop; the LEARN button is placed against it.
        const float modesLeft = x;
        for (int i = 0; i < 4; ++i, x += mw + gap)
        {
            modeButtons[(size_t) i] = { x, by, mw, bh };
            const bool on = (int) c.mode == i;
            button (g, modeButtons[(size_t) i], modeLabels[i], modeFont, on ? f.accent.withAlpha ((juce::uint8) 76) : juce::Colour (0x22FFFFFFu),
                    on ? white : juce::Colour (0x88FFFFFFu), s, on ? f.accent : juce::Colour());
        }

        if (c.mode == TriggerMode::follow)
        {
            const auto font = juraSemiBoldFont (9.0f * s);
            const float w = std::max (44.0f * s, std::max (textWidth (font, "Low"), textWidth (font, "High")) + 12.0f * s);
            const float h = std::min (row.getHeight(), 18.0f * s);
            for (int i = 0; i < 2; ++i)
            {
                followButtons[(size_t) i] = { row.getX() + (float) i * (w + gap), row.getCentreY() - h / 2.0f, w, h };
                const bool on = c.followTop == (i == 1);
                button (g, followButtons[(size_t) i], i == 0 ? "Low" : "High", font, on ? f.accent.withAlpha ((juce::uint8) 64) : juce::Colour (0x15FFFFFFu),
                        on ? white : juce::Colour (0x77FFFFFFu), s);
            }
        }
        else if (c.mode == TriggerMode::midi)
        {
            const auto font = juraSemiBoldFont (8.5f * s);
            const float w = std::max (textWidth (font, "LEARN") + 12.0f * s, 48.0f * s);
            learnButton = { modesLeft - 6.0f * s - w, by, w, bh };
            if (c.pickPending)
            {
                // The alpha swings between 0.4 and 0.8 about every 785 ms (2 pi / 0.008). A
                // pending pick counts as busy in requestRepaint, which keeps the pulse moving.
                const float pulse = 0.4f + 0.4f * (0.5f + 0.5f * (float) std::sin (0.008 * millis));
                const auto ink = f.accent.withAlpha (pulse);
                button (g, learnButton, "LEARN", font, f.accent.withAlpha ((juce::uint8) 76), ink, s, ink);
            }
            else if (c.lockedNoteId >= 0 && c.lockedNoteNumber >= 0)
                button (g, learnButton, lockedName, font, f.accent.withAlpha (0.2f), f.accent, s, f.accent);
            else
                button (g, learnButton, "LEARN", font, juce::Colour (0x15FFFFFFu), juce::Colour (0x88FFFFFFu), s);
        }
        else if (c.mode == TriggerMode::snap)
        {
            const auto font = juraSemiBoldFont (8.0f * s);
            float wide = 0.0f;
            for (auto* l : divisionLabels)
                wide = std::max (wide, textWidth (font, l));
            const float w = std::max (32.0f * s, wide + 8.0f * s);
            for (int i = 0; i < 5; ++i)
            {
                divisionButtons[(size_t) i] = { row.getX() + (float) i * (w + 2.0f * s), by, w, bh };
                const bool on = syncDivision == i;
                button (g, divisionButtons[(size_t) i], divisionLabels[i], font, on ? f.accent.withAlpha ((juce::uint8) 64) : juce::Colour (0x15FFFFFFu),
                        on ? white : juce::Colour (0x77FFFFFFu), s);
            }
        }

        // The status row.
        g.setFont (juraMediumFont (9.0f * s));
        g.setColour (juce::Colour (mutedText));
        g.drawText (statusText (c), f.lastRow, juce::Justification::centredLeft, true);
        g.drawText (levelText (c), f.lastRow, juce::Justification::centredRight, true);
    }

    juce::String WaveView::statusText (const CaptureState& c) const
    {
        switch (c.mode)
        {
            case TriggerMode::follow:
                if (c.followedHz <= 20.0f)
                    return "---";
                return juce::String (c.followedHz, 1) + " Hz" + (c.followTop ? " (top)" : " (root)");
            case TriggerMode::midi:
            {
                const float shown = displayFrequency (c);
                // A locked note with a usable frequency comes first, then the MIDI frequency; the
                // prompt to pick a note appears when neither is there.
                if (c.lockedNoteId >= 0 && shown > 20.0f)
                    return juce::String (shown, 1) + " Hz (locked)";
                if (c.lockedNoteHz > 20.0f)
                    return juce::String (c.lockedNoteHz, 1) + " Hz (MIDI)";
                return c.pickPending ? "Click a note..." : "No note";
            }
            case TriggerMode::snap: return juce::String ("Snap: ") + syncDivisionLabel (syncDivision);
            case TriggerMode::free: break;
        }
        return "Free";
    }

    juce::String WaveView::levelText (const CaptureState& c) const
    {
        const float rms = windowRms (c, windowStart, windowLength);
        // log10 never sees zero, and the floor joins up without a step, as 20 * log10 (0.0001) is
        // -80. An RMS of 0.5 reads -6.0 dB.
        const double db = rms > 0.0001f ? 20.0 * std::log10 (rms) : -80.0;
        return juce::String (db, 1) + " dB";
    }

    bool WaveView::pressLearn (CaptureState& c, juce::Point<float> p)
    {
        if (!learnButton.contains (p))
            return false;
        // Cancelling clears the flag alone, so the mode and a note locked earlier stay. A started
        // pick is completed by the window's tick, not here.
        if (c.pickPending)
            c.pickPending = false;
        else
        {
            c.mode = TriggerMode::midi;
            c.pickPending = true;
        }
        return true;
    }

    // The groups are tried in turn and the first hit ends the search. Controls of another mode
    // fail to match because their rectangles are empty, not because the mode is checked.
    bool WaveView::pressControlRow (CaptureState& c, juce::Point<float> p)
    {
        for (int i = 0; i < 4; ++i)
            if (modeButtons[(size_t) i].contains (p))
            {
                c.mode = (TriggerMode) i;
                return true;
            }
        for (int i = 0; i < 2; ++i)
            if (followButtons[(size_t) i].contains (p))
            {
                c.followTop = i == 1;
                return true;
            }
        for (int i = 0; i < 5; ++i)
            if (divisionButtons[(size_t) i].contains (p))
            {
                syncDivision = i;
                return true;
            }
        return false;
    }
} // namespace quillotone::scope
