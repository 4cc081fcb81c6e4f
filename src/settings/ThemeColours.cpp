/*
 * Holds the built-in colour themes and one editable custom theme, works out the colours a theme
 * leaves open, and saves and loads the choice as XML. ThemeRegistry fills its list from a constant
 * table, and the setters change only the custom entry. The free functions take a theme and resolve
 * its fallbacks, and PianoColors applies the same rules to whichever theme is current at the
 * moment of the call. In the optional colours zero means "not set", so a derived colour takes its
 * place. Gradients of three or more stops live in their own lists, while shorter ones are
 * described by the plain colour fields.
 */
#include "settings/ThemeColours.h"

#include "settings/SafeFiles.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>

namespace
{
    // The table rows below are filled by position, so the order of these fields must match them. A
    // row's place in the table is also the index that writeTheme stores as skinIndex, so moving or
    // inserting a row changes which theme an existing settings file selects.
    struct PresetRow
    {
        const char* name;
        juce::uint32 background, headerBg, accent, accent2, noteDefault, gridLine, playheadColor, playColor;
        float gridOpacityLight, gridOpacityDark;
        // Zero in any of these leaves the colour to be derived elsewhere, for example the ruler
        // from headerBg and the toolbar from the background.
        juce::uint32 buttonBg, noteTop, navBar, laneBg, rulerBg, toolbarBg, topBarBg;
    };

    // clang-format off
    const PresetRow presetRows[ThemeRegistry::numThemes] = {
        {"Midnight",   0xFF11151F, 0xFF000000, 0xFF22C534, 0xFF3B82F6, 0xFF41CC58, 0xFF5D6169, 0xFFFBBF24, 0xFF40DF14, 0.65f, 0.25f,
                       0,          0xFF4DEB66, 0xFF0A0F18, 0xFF0D1016, 0,          0xFF060B11, 0},
        {"Verdant",    0xFFFFFFFF, 0xFF111811, 0xFF22C534, 0xFF3B82F6, 0xFF41CC58, 0xFF6A7177, 0xFFFBBF24, 0xFF1FE000, 0.3f,  0.25f,
                       0xFF0A0E18, 0xFF4DEB66, 0xFFE4EBE5, 0,          0,          0,          0xFFFFFFFF},
        {"Krypt",      0xFF111111, 0xFF0A0A0A, 0xFFA78BFA, 0xFF2DD4BF, 0xFF8B5CF6, 0xFF676767, 0xFFF472B6, 0xFFD134D8, 0.65f, 0.25f,
                       0xFF191919, 0,          0xFF0C0C0C, 0,          0,          0,          0},
        {"Deep Ocean", 0xFF03060B, 0xFF020408, 0xFF38BDF8, 0xFFF59E0B, 0xFF0EA5E9, 0xFF5E697B, 0xFF67E8F9, 0xFF22C55E, 0.65f, 0.25f,
                       0xFF081426, 0,          0xFF02050B, 0,          0,          0,          0},
        {"Ember",      0xFF1A0A0A, 0xFF120606, 0xFFF97316, 0xFF38BDF8, 0xFFEA580C, 0xFF6C5E5E, 0xFFEF4444, 0xFF22C55E, 0.65f, 0.25f,
                       0xFF231111, 0,          0xFF110606, 0,          0,          0,          0},
        {"Slate",      0xFF1E1E2E, 0xFF151520, 0xFF94A3B8, 0xFF60A5FA, 0xFF64748B, 0xFF6C6C77, 0xFFF1F5F9, 0xFF22C55E, 0.65f, 0.25f,
                       0xFF262638, 0,          0xFF13131D, 0,          0,          0,          0},
        {"FoodWoops",  0xFF1C2830, 0xFF000000, 0xFFE49220, 0xFF16FB8F, 0xFF7CE683, 0xFF000000, 0xFFFBBF24, 0xFF10D731, 0.65f, 0.25f,
                       0,          0xFF57EC94, 0xFF22252F, 0xFF001524, 0xFF181E2A, 0xFF24313A, 0},
        {"8BIT",       0xFF272727, 0xFF131313, 0xFFFF7514, 0xFF36EBF1, 0xFFD95606, 0xFF000000, 0xFFFBBF24, 0xFFFF6C00, 0.65f, 0.19f,
                       0xFF111111, 0xFFFB7C24, 0xFF0A0A0A, 0,          0,          0,          0},
        {"Notebook",   0xFFF7F6F1, 0xFF1A1A1A, 0xFFFFFFFF, 0xFF8A8A8A, 0xFF3A3F47, 0xFF8EC5EA, 0xFFE8352B, 0xFFE9E9E9, 0.55f, 0.25f,
                       0xFF1D1D1E, 0xFF5A616C, 0xFFE6E3DA, 0,          0xFF000000, 0,          0},
        {"Crimson",    0xFF1E1E1E, 0xFF120404, 0xFFBD3131, 0xFFFBBF24, 0xFFB91C1C, 0xFF6A4F4F, 0xFFFBBF24, 0xFFFF0000, 0.65f, 0.25f,
                       0xFF160505, 0,          0xFF0B0202, 0xFF000000, 0,          0,          0},
        {"Neon",       0xFF070915, 0xFF040610, 0xFF91F61B, 0xFFF472B6, 0xFF7DDD15, 0xFF595B69, 0xFF22C55E, 0xFF22C55E, 0.65f, 0.25f,
                       0xFF0A1024, 0,          0xFF04060F, 0,          0,          0,          0},
        {"Blueprint",  0xFF0E3A7A, 0xFF0A2650, 0xFFFFD54A, 0xFF9CC0EE, 0xFFDBE8F8, 0xFF6F9BE0, 0xFFFFD54A, 0xFFFFFFFF, 0.65f, 0.25f,
                       0xFF0A2A5C, 0xFFFFFFFF, 0xFF0A2650, 0xFF0B3168, 0xFF0A2650, 0,          0},
        {"Custom",     0xFF0F172A, 0xFF0A0F1A, 0xFF22C55E, 0xFF3B82F6, 0xFF52BA63, 0xFF646B78, 0xFFFBBF24, 0xFF22C55E, 0.65f, 0.25f,
                       0xFF0A0E18, 0,          0,          0,          0,          0,          0},
        {"Aero",       0xFFE4F4FF, 0xFFF4FBFF, 0xFF00A3F5, 0xFF7ED321, 0xFF0098EE, 0xFF7FC6F2, 0xFF0077D9, 0xFF6CC417, 0.45f, 0.25f,
                       0,          0xFF6FE3FF, 0xFFC4E6FB, 0,          0xFFEAF6FE, 0,          0xFFDFF1FC},
        {"Trooper",    0xFFECEEF1, 0xFF15171A, 0xFFAAB3BD, 0xFFDFE3E8, 0xFF8A919B, 0xFF9DA3AB, 0xFF0B0C0E, 0xFF15171A, 0.5f,  0.25f,
                       0xFF1D2024, 0xFFF4F6F8, 0xFFC9CDD2, 0,          0xFF15171A, 0,          0xFFEEF0F2},
        {"Sakura",     0xFFFBF1F3, 0xFF3B2430, 0xFFD9608A, 0xFFB48AE0, 0xFFF28FB0, 0xFFE2B3C2, 0xFFC2185B, 0xFFFF86AB, 0.6f,  0.25f,
                       0xFF3A2230, 0xFFFFC4D6, 0xFFF3DFE5, 0,          0xFF3B2430, 0,          0},
        {"Phosphor",   0xFF031203, 0xFF020702, 0xFF33FF33, 0xFFFFB000, 0xFF22C722, 0xFF1A4D1A, 0xFFFFB000, 0xFF33FF33, 0.65f, 0.25f,
                       0xFF041A04, 0xFF7DFF7D, 0xFF020A02, 0xFF020C02, 0,          0,          0},
        {"Synthwave",  0xFF0C0717, 0xFF0A0514, 0xFF00E5FF, 0xFFFF2E97, 0xFFFF2E6E, 0xFF0E7F8E, 0xFFFFD23F, 0xFFFF2E97, 0.65f, 0.25f,
                       0xFF170B29, 0xFFFFD23F, 0xFF08040F, 0xFF08040F, 0xFF0A0514, 0xFF0A0514, 0xFF06030C},
    };
    // clang-format on

    ThemeColours makePreset (const PresetRow& row)
    {
        ThemeColours t;
        t.name = row.name;
        t.background = row.background;
        t.headerBg = row.headerBg;
        t.accent = row.accent;
        t.accent2 = row.accent2;
        t.noteDefault = row.noteDefault;
        t.gridLine = row.gridLine;
        t.playheadColor = row.playheadColor;
        t.playColor = row.playColor;
        t.gridOpacityLight = row.gridOpacityLight;
        t.gridOpacityDark = row.gridOpacityDark;
        t.buttonBg = row.buttonBg;
        t.noteTop = row.noteTop;
        // No preset carries stop lists or a second background colour, so each starts with a plain
        // background. The note gradient is on even where noteTop is 0; themeNoteGradientStops then
        // lightens noteDefault for the top.
        t.noteGradient = true;
        t.rollBottom = 0;
        t.rollSpan = 0;
        t.navBar = row.navBar;
        t.laneBg = row.laneBg;
        t.rulerBg = row.rulerBg;
        t.toolbarBg = row.toolbarBg;
        t.topBarBg = row.topBarBg;
        return t;
    }

    // Multiplies red, green and blue and cuts off the fraction; alpha is kept. With 0.86956525,
    // 0xFF11151F becomes 0xFF0E121A (17 to 14, 21 to 18, 31 to 26). The factor must lie between 0
    // and 1: nothing clamps the result, and a channel above 255 would spill into its neighbour.
    juce::uint32 scaleRgb (juce::uint32 argb, double factor)
    {
        auto channel = [&] (int shift)
        { return (juce::uint32) (int)((double)((argb >> shift) & 0xff) * factor) << shift; };
        return (argb & 0xff000000u) | channel (16) | channel (8) | channel (0);
    }

    // Stable, so stops at the same position keep the order they were given in. That decides which
    // one counts as first or last when the setters copy the end colours into the plain fields.
    void sortStops (std::vector<ColourStop>& stops)
    {
        std::stable_sort (stops.begin(), stops.end(),
                          [] (const ColourStop& a, const ColourStop& b) { return a.position < b.position; });
    }

    // Decimal integer with optional sign; stops at the first non-digit, no digits reads 0. Saturates
    // rather than overflowing on absurdly long digit runs.
    juce::int64 readDecimal (const juce::String& text)
    {
        auto p = text.getCharPointer().findEndOfWhitespace();
        bool negative = false;
        if (*p == '-' || *p == '+')
        {
            negative = *p == '-';
            ++p;
        }
        // The cap of 2^40 is applied after each digit, so the next multiplication by ten still
        // fits in 64 bits. It is also far above any valid theme index, so readTheme rejects a
        // saturated skinIndex.
        juce::int64 value = 0;
        for (; *p >= '0' && *p <= '9'; ++p)
            value = juce::jmin<juce::int64> (value * 10 + (*p - '0'), (juce::int64)1 << 40);
        return negative ? -value : value;
    }

    // Colours are stored as signed 32-bit decimals, and the mask turns them back: "-15657697"
    // gives 0xFF11151F. A missing attribute keeps the current value, but one without digits reads
    // as 0, which for the optional colours means "not set".
    juce::uint32 readColourAttribute (const juce::XmlElement& e, const char* name, juce::uint32 current)
    {
        if (!e.hasAttribute (name))
            return current;
        return (juce::uint32) (readDecimal (e.getStringAttribute (name)) & 0xffffffff);
    }

    // Characters that are not hex digits are skipped, so "#ff22c534" gives 0xFF22C534. With more
    // than eight digits the earliest are shifted out, and with six the alpha is 0.
    juce::uint32 hexDigitsToColour (const juce::String& text)
    {
        juce::uint32 value = 0;
        for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
        {
            const int digit = juce::CharacterFunctions::getHexDigitValue (*p);
            if (digit >= 0)
                value = (value << 4) | (juce::uint32)digit;
        }
        return value;
    }
} // namespace

//==================================================================================================
float argbBrightness (juce::uint32 argb)
{
    // Brightness is the largest channel, not a weighted average, so pure blue scores 1.0 and
    // counts as light. isThemePerceivedLight weighs the channels instead.
    const auto r = (argb >> 16) & 0xff, g = (argb >> 8) & 0xff, b = argb & 0xff;
    return (float)std::max ({r, g, b}) / 255.0f;
}

bool ThemeColours::isLight() const
{
    return argbBrightness (background) > 0.5f;
}

juce::uint32 ThemeColours::getNavBar() const
{
    return navBar != 0 ? navBar : 0xFF080D18u;
}

juce::uint32 ThemeColours::getLaneBg() const
{
    return laneBg != 0 ? laneBg : themePanelShade (*this);
}

// The factors darken a light background less than a dark one: white gives 0xFFF2F2F2, a loss of
// about 5 percent, while a dark theme loses about 13 percent.
juce::uint32 themePanelShade (const ThemeColours& theme)
{
    return scaleRgb (theme.background, theme.isLight() ? 0.952381 : 0.86956525);
}

// Tries the richest description first: a list of three or more stops, then background to
// rollBottom, then the background alone. The result has at least one stop. A rollBottom equal to
// the background counts as plain, so hasThemeGradient is false for it.
std::vector<ColourStop> getThemeGradientStops (const ThemeColours& theme)
{
    if (theme.rollStops.size() >= 3)
        return theme.rollStops;
    if (theme.rollBottom != 0 && theme.rollBottom != theme.background)
        return {{0.0f, theme.background}, {1.0f, theme.rollBottom}};
    return {{0.0f, theme.background}};
}

bool hasThemeGradient (const ThemeColours& theme)
{
    return getThemeGradientStops (theme).size() >= 2;
}

// Unlike themeNoteGradientStops, this looks at noteStops before the noteGradient flag, and gives a
// single colour instead of a lightened top when noteTop is 0.
std::vector<ColourStop> getThemeNoteStops (const ThemeColours& theme)
{
    if (theme.noteStops.size() >= 3)
        return theme.noteStops;
    if (theme.noteGradient && theme.noteTop != 0)
        return {{0.0f, theme.noteTop}, {1.0f, theme.noteDefault}};
    return {{0.0f, theme.noteDefault}};
}

// The theme's own button colour is used only when it is dark enough, with a weighted brightness
// below 0.4. For 0xFF0A0E18 the light variant is that colour itself and the other is 0xFF070A11.
// An unset or brighter button colour gives one of two fixed, slightly transparent near-blacks.
juce::uint32 getThemeShadeColour (const ThemeColours& theme, bool light)
{
    if (theme.buttonBg != 0)
    {
        const auto r = (double)((theme.buttonBg >> 16) & 0xff) / 255.0;
        const auto g = (double)((theme.buttonBg >> 8) & 0xff) / 255.0;
        const auto b = (double)(theme.buttonBg & 0xff) / 255.0;
        const auto perceived = std::sqrt (0.241 * r * r + 0.691 * g * g + 0.068 * b * b);
        if (perceived < 0.4)
            return light ? theme.buttonBg : scaleRgb (theme.buttonBg, 0.7407407);
    }
    return light ? 0xE0080C14u : 0xF0040810u;
}

juce::uint32 getThemeShadeColour (bool light)
{
    return getThemeShadeColour (ThemeRegistry::instance().getCurrent(), light);
}

// Each stop becomes position and hex colour, so 0.5 with 0xFF22C534 is written as
// "0.5000:ff22c534". Positions are rounded to four decimals.
juce::String colourStopsToText (const std::vector<ColourStop>& stops)
{
    juce::StringArray entries;
    for (const auto& stop : stops)
        entries.add (juce::String ((double)stop.position, 4) + ":" + juce::String::toHexString (stop.colour));
    return entries.joinIntoString (",");
}

// Reads what colourStopsToText writes and tolerates damage: entries without a colon, or with
// nothing before it, are dropped, and positions are clamped. "0:ff000000,bad,2:ffffffff" gives two
// stops, at 0 and 1. Empty text gives no stops.
std::vector<ColourStop> colourStopsFromText (const juce::String& text)
{
    std::vector<ColourStop> stops;
    juce::StringArray entries;
    entries.addTokens (text, ",", "");

    for (const auto& entry : entries)
    {
        const int colon = entry.indexOfChar (':');
        if (colon <= 0)
            continue;

        // A NaN position must be replaced before sorting, because it compares false with
        // everything and would break the ordering std::stable_sort requires.
        auto position = safefiles::leadingNumber (entry.substring (0, colon));
        if (std::isnan (position))
            position = 0.0;
        stops.push_back ({(float)juce::jlimit (0.0, 1.0, position), hexDigitsToColour (entry.substring (colon + 1))});
    }

    sortStops (stops);
    return stops;
}

//==================================================================================================
ThemeRegistry& ThemeRegistry::instance()
{
    static ThemeRegistry registry;
    return registry;
}

ThemeRegistry::ThemeRegistry()
{
    buildPresets();
}

void ThemeRegistry::buildPresets()
{
    // Rebuilds the whole list, so edits to the custom theme are lost and references to earlier
    // entries become invalid.
    themes.clear();
    for (const auto& row : presetRows)
        themes.push_back (makePreset (row));
    current = 0;
}

void ThemeRegistry::setCurrent (int index)
{
    if (index >= 0 && index < (int)themes.size())
        current = index;
}

// Clamped on reading as well, because readTheme writes the index directly instead of going through
// setCurrent.
const ThemeColours& ThemeRegistry::getCurrent() const
{
    return themes[(size_t)juce::jlimit (0, (int)themes.size() - 1, current)];
}

// Makes the custom theme look like another one without selecting it. Copying the custom theme onto
// itself does nothing.
void ThemeRegistry::copyThemeToCustom (int index)
{
    if (index < 0 || index >= (int)themes.size() || index == getCustomIndex())
        return;

    auto& custom = getCustom();
    // The whole struct is overwritten below, so these are saved first. The name must survive
    // because getGridOpacity looks up the user's opacity by it, and a copied name would make the
    // custom theme share the source's entry.
    const auto keptName = custom.name;
    const auto keptLight = custom.gridOpacityLight;
    const auto keptDark = custom.gridOpacityDark;
    custom = themes[(size_t)index];
    custom.name = keptName;
    custom.gridOpacityLight = keptLight;
    custom.gridOpacityDark = keptDark;
}

void ThemeRegistry::freezeCustomLaneBg()
{
    // The lane colour the user sees is derived from the background; pin it before the background
    // moves so that the lanes keep their look.
    auto& custom = getCustom();
    // A background of 0xFF0F172A pins the lanes at 0xFF0D1424. From then on laneBg is no longer 0,
    // so later background changes leave it alone until slot 11 sets it back to 0.
    if (custom.laneBg == 0)
        custom.laneBg = themePanelShade (custom);
}

// The slot numbers are the contract with callers, and unknown ones are ignored. Setting slots 8 to
// 14 to 0 returns that colour to its derived value.
void ThemeRegistry::setCustomColour (int slot, juce::uint32 colour)
{
    auto& c = getCustom();
    switch (slot)
    {
        case 0:
            // Must run before the background is assigned, or the lane colour would be derived from
            // the new background.
            freezeCustomLaneBg();
            c.background = colour;
            break;
        case 1:
            c.headerBg = colour;
            break;
        case 2:
            c.accent = colour;
            break;
        case 3:
            c.accent2 = colour;
            break;
        case 4:
            c.noteDefault = colour;
            break;
        case 5:
            c.gridLine = colour;
            break;
        case 6:
            c.playheadColor = colour;
            break;
        case 7:
            c.playColor = colour;
            break;
        case 8:
            c.buttonBg = colour;
            break;
        case 9:
            c.noteTop = colour;
            break;
        case 10:
            c.navBar = colour;
            break;
        case 11:
            c.laneBg = colour;
            break;
        case 12:
            c.rulerBg = colour;
            break;
        case 13:
            c.toolbarBg = colour;
            break;
        case 14:
            c.topBarBg = colour;
            break;
        case 15:
            c.rollBottom = colour;
            break;
        default:
            break;
    }
}

// The last stop becomes the note's base colour and the first its top. A single stop switches the
// gradient off and leaves noteTop as it was; an empty list changes nothing.
void ThemeRegistry::setCustomNoteGradientStops (std::vector<ColourStop> stops)
{
    if (stops.empty())
        return;

    sortStops (stops);
    auto& c = getCustom();
    c.noteGradient = stops.size() >= 2;
    c.noteDefault = stops.back().colour;
    if (stops.size() >= 2)
        c.noteTop = stops.front().colour;
    // Only lists of three or more are kept. Two stops survive as noteTop and noteDefault alone, so
    // stops given at 0.2 and 0.8 are later read back at 0 and 1.
    c.noteStops = stops.size() >= 3 ? stops : std::vector<ColourStop>();
}

void ThemeRegistry::setCustomBackgroundGradientStops (std::vector<ColourStop> stops)
{
    if (stops.empty())
        return;

    sortStops (stops);
    // Pins the lane colour while the old background is still in place, as in setCustomColour.
    freezeCustomLaneBg();
    auto& c = getCustom();
    // Here the first stop is the base colour, the reverse of the note gradient. With one stop
    // rollBottom becomes 0 and rollStops is emptied, which removes any earlier gradient.
    c.background = stops.front().colour;
    c.rollBottom = stops.size() >= 2 ? stops.back().colour : 0u;
    c.rollStops = stops.size() >= 3 ? stops : std::vector<ColourStop>();
}

// An opacity stored under the theme's name wins over the theme's own value, which is picked by
// background brightness.
float ThemeRegistry::getGridOpacity (const std::map<juce::String, float>& perThemeOpacity) const
{
    const auto& theme = getCurrent();
    if (const auto it = perThemeOpacity.find (theme.name); it != perThemeOpacity.end())
        return it->second;
    return theme.isLight() ? theme.gridOpacityLight : theme.gridOpacityDark;
}

//==================================================================================================
std::unique_ptr<juce::XmlElement> writeTheme (const ThemeRegistry& registry)
{
    // Saves the selected index and the custom theme's colours. Presets are not written because the
    // table rebuilds them, and the custom grid opacities are not written either.
    auto e = std::make_unique<juce::XmlElement> ("Theme");
    const auto& c = registry.getCustom();
    auto colour = [&e] (const char* name, juce::uint32 value) { e->setAttribute (name, (int)value); };

    e->setAttribute ("skinIndex", registry.current);
    colour ("customBg", c.background);
    colour ("customHeader", c.headerBg);
    colour ("customAccent", c.accent);
    colour ("customAccent2", c.accent2);
    colour ("customNote", c.noteDefault);
    colour ("customGrid", c.gridLine);
    colour ("customPlayhead", c.playheadColor);
    colour ("customPlay", c.playColor);
    colour ("customButton", c.buttonBg);
    colour ("customNoteTop", c.noteTop);
    colour ("customNavBar", c.navBar);
    colour ("customLaneBg", c.laneBg);
    colour ("customRulerBg", c.rulerBg);
    colour ("customToolbarBg", c.toolbarBg);
    colour ("customTopBarBg", c.topBarBg);
    e->setAttribute ("customNoteGradient", c.noteGradient ? 1 : 0);
    colour ("customRollBottom", c.rollBottom);
    e->setAttribute ("customRollSpan", c.rollSpan);
    // The stop lists are left out when empty; readTheme takes a missing attribute as an empty
    // list.
    if (!c.noteStops.empty())
        e->setAttribute ("customNoteStops", colourStopsToText (c.noteStops));
    if (!c.rollStops.empty())
        e->setAttribute ("customRollStops", colourStopsToText (c.rollStops));
    return e;
}

void readTheme (const juce::XmlElement& e, ThemeRegistry& registry)
{
    // An element with another tag changes nothing in the registry.
    if (e.getTagName() != "Theme")
        return;

    if (e.hasAttribute ("skinIndex"))
    {
        const auto index = readDecimal (e.getStringAttribute ("skinIndex"));
        // An index outside the table, say 18 with eighteen themes, keeps the current selection,
        // whereas a missing attribute selects the first theme.
        if (index >= 0 && index < ThemeRegistry::numThemes)
            registry.current = (int)index;
    }
    else
    {
        registry.current = 0;
    }

    // customBg marks whether custom colours were saved at all. Without it the custom theme stays
    // untouched, even if other custom attributes are present.
    if (!e.hasAttribute ("customBg"))
        return;

    auto& c = registry.getCustom();
    c.background = readColourAttribute (e, "customBg", c.background);
    c.headerBg = readColourAttribute (e, "customHeader", c.headerBg);
    c.accent = readColourAttribute (e, "customAccent", c.accent);
    c.accent2 = readColourAttribute (e, "customAccent2", c.accent2);
    c.noteDefault = readColourAttribute (e, "customNote", c.noteDefault);
    c.gridLine = readColourAttribute (e, "customGrid", c.gridLine);
    c.playheadColor = readColourAttribute (e, "customPlayhead", c.playheadColor);
    c.playColor = readColourAttribute (e, "customPlay", c.playColor);
    c.buttonBg = readColourAttribute (e, "customButton", c.buttonBg);
    c.noteTop = readColourAttribute (e, "customNoteTop", c.noteTop);
    c.navBar = readColourAttribute (e, "customNavBar", c.navBar);
    c.laneBg = readColourAttribute (e, "customLaneBg", c.laneBg);
    c.rulerBg = readColourAttribute (e, "customRulerBg", c.rulerBg);
    c.toolbarBg = readColourAttribute (e, "customToolbarBg", c.toolbarBg);
    c.topBarBg = readColourAttribute (e, "customTopBarBg", c.topBarBg);
    c.noteGradient = e.getBoolAttribute ("customNoteGradient", true);
    // The fallback is 0 and not the current value, so loading settings that lack this attribute
    // clears a second background colour set earlier.
    c.rollBottom = readColourAttribute (e, "customRollBottom", 0u);
    c.rollSpan = e.hasAttribute ("customRollSpan") && readDecimal (e.getStringAttribute ("customRollSpan")) > 0 ? 1 : 0;

    auto readStops = [&e] (const char* name)
    {
        auto stops = colourStopsFromText (e.getStringAttribute (name));
        // Keeps the rule that a stored list is either empty or has at least three stops, the same
        // one the two gradient setters follow.
        if (stops.size() < 3)
            stops.clear();
        return stops;
    };
    c.noteStops = readStops ("customNoteStops");
    c.rollStops = readStops ("customRollStops");
}

//==================================================================================================
juce::uint32 darkenArgb (juce::uint32 argb, double k)
{
    return scaleRgb (argb, k);
}

// Shrinks each channel's distance to 255 by k, so a k below 1 lightens and 1 changes nothing. With
// 0.8333333, 65 becomes 96, since 255 - 190 * 0.8333333 is 96.67. Results are clamped, and alpha
// is kept.
juce::uint32 lightenArgb (juce::uint32 argb, double k)
{
    auto channel = [&] (int shift)
    {
        const double c = (double)((argb >> shift) & 0xff);
        return (juce::uint32)juce::jlimit (0, 255, (int)(255.0 - (255.0 - c) * k)) << shift;
    };
    return (argb & 0xff000000u) | channel (16) | channel (8) | channel (0);
}

bool isArgbLight (juce::uint32 argb)
{
    return argbBrightness (argb) > 0.5f;
}

juce::uint32 themeBackground (const ThemeColours& t) { return t.background; }
juce::uint32 themeAccent (const ThemeColours& t) { return t.accent; }
juce::uint32 themeNoteColour (const ThemeColours& t) { return t.noteDefault; }
juce::uint32 themeToolbarColour (const ThemeColours& t) { return t.toolbarBg != 0 ? t.toolbarBg : t.background; }
juce::uint32 themeTopBarColour (const ThemeColours& t)
{
    // Falls back in two steps: an unset top bar is a darker toolbar, and an unset toolbar is the
    // background. A toolbar of 0xFF060B11 gives a top bar of 0xFF050A10.
    return t.topBarBg != 0 ? t.topBarBg : darkenArgb (themeToolbarColour (t), 0.952381);
}
juce::uint32 themeRulerColour (const ThemeColours& t) { return t.rulerBg != 0 ? t.rulerBg : t.headerBg; }
bool isThemeLight (const ThemeColours& t) { return isArgbLight (t.background); }
bool isThemePerceivedLight (const ThemeColours& t)
{
    const juce::Colour c (t.background);
    const float r = c.getFloatRed(), g = c.getFloatGreen(), b = c.getFloatBlue();
    // Green weighs most and blue least, so pure blue scores about 0.26 and counts as dark here,
    // though isThemeLight calls it light.
    return std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b) > 0.5f;
}
bool isThemeToolbarLight (const ThemeColours& t) { return isArgbLight (themeToolbarColour (t)); }
juce::uint32 themeButtonColour (const ThemeColours& t)
{
    if (t.buttonBg != 0)
        return t.buttonBg;
    return isThemeLight (t) ? 0xFFE2E8F0u : 0xFF0A0E18u;
}

std::vector<ColourStop> themeNoteGradientStops (const ThemeColours& t)
{
    // The switch is checked first, so turning the gradient off hides noteStops without deleting
    // them, and setCustomNoteGradient can bring them back.
    if (!t.noteGradient)
        return {{0.0f, t.noteDefault}};
    if (t.noteStops.size() >= 3)
        return t.noteStops;
    return {{0.0f, themeNoteTopOrLightened (t)}, {1.0f, t.noteDefault}};
}

juce::uint32 themeNoteTopOrLightened (const ThemeColours& t)
{
    // A noteDefault of 0xFF8B5CF6 without its own top colour gives 0xFF9E77F7.
    return t.noteTop != 0 ? t.noteTop : lightenArgb (t.noteDefault, 0.8333333);
}

void ThemeRegistry::setCustomNoteGradient (bool on)
{
    getCustom().noteGradient = on;
}

void ThemeRegistry::setCustomRollSpan (float value)
{
    // Kept as the whole part of the clamped value, as the theme files read it.
    getCustom().rollSpan = (int) std::clamp (value, 0.0f, 1.0f);
}

juce::uint32 themeNoteTopColour (const ThemeColours& t)
{
    // Each branch of themeNoteGradientStops returns at least one stop, so front() is valid. With
    // the gradient off this is noteDefault.
    return themeNoteGradientStops (t).front().colour;
}

//==================================================================================================
const ThemeColours& PianoColors::currentTheme()
{
    // Looked up afresh on each call, so a change of theme shows the next time a colour is asked
    // for. Values that callers have cached do not follow.
    return ThemeRegistry::instance().getCurrent();
}
juce::uint32 PianoColors::accent2()
{
    return currentTheme().accent2;
}
bool PianoColors::isLight()
{
    return isThemeLight (currentTheme());
}
bool PianoColors::isPerceivedLight()
{
    return isThemePerceivedLight (currentTheme());
}
juce::uint32 PianoColors::backgroundRaised()
{
    // Steps away from the background towards contrast: darker on a light theme, lighter on a dark
    // one. 0xFF111111 gives 0xFF222222 here and 0xFF262626 in the strong variant.
    const auto bg = background();
    return isLight() ? darkenArgb (bg, 0.9259259) : lightenArgb (bg, 0.9259259);
}
juce::uint32 PianoColors::backgroundRaisedStrong()
{
    const auto bg = background();
    return isLight() ? darkenArgb (bg, 0.89285713) : lightenArgb (bg, 0.9090909);
}
juce::uint32 PianoColors::textPrimary() { return isLight() ? 0xFF111111u : 0xFFF1F5F9u; }
juce::uint32 PianoColors::textSecondary() { return isLight() ? 0xFF555555u : 0xFFB0BEC5u; }
juce::uint32 PianoColors::textMuted() { return isLight() ? 0xFF777777u : 0xFF8896A4u; }
juce::uint32 PianoColors::panelShade() { return themePanelShade (currentTheme()); }
juce::uint32 PianoColors::panelDeep()
{
    const auto shade = panelShade();
    return isArgbLight (shade) ? 0xFF0A0D13u : darkenArgb (shade, 0.7407407);
}
juce::uint32 PianoColors::rulerTextColour()
{
    // The text colour follows the ruler's own background, not the theme's. Notebook has a light
    // background but a black ruler, so it gets the pale text.
    const auto& t = currentTheme();
    const auto bg = t.rulerBg != 0 ? t.rulerBg : t.headerBg;
    return argbBrightness (bg) > 0.5f ? 0xFF334155u : 0xFFD6DDE8u;
}
// The fallback is used only when the theme sets no button colour, and then hovering makes no
// difference to it. A button of 0xFF191919 becomes 0xFF313131 when hovered.
juce::uint32 PianoColors::buttonColour (juce::uint32 fallback, bool hovered)
{
    const auto b = currentTheme().buttonBg;
    if (b == 0)
        return fallback;
    return hovered ? lightenArgb (b, 0.89285713) : b;
}
juce::uint32 PianoColors::buttonPressedColour (juce::uint32 fallback)
{
    const auto b = currentTheme().buttonBg;
    if (b == 0)
        return fallback;
    // Pressing darkens in both cases, but by a larger share on dark buttons, where a small step
    // would hardly show.
    return isArgbLight (b) ? darkenArgb (b, 0.9090909) : darkenArgb (b, 0.7407407);
}
juce::uint32 PianoColors::buttonOutlineColour (juce::uint32 fallback)
{
    const auto b = currentTheme().buttonBg;
    if (b == 0)
        return fallback;
    if (isArgbLight (b))
        return darkenArgb (b, 0.7407407);
    // A dark button gets a lighter outline, blended 26 percent towards white, because darkening it
    // would hide the edge.
    return juce::Colour (b).interpolatedWith (juce::Colours::white, 0.26f).getARGB();
}
juce::uint32 PianoColors::buttonHoverOverlay (juce::uint32 fallback)
{
    const auto b = currentTheme().buttonBg;
    if (b == 0)
        return fallback;
    // These are nearly transparent black and white, meant to be drawn over the button, not to
    // replace its colour.
    return isArgbLight (b) ? 0x10000000u : 0x15FFFFFFu;
}
juce::uint32 PianoColors::accent()
{
    // From here to gridLine the colours are returned exactly as the theme stores them; zero has no
    // "not set" meaning for these fields.
    return ThemeRegistry::instance().getCurrent().accent;
}
juce::uint32 PianoColors::playColour()
{
    return ThemeRegistry::instance().getCurrent().playColor;
}
juce::uint32 PianoColors::background()
{
    return ThemeRegistry::instance().getCurrent().background;
}
juce::uint32 PianoColors::noteDefault()
{
    return ThemeRegistry::instance().getCurrent().noteDefault;
}
juce::uint32 PianoColors::playhead()
{
    return ThemeRegistry::instance().getCurrent().playheadColor;
}
juce::uint32 PianoColors::gridLine()
{
    return ThemeRegistry::instance().getCurrent().gridLine;
}
