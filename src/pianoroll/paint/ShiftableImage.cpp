/*
 * Keeps an ARGB image inside wider rows, so that a sideways scroll mostly changes one number, the
 * column where the image starts. `shiftColumns` is the way in: it clips the area to the image,
 * swaps a plain ARGB image for a shiftable copy, deals with the cases where nothing stays or
 * nothing moves, and leaves the rest to `shift`. That either moves the start within the rows or,
 * when the start would leave them, rewrites each row around the middle. Drawing and pixel access
 * go through the current start, so they see an ordinary image of the requested size.
 */
#include "pianoroll/paint/ShiftableImage.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace quillotone
{
namespace
{
constexpr int pixelBytes = 4;

class ShiftablePixelData : public juce::ImagePixelData
{
public:
    ShiftablePixelData (int w, int h, int spare)
        : ImagePixelData (juce::Image::ARGB, std::max (1, w), std::max (1, h)),
          room (std::max (1, spare)),
          rowPixels (width + 2 * room),
          lineStride ((size_t) rowPixels * pixelBytes),
          origin (room)
    {
        // Zeroed, so a new image starts out transparent.
        pixels.allocate (lineStride * (size_t) height, true);
    }

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
    {
        sendDataChangeMessage();
        // The context draws through an `Image` that holds a reference to this object, so the
        // pixels live as long as the context does.
        return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (*this));
    }

    void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y, juce::Image::BitmapData::ReadWriteMode mode) override
    {
        // With a width of 100 and 64 spare columns a row is 228 pixels, or 912 bytes; while the
        // start is at 64, pixel (0, 1) lies at 256 + 912 = 1168. The pointer is fixed when it is
        // handed out, so bitmap data taken before a shift still points at the old start.
        const auto offset = (size_t) (origin + x) * pixelBytes + (size_t) y * lineStride;
        bitmap.data = pixels.get() + offset;
        bitmap.size = lineStride * (size_t) height - offset;
        bitmap.pixelFormat = pixelFormat;
        bitmap.lineStride = (int) lineStride;
        bitmap.pixelStride = pixelBytes;
        if (mode != juce::Image::BitmapData::readOnly)
            sendDataChangeMessage();
    }

    juce::ImagePixelData::Ptr clone() override
    {
        auto* copy = new ShiftablePixelData (width, height, room);
        copy->origin = origin;
        // Whole rows, spare columns included: the copy has the same room and so the same stride,
        // and with the same start its pixels line up.
        std::memcpy (copy->pixels.get(), pixels.get(), lineStride * (size_t) height);
        return *copy;
    }

    std::unique_ptr<juce::ImageType> createType() const override { return std::make_unique<juce::SoftwareImageType>(); }

    // See shiftable::shiftColumns; `area` lies within the image and is wider than |dx| > 0.
    void shift (juce::Rectangle<int> area, int dx, bool clearOutside)
    {
        // For a width of 800 and 100 spare columns the start may lie anywhere from 0 to 200. From
        // 100, steps of 30 to the right take it to 70, 40 and 10; the next would give -20, so that
        // one copies back to the middle.
        const int next = origin - dx;
        if (next >= 0 && next + width <= rowPixels)
            moveStart (area, dx, next, clearOutside);
        else
            copyToMiddle (area, dx, clearOutside);
    }

private:
    // Takes a column of the backing row, not of the image: callers add the start themselves.
    juce::uint8* at (int backingX, int y) const noexcept { return pixels.get() + (size_t) y * lineStride + (size_t) backingX * pixelBytes; }

    void clearSpan (int backingX, int y, int count) const noexcept
    {
        if (count > 0)
            std::memset (at (backingX, y), 0, (size_t) count * pixelBytes);
    }

    void moveSpan (int fromX, int toX, int y, int count) const noexcept
    {
        // The two spans overlap whenever the step is shorter than the span, hence `memmove`.
        if (count > 0 && fromX != toX)
            std::memmove (at (toX, y), at (fromX, y), (size_t) count * pixelBytes);
    }

    // The image starts at `next` in its rows from now on: inside the area every pixel is then
    // already the one `dx` before it; what moved in is cleared, and what lies outside the area
    // follows the image's start (or is cleared).
    void moveStart (juce::Rectangle<int> area, int dx, int next, bool clearOutside)
    {
        const int was = origin;
        const int ax = area.getX(), ar = area.getRight();
        for (int y = 0; y < height; ++y)
        {
            if (y < area.getY() || y >= area.getBottom())
            {
                if (clearOutside)
                    clearSpan (next, y, width);
                else
                    moveSpan (was, next, y, width);
                continue;
            }
            // The columns outside the area first: the part moved in, cleared next, may overlap
            // where they were.
            if (clearOutside)
            {
                clearSpan (next, y, ax);
                clearSpan (next + ar, y, width - ar);
            }
            else
            {
                moveSpan (was, next, y, ax);
                moveSpan (was + ar, next + ar, y, width - ar);
            }
            // The spare columns keep stale pixels from earlier positions, so what moves in has to
            // be cleared. With an area of 10..50, a `dx` of 5 clears columns 10..15 and a `dx` of
            // -5 clears 45..50.
            if (dx > 0)
                clearSpan (next + ax, y, dx);
            else
                clearSpan (next + ar + dx, y, -dx);
        }
        origin = next;
    }

    // No room left to move the start: the pixels go back to the middle of the rows, shifted on
    // the way, one row at a time through a row of their own.
    void copyToMiddle (juce::Rectangle<int> area, int dx, bool clearOutside)
    {
        const int was = origin, next = room;
        const int ax = area.getX(), ar = area.getRight();
        // The old and new places overlap in the backing row, so each row is put together here
        // first. Both branches below write all `width` pixels, so nothing is left over from the
        // row before.
        std::vector<juce::uint8> row ((size_t) width * pixelBytes);
        auto* r = row.data();
        const auto copyIn = [&] (int toX, int fromBackingX, int y, int count) {
            if (count > 0)
                std::memcpy (r + (size_t) toX * pixelBytes, at (fromBackingX, y), (size_t) count * pixelBytes);
        };
        const auto clearIn = [&] (int toX, int count) {
            if (count > 0)
                std::memset (r + (size_t) toX * pixelBytes, 0, (size_t) count * pixelBytes);
        };
        for (int y = 0; y < height; ++y)
        {
            if (y < area.getY() || y >= area.getBottom())
            {
                if (clearOutside)
                    clearIn (0, width);
                else
                    copyIn (0, was, y, width);
            }
            else
            {
                if (clearOutside)
                {
                    clearIn (0, ax);
                    clearIn (ar, width - ar);
                }
                else
                {
                    copyIn (0, was, y, ax);
                    copyIn (ar, was + ar, y, width - ar);
                }
                // What stays, in image columns: for an area of 10..50 and a `dx` of 5 that is
                // 15..50, read from the old 10..45.
                const int x0 = std::max (ax, ax + dx), x1 = std::min (ar, ar + dx);
                clearIn (ax, x0 - ax);
                copyIn (x0, was + x0 - dx, y, x1 - x0);
                clearIn (x1, ar - x1);
            }
            std::memcpy (at (next, y), r, row.size());
        }
        origin = next;
    }

    // Declared in this order because each initialiser uses the members before it.
    const int room, rowPixels;
    const size_t lineStride;
    // The backing column of image column 0, kept within 0..2 × `room`.
    int origin;
    juce::HeapBlock<juce::uint8> pixels;
};

ShiftablePixelData* shiftableOf (const juce::Image& image) noexcept
{
    return image.isValid() ? dynamic_cast<ShiftablePixelData*> (image.getPixelData()) : nullptr;
}

// Everything outside `area` cleared.
void clearOutsideOf (const juce::Image::BitmapData& d, juce::Rectangle<int> area) noexcept
{
    for (int y = 0; y < d.height; ++y)
    {
        // An empty area has no inside, so every row is cleared. Otherwise the area must lie within
        // the bitmap, or the widths below would go negative.
        if (area.isEmpty() || y < area.getY() || y >= area.getBottom())
            std::memset (d.getLinePointer (y), 0, (size_t) d.width * (size_t) d.pixelStride);
        else
        {
            std::memset (d.getLinePointer (y), 0, (size_t) area.getX() * (size_t) d.pixelStride);
            std::memset (d.getPixelPointer (area.getRight(), y), 0, (size_t) (d.width - area.getRight()) * (size_t) d.pixelStride);
        }
    }
}

// Room for a few dozen frames of a steady scroll between copies back to the middle, for an eighth
// more memory each side.
int spareFor (int width) noexcept { return std::max (64, width / 8); }
} // namespace

namespace shiftable
{
juce::Image make (int w, int h, int spare) { return juce::Image (*new ShiftablePixelData (w, h, spare)); }

bool isShiftable (const juce::Image& image) noexcept { return shiftableOf (image) != nullptr; }

void shiftColumns (juce::Image& image, juce::Rectangle<int> area, int dx, bool clearOutside)
{
    if (!image.isValid())
        return;
    area = area.getIntersection (image.getBounds());
    // With `clearOutside` there is still work to do, even for no step or an empty area.
    if (!clearOutside && (dx == 0 || area.isEmpty()))
        return;
    if (shiftableOf (image) == nullptr)
    {
        if (image.getFormat() != juce::Image::ARGB)
        {
            // Not a layer this was made for: moved as plain rows.
            juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
            const int x0 = std::max (area.getX(), area.getX() + dx), x1 = std::min (area.getRight(), area.getRight() + dx);
            for (int y = area.getY(); y < area.getBottom(); ++y)
            {
                if (x1 > x0)
                    std::memmove (data.getPixelPointer (x0, y), data.getPixelPointer (x0 - dx, y), (size_t) (x1 - x0) * (size_t) data.pixelStride);
                const auto clear = [&] (int a, int b) {
                    if (b > a)
                        std::memset (data.getPixelPointer (a, y), 0, (size_t) (b - a) * (size_t) data.pixelStride);
                };
                // The bounds are held to the area for steps wider than it: with 10..50 and a `dx`
                // of 60, `x0` is 70 and `x1` is 50, so nothing is moved and 10..50 is cleared.
                clear (area.getX(), std::min (area.getRight(), x0));
                clear (std::max (area.getX(), x1), area.getRight());
            }
            if (clearOutside)
                clearOutsideOf (data, area);
            return;
        }
        auto copy = make (image.getWidth(), image.getHeight(), spareFor (image.getWidth()));
        {
            const juce::Image::BitmapData from (image, juce::Image::BitmapData::readOnly);
            juce::Image::BitmapData to (copy, juce::Image::BitmapData::writeOnly);
            for (int y = 0; y < from.height; ++y)
                std::memcpy (to.getLinePointer (y), from.getLinePointer (y), (size_t) from.width * (size_t) from.pixelStride);
        }
        // Only this handle changes; other `Image` objects on the old pixels keep them, unshifted.
        image = copy;
    }
    // Looked up after the possible swap above, so it is not null here.
    auto* data = shiftableOf (image);
    // This also guarantees `shift` a step shorter than the area, without which the outer columns
    // could be written over each other's sources.
    if (area.isEmpty() || std::abs (dx) >= area.getWidth())
    {
        // Nothing stays: the area is cleared where it is (and the rest, as asked).
        juce::Image::BitmapData d (image, juce::Image::BitmapData::writeOnly);
        if (!area.isEmpty())
            for (int y = area.getY(); y < area.getBottom(); ++y)
                std::memset (d.getPixelPointer (area.getX(), y), 0, (size_t) area.getWidth() * pixelBytes);
        if (clearOutside)
            clearOutsideOf (d, area);
        return;
    }
    // Reached only with `clearOutside`, since the early return took the other case.
    if (dx == 0)
    {
        // Only the outside to clear.
        const juce::Image::BitmapData d (image, juce::Image::BitmapData::writeOnly);
        clearOutsideOf (d, area);
        return;
    }
    data->shift (area, dx, clearOutside);
}
} // namespace shiftable

} // namespace quillotone
