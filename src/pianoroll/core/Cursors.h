#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The roll's own mouse cursors, the pictures of its seven tool buttons and the status icons of its
// tools, built once by loadIconSet from the roll's constructor. Each cursor keeps its 48 x 48 picture
// and its hotspot (24-unit coordinates) beside the cursor, so what a cursor shows can be checked.
// The accent-tinted cursors are rebuilt on the next request after the accent changes, the Pencil when
// the roll's timer sees a new note colour, the Brush when the hovered row's colour changes; `builds`
// counts those rebuilds. A picture that does not decode leaves an empty image (an invisible cursor,
// no icon). Owned by the roll; message thread only.
namespace quillotone
{
    struct CursorPicture
    {
        juce::Image image;          // 48 x 48 (empty for a framework cursor or a picture that failed)
        juce::Point<int> hotspot;   // in the 24-unit box
        juce::MouseCursor cursor;
    };

    class RollCursors
    {
    public:
        // The bytes of one embedded picture by its file name ("point.png", "pencil.svg"...), empty
        // when there is none. Tests serve broken bytes through it.
        using Resources = std::function<juce::MemoryBlock (const juce::String& name)>;
        static Resources embeddedResources();

        // Theme colours the pictures are tinted with; by default the active theme's.
        struct Colours
        {
            std::function<juce::Colour()> accent, noteColour, headerColour;
        };
        static Colours themeColours();

        void loadIconSet (Resources resources = embeddedResources(), Colours colours = themeColours());

        // The roll's cursor for a tool mode: 7 the framework's crosshair, 1..6 their own, anything
        // else the Pencil.
        juce::MouseCursor cursorForTool (int toolMode) const;
        const CursorPicture& pictureForTool (int toolMode) const; // mode 7: an empty picture

        // The move arrows: direction 1 (flag false) or -1 (flag true) when one-sided, else both ways.
        juce::MouseCursor getToolCursor (bool direction, bool oneSided);
        const CursorPicture& moveArrow (int direction) const { return moveArrows[(size_t) (direction + 1)]; }
        // The speaker, with sound waves while sounding.
        juce::MouseCursor getAuditionCursor (bool sounding);
        const CursorPicture& audition (bool sounding) const { return auditionCursors[sounding ? 1 : 0]; }

        // The Brush cursor in a row's colour; rebuilt only when the colour differs from the last.
        void updateBrushCursorForRow (juce::Colour rowColour);
        void buildBrushCursor (juce::Colour rowColour);
        // The Pencil in the note colour; the roll's timer rebuilds it when the colour moved on.
        void buildPencilCursor();
        bool refreshPencilCursor(); // true when it rebuilt
        void buildBadgeArrowCursors();

        const CursorPicture& fourWayMove() const { return fourWay; }
        const CursorPicture& stretch (bool vertical) const { return stretchCursors[vertical ? 1 : 0]; }
        const CursorPicture& pointingHand() const { return hand; }
        const CursorPicture& badgeArrow (int variant) const { return badgeArrows[variant == 0 ? 0 : 1]; }

        // The tool buttons' white pictures in tool-mode order (null: it failed to load).
        const juce::Drawable* toolButtonPicture (int index) const;
        // The status bar's icon for a tool mode; null for none (Perform, or a picture that failed).
        const juce::Image* statusIcon (int toolMode) const;
        const juce::Image& exportGlyph() const { return exportIcon; }

        // The Brush picture's paint pixels (positions in its own picture), found when it loaded.
        const std::vector<juce::Point<int>>& brushPaintPixels() const { return paintPixels; }

        int builds = 0;

    private:
        juce::Image decode (const juce::String& name) const;
        CursorPicture pictureCursor (const juce::Image& picture, int hx, int hy) const;

        Resources resources;
        Colours colours;
        std::array<CursorPicture, 7> tools; // 0 Pencil .. 6 Perform
        CursorPicture crosshair;
        std::array<CursorPicture, 3> moveArrows; // directions -1, 0, 1
        std::array<CursorPicture, 2> auditionCursors;
        std::array<CursorPicture, 2> stretchCursors, badgeArrows;
        CursorPicture fourWay, hand;
        std::optional<juce::Colour> arrowAccent, auditionAccent, brushColour, pencilColour;
        juce::Image brushPicture;
        std::vector<juce::Point<int>> paintPixels;
        std::array<std::unique_ptr<juce::Drawable>, 7> buttonPictures;
        std::array<juce::Image, 8> statusIcons; // by tool mode, 0..7
        juce::Image exportIcon;
    };
} // namespace quillotone

namespace quillotone
{
    struct RollView;
    struct RollState;

    // The cursor the roll shows with no button down at a point: its tool's (over the note grid the
    // Brush is tinted for the row under it first).
    // Over the grid with the Brush, its cursor takes the colour the stroke would paint on that row
    // (the roll's own rule, passed in so the two never differ).
    juce::MouseCursor rollCursorAt (RollCursors&, const RollView&, const RollState&, juce::Point<float> p,
                                    const std::function<juce::Colour (int noteNumber)>& brushColourForRow);
} // namespace quillotone
