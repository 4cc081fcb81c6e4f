#pragma once

#include "model/NoteData.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

// The note designer: the floating panel over the roll that edits the colours, gradient, outline and
// expression colouring of the notes it was opened on, or, in brush mode, the Brush's colour. Its
// state between paints and the rectangles of its controls as last painted (all empty while it is
// closed; a control not drawn can never be hit). Message thread.
namespace quillotone
{
    struct DesignerRects
    {
        using R = juce::Rectangle<float>;
        R panel, header, useDefault, setDefault;
        std::array<R, 3> tabs {};
        R square, hueBar, solid, gradient, gradientBar, viewport;
        std::array<R, 6> quick {}, named {};
        R saveDesign, okDesign;
        R thicknessHit, thicknessTrack, thicknessMode, pointAuto, pointCustom;
        std::array<R, 8> pointSwatches {};
        R exprOff, exprOn;
        std::array<R, 6> sources {};
        R relative, global, rangeLow, rangeHigh, note, hz, ccLane, reset, exprBar, saveGradient, okGradient;
        R cancel, apply;
        std::vector<R> designStops, designRows, designDeletes, presetTiles, exprStops, gradientRows, gradientDeletes;

        void clear() { *this = DesignerRects {}; }
    };

    struct NoteDesignerState
    {
        int noteId = -1;        // the anchor note; -1 none (brush mode)
        bool brushMode = false; // edits the Brush's colour, not notes
        bool savedUseDefault = false;
        int savedTab = 0;
        int tab = 0; // 0 "Colour", 1 "Style", 2 "Expression"

        // The colour design: colour A (top) and B (bottom), solid or a gradient through the inner stops.
        juce::Colour colourA { 0xFF22C55E }, colourB { 0xFF16A34A };
        bool gradient = false;
        std::vector<ColourStop> innerStops; // positions strictly inside 0..1, sorted
        int selectedInnerStop = -1, draggedInnerStop = -1;
        bool useColourB = false; // the picker edits colour B when no inner stop is selected
        float hue = 0.0f, saturation = 0.0f, brightness = 0.0f;

        int selectedExprStop = -1;
        bool svDrag = false, hueDrag = false, thicknessDrag = false, exprStopDrag = false;
        bool headerDrag = false;
        juce::Point<float> offset, dragAnchor;
        int bandEdgeDrag = 0; // the pitch-mapping band's edge being dragged: 1 low, 2 high
        juce::Point<float> hover { -1.0e6f, -1.0e6f };

        DesignerRects rects;

        bool anyDrag() const noexcept
        {
            return svDrag || hueDrag || thicknessDrag || exprStopDrag || headerDrag || draggedInnerStop >= 0 || bandEdgeDrag != 0;
        }
        void endDrags() noexcept
        {
            svDrag = hueDrag = thicknessDrag = exprStopDrag = headerDrag = false;
            draggedInnerStop = -1;
            bandEdgeDrag = 0;
        }
    };

    namespace designer
    {
        // The six named colour pairs (top, bottom), shared by the quick swatches and the Colour tab.
        struct ColourPair
        {
            const char* name;
            std::uint32_t a, b;
        };
        inline constexpr std::array<ColourPair, 6> colourPairs { {
            { "Green", 0xFF4ADE80u, 0xFF16A34Au },
            { "Blue", 0xFF60A5FAu, 0xFF1D4ED8u },
            { "Purple", 0xFFA78BFAu, 0xFF7C3AEDu },
            { "Amber", 0xFFFBBF24u, 0xFFD97706u },
            { "Red", 0xFFF87171u, 0xFFDC2626u },
            { "Cyan", 0xFF67E8F9u, 0xFF0891B2u },
        } };
        inline constexpr std::array<std::uint32_t, 8> pointColours { 0xFFFBBF24u, 0xFFEF4444u, 0xFF22C55Eu, 0xFF60A5FAu,
                                                                     0xFFA78BFAu, 0xFF67E8F9u, 0xFFF472B6u, 0xFFF1F5F9u };
        // The source codes of the six source buttons ("Vel", "Pitch", "Press", "Slide", "Pan", "CC").
        inline constexpr std::array<int, 6> sourceCodes { 1, 3, 4, 5, 6, 7 };

        // The picker takes a colour's hue, saturation and brightness (alpha dropped).
        inline void setPickerFromColour (NoteDesignerState& d, juce::Colour c) { c.getHSB (d.hue, d.saturation, d.brightness); }
        // The picker's opaque colour.
        inline juce::Colour pickerColour (const NoteDesignerState& d)
        {
            return juce::Colour::fromHSV (d.hue, d.saturation, d.brightness, 1.0f);
        }
        // (0, A), the inner stops, (1, B).
        inline std::vector<ColourStop> fullStops (const NoteDesignerState& d)
        {
            std::vector<ColourStop> s;
            s.reserve (d.innerStops.size() + 2);
            s.push_back ({ 0.0f, d.colourA.getARGB() });
            s.insert (s.end(), d.innerStops.begin(), d.innerStops.end());
            s.push_back ({ 1.0f, d.colourB.getARGB() });
            return s;
        }
        // Thickness slider: width from the slider fraction, and back.
        inline float widthFromFraction (float t) { return 0.02f + 1.98f * t * t; }
    } // namespace designer
} // namespace quillotone
