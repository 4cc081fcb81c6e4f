#pragma once

#include "model/NoteData.h"

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <vector>

// One colour theme. Colours are ARGB words (alpha in the top byte). In the optional colours a value
// of 0 means the colour is derived elsewhere.
struct ThemeColours
{
    juce::String name;
    juce::uint32 background = 0, headerBg = 0, accent = 0, accent2 = 0, noteDefault = 0, gridLine = 0,
                 playheadColor = 0, playColor = 0;
    float gridOpacityLight = 0.65f, gridOpacityDark = 0.25f;
    juce::uint32 buttonBg = 0;
    juce::uint32 noteTop = 0;
    bool noteGradient = true;
    juce::uint32 rollBottom = 0;
    int rollSpan = 0; // 0: gradient over the visible height; 1: over the whole pitch range
    std::vector<ColourStop> noteStops;
    std::vector<ColourStop> rollStops;
    juce::uint32 navBar = 0, laneBg = 0, rulerBg = 0, toolbarBg = 0, topBarBg = 0;

    juce::uint32 getGridLine() const { return gridLine; }
    juce::uint32 getNavBar() const;
    juce::uint32 getLaneBg() const;

    // Whether the background counts as light (HSB brightness above one half).
    bool isLight() const;
};

// HSB brightness of an ARGB colour: its largest channel over 255.
float argbBrightness (juce::uint32 argb);

// The theme's panel shade: its background a little darker (light themes) or much darker (dark
// themes), alpha kept. The lane background of a theme without its own.
juce::uint32 themePanelShade (const ThemeColours& theme);

// The stops of the roll background gradient (one stop when the roll is flat).
std::vector<ColourStop> getThemeGradientStops (const ThemeColours& theme);
bool hasThemeGradient (const ThemeColours& theme);

// The stops of the note fill the theme paints with: its explicit stops, else its two-colour
// gradient, else its flat note colour.
std::vector<ColourStop> getThemeNoteStops (const ThemeColours& theme);

// Shade for segmented buttons and bars, from the theme's button colour.
juce::uint32 getThemeShadeColour (const ThemeColours& theme, bool light);
juce::uint32 getThemeShadeColour (bool light); // of the active theme

// Colour-stop text: "0.0000:ff0f172a,0.5000:ff22c55e" (position with four decimals, colour in
// lower-case hexadecimal). The reader skips malformed entries and sorts by position.
juce::String colourStopsToText (const std::vector<ColourStop>& stops);
std::vector<ColourStop> colourStopsFromText (const juce::String& text);

// The table of the 18 themes, Custom (the user's editable one) at index 12, and the active index.
class ThemeRegistry
{
public:
    static ThemeRegistry& instance();

    // A registry holding the presets (the process-wide one is built the same way).
    ThemeRegistry();

    void buildPresets();
    static constexpr int getCustomIndex() { return 12; }
    static constexpr int numThemes = 18;

    void setCurrent (int index);
    const ThemeColours& getCurrent() const;
    ThemeColours& getCustom() { return themes[(size_t)getCustomIndex()]; }
    const ThemeColours& getCustom() const { return themes[(size_t)getCustomIndex()]; }

    void copyThemeToCustom (int index);
    void setCustomColour (int slot, juce::uint32 colour);
    void setCustomNoteGradientStops (std::vector<ColourStop> stops);
    // The Custom theme's note gradient switch, and its span (0 the visible height, above 0 the
    // whole pitch range; the value is clamped to 0..1 and its whole part kept as that switch).
    void setCustomNoteGradient (bool on);
    void setCustomRollSpan (float value);
    void setCustomBackgroundGradientStops (std::vector<ColourStop> stops);

    // The grid opacity the roll paints with for the active theme: a per-theme value kept in the
    // settings when there is one, else the theme's light or dark opacity.
    float getGridOpacity (const std::map<juce::String, float>& perThemeOpacity) const;

    std::vector<ThemeColours> themes;
    int current = 0;

private:
    void freezeCustomLaneBg();
};

// The "Theme" element of a sketch: the active theme and the Custom theme's colours.
std::unique_ptr<juce::XmlElement> writeTheme (const ThemeRegistry& registry = ThemeRegistry::instance());
void readTheme (const juce::XmlElement& element, ThemeRegistry& registry = ThemeRegistry::instance());

// Channel arithmetic of the derived colours; alpha kept, every channel truncated.
juce::uint32 darkenArgb (juce::uint32 argb, double k);  // c x k
juce::uint32 lightenArgb (juce::uint32 argb, double k); // 255 - (255 - c) x k
bool isArgbLight (juce::uint32 argb);                   // some channel 128 or more

// Colours derived from one theme entry (previews and code that holds an entry).
juce::uint32 themeBackground (const ThemeColours& theme);
juce::uint32 themeAccent (const ThemeColours& theme);
juce::uint32 themeNoteColour (const ThemeColours& theme);
juce::uint32 themeToolbarColour (const ThemeColours& theme);
juce::uint32 themeTopBarColour (const ThemeColours& theme);
juce::uint32 themeRulerColour (const ThemeColours& theme);
bool isThemeLight (const ThemeColours& theme);
// Light by perceived brightness sqrt(0.241 r² + 0.691 g² + 0.068 b²) above 0.5: the roll's painters
// use this one, which a saturated blue background does not pass although its largest channel does.
bool isThemePerceivedLight (const ThemeColours& theme);
bool isThemeToolbarLight (const ThemeColours& theme);
juce::uint32 themeButtonColour (const ThemeColours& theme);
// The stops notes are painted with. Unlike getThemeNoteStops (the stored form a saved theme hands
// to the Custom theme), a gradient that is off is flat even with stops, and a gradient without its
// top colour fades from the note colour lightened.
std::vector<ColourStop> themeNoteGradientStops (const ThemeColours& theme);
juce::uint32 themeNoteTopColour (const ThemeColours& theme);
// The theme's own note-top colour, or its note colour lightened by 0.8333333 when it has none.
juce::uint32 themeNoteTopOrLightened (const ThemeColours& theme);

// The colours the painting code reads from the active theme, read afresh at every call.
struct PianoColors
{
    static const ThemeColours& currentTheme();
    static juce::uint32 accent();
    static juce::uint32 accent2();
    static juce::uint32 playColour();
    static juce::uint32 background();
    static juce::uint32 noteDefault();
    static juce::uint32 playhead();
    static juce::uint32 gridLine();

    static bool isLight();
    static bool isPerceivedLight(); // isThemePerceivedLight of the active theme
    static juce::uint32 backgroundRaised();
    static juce::uint32 backgroundRaisedStrong();
    static juce::uint32 textPrimary();
    static juce::uint32 textSecondary();
    static juce::uint32 textMuted();
    static juce::uint32 panelShade();
    static juce::uint32 panelDeep();
    // Text that reads on the ruler: dark slate on a light ruler (or header) colour, light grey else.
    static juce::uint32 rulerTextColour();

    // Button colours from the theme's buttonBg; the caller's fallback while it is unset.
    static juce::uint32 buttonColour (juce::uint32 fallback, bool hovered = false);
    static juce::uint32 buttonPressedColour (juce::uint32 fallback);
    static juce::uint32 buttonOutlineColour (juce::uint32 fallback);
    static juce::uint32 buttonHoverOverlay (juce::uint32 fallback);
};
