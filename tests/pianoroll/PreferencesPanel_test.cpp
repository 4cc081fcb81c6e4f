/*
 * Drives the preferences panel the way a user would: a settings value picks the tab, a paint lays
 * the panel out and records its hit zones, and presses, drags and wheel turns are aimed at those
 * zones. The results are then read from three places: the settings in memory, the settings file on
 * disk and the roll's panel state. Because control positions come from the last paint, a test has
 * to paint again after a change before it looks a control up. The settings object is shared by the
 * whole process, so the tests put back what they change.
 */
#include "pianoroll/RollRig.h"
#include "pianoroll/panels/PreferencesPanel.h"
#include "pianoroll/panels/PreferencesRows.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone;

namespace
{
    // The settings the panel writes, put back after each test (the store is one per process).
    struct SavedSettings
    {
        // Must stay the first member: the initialisers below read through it, and members are
        // initialised in the order they are declared.
        AppSettings& s = AppSettings::instance();
        int tab = s.prefsTab2, follow = s.transposeFollow, keep = s.autosaveKeep, interval = s.autosaveIntervalMin;
        bool hints = s.showStatusHints, cents = s.pitchLabelsCents, draw = s.getPreviewOnDraw();
        float wheel = s.mouseWheelSpeed, trackpad = s.trackpadScrollSpeed;
        // Runs on early exits as well, such as a failed ASSERT, and ends with a save so that the
        // file goes back together with the values in memory.
        ~SavedSettings()
        {
            s.prefsTab2 = tab;
            s.transposeFollow = follow;
            s.autosaveKeep = keep;
            s.autosaveIntervalMin = interval;
            s.showStatusHints = hints;
            s.pitchLabelsCents = cents;
            s.setPreviewOnDraw (draw);
            s.mouseWheelSpeed = wheel;
            s.trackpadScrollSpeed = trackpad;
            s.save();
        }
    };

    struct PreferencesRoll : ::testing::Test
    {
        // Declared before the rig so that it is destroyed after it: the old settings return once
        // the roll is gone, and nothing the roll does while closing can overwrite them.
        SavedSettings saved;
        AppSettings& settings = AppSettings::instance();
        std::unique_ptr<rollrig::RollRig> rigHolder = std::make_unique<rollrig::RollRig>();
        // Calls with a dot go to the rig itself (paint, press, wheel); calls with an arrow reach
        // the roll inside it, which holds the panels, hit zones and hooks.
        rollrig::RollRig& rig = *rigHolder;

        void open (int tab)
        {
            // The tab is set before the paint, since the paint lays out the rows of the stored tab
            // and records zones for those.
            settings.prefsTab2 = tab;
            rig->getPanels().preferencesOpen = true;
            rig.paint();
        }
        // Gives the place recorded by the last paint. An empty rectangle means that the control
        // was not recorded, which the tests use as the sign that it is not on show.
        juce::Rectangle<float> rect (int sub) { return prefs::controlRect (rig->getHitZones(), sub); }
        void click (juce::Point<float> p)
        {
            rig.press (p);
            rig.release (p);
            // The repaint refreshes the hit zones, so a rect() call after a click sees the layout
            // the click led to.
            rig.paint();
        }
        // The row of a tab whose title (or label) is the text; -1 when none.
        static int rowNamed (int tab, const juce::String& title)
        {
            const auto& rows = prefs::rowsOf (tab);
            // The first match wins, so an empty title would give the tab's first untitled row.
            // Callers looking for a certain untitled row have to find it another way.
            for (int i = 0; i < (int) rows.size(); ++i)
                if (rows[(size_t) i].title == title)
                    return i;
            return -1;
        }
        // Reads the disk again on each call, so it shows what was really saved and not what the
        // settings hold in memory.
        juce::var savedFile() { return juce::JSON::parse (AppSettings::getSettingsFile()); }
    };
} // namespace

TEST_F (PreferencesRoll, EveryTabPaintsItsRowsInsideThePanelAndATabPressShowsAnother)
{
    for (int tab = 0; tab < prefs::tabCount; ++tab)
    {
        SCOPED_TRACE (prefs::tabLabel (tab));
        open (tab);
        rig.savePng (rig.paint(), (juce::String ("preferences_") + prefs::tabLabel (tab) + ".png").toRawUTF8());
        const auto panel = rect (prefs::body);
        ASSERT_FALSE (panel.isEmpty());
        EXPECT_NEAR (panel.getCentreX(), rig->getWidth() / 2.0f, 1.0f);
        EXPECT_LE (panel.getWidth(), 580.0f);
        // At least one row of the tab on show is recorded, and none of another tab's rows beyond its count.
        int rowsRecorded = 0;
        for (const auto& z : rig->getHitZones().all())
            if (z.region == HitRegion::panel && z.index == prefs::panelIndex && z.sub >= prefs::rowFirst)
            {
                ++rowsRecorded;
                // A row owns partsPerRow consecutive numbers from rowFirst on, so the whole-number
                // division gives the row. With 4 parts per row, for example, rowFirst + 9 would be
                // part 1 of row 2.
                EXPECT_LT ((z.sub - prefs::rowFirst) / prefs::partsPerRow, (int) prefs::rowsOf (tab).size());
            }
        EXPECT_GT (rowsRecorded, 0);
    }

    // Pressing a tab shows it, stores it and survives closing and reopening.
    open (0);
    // The tab's index is the offset from tabFirst, so this is the button of tab 3.
    click (rect (prefs::tabFirst + 3).getCentre());
    EXPECT_EQ (settings.prefsTab2, 3);
    EXPECT_EQ ((int) savedFile()["prefsTab2"], 3);
    EXPECT_FALSE (rect (prefs::rowSub (rowNamed (3, "During playback"), 0)).isEmpty());
    click (rect (prefs::closeButton).getCentre());
    EXPECT_FALSE (rig->getPanels().preferencesOpen);
    // The flag is set directly and not through open(), which would write prefsTab2 itself and so
    // hide a lost tab.
    rig->getPanels().preferencesOpen = true;
    rig.paint();
    EXPECT_FALSE (rect (prefs::rowSub (rowNamed (3, "During playback"), 0)).isEmpty());
}

TEST_F (PreferencesRoll, RowsWriteTheirSettingsAndSaveAtOnce)
{
    struct Case
    {
        const char* name;
        int tab;
        const char* row;
        // Zero and up is a part of the named row. The negative values are marks for untitled rows,
        // and the loop below replaces both row and part for them.
        int part;
        // Asked twice per case: right after the click, and again once the settings have been
        // reloaded from the file.
        std::function<bool (const AppSettings&)> holds;
        const char* key;
    };
    // The starting values differ from what the presses should leave (1 becomes 2, 10 becomes 20,
    // true becomes false), so a press without effect fails its case.
    settings.showStatusHints = true;
    settings.transposeFollow = 1;
    settings.autosaveKeep = 10;
    settings.pitchLabelsCents = true;
    settings.setPreviewOnDraw (true);
    const Case cases[] = {
        {"check box inverts", 0, "Status Hints", 0, [] (const AppSettings& s) { return !s.showStatusHints; }, "showStatusHints"},
        {"segment chooses", 2, "", -1, [] (const AppSettings& s) { return s.transposeFollow == 2; }, "transposeFollow"},
        {"button row chooses", 5, "How many to keep, per sketch", 2, [] (const AppSettings& s) { return s.autosaveKeep == 20; }, "autosaveKeep"},
        {"second segment of two", 4, "", -2, [] (const AppSettings& s) { return !s.pitchLabelsCents; }, "pitchLabelsCents"},
        {"chip inverts", 3, "", -3, [] (const AppSettings& s) { return !s.getPreviewOnDraw(); }, "previewOnDraw"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        open (c.tab);
        int row = rowNamed (c.tab, c.row), part = c.part;
        // Unnamed rows: the segment group after the label that introduces it.
        const auto& rows = prefs::rowsOf (c.tab);
        // The segments sit three rows below their label, and part 2 is the third segment, which
        // stores the value 2. A row inserted between label and segments changes this offset.
        if (part == -1)
            row = rowNamed (2, "Camera follows Shift / Ctrl + Up/Down transposes") + 3, part = 2;
        if (part == -2)
            row = rowNamed (4, "Pitch labels") + 3, part = 1;
        // There is no break, so the last chips row of the tab is the one used, and its first chip
        // is pressed.
        if (part == -3)
            for (int i = 0; i < (int) rows.size(); ++i)
                if (rows[(size_t) i].kind == prefs::RowKind::chips)
                    row = i, part = 0;
        ASSERT_GE (row, 0);
        auto r = rect (prefs::rowSub (row, part));
        // A row can be recorded and still have its centre outside the viewport, where a press does
        // not reach it, so both conditions are checked.
        if (r.isEmpty() || !rect (prefs::viewportArea).contains (r.getCentre()))
        {
            // Further down: scroll until it shows.
            for (int i = 0; i < 40 && (r.isEmpty() || !rect (prefs::viewportArea).contains (r.getCentre())); ++i)
            {
                // At 60 px per wheel unit a step is 15 px, so the 40 tries cover up to 600 px in
                // steps small enough not to jump over a row.
                rig.wheel (rect (prefs::body).getCentre(), -0.25f);
                rig.paint();
                r = rect (prefs::rowSub (row, part));
            }
        }
        ASSERT_FALSE (r.isEmpty());
        click (r.getCentre());
        EXPECT_TRUE (c.holds (settings));
        // The file holds the same value already (no save was asked for).
        const auto file = savedFile();
        EXPECT_TRUE (file.hasProperty (c.key));
        // Loading replaces the values in memory with those of the file, so the check after it
        // fails if the click changed memory alone.
        settings.load();
        EXPECT_TRUE (c.holds (settings)) << "after reloading " << c.key;
        EXPECT_TRUE (rig->getPanels().preferencesOpen);
    }
}

TEST_F (PreferencesRoll, SlidersFollowTheDragSnapTheMiddleAndSaveOnRelease)
{
    struct Case
    {
        int slider;
        // Position is the fraction along the track, from 0 at the left to 1 at the right; expected
        // is the setting it should give.
        float position, expected;
    };
    // The wheel speed snaps to exactly 1 near the middle; just past it the curve resumes; the
    // trackpad has no snap: its middle is 3.
    const Case cases[] = {{1, 0.51f, 1.0f}, {1, 0.53f, std::pow (2.0f, 0.12f)}, {1, 0.0f, 0.25f}, {0, 0.5f, 3.0f}, {0, 1.0f, 5.0f}};
    prefs::Environment env {settings};
    for (const auto& c : cases)
    {
        // Outside its snap the wheel speed follows 2^(4p - 2): 0 gives 2^-2 = 0.25 and 0.53 gives
        // 2^0.12. Without the snap 0.51 would give about 1.028, well outside the tolerance.
        prefs::setSliderValue (c.slider, c.position, env);
        const float v = c.slider == 0 ? settings.trackpadScrollSpeed : settings.mouseWheelSpeed;
        EXPECT_NEAR (v, c.expected, 1e-4f) << c.slider << " at " << c.position;
    }

    // Puts a known 1.0 into the file, so the check during the drag can tell an early write from
    // none.
    settings.mouseWheelSpeed = 1.0f;
    settings.save();
    open (1);
    const auto track = rect (prefs::sliderTrackFirst + 1);
    ASSERT_FALSE (track.isEmpty());
    // The press alone already moves the value: a quarter along the track is 2^-1 = 0.5.
    rig.press ({track.getX() + track.getWidth() * 0.25f, track.getCentreY()});
    EXPECT_NEAR (settings.mouseWheelSpeed, 0.5f, 0.02f);
    // Three quarters along is 2^1 = 2. The pointer is 30 px below the track's centre, and the drag
    // goes on following its x.
    rig.dragTo ({track.getX() + track.getWidth() * 0.75f, track.getCentreY() + 30.0f});
    EXPECT_NEAR (settings.mouseWheelSpeed, 2.0f, 0.05f);
    // Not written while the drag runs, once at the release.
    EXPECT_NEAR ((double) savedFile()["mouseWheelSpeed"], 1.0, 1e-6);
    rig.release ({track.getX() + track.getWidth() * 0.75f, track.getCentreY() + 30.0f});
    // Compared with the value in memory and not with 2.0, because the exact number depends on the
    // pixel the drag ended on.
    EXPECT_NEAR ((double) savedFile()["mouseWheelSpeed"], settings.mouseWheelSpeed, 1e-4);
    EXPECT_TRUE (rig->getPanels().preferencesOpen);
}

TEST (PreferencesShortRoll, ScrollsByTheWheelAndItsBarAndIgnoresRowsOutsideTheViewport)
{
    // Declared ahead of the rig for the same reason as in the fixture: it has to outlive it.
    SavedSettings saved;
    auto& settings = AppSettings::instance();
    // A roll 300 px high leaves too little room for the tab, which gives the scrolling below
    // something to do; the check on maxScroll guards that.
    rollrig::RollRig rig (700, 300);
    settings.prefsTab2 = 3; // the longest tab
    rig->getPanels().preferencesOpen = true;
    rig.paint();
    // A reference to the live state, so later checks see each scroll, and the test can set the
    // offset itself further down.
    auto& st = rig->getPanels().preferencesScroll;
    ASSERT_GT (st.maxScroll, 0.0f);
    const auto panel = prefs::controlRect (rig->getHitZones(), prefs::body);
    // Here 300 - 32 = 268 is above the floor of 160, so 268 is expected.
    EXPECT_NEAR (panel.getHeight(), std::max (300.0f - 32.0f, 160.0f), 1.0f);
    EXPECT_FALSE (prefs::controlRect (rig->getHitZones(), prefs::scrollThumb).isEmpty());

    // One wheel unit down moves 60 px; the top end stops at 0.
    rig.wheel (panel.getCentre(), -1.0f);
    EXPECT_NEAR (st.offset, std::min (60.0f, st.maxScroll), 0.5f);
    // Five units up ask for 300 px, more than was scrolled, so the offset has to stop at exactly
    // 0.
    rig.wheel (panel.getCentre(), 5.0f);
    EXPECT_EQ (st.offset, 0.0f);
    rig.paint();

    // A press on the track below the thumb centres the thumb there and starts a thumb drag.
    const auto track = prefs::controlRect (rig->getHitZones(), prefs::scrollTrack);
    // The offset is 0, so the thumb is at the top and a point 2 px above the track's end lies
    // below it.
    rig.press ({track.getCentreX(), track.getBottom() - 2.0f});
    EXPECT_GT (st.offset, 0.0f);
    EXPECT_TRUE (st.draggingThumb);
    rig.dragTo ({track.getCentreX(), track.getY() - 50.0f});
    EXPECT_EQ (st.offset, 0.0f);
    rig.release ({track.getCentreX(), track.getY() - 50.0f});
    EXPECT_FALSE (st.draggingThumb);

    // A row scrolled out of the viewport (under the tab bar, still inside the panel) is not
    // pressable: nothing is written.
    st.offset = st.maxScroll;
    rig.paint();
    const auto viewport = prefs::controlRect (rig->getHitZones(), prefs::viewportArea);
    juce::Point<float> hidden;
    // Steps down the middle of each row zone pixel by pixel, looking for a point inside the panel,
    // outside the viewport and below the tab buttons. If there is none, hidden keeps its default
    // and the ASSERT after the loop stops the test.
    for (const auto& z : rig->getHitZones().all())
        if (z.region == HitRegion::panel && z.index == prefs::panelIndex && z.sub >= prefs::rowFirst)
            for (float y = z.rect.getY() + 1.0f; y < z.rect.getBottom(); y += 1.0f)
                if (!viewport.contains (z.rect.getCentreX(), y) && panel.contains (z.rect.getCentreX(), y)
                    && y > prefs::controlRect (rig->getHitZones(), prefs::tabFirst).getBottom())
                    hidden = {z.rect.getCentreX(), y};
    ASSERT_NE (hidden, juce::Point<float>());
    // The whole file is compared as text, so a change to any stored setting would show, not just
    // one to the row that was pressed.
    const auto before = AppSettings::getSettingsFile().loadFileAsString();
    rig.press (hidden);
    rig.release (hidden);
    EXPECT_EQ (AppSettings::getSettingsFile().loadFileAsString(), before);
    EXPECT_TRUE (rig->getPanels().preferencesOpen);
    rig.savePng (rig.paint(), "preferences_scrolled.png");
}

TEST_F (PreferencesRoll, ShortcutButtonsCloseThePanelAndOpenTheListKeepingTheScroll)
{
    for (int edit = 0; edit < 2; ++edit)
    {
        // The round before left the list open, and a flag still set would let this round pass
        // without its button working.
        rig->getPanels().shortcutsOpen = rig->getPanels().shortcutEditorOpen = false;
        open (1);
        const int row = rowNamed (1, "Shortcuts");
        ASSERT_GE (row, 0);
        auto r = rect (prefs::rowSub (row, edit));
        for (int i = 0; i < 40 && (r.isEmpty() || !rect (prefs::viewportArea).contains (r.getCentre())); ++i)
        {
            rig.wheel (rect (prefs::body).getCentre(), -0.25f);
            rig.paint();
            r = rect (prefs::rowSub (row, edit));
        }
        // Taken after the scrolling loop, so the comparison at the end measures what the click
        // does to the offset.
        const float scrollBefore = rig->getPanels().preferencesScroll.offset;
        click (r.getCentre());
        EXPECT_FALSE (rig->getPanels().preferencesOpen);
        EXPECT_TRUE (rig->getPanels().shortcutsOpen);
        // Part 0 opens the plain list; part 1 opens the list with its editor.
        EXPECT_EQ (rig->getPanels().shortcutEditorOpen, edit == 1);
        EXPECT_EQ (rig->getPanels().preferencesScroll.offset, scrollBefore);
    }
}

TEST_F (PreferencesRoll, FullscreenRowShowsOnlyWithTheEditorsSwitchAndCallsIt)
{
    const int row = rowNamed (0, "Fullscreen");
    ASSERT_GE (row, 0);
    open (0);
    // The row stays in the tab's list whether or not it is shown, so its index holds for the whole
    // test; just its zone is missing.
    EXPECT_TRUE (rect (prefs::rowSub (row, 0)).isEmpty()) << "no switch offered: no row";
    const auto gdiWithout = rect (prefs::rowSub (rowNamed (0, "Compatibility renderer (GDI)"), 0));

    bool on = false;
    int toggles = 0;
    // The two hooks share one variable, so the query reports what the toggle has done, as a real
    // window switch would.
    rig->getHooks().onToggleFullscreen = [&] { on = !on; ++toggles; };
    rig->getHooks().isFullscreenQuery = [&] { return on; };
    rig.paint();
    const auto r = rect (prefs::rowSub (row, 0));
    ASSERT_FALSE (r.isEmpty());
    // The row pushes the rows under it down.
    EXPECT_GT (rect (prefs::rowSub (rowNamed (0, "Compatibility renderer (GDI)"), 0)).getY(), gdiWithout.getY());
    rig.savePng (rig.paint(), "preferences_fullscreen_row.png");
    const bool hintsBefore = settings.showStatusHints;
    click (r.getCentre());
    EXPECT_EQ (toggles, 1);
    EXPECT_TRUE (on);
    EXPECT_EQ (settings.showStatusHints, hintsBefore) << "the press lands on the Fullscreen row only";
    click (rect (prefs::rowSub (row, 0)).getCentre());
    EXPECT_EQ (toggles, 2);
    EXPECT_FALSE (on);
}

// The per-note expression switch shows only in the CLAP build inside Bitwig Studio and goes through
// the editor's one switch (which tells about the own synth); without that switch it only writes the
// setting.
TEST (PreferencesPerNote, TheBitwigRowIsShownThereAndGoesThroughTheEditorsSwitch)
{
    auto& settings = AppSettings::instance();
    // Kept by hand, because SavedSettings does not cover this setting.
    const bool before = settings.clapNoteExpressions;
    int row = -1;
    const auto& rows = prefs::rowsOf (0);
    for (int i = 0; i < (int) rows.size(); ++i)
        if (rows[(size_t) i].title == "Bitwig devices: per-note")
            row = i;
    ASSERT_GE (row, 0);
    const auto& r = rows[(size_t) row];
    // No roll is painted here: the row's own functions are called with an environment that the
    // test fills in.
    prefs::Environment env {settings};
    ASSERT_TRUE (r.shown != nullptr);
    EXPECT_FALSE (r.shown (env)) << "absent outside Bitwig's CLAP host";
    env.bitwigClap = true;
    EXPECT_TRUE (r.shown (env));

    settings.clapNoteExpressions = false;
    EXPECT_EQ (r.suffix (env), "(CLAP, experimental)");
    std::vector<bool> switched;
    // Records the request and writes nothing, so a setting that is still false shows that the row
    // left the writing to the switch.
    env.noteExpressionsSwitched = [&] (bool on) { switched.push_back (on); };
    r.choose (env, 0);
    EXPECT_EQ (switched, std::vector<bool> {true});
    EXPECT_FALSE (settings.clapNoteExpressions) << "the editor's switch writes the setting, not the row";

    // With no switch to call, the same choice writes the setting itself.
    env.noteExpressionsSwitched = nullptr;
    r.choose (env, 0);
    EXPECT_TRUE (settings.clapNoteExpressions);
    EXPECT_EQ (r.suffix (env), "(on: play something)");
    settings.clapNoteExpressions = before;
    settings.save();
}
