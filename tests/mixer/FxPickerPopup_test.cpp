// The effect picker on its own: the order of its rows, the search filter, Return and Escape, the
// scroll limits, what clicks do and the texts of an empty list.

#include "mixer/MixerRig.h"
#include "support/PostedCalls.h"

using namespace mixertest;

namespace
{
    using Entry = FxPickerPopup::Entry;

    // getFiltered() holds indices into getEntries(), so the names come out in the order of the
    // rows, whatever order the entries themselves are stored in.
    std::vector<juce::String> shownNames (const FxPickerPopup& popup)
    {
        std::vector<juce::String> names;
        for (const int i : popup.getFiltered())
            names.push_back (popup.getEntries()[(size_t)i].name);
        return names;
    }

    // Typed text reaches the popup through the editor's posted change message.
    void type (FxPickerPopup& popup, const juce::String& text)
    {
        popup.getSearchBox().setText (text, true);
        // A failed ASSERT leaves only this helper; the test that called it goes on.
        ASSERT_TRUE (testenv::runPostedCalls (2));
    }

    // The key goes to the search box, not to the popup, because the box is what takes the typing.
    // Running the posted calls before returning lets callers look at what onPick did straight
    // away.
    void pressReturn (FxPickerPopup& popup)
    {
        popup.getSearchBox().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (testenv::runPostedCalls (2));
    }

    std::vector<Entry> manyEntries (int n)
    {
        std::vector<Entry> list;
        for (int i = 0; i < n; ++i)
            list.push_back ({"Effect " + juce::String (i), "/fx/" + juce::String (i) + ".vst3", true});
        return list;
    }

    struct PickerTest : ::testing::Test
    {
        edtest::Scale100 scale;
    };
} // namespace

TEST_F (PickerTest, EffectsFirstThenUnratedAndACaseBlindTrimmedFilter)
{
    // Rated (true) and unrated (false) entries alternate, and neither group is in alphabetical
    // order. The expected list therefore shows two rules at once: rated entries move to the front,
    // and inside each group the given order stays.
    FxPickerPopup popup ({{"Alpha Gain?", "/a", false},
                          {"Reverb", "/r", true},
                          {"MEGAGAIN", "/m", false},
                          {"Test Gain", "/t", true},
                          {"Delay", "/d", true}},
                         true);
    EXPECT_EQ (popup.getWidth(), 272);
    EXPECT_EQ (popup.getHeight(), 348);
    EXPECT_EQ (shownNames (popup),
               (std::vector<juce::String>{"Reverb", "Test Gain", "Delay", "Alpha Gain?", "MEGAGAIN"}));

    // The outer spaces are dropped and the case is ignored. A match may also lie inside a word, as
    // MEGAGAIN shows.
    type (popup, "  GAIN ");
    EXPECT_EQ (shownNames (popup), (std::vector<juce::String>{"Test Gain", "Alpha Gain?", "MEGAGAIN"}));

    std::vector<juce::String> picked;
    // Both popups of this test append to the same vector, so further down picked.back() is the
    // pick of the second one.
    popup.onPick = [&] (const juce::File& f) { picked.push_back (f.getFullPathName()); };
    type (popup, "nothing like it");
    EXPECT_TRUE (shownNames (popup).empty());
    pressReturn (popup);
    EXPECT_TRUE (picked.empty()) << "Return with no match picks nothing";

    // Alpha Gain? was given first and also matches, but Test Gain is rated and so stands in the
    // first row.
    type (popup, "gain");
    pressReturn (popup);
    EXPECT_EQ (picked, (std::vector<juce::String>{"/t"})) << "Return takes the first row shown";

    // Only unrated entries: Return takes the first of them.
    FxPickerPopup unrated ({{"Zeta?", "/z", false}, {"Eta?", "/e", false}}, false);
    unrated.onPick = [&] (const juce::File& f) { picked.push_back (f.getFullPathName()); };
    pressReturn (unrated);
    // Zeta? wins over Eta? because it was given first; the rows are not sorted by name.
    EXPECT_EQ (picked.back(), "/z");
}

TEST_F (PickerTest, ScrollStaysWithinTheRowsAndResetsOnTyping)
{
    FxPickerPopup popup (manyEntries (20), true);
    // List height 348 - 40 - 6 - 40 = 262; twenty rows of 24 reach 480.
    EXPECT_FLOAT_EQ (popup.getListHeight(), 262.0f);
    juce::MouseWheelDetails wheel{};
    // A wheel delta of 1 moves the list 90 px, and a negative one moves it down. Here -10 asks for
    // 900 px and is held at 480 - 262 = 218, where the last row meets the bottom of the list.
    wheel.deltaY = -10.0f;
    const auto e = mouseAt (popup, {100.0f, 100.0f});
    popup.mouseWheelMove (e, wheel);
    EXPECT_EQ (popup.getScroll(), 480 - 262);
    // Half a unit back up is 45 px: 218 - 45 = 173.
    wheel.deltaY = 0.5f;
    popup.mouseWheelMove (e, wheel);
    EXPECT_EQ (popup.getScroll(), 480 - 262 - 45);
    wheel.deltaY = 10.0f;
    popup.mouseWheelMove (e, wheel);
    EXPECT_EQ (popup.getScroll(), 0);

    wheel.deltaY = -1.0f;
    popup.mouseWheelMove (e, wheel);
    // An assertion, since a reset to 0 would prove nothing if the list had not been scrolled
    // before the typing.
    ASSERT_EQ (popup.getScroll(), 90);
    type (popup, "Effect 1");
    EXPECT_EQ (popup.getScroll(), 0) << "new text starts at the top";
    // "Effect 1" is found in Effect 1 and in Effect 10 to Effect 19, which makes 1 + 10 = 11.
    EXPECT_EQ (popup.getFiltered().size(), 11u);

    // Three rows take 72 px of the 262, so the lowest scroll position would come out negative; it
    // has to be held at 0.
    FxPickerPopup few (manyEntries (3), true);
    wheel.deltaY = -5.0f;
    few.mouseWheelMove (mouseAt (few, {100.0f, 100.0f}), wheel);
    EXPECT_EQ (few.getScroll(), 0) << "rows that fit never scroll";
}

TEST_F (PickerTest, ClicksPickRowsOrBrowseAndNothingElse)
{
    FxPickerPopup popup (manyEntries (20), true);
    juce::StringArray picked;
    int browsed = 0;
    popup.onPick = [&] (const juce::File& f) { picked.add (f.getFullPathName()); };
    popup.onBrowse = [&] { ++browsed; };
    paintInto (popup); // the row areas come from the last paint
    const auto& rows = popup.getRowAreas();
    // There is one area for each row, painted or not, so an index into rows is also the row's
    // index. Row 19 would start at 19 * 24 = 456, far below the 262 px of the list.
    ASSERT_EQ (rows.size(), 20u);
    EXPECT_TRUE (rows.back().isEmpty()) << "a row below the list area has no area";

    popup.mouseDown (mouseAt (popup, rows[2].getCentre()));
    EXPECT_EQ (picked, juce::StringArray ("/fx/2.vst3"));
    // The height is that of row 2 but x = 2 lies left of its area. The next click is 2 px under
    // the list, above the footer.
    popup.mouseDown (mouseAt (popup, {2.0f, rows[2].getCentreY()}));
    popup.mouseDown (mouseAt (popup, {100.0f, popup.getListTop() + popup.getListHeight() + 2.0f}));
    EXPECT_EQ (picked.size(), 1) << "beside the rows and under the list nothing is picked";
    EXPECT_EQ (browsed, 0);
    popup.mouseDown (mouseAt (popup, popup.getFooterArea().getCentre()));
    EXPECT_EQ (browsed, 1);
    EXPECT_EQ (picked.size(), 1);
}

TEST_F (PickerTest, EmptyListSaysWhatToDo)
{
    // Text pixels: the grey of the words, lighter than the popup's fill by far.
    const juce::Colour fill (0xFF0D1220u);
    // Counts bright pixels in a band 18 px high that starts `top` px below the top of the list.
    // The tops used, 8 and 26, are 18 apart, so the two text lines are counted separately.
    auto hintPixels = [&] (FxPickerPopup& p, float top)
    {
        const auto image = paintInto (p);
        savePng (image, "picker-empty.png");
        int n = 0;
        const auto area =
            juce::Rectangle<float> (0.0f, p.getListTop() + top, (float)p.getWidth(), 18.0f).toNearestInt();
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += image.getPixelAt (x, y).getBrightness() > fill.getBrightness() + 0.2f ? 1 : 0;
        return n;
    };
    FxPickerPopup noScan ({}, false), scanned ({}, true);
    EXPECT_GT (hintPixels (noScan, 8.0f), 20) << "\"No effects found\"";
    EXPECT_GT (hintPixels (noScan, 26.0f), 20) << "the deep-scan hint";
    EXPECT_GT (hintPixels (scanned, 8.0f), 20);
    EXPECT_EQ (hintPixels (scanned, 26.0f), 0) << "no hint once a deep scan ran";

    // This popup has had no deep scan either, yet shows no hint: the hint belongs to a list
    // without entries, not to a search without matches.
    FxPickerPopup some (manyEntries (2), false);
    type (some, "zzz");
    EXPECT_GT (hintPixels (some, 8.0f), 20) << "\"No matches\"";
    EXPECT_EQ (hintPixels (some, 26.0f), 0);
}

TEST_F (PickerTest, EscapeWithoutModifiersClosesTheBox)
{
    auto owned = std::make_unique<FxPickerPopup> (manyEntries (3), true);
    // Taken before the move below, which leaves `owned` empty. It turns null when the box deletes
    // the popup, and that is how the test sees the closing.
    juce::Component::SafePointer<FxPickerPopup> popup (owned.get());
    juce::CallOutBox::launchAsynchronously (std::move (owned), {200, 200, 20, 20}, nullptr);
    ASSERT_NE (popup.getComponent(), nullptr);

    for (const auto mods :
         {juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::altModifier})
        EXPECT_FALSE (popup->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, mods, 0)));
    // Closing happens through posted calls, so these must run before a popup that is still there
    // means anything.
    ASSERT_TRUE (testenv::runPostedCalls (3));
    EXPECT_NE (popup.getComponent(), nullptr) << "Escape with a modifier keeps it open";

    EXPECT_TRUE (popup->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (testenv::pumpUntil ([&] { return popup == nullptr; }, testenv::waitCeilingMs));
}
