// The synth area's mapping strip without a processor: its two faces painted into images, where its
// controls lie at a given width, the guide button's tier colours and the Space lock's setting.
#include "mixer/SynthControlPanels.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"
#include "ui/StyleFonts.h"

#include "editor/Scale100.h"
#include "support/ComponentPictures.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

namespace
{
    // The columns (from the left) where any pixel below the top line differs from the fill.
    juce::Range<int> inkedColumns (const juce::Image& image, juce::Colour fill)
    {
        // Minus one marks that no inked column has been found yet. The scan goes left to right, so
        // the first hit fixes the start and each later hit moves the end.
        int first = -1, last = -1;
        for (int x = 0; x < image.getWidth(); ++x)
            for (int y = 1; y < image.getHeight(); ++y)
                if (image.getPixelAt (x, y) != fill)
                {
                    if (first < 0)
                        first = x;
                    last = x;
                    // One differing pixel is enough to count a column, so the rest of it is
                    // skipped.
                    break;
                }
        // The end is exclusive: ink in columns 10 to 19 gives the range 10 to 20, length 10. A
        // picture of plain fill gives an empty range at 0.
        return first < 0 ? juce::Range<int>() : juce::Range<int> (first, last + 1);
    }

    const char* hint = "Click a synth to load it   -   the ? opens that synth's guide";
} // namespace

TEST (MappingStrip, WithoutASynthItIsTheBrowsersTitleWithTheHintWhereItFits)
{
    edtest::Scale100 scale;
    ParamMappingStrip strip;
    strip.setTarget ({}, {}, 0);
    for (auto* c : strip.getChildren())
        EXPECT_FALSE (c->isVisible()) << c->getName() << ": an empty name hides every control";
    EXPECT_TRUE (strip.getTargetName().isEmpty());

    // Title and hint as one centred line where both fit, the title alone where they do not.
    const float titleW = sairaSemiBoldFont (13.0f).getStringWidthFloat ("// ") + sairaSemiBoldFont (13.0f).getStringWidthFloat ("SYNTH BROWSER");
    // The 18 is the gap between title and hint. The widths are measured with the fonts named here,
    // so a change of font, gap or hint text in the strip has to be repeated here.
    const float lineW = titleW + 18.0f + juraMediumFont (11.0f).getStringWidthFloat (hint);
    const auto fill = juce::Colour (PianoColors::panelDeep());
    struct Case
    {
        int width;
        bool hinted;
        const char* png;
    };
    for (const Case& c : {Case {(int) std::ceil (lineW + 40.0f) + 2, true, "browser-face-hint.png"},
                          Case {(int) std::floor (lineW + 40.0f) - 2, false, "browser-face-narrow.png"},
                          Case {300, false, "browser-face-300.png"}})
    {
        strip.setSize (c.width, 32);
        const auto image = testenv::paintInto (strip);
        testenv::savePng (image, c.png);
        // The top row is the fill under white at alpha 0x1A, about a tenth: a channel at 20 comes
        // out near 44. The scan for ink starts at row 1 because this line spans the strip and
        // would count as ink in every column.
        const auto line = image.getPixelAt (c.width / 2, 0), expectedLine = fill.overlaidWith (juce::Colour (0x1AFFFFFFu));
        EXPECT_NEAR (line.getRed(), expectedLine.getRed(), 2) << c.width << ": the top line";
        EXPECT_NEAR (line.getGreen(), expectedLine.getGreen(), 2) << c.width;
        EXPECT_NE (line, fill) << c.width;
        const auto ink = inkedColumns (image, fill);
        const float expected = c.hinted ? lineW : titleW;
        // Glyphs do not fill their advance widths exactly, hence the 6 px of play. It stays below
        // the 18 px gap plus the hint, so the two faces cannot be taken for each other.
        EXPECT_NEAR ((float) ink.getLength(), expected, 6.0f) << c.width;
        EXPECT_NEAR ((float) (ink.getStart() + ink.getEnd()) / 2.0f, (float) c.width / 2.0f, 3.0f) << c.width << ": centred";
    }
}

TEST (MappingStrip, WithASynthTheGroupsLieLeftMiddleAndRight)
{
    edtest::Scale100 scale;
    ParamMappingStrip strip;
    strip.setSize (1200, 32);
    strip.setTarget ("Test MPE Sine", "guide", 1);
    EXPECT_EQ (strip.getTargetName(), "Test MPE Sine");
    // The height follows from the strip's 32 px less the 4 px pad above and below.
    const int padX = 6, padY = 4, h = 24;

    // The right group from the edge: New Synth, Detach, Reset Size, Space lock, one gap apart.
    std::vector<juce::Component*> right {&strip.getNewSynthButton(), &strip.getDetachButton(), &strip.getResetSizeButton(),
                                         &strip.getSpaceLockButton()};
    int edge = 1200 - padX;
    for (auto* c : right)
    {
        EXPECT_TRUE (c->isVisible()) << c->getName();
        EXPECT_EQ (c->getRight(), edge);
        EXPECT_EQ (c->getY(), padY);
        EXPECT_EQ (c->getHeight(), h);
        EXPECT_GT (c->getWidth(), 30);
        // The next control must end one gap left of this one: a button from 1104 to 1194 puts the
        // next right edge at 1100.
        edge = c->getX() - padY;
    }
    EXPECT_EQ (strip.getSpaceLockButton().getButtonText(), AppSettings::instance().synthSpaceLock ? "Space: Roll" : "Space: Synth");

    // The left group after the name; the learn row centred, help, list, clear and Learn in turn.
    const int nameW = (int) (juraSemiBoldFont (15.0f).getStringWidthFloat ("Test MPE Sine") + 10.0f);
    EXPECT_EQ (strip.getGuideButton().getBounds(), juce::Rectangle<int> (padX + nameW + padY, padY, 24, h));
    EXPECT_EQ (strip.getCheckMpeButton().getX(), padX + nameW + 2 * padY + 24);
    auto& help = strip.getHelpButton();
    auto& list = strip.getSlotList();
    auto& clear = strip.getClearButton();
    auto& learn = strip.getLearnButton();
    EXPECT_EQ (list.getX(), help.getRight() + padY);
    EXPECT_EQ (clear.getX(), list.getRight() + padY);
    EXPECT_EQ (learn.getX(), clear.getRight() + padY);
    // A quarter of 1200 would be 300, so it is the cap that applies here.
    EXPECT_EQ (list.getWidth(), 180) << "a quarter of the width, at most 180";
    EXPECT_NEAR ((help.getX() + learn.getRight()) / 2.0, 600.0, 1.0);
    EXPECT_LT (strip.getCheckMpeButton().getRight(), help.getX());
    EXPECT_LT (learn.getRight(), strip.getSpaceLockButton().getX());
    for (const char* caption : {"No knob move seen", "Load a synth first", "Move a knob  12s"})
        EXPECT_GE (learn.getWidth(), (int) std::ceil (juraBoldFont (11.0f).getStringWidthFloat (caption)) + 22) << caption;
    testenv::savePng (testenv::paintInto (strip), "named-face.png");
    strip.setSize (900, 32);
    testenv::savePng (testenv::paintInto (strip), "named-face-900.png");
    // Back to the full width, since the checks that follow measure from 1200.
    strip.setSize (1200, 32);

    // Detached: only New Synth of the right group.
    strip.detached = true;
    // Naming the same synth again makes the strip apply the changed flag.
    strip.setTarget ("Test MPE Sine", "guide", 1);
    EXPECT_TRUE (strip.getNewSynthButton().isVisible());
    EXPECT_EQ (strip.getNewSynthButton().getRight(), 1200 - padX);
    for (auto* c : {right[1], right[2], right[3]})
    {
        EXPECT_FALSE (c->isVisible()) << c->getName();
        EXPECT_TRUE (c->getBounds().isEmpty()) << c->getName();
    }
    strip.detached = false;

    // With the learn row elsewhere the strip leaves those four where their parent put them.
    juce::Component elsewhere;
    // Adding a control to another parent takes it out of the strip, and addChildComponent leaves
    // its visibility as it was.
    for (auto* c : strip.getControls())
        elsewhere.addChildComponent (c);
    strip.learnRowElsewhere = true;
    for (auto* c : strip.getControls())
        c->setBounds (1, 2, 3, 4);
    // Called directly because setSize with an unchanged size would not lay anything out.
    strip.resized();
    for (auto* c : strip.getControls())
        EXPECT_EQ (c->getBounds(), juce::Rectangle<int> (1, 2, 3, 4));
    EXPECT_FALSE (strip.getNewSynthButton().getBounds().isEmpty());

    // An empty name again: everything hidden, the header controls without bounds.
    strip.setTarget ({}, {}, 0);
    for (auto* c : right)
        EXPECT_TRUE (c->getBounds().isEmpty());
    EXPECT_TRUE (strip.getGuideButton().getBounds().isEmpty());
    // Only visibility is checked for Learn: its row still counts as lying elsewhere, so the strip
    // does not touch its bounds.
    EXPECT_FALSE (learn.isVisible());
}

TEST (MappingStrip, TheGuideButtonTakesItsTiersColourAndFallsBackToTheGeneralTips)
{
    edtest::Scale100 scale;
    ParamMappingStrip strip;
    std::vector<int> told;
    std::vector<std::pair<juce::String, juce::String>> guides;
    strip.onTierChanged = [&] (int tier) { told.push_back (tier); };
    strip.onMpeGuide = [&] (const juce::String& title, const juce::String& text) { guides.emplace_back (title, text); };
    // Tiers 0 to 2 have colours of their own; 3 and the out-of-range 7 and -1 share the slate one.
    const std::vector<std::pair<int, juce::uint32>> table {{0, 0xFF4ADE80u}, {1, 0xFFF59E0Bu}, {2, 0xFFEF4444u}, {3, 0xFF64748Bu}, {7, 0xFF64748Bu}, {-1, 0xFF64748Bu}};
    for (const auto& [tier, colour] : table)
    {
        strip.setTarget ("Synth", "", tier);
        auto* look = dynamic_cast<VoiceStyle::ModalBtnLF*> (&strip.getGuideButton().getLookAndFeel());
        ASSERT_NE (look, nullptr);
        EXPECT_EQ (look->accent, colour) << tier;
        EXPECT_EQ (look->primary, tier == 0 || tier == 2) << tier << ": tinted";
        EXPECT_EQ (ParamMappingStrip::tierColour (tier), colour);
    }
    // One report for each setTarget, in order, with out-of-range tiers passed on unclamped.
    EXPECT_EQ (told, (std::vector<int> {0, 1, 2, 3, 7, -1}));

    // The target is still the table's last one, with an empty guide text, which brings up the
    // general tips. Calling onClick directly runs the handler at once, with no message loop.
    strip.getGuideButton().onClick();
    ASSERT_EQ (guides.size(), 1u);
    EXPECT_EQ (guides[0].first, "Synth");
    EXPECT_TRUE (guides[0].second.startsWith ("No specific MPE guide available for this synth.\n\nGeneral tips:\n"));
    EXPECT_TRUE (guides[0].second.endsWith ("- Ensure your DAW passes MPE data to the plugin"));
    strip.setTarget ("Synth", "Its own words", 0);
    strip.getGuideButton().onClick();
    EXPECT_EQ (guides.back().second, "Its own words");
}

TEST (MappingStrip, TheSpaceLockIsTheSettingSavedAtEveryClick)
{
    auto& settings = AppSettings::instance();
    // Set before the strip is built, because a strip takes the lock's state from the setting at
    // construction.
    settings.synthSpaceLock = false;
    ParamMappingStrip strip;
    strip.setTarget ("Synth", "", 0);
    auto& lock = strip.getSpaceLockButton();
    EXPECT_FALSE (lock.getToggleState());
    EXPECT_EQ (lock.getButtonText(), "Space: Synth");
    // Starting from off, each click flips the lock. The odd number of clicks leaves it on, so the
    // new strip below has to read the setting to pass.
    for (const bool on : {true, false, true})
    {
        lock.triggerClick();
        // triggerClick only posts the click, so the message loop has to run before the toggle
        // changes.
        ASSERT_TRUE (testenv::waitFor ([&] { return lock.getToggleState() == on; }, [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (10); }));
        EXPECT_EQ (lock.getButtonText(), on ? "Space: Roll" : "Space: Synth");
        EXPECT_EQ (settings.synthSpaceLock, on);
        // A separate object loaded from storage shows that the click itself saved; the test does
        // not call save until its end.
        AppSettings reread;
        reread.load();
        EXPECT_EQ (reread.synthSpaceLock, on) << "saved at once";
    }
    // A new strip starts from the setting.
    ParamMappingStrip next;
    EXPECT_TRUE (next.getSpaceLockButton().getToggleState());
    EXPECT_EQ (next.getSpaceLockButton().getButtonText(), "Space: Roll");
    EXPECT_FALSE (next.getSpaceLockButton().isVisible()) << "hidden until a synth is named";
    // Off again in memory and in storage, so the lock does not carry over into later tests that
    // share these settings.
    settings.synthSpaceLock = false;
    settings.save();
}
