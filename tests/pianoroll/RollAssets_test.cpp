#include "pianoroll/RollRig.h"
#include "pianoroll/core/PlayheadSkin.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

using quillotone::PlayheadSkin;

namespace
{
const char* wideSvg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 12\"><rect x=\"0\" y=\"0\" width=\"24\" height=\"12\" fill=\"currentColor\"/></svg>";
const char* flatSvg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\"><path d=\"M4 4L4 20\" fill=\"#000\"/></svg>";

juce::File testFolder() { return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("skin"); }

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

TEST (PlayheadSkin, LoadsPicturesAndRefusesWhatItCannotUseKeepingTheOldOne)
{
    PlayheadSkin skin;
    ASSERT_TRUE (skin.loadSvgText (wideSvg));
    EXPECT_TRUE (skin.isVector());
    EXPECT_FLOAT_EQ (skin.getAspect(), 2.0f);

    // Refusals: an SVG without area, a folder named like an SVG, a file over 10 MiB.
    EXPECT_FALSE (skin.loadSvgText (flatSvg));
    EXPECT_FALSE (skin.loadSvgText ("not xml"));
    const auto folder = testFolder();
    folder.getChildFile ("pic.svg").createDirectory();
    EXPECT_FALSE (skin.loadFile (folder.getChildFile ("pic.svg")));
    const auto big = folder.getChildFile ("big.png");
    {
        juce::FileOutputStream out (big);
        juce::MemoryBlock block ((size_t) PlayheadSkin::maxFileBytes + 1, true);
        out.write (block.getData(), block.getSize());
    }
    EXPECT_FALSE (skin.loadFile (big));
    EXPECT_FALSE (skin.loadFile (juce::File()));
    EXPECT_TRUE (skin.isVector());
    EXPECT_FLOAT_EQ (skin.getAspect(), 2.0f);

    // An upper-case .SVG is read as SVG; a PNG as an image with its own aspect.
    const auto upper = folder.getChildFile ("UP.SVG");
    upper.replaceWithText (juce::String (wideSvg).replace ("0 0 24 12", "0 0 12 24").replace ("width=\"24\" height=\"12\"", "width=\"12\" height=\"24\""));
    ASSERT_TRUE (skin.loadFile (upper));
    EXPECT_TRUE (skin.isVector());
    EXPECT_FLOAT_EQ (skin.getAspect(), 0.5f);
    ASSERT_TRUE (skin.loadFile (writePng (folder.getChildFile ("p.png"), 30, 10)));
    EXPECT_FALSE (skin.isVector());
    EXPECT_FLOAT_EQ (skin.getAspect(), 3.0f);
    skin.clear();
    EXPECT_FALSE (skin.hasPicture());
    EXPECT_FLOAT_EQ (skin.getAspect(), 1.0f);
}

TEST (PlayheadSkin, ExtensionsFittedSizesAndTheTwoRenderedSizes)
{
    struct Case { const char* path; const char* ext; };
    for (const auto& c : { Case { "a/b/head.PNG", ".PNG" }, Case { "C:\\pics.v2\\head", "" }, Case { "x.svg", ".svg" },
                           Case { "noext", "" } })
        EXPECT_EQ (PlayheadSkin::extensionOf (c.path), juce::String (c.ext)) << c.path;

    PlayheadSkin skin;
    ASSERT_TRUE (skin.loadSvgText (juce::String (wideSvg).replace ("0 0 24 12", "0 0 12 24").replace ("width=\"24\" height=\"12\"", "width=\"12\" height=\"24\"")));
    EXPECT_EQ (skin.getFittedSize (100.0f), std::make_pair (50.0f, 100.0f));
    ASSERT_TRUE (skin.loadSvgText (wideSvg));
    EXPECT_EQ (skin.getFittedSize (100.0f), std::make_pair (100.0f, 50.0f));

    juce::Image target (juce::Image::ARGB, 64, 64, true);
    juce::Graphics g (target);
    skin.draw (g, { 0, 0, 20, 10 }, true, juce::Colours::white, 1.0f);
    skin.draw (g, { 0, 0, 21, 10.5f }, true, juce::Colours::white, 1.0f);
    EXPECT_EQ (skin.getCachedKeys(), (std::array<int, 2> { 40, 42 }));
    skin.draw (g, { 0, 0, 20, 10 }, true, juce::Colours::white, 1.0f); // a hit: nothing replaced
    EXPECT_EQ (skin.getCachedKeys(), (std::array<int, 2> { 40, 42 }));
    skin.draw (g, { 0, 0, 30, 15 }, true, juce::Colours::white, 1.0f); // a third size evicts the older
    EXPECT_EQ (skin.getCachedKeys(), (std::array<int, 2> { 60, 42 }));
    // Tinted, the picture fills its rectangle in the tint.
    EXPECT_TRUE (rollrig::nearColour (target.getPixelAt (10, 5), juce::Colours::white, 8));
    EXPECT_EQ (target.getPixelAt (10, 40).getAlpha(), 0);
}

// What the roll loads when it is built: the playhead picture the settings name, the custom chords
// and the gradient presets.
TEST (RollConstruction, LoadsThePlayheadPictureTheCustomChordsAndTheGradientPresets)
{
    auto& settings = AppSettings::instance();
    const auto savedName = settings.playheadImageFile;
    writePng (quillotone::playheadPictureFolder().getChildFile ("head.png"), 12, 24);
    settings.playheadImageFile = "head.png";
    getAppDataFolder().createDirectory();
    getAppDataFolder().getChildFile ("custom_chords.json")
        .replaceWithText (R"([{"name":"Sus","intervals":[0,5,7]},{"family":"Mine","allowInversions":false,"intervals":[]}])");

    rollrig::RollRig rig;
    auto& assets = rig->getAssets();
    EXPECT_TRUE (assets.playheadSkin.hasPicture());
    EXPECT_FLOAT_EQ (assets.playheadSkin.getAspect(), 0.5f);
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
    EXPECT_FALSE (other->getAssets().playheadSkin.hasPicture());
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
