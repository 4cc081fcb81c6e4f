// The playhead's picture: loading and refusing pictures, the stored file in the "Playhead" folder,
// the built-in shapes, the repaint margin, the render cache and the head drawn on the cursor.
#include "pianoroll/RollRig.h"
#include "pianoroll/paint/PlayheadSkin.h"
#include "pianoroll/paint/TimelinePaint.h"
#include "settings/AppSettings.h"
#include "support/TestEnvironment.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
// The picture settings as a test leaves them.
struct PictureSettings
{
    ~PictureSettings()
    {
        auto& s = AppSettings::instance();
        s.playheadImageFile = {};
        s.playheadImageSize = 28.0f;
        s.playheadImageAnchorX = 0.5f;
        s.playheadImageAnchorY = 0.0f;
        s.playheadImageTint = true;
        PlayheadPicture::folder().deleteRecursively();
    }
};

juce::File writePng (const juce::File& file, int w, int h, juce::Colour c)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    image.clear (image.getBounds(), c);
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
    return file;
}

const juce::String wideSvg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 40 20\"><rect x=\"0\" y=\"0\" width=\"40\" height=\"20\" fill=\"currentColor\"/></svg>";
} // namespace

TEST (PlayheadPicture, SkinLoadsPicturesAndRefusesBadOnes)
{
    PlayheadSkin skin;
    ASSERT_TRUE (skin.loadSvgText (wideSvg));
    EXPECT_TRUE (skin.isVector());
    EXPECT_FLOAT_EQ (skin.getAspect(), 2.0f);
    EXPECT_EQ (skin.getFittedSize (40.0f), std::make_pair (40.0f, 20.0f));
    // Refused, each leaving the picture it had.
    const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory);
    auto big = dir.getChildFile ("big.png");
    big.replaceWithData (juce::MemoryBlock (12 * 1024 * 1024, true).getData(), 12 * 1024 * 1024);
    const char* refusedSvg[] = { "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"0\" height=\"10\"/></svg>", "not xml", "" };
    for (const auto* text : refusedSvg)
        EXPECT_FALSE (skin.loadSvgText (text)) << text;
    // A fuzzer's picture whose first point lies past the integers the framework turns bounds into.
    juce::MemoryOutputStream farOut;
    ASSERT_TRUE (juce::Base64::convertFromBase64 (farOut, "PHN2ZyB4bWxucz0iaHQyNCI+PHBhdGggZD0iTTQ0NDQ0NDQ0MTIgMmwzLiDx8fHxMnoiLz48L3N2Zz4="));
    EXPECT_FALSE (skin.loadSvgText (juce::String::createStringFromData (farOut.getData(), (int) farOut.getDataSize())));
    for (const auto& f : { big, dir, juce::File(), dir.getChildFile ("missing.png") })
        EXPECT_FALSE (skin.loadFile (f)) << f.getFullPathName();
    EXPECT_TRUE (skin.isVector());
    EXPECT_FLOAT_EQ (skin.getAspect(), 2.0f);
    // A tall bitmap.
    ASSERT_TRUE (skin.loadFile (writePng (dir.getChildFile ("tall.png"), 10, 40, juce::Colours::red)));
    EXPECT_FALSE (skin.isVector());
    EXPECT_EQ (skin.getFittedSize (40.0f), std::make_pair (10.0f, 40.0f));
    skin.clear();
    EXPECT_FALSE (skin.hasPicture());
    EXPECT_FLOAT_EQ (skin.getAspect(), 1.0f);
}

TEST (PlayheadPicture, StoredFileShapesAndClearing)
{
    PictureSettings restore;
    auto& settings = AppSettings::instance();
    const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory);
    PlayheadPicture picture;

    // A bitmap is copied in as head.png, untinted, anchored at its top middle.
    settings.playheadImageAnchorX = 0.2f;
    ASSERT_TRUE (picture.load (writePng (dir.getChildFile ("dot.PNG"), 8, 8, juce::Colours::blue)));
    const auto head = PlayheadPicture::folder().getChildFile ("head.png");
    EXPECT_TRUE (head.existsAsFile());
    EXPECT_EQ (settings.playheadImageFile, "head.png");
    EXPECT_FALSE (settings.playheadImageTint);
    EXPECT_FLOAT_EQ (settings.playheadImageAnchorX, 0.5f);
    EXPECT_FALSE (picture.failed);
    // The stored file itself loads again without a copy.
    const auto written = head.getLastModificationTime();
    EXPECT_TRUE (picture.load (head));
    EXPECT_EQ (head.getLastModificationTime(), written);
    // A refused file sets the flag and keeps the picture and its settings.
    EXPECT_FALSE (picture.load (dir.getChildFile ("nothing.png")));
    EXPECT_TRUE (picture.failed);
    EXPECT_TRUE (picture.skin.hasPicture());
    EXPECT_EQ (settings.playheadImageFile, "head.png");

    // The Heart replaces head.png by head.svg, tinted.
    picture.applyPreset (0);
    EXPECT_FALSE (picture.failed);
    EXPECT_FALSE (head.existsAsFile());
    const auto svg = PlayheadPicture::folder().getChildFile ("head.svg");
    EXPECT_TRUE (svg.existsAsFile());
    EXPECT_TRUE (svg.loadFileAsString().contains ("\r\n") || !svg.loadFileAsString().contains ("\n"));
    EXPECT_EQ (settings.playheadImageFile, "head.svg");
    EXPECT_TRUE (settings.playheadImageTint);
    EXPECT_TRUE (picture.skin.isVector());
    picture.applyPreset (8); // not a shape: nothing happens
    EXPECT_EQ (settings.playheadImageFile, "head.svg");

    // A new roll restores it; clearing removes the file and the setting.
    PlayheadPicture restored;
    restored.restore();
    EXPECT_TRUE (restored.skin.isVector());
    restored.clearPicture();
    EXPECT_FALSE (svg.existsAsFile());
    EXPECT_TRUE (settings.playheadImageFile.isEmpty());
    EXPECT_FALSE (restored.skin.hasPicture());

    // A stored name reaching outside the folder is neither loaded nor deleted.
    const auto outside = writePng (dir.getChildFile ("keep.png"), 4, 4, juce::Colours::green);
    settings.playheadImageFile = "../" + outside.getFileName();
    PlayheadPicture wary;
    wary.restore();
    EXPECT_FALSE (wary.skin.hasPicture());
    wary.clearPicture();
    EXPECT_TRUE (outside.existsAsFile());
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE (PlayheadSkin().loadSvgText (playheadPresetSvg (i))) << playheadPresetName (i);
}

// The built-in shapes are plain SVG: another renderer draws each with positive bounds, as the
// framework does.
TEST (PlayheadPicture, TheBuiltInShapesRenderOutsideTheFrameworkToo)
{
    const juce::File dir (juce::String (testenv::makeTempSubfolder ("playhead-shapes").string()));
    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE (playheadPresetName (i));
        const juce::String svg (playheadPresetSvg (i));
        const auto xml = juce::parseXML (svg);
        ASSERT_NE (xml, nullptr);
        const auto drawable = juce::Drawable::createFromSVG (*xml);
        ASSERT_NE (drawable, nullptr);
        EXPECT_GT (drawable->getDrawableBounds().getWidth(), 0.0f);
        EXPECT_GT (drawable->getDrawableBounds().getHeight(), 0.0f);

        const auto in = dir.getChildFile ("shape" + juce::String (i) + ".svg");
        const auto out = in.withFileExtension ("png");
        ASSERT_TRUE (in.replaceWithText (svg));
        juce::ChildProcess rsvg;
        ASSERT_TRUE (rsvg.start (juce::StringArray {"rsvg-convert", "-w", "64", "-o", out.getFullPathName(), in.getFullPathName()}))
            << "rsvg-convert (librsvg2-bin, from scripts/install-deps)";
        const auto said = rsvg.readAllProcessOutput();
        ASSERT_TRUE (rsvg.waitForProcessToFinish (testenv::waitCeilingMs));
        EXPECT_EQ (rsvg.getExitCode(), 0u) << said;
        const auto image = juce::ImageFileFormat::loadFrom (out);
        ASSERT_TRUE (image.isValid()) << said;
        int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                {
                    left = std::min (left, x);
                    right = std::max (right, x);
                    top = std::min (top, y);
                    bottom = std::max (bottom, y);
                }
        EXPECT_GT (right - left, 0) << "painted across";
        EXPECT_GT (bottom - top, 0) << "painted down";
    }
}

// The copy and the write fail through the file steps (the tests run as root, so permissions cannot
// make them fail): every failure leaves the stored picture, the skin and the settings as they were.
TEST (PlayheadPicture, AFailedCopyOrWriteKeepsTheStoredPicture)
{
    PictureSettings restore;
    struct Steps
    {
        PlayheadPicture::FileSteps saved = PlayheadPicture::fileSteps();
        ~Steps() { PlayheadPicture::fileSteps() = saved; }
    } steps;
    auto& settings = AppSettings::instance();
    auto& hooks = PlayheadPicture::fileSteps();
    const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory);
    PlayheadPicture picture;
    ASSERT_TRUE (picture.load (writePng (dir.getChildFile ("a.png"), 8, 8, juce::Colours::blue)));
    const auto head = PlayheadPicture::folder().getChildFile ("head.png");
    // The file's bytes (a fresh block each time: reading appends to a block).
    const auto bytes = [&head]
    {
        juce::MemoryBlock block;
        head.loadFileAsData (block);
        return block;
    };
    const auto stored = bytes();
    ASSERT_GT (stored.getSize(), 0u);
    const auto storedFiles = [] { return PlayheadPicture::folder().findChildFiles (juce::File::findFiles, false).size(); };

    // A copy that writes half the file and then reports failure: head.png keeps its bytes.
    hooks.copy = [] (const juce::File&, const juce::File& to) { to.replaceWithText ("half a picture"); return false; };
    EXPECT_FALSE (picture.load (writePng (dir.getChildFile ("b.png"), 16, 4, juce::Colours::red)));
    EXPECT_TRUE (picture.failed);
    EXPECT_EQ (bytes(), stored);
    EXPECT_EQ (settings.playheadImageFile, "head.png");
    EXPECT_FLOAT_EQ (picture.skin.getAspect(), 1.0f) << "the skin still shows a.png";
    EXPECT_EQ (storedFiles(), 1) << "no half-written file is left";

    // A write that reports failure sets the flag at once and keeps head.png; nothing waits for a file.
    hooks.write = [] (const juce::File&, const juce::String&) { return false; };
    const auto started = juce::Time::getMillisecondCounter();
    picture.applyPreset (1);
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 100u);
    EXPECT_TRUE (picture.failed);
    EXPECT_FALSE (picture.skin.isVector());
    EXPECT_EQ (settings.playheadImageFile, "head.png");
    EXPECT_EQ (bytes(), stored);

    // A write that says it worked but leaves nothing: the move fails, the old picture stays.
    hooks.write = [] (const juce::File&, const juce::String&) { return true; };
    picture.applyPreset (1);
    EXPECT_TRUE (picture.failed);
    EXPECT_TRUE (head.existsAsFile());
    EXPECT_EQ (settings.playheadImageFile, "head.png");

    // With the steps working again the shape replaces head.png: only head.svg is left.
    hooks = {};
    picture.applyPreset (1);
    EXPECT_FALSE (picture.failed);
    EXPECT_TRUE (picture.skin.isVector());
    EXPECT_EQ (settings.playheadImageFile, "head.svg");
    const auto left = PlayheadPicture::folder().findChildFiles (juce::File::findFiles, false);
    ASSERT_EQ (left.size(), 1);
    EXPECT_EQ (left[0].getFileName(), "head.svg");
}

TEST (PlayheadPicture, RepaintMarginAndRenderCache)
{
    PictureSettings restore;
    auto& settings = AppSettings::instance();
    PlayheadPicture picture;
    EXPECT_EQ (picture.repaintMargin (2.0f), 16); // 8 + 4 × width
    ASSERT_TRUE (picture.skin.loadSvgText (wideSvg));
    settings.playheadImageSize = 40.0f;
    struct Case
    {
        float anchorX, width;
        int margin;
    };
    for (const auto& c : { Case { 0.5f, 2.0f, 23 }, Case { 0.0f, 2.0f, 43 }, Case { 0.5f, 5.0f, 28 } })
    {
        settings.playheadImageAnchorX = c.anchorX;
        EXPECT_EQ (picture.repaintMargin (c.width), c.margin) << c.anchorX << " " << c.width;
    }
    // The same size twice renders once; two sizes alternate in two slots.
    juce::Image target (juce::Image::ARGB, 100, 100, true);
    juce::Graphics g (target);
    picture.skin.draw (g, { 10.0f, 10.0f, 40.0f, 20.0f }, true, juce::Colours::red, 1.0f);
    picture.skin.draw (g, { 50.0f, 10.0f, 40.0f, 20.0f }, true, juce::Colours::red, 1.0f);
    EXPECT_EQ (picture.skin.renderCountForTests(), 1);
    picture.skin.draw (g, { 10.0f, 50.0f, 20.0f, 10.0f }, true, juce::Colours::red, 1.0f);
    picture.skin.draw (g, { 10.0f, 70.0f, 40.0f, 20.0f }, true, juce::Colours::red, 1.0f);
    EXPECT_EQ (picture.skin.renderCountForTests(), 2);
    // Tinted: the black picture comes out in the tint.
    EXPECT_TRUE (rollrig::nearColour (target.getPixelAt (30, 20), juce::Colours::red, 10));
    EXPECT_EQ (target.getPixelAt (30, 40).getAlpha(), 0);
}

// On the roll: the picture rides the cursor, hanging from the ruler's foot by its anchor, in the
// playhead colour; without it the triangle sits above the foot.
TEST (PlayheadPicture, CursorCarriesThePicture)
{
    PictureSettings restore;
    rollrig::RollRig rig;
    auto& v = rig.view();
    rig->setExternalPlayhead (6.0);
    rig->setExternalPlayheadActive (true);
    const float x = v.beatToX (6.0), T = (float) v.noteAreaTop;
    const juce::Colour yellow (0xFFFBBF24u);
    auto& picture = rig->getTimelinePaint().playheadPicture;
    picture.applyPreset (3); // Circle, 28 px
    ASSERT_TRUE (picture.skin.hasPicture());
    const auto image = rig.paint();
    rig.savePng (image, "cursor-picture.png");
    // Inside the circle's disc below the foot, beyond the line's width: the playhead colour.
    EXPECT_TRUE (rollrig::nearColour (image.getPixelAt ((int) x + 8, (int) (T + 14.0f)), yellow, 40));
    EXPECT_FALSE (rollrig::nearColour (image.getPixelAt ((int) x + 8, (int) (T + 40.0f)), yellow, 40));
    // The triangle above the foot is gone.
    EXPECT_FALSE (rollrig::nearColour (image.getPixelAt ((int) x + 1, (int) (T - 4.0f)), yellow, 40));
    picture.clearPicture();
    const auto plain = rig.paint();
    EXPECT_TRUE (rollrig::nearColour (plain.getPixelAt ((int) x + 1, (int) (T - 4.0f)), yellow, 40));
    EXPECT_FALSE (rollrig::nearColour (plain.getPixelAt ((int) x + 8, (int) (T + 14.0f)), yellow, 40));
    EXPECT_EQ (rig->getPlayheadRepaintMargin(), 8 + (int) std::floor (4.0f * rig->getTimelinePaint().in.playheadWidth));
}
