/*
 * Checks the setters and lookups of AppSettings: how they clamp a value, whether they save it at
 * once, and what stays in memory. Several tests delete the settings file, call a setter and look
 * whether the file is back, so its presence shows that this very call saved. Others load a second
 * store with loadStore(), where a changed value can have come only through the file.
 */
#include "SettingsTestSupport.h"

using namespace settingstest;

namespace
{
    class Accessors : public FreshFolders
    {
    protected:
        void SetUp() override
        {
            // The base set-up must run before initialiseStore(), which creates its settings file
            // in the folders prepared there.
            FreshFolders::SetUp();
            store = initialiseStore();
        }

        juce::File file() const { return AppSettings::getSettingsFile(); }

        LoadedStore store;
    };
} // namespace

TEST_F (Accessors, AssignWidthSourceIsClampedAndSavesWithoutAKey)
{
    // The accepted range is 0 to 3: -5 rises to 0, 7 drops to 3, and the rest, both ends included,
    // pass unchanged.
    const std::pair<int, int> rows[] = {{-5, 0}, {7, 3}, {2, 2}, {0, 0}, {3, 3}};
    for (const auto& [given, stored] : rows)
    {
        // Without this, a file left by the previous row would satisfy the existence check below.
        ASSERT_TRUE (file().deleteFile());
        store->setAssignWidthSource (given);
        EXPECT_EQ (store->getAssignWidthSource(), stored) << given;
        ASSERT_TRUE (file().existsAsFile()) << "the setter saves";
        // The save happens, yet the value itself stays out of the file. The search ignores case
        // and matches a part of the key, so a key such as "assignWidthSource" would be caught.
        EXPECT_FALSE (file().loadFileAsString().containsIgnoreCase ("assignWidth"));
    }
}

TEST_F (Accessors, RecentSketches)
{
    store->addRecentSketch ("/s/P.qo");
    store->addRecentSketch ("/s/Q.qo");
    store->addRecentSketch ("/s/P.qo");
    // Adding P again moves it to the front instead of listing it twice: P, then Q P, then P Q.
    EXPECT_EQ (store->recentSketches, juce::StringArray ("/s/P.qo", "/s/Q.qo"));

    // Letter case makes a different entry.
    store->addRecentSketch ("/s/p.qo");
    EXPECT_EQ (store->recentSketches, juce::StringArray ("/s/p.qo", "/s/P.qo", "/s/Q.qo"));

    // At most eight, newest first; the oldest falls off.
    store->recentSketches.clear();
    // Nine paths go in, 0 to 8. With 8 in front, index 7 holds path 1, and path 0 has been pushed
    // out.
    for (int i = 0; i < 9; ++i)
        store->addRecentSketch ("/s/" + juce::String (i) + ".qo");
    ASSERT_EQ (store->recentSketches.size(), AppSettings::maxRecentSketches);
    EXPECT_EQ (store->recentSketches[0], "/s/8.qo");
    EXPECT_EQ (store->recentSketches[7], "/s/1.qo");
    EXPECT_FALSE (store->recentSketches.contains ("/s/0.qo"));

    // The list is saved: a reload shows it.
    auto reloaded = loadStore();
    EXPECT_EQ (reloaded->recentSketches, store->recentSketches);

    // An empty path changes nothing and does not save.
    const auto before = store->recentSketches;
    ASSERT_TRUE (file().deleteFile());
    store->addRecentSketch ({});
    EXPECT_EQ (store->recentSketches, before);
    EXPECT_FALSE (file().exists());
}

TEST_F (Accessors, PluginWindowDetachment)
{
    EXPECT_TRUE (store->isPluginWindowDetached ("Some Synth"));
    store->synthOpensDetached = false;
    EXPECT_FALSE (store->isPluginWindowDetached ("Some Synth"));
    store->synthOpensDetached = true;

    // The name is trimmed and lower-cased to form the key, so "  Some Synth " is stored under
    // "some synth". The flag asks for the entry to be created if it is absent.
    auto state = getPluginWindowState (*store, "  Some Synth ", true);
    ASSERT_NE (state.getDynamicObject(), nullptr);
    EXPECT_TRUE (store->synthViews.hasProperty ("some synth"));
    EXPECT_TRUE (store->isPluginWindowDetached ("Some Synth")) << "a state without \"docked\" uses the default";

    // The returned var refers to the object held in synthViews, so setting a property here changes
    // the store without writing the state back.
    state.getDynamicObject()->setProperty ("docked", true);
    EXPECT_FALSE (store->isPluginWindowDetached ("some synth"));
    state.getDynamicObject()->setProperty ("docked", false);
    EXPECT_TRUE (store->isPluginWindowDetached ("SOME SYNTH"));

    // The state persists in synthViews.
    ASSERT_TRUE (store->save());
    auto reloaded = loadStore();
    EXPECT_TRUE (reloaded->isPluginWindowDetached ("Some Synth"));
    // With the default now false, a true result can come only from the "docked": false that was
    // saved and reloaded.
    reloaded->synthOpensDetached = false;
    EXPECT_TRUE (reloaded->isPluginWindowDetached ("Some Synth"));
}

TEST_F (Accessors, PluginWindowStateLookup)
{
    // A name of blanks trims down to nothing and gets no entry, even when creation is asked for.
    EXPECT_TRUE (getPluginWindowState (*store, "   ", true).isVoid());
    EXPECT_TRUE (getPluginWindowState (*store, "Missing", false).isVoid());
    EXPECT_FALSE (store->synthViews.hasProperty ("missing"));

    // A member that is not an object is replaced only when asked to create.
    store->synthViews.getDynamicObject()->setProperty ("odd", 5);
    EXPECT_TRUE (getPluginWindowState (*store, "odd", false).isVoid());
    EXPECT_NE (getPluginWindowState (*store, "odd", true).getDynamicObject(), nullptr);

    // The same object comes back, so changes made through it stay.
    auto a = getPluginWindowState (*store, "X", true);
    a.getDynamicObject()->setProperty ("w", 300);
    EXPECT_EQ ((int)getPluginWindowState (*store, "x", false)["w"], 300);

    // When synthViews itself is not an object there is nowhere to put an entry, so even a creating
    // lookup returns void. Detachment then follows synthOpensDetached, which is still true here.
    store->synthViews = juce::var ("broken");
    EXPECT_TRUE (getPluginWindowState (*store, "X", true).isVoid());
    EXPECT_TRUE (store->isPluginWindowDetached ("X"));
}

TEST_F (Accessors, StampAuditionKeySaves)
{
    store->setStampAuditionKey ("F#3");
    EXPECT_EQ (loadStore()->stampAuditionKey, "F#3");
}

TEST_F (Accessors, ContinuousSettersClampAndSaveOnlyWhenAsked)
{
    using Setter = void (AppSettings::*) (float, bool);
    struct Row
    {
        Setter set;
        float AppSettings::*member;
        // The setter is given below and above; low and high are the limits expected in the member
        // afterwards.
        float below, low, above, high;
    };
    const Row rows[] = {
        {&AppSettings::setNoteShadingDepth, &AppSettings::noteShadingDepth, -1.0f, 0.0f, 5.0f, 2.0f},
        {&AppSettings::setCameraFollowSmoothing, &AppSettings::cameraFollowSmoothing, -1.0f, 0.0f, 5.0f, 1.0f},
        {&AppSettings::setBrushSimplify, &AppSettings::brushSimplify, 0.0f, 0.05f, 5.0f, 1.0f},
        {&AppSettings::setRecordSimplifyStrength, &AppSettings::recordSimplifyStrength, -1.0f, 0.0f, 5.0f, 1.0f},
        {&AppSettings::setRecordSimplifyStrengthExpr, &AppSettings::recordSimplifyStrengthExpr, -1.0f, 0.0f, 5.0f,
         1.0f},
    };
    for (const auto& row : rows)
    {
        ASSERT_TRUE (file().deleteFile());
        ((*store).*row.set) (row.below, false);
        // The clamp applies even when the caller asks for no save, for instance while a value is
        // still changing.
        EXPECT_FLOAT_EQ ((*store).*row.member, row.low);
        EXPECT_FALSE (file().exists());

        ((*store).*row.set) (row.above, true);
        EXPECT_FLOAT_EQ ((*store).*row.member, row.high);
        ASSERT_TRUE (file().existsAsFile());
        EXPECT_FLOAT_EQ ((*loadStore()).*row.member, row.high);
    }
}

TEST_F (Accessors, RollPanelValuesAreNotWritten)
{
    store->setRollPanelFlag (0, true);
    store->setRollPanelFlag (2, false);
    // An index without a flag must leave the others alone.
    store->setRollPanelFlag (7, true); // ignored
    store->setRollChooserFolder ("/tmp/x");
    store->setCameraPanelValue (3.0f, true);
    EXPECT_TRUE (store->rollPanelFlags[0]);
    EXPECT_FALSE (store->rollPanelFlags[2]);
    EXPECT_FLOAT_EQ (store->cameraPanelValue, 1.0f);

    auto reloaded = loadStore();
    // The two flags start out different, false at 0 and true at 2. Each was set to the opposite
    // above, so a value leaking into the file would show up here.
    EXPECT_FALSE (reloaded->rollPanelFlags[0]);
    EXPECT_TRUE (reloaded->rollPanelFlags[2]);
    EXPECT_TRUE (reloaded->rollChooserFolder.isEmpty());
    EXPECT_FLOAT_EQ (reloaded->cameraPanelValue, 0.0f);
}

TEST_F (Accessors, ScanChoicesSaveAtOnceAndTheTabStaysInRange)
{
    const std::pair<int, int> tabs[] = {{-2, 0}, {9, 4}, {3, 3}};
    for (const auto& [given, stored] : tabs)
    {
        ASSERT_TRUE (file().deleteFile());
        store->setScanPanelTab (given);
        EXPECT_EQ (store->getScanPanelTab(), stored) << given;
        ASSERT_TRUE (file().existsAsFile()) << "the setter saves";
        EXPECT_EQ (loadStore()->getScanPanelTab(), stored) << "and a load reads it back";
    }
    struct Switch
    {
        void (AppSettings::*set) (bool);
        bool (AppSettings::*get)() const;
    };
    for (const auto& s : {Switch{&AppSettings::setScanOverlayOnTop, &AppSettings::getScanOverlayOnTop},
                          Switch{&AppSettings::setScanGhostNotes, &AppSettings::getScanGhostNotes},
                          Switch{&AppSettings::setScanAnchorSnap, &AppSettings::getScanAnchorSnap}})
    {
        // Starting from the opposite of the current value keeps the check meaningful whatever the
        // default of each switch is.
        const bool flipped = !((*store).*s.get)();
        ASSERT_TRUE (file().deleteFile());
        ((*store).*s.set) (flipped);
        ASSERT_TRUE (file().existsAsFile());
        const auto reloaded = loadStore();
        EXPECT_EQ (((*reloaded).*s.get)(), flipped);
    }

    // A tab out of range in the file is clamped on load; the drain's diagnostics never survive one.
    store->drainDiagnostics = true;
    // The file is replaced behind the store's back and read by load() into the same object, so the
    // tab of 3 left by the loop must give way to 12 clamped to 4.
    file().replaceWithText ("{\"scanPanelTab\": 12}");
    store->load();
    EXPECT_EQ (store->getScanPanelTab(), 4);
    EXPECT_FALSE (store->drainDiagnostics);
    store->save();
    EXPECT_FALSE (file().loadFileAsString().containsIgnoreCase ("drainDiagnostics"));
}
