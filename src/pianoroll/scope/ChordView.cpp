/*
 * Turns the chord's pitches into a list of rotated points on each tick and strokes that list on
 * paint. Yaw advances by a fixed step or follows the transport's angle plus spinOffset, so code
 * that moves yaw by hand in sync mode must derive spinOffset again, or the next tick snaps the
 * figure back. paintControls stores the rectangles that pressControls tests, so presses find
 * nothing until the row has been painted.
 */
#include "pianoroll/scope/ChordView.h"

#include "ui/NoteNames.h"
#include "ui/StyleFonts.h"

#include <algorithm>
#include <cmath>

namespace quillotone::scope
{
    namespace
    {
        constexpr double twoPi = juce::MathConstants<double>::twoPi;
        constexpr float halfPi = juce::MathConstants<float>::halfPi;
        constexpr const char* divisionNames[] { "4 bars", "2 bars", "1 bar", "1/2 bar", "1 beat" };
        constexpr double divisionBars[] { 4.0, 2.0, 1.0, 0.5, 0.25 };
    } // namespace

    // An empty callback counts as no notes. During an orbit yaw is left to dragOrbit, but the
    // curve is still rebuilt.
    bool ChordView::tick (const std::function<std::vector<double>()>& chordPitches, const TransportReading& t, double tempo, double now)
    {
        pitches = chordPitches ? chordPitches() : std::vector<double> {};
        if (!orbiting)
        {
            const double next = spinSync ? syncedSpinAngle (t, tempo, now) + spinOffset : yaw + spinSpeed;
            // fmod keeps the sign, so a negative angle needs one more turn to land in 0..2 pi:
            // -0.5 becomes about 5.78.
            yaw = (float) std::fmod (next, twoPi);
            if (yaw < 0.0f)
                yaw += (float) twoPi;
        }
        buildCurve (now);
        return !points.empty();
    }

    void ChordView::buildCurve (double now)
    {
        points.clear();
        const size_t n = pitches.size();
        if (n == 0)
            return; // the last figure's radius stays: the hint is scaled as that figure was
        maxRadius = 0.001f;
        // With one or two notes z runs a quarter cycle ahead of x, so the pair traces a circle; a
        // second note changes only the speed of y.
        double r1 = 1.0, r2 = 1.0, phi = 0.25;
        if (n == 2)
            r1 = std::pow (2.0, (pitches[1] - pitches[0]) / 12.0);
        else if (n >= 3)
        {
            // Expects ascending pitches. Four notes use indices 2 and 3; 60, 64, 67 give the
            // ratios 1.260 and 1.498.
            r1 = std::pow (2.0, (pitches[n / 2] - pitches[0]) / 12.0);
            r2 = std::pow (2.0, (pitches[n - 1] - pitches[0]) / 12.0);
            phi = 0.0;
        }
        const double t0 = std::fmod (now / 1000.0 * 6.0, 1.0e6); // six root cycles a second
        const float cy = std::cos (yaw), sy = std::sin (yaw), cp = std::cos (pitch), sp = std::sin (pitch);
        points.reserve ((size_t) curvePoints);
        for (int i = 0; i < curvePoints; ++i)
        {
            const double u = 8.0 * i / (curvePoints - 1) + t0;
            const float x = (float) std::sin (twoPi * u), y = (float) std::sin (twoPi * r1 * u + 0.4),
                        z = (float) std::sin (twoPi * (r2 * u + phi));
            // Measured before the rotation, which keeps lengths, so turning the view does not
            // alter the drawn size.
            maxRadius = std::max (maxRadius, std::sqrt (x * x + y * y + z * z));
            // Yaw turns x and z about the vertical axis, then pitch tilts y against the new depth.
            // The third stored value is that depth, larger towards the viewer.
            const float X = z * sy + x * cy, w = z * cy - x * sy;
            points.push_back ({ X, y * cp - w * sp, w * cp + y * sp });
        }
    }

    // The host's beat wins over the internal one, and the free count serves when neither runs.
    // Each call stores the beat used, so the turn carries on from there when a transport stops.
    float ChordView::syncedSpinAngle (const TransportReading& t, double tempo, double now)
    {
        double beat;
        if (t.hostPlaying)
            beat = t.hostBeat;
        else if (t.internalRunning)
            beat = t.internalBeat;
        else
        {
            beat = freeBeat;
            // A zero lastReadingMs means there is no earlier reading to count from. The 250 ms cap
            // keeps a long gap from becoming a leap; at 120 bpm, 16 ms add 0.032 beat.
            if (lastReadingMs > 0.0 && now >= lastReadingMs)
                beat += std::min (now - lastReadingMs, 250.0) / 60000.0 * std::max (tempo, 20.0);
        }
        freeBeat = beat;
        lastReadingMs = now;
        // Bar length in quarter notes: 6/8 gives 3. The lower limits keep a zero in the time
        // signature from causing a division by zero here or below.
        const double perBar = std::max (t.numerator * 4.0 / std::max (t.denominator, 1), 1.0);
        const double cycle = perBar * divisionBars[std::clamp (spinDivision, 0, 4)];
        // In 4/4 at one turn per bar, beat 5 gives phase 0.25. Beats below zero leave a negative
        // remainder, raised by one.
        double phase = std::fmod (beat / cycle, 1.0);
        if (phase < 0.0)
            phase += 1.0;
        return (float) (phase * twoPi);
    }

    // In sync mode the track has five equal steps, and the clamp brings the far right end, where 5
    // x t is 5, back to index 4. Otherwise the lowest 3 percent stops the spin.
    void ChordView::setSpinFromSlider (float x)
    {
        const float t = std::clamp ((x - spinTrack.getX()) / std::max (spinTrack.getWidth(), 1.0f), 0.0f, 1.0f);
        if (spinSync)
            spinDivision = std::clamp ((int) std::floor (5.0f * t), 0, 4);
        else
            spinSpeed = t < 0.03f ? 0.0f : 0.02f * t;
    }

    juce::String ChordView::spinDivisionName (int index) { return divisionNames[std::clamp (index, 0, 4)]; }

    juce::String ChordView::intervalText() const
    {
        juce::String text;
        // Cast before subtracting, so that an empty list gives -1 and not a huge unsigned number.
        const int count = std::min ((int) pitches.size() - 1, 3);
        for (int i = 1; i <= count; ++i)
        {
            const double interval = pitches[(size_t) i] - pitches[0];
            juce::String part;
            const auto ratio = nearestJustRatio (interval, 45.0);
            if (ratio.found)
            {
                part << ratio.numerator << ":" << ratio.denominator;
                // A deviation that would print as 0.0 is left out. Negative numbers bring their
                // own sign, so only the plus is added.
                if (std::abs (ratio.deviationCents) >= 0.05)
                    part << "  " << (ratio.deviationCents > 0.0 ? "+" : "") << juce::String (ratio.deviationCents, 1) << "c";
            }
            else
                part << juce::String (interval, 2) << "st";
            text << (i > 1 ? "   " : "") << part;
        }
        if (count < 1)
            text = "Drag to orbit";
        return text + juce::String::fromUTF8 ("  \xc2\xb7  from MIDI");
    }

    void ChordView::paint (juce::Graphics& g, const ViewFrame& f)
    {
        const auto plot = f.plot;
        // Pixels per curve unit, fitting the farthest point in whatever the rotation: a 200 pixel
        // side and radius 1.6 give 57.5.
        const float k = std::min (plot.getWidth(), plot.getHeight()) * 0.46f / std::max (maxRadius, 0.001f);
        if (k < 6.0f * f.s)
            return;
        if (points.empty())
        {
            g.setFont (juraMediumFont (11.0f * f.s));
            g.setColour (juce::Colour (0x55FFFFFFu));
            g.drawText ("Play or select notes", plot, juce::Justification::centred, false);
            return;
        }
        for (auto& b : bands)
            b.clear();
        const auto c = plot.getCentre();
        const auto at = [&] (const std::array<float, 3>& p) { return juce::Point<float> (c.x + k * p[0], c.y - k * p[1]); };
        int previous = -1;
        for (size_t i = 1; i < points.size(); ++i)
        {
            // The mean depth of the segment's ends, mapped from -1..1 to 0..1. Rotated points can
            // lie beyond that range, and the 0.999 limit keeps the band at 5 or below; a mean of
            // 0.4 gives band 4.
            const float depth = std::clamp (((points[i - 1][2] + points[i][2]) / 2.0f + 1.0f) / 2.0f, 0.0f, 0.999f);
            const int band = (int) (6.0f * depth);
            // Starting again at the previous point keeps the curve joined where it crosses bands.
            if (band != previous)
                bands[(size_t) band].startNewSubPath (at (points[i - 1]));
            bands[(size_t) band].lineTo (at (points[i]));
            previous = band;
        }
        // Far bands go first, so the nearer, brighter and thicker ones lie on top.
        for (int b = 0; b < 6; ++b)
        {
            if (bands[(size_t) b].isEmpty())
                continue;
            const float d = ((float) b + 0.5f) / 6.0f;
            g.setColour (f.colour.withAlpha (0.18f + 0.8f * d));
            g.strokePath (bands[(size_t) b], juce::PathStrokeType ((0.6f + 1.6f * d) * f.s));
        }
    }

    void ChordView::paintControls (juce::Graphics& g, const ViewFrame& f)
    {
        const float s = f.s;
        const auto row = f.lastRow;
        const auto font = juraMediumFont (9.0f * s);
        g.setFont (font);
        const juce::Colour muted (mutedText);
        const float value = spinSync ? (float) (spinDivision + 1) / 5.0f : std::clamp (spinSpeed / 0.02f, 0.0f, 1.0f);
        const auto valueText = spinSync ? spinDivisionName (spinDivision)
                                        : (spinSpeed < 0.00001f ? juce::String ("Off") : juce::String (spinSpeed / 0.004f, 1) + "x");
        float x = 0.0f;
        spinTrack = paintLabelledTrack (g, row, font, "SPIN", 70.0f * s, value, 2.0f * s, valueText, f.accent, s, x);
        x += 6.0f * s;
        syncButton = { x, row.getY() + 2.0f * s, font.getStringWidthFloat ("SYNC") + 10.0f * s, row.getHeight() - 4.0f * s };
        g.setColour (spinSync ? f.accent.withAlpha (0.22f) : juce::Colour (0x18FFFFFFu));
        g.fillRoundedRectangle (syncButton, 3.0f * s);
        g.setColour (spinSync ? f.accent : juce::Colour (0x40FFFFFFu));
        g.drawRoundedRectangle (syncButton.reduced (0.5f), 3.0f * s, 1.0f);
        g.setColour (spinSync ? f.accent.brighter (0.3f) : muted);
        g.drawText ("SYNC", syncButton, juce::Justification::centred, false);
        g.setColour (muted);
        g.drawText (intervalText(), row.withLeft (syncButton.getRight() + 6.0f * s), juce::Justification::centredRight, true);
    }

    bool ChordView::pressControls (juce::Point<float> p, const TransportReading& t, double tempo, double now)
    {
        // The empty test is needed because an unpainted rectangle, once expanded, would catch
        // presses near the origin.
        if (!spinTrack.isEmpty() && spinTrack.expanded (6.0f).contains (p))
        {
            spinDrag = true;
            setSpinFromSlider (p.x);
            return true;
        }
        if (!syncButton.isEmpty() && syncButton.expanded (2.0f).contains (p))
        {
            spinSync = !spinSync;
            if (spinSync)
            {
                // Cleared before the angle is read, so time spent out of sync is not added to the
                // free beat.
                lastReadingMs = 0.0;
                spinOffset = yaw - syncedSpinAngle (t, tempo, now); // the curve continues where it was
            }
            return true;
        }
        return false;
    }

    void ChordView::startOrbit (juce::Point<float> p)
    {
        orbiting = true;
        orbitFrom = p;
        pitchAtPress = pitch;
        yawAtPress = yaw;
    }

    void ChordView::dragOrbit (juce::Point<float> p, const TransportReading& t, double tempo, double now)
    {
        // Measured from the press, so rounding does not build up over a drag; 100 pixels turn the
        // figure 0.8 rad.
        yaw = yawAtPress + 0.008f * (p.x - orbitFrom.x);
        if (spinSync)
            spinOffset = yaw - syncedSpinAngle (t, tempo, now);
        pitch = std::clamp (pitchAtPress + 0.008f * (p.y - orbitFrom.y), -halfPi, halfPi);
        // Within about 3 degrees of either limit the tilt snaps to it, so an exact view from above
        // or below is easy to reach.
        if (std::abs (pitch - halfPi) < 0.05236f)
            pitch = halfPi;
        else if (std::abs (pitch + halfPi) < 0.05236f)
            pitch = -halfPi;
    }
} // namespace quillotone::scope
