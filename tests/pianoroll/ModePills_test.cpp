// The mode pills: their texts and looks by state, the rectangles the paint records (none while the
// row is hidden) and the presses the snapping and tuning pills take.
#include "pianoroll/RollRig.h"
#include "pianoroll/paint/ModePills.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

using namespace quillotone;

namespace
{
    std::vector<int> kindsOf (const std::vector<modepills::Item>& items)
    {
        std::vector<int> kinds;
        for (const auto& i : items)
            kinds.push_back (i.kind);
        return kinds;
    }
} // namespace

TEST (ModePills, TextsColoursAndDimmingFollowTheState)
{
    using namespace modepills;
    const juce::Colour accent (0xFF22C55Eu), play (0xFF38BDF8u);
    const auto base = [&] {
        Inputs in;
        in.accent = accent;
        in.play = play;
        in.timeSnapLabel = "1/16";
        return in;
    };
    struct Case
    {
        const char* name;
        std::function<void (Inputs&)> change;
        int kind;
        const char* text;
        bool dimmed;
    };
    const Case cases[] = {
        {"the standard tuning", [] (Inputs&) {}, tuning, "12-TET", false},
        {"31 divisions", [] (Inputs& in) { in.edoDivisions = 31; }, tuning, "31-EDO", false},
        {"time snap on", [] (Inputs&) {}, timeSnap, "Time Snap", false},
        {"Alt held reads off", [] (Inputs& in) { in.altHeld = true; }, timeSnap, "Time Snap OFF", true},
        {"and dims the division", [] (Inputs& in) { in.altHeld = true; }, timeDivision, "1/16", true},
        {"time snap off", [] (Inputs& in) { in.timeSnapOn = false; }, timeSnap, "Time Snap OFF", true},
        {"Ctrl held: pitch snap off", [] (Inputs& in) { in.ctrlHeld = true; }, pitchSnap, "Pitch Snap OFF", true},
        {"Alt leaves pitch snap", [] (Inputs& in) { in.altHeld = true; }, pitchSnap, "Pitch Snap", false},
        {"points hidden", [] (Inputs& in) { in.showPitchPoints = false; }, points, "Points OFF", true},
        {"a long tuning name is cut to 18 characters",
         [] (Inputs& in) { in.tuningLabel = "Werckmeister III Modern"; /* 23 */ }, tuningName,
         "\xe2\x99\xab Werckmeister III M\xe2\x80\xa6", false},
        {"a short one is whole", [] (Inputs& in) { in.tuningLabel = "Just 5-limit"; }, tuningName, "\xe2\x99\xab Just 5-limit", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto in = base();
        c.change (in);
        const auto items = itemsFor (in);
        const auto it = std::find_if (items.begin(), items.end(), [&c] (const Item& i) { return i.kind == c.kind; });
        ASSERT_NE (it, items.end());
        EXPECT_EQ (it->text, juce::String::fromUTF8 (c.text));
        EXPECT_EQ (it->dimmed, c.dimmed);
        const bool amberKind = c.kind == tuningName || c.kind == scaleLock;
        const auto want = c.kind == tuning ? accent : amberKind ? juce::Colour (0xFFFBBF24u) : c.dimmed ? juce::Colour (0xFF64748Bu) : play;
        if (c.kind != timeDivision || !c.dimmed)
            EXPECT_EQ (it->colour, want);
    }

    // The row's order; the tuning name and Scale Lock only when there is one, Scale Lock last.
    auto in = base();
    EXPECT_EQ (kindsOf (itemsFor (in)), (std::vector<int> {tuning, timeSnap, timeDivision, pitchSnap, points}));
    in.tuningLabel = "Pelog";
    in.scaleLockShown = true;
    EXPECT_EQ (kindsOf (itemsFor (in)), (std::vector<int> {tuning, timeSnap, timeDivision, pitchSnap, points, tuningName, scaleLock}));
}

TEST (ModePills, ThePaintRecordsEachPillAndTheSnappingPillsOpenTheSnapMenu)
{
    rollrig::RollRig rig;
    auto& panels = rig->getPanels();
    auto& state = rig->getState();
    state.scaleHighlight = state.scaleLockOn = true;
    const auto image = rig.paint();
    rig.savePng (image, "mode-pills.png");
    const auto& pills = panels.modePills;
    for (int kind : {modepills::tuning, modepills::timeSnap, modepills::timeDivision, modepills::pitchSnap, modepills::points,
                     modepills::scaleLock})
        EXPECT_FALSE (pills[(size_t) kind].isEmpty()) << kind;
    EXPECT_TRUE (pills[(size_t) modepills::tuningName].isEmpty()) << "no custom tuning";
    // One row, left to right, ending inside the roll on its right.
    EXPECT_LT (pills[(size_t) modepills::tuning].getRight(), pills[(size_t) modepills::timeSnap].getRight());
    EXPECT_FLOAT_EQ (pills[(size_t) modepills::tuning].getY(), pills[(size_t) modepills::scaleLock].getY());
    EXPECT_LT (pills[(size_t) modepills::scaleLock].getRight(), (float) rig.view().width);
    // The capsule is dark where the pills sit between their texts.
    const auto dot = pills[(size_t) modepills::timeSnap].getCentre().withX (pills[(size_t) modepills::timeSnap].getRight() + 1.0f);
    EXPECT_LT (image.getPixelAt ((int) dot.x, (int) pills[(size_t) modepills::timeSnap].getY() + 2).getBrightness(), 0.15f);

    // Time Snap: the snapping menu under the pill; an answer switches pitch snapping.
    const auto time = pills[(size_t) modepills::timeSnap];
    rig.press (time.getCentre());
    rig.release (time.getCentre());
    ASSERT_EQ (rig.shownMenus.size(), 1u);
    EXPECT_EQ (rig.shownMenus.back().options.getMinimumWidth(), 180);
    std::map<int, juce::String> labels;
    for (juce::PopupMenu::MenuItemIterator it (rig.shownMenus.back().menu); it.next();)
        labels[it.getItem().itemID] = it.getItem().text;
    EXPECT_EQ (labels[2], state.pitchSnapOn ? "Pitch Snapping  (On)" : "Pitch Snapping  (Off)");
    const bool pitchBefore = state.pitchSnapOn;
    rig.chooseMenuItem (2);
    EXPECT_NE (state.pitchSnapOn, pitchBefore);

    // The tuning pill opens Tuning Snap.
    rig.paint();
    const auto tuningPill = pills[(size_t) modepills::tuning];
    rig.press (tuningPill.getCentre());
    rig.release (tuningPill.getCentre());
    EXPECT_TRUE (panels.tuningPanelOpen);
    panels.tuningPanelOpen = false;

    // Hidden (the Perform tool, the expression panel open): nothing recorded, a press there opens nothing.
    for (const auto& hide : {std::function<void()> ([&] { state.currentTool = 6; }),
                             std::function<void()> ([&] { state.currentTool = 0; state.expressionPanelOpen = true; })})
    {
        hide();
        rig.paint();
        for (const auto& r : pills)
            EXPECT_TRUE (r.isEmpty());
        const auto menus = rig.shownMenus.size();
        rig.press (time.getCentre());
        rig.release (time.getCentre());
        EXPECT_EQ (rig.shownMenus.size(), menus);
    }
}
