#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <utility>

namespace quillotone
{

// One picture that can stand in for the playhead's marker: an SVG drawable or an ARGB image, with
// its aspect ratio and two rendered sizes kept so a playhead drawn every frame never re-renders an
// SVG. A failed load leaves the current picture and its cache as they were. Message thread only.
class PlayheadSkin
{
public:
    static constexpr juce::int64 maxFileBytes = 10 * 1024 * 1024;

    bool hasPicture() const noexcept { return drawable != nullptr || image.isValid(); }
    bool isVector() const noexcept { return drawable != nullptr; }
    float getAspect() const noexcept { return aspect; }
    // The picture's size fitted into a square of `size`: (a · size, size) for a < 1, else (size, size / a).
    std::pair<float, float> getFittedSize (float size) const noexcept;

    bool loadSvgText (const juce::String& svg);
    bool loadFile (const juce::File& file);
    void clear();

    void draw (juce::Graphics&, juce::Rectangle<float> dest, bool tinted, juce::Colour tint, float opacity);

    // The size keys of the two rendered slots (0 while empty), for tests.
    std::array<int, 2> getCachedKeys() const noexcept { return { slots[0].key, slots[1].key }; }

    // The text after the last "." of a path, when that dot lies after its last "\" (else empty).
    static juce::String extensionOf (const juce::String& path);

private:
    struct Slot
    {
        int key = 0;
        juce::Image rendered;
    };
    const juce::Image* renderedFor (int key);

    std::unique_ptr<juce::Drawable> drawable;
    juce::Image image;
    std::array<Slot, 2> slots;
    int nextSlot = 0;
    float aspect = 1.0f;
};

// The playhead picture's folder, "Playhead" in the program's data folder.
juce::File playheadPictureFolder();

// Loads the picture the settings name from that folder into the skin (cleared first); a failure
// leaves it empty without a message. The roll calls it once when it is built.
void restorePlayheadPicture (PlayheadSkin&);

} // namespace quillotone
