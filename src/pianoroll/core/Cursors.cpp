/*
 * Loads or draws the pictures once, then hands out cursors and icons by tool mode. Loading stores
 * the resource and colour sources first, since the later steps read through them, and fills fixed
 * tables indexed by mode. Tinted cursors remember the colour they were built with and are redrawn
 * when a request brings a different one. The move arrows and the speaker wait for their first
 * request, whereas the Pencil and Brush are ready after loading. The free function at the end
 * picks the cursor for a pointer position and tints the Brush on the way.
 */
#include "pianoroll/core/Cursors.h"

#include "pianoroll/core/CursorArt.h"
#include "images/SafeImage.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"

#include "QuillotoneRollArt.h"

namespace quillotone
{
    namespace
    {
        // PNG cursors: picture, hotspot, tool mode.
        struct PngCursor
        {
            const char* file;
            int hx, hy, mode;
        };
        // The last number is the slot in the tools table. Slots 0, 4 and 6 are missing because the
        // Pencil is drawn in code and the other two come from the brush picture.
        constexpr PngCursor pngCursors[] = { { "point.png", 4, 4, 1 },        { "highlight-cursor.png", 3, 0, 2 },
                                             { "cut.png", 2, 4, 3 },          { "stamp-cursor.png", 3, 0, 5 } };

        // The order is the button index, and entry 0 also supplies the Pencil's status icon, so
        // reordering changes both.
        const char* const toolSvgs[] = { "pencil.svg", "point.svg", "highlight.svg", "cut.svg",
                                         "brush.svg",  "stamp.svg", "perform.svg" };

        // The stretch cursors: bars at the sides of a rounded box, across and upright.
        const char* const stretchPaths[] = { "M2 5 L2 19 M22 5 L22 19 M7 8 Q6 8 6 9 L6 15 Q6 16 7 16 L17 16 Q18 16 18 15 L18 9 Q18 8 17 8 Z",
                                             "M5 2 L19 2 M5 22 L19 22 M8 7 Q8 6 9 6 L15 6 Q16 6 16 7 L16 17 Q16 18 15 18 L9 18 Q8 18 8 17 Z" };

        const juce::Colour badgeFill (0xFFFF7A1Au), badgeOutline (0xFF0B0E14u);

        // The brush's paint is drawn in one strong pink; those pixels take the row colour.
        bool isPaintPixel (juce::Colour c)
        {
            // Colour (255, 60, 150) passes, while the same with blue at 220 does not. The alpha
            // test leaves out the faint pixels of soft edges, which keep their original colour.
            return c.getAlpha() > 128 && c.getRed() > 180 && c.getGreen() < 120 && c.getBlue() > 80 && c.getBlue() < 210;
        }
    } // namespace

    // Returns a lookup that searches the embedded list anew on each call. That is cheap enough for
    // loading, but not meant for painting.
    RollCursors::Resources RollCursors::embeddedResources()
    {
        return [] (const juce::String& name)
        {
            for (int i = 0; i < QuillotoneRollArt::namedResourceListSize; ++i)
            {
                const char* resource = QuillotoneRollArt::namedResourceList[i];
                // The list holds identifiers made from the file names, so the match has to go
                // through the original file name, dot and extension included.
                if (name == QuillotoneRollArt::getNamedResourceOriginalFilename (resource))
                {
                    int size = 0;
                    if (const char* data = QuillotoneRollArt::getNamedResource (resource, size))
                        return juce::MemoryBlock (data, (size_t) size);
                }
            }
            return juce::MemoryBlock();
        };
    }

    // Returns functions instead of colours, so each call reads the theme active at that moment.
    // This is what lets later requests notice a theme change.
    RollCursors::Colours RollCursors::themeColours()
    {
        return { [] { return juce::Colour (PianoColors::accent()); },
                 [] { return juce::Colour (PianoColors::noteDefault()); },
                 [] { return juce::Colour (themeTopBarColour (PianoColors::currentTheme())); } };
    }

    // A missing source and an unknown name both give an invalid image, the same sign of failure
    // that callers test for.
    juce::Image RollCursors::decode (const juce::String& name) const
    {
        const auto bytes = resources ? resources (name) : juce::MemoryBlock();
        if (bytes.isEmpty())
            return {};
        return safeimage::decode (bytes.getData(), bytes.getSize());
    }

    // Stores the picture and the cursor made from it together, so they cannot differ. For an
    // invalid picture the stored image stays empty while the cursor gets a transparent one.
    CursorPicture RollCursors::pictureCursor (const juce::Image& picture, int hx, int hy) const
    {
        const auto image = art::rescaledTo48 (picture);
        return { image, { hx, hy }, art::makeScaledCursor (image, hx, hy) };
    }

    void RollCursors::loadIconSet (Resources source, Colours themeColoursIn)
    {
        // These two must be set before anything below, because decode() and the cursor builders
        // read them from the members.
        resources = std::move (source);
        colours = std::move (themeColoursIn);

        for (const auto& c : pngCursors)
            tools[(size_t) c.mode] = pictureCursor (decode (c.file), c.hx, c.hy);
        brushPicture = decode ("brush.png");
        paintPixels.clear();
        if (brushPicture.isValid())
        {
            // The pixel test here and the recolouring later then work on one known format.
            // Positions are stored in the picture's own size, before any scaling to 48 x 48.
            brushPicture = brushPicture.convertedToFormat (juce::Image::ARGB);
            for (int y = 0; y < brushPicture.getHeight(); ++y)
                for (int x = 0; x < brushPicture.getWidth(); ++x)
                    if (isPaintPixel (brushPicture.getPixelAt (x, y)))
                        paintPixels.push_back ({ x, y });
        }
        // This slot keeps the picture's original paint. Row tints are made on copies, so they
        // never reach it.
        tools[6] = pictureCursor (brushPicture, 10, 8);
        crosshair = { {}, {}, juce::MouseCursor (juce::MouseCursor::CrosshairCursor) };
        // The fingertip: (9, 2) on the 64 x 64 picture.
        const auto handPicture = decode ("hand.png");
        // The validity check comes first because the hotspot divides by the picture's size. At 64
        // x 64, 576 / 64 gives 9 and 144 / 64 gives 2.25, rounded to 2.
        hand = handPicture.isValid() ? pictureCursor (handPicture, juce::roundToInt (576.0 / handPicture.getWidth()),
                                                      juce::roundToInt (144.0 / handPicture.getHeight()))
                                     : pictureCursor ({}, 6, 2);
        fourWay = pictureCursor (art::makeFourWayMoveImage(), 12, 12);
        for (int i = 0; i < 2; ++i)
            stretchCursors[(size_t) i] = pictureCursor (art::makePathCursorImage (stretchPaths[i]), 12, 12);

        for (int i = 0; i < 7; ++i)
        {
            // Cleared first so that, on a repeated load, a drawing that no longer parses leaves
            // null instead of the earlier one. Empty bytes give no XML and end the same way.
            buttonPictures[(size_t) i].reset();
            const auto bytes = resources ? resources (toolSvgs[i]) : juce::MemoryBlock();
            if (auto xml = juce::parseXML (bytes.toString()))
                buttonPictures[(size_t) i] = juce::Drawable::createFromSVG (*xml);
        }

        // Status icons by tool mode.
        for (auto& icon : statusIcons)
            icon = {};
        // The Pencil's icon is drawn from its button picture with a margin of 4 pixels; the PNG is
        // only the fallback when that drawing did not load.
        if (const auto* pencil = buttonPictures[0].get())
        {
            juce::Image icon (juce::Image::ARGB, 48, 48, true);
            juce::Graphics g (icon);
            pencil->drawWithin (g, { 4.0f, 4.0f, 40.0f, 40.0f }, juce::RectanglePlacement::centred, 1.0f);
            statusIcons[0] = icon;
        }
        else
            statusIcons[0] = decode ("pencil.png");
        statusIcons[1] = decode ("point.png");
        statusIcons[2] = decode ("highlight-frame.png");
        statusIcons[3] = decode ("cut.png");
        statusIcons[4] = brushPicture;
        statusIcons[5] = decode ("stamp.png");
        // Slot 6 is skipped on purpose of the table's meaning: it stays empty from the clearing
        // above, and statusIcon() turns that into null.
        statusIcons[7] = art::makeCameraStatusIcon (colours.headerColour ? colours.headerColour() : juce::Colours::black);
        exportIcon = art::makeExportGlyph();

        // An empty optional differs from every colour, so the next request rebuilds these cursors
        // even if the accent is the same as before.
        arrowAccent.reset();
        auditionAccent.reset();
        // Until the pointer reaches a row: the fixed brush colour, else the note colour.
        const auto fixedBrush = AppSettings::instance().brushColour;
        // A stored brush colour of 0 means that none is fixed. This call has to follow the brush
        // loading above, since it paints the pixels found there.
        buildBrushCursor (fixedBrush != 0 ? juce::Colour (fixedBrush)
                                          : (colours.noteColour ? colours.noteColour() : juce::Colour (PianoColors::noteDefault())));
        buildPencilCursor();
        buildBadgeArrowCursors();
    }

    juce::MouseCursor RollCursors::cursorForTool (int toolMode) const
    {
        return pictureForTool (toolMode).cursor;
    }

    // Modes outside 1..7 fall back to slot 0, so -1 and 12 both give the Pencil. The reference
    // points at a member, and a later rebuild changes what it shows.
    const CursorPicture& RollCursors::pictureForTool (int toolMode) const
    {
        if (toolMode == 7)
            return crosshair;
        return tools[(size_t) (toolMode >= 1 && toolMode <= 6 ? toolMode : 0)];
    }

    // All three arrows are built together and count as one build. moveArrow() only reads the
    // table, so its entries are blank until this has run once.
    juce::MouseCursor RollCursors::getToolCursor (bool direction, bool oneSided)
    {
        const auto accent = colours.accent ? colours.accent() : juce::Colours::white;
        if (arrowAccent != accent)
        {
            arrowAccent = accent;
            for (int d = -1; d <= 1; ++d)
                moveArrows[(size_t) (d + 1)] = pictureCursor (art::makeMoveArrowImage (d, accent), 12, 12);
            ++builds;
        }
        // The slot is the arrow's direction plus 1: one-sided with the flag set gives 0 (left),
        // one-sided without it 2 (right), and both ways 1.
        return moveArrows[(size_t) (oneSided ? (direction ? 0 : 2) : 1)].cursor;
    }

    // Works like the move arrows: both states are redrawn when the accent changes, so switching
    // between silent and sounding costs only a table read.
    juce::MouseCursor RollCursors::getAuditionCursor (bool sounding)
    {
        const auto accent = colours.accent ? colours.accent() : juce::Colours::white;
        if (auditionAccent != accent)
        {
            auditionAccent = accent;
            for (int s = 0; s < 2; ++s)
                auditionCursors[(size_t) s] = pictureCursor (art::makeAuditionCursorImage (accent, s == 1), 3, 12);
            ++builds;
        }
        return auditionCursors[sounding ? 1 : 0].cursor;
    }

    // Called as the pointer moves, so the comparison spares a copy and a repaint for each move
    // within rows of one colour.
    void RollCursors::updateBrushCursorForRow (juce::Colour rowColour)
    {
        if (brushColour != rowColour)
            buildBrushCursor (rowColour);
    }

    void RollCursors::buildBrushCursor (juce::Colour rowColour)
    {
        // The colour is recorded before the early return below, so a missing brush picture is not
        // tried again for the same row colour.
        brushColour = rowColour;
        ++builds;
        if (!brushPicture.isValid())
        {
            tools[4] = pictureCursor ({}, 8, 10);
            return;
        }
        // A real copy is needed, since plain assignment would share pixels and paint over the
        // original that slot 6 and the status icon also use.
        auto painted = brushPicture.createCopy();
        // Paint is always opaque, but the remembered colour keeps its own alpha. The next
        // comparison is therefore made against what the caller passed in.
        const auto opaque = rowColour.withAlpha ((juce::uint8) 255);
        for (const auto& p : paintPixels)
            painted.setPixelAt (p.x, p.y, opaque);
        tools[4] = pictureCursor (painted, 8, 10);
    }

    void RollCursors::buildPencilCursor()
    {
        const auto body = colours.noteColour ? colours.noteColour() : juce::Colour (0xFF22C55Eu);
        pencilColour = body;
        tools[0] = pictureCursor (art::makePencilCursorImage (body), 2, 22);
        ++builds;
    }

    // The fallback green must match the one in buildPencilCursor(). If they differed and no note
    // colour was supplied, each call would see a change and rebuild.
    bool RollCursors::refreshPencilCursor()
    {
        const auto body = colours.noteColour ? colours.noteColour() : juce::Colour (0xFF22C55Eu);
        if (pencilColour == body)
            return false;
        buildPencilCursor();
        return true;
    }

    // Both colours are constants, so nothing tracks changes here and loading is the only step that
    // needs to call it.
    void RollCursors::buildBadgeArrowCursors()
    {
        for (int v = 0; v < 2; ++v)
            badgeArrows[(size_t) v] = pictureCursor (art::makeBadgeArrowCursorImage (badgeFill, badgeOutline, v), 3, 2);
    }

    const juce::Drawable* RollCursors::toolButtonPicture (int index) const
    {
        return index >= 0 && index < 7 ? buttonPictures[(size_t) index].get() : nullptr;
    }

    // Out-of-range modes use the Pencil's icon. The pointer refers to this object's own table, so
    // callers must not delete it or keep it beyond the object's life.
    const juce::Image* RollCursors::statusIcon (int toolMode) const
    {
        const int mode = toolMode >= 1 && toolMode <= 7 ? toolMode : 0;
        const auto& icon = statusIcons[(size_t) mode];
        return icon.isValid() ? &icon : nullptr;
    }
} // namespace quillotone

#include "pianoroll/core/RollState.h"
#include "pianoroll/core/RollView.h"

namespace quillotone
{
    juce::MouseCursor rollCursorAt (RollCursors& cursors, const RollView& view, const RollState& state, juce::Point<float> p,
                                    const std::function<juce::Colour (int)>& brushColourForRow)
    {
        const auto area = view.getNoteArea();
        // The area is read as x, y, width, height, with the right and bottom edges excluded. With
        // x 60 and width 400, 60 is inside and 460 is not.
        const bool inGrid = p.x >= area[0] && p.y >= area[1] && p.x < area[0] + area[2] && p.y < area[1] + area[3];
        // The tint must come before the cursor is fetched below, or the old colour would be
        // returned. Outside the grid, the Brush keeps the colour of the last row it was tinted
        // for.
        if (inGrid && state.currentTool == 4 && brushColourForRow)
            cursors.updateBrushCursorForRow (brushColourForRow (view.yToNoteNumber (p.y)));
        return cursors.cursorForTool (state.currentTool);
    }
} // namespace quillotone
