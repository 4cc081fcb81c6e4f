// The note design being edited as one stop list, and the sketch's saved designs.

#include "pianoroll/PianoRollEditor.h"

#include "pianoroll/settings/DesignEditing.h"
#include "processor/QuillotoneAudioProcessor.h"

std::vector<ColourStop> PianoRollEditor::getDesignGradientStops() const
{
    const auto& d = menus.design;
    return quillotone::designGradientStops (d.colourA.getARGB(), d.innerStops, d.colourB.getARGB());
}

int PianoRollEditor::countSavedDesigns() const
{
    return processor != nullptr ? quillotone::countSavedDesigns (processor->getSavedDesigns()) : 0;
}

bool PianoRollEditor::saveCurrentDesign (const juce::String& typedName)
{
    if (processor == nullptr)
        return false;
    auto& list = processor->getSavedDesigns();
    const auto& d = menus.design;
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
    const auto* saved = quillotone::savedDesignAt (processor->getSavedDesigns(), index);
    if (saved == nullptr)
        return false;
    auto& d = menus.design;
    d.colourA = juce::Colour (saved->colA);
    d.colourB = juce::Colour (saved->colB);
    d.gradient = saved->gradient != 0;
    d.innerStops = quillotone::middleStopsOf (*saved);
    repaint();
    return true;
}

bool PianoRollEditor::deleteSavedDesign (int index)
{
    if (processor == nullptr || !quillotone::eraseSavedDesign (processor->getSavedDesigns(), index))
        return false;
    repaint();
    return true;
}
