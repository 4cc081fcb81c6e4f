#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <utility>

namespace quillotone
{

// The picture a user puts on the playhead (an SVG drawable or an ARGB image) with two cached
// renders, so that drawing it every frame never re-renders a vector picture. Owned by the roll;
// message thread only.
class PlayheadSkin
{
public:
    bool hasPicture() const noexcept { return drawable != nullptr || image.isValid(); }
    bool isVector() const noexcept { return drawable != nullptr; }
    float getAspect() const noexcept { return aspect; }
    // (width, height) of a picture of this size: the longer side is `size`.
    std::pair<float, float> getFittedSize (float size) const noexcept;

    // Each leaves the current picture as it was when it fails.
    bool loadSvgText (const juce::String& svg);
    bool loadFile (const juce::File& file);
    void clear();

    // Stretched over dest; tinted draws it as a mask in the tint (its alpha × opacity).
    void draw (juce::Graphics&, juce::Rectangle<float> dest, bool tinted, juce::Colour tint, float opacity);

    int renderCountForTests() const noexcept { return renders; }

private:
    struct Slot
    {
        int key = 0;
        juce::Image rendered;
    };
    std::unique_ptr<juce::Drawable> drawable;
    juce::Image image;
    std::array<Slot, 2> cache;
    int nextSlot = 0;
    float aspect = 1.0f;
    int renders = 0;
};

// The roll's playhead picture kept in the "Playhead" folder of the application data, as the
// settings "playheadImageFile", "playheadImageSize", "playheadImageAnchorX/Y" and
// "playheadImageTint" describe it. `failed` is set by a load or copy that failed (the previous
// picture then stays) and cleared by a success or by clearing.
struct PlayheadPicture
{
    PlayheadSkin skin;
    bool failed = false;

    static juce::File folder();
    // Copies a picture file in as "head" plus its extension (lower case) and shows it.
    bool load (const juce::File& source);
    // One of the eight built-in shapes ("Heart", "Star", "Diamond", "Circle", "Drop", "Arrow",
    // "Pin", "Bolt") written as "head.svg"; other indices are ignored.
    void applyPreset (int index);
    void clearPicture();
    // The stored picture, once at start; a failure leaves it empty without a message.
    void restore();
    // Half-width of the strip a moving playhead must repaint, for a cursor of this line width.
    int repaintMargin (float playheadWidth) const;

    // The file steps a new picture takes, replaceable by tests: a copy and a text write, each
    // answering whether it succeeded.
    struct FileSteps
    {
        std::function<bool (const juce::File& from, const juce::File& to)> copy = [] (const juce::File& from, const juce::File& to)
        { return from.copyFileTo (to); };
        std::function<bool (const juce::File& to, const juce::String& text)> write = [] (const juce::File& to, const juce::String& text)
        { return to.replaceWithText (text, false, false, nullptr); };
    };
    static FileSteps& fileSteps();

private:
    // A new picture, whole in `incoming` and read into `trial`, takes the stored name.
    bool store (PlayheadSkin&& trial, const juce::File& incoming, const juce::File& destination);
};

const char* playheadPresetName (int index);
const char* playheadPresetSvg (int index);

} // namespace quillotone
