/*
 * Builds fixed-size cue snapshots, evaluates automation curves, renders beep samples and turns
 * display measurements into interface scales. The scale functions are pure arithmetic on numbers
 * handed to them, while two separate functions read the desktop and report zeros or an empty
 * record when no display can be found. Those empty results are valid input: the arithmetic answers
 * 100 percent for them. Nothing here keeps state between calls.
 */
#include "processor/ProcessorRecords.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace quillotone
{
    PublishedTriggerCues::PublishedTriggerCues (uint64_t v, const std::vector<TriggerCue>& cues) : version (v)
    {
        // Cues past the sixteenth are dropped, and entries at or beyond count keep their defaults,
        // so readers must stop at count.
        count = (int)std::min<size_t> (cues.size(), (size_t)maxTriggerCues);
        for (int i = 0; i < count; ++i)
        {
            const auto& c = cues[(size_t)i];
            // Filled by position, so this order must follow the field order of Entry; the cue's
            // name is left out.
            entries[(size_t)i] = {c.note,    c.beat,       c.endBeat, c.allOctaves, c.anyKey,
                                  c.enabled, c.colorIndex, c.loopDur, c.loopBack,   c.sync};
        }
    }

    std::vector<AutomationPoint> TriggerModRoute::defaultCurve()
    {
        AutomationPoint a, b;
        b.time = 1.0;
        b.value = 1.0;
        return {a, b};
    }

    double evaluateBezierCurve (const std::vector<AutomationPoint>& points, double x) noexcept
    {
        const auto n = points.size();
        if (n == 0)
            return 0.0;
        // Outside the curve the end values hold. The points must be in time order, since front and
        // back are taken as the extremes.
        if (x <= points.front().time)
            return points.front().value;
        if (x >= points.back().time)
            return points.back().value;

        // Both segment ends are inclusive and the first match wins, so an x exactly on an inner
        // point is answered by the earlier segment.
        for (size_t i = 0; i + 1 < n; ++i)
        {
            const auto& p = points[i];
            const auto& q = points[i + 1];
            if (!(p.time <= x && x <= q.time))
                continue;

            // Points at practically the same time form a step; returning here avoids dividing by a
            // near-zero width.
            const double dt = q.time - p.time;
            if (dt < 0.0001)
                return p.value;
            const double u = (x - p.time) / dt;
            if (p.handleOutX == 0.0 && p.handleOutY == 0.0 && q.handleInX == 0.0 && q.handleInY == 0.0)
                return p.value + (q.value - p.value) * u;

            // Handles are offsets from their own point, with time rescaled to 0..1 across the
            // segment: with dt 2, a handleInX of -0.5 gives x2 = 0.75. Clamping keeps time from
            // running backwards along the curve, so each x has one answer.
            const double x1 = juce::jlimit (0.0, 1.0, p.handleOutX / dt);
            const double y1 = p.value + p.handleOutY;
            const double x2 = juce::jlimit (0.0, 1.0, q.handleInX / dt + 1.0);
            const double y2 = q.value + q.handleInY;

            double s = u;
            for (int step = 0; step < 8; ++step)
            {
                const double is = 1.0 - s;
                const double bx = 3.0 * is * is * s * x1 + 3.0 * is * s * s * x2 + s * s * s;
                const double err = bx - u;
                if (std::abs (err) < 0.0001)
                    break;
                const double dx = 3.0 * is * is * x1 + 6.0 * is * s * (x2 - x1) + 3.0 * s * s * (1.0 - x2);
                // A nearly flat slope would throw the next Newton step far off, so the current s
                // is kept.
                if (std::abs (dx) < 0.00001)
                    break;
                s = juce::jlimit (0.0, 1.0, s - err / dx);
            }
            const double is = 1.0 - s;
            return is * is * is * p.value + 3.0 * is * is * s * y1 + 3.0 * is * s * s * y2 + s * s * s * q.value;
        }
        // Reached when no segment matches, as with a NaN x, which fails every comparison above.
        return 0.0;
    }

    void generateBeep (juce::AudioBuffer<float>& buffer, double frequency, double sampleRate)
    {
        if (sampleRate <= 0.0)
            sampleRate = 44100.0;
        // At 44100 Hz this gives 6615 samples, with 132 for the attack and 1323 for the release.
        const int length = (int)(0.15 * sampleRate);
        const int attack = (int)(0.003 * sampleRate);
        const int release = (int)(0.03 * sampleRate);
        if (length < 1)
            return;
        if (buffer.getNumSamples() != length || buffer.getNumChannels() != 1)
            buffer.setSize (1, length);

        auto* out = buffer.getWritePointer (0);
        const double phaseStep = juce::MathConstants<double>::twoPi * frequency / sampleRate;
        for (int i = 0; i < length; ++i)
        {
            // The ramps start and end the tone near silence to avoid clicks. A ramp of zero
            // samples never enters its branch, so neither division can be by zero.
            double e = 1.0;
            if (i < attack)
                e = (double)i / (double)attack;
            else if (i > length - release)
                e = (double)(length - i) / (double)release;
            out[i] = (float)(std::sin ((double)i * phaseStep) * 0.55 * e);
        }
    }

    int defaultInterfaceScale (const DisplayMetrics& d) noexcept
    {
        if (!d.present || d.usableWidth < 200 || d.usableHeight < 200)
            return 100;

        double factor = 1.0;
        if (d.widthMm >= 100.0 && d.heightMm >= 60.0 && d.totalWidth >= 200)
        {
            const double pitch = d.widthMm / (double)d.totalWidth;
            if (pitch > 0.05 && pitch < 1.5)
            {
                const double diagonal = std::sqrt (d.widthMm * d.widthMm + d.heightMm * d.heightMm) / 25.4;
                // Larger screens get a larger base. A pitch of 0.15 mm on a 27 inch screen gives
                // 0.3 / 0.15 * 650 / 650 = 2, which is 200 percent.
                const double base = diagonal <= 17.5 ? 550.0 : (diagonal <= 34.0 ? 650.0 : 900.0);
                factor = 0.3 / pitch * base / 650.0;
            }
        }

        int scale = 25 * (int)std::lround (factor * 4.0);
        if (scale < 100)
            return 100;
        scale = std::min (scale, 200);
        // Treats the editor as 960 by 600 at 100 percent, with 40 pixels of height held back. A
        // usable 1280 by 840 gives a fit of 1.33, so 200 steps down to 125. The loop stops at 100
        // even if that does not fit.
        const double fit = std::min ((d.usableHeight - 40) / 600.0, d.usableWidth / 960.0);
        while (scale > 100 && scale / 100.0 > fit + 1.0e-6)
            scale -= 25;
        return scale;
    }

    int largestFittingPluginScale (int width, int height) noexcept
    {
        if (width < 200 || height < 200)
            return 100;
        // On 1920 by 1080, 150 fails because 164000 is below 192000, while 125 passes on both
        // width and height.
        for (int percent : {200, 175, 150, 125, 100})
            if ((width - 280) * 100 >= percent * 1280 && (height - 200) * 100 >= percent * 640)
                return percent;
        return 75;
    }

    int defaultPluginScale (int fittingScale, int recommendedScale) noexcept
    {
        return std::max (75, std::min (fittingScale, std::max (75, recommendedScale)));
    }

    std::pair<int, int> displayUnderMouseSize()
    {
        if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
            return {0, 0};
        auto& desktop = juce::Desktop::getInstance();
        const auto& displays = desktop.getDisplays();
        const auto* display = displays.getDisplayForPoint (desktop.getMousePosition());
        if (display == nullptr)
            display = displays.getPrimaryDisplay();
        if (display == nullptr)
            return {0, 0};
        return {display->userArea.getWidth(), display->userArea.getHeight()};
    }

    DisplayMetrics mainDisplayMetrics()
    {
        DisplayMetrics m;
        if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
            return m;
        const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        if (display == nullptr)
            return m;
        m.present = true;
        m.usableWidth = display->userArea.getWidth();
        m.usableHeight = display->userArea.getHeight();
        m.totalWidth = display->totalArea.getWidth();
        // The framework gives no physical size here; the logical density stands in for it when the
        // display reports one (dpi is pixels per inch of the physical screen).
        if (display->dpi > 0.0)
        {
            // Dividing by scale converts to logical pixels, matching totalWidth: 192 dpi at scale
            // 2 is about 3.78 pixels per mm, so 1920 pixels measure 508 mm.
            const double pixelsPerMm = display->dpi / display->scale / 25.4;
            m.widthMm = m.totalWidth / pixelsPerMm;
            m.heightMm = display->totalArea.getHeight() / pixelsPerMm;
        }
        return m;
    }
} // namespace quillotone
