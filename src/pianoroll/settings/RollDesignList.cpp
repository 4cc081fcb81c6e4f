// The note design being edited as one stop list, and the sketch's saved designs.

#include "pianoroll/PianoRollEditor.h"

#include "pianoroll/settings/DesignEditing.h"
#include "processor/QuillotoneAudioProcessor.h"

// The stops are built afresh from the two colours and the inner stops at each call, so changing
// the result does not change the design.
std::vector<ColourStop> PianoRollEditor::getDesignGradientStops() const
{
    const auto& d = menus.design;
    return quillotone::designGradientStops (d.colourA.getARGB(), d.innerStops, d.colourB.getARGB());
}

int PianoRollEditor::countSavedDesigns() const
{
    return processor != nullptr ? quillotone::countSavedDesigns (processor->getSavedDesigns()) : 0;
}

// Appends the edited design to the sketch's list, even when the name is already there; false means
// there is no processor to keep it.
bool PianoRollEditor::saveCurrentDesign (const juce::String& typedName)
{
    if (processor == nullptr)
        return false;
    // A host may be saving the sketch on another thread: the lists change under its lock.
    const juce::ScopedLock sl (processor->getSketchStateLock());
    auto& list = processor->getSavedDesigns();
    const auto& d = menus.design;
    // The count is read before the append and under the same lock, so the number in a default name
    // fits the list it joins.
    quillotone::pushBackSavedDesign (list, quillotone::makeSavedDesign (typedName, quillotone::countSavedDesigns (list),
                                                                        d.colourA.getARGB(), d.colourB.getARGB(),
                                                                        d.gradient, d.innerStops));
    repaint();
    return true;
}

bool PianoRollEditor::loadSavedDesign (int index)
{
    if (processor == nullptr)
        return false;
    // Points into the processor's list, so it must not be used after a save or delete; the values
    // are copied out below.
    const auto* saved = quillotone::savedDesignAt (processor->getSavedDesigns(), index);
    if (saved == nullptr)
        return false;
    auto& d = menus.design;
    d.colourA = juce::Colour (saved->colA);
    d.colourB = juce::Colour (saved->colB);
    // Brush mode paints one colour: a gradient design gives only its two colours.
    d.gradient = saved->gradient != 0 && !d.brushMode;
    d.innerStops = d.brushMode ? std::vector<ColourStop> {} : quillotone::middleStopsOf (*saved);
    // The old selection was an index into the replaced stops and could lie past the end of the new
    // ones.
    d.selectedInnerStop = -1;
    // Comes after both colours are set, because the picker takes over whichever of the two is
    // being edited.
    quillotone::designer::setPickerFromColour (d, d.useColourB ? d.colourB : d.colourA);
    viewValues.autoColour = false;
    repaint();
    return true;
}

bool PianoRollEditor::deleteSavedDesign (int index)
{
    if (processor == nullptr)
        return false;
    {
        // The lock covers the range check and the erase together, and the inner block releases it
        // before the repaint.
        const juce::ScopedLock sl (processor->getSketchStateLock());
        if (!quillotone::eraseSavedDesign (processor->getSavedDesigns(), index))
            return false;
    }
    repaint();
    return true;
}

// Unlike a design, a gradient has no separate end colours, so every stop is stored as given, ends
// included.
bool PianoRollEditor::saveCurrentGradient (const juce::String& typedName, const std::vector<ExprGradientStop>& stops)
{
    if (processor == nullptr)
        return false;
    const juce::ScopedLock sl (processor->getSketchStateLock());
    auto& list = processor->getSavedExprGradients();
    quillotone::SavedExprGradient g;
    const auto name = typedName.trim();
    // The list does not hold the new entry yet, hence the plus one: an empty list gives "Gradient
    // 1".
    g.name = name.isNotEmpty() ? name : "Gradient " + juce::String ((int) list.size() + 1);
    for (const auto& s : stops)
        g.stops.push_back ({ s.colour, s.position });
    list.push_back (std::move (g));
    repaint();
    return true;
}

bool PianoRollEditor::deleteSavedGradient (int index)
{
    if (processor == nullptr)
        return false;
    {
        const juce::ScopedLock sl (processor->getSketchStateLock());
        auto& list = processor->getSavedExprGradients();
        // Checked under the lock, so the size tested is the size the erase works on. A bad index
        // returns false without a repaint.
        if (index < 0 || index >= (int) list.size())
            return false;
        list.erase (list.begin() + index);
    }
    repaint();
    return true;
}
