/*
 * Builds the Join Settings card as a list of controls made afresh from the settings, with either
 * one row of fixed lengths or a Min and Max pair. Choices are indices into a table of beat
 * lengths, and the Min and Max indices are written together with their beat values, Max never
 * below Min. Switching between fixed and random changes the number of rows, so the card's height
 * is worked out again from the list. Edits go straight into the settings, while Apply and Cancel
 * only call back to the owner.
 */
#include "pianoroll/dialogs/JoinSettingsDialog.h"

#include "settings/ToolCatalog.h"

#include <array>
#include <cmath>

namespace quillotone
{
namespace
{
// Entry i here belongs to entry i of the labels below, so both must change together. The values
// must stay in ascending order, because Min and Max are compared by index. "Inst" is 0.01 beats,
// not zero.
constexpr std::array<double, JoinSettingsDialog::lengthCount> lengths { 0.01, 0.0625, 0.125, 0.25, 0.5, 1.0, 2.0, 4.0 };
constexpr std::array<const char*, JoinSettingsDialog::lengthCount> labels { "Inst", "1/16", "1/8", "1/4", "1/2", "1", "2", "4" };
constexpr int joinToolId = 7;

juce::StringArray chipLabels()
{
    juce::StringArray out;
    for (const auto* l : labels)
        out.add (l);
    return out;
}
} // namespace

// Out of range indices are clamped, so -1 gives 0.01 and 9 gives 4.0; lengthLabel answers "?"
// instead.
double JoinSettingsDialog::lengthAt (int index) noexcept
{
    return lengths[(size_t) juce::jlimit (0, lengthCount - 1, index)];
}

juce::String JoinSettingsDialog::lengthLabel (int index)
{
    return index >= 0 && index < lengthCount ? juce::String (labels[(size_t) index]) : juce::String ("?");
}

// The strict comparison keeps the shorter length on a tie: 0.75 lies 0.25 from both 0.5 and 1, and
// gives index 4, which is 0.5.
int JoinSettingsDialog::nearestLengthIndex (double beats) noexcept
{
    int best = 0;
    for (int i = 1; i < lengthCount; ++i)
        if (std::abs (lengths[(size_t) i] - beats) < std::abs (lengths[(size_t) best] - beats))
            best = i;
    return best;
}

JoinSettingsDialog::JoinSettingsDialog (JoinSettings s, bool enabled)
    : ToolDialog ("Join Settings", baseWidth, baseHeight), settings (s), applyEnabled (enabled)
{
    // Snaps stored beats to the table and lifts Max to Min if needed: 0.3 and 0.1 give indices 3
    // and 2, so both end at 0.25. fitHeight comes last because it builds the controls from these
    // values.
    minIndex = nearestLengthIndex (settings.randomMinBeats);
    maxIndex = std::max (minIndex, nearestLengthIndex (settings.randomMaxBeats));
    settings.randomMinBeats = lengthAt (minIndex);
    settings.randomMaxBeats = lengthAt (maxIndex);
    fitHeight();
}

juce::String JoinSettingsDialog::lengthText() const
{
    if (settings.randomize)
        return lengthLabel (minIndex) + juce::String (juce::CharPointer_UTF8 (" \xe2\x80\x93 ")) + lengthLabel (maxIndex);
    // The limit lies between the first two lengths, so 0.01 reads "Instant" while 0.125 reads
    // "0.125 beats".
    if (settings.transitionBeats < 0.05)
        return "Instant";
    return juce::String (settings.transitionBeats, 3) + " beats";
}

juce::String JoinSettingsDialog::voicesHint() const
{
    return settings.smartVoices ? "Pairs notes by voice and joins each voice on its own (random per voice)"
                                : "Folds the whole selection into one note";
}

// A Min above Max pulls Max up with it: with Max at index 5, choosing 6 sets both to 2 beats.
// chooseMax pushes Min down in the same way.
void JoinSettingsDialog::chooseMin (int index)
{
    minIndex = juce::jlimit (0, lengthCount - 1, index);
    maxIndex = std::max (maxIndex, minIndex);
    settings.randomMinBeats = lengthAt (minIndex);
    settings.randomMaxBeats = lengthAt (maxIndex);
}

void JoinSettingsDialog::chooseMax (int index)
{
    maxIndex = juce::jlimit (0, lengthCount - 1, index);
    minIndex = std::min (minIndex, maxIndex);
    settings.randomMinBeats = lengthAt (minIndex);
    settings.randomMaxBeats = lengthAt (maxIndex);
}

void JoinSettingsDialog::reseed()
{
    // The reseed runs before onChange, so whoever listens for the change is called once the reseed
    // is done.
    if (onReseed)
        onReseed();
    repaint();
    if (onChange)
        onChange();
}

std::vector<ToolDialog::Control> JoinSettingsDialog::controls()
{
    std::vector<Control> list;
    Control heading;
    heading.label = "Transition Length:  " + lengthText();
    list.push_back (heading);
    if (!settings.randomize)
    {
        Control chips;
        chips.kind = Kind::choice;
        chips.label = "Length";
        chips.options = chipLabels();
        chips.get = [this]
        {
            for (int i = 0; i < lengthCount; ++i)
                if (std::abs (lengths[(size_t) i] - settings.transitionBeats) <= 0.001)
                    return (double) i;
            // A length that isn't in the table, such as 0.3, matches no option, so no index is
            // reported.
            return -1.0;
        };
        chips.set = [this] (double v) { settings.transitionBeats = lengthAt ((int) std::lround (v)); };
        list.push_back (chips);
    }
    Control random;
    random.kind = Kind::choice;
    random.label = "Randomize";
    random.options = { "On", "Off" };
    random.get = [this] { return settings.randomize ? 0.0 : 1.0; };
    random.set = [this] (double v)
    {
        // Option 0 is "On", hence the test below 0.5. Turning it on swaps the one length row for
        // Min and Max, one row more, so the height must be fitted again.
        settings.randomize = v < 0.5;
        settings.randomMinBeats = lengthAt (minIndex);
        settings.randomMaxBeats = lengthAt (maxIndex);
        fitHeight();
    };
    list.push_back (random);
    Control voices;
    voices.kind = Kind::choice;
    voices.label = "Voices";
    voices.options = { "Smart", "Plain" };
    voices.get = [this] { return settings.smartVoices ? 0.0 : 1.0; };
    voices.set = [this] (double v) { settings.smartVoices = v < 0.5; };
    list.push_back (voices);
    Control hint;
    hint.label = voicesHint();
    list.push_back (hint);
    if (settings.randomize)
    {
        Control lo;
        lo.kind = Kind::choice;
        lo.label = "Min";
        lo.options = chipLabels();
        lo.get = [this] { return (double) minIndex; };
        lo.set = [this] (double v) { chooseMin ((int) std::lround (v)); };
        list.push_back (lo);
        // The copy keeps the kind and options; both get and set must be replaced, or the Max row
        // would still work on Min.
        Control hi = lo;
        hi.label = "Max";
        hi.get = [this] { return (double) maxIndex; };
        hi.set = [this] (double v) { chooseMax ((int) std::lround (v)); };
        list.push_back (hi);
    }
    Control about;
    about.label = "Controls pitch slide speed between joined notes";
    list.push_back (about);

    if (settings.randomize)
    {
        Control seed;
        seed.kind = Kind::button;
        seed.label = "Seed";
        seed.press = [this] { reseed(); };
        list.push_back (seed);
    }
    // With fewer than two notes Apply and Return only close (the settings are kept all the same).
    addCancelAndApply (list, [this]
    {
        // The callback about to run is tested first, since calling an empty std::function throws.
        if (applyEnabled ? static_cast<bool> (onApply) : static_cast<bool> (onCancel))
            (applyEnabled ? onApply : onCancel)();
    });
    return list;
}

juce::String JoinSettingsDialog::subtitle()
{
    const auto key = ToolCatalog::instance().getToolKeyLabel (joinToolId).toUpperCase();
    return "Quick Apply: " + key + "   Settings: Ctrl+" + key;
}

void JoinSettingsDialog::mouseDown (const juce::MouseEvent& e)
{
    // A press in the top 44 logical pixels moves the card, which at scale 1.5 means the top 66.
    // The close box lies outside this rule, so its press still reaches ToolDialog.
    if (e.position.y < 44.0f * scale() && !getCloseBox().contains (e.position))
    {
        moving = true;
        return dragger.startDraggingComponent (this, e);
    }
    ToolDialog::mouseDown (e);
}

void JoinSettingsDialog::mouseDrag (const juce::MouseEvent& e)
{
    // A drag begun in the header stays with the dragger until the button is released; ToolDialog
    // sees only the other drags.
    if (moving)
        return dragger.dragComponent (this, e, nullptr);
    ToolDialog::mouseDrag (e);
}

void JoinSettingsDialog::mouseUp (const juce::MouseEvent& e)
{
    moving = false;
    ToolDialog::mouseUp (e);
}

void JoinSettingsDialog::controlChanged()
{
    repaint();
    if (onChange)
        onChange();
}

// Rows of 28 each below the 64-pixel header, then the button row: the height follows the rows.
void JoinSettingsDialog::fitHeight()
{
    int rows = 0, buttons = 0;
    // Buttons share the one bottom row that the fixed 68 pixels cover, so they add no height.
    for (const auto& c : controls())
        (c.kind == Kind::button ? buttons : rows) += 1;
    juce::ignoreUnused (buttons);
    // The scale comes from the current width, which stays as it is. Six rows at scale 1 give 64 +
    // 168 + 68 = 300 pixels, and 450 at scale 1.5.
    const float s = juce::jmax (0.1f, (float) getWidth() / (float) baseWidth);
    const int h = (int) std::lround ((64.0 + 28.0 * rows + 68.0) * s);
    if (h != getHeight())
        setSize (getWidth(), h);
}

} // namespace quillotone
