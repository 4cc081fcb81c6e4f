/*
 * Holds the user's playhead picture and the files behind it. PlayheadSkin loads an SVG or a
 * bitmap, keeps its aspect ratio and draws it from a cache of two rendered sizes. PlayheadPicture
 * takes a chosen file or a built-in preset through a trial skin and an incoming file, and store
 * then swaps file, skin and settings together. The settings keep only a file name, which restore
 * resolves inside the playhead folder.
 */
#include "pianoroll/paint/PlayheadSkin.h"

#include "images/SafeImage.h"
#include "settings/AppSettings.h"
#include "settings/SafeFiles.h"

#include <algorithm>
#include <cmath>


namespace quillotone
{

std::pair<float, float> PlayheadSkin::getFittedSize (float size) const noexcept
{
    // The longer side gets the full size: at size 40 an aspect of 0.5 gives 20 by 40, and an
    // aspect of 2 gives 40 by 20.
    if (aspect < 1.0f)
        return { aspect * size, size };
    return { size, size / aspect };
}

bool PlayheadSkin::loadSvgText (const juce::String& svg)
{
    // Icons drawn in the text colour come out black; the cursor's tint recolours them.
    const auto text = svg.replace ("currentColor", "#000000", true);
    const auto xml = safefiles::parseXml (text);
    if (xml == nullptr || !safeimage::prepareOutsideSvg (*xml))
        return false;
    auto built = juce::Drawable::createFromSVG (*xml);
    if (built == nullptr)
        return false;
    const auto bounds = built->getDrawableBounds();
    // Written as negated comparisons so that NaN bounds fail too; aspect is a quotient of these
    // two and must stay finite and above 0.
    if (!(bounds.getWidth() > 0.0f) || !(bounds.getHeight() > 0.0f))
        return false;
    // Cleared only after every check has passed, so a failed load keeps the picture already held.
    clear();
    drawable = std::move (built);
    aspect = bounds.getWidth() / bounds.getHeight();
    return true;
}

bool PlayheadSkin::loadFile (const juce::File& f)
{
    // The size limit of 10 MB is checked before anything is read into memory.
    if (f.getFullPathName().isEmpty() || f.isDirectory() || !f.existsAsFile() || f.getSize() > 10 * 1024 * 1024)
        return false;
    if (f.getFileExtension().equalsIgnoreCase (".svg"))
        return loadSvgText (f.loadFileAsString());
    auto loaded = safeimage::readFile (f);
    if (!loaded.isValid() || loaded.getWidth() < 1 || loaded.getHeight() < 1)
        return false;
    clear();
    aspect = (float) loaded.getWidth() / (float) loaded.getHeight();
    image = loaded.convertedToFormat (juce::Image::ARGB);
    return true;
}

void PlayheadSkin::clear()
{
    drawable.reset();
    image = {};
    // The cache is keyed by size alone, so renders of the old picture would be taken for the new
    // one if they stayed.
    cache = {};
    nextSlot = 0;
    aspect = 1.0f;
}

void PlayheadSkin::draw (juce::Graphics& g, juce::Rectangle<float> dest, bool tinted, juce::Colour tint, float opacity)
{
    if (!hasPicture() || !(dest.getWidth() > 0.0f) || !(dest.getHeight() > 0.0f))
        return;
    // The longer side is rendered at twice its drawn size, within 8 to 512 pixels: a 20 by 15 box
    // gives 40, and a 300 pixel box gives 512 instead of 600.
    const int key = std::clamp ((int) std::ceil (2.0f * std::max (dest.getWidth(), dest.getHeight())), 8, 512);
    Slot* slot = nullptr;
    for (auto& s : cache)
        if (s.key == key && s.rendered.isValid())
            slot = &s;
    if (slot == nullptr)
    {
        // The two slots are refilled in turn, so two sizes in alternation, such as two cursors of
        // different scale, do not render on every paint.
        slot = &cache[(size_t) nextSlot];
        nextSlot = (nextSlot + 1) % 2;
        slot->key = key;
        // The same fit as getFittedSize, in whole pixels and at least 1, so that a very narrow
        // picture still gets a valid image.
        const int w = std::max (1, juce::roundToInt (aspect < 1.0f ? (float) key * aspect : (float) key));
        const int h = std::max (1, juce::roundToInt (aspect < 1.0f ? (float) key : (float) key / aspect));
        if (drawable != nullptr)
        {
            juce::Image out (juce::Image::ARGB, w, h, true);
            juce::Graphics ig (out);
            drawable->drawWithin (ig, { 0.0f, 0.0f, (float) w, (float) h }, juce::RectanglePlacement::stretchToFit, 1.0f);
            slot->rendered = out;
        }
        else
            slot->rendered = image.getWidth() > w ? image.rescaled (w, h, juce::Graphics::highResamplingQuality) : image;
        ++renders;
    }
    if (!slot->rendered.isValid())
        return;
    g.saveState();
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    const auto area = dest.toNearestInt();
    if (tinted)
    {
        // The last argument of this drawImage makes the picture's alpha a mask for the current
        // colour, so the opacity has to go into the colour: a tint alpha of 255 at opacity 0.85
        // becomes 217.
        g.setColour (tint.withAlpha ((juce::uint8) std::min (255, juce::roundToInt (tint.getAlpha() * opacity))));
        g.drawImage (slot->rendered, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0,
                     slot->rendered.getWidth(), slot->rendered.getHeight(), true);
    }
    else
    {
        g.setOpacity (opacity);
        g.drawImage (slot->rendered, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0,
                     slot->rendered.getWidth(), slot->rendered.getHeight(), false);
    }
    g.restoreState();
}

namespace
{
struct Preset
{
    const char* name;
    const char* svg;
};
#define QT_SVG_OPEN "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\">"
// The count of 8 is repeated in the two accessors and in applyPreset, so a new preset has to
// change all of them.
const Preset presets[8] = {
    { "Heart", QT_SVG_OPEN "<path d=\"M12 21.35l-1.45-1.32C5.4 15.36 2 12.28 2 8.5 2 5.42 4.42 3 7.5 3c1.74 0 3.41.81 4.5 2.09C13.09 3.81 14.76 3 16.5 3 19.58 3 22 5.42 22 8.5c0 3.78-3.4 6.86-8.55 11.54L12 21.35z\"/></svg>" },
    { "Star", QT_SVG_OPEN "<path d=\"M12 2l3.09 6.26L22 9.27l-5 4.87 1.18 6.88L12 17.77l-6.18 3.25L7 14.14 2 9.27l6.91-1.01L12 2z\"/></svg>" },
    { "Diamond", QT_SVG_OPEN "<path d=\"M12 2L22 12 12 22 2 12z\"/></svg>" },
    { "Circle", QT_SVG_OPEN "<circle cx=\"12\" cy=\"12\" r=\"10\"/></svg>" },
    { "Drop", QT_SVG_OPEN "<path d=\"M12 2C12 2 5 10 5 15a7 7 0 0 0 14 0C19 10 12 2 12 2z\"/></svg>" },
    { "Arrow", QT_SVG_OPEN "<path d=\"M3 4h18L12 20z\"/></svg>" },
    { "Pin", QT_SVG_OPEN "<path fill-rule=\"evenodd\" d=\"M12 2a7 7 0 0 0-7 7c0 5.25 7 13 7 13s7-7.75 7-13a7 7 0 0 0-7-7zm0 9.5a2.5 2.5 0 1 1 0-5 2.5 2.5 0 0 1 0 5z\"/></svg>" },
    { "Bolt", QT_SVG_OPEN "<path d=\"M13 2L3 14h7l-1 8 10-12h-7l1-8z\"/></svg>" },
};
#undef QT_SVG_OPEN

// The stored name is a plain file name inside the folder; anything else is not ours to touch.
juce::File storedFile (const juce::String& name)
{
    if (name.isEmpty() || name.containsAnyOf ("/\\") || name == "." || name == "..")
        return {};
    // Callers compare the result with an empty File before they delete or load, which is how a
    // refused name is left alone.
    return PlayheadPicture::folder().getChildFile (name);
}
} // namespace

const char* playheadPresetName (int i) { return i >= 0 && i < 8 ? presets[i].name : ""; }
const char* playheadPresetSvg (int i) { return i >= 0 && i < 8 ? presets[i].svg : ""; }

juce::File PlayheadPicture::folder() { return getAppDataFolder().getChildFile ("Playhead"); }

// One shared set for the whole program, handed out by reference, so the copy and write steps can
// be replaced from outside.
PlayheadPicture::FileSteps& PlayheadPicture::fileSteps()
{
    static FileSteps steps;
    return steps;
}

bool PlayheadPicture::store (PlayheadSkin&& trial, const juce::File& incoming, const juce::File& destination)
{
    // The incoming file takes the stored name only once it is whole and readable; a previous file
    // of another extension goes last, so any failure before leaves the old picture in place.
    if (!incoming.moveFileTo (destination))
    {
        incoming.deleteFile();
        // The comma expression sets the flag and then returns false.
        return failed = true, false;
    }
    auto& settings = AppSettings::instance();
    // When the name is unchanged, the destination already holds the new picture and must not be
    // deleted.
    if (const auto old = storedFile (settings.playheadImageFile); old != juce::File() && old != destination)
        old.deleteFile();
    skin = std::move (trial);
    failed = false;
    settings.playheadImageFile = destination.getFileName();
    settings.playheadImageAnchorX = 0.5f;
    settings.playheadImageAnchorY = 0.0f;
    // Read after the move, so it answers for the new picture: a vector starts tinted with the
    // cursor's colour, a bitmap keeps its own colours.
    settings.playheadImageTint = skin.isVector();
    settings.save();
    return true;
}

bool PlayheadPicture::load (const juce::File& source)
{
    // The source is tried first, so an unreadable file touches neither the folder nor the current
    // skin.
    PlayheadSkin trial;
    if (!trial.loadFile (source))
        return failed = true, false;
    const auto dir = folder();
    dir.createDirectory();
    const auto name = source.getFileName();
    const int dot = name.lastIndexOfChar ('.');
    const auto extension = dot >= 0 ? name.substring (dot).toLowerCase() : juce::String();
    const auto destination = dir.getChildFile ("head" + extension);
    // Choosing the stored file itself only reloads the skin; there is nothing to copy, and the
    // anchor and tint settings stay as the user left them.
    if (source == destination)
    {
        skin = std::move (trial);
        failed = false;
        return true;
    }
    const auto incoming = dir.getNonexistentChildFile ("incoming", extension, false);
    PlayheadSkin copied;
    // The copy is loaded again and becomes the skin, so what is shown is known to match the file
    // that restore will read later.
    if (!fileSteps().copy (source, incoming) || !copied.loadFile (incoming))
    {
        incoming.deleteFile();
        return failed = true, false;
    }
    return store (std::move (copied), incoming, destination);
}

void PlayheadPicture::applyPreset (int index)
{
    if (index < 0 || index >= 8)
        return;
    const auto dir = folder();
    dir.createDirectory();
    // Reduced to plain line feeds first, since a text that already had CRLF would otherwise end up
    // with a doubled carriage return.
    const auto text = juce::String (presets[index].svg).replace ("\r\n", "\n").replace ("\n", "\r\n");
    const auto incoming = dir.getNonexistentChildFile ("incoming", ".svg", false);
    PlayheadSkin trial;
    // The write's own answer decides; nothing waits for the file to show up.
    if (!trial.loadSvgText (presets[index].svg) || !fileSteps().write (incoming, text))
    {
        incoming.deleteFile();
        failed = true;
        return;
    }
    store (std::move (trial), incoming, dir.getChildFile ("head.svg"));
}

void PlayheadPicture::clearPicture()
{
    auto& settings = AppSettings::instance();
    // The file has to go before the setting is emptied, because its name is found only there.
    if (const auto old = storedFile (settings.playheadImageFile); old != juce::File())
        old.deleteFile();
    settings.playheadImageFile = {};
    settings.save();
    skin.clear();
    failed = false;
}

void PlayheadPicture::restore()
{
    // Cleared first, so a missing or unreadable file leaves the plain triangle and not an earlier
    // picture.
    skin.clear();
    if (const auto stored = storedFile (AppSettings::instance().playheadImageFile); stored != juce::File())
        skin.loadFile (stored);
}

int PlayheadPicture::repaintMargin (float playheadWidth) const
{
    // Room for the drawn cursor and its triangle: a width of 2 gives 16 pixels.
    const int base = 8 + (int) std::floor (4.0f * playheadWidth);
    if (!skin.hasPicture())
        return base;
    const auto& settings = AppSettings::instance();
    float size = settings.playheadImageSize;
    // For a tall picture the width is the shorter side, as in getFittedSize, and the margin only
    // needs the horizontal reach.
    if (skin.getAspect() < 1.0f)
        size *= skin.getAspect();
    // The longer side from the anchor decides: a square of 40 anchored at 0.25 reaches 30 pixels
    // to the right, which gives 33 with the spare 3.
    const float anchor = std::max (settings.playheadImageAnchorX, 1.0f - settings.playheadImageAnchorX);
    return std::max (base, (int) std::ceil (anchor * size) + 3);
}

} // namespace quillotone
