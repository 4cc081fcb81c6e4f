// The Link panel of the other instances in this process, their ghosts and the merge drag: two or
// three processors made in this test process (the registry is process-wide), each with a roll on
// the one roll rig, painted into images and pressed with synthesized mouse events.

#include "pianoroll/RollRig.h"

#include "pianoroll/paint/LinkGhosts.h"
#include "pianoroll/paint/LinkPanel.h"
#include "processor/QuillotoneAudioProcessor.h"

#include "ui/StandardCursors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

using namespace quillotone;

namespace
{
    using Key = InstanceRegistry::Key;

    Key keyOf (QuillotoneAudioProcessor& p) { return p.getLinks().getKey(); }

    // One instance: a processor and, while its editor is open, a roll.
    struct Instance
    {
        // The rig below is built on a bare pointer to this processor. Members are destroyed in
        // reverse order, so the roll is gone before its processor; swapping the two lines would
        // break that.
        std::unique_ptr<QuillotoneAudioProcessor> processor = std::make_unique<QuillotoneAudioProcessor>();
        std::unique_ptr<rollrig::RollRig> rig;

        Instance() { openEditor(); }
        void openEditor() { rig = std::make_unique<rollrig::RollRig> (1000, 700, processor.get()); }
        void closeEditor() { rig.reset(); }
        RollPanels& panels() { return (*rig)->getPanels(); }
        // Refers into the open roll's panels, so a reference kept from here must not be used after
        // closeEditor. The tests that reopen the editor call this again.
        RollPanels::LinkPanelState& link() { return panels().link; }
        Key key() { return keyOf (*processor); }
        // A key the registry doesn't know gives colour 0, transparent black, instead of an
        // exception from the empty optional.
        juce::Colour colour() { return juce::Colour (InstanceRegistry::get().getInstanceColour (key()).value_or (0)); }

        // Painting is also what fills in the panel's rows, bounds and button areas. A test has to
        // paint after a change before it reads any of them.
        juce::Image paint (const char* png = nullptr)
        {
            const auto image = rig->paint();
            if (png != nullptr)
                rig->savePng (image, png);
            return image;
        }
        // The paint brings the hit areas up to date before the press. The caller works out p
        // before this runs, though, so a point taken from a newly opened card or a new row needs a
        // paint of its own first.
        void click (juce::Point<float> p)
        {
            paint();
            rig->press (p);
            rig->release (p);
        }
        // A note in the processor's own notes, the ones other instances see.
        void addSharedNote (int pitch, double start, double length, std::vector<PitchPoint> bend = {})
        {
            NoteData n;
            n.noteNumber = pitch;
            n.startBeat = start;
            n.lengthBeats = length;
            n.pitchPoints = std::move (bend);
            // Any group but 0 will do: the merge test checks that merged notes arrive with group
            // 0, which would prove nothing if they had started there.
            n.stackGroup = 3;
            processor->getLiveSequence().insertNote (n);
        }
        // Points into the row list, which a later paint may refill, so the tests look the row up
        // again for each click instead of keeping the pointer. Null when the instance isn't
        // listed.
        const RollPanels::LinkRowButtons* row (Key id)
        {
            for (const auto& r : link().rows)
                if (r.id == id)
                    return &r;
            return nullptr;
        }
        // The row's place in the list, as the linkpanel area functions take it, or -1 when the
        // instance isn't listed. Callers check for that or have just painted with the instance
        // open.
        int rowIndex (Key id)
        {
            for (size_t i = 0; i < link().rows.size(); ++i)
                if (link().rows[i].id == id)
                    return (int) i;
            return -1;
        }
    };

    juce::Rectangle<float> noteAreaOf (rollrig::RollRig& rig)
    {
        // The array holds x, y, width and height, in the order the rectangle's constructor takes
        // them.
        const auto a = rig.view().getNoteArea();
        return {a[0], a[1], a[2], a[3]};
    }

    // Colour distance in RGB.
    int distance (juce::Colour a, juce::Colour b)
    {
        // The sum of the three channel differences, from 0 to 765, with alpha left out. For
        // example (10, 20, 30) against (13, 18, 31) gives 3 + 2 + 1 = 6.
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
    }

    // Whether the pixel moved from the plain one towards the colour.
    bool tintedTowards (juce::Colour plain, juce::Colour now, juce::Colour colour)
    {
        // Both halves are needed. The first drops changes too small to count as a tint, the second
        // drops changes that lead away from the colour, such as something else drawn over the
        // pixel.
        return distance (now, plain) >= 6 && distance (now, colour) < distance (plain, colour);
    }
} // namespace

TEST (LinkPanel, AloneItIsTheCompactCardAndWithThreeInstancesItListsTheOtherTwo)
{
    Instance one;
    one.panels().linkPanelOpen = true;
    one.paint ("link-alone.png");
    // Kept as a reference on purpose: the later paint lays the panel out again, and the checks
    // after it read the new layout through the same name.
    const auto& link = one.link();
    EXPECT_FLOAT_EQ (link.bounds.getWidth(), 300.0f);
    EXPECT_FLOAT_EQ (link.bounds.getHeight(), 136.0f);
    EXPECT_TRUE (link.rows.empty());
    EXPECT_TRUE (link.selfEye.isEmpty()) << "the own eye shows only while editing another instance";
    EXPECT_FALSE (link.close.isEmpty());

    Instance two, three;
    two.processor->getLiveSequence().addNote (60, 0.0, 1.0);
    one.paint ("link-three.png");
    // Rows begin 80 below the panel's top and are 60 high, so two of them end at 80 + 2 * 60 =
    // 200, with 16 left beneath the last.
    EXPECT_FLOAT_EQ (link.bounds.getHeight(), 216.0f);
    ASSERT_EQ (link.rows.size(), 2u);
    // In the registry's order, which is the order of the keys.
    std::vector<Key> expected {two.key(), three.key()};
    std::sort (expected.begin(), expected.end());
    EXPECT_EQ (link.rows[0].id, expected[0]);
    EXPECT_EQ (link.rows[1].id, expected[1]);
    for (int i = 0; i < 2; ++i)
    {
        // Row 0 begins at 80 and has its EDIT button at 116 from the panel's top; row 1 begins at
        // 140 and has its button at 176.
        const float top = link.bounds.getY() + 80.0f + 60.0f * (float) i;
        EXPECT_FLOAT_EQ (link.rows[(size_t) i].edit.getY(), top + 36.0f);
        EXPECT_FLOAT_EQ (link.rows[(size_t) i].edit.getX(), link.bounds.getX() + 56.0f);
        EXPECT_FLOAT_EQ (link.rows[(size_t) i].synth.getWidth(), 58.0f);
    }
}

TEST (LinkPanel, TheHeaderDragKeepsThePanelInsideTheGridArea)
{
    Instance one, two;
    one.panels().linkPanelOpen = true;
    one.paint();
    const float W = 1000.0f, H = 700.0f;
    // The grid ends 52 before the roll's right edge, at 948. A panel 300 wide can therefore go no
    // further right than x = 648, which the first case expects.
    const float gridRight = W - std::ceil (52.0f * 1.0f);
    const float top = noteAreaOf (*one.rig).getY();

    struct Case
    {
        juce::Point<float> by;
        float x, y, bottom; // expected; negative: not checked
    };
    // Each drag is longer than the roll is wide or high, so the panel is sure to hit the limit on
    // that side wherever it starts. The other coordinates are left unchecked.
    const Case cases[] = {
        {{2000.0f, 0.0f}, std::max (0.0f, gridRight - 300.0f), -1.0f, -1.0f},
        {{-3000.0f, 0.0f}, 0.0f, -1.0f, -1.0f},
        {{0.0f, -2000.0f}, -1.0f, top, -1.0f},
        {{0.0f, 2000.0f}, -1.0f, -1.0f, H},
    };
    for (const auto& c : cases)
    {
        // The offset carries over from one drag to the next, so it is cleared to let each case
        // start from the panel's usual place.
        one.link().offset = {};
        one.paint();
        const auto grab = juce::Point<float> (one.link().bounds.getX() + 100.0f, one.link().bounds.getY() + 20.0f);
        one.rig->press (grab);
        // 19 is what lastTaker holds when the Link panel has taken the press. The tests below use
        // it to tell the panel from what comes before or after it in the chain.
        EXPECT_EQ ((*one.rig)->getMouse().gestures.lastTaker, 19);
        // Two moves, not one: the second has to be measured from the point of the grab, not added
        // to a position that the first has already limited.
        one.rig->dragTo (grab + c.by * 0.5f);
        one.rig->dragTo (grab + c.by);
        one.rig->release (grab + c.by);
        one.paint();
        const auto b = one.link().bounds;
        if (c.x >= 0.0f)
        {
            EXPECT_FLOAT_EQ (b.getX(), c.x);
        }
        if (c.y >= 0.0f)
        {
            EXPECT_FLOAT_EQ (b.getY(), c.y);
        }
        if (c.bottom >= 0.0f)
        {
            EXPECT_FLOAT_EQ (b.getBottom(), c.bottom);
        }
    }
    EXPECT_FALSE ((*one.rig)->getMouse().gestures.later.linkPanelMoving) << "the release ends the move";
}

TEST (LinkPanel, ANewcomerStartsHiddenAndAClickOnItsNameShowsItsGhostsForGood)
{
    Instance one, two;
    two.addSharedNote (64, 2.0, 2.0);
    one.panels().linkPanelOpen = true;
    const auto first = one.paint ("link-newcomer.png");
    // The first paint that meets another instance puts its key into the hidden set. The note added
    // above is thus in the registry's reach but not yet drawn.
    EXPECT_EQ (one.link().hidden.count (two.key()), 1u) << "listed with a closed eye";

    // The grey name: nothing white where the name sits.
    const int index = one.rowIndex (two.key());
    ASSERT_GE (index, 0);
    const auto nameArea = linkpanel::rowLeftArea (one.link().bounds, index);
    // Finds the whitest pixel in a strip over the name, 16 pixels high and 76 wide. A pixel counts
    // by its weakest channel, so a coloured one such as (220, 60, 60) scores 60, while white
    // scores 255.
    auto brightest = [&] (const juce::Image& image)
    {
        int best = 0;
        for (int y = (int) nameArea.getY() + 6; y < (int) nameArea.getY() + 22; ++y)
            for (int x = (int) nameArea.getX() + 44; x < (int) nameArea.getX() + 120; ++x)
            {
                const auto c = image.getPixelAt (x, y); // white text lifts all three channels
                best = std::max (best, (int) juce::jmin (c.getRed(), c.getGreen(), c.getBlue()));
            }
        return best;
    };
    // Grey has to stay below 140 here and white has to pass 200 later. The gap keeps softened
    // letter edges from deciding the outcome.
    EXPECT_LT (brightest (first), 140);

    // Where the other instance's note lies on this roll, away from the panel.
    one.panels().linkPanelOpen = false;
    // Beat 3 is the middle of the note, which runs from beat 2 to beat 4, so the sample stays
    // clear of its ends.
    const auto ghostAt = one.rig->at (3.0, 64.0);
    ASSERT_TRUE (noteAreaOf (*one.rig).contains (ghostAt));
    // Taken while the ghost is still hidden. The later samples of the same pixel are compared with
    // this one.
    const auto plain = rollrig::pixel (one.paint(), ghostAt.x, ghostAt.y);

    one.panels().linkPanelOpen = true;
    one.paint();
    one.click (nameArea.getCentre());
    EXPECT_EQ (one.link().hidden.count (two.key()), 0u);
    EXPECT_TRUE (one.panels().linkPanelOpen) << "a press on the row keeps the panel";
    EXPECT_GT (brightest (one.paint ("link-shown.png")), 200) << "the name turns white";

    one.panels().linkPanelOpen = false;
    auto shown = one.paint ("link-ghost.png");
    EXPECT_TRUE (tintedTowards (plain, rollrig::pixel (shown, ghostAt.x, ghostAt.y), two.colour()));

    // Closing and reopening the editor keeps the choice.
    one.closeEditor();
    one.openEditor();
    shown = one.paint();
    EXPECT_EQ (one.link().hidden.count (two.key()), 0u);
    EXPECT_TRUE (tintedTowards (plain, rollrig::pixel (shown, ghostAt.x, ghostAt.y), two.colour()));
}

TEST (LinkPanel, AnInstanceReplacedByAnotherLeavesTheNewcomerVisibleUntilTheCountChanges)
{
    Instance one;
    // On the heap, so that it can be closed in the middle of the test while the other instances
    // live on.
    auto two = std::make_unique<Instance>();
    one.panels().linkPanelOpen = true;
    one.paint();
    EXPECT_EQ (one.link().knownOtherCount, 1);

    // One opens and another closes between two paints: the count of other instances is 1 again.
    Instance three;
    // Both are still open at this point, so the keys must differ. With equal keys the check below
    // would be about the old instance, not a newcomer.
    ASSERT_NE (three.key(), two->key());
    two.reset();
    three.addSharedNote (62, 1.0, 1.0);
    // Newcomers are hidden when the count of other instances differs from knownOtherCount. Here it
    // is 1 before and 1 now, so the paint leaves three visible although it was never met.
    one.paint ("link-replaced.png");
    EXPECT_EQ (one.link().hidden.count (three.key()), 0u);
    ASSERT_NE (one.row (three.key()), nullptr);

    // A further instance changes the count: both the unmet ones become hidden.
    Instance four;
    // Now there are two others against a known count of 1, so this paint goes through the
    // instances it hasn't met. That catches three as well, which slipped by earlier.
    one.paint();
    EXPECT_EQ (one.link().hidden.count (four.key()), 1u);
    EXPECT_EQ (one.link().hidden.count (three.key()), 1u);
}

TEST (LinkPanel, EditStartsAndStopsAndARefusalShowsItsLineForFortyTicks)
{
    Instance one, two;
    one.panels().linkPanelOpen = true;
    one.paint();
    ASSERT_NE (one.row (two.key()), nullptr);

    one.click (one.row (two.key())->edit.getCentre());
    EXPECT_EQ (one.processor->getLinks().getNotesSource().value_or (0), two.key());
    one.paint ("link-editing.png");
    EXPECT_FALSE (one.link().selfEye.isEmpty()) << "the Original eye appears while editing";
    // The row's position comes from the paint just above, made while editing. The same button both
    // starts and ends the link, depending on whether this instance is already the source.
    one.click (one.row (two.key())->edit.getCentre());
    EXPECT_FALSE (one.processor->getLinks().getNotesSource().has_value()) << "a second EDIT switches back";

    // Two edits one: one's EDIT on two is refused.
    ASSERT_TRUE (two.processor->getLinks().linkNotesTo (one.key()));
    // Painted after two has linked itself, so that the link can't account for a difference between
    // this image and the one with the warning.
    const auto before = one.paint();
    one.click (one.row (two.key())->edit.getCentre());
    EXPECT_FALSE (one.processor->getLinks().getNotesSource().has_value());
    const auto name = InstanceRegistry::get().getInstanceName (two.key());
    EXPECT_EQ (one.link().warningText, name + " is already editing your notes");
    const auto warned = one.paint ("link-refused.png");
    // The middle of the 300 wide panel, 17 below its lower edge, where the refusal's line is drawn
    // outside the panel's bounds.
    const auto lineAt = juce::Point<float> (one.link().bounds.getX() + 150.0f, one.link().bounds.getBottom() + 17.0f);
    EXPECT_GE (distance (rollrig::pixel (warned, lineAt.x, lineAt.y), rollrig::pixel (before, lineAt.x, lineAt.y)), 12)
        << "the line under the panel";

    int ticks = 0;
    // The cap of 100 turns a fade that never ends into a failed check instead of a hanging test.
    while (one.link().warningFade > 0.0f && ticks < 100)
    {
        one.rig->tick();
        ++ticks;
    }
    // One tick of slack either way around forty, since the fade is a float that is counted down in
    // steps and may reach zero a step early or late.
    EXPECT_GE (ticks, 39);
    EXPECT_LE (ticks, 41);
    EXPECT_TRUE (one.link().warningText.isEmpty());
    // Ends the link while both instances still exist, so that neither is closed in the middle of
    // reading the other's notes.
    two.processor->getLinks().unlinkNotesRestoringOwn();
}

TEST (LinkPanel, TheHoverShowsHandsAndTheEditTip)
{
    Instance one, two;
    one.panels().linkPanelOpen = true;
    one.paint();
    // Calls the roll's handler directly, with no button held. The cursor and the tip are worked
    // out by this call, so they stay as they are until the next move.
    auto move = [&] (juce::Point<float> p) { (*one.rig)->mouseMove (one.rig->mouseAt (p)); };
    // A point copied out of the row, so it stays usable after paints that refill the list. It
    // still hits the button once editing has begun.
    const auto edit = one.row (two.key())->edit.getCentre();
    move (edit);
    EXPECT_EQ ((*one.rig)->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_EQ (one.panels().headerTip.title, "Edit this instance");
    EXPECT_EQ (one.panels().headerTip.hint, "TIP: Click again to switch back.");
    // The roll's timer shows the card once its delay is over.
    EXPECT_TRUE ((*one.rig)->getState().hoverHintPending);
    EXPECT_EQ ((*one.rig)->getState().hoverHintShowAt, one.panels().headerTip.showAtMs);
    // The thumbnail is where a merge drag starts, so it has its own cursor. Leaving the button
    // also has to empty the tip, or the roll's timer would still find a title to show.
    move (linkpanel::rowThumbnailArea (one.link().bounds, one.rowIndex (two.key())).getCentre());
    EXPECT_EQ ((*one.rig)->getMouseCursor(), standardCursor (juce::MouseCursor::DraggingHandCursor))
        << "answered by " << (*one.rig)->getMouse().hovering.answeredName;
    EXPECT_TRUE (one.panels().headerTip.title.isEmpty()) << "the tip goes with the pointer";

    one.click (edit);
    one.paint();
    // The pointer hasn't left the button, but the tip's words are chosen on a move. Another move
    // is needed for them to follow the new state.
    move (edit);
    EXPECT_EQ (one.panels().headerTip.title, "Editing this instance");
    one.processor->getLinks().unlinkNotesRestoringOwn();
}

TEST (LinkPanel, SynthOpensTheSwapCardAndItsConfirmBorrowsTheOtherSynth)
{
    Instance one, two;
    one.panels().linkPanelOpen = true;
    one.paint();
    // The SYNTH button changes nothing by itself: it opens the card and notes the target. The
    // synth is borrowed when the card is confirmed.
    one.click (one.row (two.key())->synth.getCentre());
    // Stays valid to the end of the test because the editor is never closed in between.
    auto& p = one.panels();
    EXPECT_TRUE (p.synthSwapOpen);
    EXPECT_EQ (p.synthSwapTarget, two.key());
    EXPECT_FALSE (p.synthSwapRestore);
    EXPECT_EQ (p.synthSwapOwner, InstanceRegistry::get().getInstanceName (two.key()));
    one.paint ("link-swap.png");

    // A press in the card's body keeps it; cancel closes it without a change.
    one.click ({p.synthSwapCard.getX() + 10.0f, p.synthSwapCard.getY() + 60.0f});
    EXPECT_TRUE (p.synthSwapOpen);
    one.click (p.synthSwapCancel.getCentre());
    EXPECT_FALSE (p.synthSwapOpen);
    EXPECT_FALSE (one.processor->getLinks().getSynthSource().has_value());

    one.click (one.row (two.key())->synth.getCentre());
    // Needed although click paints too: the confirm button's centre is worked out before click
    // runs, and the card has just been opened again.
    one.paint();
    one.click (p.synthSwapConfirm.getCentre());
    EXPECT_FALSE (p.synthSwapOpen);
    EXPECT_EQ (one.processor->getLinks().getSynthSource().value_or (0), two.key());

    one.click (one.row (two.key())->synth.getCentre());
    // The same button on the instance whose synth is already borrowed opens the card the other way
    // round, and its confirm then gives the synth back.
    EXPECT_TRUE (p.synthSwapRestore);
    one.paint ("link-swap-restore.png");
    one.click (p.synthSwapConfirm.getCentre());
    EXPECT_FALSE (one.processor->getLinks().getSynthSource().has_value()) << "confirmed again: the own synth";
}

TEST (LinkPanel, RenameTrimsCutsAndIgnoresASecondRequest)
{
    Instance one, two;
    one.panels().linkPanelOpen = true;
    one.paint();
    const auto card = one.link().selfCard.getCentre();
    one.rig->doubleClick (card);
    // The roll owns the field and drops it when the rename ends, so this pointer is good until
    // endLinkRename and has to be fetched again for each rename.
    auto* field = (*one.rig)->getLinkRenameEditor();
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (field->getName(), "linkRename");
    EXPECT_EQ (field->getText(), InstanceRegistry::get().getInstanceName (one.key()));
    EXPECT_EQ (field->getHighlightedRegion().getLength(), field->getText().length()) << "all selected";
    one.paint ("link-rename.png");

    // A second double click while the field is open changes nothing.
    field->setText ("Keys", false);
    one.rig->doubleClick (card);
    // The same pointer shows that the field wasn't replaced, and the text below shows that it
    // wasn't filled with the old name again.
    EXPECT_EQ ((*one.rig)->getLinkRenameEditor(), field);
    EXPECT_EQ (field->getText(), "Keys");

    field->setText ("   ", false);
    (*one.rig)->endLinkRename (true);
    EXPECT_EQ ((*one.rig)->getLinkRenameEditor(), nullptr);
    // A name of nothing but blanks ends up as "Quillotone". The registry and the processor each
    // hold the name, so both are checked.
    EXPECT_EQ (InstanceRegistry::get().getInstanceName (one.key()), "Quillotone");
    EXPECT_EQ (one.processor->getInstanceName(), "Quillotone");

    (*one.rig)->beginLinkRename();
    field = (*one.rig)->getLinkRenameEditor();
    ASSERT_NE (field, nullptr);
    const juce::String forty = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
    ASSERT_EQ (forty.length(), 40);
    // Inserted at the caret like typed text, so it replaces the selected name instead of following
    // it. The field itself cuts the 40 characters to 32, ending in "012345", before the rename is
    // confirmed.
    field->insertTextAtCaret (forty);
    EXPECT_EQ (field->getText(), forty.substring (0, 32));
    (*one.rig)->endLinkRename (true);
    EXPECT_EQ (InstanceRegistry::get().getInstanceName (one.key()), forty.substring (0, 32));

    // Escape keeps the name.
    (*one.rig)->beginLinkRename();
    (*one.rig)->getLinkRenameEditor()->setText ("Other", false);
    (*one.rig)->endLinkRename (false);
    EXPECT_EQ (one.processor->getInstanceName(), forty.substring (0, 32));
}

TEST (LinkGhosts, OnlyOpenEyesShowAndTheOriginalGhostsFollowTheirOwnEye)
{
    Instance one, two, three;
    two.addSharedNote (64, 1.0, 2.0);
    three.addSharedNote (67, 3.5, 1.5);
    one.addSharedNote (62, 5.5, 1.0); // this instance's own, saved when it edits another
    one.paint();
    // Each point is the middle of its note: 1 to 3, 3.5 to 5 and 5.5 to 6.5. The notes share
    // neither time nor pitch, so each pixel answers for one instance alone.
    const auto twoAt = one.rig->at (2.0, 64.0), threeAt = one.rig->at (4.25, 67.0), ownAt = one.rig->at (6.0, 62.0);
    for (auto p : {twoAt, threeAt, ownAt})
        ASSERT_TRUE (noteAreaOf (*one.rig).contains (p)) << p.toString();
    // The paint before this one met both newcomers and hid them, so this image has no ghosts and
    // serves as the reference for the whole test.
    const auto plain = one.paint();

    // Two's eye opened, three's left closed.
    linkpanel::toggleHidden (one.link(), one.processor.get(), two.key());
    const auto ghosts = one.paint ("ghosts-two-of-three.png");
    EXPECT_TRUE (tintedTowards (rollrig::pixel (plain, twoAt.x, twoAt.y), rollrig::pixel (ghosts, twoAt.x, twoAt.y), two.colour()));
    EXPECT_EQ (rollrig::pixel (ghosts, threeAt.x, threeAt.y), rollrig::pixel (plain, threeAt.x, threeAt.y));
    // While an instance edits its own notes, those in its processor aren't drawn as ghosts. They
    // turn up once it edits another's.
    EXPECT_EQ (rollrig::pixel (ghosts, ownAt.x, ownAt.y), rollrig::pixel (plain, ownAt.x, ownAt.y));

    // Editing three: this instance's saved notes come back as "Original" in a greyer own colour.
    ASSERT_TRUE (one.processor->getLinks().linkNotesTo (three.key()));
    const auto collected = linkghosts::collectGhosts (one.link(), one.processor.get());
    int originals = 0;
    for (const auto& g : collected)
        if (g.name == "Original")
        {
            originals += (int) g.notes->size();
            // The Original group carries key 0 and not this instance's key, although its eye is
            // kept in the hidden set under that key, as the click further down shows.
            EXPECT_EQ (g.key, 0u);
            // Same hue with the saturation lowered to 0.3. The tolerance covers the rounding to 8
            // bits a channel.
            EXPECT_NEAR (juce::Colour (g.colour).getSaturation(), 0.3f, 0.01f);
            EXPECT_NEAR (juce::Colour (g.colour).getHue(), one.colour().getHue(), 0.01f);
        }
        else
            EXPECT_EQ (g.key, two.key()) << "three's eye is closed";
    EXPECT_EQ (originals, 1);
    const auto withOriginal = one.paint ("ghosts-original.png");
    // Compared by distance alone: the ghost is greyer than the instance's colour, so a tint
    // towards that colour isn't what to look for.
    EXPECT_GE (distance (rollrig::pixel (withOriginal, ownAt.x, ownAt.y), rollrig::pixel (plain, ownAt.x, ownAt.y)), 6);

    // Its eye on the YOU card closes them.
    one.panels().linkPanelOpen = true;
    // The eye gets an area when the panel is painted open during editing, so this paint has to
    // come before its centre is read.
    one.paint();
    ASSERT_FALSE (one.link().selfEye.isEmpty());
    one.click (one.link().selfEye.getCentre());
    EXPECT_EQ (one.link().hidden.count (one.key()), 1u);
    one.panels().linkPanelOpen = false;
    const auto without = one.paint();
    EXPECT_EQ (rollrig::pixel (without, ownAt.x, ownAt.y), rollrig::pixel (plain, ownAt.x, ownAt.y));
    one.processor->getLinks().unlinkNotesRestoringOwn();
}

TEST (LinkGhosts, ABentGhostStartsItsPathAtItsFirstPoint)
{
    Instance one, two;
    // The note runs from beat 2 to beat 6 and its first point lies halfway, at beat 4. Both points
    // have a pitch offset of 0, so the path stays on the row of pitch 64.
    two.addSharedNote (64, 2.0, 4.0, {PitchPoint {0.5, 0.0}, PitchPoint {1.0, 0.0}});
    one.paint();
    const auto plain = one.paint();
    linkpanel::toggleHidden (one.link(), one.processor.get(), two.key());
    const auto ghost = one.paint ("ghost-bent.png");
    // Beat 3 lies before the first point and beat 5 after it. A ghost drawn as a plain bar would
    // cover both.
    const auto early = one.rig->at (2.0 + 4.0 * 0.25, 64.0), late = one.rig->at (2.0 + 4.0 * 0.75, 64.0);
    EXPECT_EQ (rollrig::pixel (ghost, early.x, early.y), rollrig::pixel (plain, early.x, early.y)) << "nothing before the first point";
    EXPECT_TRUE (tintedTowards (rollrig::pixel (plain, late.x, late.y), rollrig::pixel (ghost, late.x, late.y), two.colour()));
}

TEST (LinkMerge, AThumbnailDraggedIntoTheNotesMergesTenNotesAsOneUndoStep)
{
    Instance one, two;
    for (int i = 0; i < 10; ++i)
        two.addSharedNote (60 + i, (double) i, 0.5);
    // Notes of this roll's own, so that the merged ones' ids cannot coincide with the other's.
    for (int i = 0; i < 15; ++i)
        one.rig->addNote (40, 20.0 + i, 0.5);
    (*one.rig)->resyncFromSequence();
    const auto otherNotes = two.processor->getLiveSequence().getNotes();

    struct Case
    {
        const char* where;
        // A function and not a fixed point, because the place depends on the note area of the rig
        // at the time of the drop.
        juce::Point<float> (*at) (rollrig::RollRig&);
        int inserted;
    };
    // The first two places lie 10 pixels outside the note area, to its left and above it, and must
    // insert nothing. The last is its centre and takes all ten.
    const Case cases[] = {
        {"keys", [] (rollrig::RollRig& r) { return juce::Point<float> (noteAreaOf (r).getX() - 10.0f, noteAreaOf (r).getCentreY()); }, 0},
        {"ruler", [] (rollrig::RollRig& r) { return juce::Point<float> (noteAreaOf (r).getCentreX(), noteAreaOf (r).getY() - 10.0f); }, 0},
        {"notes", [] (rollrig::RollRig& r) { return noteAreaOf (r).getCentre(); }, 10},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.where);
        auto& seq = one.rig->sequence;
        const int before = seq.getNoteCount();
        const auto depth = seq.getUndoDepth();
        // The press of the case before closed the panel, so it is opened again, and painted to get
        // its rows back.
        one.panels().linkPanelOpen = true;
        one.paint();
        const int index = one.rowIndex (two.key());
        ASSERT_GE (index, 0);
        const auto thumb = linkpanel::rowThumbnailArea (one.link().bounds, index).getCentre();
        one.rig->press (thumb);
        EXPECT_FALSE (one.panels().linkPanelOpen) << "the panel closes for the drag";
        // The notes are picked up at the press, before the pointer has moved at all.
        EXPECT_EQ ((*one.rig)->getMouse().gestures.linkCarriedNotes.size(), 10u);
        const auto to = c.at (*one.rig);
        one.rig->dragTo ((thumb + to) * 0.5f);
        one.rig->dragTo (to);
        EXPECT_EQ (one.link().dragPosition, to);
        if (c.inserted > 0)
        {
            const auto card = one.paint ("merge-card.png");
            auto& later = (*one.rig)->getMouse().gestures.later;
            // The flag goes back on before the release, which would otherwise find no drag to
            // finish.
            later.linkDragActive = false; // the same frame without the card
            const auto bare = one.paint();
            later.linkDragActive = true;
            const auto box = linkghosts::dragCardBounds (to);
            // Two pixels inside the card's left edge at half its height. The card's dark fill
            // should pull this pixel towards it, compared with the frame without the card.
            const juce::Point<float> edge (box.getX() + 2.0f, box.getCentreY());
            EXPECT_TRUE (tintedTowards (rollrig::pixel (bare, edge.x, edge.y), rollrig::pixel (card, edge.x, edge.y), juce::Colour (0xFF0F172A)))
                << "the card follows the pointer";
        }
        one.rig->release (to);
        // The release lets go of the carried notes wherever the drop lands, so a refused drop
        // can't leave them for the next drag.
        EXPECT_TRUE ((*one.rig)->getMouse().gestures.linkCarriedNotes.empty());
        EXPECT_FALSE ((*one.rig)->getMouse().gestures.later.linkDragActive);
        ASSERT_EQ (seq.getNoteCount(), before + c.inserted);
        if (c.inserted == 0)
        {
            // A refused drop must not leave an empty step in the undo history either.
            EXPECT_EQ (seq.getUndoDepth(), depth);
            continue;
        }
        EXPECT_EQ (seq.getUndoDepth(), depth + 1);
        std::set<int> ids;
        for (const auto& n : seq.getNotes())
            ids.insert (n.id);
        // A set keeps one of each id, so its size equals the note count just when no id occurs
        // twice.
        EXPECT_EQ ((int) ids.size(), seq.getNoteCount()) << "every id distinct";
        int matched = 0;
        for (const auto& theirs : otherNotes)
            for (const auto& mine : seq.getNotes())
                if (mine.noteNumber == theirs.noteNumber && mine.startBeat == theirs.startBeat && mine.lengthBeats == theirs.lengthBeats)
                {
                    ++matched;
                    EXPECT_EQ (mine.stackGroup, 0);
                    EXPECT_NE (mine.id, theirs.id);
                }
        EXPECT_EQ (matched, 10);
        seq.undo();
        EXPECT_EQ (seq.getNoteCount(), before) << "one undo takes them all out";
    }
}

TEST (LinkPanel, TheStandaloneDrawsNothingAndItsPressesReachTheRoll)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    auto standalone = std::make_unique<QuillotoneAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    // Made after the type was put back, so this one is a plug-in. It also gives the standalone
    // another instance it could list, which makes the empty rows below mean something.
    Instance other;
    rollrig::RollRig rig (1000, 700, standalone.get());
    ASSERT_FALSE (rig->isPluginInstance());
    rig->getPanels().linkPanelOpen = true;
    // A made-up rectangle for the paint to clear. Starting from empty bounds, the check after it
    // would pass even if the paint did nothing.
    rig->getPanels().link.bounds = {600, 100, 300, 200};
    rig.paint();
    EXPECT_TRUE (rig->getPanels().link.bounds.isEmpty());
    EXPECT_TRUE (rig->getPanels().link.rows.empty());
    EXPECT_TRUE (rig->getPanels().link.close.isEmpty());

    // Where a plug-in's panel lies, the standalone's press goes on to the roll.
    const auto where = linkpanel::placePanel (rig.view(), 1.0f, {}, 1).getCentre();
    rig.press (where);
    EXPECT_NE (rig->getMouse().gestures.lastTaker, 19);
    rig.release (where);

    other.panels().linkPanelOpen = true;
    other.paint();
    other.rig->press (where);
    EXPECT_EQ ((*other.rig)->getMouse().gestures.lastTaker, 19) << "the plug-in's panel takes it";
    other.rig->release (where);
}

// A press beside the open panel goes on down the chain, the panel staying open; on its way it is
// classified: on a note that is neither the current nor a selected one, and the current note's
// length is taken.
TEST (LinkPanel, APressBesideTheOpenPanelGoesOnAndIsClassifiedOnItsWay)
{
    Instance one, two;
    // Longer than the other two, so that a taken length of 1.5 can come from this note alone.
    const int current = one.rig->addNote (60, 0.0, 1.5);
    const int other = one.rig->addNote (64, 2.0, 1.0);
    const int selected = one.rig->addNote (67, 4.0, 1.0);
    one.panels().linkPanelOpen = true;
    one.paint();
    struct Case
    {
        int id;
        double beat, pitch;
        bool otherUnselected;
    };
    // The beats fall inside their notes: 2.5 in 2 to 3, 0.5 in 0 to 1.5 and 4.5 in 4 to 5. The
    // last place is empty, and there too the current note's length is expected.
    for (const auto& c : {Case {other, 2.5, 64.0, true}, Case {current, 0.5, 60.0, false}, Case {selected, 4.5, 67.0, false},
                          Case {-1, 6.5, 62.0, false}})
    {
        // Set up again for each case, since a press on the roll may change the selection it finds.
        auto& selection = (*one.rig)->getState().selection;
        selection.primaryNoteId = current;
        selection.noteIds = {selected};
        auto& g = (*one.rig)->getMouse().gestures;
        // Starts as the opposite of what is expected, and the length below starts at 0, so the
        // press has to write both for the checks to pass.
        g.pressOnOtherUnselectedNote = !c.otherUnselected;
        g.currentNoteLengthBeats = 0.0;
        const auto at = one.rig->at (c.beat, c.pitch);
        ASSERT_FALSE (one.link().bounds.contains (at));
        one.paint();
        one.rig->press (at);
        EXPECT_GT (g.lastTaker, 20) << c.beat << ": taken below the panel";
        EXPECT_EQ (g.pressOnOtherUnselectedNote, c.otherUnselected) << c.beat;
        EXPECT_DOUBLE_EQ (g.currentNoteLengthBeats, 1.5) << c.beat;
        one.rig->release (at);
        EXPECT_TRUE (one.panels().linkPanelOpen);
    }
}

// The instances whose ghosts show are handed to the registry once per change: the ticks without a
// change hand nothing, a closed eye and a newcomer do.
TEST (LinkPanel, TheWatchedInstancesAreHandedOverOncePerChange)
{
    Instance one, two;
    one.panels().linkPanelOpen = true;
    one.paint();
    // Returns a copy of the state as it is at the call, so it is called again for each check.
    const auto view = [&] { return InstanceRegistry::get().getLinkViewState (one.key()); };
    // The newcomer starts hidden: nothing watched yet.
    one.rig->tick();
    const auto first = view().watchedPublications;
    // An empty set is handed over as well, so the count is at least 1 by now. Later checks compare
    // with this number, not with a fixed one.
    EXPECT_GE (first, 1u);
    EXPECT_TRUE (view().watched.empty());
    one.rig->tick();
    one.rig->tick();
    EXPECT_EQ (view().watchedPublications, first) << "two ticks without a change";

    one.paint();
    one.click (linkpanel::rowLeftArea (one.link().bounds, one.rowIndex (two.key())).getCentre());
    // Read straight after the click, with no tick between: opening an eye hands the set over at
    // once.
    EXPECT_EQ (view().watched, std::set<Key> {two.key()}) << "its eye opened";
    const auto afterEye = view().watchedPublications;
    // Exactly one more, although the click painted, pressed and released.
    EXPECT_EQ (afterEye, first + 1);
    one.rig->tick();
    one.rig->tick();
    EXPECT_EQ (view().watchedPublications, afterEye);

    {
        Instance three; // met hidden: the watched set stays, nothing new is handed over
        one.rig->tick();
        EXPECT_EQ (view().watched, std::set<Key> {two.key()});
        EXPECT_EQ (view().watchedPublications, afterEye);
        // Gives three its row. Without it rowIndex would return -1 and the click would miss.
        one.paint();
        one.click (linkpanel::rowLeftArea (one.link().bounds, one.rowIndex (three.key())).getCentre());
        EXPECT_EQ (view().watched, (std::set<Key> {two.key(), three.key()}));
    }
    // Read after three has closed, so that whatever its closing added is already counted. The tick
    // that follows must then add exactly one.
    const auto beforeClose = view().watchedPublications;
    one.rig->tick();
    EXPECT_EQ (view().watched, std::set<Key> {two.key()}) << "a closed instance leaves the set";
    EXPECT_EQ (view().watchedPublications, beforeClose + 1) << "the roll hands over its smaller set";
}
