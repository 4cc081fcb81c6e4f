// The status bar's hint beside the roll's mode pills: the editor's layout ends the bar before the
// pills, and a hint longer than its bar ends in an ellipsis inside the card.
#include "editor/QuillotoneAudioProcessorEditor.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"

#include "editor/FakeWindowing.h"
#include "editor/Scale100.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
    void pump (int ms = 30) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    // The hint's light text (0xFFE2E8F0) and its smoothed edges on the dark card; the pills' own
    // texts are coloured and their dots a dim grey.
    bool isHintText (juce::Colour c) { return c.getSaturation() < 0.2f && c.getBrightness() > 0.6f; }

    int hintPixelsIn (const juce::Image& img, juce::Rectangle<int> area)
    {
        int n = 0;
        area = area.getIntersection (img.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += isHintText (img.getPixelAt (x, y)) ? 1 : 0;
        return n;
    }

    // Whether the drawn text ends in dots on its baseline (an ellipsis) rather than in cut letters:
    // the hint pixels of its last 5 columns all lie in the lower half of the text's height.
    bool endsInDots (const juce::Image& img)
    {
        int top = img.getHeight(), bottom = -1, last = -1;
        for (int y = 0; y < img.getHeight(); ++y)
            for (int x = 0; x < img.getWidth(); ++x)
                if (isHintText (img.getPixelAt (x, y)))
                {
                    top = std::min (top, y);
                    bottom = std::max (bottom, y);
                    last = std::max (last, x);
                }
        if (last < 4)
            return false;
        for (int y = top; y <= bottom; ++y)
            for (int x = last - 4; x <= last; ++x)
                if (isHintText (img.getPixelAt (x, y)) && y * 2 < top + bottom)
                    return false;
        return true;
    }

    void save (const juce::Image& img, const juce::String& name)
    {
        juce::FileOutputStream out (juce::File (juce::String (testenv::makeTempSubfolder ("status-room").string())).getChildFile (name));
        juce::PNGImageFormat().writeImageToStream (img, out);
    }
} // namespace

TEST (StatusBarRoom, TheToolHintEndsBeforeTheModePillsAtEveryWidth)
{
    // The Pencil hint is the longest of the tools'; at 1000 px it is wider than the room left of the
    // pills, at 1400 px it fits.
    struct Row
    {
        juce::Point<int> size;
        bool cut;
    };
    for (const auto& [size, cut] : {Row {{1000, 650}, true}, Row {{1100, 700}, true}, Row {{1400, 850}, false}})
    {
        SCOPED_TRACE (size.toString());
        edtest::Scale100 scale;
        FakeWindowing windowing;
        windowing.setUserArea (1920, 1040);
        QuillotoneAudioProcessor processor;
        QuillotoneAudioProcessorEditor editor (processor);
        pump();
        editor.setSize (size.x, size.y);
        // The window on screen is the editor's size, so however long the ticks take, the editor
        // never looks larger than its display and shrinks.
        windowing.screen = {0, 0, size.x, size.y};
        auto& bar = editor.headerButtons().status;
        auto& roll = editor.getPianoRoll();
        juce::Image img;
        // A few loop ticks and paints: the pills are placed by the roll's paint, the bar by the tick.
        for (int i = 0; i < 20; ++i)
        {
            editor.runLoopTickForTests();
            img = juce::Image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
            juce::Graphics g (img);
            editor.paintEntireComponent (g, true);
        }
        save (img, "editor-" + juce::String (size.x) + ".png");
        ASSERT_TRUE (bar.getShownText().contains ("Pencil")) << bar.getShownText();
        ASSERT_TRUE (bar.isVisible());
        const auto pills = roll.getPanels().modePillRow.translated ((float) roll.getX(), (float) roll.getY());
        ASSERT_FALSE (pills.isEmpty());
        const auto card = bar.getCardBounds().translated ((float) bar.getX(), (float) bar.getY());
        ASSERT_FALSE (card.isEmpty());
        // They share a band: the card ends left of the capsule with a gap.
        EXPECT_LT (pills.getY(), card.getBottom());
        EXPECT_LT (card.getRight(), pills.getX() - 2.0f);
        EXPECT_LE (bar.getRight(), (int) pills.getX());
        // No hint text over the capsule.
        EXPECT_EQ (hintPixelsIn (img, pills.getSmallestIntegerContainer()), 0);
        // A cut hint keeps most of the room it has: its card reaches to within a few pixels of the
        // pills; a hint that fits keeps its own width.
        if (cut)
            EXPECT_GT (card.getRight(), pills.getX() - 24.0f);
        else
            EXPECT_LT (card.getRight(), (float) bar.getRight() - 24.0f);
    }
}

TEST (StatusBarRoom, TheBesidePillsRuleOnlyCutsABarThatSharesTheirBand)
{
    using E = QuillotoneAudioProcessorEditor;
    const juce::Rectangle<int> bar (100, 600, 800, 42); // card band 620 .. 642
    struct Row
    {
        juce::Rectangle<float> pills;
        float s;
        int right;
    };
    for (const auto& r : {Row {{}, 1.0f, 900},                               // hidden pills
                          Row {{600.0f, 610.0f, 300.0f, 24.0f}, 1.0f, 594}, // beside the card: 6 px short
                          Row {{600.0f, 580.0f, 300.0f, 24.0f}, 1.0f, 900}, // above the card's band
                          Row {{600.0f, 642.0f, 300.0f, 24.0f}, 1.0f, 900}, // below it
                          Row {{950.0f, 610.0f, 100.0f, 24.0f}, 1.0f, 900}, // right of the bar
                          Row {{600.0f, 630.0f, 300.0f, 24.0f}, 2.0f, 588}, // scaled gap
                          Row {{50.0f, 610.0f, 300.0f, 24.0f}, 1.0f, 900}}) // starts left of the bar
    {
        const auto placed = E::statusBarBesidePills (bar, r.pills, r.s);
        EXPECT_EQ (placed.getRight(), r.right) << r.pills.toString();
        EXPECT_EQ (placed.withRight (bar.getRight()), bar) << "only the right edge moves";
    }
}

TEST (StatusBarRoom, AHintWiderThanItsBarEndsInAnEllipsisInsideTheCard)
{
    edtest::Scale100 scale;
    const juce::String keyed ("(V) Pencil|LClick: Draw|Shift+Drag: Set length|Shift+Click: Place pts|RDrag: Erase|Esc: Stop all notes");
    const juce::String plain ("A plain message far longer than the narrow bar it is shown in, so it must be shortened");
    for (const auto& text : {keyed, plain})
    {
        SCOPED_TRACE (text);
        auto paintAt = [&] (int w)
        {
            StatusBar bar;
            bar.setSize (w, 42);
            bar.setMessage ({}, text);
            juce::Image img (juce::Image::ARGB, w + 40, 42, true);
            juce::Graphics g (img);
            bar.paint (g); // unclipped at the bar's right: anything drawn past it shows
            return std::make_pair (img, bar.getCardBounds());
        };
        const auto [wide, wideCard] = paintAt (1400);
        const auto [narrow, narrowCard] = paintAt (300);
        save (narrow, "narrow-" + juce::String (text.length()) + ".png");
        save (wide, "wide-" + juce::String (text.length()) + ".png");
        EXPECT_LT (wideCard.getRight(), 1400.0f) << "the whole hint fits the wide bar";
        EXPECT_FLOAT_EQ (narrowCard.getRight(), 300.0f);
        // Nothing past the card's border, text right up to near it (the ellipsis), less text in all.
        const int right = (int) narrowCard.getRight();
        EXPECT_EQ (hintPixelsIn (narrow, {right - 3, 0, 60, 42}), 0);
        EXPECT_GT (hintPixelsIn (narrow, {right - 30, 0, 27, 42}), 0);
        EXPECT_LT (hintPixelsIn (narrow, narrow.getBounds()), hintPixelsIn (wide, wide.getBounds()));
        EXPECT_TRUE (endsInDots (narrow));
        EXPECT_FALSE (endsInDots (wide)) << "the whole hint ends in a letter";
    }
}
