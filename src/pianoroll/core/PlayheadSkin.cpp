/*
 * Loads a playhead picture and draws it scaled, optionally tinted. Both loaders end in the same
 * state: either the drawable or the image is set, the aspect matches it and the rendered slots are
 * empty. draw turns the target size into a pixel key, renderedFor finds or makes the bitmap for
 * that key, and a transform fits the bitmap to the target.
 */
#include "pianoroll/core/PlayheadSkin.h"

#include "settings/AppSettings.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{

std::pair<float, float> PlayheadSkin::getFittedSize (float size) const noexcept
{
    if (aspect < 1.0f)
        return { aspect * size, size };
    return { size, size / aspect };
}

void PlayheadSkin::clear()
{
    drawable.reset();
    image = {};
    slots = {};
    nextSlot = 0;
    aspect = 1.0f;
}

bool PlayheadSkin::loadSvgText (const juce::String& svg)
{
    // Icons drawn in the text colour come out black; tinting recolours them.
    const auto text = svg.replace ("currentColor", "#000000", true);
    const auto xml = juce::parseXML (text);
    if (xml == nullptr)
        return false;
    auto built = juce::Drawable::createFromSVG (*xml);
    if (built == nullptr)
        return false;
    const auto bounds = built->getDrawableBounds();
    // The negated comparisons also refuse NaN bounds, and a zero height never reaches the division
    // for the aspect.
    if (!(bounds.getWidth() > 0.0f) || !(bounds.getHeight() > 0.0f))
        return false;
    // The old picture is dropped only once the new one has passed every check. clear() also
    // empties the slots, which would otherwise go on showing the old picture under the same key.
    clear();
    drawable = std::move (built);
    aspect = bounds.getWidth() / bounds.getHeight();
    return true;
}

juce::String PlayheadSkin::extensionOf (const juce::String& path)
{
    const int dot = path.lastIndexOfChar ('.');
    const int slash = path.lastIndexOfChar ('\\');
    return dot >= 0 && dot > slash ? path.substring (dot) : juce::String();
}

bool PlayheadSkin::loadFile (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty() || file.isDirectory() || !file.existsAsFile() || file.getSize() > maxFileBytes)
        return false;
    if (extensionOf (path).equalsIgnoreCase (".svg"))
        return loadSvgText (file.loadFileAsString());
    auto loaded = juce::ImageFileFormat::loadFrom (file);
    if (!loaded.isValid() || loaded.getWidth() < 1 || loaded.getHeight() < 1)
        return false;
    clear();
    aspect = (float) loaded.getWidth() / (float) loaded.getHeight();
    image = loaded.convertedToFormat (juce::Image::ARGB);
    return true;
}

const juce::Image* PlayheadSkin::renderedFor (int key)
{
    // The validity test matters as well as the key, since a slot gets its key before its bitmap is
    // made.
    for (auto& slot : slots)
        if (slot.key == key && slot.rendered.isValid())
            return &slot.rendered;
    // The two slots are refilled in turn, so a pointer returned earlier holds its picture only
    // until its slot comes round again.
    auto& slot = slots[(size_t) nextSlot];
    nextSlot = (nextSlot + 1) % 2;
    slot.key = key;
    // The key is the longer side in pixels: key 64 gives 32 × 64 at aspect 0.5 and 64 × 32 at
    // aspect 2. At least one pixel is kept for very thin pictures.
    const int tw = std::max (1, (int) std::lround (aspect < 1.0f ? key * aspect : (float) key));
    const int th = std::max (1, (int) std::lround (aspect < 1.0f ? (float) key : key / aspect));
    // A drawable is rendered at the exact size. An image is only ever scaled down here; one no
    // wider than the target is kept as it is, and draw's transform enlarges it.
    if (drawable != nullptr)
    {
        slot.rendered = juce::Image (juce::Image::ARGB, tw, th, true);
        juce::Graphics ig (slot.rendered);
        drawable->drawWithin (ig, { 0.0f, 0.0f, (float) tw, (float) th }, juce::RectanglePlacement::stretchToFit, 1.0f);
    }
    else if (image.getWidth() > tw)
        slot.rendered = image.rescaled (tw, th, juce::Graphics::highResamplingQuality);
    else
        slot.rendered = image;
    return slot.rendered.isValid() ? &slot.rendered : nullptr;
}

void PlayheadSkin::draw (juce::Graphics& g, juce::Rectangle<float> dest, bool tinted, juce::Colour tint, float opacity)
{
    if (!hasPicture() || !(dest.getWidth() > 0.0f) || !(dest.getHeight() > 0.0f))
        return;
    // Twice the longer side, rounded up, leaves detail for dense displays: 20 × 30 gives key 60,
    // while 300 × 300 stops at 512.
    const int key = std::clamp ((int) std::ceil (2.0f * std::max (dest.getWidth(), dest.getHeight())), 8, 512);
    const auto* rendered = renderedFor (key);
    if (rendered == nullptr)
        return;
    juce::Graphics::ScopedSaveState saved (g);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    const auto placement = juce::AffineTransform::scale (dest.getWidth() / (float) rendered->getWidth(),
                                                         dest.getHeight() / (float) rendered->getHeight())
                               .translated (dest.getX(), dest.getY());
    if (tinted)
    {
        // With the last argument true below, the picture serves only as an alpha mask for this
        // colour, so opacity has to go into the colour: alpha 200 at opacity 0.5 becomes 100.
        const int alpha = std::min (255, (int) std::lround (tint.getAlpha() * opacity));
        g.setColour (tint.withAlpha ((juce::uint8) std::max (0, alpha)));
        g.drawImageTransformed (*rendered, placement, true);
    }
    else
    {
        g.setOpacity (opacity);
        g.drawImageTransformed (*rendered, placement, false);
    }
}

juce::File playheadPictureFolder() { return getAppDataFolder().getChildFile ("Playhead"); }

void restorePlayheadPicture (PlayheadSkin& skin)
{
    // Needed because a failed loadFile keeps the current picture.
    skin.clear();
    const auto name = AppSettings::instance().playheadImageFile;
    if (name.isNotEmpty())
        skin.loadFile (playheadPictureFolder().getChildFile (name));
}

} // namespace quillotone
