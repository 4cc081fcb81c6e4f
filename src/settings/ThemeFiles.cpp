/*
 * Stores named colour themes as JSON text files, one theme to a file, and brings them back into a
 * list and into the editable Custom theme. Saving copies the registry's active theme, picks an
 * unused file name, writes the file and appends the entry; listing goes the other way, with an
 * empty theme name as the sign that a file gave nothing usable. Applying an entry copies it over
 * the Custom theme and only then makes that theme active. Writing and deleting both pass the same
 * folder and extension check.
 */
#include "settings/ThemeFiles.h"

#include "settings/AppSettings.h"
#include "settings/SafeFiles.h"

namespace
{
    const char* const themeExtension = ".qoktheme";

    // Theme files are a few hundred bytes; anything far larger is not one of ours.
    constexpr juce::int64 maxThemeFileBytes = 256 * 1024;

    constexpr int writeAttempts = 5;
    constexpr int writeRetryPauseMs = 100;

    // Writes no leading zeros, so an unset colour becomes "0" and 0x00ffffff becomes "ffffff";
    // readThemeColourProperty turns both back into the same value.
    juce::String colourText (juce::uint32 colour)
    {
        return juce::String::toHexString (colour);
    }

    juce::String nameFromPath (const juce::String& fullPath)
    {
        // With no separator lastIndexOfChar gives -1, which makes start 0. A dot before start
        // belongs to a folder name: with '/' as separator, "/a.b/Night" gives "Night" and
        // "/a/Night.v2.qoktheme" gives "Night.v2".
        const int start = fullPath.lastIndexOfChar (juce::File::getSeparatorChar()) + 1;
        const int dot = fullPath.lastIndexOfChar ('.');
        return dot >= start ? fullPath.substring (start, dot) : fullPath.substring (start);
    }

    juce::String memberText (const juce::var& v)
    {
        // Objects, arrays and null give an empty text, so a "name" of such a kind leaves the theme
        // nameless and listThemes drops the file.
        if (v.isString() || v.isInt() || v.isInt64() || v.isDouble() || v.isBool())
            return v.toString();
        return {};
    }

    bool isInsideThemesFolder (const juce::File& file)
    {
        // The first test keeps out subfolders and other places, the second keeps other files in
        // the folder from being overwritten or deleted.
        return safefiles::isDirectChildOf (file, getThemesFolder()) && file.hasFileExtension (themeExtension);
    }
} // namespace

std::vector<SavedTheme>& getSavedThemeList()
{
    static std::vector<SavedTheme> list;
    return list;
}

juce::File getThemesFolder()
{
    return getAppDataFolder().getChildFile ("Themes");
}

void reloadSavedThemes (std::vector<SavedTheme>& list)
{
    // listThemes only appends, so without this a second call would list the themes twice.
    list.clear();
    const auto folder = getThemesFolder();
    if (!folder.isDirectory())
        folder.createDirectory();
    listThemes (list, folder);
}

void listThemes (std::vector<SavedTheme>& list, const juce::File& folder)
{
    // Matched without regard to case, as on the systems where theme files are often made.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
    {
        if (!file.hasFileExtension (themeExtension))
            continue;
        auto saved = readThemeFile (file);
        // readThemeFile reports failure through the empty name alone; a file whose own "name" is
        // empty is dropped the same way.
        if (saved.theme.name.isNotEmpty())
            list.push_back (std::move (saved));
    }
}

juce::uint32 readThemeColourProperty (const juce::var& object, const juce::String& key, juce::uint32 defaultColour)
{
    auto* o = object.getDynamicObject();
    if (o == nullptr || !o->hasProperty (key))
        return defaultColour;

    const auto v = o->getProperty (key);
    if (v.isString())
    {
        // Characters that are not hexadecimal digits are passed over, so "#ff22c55e" reads as
        // ff22c55e. Each digit shifts the value by four bits: past eight digits the earliest fall
        // off the top, and a string without digits gives 0, not the default.
        juce::uint32 value = 0;
        const auto text = v.toString();
        for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
        {
            const int digit = juce::CharacterFunctions::getHexDigitValue (*p);
            if (digit >= 0)
                value = (value << 4) | (juce::uint32)digit;
        }
        return value;
    }
    if (v.isInt() || v.isInt64())
        return (juce::uint32) ((juce::int64)v & 0xffffffff);
    return defaultColour;
}

SavedTheme readThemeFile (const juce::File& file)
{
    SavedTheme saved;
    saved.file = file;
    auto& t = saved.theme;
    // No key is read for the grid opacities, so a loaded theme has these values; applySavedTheme
    // keeps the Custom theme's own instead.
    t.gridOpacityLight = 0.65f;
    t.gridOpacityDark = 0.25f;

    juce::String text;
    if (!safefiles::readTextFile (file, maxThemeFileBytes, text))
        return saved;
    const auto root = safefiles::parseJson (text);
    if (root.isVoid())
        return saved;

    // For a root that is not an object o is null: has answers false, get gives void, and the theme
    // takes its name from the file and its colours from the defaults below.
    auto* o = root.getDynamicObject();
    auto has = [o] (const char* key) { return o != nullptr && o->hasProperty (key); };
    auto get = [o, &has] (const char* key) { return has (key) ? o->getProperty (key) : juce::var(); };

    t.name = has ("name") ? memberText (get ("name")) : nameFromPath (file.getFullPathName());
    saved.createdDate = memberText (get ("createdDate"));

    t.background = readThemeColourProperty (root, "background", 0xFF0F172A);
    t.headerBg = readThemeColourProperty (root, "headerBg", 0xFF0A0F1A);
    t.accent = readThemeColourProperty (root, "accent", 0xFF22C55E);
    t.accent2 = readThemeColourProperty (root, "accent2", 0xFF3B82F6);
    t.noteDefault = readThemeColourProperty (root, "noteDefault", 0xFF52BA63);
    t.gridLine = readThemeColourProperty (root, "gridLine", 0xFF1E293B);
    t.playheadColor = readThemeColourProperty (root, "playheadColor", 0xFFFBBF24);
    t.playColor = readThemeColourProperty (root, "playColor", 0xFF22C55E);
    // From here on a missing key gives 0, the mark of a colour derived elsewhere, while the eight
    // above fall back to a full colour.
    t.buttonBg = readThemeColourProperty (root, "buttonBg", 0);
    t.noteTop = readThemeColourProperty (root, "noteTop", 0);
    t.navBar = readThemeColourProperty (root, "navBar", 0);
    t.laneBg = readThemeColourProperty (root, "laneBg", 0);
    t.rulerBg = readThemeColourProperty (root, "rulerBg", 0);
    t.toolbarBg = readThemeColourProperty (root, "toolbarBg", 0);
    t.topBarBg = readThemeColourProperty (root, "topBarBg", 0);

    if (has ("noteGradient"))
    {
        const auto flag = get ("noteGradient");
        t.noteGradient = flag.isString() ? safefiles::textToBool (flag.toString()) : (bool)flag;
    }
    t.rollBottom = readThemeColourProperty (root, "rollBottom", 0);
    {
        // A missing key gives a void var, which converts to 0. A span of 0.9 gives 0; 1 and 7 both
        // give 1.
        const auto span = get ("rollSpan");
        const double d = span.isString() ? safefiles::leadingNumber (span.toString()) : (double)span;
        t.rollSpan = d >= 1.0 ? 1 : 0; // clamped to 0..1; fractions truncate toward zero
    }

    auto readStops = [&] (const char* key)
    {
        auto stops = colourStopsFromText (memberText (get (key)));
        // For notes getThemeNoteStops then falls back to the two-colour gradient or the flat
        // colour. "0.0000:ff0f172a,1.0000:ff22c55e" has two stops and so leaves the list empty.
        if (stops.size() < 3)
            stops.clear();
        return stops;
    };
    t.noteStops = readStops ("noteStops");
    t.rollStops = readStops ("rollStops");
    return saved;
}

juce::String themeFileBaseName (const juce::String& name)
{
    static const juce::String legal ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-");
    // The two strings pair up by position, so "My Theme: A" becomes "My_Theme__A". What is still
    // outside the legal set is then removed, dots included: "../x" ends as "_x".
    const auto replaced = name.replaceCharacters (" /\\:*?\"<>|", "__________");
    const auto kept = replaced.retainCharacters (legal);
    return kept.isEmpty() ? juce::String ("theme") : kept;
}

juce::String themeFileText (const SavedTheme& saved)
{
    const auto& t = saved.theme;
    juce::DynamicObject::Ptr o = new juce::DynamicObject();
    o->setProperty ("name", t.name);
    o->setProperty ("version", 1);
    o->setProperty ("background", colourText (t.background));
    o->setProperty ("headerBg", colourText (t.headerBg));
    o->setProperty ("accent", colourText (t.accent));
    o->setProperty ("accent2", colourText (t.accent2));
    o->setProperty ("noteDefault", colourText (t.noteDefault));
    o->setProperty ("gridLine", colourText (t.gridLine));
    o->setProperty ("playheadColor", colourText (t.playheadColor));
    o->setProperty ("playColor", colourText (t.playColor));
    o->setProperty ("buttonBg", colourText (t.buttonBg));
    o->setProperty ("noteTop", colourText (t.noteTop));
    o->setProperty ("navBar", colourText (t.navBar));
    o->setProperty ("laneBg", colourText (t.laneBg));
    o->setProperty ("rulerBg", colourText (t.rulerBg));
    o->setProperty ("toolbarBg", colourText (t.toolbarBg));
    o->setProperty ("topBarBg", colourText (t.topBarBg));
    o->setProperty ("noteGradient", t.noteGradient);
    o->setProperty ("rollBottom", colourText (t.rollBottom));
    o->setProperty ("rollSpan", t.rollSpan);
    // An empty list gets no key, which readStops turns back into an empty list.
    if (!t.noteStops.empty())
        o->setProperty ("noteStops", colourStopsToText (t.noteStops));
    if (!t.rollStops.empty())
        o->setProperty ("rollStops", colourStopsToText (t.rollStops));
    o->setProperty ("createdDate", saved.createdDate);
    return juce::JSON::toString (juce::var (o.get()), true);
}

bool writeThemeFile (const SavedTheme& saved)
{
    if (!isInsideThemesFolder (saved.file))
        return false;
    return safefiles::writeTextAtomically (saved.file, themeFileText (saved), writeAttempts, writeRetryPauseMs);
}

size_t saveThemeFile (std::vector<SavedTheme>& list, const juce::String& name, const ThemeRegistry& registry)
{
    const auto folder = getThemesFolder();
    if (!folder.isDirectory())
        folder.createDirectory();

    SavedTheme saved;
    saved.theme = registry.getCurrent();
    // The copy still carries the active theme's own name, which must be replaced before
    // themeFileText writes it.
    saved.theme.name = name;
    saved.createdDate = juce::Time::getCurrentTime().toISO8601 (true);

    const auto base = themeFileBaseName (name);
    auto file = folder.getChildFile (base + themeExtension);
    // With Night.qoktheme present the next file is Night_2.qoktheme, then Night_3.qoktheme.
    // Different names can share a base, since "a b" and "a_b" both give "a_b".
    for (int counter = 2; file.existsAsFile(); ++counter)
        file = folder.getChildFile (base + "_" + juce::String (counter) + themeExtension);
    saved.file = file;

    // Has to come before the move below, which takes the contents out of saved.
    writeThemeFile (saved);
    list.push_back (std::move (saved));
    return list.size() - 1;
}

void applySavedTheme (const SavedTheme& saved, ThemeRegistry& registry)
{
    const auto& t = saved.theme;
    auto& c = registry.getCustom();
    // The assignment below replaces the whole Custom theme, so its opacities are put aside here
    // and put back after it.
    const auto light = c.gridOpacityLight, dark = c.gridOpacityDark;
    c = t;
    c.gridOpacityLight = light;
    c.gridOpacityDark = dark;
    c.rollSpan = juce::jlimit (0, 1, t.rollSpan);

    // The gradients go through the setters so that the Custom theme holds them in the same form as
    // one edited on screen. A gradient flag without a top colour has nothing to pass.
    if (const auto noteStops = getThemeNoteStops (t); noteStops.size() >= 2 || !t.noteGradient)
        registry.setCustomNoteGradientStops (noteStops);
    registry.setCustomBackgroundGradientStops (getThemeGradientStops (t));
    // Activated last, when its colours and gradients are complete.
    registry.setCurrent (ThemeRegistry::getCustomIndex());
}

void deleteSavedTheme (std::vector<SavedTheme>& list, size_t index)
{
    if (index >= list.size())
        return;
    const auto file = list[index].file;
    if (file.existsAsFile() && isInsideThemesFolder (file))
        file.deleteFile();
    // The entry goes even when its file is left in place. Later entries move down by one, so an
    // index kept from saveThemeFile may then mean another theme.
    list.erase (list.begin() + (std::ptrdiff_t)index);
}
