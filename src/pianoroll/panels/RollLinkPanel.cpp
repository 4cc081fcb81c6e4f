// The roll's side of the Link panel: the hidden set kept with the registry, the rename field and
// the merge of another instance's notes.
#include "pianoroll/PianoRollEditor.h"

#include "pianoroll/mouse/LinkPanelPress.h"
#include "pianoroll/paint/LinkPanel.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/ThemeColours.h"
#include "ui/StyleFonts.h"

#include <algorithm>

void PianoRollEditor::refreshLinkVisibility()
{
    quillotone::linkpanel::refreshLinkVisibility (panels.link, processor);
}

void PianoRollEditor::saveLinkVisibility()
{
    quillotone::linkpanel::saveLinkVisibility (panels.link, processor);
}

// The hidden set is an input of the watch set, so visibility is refreshed first; the other way
// round the watch set would be built from stale choices.
void PianoRollEditor::refreshLinkWatchSet()
{
    if (processor == nullptr)
        return;
    refreshLinkVisibility();
    quillotone::linkwatch::refreshLinkWatchSet (panels.link.watch, quillotone::linkpanel::keyOf (processor), panels.link.hidden,
                                                quillotone::InstanceRegistry::get());
}

// Publishes the watch set as it stands, without refreshing it first.
void PianoRollEditor::publishLinkWatchSet()
{
    if (processor != nullptr)
        quillotone::linkwatch::publishLinkWatchSet (panels.link.watch, quillotone::linkpanel::keyOf (processor),
                                                    quillotone::InstanceRegistry::get());
}

// Opens a text field over the instance's own card. Return and loss of focus both commit the name,
// Escape drops it; all three end in endLinkRename.
void PianoRollEditor::beginLinkRename()
{
    // A second request while a field is open changes nothing.
    if (processor == nullptr || linkRenameEditor != nullptr)
        return;
    const auto card = panels.link.selfCard;
    const juce::Colour accent (PianoColors::accent());
    auto field = std::make_unique<juce::TextEditor> ("linkRename");
    field->setMultiLine (false);
    field->setReturnKeyStartsNewLine (false);
    field->setInputRestrictions (32);
    field->setFont (juraSemiBoldFont (12.0f));
    field->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFF0D1117));
    field->setColour (juce::TextEditor::textColourId, juce::Colour (0xFFF1F5F9));
    field->setColour (juce::TextEditor::outlineColourId, accent);
    field->setColour (juce::TextEditor::focusedOutlineColourId, accent);
    field->setColour (juce::TextEditor::highlightColourId, juce::Colour (0xFF3B82F6));
    field->setColour (juce::CaretComponent::caretColourId, juce::Colours::white);
    // The false keeps JUCE from sending a text-changed message for this first fill. Selecting it
    // all lets typing replace the old name.
    field->setText (quillotone::InstanceRegistry::get().getInstanceName (quillotone::linkpanel::keyOf (processor)), false);
    field->selectAll();
    field->onReturnKey = [this] { endLinkRename (true); };
    field->onEscapeKey = [this] { endLinkRename (false); };
    field->onFocusLost = [this] { endLinkRename (true); };
    const float left = card.getX() + 28.0f;
    // The field starts 28 in from the card's left and stops 30 short of its right: a card from 10
    // to 210 gives left 38 and width 142. The clamps keep a narrow card from giving a negative
    // width.
    const float width = std::max (0.0f, std::max (0.0f, card.getRight() - left) - 30.0f);
    field->setBounds (juce::roundToInt (left), juce::roundToInt (card.getY() + 4.0f), juce::roundToInt (width), 20);
    linkRenameEditor = std::move (field);
    addAndMakeVisible (*linkRenameEditor);
    // Comes last, because JUCE gives keyboard focus only to a component that is showing.
    linkRenameEditor->grabKeyboardFocus();
}

// Safe to call twice: the first call empties the member, so a later one returns at once.
void PianoRollEditor::endLinkRename (bool commit)
{
    if (linkRenameEditor == nullptr)
        return;
    // Taken out first: removing a focused field calls its focus-lost handler again.
    auto field = std::move (linkRenameEditor);
    // Handlers are cleared before the removal, so losing focus can't commit a name that Escape has
    // just discarded.
    field->onReturnKey = field->onEscapeKey = field->onFocusLost = nullptr;
    removeChildComponent (field.get());
    if (commit && processor != nullptr)
        processor->setInstanceName (field->getText()); // trims; blank gives "Quillotone"
    repaint();
    // Deleted at the next rename or with the roll, never inside its own callback.
    retiredLinkRenameEditor = std::move (field);
}

// Returns how many notes went in. The local copy is rebuilt only if the sequence changed, while
// the repaint happens either way.
int PianoRollEditor::mergeLinkedNotes (const std::vector<NoteData>& notes)
{
    const int inserted = quillotone::linkpress::mergeLinkedNotes (*sequence, notes);
    if (inserted > 0)
        resyncFromSequence();
    repaint();
    return inserted;
}
