/*
 * Checks how themes are saved as .qoktheme JSON files, read back, listed, deleted and applied to
 * the Custom theme. saveThemeFile writes the registry's current theme and appends an entry to a
 * list owned by the caller; the other calls work on that list or on a single entry. The fixture
 * creates the themes folder before each test, and the tests then look at both sides, the list in
 * memory and the files on disk. Several cases feed in odd names, damaged files or paths outside
 * the folder, where the list and the disk may rightly end up different.
 */
#include "SettingsTestSupport.h"

#include "settings/ThemeFiles.h"

#include <regex>

using namespace settingstest;

namespace
{
    // The base class is set up first, then the themes folder is created inside the app data
    // folder. If that fails, the fatal assertion in SetUp makes GoogleTest skip the test body.
    class ThemeFiles : public FreshFolders
    {
    protected:
        void SetUp() override
        {
            FreshFolders::SetUp();
            ASSERT_TRUE (getThemesFolder().createDirectory().wasOk());
        }

        // Puts any text on disk without going through the theme writer, which is how broken or
        // unusual files get there. It uses EXPECT_TRUE because GoogleTest's fatal assertions need
        // a function that returns void.
        juce::File writeFile (const juce::String& fileName, const juce::String& text)
        {
            const auto f = getThemesFolder().getChildFile (fileName);
            EXPECT_TRUE (f.replaceWithText (text));
            return f;
        }

        // Lists files of any extension, so a leftover temporary file would show up too. The names
        // are sorted because a directory scan has no guaranteed order.
        juce::StringArray themeFileNames() const
        {
            juce::StringArray names;
            for (const auto& f : getThemesFolder().findChildFiles (juce::File::findFiles, false, "*"))
                names.add (f.getFileName());
            names.sort (false);
            return names;
        }
    };
} // namespace

TEST_F (ThemeFiles, FolderIsBesideTheSettings)
{
    EXPECT_EQ (getThemesFolder(), getAppDataFolder().getChildFile ("Themes"));
}

TEST_F (ThemeFiles, SavingPicksFreeNames)
{
    ThemeRegistry registry;
    std::vector<SavedTheme> list;
    for (int i = 0; i < 3; ++i)
        saveThemeFile (list, "My Theme", registry);

    // The space becomes an underscore, and later saves count up from _2. The names differ on disk
    // only: each entry keeps "My Theme" as its display name.
    EXPECT_EQ (themeFileNames(), juce::StringArray ("My_Theme.qoktheme", "My_Theme_2.qoktheme", "My_Theme_3.qoktheme"));
    ASSERT_EQ (list.size(), 3u);
    EXPECT_EQ (list[2].file.getFileName(), "My_Theme_3.qoktheme");
    for (const auto& saved : list)
        EXPECT_EQ (saved.theme.name, "My Theme");
}

TEST_F (ThemeFiles, FileNamesStayInsideTheFolder)
{
    // Spaces, slashes and characters such as ':' or '*' become underscores, while dots, commas and
    // non-ASCII characters are dropped. In "../../etc/passwd" the dots vanish and three slashes
    // remain as underscores, giving "__etc_passwd". If nothing is left, the name falls back to
    // "theme".
    const std::pair<const char*, const char*> rows[] = {
        {"My Theme", "My_Theme"},
        {"\xc3\x84\xc3\xb6., \xe2\x82\xac", "_"}, // non-ASCII letters, dot, comma, then a space
        {"\xc3\x84\xc3\xb6.,", "theme"},
        {"//", "__"},
        {"", "theme"},
        {"../../etc/passwd", "__etc_passwd"},
        {"a:b*c?d\"e<f>g|h\\i", "a_b_c_d_e_f_g_h_i"},
        {"Dark-Mode_2", "Dark-Mode_2"},
    };
    // The names are wrapped as UTF-8 because a juce::String built from a plain char pointer
    // expects ASCII.
    for (const auto& [name, base] : rows)
        EXPECT_EQ (themeFileBaseName (juce::CharPointer_UTF8 (name)), base) << name;

    ThemeRegistry registry;
    std::vector<SavedTheme> list;
    for (const char* hostile : {"../../escape", "/abs/path", "..", "sub/dir\\x"})
    {
        // The returned index is that of the new entry, so the checks follow each save as the list
        // grows.
        const auto index = saveThemeFile (list, hostile, registry);
        EXPECT_EQ (list[index].file.getParentDirectory(), getThemesFolder()) << hostile;
        EXPECT_TRUE (list[index].file.existsAsFile()) << hostile;
    }
    EXPECT_FALSE (getAppDataFolder().getChildFile ("escape.qoktheme").exists());
}

TEST_F (ThemeFiles, SaveAndReadBack)
{
    ThemeRegistry registry;
    registry.copyThemeToCustom (17);
    // Saving takes the current theme and copying does not select Custom, so without this line
    // Midnight would be written instead of the edited theme.
    registry.setCurrent (12);
    registry.getCustom().noteStops = {{0.0f, 0xFF000001}, {0.5f, 0x00ABCDEF}, {1.0f, 0xFF000003}};
    registry.getCustom().rollSpan = 1;
    registry.getCustom().noteGradient = false;

    std::vector<SavedTheme> list;
    saveThemeFile (list, "Night Drive", registry);
    // Reads the file again instead of using list[0].theme, so the comparison covers what actually
    // reached the disk.
    const auto read = readThemeFile (list[0].file);
    const auto& a = registry.getCustom();
    const auto& b = read.theme;

    EXPECT_EQ (b.name, "Night Drive");
    // The date is kept as text, so it must match the entry in memory character for character.
    EXPECT_EQ (read.createdDate, list[0].createdDate);
    for (auto [x, y] : {std::pair{a.background, b.background},
                        {a.headerBg, b.headerBg},
                        {a.accent, b.accent},
                        {a.accent2, b.accent2},
                        {a.noteDefault, b.noteDefault},
                        {a.gridLine, b.gridLine},
                        {a.playheadColor, b.playheadColor},
                        {a.playColor, b.playColor},
                        {a.buttonBg, b.buttonBg},
                        {a.noteTop, b.noteTop},
                        {a.navBar, b.navBar},
                        {a.laneBg, b.laneBg},
                        {a.rulerBg, b.rulerBg},
                        {a.toolbarBg, b.toolbarBg},
                        {a.topBarBg, b.topBarBg},
                        {a.rollBottom, b.rollBottom}})
        EXPECT_EQ (x, y);
    EXPECT_EQ (b.noteGradient, false);
    EXPECT_EQ (b.rollSpan, 1);
    EXPECT_EQ (b.noteStops, a.noteStops);
    // An empty list is not written to the file, and its absence reads back as empty.
    EXPECT_TRUE (b.rollStops.empty());
    EXPECT_FLOAT_EQ (b.gridOpacityLight, 0.65f);
    EXPECT_FLOAT_EQ (b.gridOpacityDark, 0.25f);
}

TEST_F (ThemeFiles, FileFormat)
{
    ThemeRegistry registry;
    std::vector<SavedTheme> list;
    saveThemeFile (list, "Plain", registry);
    const auto text = list[0].file.loadFileAsString();

    // The whole JSON object is on one line, without even a line break at the end.
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    const auto json = juce::JSON::parse (text);
    const auto& props = json.getDynamicObject()->getProperties();
    // The member order is checked as well: name and version lead, createdDate closes.
    EXPECT_EQ (props.getName (0).toString(), "name");
    EXPECT_EQ (props.getName (1).toString(), "version");
    EXPECT_EQ (props.getName (props.size() - 1).toString(), "createdDate");
    EXPECT_EQ ((int)json["version"], 1);
    EXPECT_EQ (json["background"].toString(), "ff11151f"); // Midnight, lower case
    // An unset colour is written as "0", not left out, so reading it back keeps it unset.
    EXPECT_EQ (json["buttonBg"].toString(), "0");
    EXPECT_TRUE (json["noteGradient"].isBool());
    EXPECT_FALSE (json.hasProperty ("noteStops"));
    EXPECT_FALSE (json.hasProperty ("rollStops"));

    // Date and time with milliseconds, followed by either Z or an offset such as +01:00.
    const std::regex iso (R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(Z|[+-]\d\d:\d\d))");
    EXPECT_TRUE (std::regex_match (json["createdDate"].toString().toStdString(), iso))
        << json["createdDate"].toString();

    // No temporary files remain beside it.
    EXPECT_EQ (themeFileNames(), juce::StringArray ("Plain.qoktheme"));
}

TEST_F (ThemeFiles, ReadingMembers)
{
    struct Row
    {
        const char* json;
        // The rows use generic lambdas; storing them in this std::function fixes their parameter
        // to a const SavedTheme.
        std::function<void (const SavedTheme&)> check;
    };
    // Colours may be whole numbers or hex strings with an optional # or 0x; 4279179050 is
    // 0xFF0F172A. A value of another type, such as true, 1.5 or an object, keeps the default,
    // whereas an empty string reads as 0. Spans are clamped to 0 or 1, and two-stop lists are
    // dropped as in the XML form. Unknown members and a higher version number do not stop the rest
    // from being read.
    const Row rows[] = {
        {R"({"background": 4279179050})", [] (auto& s) { EXPECT_EQ (s.theme.background, 0xFF0F172Au); }},
        {R"({"background": "#FF00ff00"})", [] (auto& s) { EXPECT_EQ (s.theme.background, 0xFF00FF00u); }},
        {R"({"background": "0xff112233"})", [] (auto& s) { EXPECT_EQ (s.theme.background, 0xFF112233u); }},
        {R"({"background": ""})", [] (auto& s) { EXPECT_EQ (s.theme.background, 0u); }},
        {R"({"background": true})", [] (auto& s) { EXPECT_EQ (s.theme.background, 0xFF0F172Au); }},
        {R"({"background": 1.5})", [] (auto& s) { EXPECT_EQ (s.theme.background, 0xFF0F172Au); }},
        {R"({"gridLine": {}})", [] (auto& s) { EXPECT_EQ (s.theme.gridLine, 0xFF1E293Bu); }},
        {R"({})",
         [] (auto& s)
         {
             // The defaults for an empty object: fixed colours for some members, 0 for buttonBg,
             // and no date.
             EXPECT_EQ (s.theme.headerBg, 0xFF0A0F1Au);
             EXPECT_EQ (s.theme.noteDefault, 0xFF52BA63u);
             EXPECT_EQ (s.theme.buttonBg, 0u);
             EXPECT_TRUE (s.theme.noteGradient);
             EXPECT_EQ (s.theme.rollSpan, 0);
             EXPECT_TRUE (s.createdDate.isEmpty());
         }},
        {R"({"rollSpan": 7})", [] (auto& s) { EXPECT_EQ (s.theme.rollSpan, 1); }},
        {R"({"rollSpan": -3})", [] (auto& s) { EXPECT_EQ (s.theme.rollSpan, 0); }},
        {R"({"noteGradient": false})", [] (auto& s) { EXPECT_FALSE (s.theme.noteGradient); }},
        {R"({"noteStops": "0:ff,1:ff00"})", [] (auto& s) { EXPECT_TRUE (s.theme.noteStops.empty()); }},
        {R"({"rollStops": "1:3,0:1,0.5:2"})",
         [] (auto& s) {
             // Given as 1, 0, 0.5 and returned sorted by position.
             EXPECT_EQ (s.theme.rollStops, (std::vector<ColourStop>{{0.0f, 1}, {0.5f, 2}, {1.0f, 3}}));
         }},
        {R"({"version": 99, "futureThing": [1,2,3], "name": "Later", "accent": "ff010203"})",
         [] (auto& s)
         {
             EXPECT_EQ (s.theme.name, "Later");
             EXPECT_EQ (s.theme.accent, 0xFF010203u);
         }},
        {R"({"createdDate": "2025-03-01T14:05:09.123+01:00"})",
         [] (auto& s) { EXPECT_EQ (s.createdDate, "2025-03-01T14:05:09.123+01:00"); }},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.json);
        // Each row overwrites the same file, so no row sees members from the one before.
        const auto saved = readThemeFile (writeFile ("case.qoktheme", row.json));
        row.check (saved);
    }
}

TEST_F (ThemeFiles, Listing)
{
    writeFile ("Named.qoktheme", R"({"name": "Proper Name"})");
    // Without a name member the theme is listed under its file name, "NoName".
    writeFile ("NoName.qoktheme", R"({"accent": "ff00ff00"})");
    // The object is cut off after the comma, so it does not parse and gets no entry.
    writeFile ("Broken.qoktheme", R"({"name": "Broken",)");
    // Valid JSON but not an object: it is still listed, named after its file. An empty name, in
    // contrast, keeps a file off the list.
    writeFile ("Array.qoktheme", R"([1, 2])");
    writeFile ("EmptyName.qoktheme", R"({"name": ""})");
    writeFile ("other.txt", R"({"name": "Not a theme file"})");
    // The extension is matched without regard to case, but it has to come last, so
    // "Named.qoktheme.bak" is left out.
    writeFile ("Shouting.QOKTHEME", R"({"name": "Upper Case Extension"})");
    writeFile ("Named.qoktheme.bak", R"({"name": "Backup"})");
    ASSERT_TRUE (getThemesFolder().getChildFile ("sub").createDirectory().wasOk());
    // Subfolders are not searched, so this theme must not appear.
    ASSERT_TRUE (getThemesFolder().getChildFile ("sub/Deep.qoktheme").replaceWithText (R"({"name": "Deep"})"));

    std::vector<SavedTheme> list;
    // A blank entry put in beforehand shows that reloading replaces the list instead of adding to
    // it.
    list.push_back ({});
    reloadSavedThemes (list);

    juce::StringArray names;
    for (const auto& s : list)
        names.add (s.theme.name);
    names.sort (false);
    EXPECT_EQ (names, juce::StringArray ("Array", "NoName", "Proper Name", "Upper Case Extension"));
}

TEST_F (ThemeFiles, ReloadCreatesTheFolder)
{
    // Removes the folder that SetUp created, so the reload has to make it again.
    getThemesFolder().deleteRecursively();
    std::vector<SavedTheme> list;
    reloadSavedThemes (list);
    EXPECT_TRUE (list.empty());
    EXPECT_TRUE (getThemesFolder().isDirectory());
}

TEST_F (ThemeFiles, HostileFilesAreSkipped)
{
    // 100000 nested arrays, far deeper than a theme needs; the reader has to give up on this file
    // without taking the test process down.
    writeFile ("Deep.qoktheme", juce::String::repeatedString ("[", 100000));
    // This is well-formed JSON with a name of 2 MiB, so it is the length that keeps it off the
    // list.
    writeFile ("Huge.qoktheme", "{\"name\": \"" + juce::String::repeatedString ("x", 2 * 1024 * 1024) + "\"}");
    writeFile ("Fine.qoktheme", R"({"name": "Fine"})");

    std::vector<SavedTheme> list;
    listThemes (list, getThemesFolder());
    ASSERT_EQ (list.size(), 1u);
    EXPECT_EQ (list[0].theme.name, "Fine");
}

TEST_F (ThemeFiles, WritingRefusesFilesOutsideTheFolder)
{
    SavedTheme saved;
    saved.theme = ThemeRegistry().getCurrent();
    const auto outside = getAppDataFolder().getChildFile ("outside.qoktheme");
    // The extension is right and the folder wrong; the next case turns that around. Writing needs
    // both a place in the themes folder and the .qoktheme extension.
    saved.file = outside;
    EXPECT_FALSE (writeThemeFile (saved));
    EXPECT_FALSE (outside.exists());

    saved.file = getThemesFolder().getChildFile ("not-a-theme.json");
    EXPECT_FALSE (writeThemeFile (saved));
    saved.file = getThemesFolder().getChildFile ("ok.qoktheme");
    EXPECT_TRUE (writeThemeFile (saved));
}

TEST_F (ThemeFiles, FailedWriteKeepsTheEntryAndLeavesNoFile)
{
    // A folder in the way of the file name: the write fails, the list still gets the entry.
    ThemeRegistry registry;
    std::vector<SavedTheme> list;
    ASSERT_TRUE (getThemesFolder().getChildFile ("Blocked.qoktheme").createDirectory().wasOk());
    const auto index = saveThemeFile (list, "Blocked", registry);
    // The name is free as a *file*, so the save targets it and fails.
    EXPECT_EQ (list[index].file.getFileName(), "Blocked.qoktheme");
    // A caller therefore can't take the new entry as proof that a file exists.
    EXPECT_EQ (list.size(), 1u);
    EXPECT_TRUE (getThemesFolder().getChildFile ("Blocked.qoktheme").isDirectory());
    // The search covers files and not folders, so the blocking folder is not counted, and a
    // leftover temporary file would be.
    EXPECT_EQ (getThemesFolder().findChildFiles (juce::File::findFiles, false, "*").size(), 0);
}

TEST_F (ThemeFiles, Deleting)
{
    ThemeRegistry registry;
    std::vector<SavedTheme> list;
    saveThemeFile (list, "One", registry);
    saveThemeFile (list, "Two", registry);

    // An entry naming a file outside the folder loses its entry but never its file.
    const auto outside = getAppDataFolder().getChildFile ("precious.qoktheme");
    ASSERT_TRUE (outside.replaceWithText ("keep me"));
    SavedTheme stray;
    stray.theme.name = "Stray";
    stray.file = outside;
    list.push_back (stray);

    // Removes both the file and the entry, and the later entries move down: "Two" is now at 0 and
    // the stray at 1.
    deleteSavedTheme (list, 0);
    EXPECT_EQ (themeFileNames(), juce::StringArray ("Two.qoktheme"));
    ASSERT_EQ (list.size(), 2u);
    EXPECT_EQ (list[0].theme.name, "Two");

    deleteSavedTheme (list, 1);
    EXPECT_TRUE (outside.existsAsFile());
    EXPECT_EQ (list.size(), 1u);

    deleteSavedTheme (list, 5); // out of range: nothing
    EXPECT_EQ (list.size(), 1u);
}

TEST_F (ThemeFiles, ApplyingASavedTheme)
{
    ThemeRegistry source;
    source.setCurrent (1); // Verdant: light, with a two-colour note gradient
    // The preset is changed in this registry alone, so the saved file has a roll gradient to carry
    // over.
    source.themes[1].rollBottom = 0xFF000000;
    std::vector<SavedTheme> list;
    saveThemeFile (list, "Garden", source);
    const auto saved = readThemeFile (list[0].file);

    ThemeRegistry target;
    // Applying writes into Custom and also selects it, unlike copyThemeToCustom. The theme's name
    // comes along too, so Custom is now called "Garden" and has to be found by index, not by name.
    applySavedTheme (saved, target);
    const auto& c = target.getCustom();
    EXPECT_EQ (target.current, ThemeRegistry::getCustomIndex());
    EXPECT_EQ (c.name, "Garden");
    EXPECT_EQ (c.background, 0xFFFFFFFFu);
    EXPECT_EQ (c.rollBottom, 0xFF000000u);
    EXPECT_EQ (c.accent, source.themes[1].accent);
    EXPECT_EQ (c.noteTop, source.themes[1].noteTop);
    EXPECT_EQ (c.noteDefault, source.themes[1].noteDefault);
    EXPECT_TRUE (c.noteGradient);
    EXPECT_FLOAT_EQ (c.gridOpacityLight, 0.65f) << "the Custom theme keeps its own opacities";
    // The presets must keep their names; Custom is skipped because its name was just replaced.
    for (size_t i = 0; i < target.themes.size(); ++i)
    {
        if ((int)i != ThemeRegistry::getCustomIndex())
        {
            EXPECT_EQ (target.themes[i].name, ThemeRegistry().themes[i].name);
        }
    }
}

TEST_F (ThemeFiles, ProcessWideListStartsEmpty)
{
    // The other tests here pass lists of their own, so nothing in them fills the shared one.
    EXPECT_TRUE (getSavedThemeList().empty());
    // Two calls return the same object, so entries added through one are visible through the
    // other.
    EXPECT_EQ (&getSavedThemeList(), &getSavedThemeList());
}
