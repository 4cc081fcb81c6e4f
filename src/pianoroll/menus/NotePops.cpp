/*
 * Turns notes into short fading pictures: each one swells slightly while a tinted outline spreads
 * from it. snapshotNotesImage paints the notes into images and appends them to the shared NotePops
 * list, with positions relative to the note's beat and pitch. From then on the stored images are
 * enough, so the notes themselves may be gone. drawNotePops works out each picture from the clock
 * alone and changes no pop, while tickNotePops requests the repaints and erases finished pops.
 * Capture, drawing and ticking must therefore use the same millisecond clock.
 */
#include "pianoroll/menus/NotePops.h"

#include "model/CurveEvaluation.h"
#include "pianoroll/core/RollView.h"
#include "pianoroll/paint/DrawOrder.h"
#include "pianoroll/paint/RollFrame.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
    namespace
    {
        // The lowest and highest offsets the note's curve reaches: its points, its LFOs' generated
        // points and 65 samples of the effective curve; 0 and 0 without points.
        std::pair<double, double> curveExtent (const NoteData& n)
        {
            double lo = 0.0, hi = 0.0;
            if (n.pitchPoints.empty() && n.pitchLfos.empty())
                return {lo, hi};
            bool any = false;
            auto take = [&] (double v)
            {
                // The first value replaces the starting zeros, so a curve running from 2 to 5
                // gives 2 and 5, not 0 and 5.
                lo = any ? std::min (lo, v) : v;
                hi = any ? std::max (hi, v) : v;
                any = true;
            };
            for (const auto& p : n.pitchPoints)
                take (p.value);
            for (const auto& lfo : n.pitchLfos)
                for (const auto& p : lfo.generatedPoints)
                    take (p.value);
            for (int k = 0; k <= 64; ++k)
            {
                const double t = k / 64.0;
                const std::vector<PitchPoint>* curve = &n.pitchPoints;
                // The loop has no break, so where LFOs overlap the last one in the list that
                // covers t wins; outside them the note's own points count.
                for (const auto& lfo : n.pitchLfos)
                    if (!lfo.generatedPoints.empty() && t >= lfo.startTime && t <= lfo.endTime)
                        curve = &lfo.generatedPoints;
                if (!curve->empty())
                    take (evaluatePitchPoints (*curve, t));
            }
            return {lo, hi};
        }
    } // namespace

    juce::Image makeOutlineMask (const juce::Image& noteImage, int r)
    {
        const int w = noteImage.getWidth(), h = noteImage.getHeight();
        juce::Image out (juce::Image::ARGB, std::max (1, w), std::max (1, h), true);
        if (w <= 0 || h <= 0)
            return out;
        const juce::Image::BitmapData src (noteImage, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData dst (out, juce::Image::BitmapData::writeOnly);
        auto opaque = [&] (int x, int y) { return src.getPixelColour (x, y).getAlpha() > 127; };
        // With r at 0 the search below would not run and the mask would stay empty.
        r = std::max (r, 1);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                if (!opaque (x, y))
                    continue;
                bool edge = false;
                // Looks outwards one distance at a time and stops at the first hit. With r = 2, a
                // pixel at x = 1 finds the border at d = 2 and counts as edge, even inside a solid
                // area.
                for (int d = 1; d <= r && !edge; ++d)
                {
                    const int xs[] = {x - d, x + d, x, x}, ys[] = {y, y, y - d, y + d};
                    // The border tests come first, so opaque is not asked for a pixel outside the
                    // image.
                    for (int k = 0; k < 4 && !edge; ++k)
                        edge = xs[k] < 0 || ys[k] < 0 || xs[k] >= w || ys[k] >= h || !opaque (xs[k], ys[k]);
                }
                if (edge)
                    dst.setPixelColour (x, y, juce::Colours::white);
            }
        return out;
    }

    int snapshotNotesImage (NotePops& pops, const PopCapture& c, const std::vector<NoteData>& localNotes,
                            const std::vector<int>& ids)
    {
        // More than 64 ids give no pops at all, not the first 64.
        if (!c.deleteAnimation || ids.empty() || ids.size() > (size_t) NotePops::maxNotes || !c.showing)
            return 0;

        // These point into localNotes and hold only during this call. Walking the notes instead of
        // the ids drops unknown ids and ignores repeated ones.
        std::vector<const NoteData*> notes;
        for (const auto& n : localNotes)
            if (std::find (ids.begin(), ids.end(), n.id) != ids.end())
                notes.push_back (&n);
        if (notes.empty())
            return 0;
        // The order set here decides the stagger, since the start time below comes from the index.
        sortForSnapshot (notes);

        const auto& v = c.view;
        // One or two notes get 4,000,000 pixels each; 64 notes get 125,000 each.
        const double budget = std::min (NotePops::totalPixelBudget / (double) notes.size(), NotePops::notePixelBudget);
        const double maxScale = juce::jlimit (1.0, 3.0, (double) c.deviceScale);
        const float rh = v.getRowHeight(), ppb = v.getPixelsPerBeat();
        const auto area = v.getNoteArea();
        const float areaX = area[0], areaY = area[1], areaRight = area[0] + area[2];

        int added = 0;
        for (size_t index = 0; index < notes.size(); ++index)
        {
            const auto& n = *notes[index];
            const float noteX = v.beatToX (n.startBeat);
            const float lengthPx = ppb * (float) n.lengthBeats;
            const auto [lo, hi] = curveExtent (n);
            const float baseY = v.pitchToY (n.exactPitch());
            // y grows downwards, so the highest offset gives the top edge.
            const float curveTop = baseY - rh * (float) hi, curveBottom = baseY - rh * (float) lo;
            // Room for the stroke around the curve: a row height of 20 and a line width of 1 give
            // 24 pixels.
            const float margin = 0.7f * rh * std::max (n.lineWidth, 1.0f) + 10.0f;
            const float x0 = std::floor (std::max (areaX, noteX - 10.0f));
            const float x1 = std::ceil (std::min (areaRight, noteX + lengthPx + 10.0f));
            const float y0 = std::floor (std::max (std::min (areaY, (float) c.componentHeight), curveTop - margin));
            const float y1 = std::ceil (std::min ((float) c.componentHeight, curveBottom + margin));
            const float bw = x1 - x0, bh = y1 - y0;
            // A note scrolled out of the area ends up with a tiny or negative size here. It is
            // skipped but keeps its index, so later notes start no earlier.
            if (bw < 2.0f || bh < 2.0f)
                continue;
            // The root turns a pixel count into a scale per side. A 1000 x 500 box with a budget
            // of 125,000 gives 0.5, which is just kept; with 4,000,000 it gives about 2.83, then
            // capped by the device scale.
            const double scale = std::min (std::sqrt (budget / ((double) bw * bh)), maxScale);
            if (scale < 0.5)
                continue;

            NotePopImage pop;
            const int iw = std::max (1, (int) std::ceil (bw * scale)), ih = std::max (1, (int) std::ceil (bh * scale));
            pop.noteImage = juce::Image (juce::Image::ARGB, iw, ih, true, juce::SoftwareImageType());
            {
                // The context ends with this block, so drawing is finished before the mask reads
                // the pixels.
                juce::Graphics g (pop.noteImage);
                // Moves the box corner to the image origin, then enlarges: with x0 = 100 and scale
                // 2, roll x 110 lands on image x 20.
                g.addTransform (juce::AffineTransform::translation (-x0, -y0).scaled ((float) scale));
                if (c.paintNote)
                    c.paintNote (g, n, c.isSelected && c.isSelected (n.id));
            }
            // The radius is in image pixels, so the outline stays about one roll pixel thick at
            // any scale.
            pop.outlineImage = makeOutlineMask (pop.noteImage, std::max ((int) std::round (scale), 1));
            pop.startBeat = n.startBeat;
            pop.pitch = n.exactPitch();
            pop.boxOffsetX = x0 - noteX;
            pop.boxOffsetY = y0 - baseY;
            pop.boxWidth = bw;
            pop.boxHeight = bh;
            // getNotePopBounds divides by these two, so they must stay above zero.
            pop.capturePixelsPerBeat = std::max (0.001f, ppb);
            pop.captureRowHeight = std::max (0.001f, rh);
            pop.intensity = c.soloActive && !n.solo ? 0.28f : 1.0f;
            // Index 0 starts at once, index 3 starts 36 ms later.
            pop.startTimeMs = c.nowMs + NotePops::staggerMs * (double) index;
            pops.images.push_back (std::move (pop));
            ++added;
        }
        return added;
    }

    juce::Rectangle<float> getNotePopBounds (const NotePopImage& pop, const RollView& view)
    {
        // Ratio of the present zoom to the captured one: from 50 to 100 pixels per beat, a 40 wide
        // box becomes 80 and an offset of -10 becomes -20.
        const float sx = view.getPixelsPerBeat() / pop.capturePixelsPerBeat;
        const float sy = view.getRowHeight() / pop.captureRowHeight;
        return {view.beatToX (pop.startBeat) + sx * pop.boxOffsetX, view.pitchToY (pop.pitch) + sy * pop.boxOffsetY,
                sx * pop.boxWidth, sy * pop.boxHeight};
    }

    namespace
    {
        juce::Colour outlineTint (juce::Colour accent, float alpha)
        {
            const float r = accent.getFloatRed(), g = accent.getFloatGreen(), b = accent.getFloatBlue();
            // Weighted brightness of the accent; a dark one moves a third of the way to white, so
            // a channel of 0 becomes 84.
            if (std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b) < 0.6f)
            {
                auto lift = [] (juce::uint8 ch) { return (juce::uint8) (255.0 - (255.0 - ch) * 0.6666667); };
                accent = juce::Colour (lift (accent.getRed()), lift (accent.getGreen()), lift (accent.getBlue()));
            }
            const int a = alpha <= 0.0f ? 0 : alpha >= 1.0f ? 255 : (int) std::round (alpha * 255.0f);
            return accent.withAlpha ((juce::uint8) a);
        }

        juce::AffineTransform mapOnto (const juce::Image& image, juce::Rectangle<float> r, float s)
        {
            // Fits the image to r whatever its pixel size, then scales by s around the centre of
            // r, so the pop grows evenly to all sides.
            return juce::AffineTransform::scale (r.getWidth() / (float) image.getWidth(), r.getHeight() / (float) image.getHeight())
                .translated (r.getX(), r.getY())
                .scaled (s, s, r.getCentreX(), r.getCentreY());
        }
    } // namespace

    void drawNotePops (juce::Graphics& g, const NotePops& pops, const RollView& view, int componentHeight, double nowMs,
                       juce::Colour accent)
    {
        if (pops.images.empty())
            return;
        juce::Graphics::ScopedSaveState save (g);
        const auto area = view.getNoteArea();
        // Limited to the component height so that the clip height cannot go negative.
        const float top = std::min (area[1], (float) componentHeight);
        g.reduceClipRegion (juce::Rectangle<float> (area[0], top, area[2], (float) componentHeight - top).toNearestInt());
        const auto clip = g.getClipBounds();
        if (clip.isEmpty())
            return;
        for (const auto& pop : pops.images)
        {
            const auto r = getNotePopBounds (pop, view);
            // The outline grows to 1.12 times the box, 6 % on each side, so 7 % plus 2 pixels
            // covers it in the visibility test.
            const float mx = 0.07f * r.getWidth() + 2.0f, my = 0.07f * r.getHeight() + 2.0f;
            const auto grown = r.expanded (mx, my);
            if (grown.getWidth() <= 0.0f || grown.getHeight() <= 0.0f || !grown.intersects (clip.toFloat()))
                continue;
            const double raw = (nowMs - pop.startTimeMs) / NotePops::lifetimeMs;
            // Before its start a pop has a negative raw, so a stays 0 and the note image is drawn
            // at full size and strength while it waits its turn.
            const double a = juce::jlimit (0.0, 1.0, raw), k = 1.0 - a;
            // Eases out over the first 40 % of the lifetime: the swelling to 1.05 is complete
            // after 96 ms.
            const double e = std::sin (std::min (a / 0.4, 1.0) * juce::MathConstants<double>::halfPi);
            // The cube fades fast: halfway through, at 120 ms, 0.125 of the intensity is left.
            const float o = (float) (k * k * k) * pop.intensity;
            if (o <= 0.004f)
                continue;
            if (pop.noteImage.isValid())
            {
                g.setOpacity (o);
                g.drawImageTransformed (pop.noteImage, mapOnto (pop.noteImage, r, (float) (1.0 + 0.05 * e)));
                g.setOpacity (1.0f);
            }
            // Unlike the note image, the outline appears only once the pop's own start time is
            // reached.
            if (raw >= 0.0 && pop.outlineImage.isValid())
            {
                const float s2 = (float) ((1.0 - k * k) * 0.1 + 1.02);
                juce::Graphics::ScopedSaveState inner (g);
                // The mask serves as the clip, so the fill below colours just the silhouette's
                // edge. The inner saved state keeps this clip from reaching the next pop.
                g.reduceClipRegion (pop.outlineImage, mapOnto (pop.outlineImage, r, s2));
                if (!g.isClipEmpty())
                {
                    g.setColour (outlineTint (accent, (float) (0.9 * pop.intensity * k * k)));
                    g.fillRect (g.getClipBounds());
                }
            }
        }
    }

    void drawNotePopsPass (juce::Graphics& g, const RollFrame& f, HitZones&)
    {
        if (f.notePops == nullptr || f.notePops->images.empty())
            return;
        // The pops age on the roll's millisecond counter, the clock of the frame.
        drawNotePops (g, *f.notePops, f.view, f.view.height, (double) f.nowMs, juce::Colour (f.colours.accent));
    }

    bool tickNotePops (NotePops& pops, const RollView& view, double nowMs, const std::function<void (juce::Rectangle<int>)>& repaint)
    {
        // No increment here: erasing moves the next pop into slot i, so i advances only when a pop
        // is kept.
        for (size_t i = 0; i < pops.images.size();)
        {
            auto& pop = pops.images[i];
            const auto r = getNotePopBounds (pop, view);
            // Slightly more than the outline's largest size of 1.12, so no drawn edge is left
            // behind.
            const float w = std::max (1.13f * r.getWidth() + 4.0f, 0.0f), h = std::max (1.13f * r.getHeight() + 4.0f, 0.0f);
            const auto grown = juce::Rectangle<float> (w, h).withCentre (r.getCentre());
            const auto box = juce::Rectangle<int>::leftTopRightBottom ((int) std::floor (grown.getX()), (int) std::floor (grown.getY()),
                                                                    (int) std::ceil (grown.getRight()), (int) std::ceil (grown.getBottom()));
            // Covers both the place last repainted and the present one, so scrolling or zooming
            // leaves no trail. On the first tick deviceBox is still empty and the new box is
            // enough.
            juce::Rectangle<int> area;
            if (box.isEmpty())
                area = pop.deviceBox;
            else if (pop.deviceBox.getWidth() <= 0 || pop.deviceBox.getHeight() <= 0)
                area = box;
            else
                area = box.getUnion (pop.deviceBox);
            if (repaint)
                repaint (area);
            // Checked after the repaint request, so a finished pop's area is still refreshed. Age
            // counts from the pop's own start: one staggered by 24 ms goes 264 ms after the
            // capture.
            if (nowMs - pop.startTimeMs >= NotePops::lifetimeMs)
            {
                pops.images.erase (pops.images.begin() + (std::ptrdiff_t) i);
                continue;
            }
            pop.deviceBox = box;
            ++i;
        }
        return !pops.images.empty();
    }
} // namespace quillotone
