// The roll's side of the Scan Audio dialog: opening it for a file with its "Audio BPM" field, the
// waveform overview read on a pool thread and posted back, the presses while it is open, and the
// close that hands the choices to the add-layer operation.
#include "pianoroll/scan/RollExtraction.h"

#include "ui/StyleFonts.h"
#include "extraction/ScanLayerList.h"
#include "extraction/ScanLayerLook.h"
#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/core/RollHelpers.h"
#include "pianoroll/core/RollSettings.h"
#include "pianoroll/drop/FileDrop.h"
#include "pianoroll/paint/RollPaint.h"
#include "pianoroll/scan/AudioScanStart.h"
#include "pianoroll/scan/ScanPanelRows.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/SafeFiles.h"

#include <cmath>

namespace quillotone::scan
{
    namespace
    {
        // The list belongs to the processor and is only borrowed here. It is null when the roll
        // has no processor, which each caller in this file tests for.
        ScanLayerList* layersOf (PianoRollEditor& roll)
        {
            auto* p = roll.getProcessor();
            return p != nullptr ? &p->scanLayers : nullptr;
        }

        // The dialog's BPM field has no box of its own: the dialog paints it.
        void styleBpmField (juce::TextEditor& field)
        {
            field.setFont (juraSemiBoldFont (15.0f));
            field.setJustification (juce::Justification::centred);
            field.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
            field.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
            field.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
            field.setColour (juce::TextEditor::textColourId, juce::Colours::white);
            // This filters the typing and does not check the number: at most six digits and
            // points, so no sign can be typed. The text becomes a value only in
            // closeScanConfirmModal.
            field.setInputRestrictions (6, "0123456789.");
            // The placeholder is drawn, not stored: getText() stays empty while it shows, so the
            // word never reaches the tempo parsing.
            field.setTextToShowWhenEmpty ("project", juce::Colour (0xFF5F7089u));
            // Return and Escape belong to the field: only the buttons close the dialog.
            field.onReturnKey = [] {};
            field.onEscapeKey = [] {};
        }
    } // namespace

    bool RollExtraction::isStandalone() const
    {
        // This asks whether an override is set, not what it says: an override of false also wins
        // over the wrapper type.
        if (standaloneForTests)
            return *standaloneForTests;
        auto* p = roll.getProcessor();
        return p != nullptr && p->wrapperType == juce::AudioProcessor::wrapperType_Standalone;
    }

    void RollExtraction::beginAudioScan (const juce::String& path)
    {
        // The read may begin before the reset below, but its result is posted to the message
        // thread, which is busy here. It cannot arrive before this function has returned and the
        // dialog holds the new path.
        startScanWaveformOverview (path);
        auto* layers = layersOf (roll);
        const auto active = layers != nullptr ? layers->getActiveAnalyser() : nullptr;
        // The new scan starts from the active layer's detail, or from 4 when there is no active
        // analyser to copy.
        scanAudio.reset (path, active != nullptr ? active->fields.detail : 4);
        roll.getPanels().scanConfirmOpen = true;

        // An editor left from an earlier opening goes through deleteLater; otherwise the
        // assignment below would destroy it on the spot.
        deleteLater (std::move (scanBpmField));
        scanBpmField = std::make_unique<juce::TextEditor>();
        styleBpmField (*scanBpmField);
        if (const double guess = guessBpmFromFileName (scanFileBaseName (path)); guess > 0.0)
        {
            // A whole guess is written without decimals, any other with one: 128.0 gives "128" and
            // 127.5 gives "127.5". The false keeps the editor from reporting this as a change.
            scanBpmField->setText (guess == std::floor (guess) ? juce::String ((int)guess) : juce::String (guess, 1), false);
            // Only a preset: closeScanConfirmModal also asks isStandalone() before it sets the
            // project tempo, so inside a host the flag changes nothing there.
            scanAudio.matchTempo = true;
        }
        // The new editor has no size yet. It gets its place when paintScanConfirm copies the
        // dialog's box to it.
        roll.addAndMakeVisible (*scanBpmField);
        dialogFrame.attach (roll);
        roll.repaint();
    }

    void RollExtraction::startScanWaveformOverview (const juce::String& path)
    {
        // The number travels with the job and comes back to acceptOverview, so a slow read for a
        // former file can be told from the current one.
        const auto n = scanAudio.nextRequest();
        // One thread, made on first use, so the reads run one after another in the order they were
        // asked for.
        if (overviewPool == nullptr)
            overviewPool = std::make_unique<juce::ThreadPool> (1);
        // The pool thread only carries this pointer. It is looked into on the message thread, so a
        // roll deleted during the read shows up as null and the result is dropped.
        juce::Component::SafePointer<PianoRollEditor> safe (&roll);
        overviewPool->addJob ([safe, path, n]
                              {
                                  // callAsync takes a std::function, whose captures must be
                                  // copyable. The shared pointer lets the overview cross over
                                  // without copying its peaks.
                                  auto overview = std::make_shared<WaveformOverview> (readWaveformOverview (path));
                                  juce::MessageManager::callAsync ([safe, n, overview]
                                                                   {
                                                                       if (auto* r = safe.getComponent())
                                                                           if (r->getExtraction().scanAudioDialog().acceptOverview (n, std::move (overview->peaks),
                                                                                                                                   overview->duration))
                                                                               r->getExtraction().repaintScanDialog();
                                                                   });
                              });
    }

    ScanAudioScene RollExtraction::scanScene() const
    {
        // Built from live state on each call, so a press is tested against the same bounds, scale
        // and options that a paint made now would use.
        ScanAudioScene scene;
        scene.area = roll.getLocalBounds().toFloat();
        scene.scale = readRollSettings().uiScale;
        scene.accent = juce::Colour (currentRollColours().accent);
        scene.standalone = isStandalone();
        auto* layers = layersOf (roll);
        scene.canReplace = layers != nullptr && layers->getActiveScanLayer() != nullptr;
        scene.bpmFocused = scanBpmField != nullptr && scanBpmField->hasKeyboardFocus (true);
        return scene;
    }

    void RollExtraction::paintScanConfirm (juce::Graphics& g, const std::function<void (juce::Graphics&)>& behind)
    {
        const auto scene = scanScene();
        if (dialogFrame.servesThisPaint())
        {
            // The theme and the interface scale reach every pass: a change of either is a change
            // behind the modal, whoever repaints for it.
            const auto c = currentRollColours();
            // Everything is widened to double so that the array has no padding and the hash
            // depends on the values alone; a 32-bit colour fits a double exactly. A further
            // setting that alters the look behind the dialog has to join this list, or the key
            // will not change with it.
            const double look[] = {(double) c.background, (double) c.gridLine, (double) c.accent, (double) c.playhead, (double) c.noteDefault,
                                   (double) c.rulerBg, (double) c.gridOpacity, (double) scene.scale};
            dialogFrame.behindKey = hashBytes (0, look, sizeof (look));
            dialogFrame.paint (g, scanAudio, scene, behind);
        }
        else
        {
            behind (g);
            scanAudio.paint (g, scene);
        }
        // Read after the paint above, so a box laid out by that paint reaches the editor in the
        // same pass. Without an editor the area is empty.
        dialogFrame.ownChildArea = scanBpmField != nullptr ? scanAudio.bpmFieldBounds : juce::Rectangle<int>();
        if (scanBpmField != nullptr && scanBpmField->getBounds() != scanAudio.bpmFieldBounds)
            scanBpmField->setBounds (scanAudio.bpmFieldBounds);
    }

    void RollExtraction::repaintScanDialog()
    {
        dialogFrame.repaintForDialog (roll, dialogFrame.dialogChangeArea (scanAudio, scanScene()));
    }

    void RollExtraction::scanAudioPress (juce::Point<float> p, int clicks)
    {
        if (clicks >= 2)
        {
            // A double-click resets the section and does nothing else.
            if (scanAudio.doubleClick (p))
                repaintScanDialog();
            // The first press of the pair has already come through with a click count of 1, so two
            // quick presses on one control reach press() once.
            return;
        }
        switch (scanAudio.press (p, scanScene()))
        {
            case ScanAudioDialog::Press::changed: repaintScanDialog(); break;
            case ScanAudioDialog::Press::confirm: closeScanConfirmModal (true); break;
            case ScanAudioDialog::Press::cancel: closeScanConfirmModal (false); break;
            case ScanAudioDialog::Press::nothing: break;
        }
    }

    void RollExtraction::closeScanConfirmModal (bool confirm)
    {
        // The dialog is taken down first, whatever the answer, so the early return below also
        // leaves it closed.
        dialogFrame.detach();
        scanAudio.open = false;
        roll.getPanels().scanConfirmOpen = false;
        // The text is copied out before the editor is given away, because the tempo is parsed from
        // it further down.
        const auto bpmText = scanBpmField != nullptr ? scanBpmField->getText() : juce::String();
        if (scanBpmField != nullptr)
            scanBpmField->setVisible (false);
        deleteLater (std::move (scanBpmField));

        auto* layers = layersOf (roll);
        const juce::File file (scanAudio.path);
        if (!confirm || layers == nullptr || scanAudio.path.isEmpty() || file.isDirectory())
        {
            roll.repaint();
            return;
        }
        auto* processor = roll.getProcessor();
        const double audioBpm = safefiles::decimalOf (bpmText.trim());
        // A missing processor or a tempo that is not above 0 counts as 120, so the request carries
        // a usable project tempo.
        double projectBpm = processor != nullptr && processor->getTempoBpm() > 0.0 ? processor->getTempoBpm() : 120.0;
        if (scanAudio.matchTempo && audioBpm > 0.0 && isStandalone() && processor != nullptr)
        {
            processor->setTempoBpm (audioBpm);
            // The request must carry the tempo just set, not the one read before: with 120 in the
            // project and 128 typed, both end at 128.
            projectBpm = audioBpm;
        }
        ScanLayerRequest request;
        request.path = scanAudio.path;
        request.name = scanAudio.layerName();
        request.projectBpm = projectBpm;
        request.replaceActive = !scanAudio.addAsNewLayer;
        // The typed tempo goes along even when the project is not matched to it.
        request.audioBpm = audioBpm;
        request.channel = scanAudio.channel;
        request.detail = scanAudio.detail;
        std::tie (request.sectionStart, request.sectionEnd) = scanAudio.sectionForScan();
        // Any other result shows no message from here.
        if (addLayerToRoll (roll, request) == StartResult::started)
            roll.showStatusMessage ("Scanning " + file.getFileName(), 3000);
        roll.repaint();
    }
} // namespace quillotone::scan
