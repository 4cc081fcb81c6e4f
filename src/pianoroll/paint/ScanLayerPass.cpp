/*
 * Paints the visible scan layers' spectrograms over the note area and then the active layer's
 * start handle. drawSpectrogramLayer builds a LayerDraw for each layer it can show, using the fine
 * picture where one matches the view and the stretched coarse one otherwise, and requests fine
 * pictures for later paints. drawComposite tries to merge the whole list into one image; if it
 * declines, drawOne lays the layers down in order. ScanPaintCache carries the merged image, the
 * voice's top row and the counters between paints, and the handle's rectangle is left in RollMouse
 * for the pointer.
 */
#include "pianoroll/paint/ScanLayerPass.h"

#include "extraction/ScanLayerList.h"
#include "extraction/SpectralImageRenderer.h"
#include "pianoroll/mouse/RollMouse.h"
#include "processor/QuillotoneAudioProcessor.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace quillotone
{
    namespace scanpaint
    {
        // The tab hangs down from gridTop, centred on the anchor: at scale 1 an anchor at x 100
        // gives a tab from 93 to 107, 18 pixels high.
        juce::Rectangle<float> startHandleBounds (float anchorX, float gridTop, float uiScale)
        {
            const float w = 14.0f * uiScale, h = 18.0f * uiScale;
            return {anchorX - w * 0.5f, gridTop, w, h};
        }
    } // namespace scanpaint

    namespace
    {
        void drawStartHandle (juce::Graphics& g, const RollFrame& f, juce::Rectangle<float> r, bool dragging)
        {
            const float s = f.uiScale;
            const juce::Colour accent (f.colours.accent);
            juce::Path tab;
            // The four flags round the two bottom corners only, so the tab sits flush against the
            // edge above it.
            tab.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), 1.35f * s, 1.35f * s, false, false, true, true);
            g.setColour (dragging ? accent : accent.withAlpha (0.85f));
            g.fillPath (tab);
            g.setColour (juce::Colours::black.withAlpha (0.35f));
            g.strokePath (tab, juce::PathStrokeType (1.0f * s));
            g.setColour (juce::Colours::black.withAlpha (0.55f));
            // Three grip dots, centred 4, 8 and 12 scaled pixels below the tab's top.
            for (float dy : {4.0f, 8.0f, 12.0f})
                g.fillRect (juce::Rectangle<float> (2.0f * s, 2.0f * s).withCentre ({r.getCentreX(), r.getY() + dy * s}));
            if (dragging)
            {
                // The cast selects the byte overload of withAlpha; 0x59 is 89 of 255, about 35
                // percent. The line below marks the dragged start down to the bottom of the view,
                // and the floor keeps it on a whole pixel.
                g.setColour (accent.withAlpha ((juce::uint8) 0x59));
                g.fillRect (juce::Rectangle<float> (std::floor (r.getCentreX()), r.getBottom(), 1.0f, (float) f.view.height - r.getBottom()));
            }
        }

        // One visible layer's picture as this paint lays it down.
        struct LayerDraw
        {
            juce::Image image;
            std::shared_ptr<const SpectralFineSnapshot> picture; // the fine one, kept alive while drawn
            bool pixelForPixel = false;
            int deviceX = 0, deviceY = 0;     // where a pixel-for-pixel picture's corner lands
            juce::Rectangle<float> target;    // where another picture is stretched to
            std::optional<juce::Rectangle<int>> band; // the display range's rows
            float opacity = 1.0f;
        };

        void drawOne (juce::Graphics& g, const LayerDraw& d, float pixelScale)
        {
            // The band clip and the opacity belong to this layer alone and are undone on return,
            // before the next layer is drawn.
            juce::Graphics::ScopedSaveState layerState (g);
            if (d.band)
                g.reduceClipRegion (*d.band);
            g.setOpacity (d.opacity);
            // Undoing the display scale makes one picture pixel cover one device pixel. At scale
            // 2, a deviceX of 201 becomes 100.5 in the context's units, which is device pixel 201
            // again.
            if (d.pixelForPixel)
                g.drawImageTransformed (d.image, juce::AffineTransform::scale (1.0f / pixelScale)
                                                     .translated ((float) d.deviceX / pixelScale, (float) d.deviceY / pixelScale));
            else
                g.drawImage (d.image, d.target, juce::RectanglePlacement::stretchToFit);
        }

        // Premultiplied ARGB scaled by a 0..256 factor, both channel pairs at once.
        inline juce::uint32 scaled (juce::uint32 p, juce::uint32 a) noexcept
        {
            // Handles two channels per multiplication. The largest product, 255 times 256, still
            // fits in 16 bits, so nothing spills into the neighbouring channel. A factor of 128
            // turns 0x80 into 0x40, and 256 returns the pixel unchanged.
            return ((((p & 0x00ff00ffu) * a) >> 8) & 0x00ff00ffu) | ((((p >> 8) & 0x00ff00ffu) * a) & 0xff00ff00u);
        }

        // Several full-view pictures laid on the same device pixels (the usual case: every layer's
        // fine picture is made for the same view) are blended here into one image, kept while the
        // same pictures and opacities are shown, and the context blends just that one: a context
        // blend of a whole view costs several milliseconds a layer. False when the layers need the
        // one-by-one path (a stretched or coarse picture, a display range, pictures apart).
        bool drawComposite (juce::Graphics& g, const std::vector<LayerDraw>& draws, float pixelScale, ScanPaintCache* cache)
        {
            // With a single layer there is nothing to merge, and without a cache there is nowhere
            // to keep the result.
            if (cache == nullptr || draws.size() < 2)
                return false;
            const auto& first = draws.front();
            // One layer that does not fit sends the whole list down the one-by-one path, which
            // keeps the stacking order intact. The ARGB test also lets the loops below read rows
            // as 32-bit pixels.
            for (const auto& d : draws)
                if (d.picture == nullptr || !d.pixelForPixel || d.band || d.deviceX != first.deviceX || d.deviceY != first.deviceY
                    || d.image.getWidth() != first.image.getWidth() || d.image.getHeight() != first.image.getHeight()
                    || d.image.getFormat() != juce::Image::ARGB)
                    return false;

            // The same pictures (held weakly: one gone, even if its memory is reused, is a change).
            auto& held = cache->layerCompositeKey;
            bool same = held.size() == draws.size();
            for (size_t k = 0; same && k < draws.size(); ++k)
            {
                const auto& [picture, opacity] = held[k];
                // Neither pointer ordering before the other means both share one owner, which is
                // tested without locking the weak pointer. Entries are compared by position, so
                // reordering the layers rebuilds the image too.
                same = !picture.expired() && !picture.owner_before (draws[k].picture) && !draws[k].picture.owner_before (picture)
                       && opacity == draws[k].opacity;
            }
            auto& composite = cache->layerComposite;
            if (!same || !composite.isValid() || composite.getWidth() != first.image.getWidth()
                || composite.getHeight() != first.image.getHeight())
            {
                // The image is allocated again only when the size changes. It is created
                // uncleared, because the blend zeroes each row before adding to it.
                if (!composite.isValid() || composite.getWidth() != first.image.getWidth() || composite.getHeight() != first.image.getHeight())
                    composite = juce::Image (juce::Image::ARGB, first.image.getWidth(), first.image.getHeight(), false, juce::SoftwareImageType());
                const int w = composite.getWidth(), h = composite.getHeight();
                juce::Image::BitmapData out (composite, juce::Image::BitmapData::writeOnly);
                // The source pixel views are opened once and stay open for the whole blend instead
                // of being reopened for each row.
                std::vector<std::unique_ptr<juce::Image::BitmapData>> sources;
                for (const auto& d : draws)
                    sources.push_back (std::make_unique<juce::Image::BitmapData> (d.image, juce::Image::BitmapData::readOnly));
                for (int y = 0; y < h; ++y)
                {
                    auto* row = reinterpret_cast<juce::uint32*> (out.getLinePointer (y));
                    std::fill_n (row, w, juce::uint32 { 0 });
                    for (size_t k = 0; k < draws.size(); ++k)
                    {
                        const auto* in = reinterpret_cast<const juce::uint32*> (sources[k]->getLinePointer (y));
                        // Opacity becomes a factor out of 256: 0.5 gives 128. A factor of 0 skips
                        // the layer, and 256 takes the pixels as they are.
                        const auto extra = (juce::uint32) juce::roundToInt (draws[k].opacity * 256.0f);
                        if (extra == 0)
                            continue;
                        for (int x = 0; x < w; ++x)
                        {
                            const auto s = extra >= 256 ? in[x] : scaled (in[x], extra);
                            // Premultiplied source over destination. An opaque pixel has alpha 255
                            // and leaves a factor of 1, which reduces what lies below to 0; alpha
                            // 128 keeps half of it. Since premultiplied channels do not exceed
                            // their alpha, the sum stays within 255 and cannot carry into the next
                            // channel.
                            row[x] = s + scaled (row[x], 256u - (s >> 24));
                        }
                    }
                }
                // The key is replaced together with the pixels. It holds weak pointers, so the
                // cache does not keep old pictures alive.
                held.clear();
                for (const auto& d : draws)
                    held.emplace_back (d.picture, d.opacity);
            }
            // Each layer's opacity is already in the merged pixels, so the result is drawn at full
            // strength.
            g.setOpacity (1.0f);
            g.drawImageTransformed (composite, juce::AffineTransform::scale (1.0f / pixelScale)
                                                   .translated ((float) first.deviceX / pixelScale, (float) first.deviceY / pixelScale));
            return true;
        }
    } // namespace

    // Finds the row below which nearly all loud columns have their highest strong cell, or -1 when
    // the snapshot is not drawable or no cell is strong enough. The start handle is placed just
    // above that row.
    int scanpaint::voiceTopRowOf (const SpectralAnalysisSnapshot& snap)
    {
        if (!snap.isDrawable())
            return -1;
        float loudest = 0.0f;
        for (float p : snap.columnPeak)
            loudest = std::max (loudest, p);
        std::vector<int> tops;
        const auto rows = (size_t) snap.rows;
        for (int c = 0; c < snap.columns; ++c)
        {
            // Columns peaking below a quarter of the loudest one are left out, so near silence has
            // no say. A column without a stored peak is still examined.
            if ((size_t) c < snap.columnPeak.size() && snap.columnPeak[(size_t) c] < 0.25f * loudest)
                continue;
            // The grid is stored column by column, with higher rows standing for higher pitches;
            // the scan therefore runs from the top row down and stops at the first cell of at
            // least 0.6.
            const float* column = snap.grid.data() + (size_t) c * rows;
            for (int r = snap.rows - 1; r >= 0; --r)
                if (column[r] >= 0.6f)
                {
                    tops.push_back (r);
                    break;
                }
        }
        if (tops.empty())
            return -1;
        std::sort (tops.begin(), tops.end());
        // Takes the value at nine tenths of the sorted list, so a few stray high columns do not
        // lift the result. Eleven entries give index 9, the second highest; a single entry gives
        // index 0.
        return tops[(tops.size() - 1) * 9 / 10];
    }

    void drawSpectrogramLayer (juce::Graphics& g, const RollFrame& f, HitZones&)
    {
        // Cleared before the early returns, so a paint that draws no handle leaves none for the
        // pointer to find.
        if (f.mouse != nullptr)
            f.mouse->scanAnchorHandle = {};
        auto* cache = f.scanPaintCache;
        const bool timed = f.processor != nullptr && f.processor->perfOverlayOn.load (std::memory_order_relaxed);
        const double startMs = timed ? juce::Time::getMillisecondCounterHiRes() : 0.0;
        // These counters describe one paint and start at zero even when no layer is drawn.
        if (cache != nullptr)
            cache->fineDrawn = cache->coarseDrawn = cache->fineRequested = cache->released = 0;
        if (f.scanLayers == nullptr || f.scanLayers->layers.empty())
            return;
        const auto& v = f.view;
        const auto a = v.getNoteArea();
        const juce::Rectangle<float> area (a[0], a[1], a[2], a[3]);
        const float h = v.getRowHeight();
        const float top108 = v.noteNumberToY (108);
        // Maps a fractional pitch to the middle of its row, measured from pitch 108. pitchAtY is
        // its exact inverse and gives the pitches at the edges of the view.
        const auto centreY = [&] (double p) { return (float) (108.0 - p) * h + top108 + h * 0.5f; };
        const auto pitchAtY = [&] (float y) { return 108.0 - ((y - top108) - h * 0.5f) / h; };
        // Picture rows are a quarter of a semitone, so e is half a picture row. Extending the
        // centres of 107.75 and 21 by it covers 348 whole rows; at 16 pixels per semitone each is
        // 4 pixels high.
        const float e = h / 8.0f;
        const float gridTop = centreY (107.75) - e, gridBottom = centreY (21.0) + e;
        if (gridBottom - gridTop <= 1.0f || area.isEmpty())
            return;

        // Looks at all layers, so a soloed layer that is itself hidden still keeps the others from
        // showing.
        const bool anySolo = std::any_of (f.scanLayers->layers.begin(), f.scanLayers->layers.end(),
                                          [] (const auto& l) { return l != nullptr && l->solo; });
        const auto* active = f.scanLayers->getActiveScanLayer();
        const bool dragging = f.mouse != nullptr && f.mouse->gestures.scanOffset.active;
        // The drag offset is in beats and moves the active layer alone: half a beat at 80 pixels
        // per beat shifts it by 40 pixels.
        const float dragShift = dragging ? (float) f.mouse->gestures.scanOffset.delta * v.getPixelsPerBeat() : 0.0f;
        bool activeDrawn = false;
        float anchorX = 0.0f;
        std::optional<float> preferredHandleY;

        // The visible view at the display's own pixels, and what is left of the fine budget.
        const float pixelScale = std::max (1.0f, f.physicalScale);
        SpectralViewRequest view;
        view.startBeat = v.xToBeat (area.getX());
        view.endBeat = v.xToBeat (area.getRight());
        view.highPitch = pitchAtY (area.getY());
        view.lowPitch = pitchAtY (area.getBottom());
        // The size is in device pixels: an area 800 wide at scale 1.5 asks for 1200.
        view.width = juce::roundToInt (area.getWidth() * pixelScale);
        view.height = juce::roundToInt (area.getHeight() * pixelScale);
        view.scale = std::clamp (pixelScale * h * 0.045f, 0.8f, 2.5f);
        // Widened before multiplying, so a large view cannot overflow int.
        const long long viewPixels = (long long) view.width * view.height;
        // One view is set aside for the active layer up front. If the budget equals three views,
        // two remain for the other layers; it may also start below zero, and then no other layer
        // gets a fine picture.
        long long budget = scanpaint::fineBudgetPixels - viewPixels;
        const bool viewValid = view.width >= 1 && view.height >= 1 && view.endBeat > view.startBeat && view.highPitch > view.lowPitch;

        std::vector<LayerDraw> draws;
        for (const auto& layer : f.scanLayers->layers)
        {
            if (layer == nullptr || layer->analyser == nullptr)
                continue;
            auto& analyser = *layer->analyser;
            if (!layer->visible || (anySolo && !layer->solo))
            {
                analyser.invalidateViews(); // a hidden layer gives its fine view back at once
                if (cache != nullptr)
                    ++cache->released;
                continue;
            }
            const auto colour = analyser.getColourView();
            if (!colour.image.isValid())
                continue;
            const bool isActive = layer.get() == active;
            const float shift = isActive ? dragShift : 0.0f;
            if (isActive)
            {
                const auto latest = analyser.getLatestSnapshot();
                // The row is worked out again only when the snapshot is a different object, which
                // spares scanning the whole grid on each paint.
                if (cache != nullptr && latest != nullptr && latest->isDrawable() && latest.get() != cache->voiceTopSnapshot)
                {
                    cache->voiceTopSnapshot = latest.get();
                    cache->voiceTopRow = scanpaint::voiceTopRowOf (*latest);
                }
                // Turns the row back into a pitch: row 156 is 39 semitones above 21, so pitch 60,
                // and an octave shift of 1 makes it 72.
                if (cache != nullptr && cache->voiceTopRow >= 0)
                    preferredHandleY = centreY (cache->voiceTopRow * 0.25 + 21.0 + 12.0 * analyser.octaveShift);
            }
            // The coarse picture's edges already include the drag shift, while the fine branch
            // further down adds it to its own edges.
            const float x0 = v.beatToX (colour.startBeat) + shift, x1 = v.beatToX (colour.endBeat) + shift;
            if (x1 - x0 <= 1.0f)
                continue;
            if (isActive)
            {
                activeDrawn = true;
                anchorX = x0;
            }

            bool fine = viewValid && analyser.fineView && analyser.isAnalysisComplete();
            if (fine && !isActive)
            {
                // The active layer always has its fine picture; the others while the budget lasts.
                if (budget < viewPixels)
                    fine = false;
                else
                    budget -= viewPixels;
            }
            // A layer that lost its turn in the budget, or whose analysis is not complete,
            // releases its fine view just as a hidden one does.
            if (!fine)
                analyser.invalidateViews();

            LayerDraw draw;
            draw.opacity = std::clamp (layer->opacity, 0.0f, 1.0f);
            // A set range also keeps drawComposite from merging, since the layers then need a
            // clip.
            if (f.scanRangeMinHz > 0.0 && f.scanRangeMinHz < f.scanRangeMaxHz)
            {
                const double ref = std::max (1.0, (double) analyser.fields.tuningReference);
                // The tuning reference is pitch 69, so twice that frequency gives 81. The octave
                // shift is added so the band moves with the layer, and the floor of 1 on the
                // reference avoids dividing by zero.
                const auto pitchOf = [&] (double hz) { return 12.0 * std::log2 (hz / ref) + 69.0 + 12.0 * analyser.octaveShift; };
                const float yTop = centreY (pitchOf (f.scanRangeMaxHz)), yBottom = centreY (pitchOf (f.scanRangeMinHz));
                draw.band = juce::Rectangle<float>::leftTopRightBottom (area.getX(), yTop, area.getRight(), yBottom).getSmallestIntegerContainer();
            }
            const auto finePicture = fine ? analyser.getFineSnapshot() : nullptr;
            bool drewFine = false;
            // A picture of this analysis made at this zoom is drawn over its own view, so one a little
            // behind a scroll moves with the content; one made for another size or zoom waits for its
            // successor behind the coarse picture.
            const bool sameZoom = finePicture != nullptr && finePicture->view.width == view.width && finePicture->view.height == view.height
                                  && std::abs ((finePicture->view.topPitch - finePicture->view.bottomPitch) - (view.highPitch - view.lowPitch)) < 1.0e-3
                                  && std::abs ((finePicture->view.endBeat - finePicture->view.startBeat) - (view.endBeat - view.startBeat)) < 1.0e-6;
            // The generation must match the coarse picture's, so a fine picture of an earlier
            // analysis is not shown for the present one.
            if (sameZoom && finePicture->image.isValid() && finePicture->sourceGeneration == colour.sourceGeneration)
            {
                const auto& fv = finePicture->view;
                const float fx0 = v.beatToX (fv.startBeat), fx1 = v.beatToX (fv.endBeat);
                const float fy0 = centreY (fv.topPitch), fy1 = centreY (fv.bottomPitch);
                if (fx1 - fx0 > 1.0f && fy1 - fy0 > 1.0f)
                {
                    const auto& picture = finePicture->image;
                    draw.picture = finePicture;
                    draw.image = picture;
                    // True when the picture's span on the display is within half a pixel of its
                    // own size in both directions; otherwise it is stretched to its target.
                    draw.pixelForPixel = std::abs ((fx1 - fx0) * pixelScale - (float) picture.getWidth()) < 0.5f
                                         && std::abs ((fy1 - fy0) * pixelScale - (float) picture.getHeight()) < 0.5f;
                    if (draw.pixelForPixel)
                    {
                        // Made at the display's pixels for this very view: laid on whole device pixels, a
                        // plain copy rather than a resampling of every pixel.
                        draw.deviceX = (int) std::round ((fx0 + shift) * pixelScale);
                        draw.deviceY = (int) std::round (fy0 * pixelScale);
                    }
                    else
                        draw.target = juce::Rectangle<float> (fx0 + shift, fy0, fx1 - fx0, fy1 - fy0);
                    drewFine = true;
                }
            }
            if (!drewFine)
            {
                draw.image = colour.image;
                draw.target = juce::Rectangle<float> (x0, gridTop, x1 - x0, gridBottom - gridTop);
            }
            // Draws are kept in layer order, so later layers lie over earlier ones.
            draws.push_back (std::move (draw));
            if (cache != nullptr)
                ++(drewFine ? cache->fineDrawn : cache->coarseDrawn);
            if (fine)
            {
                // This paint has already taken its fine picture above, so whatever the request
                // produces can be seen in a later paint at the earliest.
                analyser.prepareView (view);
                if (cache != nullptr)
                    ++cache->fineRequested;
            }
        }

        g.saveState();
        // The clip reaches down to the bottom of the view rather than stopping at the note area's
        // own height.
        g.reduceClipRegion (juce::Rectangle<float>::leftTopRightBottom (area.getX(), area.getY(), area.getRight(), (float) v.height)
                                .getSmallestIntegerContainer());
        if (!drawComposite (g, draws, pixelScale, cache))
            for (const auto& d : draws)
                drawOne (g, d, pixelScale);
        // Ends the clip before the handle is drawn, so at the side edges of the area the tab may
        // be seen whole.
        g.restoreState();

        // Set only if the active layer passed every skip above, so anchorX is valid here and
        // includes the drag shift.
        if (activeDrawn)
        {
            auto handle = scanpaint::startHandleBounds (anchorX, area.getY(), f.uiScale);
            if (preferredHandleY)
            {
                const float s = f.uiScale;
                // Puts the tab's bottom 2 scaled pixels above the voice's top row: with that row
                // at y 300 and scale 1, the tab runs from 280 to 298. If that would be above the
                // note area, the tab keeps its place at the top edge. It is also held back from
                // passing the bottom of the view, so in a 600 pixel view a wish for 590 becomes
                // 582.
                const float c = *preferredHandleY - 18.0f * s - 2.0f * s;
                if (c >= handle.getY())
                    handle.setY (std::min (std::max ((float) v.height - 18.0f * s, handle.getY()), c));
            }
            // A handle scrolled fully out of the area is neither drawn nor recorded, so it cannot
            // be grabbed there.
            if (handle.getRight() >= area.getX() && handle.getX() <= area.getRight())
            {
                drawStartHandle (g, f, handle, dragging);
                if (f.mouse != nullptr)
                    f.mouse->scanAnchorHandle = handle;
            }
        }
        // Holds the slowest recent paint and lets it fade by half a percent per timed paint: after
        // a peak of 8 ms, a 2 ms paint leaves 7.96 ms. Paints that returned early do not reach
        // this line.
        if (timed && cache != nullptr)
            cache->spectrogramPaintSeconds = std::max ((float) ((juce::Time::getMillisecondCounterHiRes() - startMs) / 1000.0),
                                                       cache->spectrogramPaintSeconds * 0.995f);
    }
} // namespace quillotone
