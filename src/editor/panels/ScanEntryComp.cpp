/*
 * Draws and drives the bodies of three frames: the choice of a scan source, the progress of a
 * render and the finished file. Each body knows nothing of the editor and reports through
 * std::function members, which may be unset and are tested before each call. The scan entry writes
 * its two choices through pointers it does not own, then derives its button states from them
 * again. The progress body polls a shared atomic on a timer. The result body paints its own
 * buttons and finds them again by rectangle in the mouse handlers, so painting and hit testing
 * must share the same geometry.
 */
#include "editor/panels/ScanEntryComp.h"

#include "editor/panels/RevealInFolder.h"
#include "settings/ThemeColours.h"
#include "ui/StyleDrawing.h"
#include "ui/StyleFonts.h"
#include "ui/StandardCursors.h"
#include "ui/FileDragOut.h"

#include <cmath>

namespace quillotone
{
    namespace
    {
        void styleButton (juce::TextButton& b)
        {
            const auto accent = juce::Colour (PianoColors::accent());
            b.setColour (juce::TextButton::buttonColourId, juce::Colour (0xFF121C2C));
            // The cast picks the overload that takes alpha as 0 to 255; the float one takes 0 to
            // 1. 0x3D is 61 of 255, about 24 % opacity.
            b.setColour (juce::TextButton::buttonOnColourId, accent.withAlpha ((juce::uint8) 0x3D));
            b.setColour (juce::TextButton::textColourOffId, juce::Colour (0xFFCBD7E7));
            b.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
        }

        // Gives the extension in lower case with its dot, or an empty string: "takes\Kick.WAV"
        // becomes "Kick.WAV", then ".wav". Folders are cut off first, so the dot in
        // "my.takes/kick" does not count.
        juce::String extensionOf (const juce::String& path)
        {
            const auto name = path.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
            // fromLastOccurrenceOf returns the whole text when nothing is found, so a name without
            // a dot needs its own case.
            return name.containsChar ('.') ? name.fromLastOccurrenceOf (".", true, false).toLowerCase() : juce::String();
        }
    } // namespace

    // Either pointer may be null, and the matching choice then shows its default. Otherwise both
    // targets must outlive this component, as the click handlers write through them.
    ScanEntryComp::ScanEntryComp (bool render, bool loop, bool layers, int* range, bool* replace)
        : canRender (render), loopAvailable (loop), hasLayers (layers), rangeMode (range), replaceLayer (replace)
    {
        setSize (520, 252);
        for (auto* b : {&renderButton, &loadButton, &loopButton, &wholeButton, &newLayerButton, &replaceButton})
        {
            styleButton (*b);
            addAndMakeVisible (*b);
        }
        // Two columns of 252 with a gap of 16 fill the width of 520. paint() places its captions
        // by the same fixed numbers, so a moved button needs its caption moved too.
        renderButton.setBounds (0, 8, 252, 48);
        loadButton.setBounds (268, 8, 252, 48);
        loopButton.setBounds (96, 84, 100, 27);
        wholeButton.setBounds (202, 84, 112, 27);
        newLayerButton.setBounds (96, 121, 100, 27);
        replaceButton.setBounds (202, 121, 122, 27);
        // A disabled button takes no click at all; the handlers check again for direct calls.
        renderButton.setEnabled (canRender);
        loopButton.setEnabled (loopAvailable);
        replaceButton.setEnabled (hasLayers);
        // A choice kept from an earlier panel may no longer be possible: a stored range of 1
        // without a loop is written back as 0, so the owner reads the same value that the buttons
        // show.
        if (!loopAvailable && rangeMode != nullptr)
            *rangeMode = 0;
        if (!hasLayers && replaceLayer != nullptr)
            *replaceLayer = false;

        // The callback may close this panel, so it stays the last step of the handler.
        renderButton.onClick = [this]
        {
            if (canRender && onRenderCurrentTrack)
                onRenderCurrentTrack();
        };
        loadButton.onClick = [this]
        {
            if (onLoadFile)
                onLoadFile();
        };
        // The option handlers only write the choice; the refresh then sets all four toggles from
        // the stored values. That keeps each pair exclusive without a radio group.
        loopButton.onClick = [this]
        {
            if (loopAvailable && rangeMode != nullptr)
                *rangeMode = 1;
            refreshExportOptionButtons();
        };
        wholeButton.onClick = [this]
        {
            if (rangeMode != nullptr)
                *rangeMode = 0;
            refreshExportOptionButtons();
        };
        newLayerButton.onClick = [this]
        {
            if (replaceLayer != nullptr)
                *replaceLayer = false;
            refreshExportOptionButtons();
        };
        replaceButton.onClick = [this]
        {
            if (hasLayers && replaceLayer != nullptr)
                *replaceLayer = true;
            refreshExportOptionButtons();
        };
        refreshExportOptionButtons();
    }

    // Works from the stored values alone, so it can be called again after the owner changes them.
    // A null pointer reads as whole track and new layer.
    void ScanEntryComp::refreshExportOptionButtons()
    {
        const int range = rangeMode != nullptr ? *rangeMode : 0;
        const bool replace = replaceLayer != nullptr && *replaceLayer;
        // A notified toggle would run the button's onClick, which calls this method again.
        loopButton.setToggleState (range == 1 && loopAvailable, juce::dontSendNotification);
        // Without a loop the whole track shows as chosen whatever is stored: range 1 with
        // loopAvailable false gives Loop off and Whole track on.
        wholeButton.setToggleState (range == 0 || !loopAvailable, juce::dontSendNotification);
        newLayerButton.setToggleState (!replace, juce::dontSendNotification);
        replaceButton.setToggleState (replace && hasLayers, juce::dontSendNotification);
        repaint();
    }

    bool ScanEntryComp::isScannableAudio (const juce::String& path)
    {
        // The list is built once, on first use. Its entries need the dot and lower case to match
        // extensionOf, and an empty extension matches none of them.
        static const juce::StringArray extensions{".wav", ".mp3", ".ogg", ".flac", ".aiff", ".aif"};
        return extensions.contains (extensionOf (path));
    }

    void ScanEntryComp::paint (juce::Graphics& g)
    {
        g.setFont (juraMediumFont (11.0f));
        g.setColour (juce::Colour (0xFF75859C));
        // The captions start at y 59, just under the buttons, which end at 8 + 48 = 56.
        g.drawText (canRender ? "Synth + FX + master, rendered and scanned in one step" : "Load a synth before rendering the current track",
                    juce::Rectangle<int> (0, 59, 252, 16), juce::Justification::centred, true);
        g.drawText ("WAV, MP3, FLAC, OGG or AIFF", juce::Rectangle<int> (268, 59, 252, 16), juce::Justification::centred, true);
        g.setFont (sairaSemiBoldFont (10.0f));
        g.setColour (juce::Colour (0xFF93A4BA));
        g.drawText ("RANGE", juce::Rectangle<int> (0, 84, 82, 27), juce::Justification::centredLeft, true);
        g.drawText ("ADD AS", juce::Rectangle<int> (0, 121, 82, 27), juce::Justification::centredLeft, true);

        const auto accent = juce::Colour (PianoColors::accent());
        // The drop zone is only drawn: the drag callbacks ignore the position, so a drop anywhere
        // on the component counts.
        g.setColour (dragOver ? accent.withAlpha ((juce::uint8) 0x1F) : juce::Colours::black.withAlpha ((juce::uint8) 0x18));
        g.fillRoundedRectangle (juce::Rectangle<float> (0.0f, 170.0f, 520.0f, 64.0f), 7.0f);
        g.setColour (dragOver ? accent.withAlpha ((juce::uint8) 0xBF) : juce::Colour (0xFF344258));
        // Inset by half a pixel on each side, so the 1 px stroke falls inside the filled area and
        // is not cut at the component's edge.
        g.drawRoundedRectangle (juce::Rectangle<float> (0.5f, 170.5f, 519.0f, 63.0f), 7.0f, 1.0f);
        g.setFont (juraSemiBoldFont (12.0f));
        g.setColour (dragOver ? juce::Colours::white : juce::Colour (0xFF9AABC0));
        g.drawText (dragOver ? "DROP TO LOAD" : "or drop audio here", juce::Rectangle<int> (0, 170, 520, 64), juce::Justification::centred, true);
    }

    // One readable file is enough to accept a mixed drag; filesDropped sorts out the rest.
    bool ScanEntryComp::isInterestedInFileDrag (const juce::StringArray& files)
    {
        for (const auto& f : files)
            if (isScannableAudio (f))
                return true;
        return false;
    }

    void ScanEntryComp::fileDragEnter (const juce::StringArray&, int, int)
    {
        dragOver = true;
        repaint();
    }

    void ScanEntryComp::fileDragExit (const juce::StringArray&)
    {
        dragOver = false;
        repaint();
    }

    void ScanEntryComp::filesDropped (const juce::StringArray& files, int, int)
    {
        // The drop ends the hover as well, and the state has to be cleared before the callback can
        // close the panel.
        dragOver = false;
        repaint();
        // The first readable file wins and the others are ignored: notes.txt, a.wav and b.mp3
        // together load a.wav.
        for (const auto& f : files)
            if (isScannableAudio (f))
            {
                // The callback closes the panel: nothing of this may be touched after it.
                if (onFileDropped)
                    onFileDropped (juce::File (f));
                return;
            }
    }

    //==============================================================================
    ExportProgressComp::ExportProgressComp (std::shared_ptr<const std::atomic<float>> p, bool scan) : progress (std::move (p)), forScan (scan)
    {
        setSize (360, 62);
        // The value is polled about 15 times a second (1000 / 66), so the writer of the atomic
        // never has to call into the component.
        startTimer (66);
    }

    juce::String ExportProgressComp::titleText() const
    {
        // A null pointer reads as 0 and values out of range are clamped, so the title stays within
        // 0% and 100%. A share of 0.426 shows as 43%, and from about 0.995 on the title already
        // says 100%.
        const float p = juce::jlimit (0.0f, 1.0f, progress != nullptr ? progress->load() : 0.0f);
        return juce::String (forScan ? "Rendering for Scan - " : "Rendering offline - ") + juce::String (juce::roundToInt (p * 100.0f)) + "%";
    }

    void ExportProgressComp::paint (juce::Graphics& g)
    {
        const float p = juce::jlimit (0.0f, 1.0f, progress != nullptr ? progress->load() : 0.0f);
        const float w = (float) getWidth();
        g.setFont (juraSemiBoldFont (12.5f));
        g.setColour (juce::Colour (0xFFE2E8F0));
        g.drawText (titleText(), juce::Rectangle<float> (10.0f, 2.0f, w - 20.0f, 16.0f), juce::Justification::centredLeft, true);
        g.setColour (juce::Colour (0xFF0B1322));
        g.fillRoundedRectangle (10.0f, 24.0f, w - 20.0f, 13.0f, 6.5f);
        g.setColour (juce::Colour (0xFF22C55E));
        // The bar is at least as wide as it is high, which keeps its rounded ends whole. At a
        // width of 360 the track is 340: a share of 0.25 gives 85, while 0.01 would give 3.4 and
        // is drawn as 13.
        g.fillRoundedRectangle (10.0f, 24.0f, juce::jmax ((w - 20.0f) * p, 13.0f), 13.0f, 6.5f);
        g.setFont (juraMediumFont (10.0f));
        g.setColour (juce::Colour (0xFF64748B));
        g.drawText ("Faster than realtime when the synth allows it.", juce::Rectangle<float> (10.0f, 44.0f, w - 20.0f, 14.0f),
                    juce::Justification::centredLeft, true);
    }

    //==============================================================================
    AudioExportResultComp::AudioExportResultComp (juce::File f, juce::String d, juce::String s, juce::String desc, juce::String stats)
        : file (std::move (f)), duration (std::move (d)), size (std::move (s)), description (std::move (desc)), statistics (std::move (stats))
    {
        setSize (380, 190);
        // Both actions get working defaults here and can be replaced after construction. The
        // result of revealInFolder is dropped, so a failed start shows nothing in this panel.
        openFolder = [] (const juce::File& folder) { revealInFolder (folder); };
        dragFileOut = [] (const juce::File& rendered) { quillotone::dragFilesOut ({rendered.getFullPathName()}); };
    }

    juce::String AudioExportResultComp::headerText() const
    {
        // The separator is written as UTF-8 bytes and so needs fromUTF8; the plain constructor of
        // juce::String expects ASCII.
        const auto dot = juce::String::fromUTF8 (" \xc2\xb7 ");
        return duration + dot + size + dot + description;
    }

    void AudioExportResultComp::paintButton (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text, bool hovered)
    {
        // The outline is inset by half a pixel for the stroke, and the size is held at zero or
        // more so that a very small area gives no negative rectangle.
        const auto r = area.toFloat();
        const auto shape = chamferedPanelPath ({r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (r.getWidth() - 1.0f, 0.0f),
                                                juce::jmax (r.getHeight() - 1.0f, 0.0f)},
                                               4.0f, 6.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (PianoColors::buttonColour (0xFF0A0E18, hovered)), 0.0f, r.getY(),
                                                 juce::Colour (PianoColors::buttonPressedColour (0xFF050810)), 0.0f, r.getBottom(), false));
        g.fillPath (shape);
        // A light theme button gets a dark highlight line.
        const auto themed = PianoColors::buttonColour (0);
        // Brightness is judged only for a non-zero colour. Above 0.5 the line is black at 16 of
        // 255, about 6 %; otherwise it is white at 21 of 255, about 8 %.
        g.setColour (juce::Colour (themed != 0 && juce::Colour (themed).getBrightness() > 0.5f ? 0x10000000u : 0x15FFFFFFu));
        g.fillRect (r.getX() + 6.0f, r.getY() + 0.5f, r.getWidth() - 12.0f, 1.0f);
        g.setColour (hovered ? juce::Colour (PianoColors::accent()).withAlpha ((juce::uint8) 0xCC)
                             : juce::Colour (PianoColors::buttonOutlineColour (0xFF475569)));
        g.strokePath (shape, juce::PathStrokeType (0.9f));
        g.setFont (sairaSemiBoldFont (11.0f));
        g.setColour (hovered ? juce::Colours::white : juce::Colour (0xFFE2E8F0));
        g.drawText (text, area, juce::Justification::centred, true);
    }

    void AudioExportResultComp::paint (juce::Graphics& g)
    {
        const float w = (float) getWidth();
        const auto accent = juce::Colour (PianoColors::accent());
        g.setColour (juce::Colour (PianoColors::playColour()));
        g.fillEllipse (2.0f, 6.0f, 8.0f, 8.0f);
        g.setFont (juraMediumFont (11.0f));
        g.setColour (juce::Colour (0xFFCBD5E1));
        g.drawText (headerText(), juce::Rectangle<int> (16, 0, getWidth() - 16, 20), juce::Justification::centredLeft, true);

        // The zone runs from y 26 to 118 here and in getDragZone (26 + 92); change both together,
        // or the highlight and the drag area drift apart.
        if (dragHover)
            g.setGradientFill (juce::ColourGradient (accent.withAlpha (0.14f), 0.0f, 26.0f, accent.withAlpha (0.06f), 0.0f, 118.0f, false));
        else
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xE0101820), 0.0f, 26.0f, juce::Colour (0xF0060A12), 0.0f, 118.0f, false));
        g.fillRoundedRectangle (0.0f, 26.0f, w, 92.0f, 6.0f);
        g.setColour (dragHover ? accent : juce::Colour (0xFF334155));
        g.drawRoundedRectangle (0.5f, 26.5f, w - 1.0f, 91.0f, 6.0f, dragHover ? 1.4f : 1.0f);
        g.setColour (juce::Colour (0x12FFFFFF));
        g.fillRect (6.0f, 26.0f, w - 12.0f, 1.0f);

        const float cx = w / 2.0f;
        // An arrow pointing up over a base line, built around the centre: the stem runs from y 58
        // to 40, the head spreads 7 to each side and the line below is 24 wide.
        juce::Path icon;
        icon.startNewSubPath (cx, 58.0f);
        icon.lineTo (cx, 40.0f);
        icon.startNewSubPath (cx - 7.0f, 47.0f);
        icon.lineTo (cx, 40.0f);
        icon.lineTo (cx + 7.0f, 47.0f);
        icon.startNewSubPath (cx - 12.0f, 62.0f);
        icon.lineTo (cx + 12.0f, 62.0f);
        g.setColour (dragHover ? accent : juce::Colour (0xFF94A3B8));
        g.strokePath (icon, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setFont (juraSemiBoldFont (13.0f));
        g.setColour (dragHover ? juce::Colours::white : juce::Colour (0xFFE2E8F0));
        g.drawText ("Drag to DAW", juce::Rectangle<int> (0, 70, getWidth(), 18), juce::Justification::centred, true);
        g.setFont (juraMediumFont (10.0f));
        g.setColour (juce::Colour (0xFF64748B));
        g.drawText ("Drop it on your DAW's arrangement or sample browser", juce::Rectangle<int> (0, 90, getWidth(), 14),
                    juce::Justification::centred, true);
        g.setFont (juraMediumFont (9.5f));
        // Only the font changes for the statistics; the colour set for the hint above still
        // applies.
        g.drawText (statistics, juce::Rectangle<int> (0, 126, getWidth(), 14), juce::Justification::centredLeft, true);
        // hoveredButton holds 1 for SAVE AS..., 2 for SHOW IN FOLDER and 0 for neither, as
        // mouseMove sets it.
        paintButton (g, getSaveAsBounds(), "SAVE AS...", hoveredButton == 1);
        paintButton (g, getShowInFolderBounds(), "SHOW IN FOLDER", hoveredButton == 2);
    }

    void AudioExportResultComp::mouseMove (const juce::MouseEvent& e)
    {
        const auto p = e.getPosition();
        // At a width of 380 the buttons cover x 0 to 186 and 194 to 380, so a pointer at 190 lies
        // in the gap and gives 0.
        const int button = getSaveAsBounds().contains (p) ? 1 : getShowInFolderBounds().contains (p) ? 2 : 0;
        const bool zone = getDragZone().contains (p);
        // Cursor and repaint follow only a change of target, not every pixel of movement.
        if (button != hoveredButton || zone != dragHover)
        {
            hoveredButton = button;
            dragHover = zone;
            setMouseCursor (standardCursor (button != 0 ? juce::MouseCursor::PointingHandCursor
                                            : zone      ? juce::MouseCursor::DraggingHandCursor
                                                        : juce::MouseCursor::NormalCursor));
            repaint();
        }
    }

    // No mouseMove arrives once the pointer is outside, so the highlight has to be taken back
    // here.
    void AudioExportResultComp::mouseExit (const juce::MouseEvent&)
    {
        if (hoveredButton != 0 || dragHover)
        {
            hoveredButton = 0;
            dragHover = false;
            repaint();
        }
    }

    // The buttons act on the press, not on the release. A press in the drag zone does nothing yet;
    // mouseDrag decides about it.
    void AudioExportResultComp::mouseDown (const juce::MouseEvent& e)
    {
        const auto p = e.getPosition();
        if (getSaveAsBounds().contains (p))
        {
            if (onSaveAs)
                onSaveAs();
        }
        else if (getShowInFolderBounds().contains (p))
        {
            // The folder itself is passed, which revealInFolder opens as it is.
            if (openFolder)
                openFolder (file.getParentDirectory());
        }
    }

    void AudioExportResultComp::mouseDrag (const juce::MouseEvent& e)
    {
        // The press position must lie in the zone, not the current one, so a drag may leave the
        // zone before it starts. A move of 3 by 4 pixels has a distance of 5 and starts it; 2 by 3
        // is about 3.6 and does not.
        if (dragStarted || !getDragZone().contains (e.getMouseDownPosition()) || juce::roundToInt (e.getDistanceFromDragStart()) < 5)
            return;
        // Set before the file is checked, so each press makes one attempt at most: if the file is
        // gone, further movement does not try again.
        dragStarted = true;
        if (file.existsAsFile() && dragFileOut)
            dragFileOut (file);
    }

    // Arms the zone for the next press.
    void AudioExportResultComp::mouseUp (const juce::MouseEvent&) { dragStarted = false; }
} // namespace quillotone
