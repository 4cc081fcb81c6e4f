// The roll's typed fields and small dialogs over the scan panel: the source tempo field laid over
// the ALIGN tab's BPM box, the "Set Audio Offset" and "Scan display range" alert windows, and the
// gradient stop colour picker in its call-out box.
#include "pianoroll/scan/RollExtraction.h"

#include "ui/StyleFonts.h"
#include "extraction/ScanLayerList.h"
#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/core/PitchRangeText.h"
#include "pianoroll/core/RollHelpers.h"
#include "pianoroll/paint/RollPaint.h"
#include "pianoroll/scan/ScanFields.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/SafeFiles.h"

#include <cmath>
#include <optional>

namespace quillotone::scan
{
    // %g keeps six significant digits and drops trailing zeros: 440.0 gives "440", 27.5 gives
    // "27.5" and 261.6256 gives "261.626".
    juce::String formatGeneralNumber (double value) { return juce::String::formatted ("%g", value); }

    // From 1000 Hz up the value is in thousands with two decimals: 4186 gives "4.19k" and 1000
    // gives "1.00k", while 999.5 stays "999.5".
    juce::String formatHzShort (double hz) { return hz >= 1000.0 ? juce::String (hz / 1000.0, 2) + "k" : formatGeneralNumber (hz); }

    juce::String scanDisplayRangeText (double minHz, double maxHz)
    {
        // A band is named only when its lower end is above 0 and its upper end is higher still:
        // 27.5 and 4186 give "27.5-4.19k Hz", while 0 and 0, the unset state, give "Full".
        return maxHz > minHz && minHz > 0.0 ? formatHzShort (minHz) + "-" + formatHzShort (maxHz) + " Hz" : juce::String ("Full");
    }

    void setScanLayerPaletteColour (const LayerStopColourTarget& target, juce::Colour colour)
    {
        // The roll, the layer and its analyser are looked up anew for each picked colour, since
        // the picker can stay open while any of them goes away. A pick that finds one missing does
        // nothing.
        auto* roll = target.roll.getComponent();
        auto* processor = roll != nullptr ? roll->getProcessor() : nullptr;
        if (processor == nullptr)
            return;
        auto* layer = processor->scanLayers.findLayer (target.layerId);
        if (layer == nullptr || layer->analyser == nullptr)
            return;
        auto& a = *layer->analyser;
        if (!a.gradientStops.empty())
        {
            const int last = (int)a.gradientStops.size() - 1;
            // The same clamp as in openGradientStopPicker, so the stop written is the one whose
            // colour the picker opened with. With five stops, 7 becomes 4 and -1 becomes 0.
            const int index = target.stopIndex >= 0 ? std::min (target.stopIndex, last) : 0;
            a.gradientStops[(size_t)index].argb = colour.getARGB();
            // The stop keeps its new colour either way, but the colour map is rebuilt only when
            // the layer draws with its custom gradient.
            if (a.usesCustomGradient())
                a.rebuildGradientColourMap();
        }
        roll->repaint();
    }

    GradientStopSelector::GradientStopSelector (juce::Colour initial)
        : juce::ColourSelector (juce::ColourSelector::showColourAtTop | juce::ColourSelector::showSliders | juce::ColourSelector::showColourspace, 4,
                                7)
    {
        // The starting colour is set silently and before the listener is added, so opening the
        // picker does not count as a pick and leaves the layer as it was.
        setCurrentColour (initial, juce::dontSendNotification);
        setSize (260, 300);
        addChangeListener (this);
    }

    // The selector listens to itself, so it is taken off the list while its listener half still
    // exists.
    GradientStopSelector::~GradientStopSelector() { removeChangeListener (this); }

    // Runs for each change the selector broadcasts, so the layer is recoloured while the user is
    // still choosing. There is no confirming step, and closing the picker does not bring the old
    // colour back.
    void GradientStopSelector::changeListenerCallback (juce::ChangeBroadcaster*)
    {
        if (onPick)
            onPick (getCurrentColour());
    }

    namespace
    {
        // The pointer shares no ownership, so use it within one call on the message thread and do
        // not store it. openOffsetDialog, which has to wait for an answer, keeps a weak_ptr
        // instead.
        SpectralAnalyzer* activeAnalyserOf (PianoRollEditor& roll)
        {
            auto* p = roll.getProcessor();
            return p != nullptr ? p->scanLayers.getActiveAnalyser().get() : nullptr;
        }

        void styleInlineField (juce::TextEditor& field, juce::Colour accent)
        {
            field.setFont (juraSemiBoldFont (11.0f));
            field.applyFontToAllText (juraSemiBoldFont (11.0f));
            field.setJustification (juce::Justification::centred);
            field.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFF0A0F1Au));
            field.setColour (juce::TextEditor::textColourId, juce::Colours::white);
            // The outline is the accent at 80 percent opacity (0xCC of 0xFF) and turns fully
            // opaque once the field has the focus.
            field.setColour (juce::TextEditor::outlineColourId, accent.withAlpha ((juce::uint8)0xCC));
            field.setColour (juce::TextEditor::focusedOutlineColourId, accent);
            // Typing right after the field opens replaces the old value instead of adding to it.
            field.setSelectAllWhenFocused (true);
            // Return and Escape stop at the field, so they do not travel on to the roll as key
            // presses.
            field.setEscapeAndReturnKeysConsumed (true);
        }
    } // namespace

    void RollExtraction::openSourceBpmField (juce::Rectangle<float> box)
    {
        auto* a = activeAnalyserOf (roll);
        // An empty box gives the field no place to lie over, so nothing opens.
        if (a == nullptr || box.getWidth() <= 0.0f || box.getHeight() <= 0.0f)
            return;
        if (sourceBpmField != nullptr)
            roll.removeChildComponent (sourceBpmField.get());
        sourceBpmField = std::make_unique<juce::TextEditor>();
        auto& field = *sourceBpmField;
        styleInlineField (field, juce::Colour (currentRollColours().accent));
        field.setInputRestrictions (6, "0123456789.");
        const double bpm = a->fields.sourceBpm.load();
        // A tempo that is not above 0 means none is set and shows as an empty field, the
        // counterpart of the -1 that closeSourceBpmField stores.
        field.setText (bpm > 0.0 ? juce::String (bpm, 1) : juce::String(), false);
        roll.addAndMakeVisible (field);
        // The field overlaps its box by 6 pixels at each side and 3 above and below: a 40 by 14
        // box gives a 52 by 20 field.
        auto bounds = box.toNearestInt().expanded (6, 3);
        field.setBounds (bounds.withWidth (std::max (0, bounds.getWidth())).withHeight (std::max (0, bounds.getHeight())));
        field.grabKeyboardFocus();
        juce::Component::SafePointer<PianoRollEditor> safe (&roll);
        // The callbacks reach the roll through a pointer that turns null when it is deleted, so a
        // late focus loss after that does nothing.
        const auto close = [safe] (bool commit)
        {
            if (auto* r = safe.getComponent())
                r->getExtraction().closeSourceBpmField (commit);
        };
        field.onReturnKey = [close] { close (true); };
        field.onEscapeKey = [close] { close (false); };
        // Clicking elsewhere commits just as Return does; Escape is the one way to leave without
        // storing the text.
        field.onFocusLost = [close] { close (true); };
    }

    void RollExtraction::closeSourceBpmField (bool commit)
    {
        if (sourceBpmField == nullptr)
            return; // the focus loss after Return or Escape finds nothing left
        // The member must be empty before the field is hidden below. Hiding it can take its focus
        // away, and that callback asks for a commit: with the field still in place, an Escape
        // would end up storing the text.
        auto field = std::move (sourceBpmField);
        if (commit)
            if (auto* a = activeAnalyserOf (roll))
            {
                const double v = safefiles::decimalOf (field->getText());
                // Anything not above 0 is stored as -1, which stands for no tempo.
                a->fields.sourceBpm.store (v > 0.0 ? v : -1.0);
                // The reload follows the store so that it works with the new tempo. It runs on
                // every commit, even when the number is the same as before.
                a->reloadSource();
                roll.wakeTimer();
            }
        field->setVisible (false);
        // This usually runs inside one of the field's own callbacks, so the field must not be
        // destroyed when this scope ends; deleteLater takes it over.
        deleteLater (std::move (field));
        roll.repaint();
    }

    void RollExtraction::openPitchRangeField (int edge)
    {
        auto& band = roll.getState().pitchColourBand;
        // The box comes from the state kept for the colour band. Only edge 0 means the lower end;
        // any other value is treated as the upper one.
        const auto box = edge == 0 ? band.minBox : band.maxBox;
        if (box.getWidth() <= 0.0f || box.getHeight() <= 0.0f)
            return;
        if (pitchRangeField != nullptr)
        {
            pitchRangeField->onFocusLost = nullptr; // replaced, not committed by the focus moving on
            pitchRangeField->setVisible (false);
            deleteLater (std::move (pitchRangeField));
        }
        // Remembered for closePitchRangeField, which has only this to tell which end the text
        // belongs to. It changes after the former field has lost its callback, so that field's
        // text cannot land on the wrong end.
        pitchRangeEdge = edge;
        pitchRangeField = std::make_unique<juce::TextEditor>();
        auto& field = *pitchRangeField;
        styleInlineField (field, juce::Colour (currentRollColours().accent));
        // Only the length is limited here; what the text means is decided by parsePitchText on
        // commit.
        field.setInputRestrictions (12);
        field.setText (roll.formatPitchReadout (edge == 0 ? band.low : band.high), false);
        roll.addAndMakeVisible (field);
        field.setBounds (box.toNearestInt().expanded (4, 3));
        field.grabKeyboardFocus();
        juce::Component::SafePointer<PianoRollEditor> safe (&roll);
        juce::Component::SafePointer<juce::TextEditor> self (&field);
        // Each callback closes only its own field: a replaced one's late focus loss finds another.
        const auto close = [safe, self] (bool commit)
        {
            if (auto* r = safe.getComponent(); r != nullptr && self != nullptr && r->getExtraction().pitchRangeEditor() == self.getComponent())
                r->getExtraction().closePitchRangeField (commit);
        };
        field.onReturnKey = [close] { close (true); };
        field.onEscapeKey = [close] { close (false); };
        field.onFocusLost = [close] { close (true); };
    }

    void RollExtraction::closePitchRangeField (bool commit)
    {
        if (pitchRangeField == nullptr)
            return;
        // Once the member is empty, pitchRangeEditor() returns null, so the focus loss caused by
        // hiding the field fails the test in its callback and nothing is committed twice.
        auto field = std::move (pitchRangeField);
        if (commit)
        {
            auto& band = roll.getState().pitchColourBand;
            // The text is read in the unit the band is shown in, Hz or not, and against the roll's
            // reference pitch, so the same digits can name different pitches.
            const double p = parsePitchText (field->getText(), band.inHz, roll.getState().naming.referenceHz);
            // A negative result means that no pitch was recognised, and the band stays as it was;
            // 0 is a valid pitch.
            if (p >= 0.0)
            {
                (pitchRangeEdge == 0 ? band.low : band.high) = p;
                // Only a changed band needs the resync; after Escape or unreadable text the
                // repaint below is enough.
                roll.resyncFromSequence();
            }
        }
        field->setVisible (false);
        deleteLater (std::move (field));
        roll.repaint();
    }

    std::optional<double> parseOffsetBeats (const juce::String& typed)
    {
        const auto text = typed.trim();
        if (text.isEmpty())
            return 0.0;
        int i = 0, digits = 0, points = 0;
        // A sign counts only as the first character: "-1.5" passes with two digits and one point,
        // while "--1" fails at the second sign.
        if (text[0] == '+' || text[0] == '-')
            ++i;
        // Each character is checked before any conversion, so text with a valid beginning is not
        // taken in part: "1,5", "1e3" and "1.2.3" have no value, while ".5" and "5." do.
        for (; i < text.length(); ++i)
        {
            const auto c = text[i];
            if (c >= '0' && c <= '9')
                ++digits;
            else if (c == '.' && points == 0)
                ++points;
            else
                return std::nullopt;
        }
        // A lone sign or point gets through the loop but names no number.
        if (digits == 0)
            return std::nullopt;
        return safefiles::decimalOf (text);
    }

    bool RollExtraction::applyAudioOffsetText (const juce::String& text)
    {
        auto* a = activeAnalyserOf (roll);
        if (a == nullptr)
            return false;
        const auto beats = parseOffsetBeats (text);
        // This tests for a missing value, not for zero: "0" and an empty text both go on and set
        // the offset to 0.
        if (!beats)
        {
            // A typo must not silently move the scan against the notes.
            roll.showStatusMessage ("Offset: type a number of beats", 4000);
            return false;
        }
        a->fields.audioOffsetBeats.store (*beats);
        // The offset is stored first, so the reload already sees it.
        a->reloadSource();
        roll.wakeTimer();
        roll.repaint();
        return true;
    }

    void RollExtraction::openOffsetDialog()
    {
        auto* a = activeAnalyserOf (roll);
        if (a == nullptr)
            return;
        auto window = std::make_shared<juce::AlertWindow> ("Set Audio Offset", "Enter the start offset in beats.\n0 = no offset.",
                                                           juce::MessageBoxIconType::QuestionIcon, &roll);
        window->addTextEditor ("offset", juce::String (a->fields.audioOffsetBeats.load(), 2), "Beats");
        window->addButton ("OK", 1);
        window->addButton ("Cancel", 0);
        // Held weakly, so this member does not keep a closed window alive and offsetWindow() gives
        // null once the window is gone.
        heldOffsetWindow = window;
        juce::Component::SafePointer<PianoRollEditor> safe (&roll);
        // The processor needs no null test, since an active analyser was just found through it.
        // The weak pointer notes which analyser the question was about without keeping it alive.
        std::weak_ptr<SpectralAnalyzer> held = roll.getProcessor()->scanLayers.getActiveAnalyser();
        // The callback's own copy of the shared pointer keeps the window alive until the answer
        // has been handled. For the same reason the last argument is false: JUCE must not delete
        // the window as well.
        window->enterModalState (true, juce::ModalCallbackFunction::create ([safe, held, window] (int result)
                                                                            {
                                                                                auto analyser = held.lock();
                                                                                auto* r = safe.getComponent();
                                                                                if (result != 1 || r == nullptr || analyser == nullptr)
                                                                                    return;
                                                                                // The answer is written to whichever layer is
                                                                                // active, so it is dropped when another layer has
                                                                                // become active while the window was open.
                                                                                if (r->getProcessor() != nullptr
                                                                                    && r->getProcessor()->scanLayers.getActiveAnalyser() == analyser)
                                                                                    r->getExtraction().applyAudioOffsetText (
                                                                                        window->getTextEditorContents ("offset"));
                                                                            }),
                                 false);
    }

    void RollExtraction::openScanDisplayRangeDialog()
    {
        auto* a = activeAnalyserOf (roll);
        // The analyser is needed only for its sample rate. The range itself is kept by the roll,
        // not by the layer.
        if (a == nullptr)
            return;
        // Half the sample rate is the highest frequency the audio can hold: 22050 Hz at 44100. It
        // is worked out now and handed to the callback, so a later change of layer does not alter
        // it.
        const double nyquist = a->getSampleRate() * 0.5;
        auto window = std::make_shared<juce::AlertWindow> (
            "Scan display range",
            "Show only this frequency band. Display only: audio, extraction and tuning are untouched, and the keyboard stays aligned.\n"
            "Leave both empty for the full range. Analysis covers 27.5 Hz (A0) to 4186 Hz (C8).",
            juce::MessageBoxIconType::QuestionIcon, &roll);
        const auto& plumbing = roll.getPlumbing();
        // An end that is not above 0 is unset and shows as an empty box, matching the window's
        // advice to leave both empty for the full range.
        const auto text = [] (double hz) { return hz > 0.0 ? juce::String (hz, 1) : juce::String(); };
        window->addTextEditor ("min", text (plumbing.scanRangeMinHz), "Min Hz");
        window->addTextEditor ("max", text (plumbing.scanRangeMaxHz), "Max Hz");
        window->addButton ("OK", 1);
        window->addButton ("Cancel", 0);
        heldRangeWindow = window;
        auto apply = roll.makeScanRangeCallback (nyquist);
        // Cancel also reaches the callback, with false as its first argument, so the callback has
        // to tell the two answers apart. The captured window stays alive until its texts have been
        // read.
        window->enterModalState (true, juce::ModalCallbackFunction::create ([window, apply] (int result)
                                                                            {
                                                                                apply (result == 1, window->getTextEditorContents ("min").trim(),
                                                                                       window->getTextEditorContents ("max").trim());
                                                                            }),
                                 false);
    }

    juce::String RollExtraction::getScanDisplayRangeText() const
    {
        const auto& plumbing = roll.getPlumbing();
        // Reads the same two values that fill the range dialog, so the label and the dialog agree.
        return scanDisplayRangeText (plumbing.scanRangeMinHz, plumbing.scanRangeMaxHz);
    }

    void RollExtraction::openGradientStopPicker (int layerId, int stopIndex)
    {
        auto* p = roll.getProcessor();
        auto* layer = p != nullptr ? p->scanLayers.findLayer (layerId) : nullptr;
        // A layer without gradient stops has no colour to edit, so no picker opens.
        if (layer == nullptr || layer->analyser == nullptr || layer->analyser->gradientStops.empty())
            return;
        const auto& stops = layer->analyser->gradientStops;
        const int index = stopIndex >= 0 ? std::min (stopIndex, (int)stops.size() - 1) : 0;
        auto selector = std::make_unique<GradientStopSelector> (juce::Colour (stops[(size_t)index].argb));
        // The target keeps the layer's id and the stop index as it was passed in, not clamped.
        // Each pick clamps it again, because the number of stops may have changed by then.
        const LayerStopColourTarget target {juce::Component::SafePointer<PianoRollEditor> (&roll), layerId, stopIndex};
        selector->onPick = [target] (juce::Colour c) { setScanLayerPaletteColour (target, c); };
        // Must be taken before the selector is moved away below, which leaves the local pointer
        // null.
        lastStopPicker = selector.get();
        // The picker points at the panel's strip, or at a 10 by 10 square in the middle of the
        // roll when the strip has no area.
        const auto anchor = roll.getExtraction().panel().rects.strip.isEmpty() ? roll.getLocalBounds().withSizeKeepingCentre (10, 10)
                                                                              : roll.getExtraction().panel().rects.strip.toNearestInt();
        // Either way the ownership of the selector passes on here: to the hook when one is set,
        // else to the call-out box.
        if (onOpenPicker)
            onOpenPicker (std::move (selector), anchor);
        else
            juce::CallOutBox::launchAsynchronously (std::move (selector), anchor, &roll);
    }
} // namespace quillotone::scan
