#include "pianoroll/RollRig.h"
#include "pianoroll/paint/PlayheadSkin.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>


namespace
{
juce::File writePng (const juce::File& file, int w, int h)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics (image).fillAll (juce::Colours::red);
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
    return file;
}
} // namespace

// What the roll loads when it is built: the playhead picture the settings name, the custom chords
// and the gradient presets.
TEST (RollConstruction, LoadsThePlayheadPictureTheCustomChordsAndTheGradientPresets)
{
    auto& settings = AppSettings::instance();
    const auto savedName = settings.playheadImageFile;
    writePng (quillotone::PlayheadPicture::folder().getChildFile ("head.png"), 12, 24);
    settings.playheadImageFile = "head.png";
    getAppDataFolder().createDirectory();
    getAppDataFolder().getChildFile ("custom_chords.json")
        .replaceWithText (R"([{"name":"Sus","intervals":[0,5,7]},{"family":"Mine","allowInversions":false,"intervals":[]}])");

    rollrig::RollRig rig;
    auto& assets = rig->getAssets();
    const auto& picture = rig->getTimelinePaint().playheadPicture.skin;
    EXPECT_TRUE (picture.hasPicture());
    EXPECT_FLOAT_EQ (picture.getAspect(), 0.5f);
    ASSERT_EQ (assets.customChords.size(), 2u);
    EXPECT_EQ (assets.customChords[0].name, "Sus");
    EXPECT_EQ (assets.customChords[0].intervals, (std::vector<int> { 0, 5, 7 }));
    EXPECT_TRUE (assets.customChords[0].allowInversions);
    EXPECT_EQ (assets.customChords[1].name, "Custom");
    EXPECT_EQ (assets.customChords[1].family, "Mine");
    EXPECT_FALSE (assets.customChords[1].allowInversions);
    EXPECT_EQ (assets.customChords[1].intervals, (std::vector<int> { 0 }));
    ASSERT_EQ (assets.gradientPresets.size(), 8u);
    EXPECT_EQ (assets.gradientPresets[2].name, "Neon Pulse");
    EXPECT_EQ (assets.gradientPresets[7].name, "Thermal");
    EXPECT_EQ (assets.gradientPresets[6].stops.size(), 7u);

    // A store that holds no array leaves the list alone; a written list reads back the same.
    const auto file = quillotone::customChordsFile();
    ASSERT_TRUE (quillotone::saveCustomChords (file, assets.customChords));
    EXPECT_EQ (quillotone::loadCustomChords (file).value(), assets.customChords);
    file.replaceWithText ("{\"name\":\"x\"}");
    EXPECT_FALSE (quillotone::loadCustomChords (file).has_value());
    assets.reloadCustomChords();
    EXPECT_EQ (assets.customChords.size(), 2u);

    // A picture the settings name but the folder lacks leaves the skin empty.
    settings.playheadImageFile = "gone.png";
    rollrig::RollRig other;
    EXPECT_FALSE (other->getTimelinePaint().playheadPicture.skin.hasPicture());
    settings.playheadImageFile = savedName;
}

// Teardown puts back what a previewing dialog changed, ends a tool window's edit mode, and hands
// the running groove the play engine reads back to the copy from before the Groove dialog.
TEST (RollTeardown, PutsBackWhatPreviewingDialogsChanged)
{
    rollrig::RollRig rig;
    const int a = rig.addNote (60, 1.0, 1.0), b = rig.addNote (64, 2.0, 1.0), c = rig.addNote (67, 3.0, 1.0);
    auto& state = rig->getState();
    auto noteOf = [&] (int id) { return *rig.sequence.findNote (id); };
    state.dialogOriginals.quantize = { noteOf (a) };
    state.dialogOriginals.quantizeKept = true;
    state.dialogOriginals.groove = { noteOf (b) };
    state.dialogOriginals.grooveKept = true;
    quillotone::GrooveSettings straight;
    state.grooveSettingsBeforeDialog = straight;
    quillotone::GrooveSettings swung;
    swung.running = true;
    swung.swing = 0.8f;
    swung.division = 2;
    rig->setGrooveSettings (swung);
    EXPECT_TRUE (rig.sequence.getRunningGroove().active);
    rig.sequence.moveNote (a, 61, 1.25);
    rig.sequence.moveNote (b, 65, 2.25);
    rig.sequence.moveNote (c, 69, 3.5); // kept by no dialog: stays moved
    state.toolWindowEditOpen = true;
    int ended = 0;
    rig->getHooks().endToolWindowEdit = [&] { ++ended; };
    const auto version = rig.sequence.getVersion();

    rig.roll.reset();

    EXPECT_EQ (ended, 1);
    EXPECT_EQ (noteOf (a).noteNumber, 60);
    EXPECT_DOUBLE_EQ (noteOf (a).startBeat, 1.0);
    EXPECT_EQ (noteOf (b).noteNumber, 64);
    EXPECT_DOUBLE_EQ (noteOf (b).startBeat, 2.0);
    EXPECT_EQ (noteOf (c).noteNumber, 69);
    EXPECT_EQ (rig.sequence.getVersion(), version + 2); // one publish per dialog
    EXPECT_FALSE (rig.sequence.getRunningGroove().active);
    EXPECT_FLOAT_EQ (rig.sequence.getRunningGroove().swing, 0.0f);
}

TEST (RollTeardown, NothingKeptChangesNothing)
{
    rollrig::RollRig rig;
    const int a = rig.addNote (60, 1.0, 1.0);
    rig.sequence.moveNote (a, 62, 1.0);
    const auto version = rig.sequence.getVersion();
    int ended = 0;
    rig->getHooks().endToolWindowEdit = [&] { ++ended; };
    rig.roll.reset();
    EXPECT_EQ (ended, 0);
    EXPECT_EQ (rig.sequence.getVersion(), version);
    EXPECT_EQ (rig.sequence.findNote (a)->noteNumber, 62);
}
