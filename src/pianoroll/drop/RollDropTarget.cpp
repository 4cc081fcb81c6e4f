// The roll's side of the framework's file drag and drop: each call handed to drop/FileDrop.
#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/scan/RollExtraction.h"

bool PianoRollEditor::isInterestedInFileDrag (const juce::StringArray& files) { return quillotone::drop::isInterested (*this, files); }
void PianoRollEditor::fileDragEnter (const juce::StringArray& files, int x, int y) { quillotone::drop::enter (*this, files, x, y); }
void PianoRollEditor::fileDragMove (const juce::StringArray& files, int x, int y) { quillotone::drop::move (*this, files, x, y); }
void PianoRollEditor::fileDragExit (const juce::StringArray& files) { quillotone::drop::exit (*this, files); }
void PianoRollEditor::filesDropped (const juce::StringArray& files, int x, int y) { quillotone::drop::dropped (*this, files, x, y); }

void PianoRollEditor::beginAudioScan (const juce::File& file)
{
    // An owner may take the file; otherwise the Scan Audio dialog asks how to scan it.
    if (onAudioScan)
        onAudioScan (file);
    else if (processor == nullptr)
        showStatusMessage ("Scan Audio needs the sketch's processor", 3000);
    else
        extraction->beginAudioScan (file.getFullPathName());
}
