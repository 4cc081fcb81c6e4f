// The roll's side of the framework's file drag and drop: each call handed to drop/FileDrop.
#include "pianoroll/PianoRollEditor.h"

bool PianoRollEditor::isInterestedInFileDrag (const juce::StringArray& files) { return quillotone::drop::isInterested (*this, files); }
void PianoRollEditor::fileDragEnter (const juce::StringArray& files, int x, int y) { quillotone::drop::enter (*this, files, x, y); }
void PianoRollEditor::fileDragMove (const juce::StringArray& files, int x, int y) { quillotone::drop::move (*this, files, x, y); }
void PianoRollEditor::fileDragExit (const juce::StringArray& files) { quillotone::drop::exit (*this, files); }
void PianoRollEditor::filesDropped (const juce::StringArray& files, int x, int y) { quillotone::drop::dropped (*this, files, x, y); }

void PianoRollEditor::beginAudioScan (const juce::File& file)
{
    // The scanner lives with the audio scan panel; until one listens, the roll says so.
    if (onAudioScan)
        onAudioScan (file);
    else
        showStatusMessage ("Scan Audio: not available yet", 3000);
}
