#include "pianoroll/keys/CurveLaneKeys.h"

#include "pianoroll/expression/CurveLaneButtons.h"
#include "pianoroll/keys/NoteKeys.h"

namespace quillotone
{

bool curveLaneKey (KeyTarget& t, const juce::KeyPress& key)
{
    using MK = juce::ModifierKeys;
    const int mods = key.getModifiers().getRawFlags() & (MK::shiftModifier | MK::ctrlModifier | MK::altModifier | MK::commandModifier);
    if (mods != MK::altModifier)
        return false;
    // X11 gives the digit as the key code; some layouts give it only as the text.
    int digit = key.getKeyCode();
    if (digit < '1' || digit > '4')
        digit = (int) key.getTextCharacter();
    if (digit < '1' || digit > '4')
        return false;
    const int layer = curvelanes::layerOf (digit - '1');
    if (t.roll.state.curveLayer != layer)
    {
        t.roll.state.curveLayer = layer;
        t.roll.repaint();
    }
    return true;
}

} // namespace quillotone
