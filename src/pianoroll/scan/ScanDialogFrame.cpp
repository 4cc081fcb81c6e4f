#include "pianoroll/scan/ScanDialogFrame.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace quillotone::scan
{
    // The framework calls it for every repaint of the roll, and paints the roll through it when the
    // roll is painted as part of its window.
    class ScanDialogFrame::Hook : public juce::CachedComponentImage
    {
    public:
        Hook (ScanDialogFrame& f, juce::Component& c) : frame (f), component (c) {}

        void paint (juce::Graphics& g) override
        {
            const juce::ScopedValueSetter<bool> inWindow (frame.painting, true);
            component.paintEntireComponent (g, false);
        }
        bool invalidateAll() override
        {
            frame.behindChangedAll();
            return true;
        }
        bool invalidate (const juce::Rectangle<int>& area) override
        {
            frame.behindChanged (area);
            return true;
        }
        void releaseResources() override { frame.release(); }

    private:
        ScanDialogFrame& frame;
        juce::Component& component;
    };

    namespace
    {
        // A rectangle of the roll in the device pixels of a picture of it.
        juce::Rectangle<int> devicePixels (juce::Rectangle<int> r, juce::Rectangle<int> roll, float device)
        {
            return ((r - roll.getPosition()).toFloat() * device).getSmallestIntegerContainer();
        }

        // Both pictures are opaque and of one format: rows copied as bytes.
        void copyPixels (const juce::Image& from, juce::Point<int> fromOrigin, juce::Image& to, juce::Point<int> toOrigin, juce::Rectangle<int> r)
        {
            r = r.getIntersection (from.getBounds() + fromOrigin).getIntersection (to.getBounds() + toOrigin);
            if (r.isEmpty())
                return;
            const juce::Image::BitmapData src (from, r.getX() - fromOrigin.x, r.getY() - fromOrigin.y, r.getWidth(), r.getHeight());
            juce::Image::BitmapData dst (to, r.getX() - toOrigin.x, r.getY() - toOrigin.y, r.getWidth(), r.getHeight(),
                                         juce::Image::BitmapData::writeOnly);
            jassert (src.pixelStride == dst.pixelStride);
            for (int y = 0; y < r.getHeight(); ++y)
                std::memcpy (dst.getLinePointer (y), src.getLinePointer (y), (size_t) (r.getWidth() * src.pixelStride));
        }

        // The dim laid over opaque pixels of the picture, as the framework blends a solid colour
        // over them: each component becomes the colour's premultiplied one plus the pixel's times
        // one less the colour's alpha, in 256ths. Eight components at a time in one 64-bit word,
        // in 16-bit lanes (the framework's blend takes one pixel at a time).
        void dimPixels (juce::Image& image, const juce::RectangleList<int>& area)
        {
            const auto dim = juce::Colour (scanDialogDim).getPixelARGB();
            const auto keep = (juce::uint32) (0x100 - dim.getAlpha());
            const juce::uint32 over[3] = {dim.getBlue(), dim.getGreen(), dim.getRed()}; // the bytes of a PixelRGB
            jassert (std::max ({over[0], over[1], over[2]}) + ((255u * keep) >> 8) <= 255u); // never clamps
            std::vector<juce::uint8> pattern;
            for (auto r : area)
            {
                r = r.getIntersection (image.getBounds());
                if (r.isEmpty())
                    continue;
                juce::Image::BitmapData data (image, r.getX(), r.getY(), r.getWidth(), r.getHeight(), juce::Image::BitmapData::readWrite);
                jassert (data.pixelFormat == juce::Image::RGB && data.pixelStride == 3);
                const size_t bytes = (size_t) r.getWidth() * 3;
                pattern.resize (bytes);
                for (size_t i = 0; i < bytes; ++i)
                    pattern[i] = (juce::uint8) over[i % 3];
                const auto* add = pattern.data();
                constexpr juce::uint64 lanes = 0x00ff00ff00ff00ffull;
                for (int y = 0; y < r.getHeight(); ++y)
                {
                    auto* p = data.getLinePointer (y);
                    size_t i = 0;
                    for (; i + 8 <= bytes; i += 8)
                    {
                        juce::uint64 v, plus;
                        std::memcpy (&v, p + i, 8);
                        std::memcpy (&plus, add + i, 8);
                        // A lane's product stays below 2^16: no lane spills into the next.
                        const auto even = (((v & lanes) * keep) >> 8) & lanes;
                        const auto odd = (((v >> 8) & lanes) * keep) & ~lanes;
                        v = (even | odd) + plus; // no component passes 255 (above)
                        std::memcpy (p + i, &v, 8);
                    }
                    for (; i < bytes; ++i)
                        p[i] = (juce::uint8) (add[i] + (((juce::uint32) p[i] * keep) >> 8));
                }
            }
        }

        // The parts whose keys differ, by the areas the dialog's last paint gave them.
        juce::Rectangle<int> changedParts (const ScanDialogKeys& now, const ScanDialogKeys& before, const ScanAudioDialog& dialog)
        {
            juce::Rectangle<int> area;
            for (size_t p = partWhole + 1; p < scanDialogParts; ++p)
                if (now[p] != before[p])
                    area = area.isEmpty() ? dialog.partAreas()[p] : area.getUnion (dialog.partAreas()[p]);
            return area;
        }
    } // namespace

    ScanDialogFrame::ScanDialogFrame() = default;
    ScanDialogFrame::~ScanDialogFrame() { detach(); }

    void ScanDialogFrame::attach (juce::Component& roll)
    {
        if (owner == &roll)
            return;
        detach();
        owner = &roll;
        hook = new Hook (*this, roll);
        roll.setCachedComponentImage (hook); // the roll owns it now, and repaints
    }

    void ScanDialogFrame::detach()
    {
        if (owner != nullptr)
        {
            auto* roll = std::exchange (owner, nullptr);
            hook = nullptr;
            roll->setCachedComponentImage (nullptr);
        }
        release();
    }

    void ScanDialogFrame::release()
    {
        composed = {};
        under = {};
        picture = {};
        dialogShown = false;
        stale.clear();
    }

    void ScanDialogFrame::behindChanged (juce::Rectangle<int> area)
    {
        if (dialogRepainting || ownChildArea.contains (area))
            return;
        stale.add (area);
    }

    void ScanDialogFrame::behindChangedAll()
    {
        if (dialogRepainting)
            return;
        stale.clear();
        stale.add (bounds.isEmpty() && owner != nullptr ? owner->getLocalBounds() : bounds);
    }

    juce::Rectangle<int> ScanDialogFrame::dialogChangeArea (const ScanAudioDialog& dialog, const ScanAudioScene& scene) const
    {
        const auto whole = scanDialogArea (scene);
        if (!composed.isValid() || !dialogShown)
            return whole;
        const auto keys = dialog.partKeys (scene, device);
        if (keys[partWhole] != shown[partWhole])
            return whole;
        return changedParts (keys, shown, dialog).getIntersection (whole);
    }

    void ScanDialogFrame::repaintForDialog (juce::Component& roll, juce::Rectangle<int> area)
    {
        if (area.isEmpty())
            return;
        const juce::ScopedValueSetter<bool> own (dialogRepainting, true);
        roll.repaint (area);
    }

    void ScanDialogFrame::paint (juce::Graphics& g, ScanAudioDialog& dialog, const ScanAudioScene& scene,
                                 const std::function<void (juce::Graphics&)>& behind)
    {
        const float scale = std::max (0.25f, std::abs (g.getInternalContext().getPhysicalPixelScaleFactor()));
        const auto roll = scene.area.getSmallestIntegerContainer();
        const auto keys = dialog.partKeys (scene, scale);
        const auto toRoll = juce::AffineTransform::translation ((float) -roll.getX(), (float) -roll.getY()).scaled (scale);

        // Size, device scale, theme, interface scale or the dialog's whole changed: all of it again.
        if (!composed.isValid() || roll != bounds || scale != device || behindKey != shownBehindKey || !dialogShown || keys[partWhole] != shown[partWhole])
        {
            bounds = roll;
            device = scale;
            shownBehindKey = behindKey;
            dialogArea = scanDialogArea (scene);
            const auto all = devicePixels (bounds, bounds, device), below = devicePixels (dialogArea, bounds, device);
            composed = juce::Image (juce::Image::RGB, std::max (1, all.getRight()), std::max (1, all.getBottom()), false);
            under = juce::Image (juce::Image::RGB, std::max (1, below.getWidth()), std::max (1, below.getHeight()), false);
            picture = juce::Image (juce::Image::ARGB, under.getWidth(), under.getHeight(), true);
            stale.clear();
            stale.add (bounds);
            dialogShown = false;
        }
        const auto underOrigin = devicePixels (dialogArea, bounds, device).getPosition();
        const auto underPixels = under.getBounds() + underOrigin;
        const auto toPicture = toRoll.translated ((float) -underOrigin.x, (float) -underOrigin.y);
        // The dialog over what the pixels of the dimmed roll hold: its picture laid over them.
        const auto layDialog = [&] (const juce::RectangleList<int>& pixels)
        {
            juce::Graphics cg (composed);
            if (cg.reduceClipRegion (pixels) && cg.reduceClipRegion (underPixels))
                cg.drawImageAt (picture, underOrigin.x, underOrigin.y);
        };
        if (!dialogShown)
        {
            // The dialog drawn whole into its picture, over nothing.
            juce::Graphics pg (picture);
            pg.addTransform (toPicture);
            dialog.paintDialog (pg, scene);
        }

        // What changed behind the modal and is to be shown now: the roll, the dim, the dialog.
        stale.clipTo (bounds);
        juce::RectangleList<int> redo (stale);
        redo.clipTo (g.getClipBounds());
        if (!redo.isEmpty())
        {
            // Taken out first: a pass that asks for another frame repaints while it paints.
            stale.subtract (redo);
            juce::RectangleList<int> pixels;
            for (const auto& r : redo)
                pixels.add (devicePixels (r, bounds, device));
            {
                juce::Graphics rg (composed);
                rg.reduceClipRegion (pixels); // whole device pixels: nothing blends at the edges
                rg.addTransform (toRoll);
                {
                    const juce::Graphics::ScopedSaveState passes (rg);
                    behind (rg);
                }
                dimPixels (composed, pixels);
                for (const auto& r : pixels)
                    copyPixels (composed, {}, under, underOrigin, r);
            }
            layDialog (pixels);
            ++counts.behindPaints;
            counts.lastBehind = redo;
        }

        // The dialog's own changes: the part drawn again in its picture, then laid again over the
        // dimmed roll kept under it.
        if (dialogShown)
        {
            const auto area = changedParts (keys, shown, dialog).getIntersection (dialogArea);
            if (!area.isEmpty())
            {
                const auto pixels = devicePixels (area, bounds, device).getIntersection (underPixels);
                picture.clear (pixels - underOrigin);
                {
                    juce::Graphics pg (picture);
                    pg.reduceClipRegion (pixels - underOrigin);
                    pg.addTransform (toPicture);
                    dialog.paintDialog (pg, scene);
                }
                copyPixels (under, underOrigin, composed, {}, pixels);
                layDialog (pixels);
                ++counts.dialogPaints;
                counts.lastDialog = area;
                // A change no repaint asked for (the typed field taking the focus repaints only
                // itself, not the box's outline): the window is asked for the rest of it.
                if (owner != nullptr && !g.getClipBounds().contains (area))
                    repaintForDialog (*owner, area);
            }
        }
        shown = keys;
        dialogShown = true;

        // One opaque copy of the picture over the clip.
        juce::Graphics::ScopedSaveState saved (g);
        g.setColour (juce::Colours::black);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.drawImageTransformed (composed, juce::AffineTransform::scale (1.0f / device).translated ((float) bounds.getX(), (float) bounds.getY()));
    }
} // namespace quillotone::scan
