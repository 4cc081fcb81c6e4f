/*
 * Lets the user pick a tuning by category, a root and a reference pitch, and describes as text
 * what that does to the notes handed in; applying is left to onApply. allPresets holds the
 * catalogue followed by the library's tunings, and selectedPreset, an index into it, decides the
 * shown category and which rows exist. A changed choice ends in controlChanged, which renews the
 * preview, the child bounds and the picture. controls() records the row numbers by which resized,
 * the painting and the hit tests find their places in layoutHits.
 */
#include "pianoroll/dialogs/TuneDialog.h"

#include "transforms/NoteRoots.h"
#include "transforms/Retune.h"
#include "transforms/TuneApply.h"
#include "transforms/TuningCatalogue.h"
#include "transforms/TuningFiles.h"
#include "settings/ThemeColours.h"
#include "ui/StandardCursors.h"
#include "ui/StyleFonts.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{

TuneDialog::TuneDialog() : ToolDialog ("Tune Points", baseWidth, baseHeight)
{
    // The presets must be loaded before refreshPreview at the end reads the selected one.
    reloadPresets();
    referenceEntry.setText (juce::String (referenceHz, 1), false);
    // This limits the characters, not the form: a text such as "4.4.0" can still be typed, so the
    // number comes from parseTuneReference.
    referenceEntry.setInputRestrictions (6, "0123456789.");
    referenceEntry.onReturnKey = [this] { commitReferenceText(); };
    referenceEntry.onFocusLost = [this] { commitReferenceText(); };
    referenceEntry.setJustification (juce::Justification::centred);
    referenceEntry.setFont (juraMediumFont (13.0f));
    referenceEntry.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFF1E293B));
    referenceEntry.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    referenceEntry.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xFF475569));
    referenceEntry.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (PianoColors::accent()));
    // setFont covers only text entered after it, and the number was set above, so the existing
    // text is restyled here.
    referenceEntry.applyFontToAllText (juraMediumFont (13.0f));
    addAndMakeVisible (referenceEntry);
    previewBox.setMultiLine (true);
    previewBox.setReadOnly (true);
    previewBox.setCaretVisible (false);
    previewBox.setFont (juraMediumFont (12.0f));
    previewBox.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFF0D1117));
    previewBox.setColour (juce::TextEditor::textColourId, juce::Colour (0xFFE2E8F0));
    previewBox.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xFF334155));
    previewBox.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xFF334155));
    addAndMakeVisible (previewBox);
    refreshPreview();
}

void TuneDialog::reloadPresets()
{
    allPresets = buildTuningCatalogue();
    for (auto& t : readTuningLibrary())
        allPresets.push_back (std::move (t));
    // The selection is an index, so a shorter list could leave it past the end: with 40 tunings
    // left, 40 becomes 39. An empty list gives 0, which selectedTuning still checks.
    selectedPreset = juce::jlimit (0, std::max (0, (int) allPresets.size() - 1), selectedPreset);
}

void TuneDialog::setNotes (std::vector<NoteData> n)
{
    // The dialog keeps its own list, and later preview lines are made from it. The sort is stable,
    // so notes of equal pitch stay in the order given.
    notes = std::move (n);
    // The preview lists them from the lowest up; the root selector starts at the lowest.
    std::stable_sort (notes.begin(), notes.end(), [] (const NoteData& a, const NoteData& b) { return a.noteNumber < b.noteNumber; });
    // The second modulo keeps the result in 0..11 for negative numbers too: 61 gives 1 and -1
    // gives 11. With no notes the earlier root stays.
    if (!notes.empty())
        rootPc = ((notes.front().noteNumber % 12) + 12) % 12;
    refreshPreview();
    repaint();
}

const TuningPreset& TuneDialog::selectedTuning() const
{
    // An empty preset stands in for a bad index, so callers need no null check. Otherwise the
    // reference points into allPresets and must not be kept across reloadPresets.
    static const TuningPreset none;
    if (selectedPreset < 0 || selectedPreset >= (int) allPresets.size())
        return none;
    return allPresets[(size_t) selectedPreset];
}

// Built from the tunings themselves, so a category without any has no tab. The natural sort
// compares digits as numbers, putting "Set 2" before "Set 10".
juce::StringArray TuneDialog::categories() const
{
    juce::StringArray out;
    for (const auto& t : allPresets)
        out.addIfNotAlreadyThere (t.category);
    out.sortNatural();
    return out;
}

juce::String TuneDialog::shownCategory() const { return selectedTuning().category; }

// Returns indices into allPresets, in its order. They go stale when reloadPresets rebuilds the
// list.
std::vector<int> TuneDialog::presetsInCategory (const juce::String& category) const
{
    std::vector<int> out;
    for (size_t i = 0; i < allPresets.size(); ++i)
        if (allPresets[i].category == category)
            out.push_back ((int) i);
    return out;
}

// An index out of range is ignored. The list is scrolled before controlChanged so that the repaint
// shows the new position.
void TuneDialog::selectPreset (int index)
{
    if (index < 0 || index >= (int) allPresets.size())
        return;
    selectedPreset = index;
    revealSelected();
    controlChanged();
}

// Runs on Return, on focus loss and on Apply, so one entry can be committed more than once. The
// field is rewritten from the parsed number to show the value in use, to one decimal.
void TuneDialog::commitReferenceText()
{
    referenceHz = parseTuneReference (referenceEntry.getText());
    referenceEntry.setText (juce::String (referenceHz, 1), false);
    controlChanged();
}

// Gives one line per note when the root is fixed or no note has pitch points, else one line per
// pitch event under beat headings. It only builds text and leaves the notes alone.
juce::String TuneDialog::previewText() const
{
    const auto& t = selectedTuning();
    juce::StringArray lines;
    // One note has no other note to take its root from: the selector gives it.
    const bool rootFromNotes = autoRoot && t.rootDependent && notes.size() > 1;
    const bool anyPoints = std::any_of (notes.begin(), notes.end(), [] (const NoteData& n) { return !n.pitchPoints.empty(); });
    if (!rootFromNotes || !anyPoints)
    {
        for (const auto& n : notes)
        {
            // The root is looked up at each note's own start, so notes at different beats can get
            // different roots. Without that lookup they all share rootPc.
            const int root = rootFromNotes ? findBassPitchClassAt (notes, n.startBeat, n.id, 0.0, false) : rootPc;
            lines.add (describeNoteRetune (n, t, root, referenceHz));
        }
        return lines.joinIntoString ("\n");
    }

    // With bends the root moves along the pattern: one line per plain note and per point, under a
    // heading wherever the beat moves on.
    struct Event
    {
        double beat;
        int pitch;
        // Points into notes, which must not change while the events are in use.
        const NoteData* owner;
    };
    std::vector<Event> events;
    for (const auto& n : notes)
    {
        // A note without points counts once, at its start. One with points is represented by those
        // alone.
        if (n.pitchPoints.empty())
            events.push_back ({ n.startBeat, n.noteNumber, &n });
        // The point's time is a fraction of the note's length and its value is added to the note
        // number: note 60 at beat 4 with length 2 and a point at 0.5 worth 2.4 gives beat 5 and
        // pitch 62.
        for (const auto& p : n.pitchPoints)
            events.push_back ({ n.startBeat + p.time * n.lengthBeats, (int) std::lround (n.noteNumber + p.value), &n });
    }
    std::stable_sort (events.begin(), events.end(), [] (const Event& a, const Event& b)
                      { return std::abs (a.beat - b.beat) <= 0.01 ? a.pitch < b.pitch : a.beat < b.beat; });
    double headingBeat = 0.0;
    bool first = true;
    for (const auto& e : events)
    {
        const auto& n = *e.owner;
        // A point with time 1 falls exactly on the note's end, and the root lookup is told so. The
        // 1e-9 absorbs rounding in the sum; a note of zero length never counts as ended.
        const bool atEnd = n.lengthBeats > 0.0 && e.beat >= n.startBeat + n.lengthBeats - 1e-9;
        const int root = findBassPitchClassAt (notes, e.beat, n.id, 0.0, atEnd);
        // Measured from the last heading, not the last event: beats 1.000, 1.004 and 1.012 give
        // headings at the first and the third. A heading names the root of the event that opens
        // it.
        if (first || std::abs (e.beat - headingBeat) > 0.01)
        {
            // The bytes are UTF-8 for a horizontal line character and need CharPointer_UTF8, as a
            // plain char literal is taken as ASCII.
            lines.add (juce::String (juce::CharPointer_UTF8 ("\xe2\x94\x80\xe2\x94\x80")) + " Beat " + juce::String (e.beat, 1) + ": Root "
                       + sharpPitchClassName (root) + juce::String (juce::CharPointer_UTF8 (" \xe2\x94\x80\xe2\x94\x80")));
            headingBeat = e.beat;
            first = false;
        }
        // The event's pitch is passed along so that the line describes the bent pitch, not the
        // note's own.
        lines.add (describeNoteRetune (n, t, root, referenceHz, e.pitch));
    }
    return lines.joinIntoString ("\n");
}

void TuneDialog::refreshPreview() { previewBox.setText (previewText(), false); }

// The same line whether the dialog tunes notes or points: the preview says which.
juce::String TuneDialog::subtitle() { return "Apply microtonal tuning to selected notes"; }

// The row numbers are noted while the list is built, because optional rows shift the later ones.
// For a root-dependent tuning with Auto on, the reference row is 3 and the preview 4; with Auto
// off the Root row takes 3 and they become 4 and 5. For other tunings they are 2 and 3.
std::vector<ToolDialog::Control> TuneDialog::controls()
{
    std::vector<Control> list;

    Control tabs; // the category tabs, painted and hit by the dialog
    tabs.kind = Kind::note;
    tabs.height = 26.0f;
    tabsRow = (int) list.size();
    list.push_back (tabs);

    Control tunings; // the shown category's scrolled list, painted and hit by the dialog
    tunings.kind = Kind::note;
    tunings.height = 90.0f;
    listRow = (int) list.size();
    list.push_back (tunings);

    if (selectedTuning().rootDependent)
    {
        Control automatic;
        automatic.kind = Kind::toggle;
        automatic.label = "Auto";
        automatic.get = [this] { return autoRoot ? 1.0 : 0.0; };
        automatic.set = [this] (double v) { autoRoot = v > 0.5; };
        list.push_back (automatic);
    }

    if (selectedTuning().rootDependent && !autoRoot) // with Auto the notes give the root
    {
        Control root;
        root.kind = Kind::stepper;
        root.label = "Root";
        root.min = 0;
        root.max = 11;
        // The stepper works in doubles while rootPc is an int held to 0..11, the range the name
        // lookup in format is given.
        root.get = [this] { return (double) rootPc; };
        root.set = [this] (double v) { rootPc = juce::jlimit (0, 11, (int) v); };
        root.format = [] (double v) { return sharpPitchClassName ((int) v); };
        list.push_back (root);
    }

    Control reference; // the row the reference entry sits in
    reference.kind = Kind::note;
    reference.label = "Ref:";
    reference.height = 28.0f;
    referenceRow = (int) list.size();
    list.push_back (reference);

    Control preview;
    preview.kind = Kind::note;
    preview.height = 150.0f;
    previewRow = (int) list.size();
    list.push_back (preview);

    // Only tunings from the library can be deleted, so a built-in selection has no such button.
    // The press reads selectedPreset when it happens, not when the row was built.
    if (!selectedTuning().builtIn)
    {
        Control remove;
        remove.kind = Kind::button;
        remove.label = "Delete";
        remove.colour = 0xFF7F1D1D;
        remove.press = [this] { deleteTuning (selectedPreset); };
        list.push_back (remove);
    }

    Control import;
    import.kind = Kind::button;
    import.label = "Import .scl";
    import.colour = 0xFF334155;
    import.press = [this] { importScalaFile(); };
    list.push_back (import);

    // The entry takes its text on Return or at a focus loss, which comes a message-loop turn after
    // the click on Apply: Apply takes it as it stands.
    addCancelAndApply (list, [this] {
        // Committed before the callback, so that onApply finds the typed reference in referenceHz.
        commitReferenceText();
        if (onApply)
            onApply();
    }, "Apply Tuning");
    return list;
}

void TuneDialog::resized()
{
    // The two text editors are real child components and must be placed over their rows. Part -2
    // picks the hit that covers the whole row.
    for (const auto& h : layoutHits())
    {
        if (h.control == referenceRow && h.part == -2)
        {
            // In the control column, as wide as "600.0" needs.
            const auto row = h.rect.getSmallestIntegerContainer();
            // Skips the first 36% of the row, where the label is: in a row 300 px wide that is 108
            // px, then a field 70 px wide at scale 1.
            referenceEntry.setBounds (row.withTrimmedLeft ((int) (h.rect.getWidth() * 0.36f)).withWidth ((int) (70.0f * scale())).reduced (0, 2));
        }
        if (h.control == previewRow && h.part == -2)
            previewBox.setBounds (h.rect.getSmallestIntegerContainer());
    }
}

// Every change of tuning, root or reference ends here. The dialog's own size has not changed, so
// JUCE would not call resized by itself.
void TuneDialog::controlChanged()
{
    refreshPreview();
    resized(); // rows come and go with the tuning's root dependence
    repaint();
}

void TuneDialog::importScalaFile()
{
    FileChooserRequest request;
    request.title = "Import Scala Tuning File";
    request.filter = "*.scl";
    // The file is chosen asynchronously and the dialog may be closed by then; the SafePointer
    // makes a late answer do nothing.
    juce::Component::SafePointer<TuneDialog> self (this);
    auto answer = [self] (const juce::File& file)
    {
        if (auto* d = self.getComponent())
            d->importChosenScalaFile (file);
    };
    // A chooser supplied from outside takes the request over, and the framework's one is then not
    // created.
    if (chooseFile)
    {
        chooseFile (request, answer);
        return;
    }
    // The framework's own chooser, so a path can be typed; a second import replaces the first.
    chooser = std::make_unique<juce::FileChooser> (request.title, request.startFolder, request.filter, false);
    // launchAsync returns at once, so the chooser has to live in a member until the answer comes.
    // A dismissed chooser answers with an empty file, which importChosenScalaFile ignores.
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [answer] (const juce::FileChooser& c) { answer (c.getResult()); });
}

// Returns true only once the file is gone from the library folder. Built-in tunings and bad
// indices are refused without a message.
bool TuneDialog::deleteTuning (int index)
{
    if (index < 0 || index >= (int) allPresets.size() || allPresets[(size_t) index].builtIn)
        return false;
    const auto name = allPresets[(size_t) index].name;
    const auto file = tuningLibraryFolder().getChildFile (tuningFileName (name));
    // A file that is missing counts as a failure just like one that cannot be deleted; list and
    // selection then stay as they are.
    if (!file.existsAsFile() || !file.deleteFile())
    {
        if (onMessage)
            onMessage ("Could not delete the tuning " + name);
        return false;
    }
    // Copied before the reload, which replaces the entry it comes from.
    const auto category = allPresets[(size_t) index].category;
    reloadPresets();
    // Stay in the category while it still has tunings, else fall back to the first.
    const auto left = presetsInCategory (category);
    selectedPreset = left.empty() ? 0 : left.front();
    // The new selection is the first of its category, so the top of the list shows it.
    listScroll = 0.0f;
    controlChanged();
    return true;
}

void TuneDialog::importChosenScalaFile (const juce::File& file)
{
    if (file.getFullPathName().isEmpty())
        return; // the chooser was dismissed
    const auto outcome = importScalaAsCustomTuning (file);
    // Nothing was added to the library, so the list and the selection stay, and the reason goes to
    // onMessage.
    if (!outcome.written)
    {
        if (onMessage)
            onMessage (outcome.warning);
        return;
    }
    reloadPresets();
    // The new tuning's index is known only after the reload, so it is searched by name. If it is
    // not found, the selection stays where the reload left it.
    if (const int at = findCustomTuningIndex (allPresets, outcome.tuningName); at >= 0)
        selectedPreset = at;
    revealSelected();
    controlChanged();
}

//==============================================================================
// The category tabs and the tuning list, painted over the two rows the frame lays out.

namespace
{
constexpr juce::uint32 tabFill = 0xFF1E293B, tabOutline = 0xFF475569, tabText = 0xFFCBD5E1, listFill = 0xFF0F172A,
                       listOutline = 0xFF334155, rowText = 0xFFE2E8F0, crossColour = 0xFF64748B;
}

// Rounded down to whole pixels so that rows repeat at an even step: scale 1.3 gives 31, not 31.2.
float TuneDialog::rowHeight() const noexcept { return std::floor (24.0f * scale()); }

// The one source for the list's place, shared by painting, scrolling and hit tests. It is empty
// when the row is not laid out, so that no point is inside.
juce::Rectangle<float> TuneDialog::getListArea()
{
    for (const auto& h : layoutHits())
        if (h.control == listRow && h.part == -2)
            return h.rect.getSmallestIntegerContainer().toFloat();
    return {};
}

juce::Rectangle<float> TuneDialog::getTabBounds (const juce::String& category)
{
    juce::Rectangle<float> row;
    for (const auto& h : layoutHits())
        if (h.control == tabsRow && h.part == -2)
            row = h.rect;
    const auto cats = categories();
    if (row.isEmpty() || !cats.contains (category))
        return {};
    const float s = scale(), gap = 4.0f * s;
    const auto font = juraMediumFont (12.0f);
    std::vector<float> widths;
    // Each tab adds its gap, so the total ends with one too many, which is taken off again below.
    // When squeezing, the gaps keep their size: three tabs of 400 px together with gaps of 4 in a
    // row of 308 shrink by (308 - 8) / (412 - 12) = 0.75.
    float total = 0.0f;
    for (const auto& c : cats)
    {
        widths.push_back (font.getStringWidthFloat (c) + 16.0f * s);
        total += widths.back() + gap;
    }
    // Many custom categories would run off the edge: the tabs then share the row.
    const float squeeze = total - gap > row.getWidth() ? (row.getWidth() - gap * (float) (cats.size() - 1)) / (total - gap * (float) cats.size()) : 1.0f;
    // Walks the tabs from the left until the wanted one, since its place depends on the widths
    // before it.
    float x = row.getX();
    for (int i = 0; i < cats.size(); ++i)
    {
        const float w = widths[(size_t) i] * squeeze;
        if (cats[i] == category)
            return { x, row.getY() + 2.0f * s, w, 22.0f * s };
        x += w + gap;
    }
    return {};
}

// The row's place after scrolling, which may lie partly or wholly outside the list area. At scale
// 1 with listScroll 30, row 2 starts at 2 - 30 + 48 = 20 px below the area's top.
juce::Rectangle<float> TuneDialog::getListRow (int k)
{
    const auto area = getListArea();
    const float s = scale();
    return { area.getX() + 2.0f * s, area.getY() + 2.0f * s - listScroll + (float) k * rowHeight(), area.getWidth() - 4.0f * s, rowHeight() };
}

// Empty for built-in tunings and for rows that do not exist. At 26 px it is slightly taller than a
// row, so the press handler finds the row first and then tests that row's square alone.
juce::Rectangle<float> TuneDialog::getDeleteSquare (int k)
{
    const auto entries = shownEntries();
    if (k < 0 || k >= (int) entries.size() || allPresets[(size_t) entries[(size_t) k]].builtIn)
        return {};
    const auto row = getListRow (k);
    const float s = scale();
    return juce::Rectangle<float>::leftTopRightBottom (row.getRight() - 26.0f * s, row.getCentreY() - 13.0f * s, row.getRight(),
                                                       row.getCentreY() + 13.0f * s);
}

int TuneDialog::listRowAt (juce::Point<float> p)
{
    // Rows scrolled out of view still have bounds, so the area is tested first to keep them from
    // being hit.
    const auto area = getListArea();
    if (!area.contains (p))
        return -1;
    const int n = (int) shownEntries().size();
    for (int k = 0; k < n; ++k)
        if (getListRow (k).contains (p))
            return k;
    return -1;
}

float TuneDialog::maxListScroll()
{
    const float content = rowHeight() * (float) shownEntries().size();
    // The 4 is the 2 px margin at top and bottom. At scale 1, ten rows of 24 px in an area of 90
    // px can scroll by 240 - 90 + 4 = 154; a list that fits gives 0.
    return std::max (0.0f, content - getListArea().getHeight() + 4.0f * scale());
}

// Scrolls just far enough to show the whole selected row, and not at all if it is in view. At
// scale 1 with 86 px visible and no scroll, row 5 ends at 144, so the list moves to 58.
void TuneDialog::revealSelected()
{
    const auto entries = shownEntries();
    const auto at = std::find (entries.begin(), entries.end(), selectedPreset);
    if (at == entries.end())
    {
        listScroll = 0.0f;
        return;
    }
    const float top = rowHeight() * (float) (at - entries.begin());
    const float visible = getListArea().getHeight() - 4.0f * scale();
    if (top < listScroll)
        listScroll = top;
    else if (top + rowHeight() > listScroll + visible)
        listScroll = top + rowHeight() - visible;
    // Also pulls back a position left over from a longer list.
    listScroll = juce::jlimit (0.0f, maxListScroll(), listScroll);
}

void TuneDialog::selectCategory (const juce::String& category)
{
    const auto members = presetsInCategory (category);
    if (members.empty())
        return;
    // A press on the tab already shown keeps the selection; another category starts at its first
    // tuning.
    if (selectedTuning().category != category)
        selectedPreset = members.front();
    listScroll = 0.0f;
    revealSelected();
    controlChanged();
}

void TuneDialog::paint (juce::Graphics& g)
{
    // The frame comes first: it leaves the tab and list rows blank, and they are then painted over
    // it.
    ToolDialog::paint (g);
    paintTabsAndList (g);
}

void TuneDialog::paintTabsAndList (juce::Graphics& g)
{
    const float s = scale();
    const auto accent = juce::Colour (PianoColors::accent());
    const auto font = juraMediumFont (12.0f);
    g.setFont (font);
    const auto shown = shownCategory();
    for (const auto& c : categories())
    {
        const auto tab = getTabBounds (c);
        const bool on = c == shown;
        g.setColour (on ? accent.withAlpha ((juce::uint8) 0x40) : juce::Colour (tabFill));
        g.fillRoundedRectangle (tab, 4.0f * s);
        g.setColour (on ? accent : juce::Colour (tabOutline));
        // Moving in by half a pixel keeps the 1 px outline inside the tab.
        g.drawRoundedRectangle (tab.reduced (0.5f), 4.0f * s, 1.0f);
        g.setColour (on ? juce::Colours::white : juce::Colour (tabText));
        g.drawText (c, tab, juce::Justification::centred, true);
    }

    const auto area = getListArea();
    g.setColour (juce::Colour (listFill));
    g.fillRoundedRectangle (area, 3.0f * s);
    g.setColour (juce::Colour (listOutline));
    g.drawRoundedRectangle (area.reduced (0.5f), 3.0f * s, 1.0f);
    const auto entries = shownEntries();
    if (entries.empty())
    {
        g.setColour (juce::Colour (crossColour));
        g.setFont (juraMediumFont (10.0f));
        g.drawText (shown == "Custom" ? "No custom tunings. Import a .scl file below." : "No presets in this category.", area,
                    juce::Justification::centred, true);
        return;
    }
    // Rows at the edges are cut off by the scrolling, so drawing is clipped to the list. The saved
    // state restores the clip on return.
    juce::Graphics::ScopedSaveState clip (g);
    g.reduceClipRegion (area.getSmallestIntegerContainer());
    g.setFont (font);
    for (int k = 0; k < (int) entries.size(); ++k)
    {
        const auto row = getListRow (k);
        if (!row.intersects (area))
            continue;
        const auto& t = allPresets[(size_t) entries[(size_t) k]];
        const bool chosen = entries[(size_t) k] == selectedPreset;
        if (chosen)
        {
            g.setColour (accent.withAlpha ((juce::uint8) 0x33));
            g.fillRoundedRectangle (row, 3.0f * s);
            g.setColour (accent);
            g.drawRoundedRectangle (row.reduced (0.5f), 3.0f * s, 1.0f);
        }
        else if (k % 2 == 1)
        {
            g.setColour (juce::Colour (0x08FFFFFFu));
            g.fillRect (row);
        }
        // A custom row keeps 26 px free for its cross, the same width getDeleteSquare uses, so the
        // two must change together.
        const bool custom = !t.builtIn;
        g.setColour (chosen ? juce::Colours::white : juce::Colour (rowText));
        g.drawText (t.name, row.withTrimmedLeft (8.0f * s).withTrimmedRight ((custom ? 26.0f : 8.0f) * s), juce::Justification::centredLeft,
                    true);
        if (custom)
        {
            const auto cross = juce::Rectangle<float> (8.0f * s, 8.0f * s).withCentre ({ row.getRight() - 13.0f * s, row.getCentreY() });
            g.setColour (juce::Colour (crossColour));
            g.drawLine ({ cross.getTopLeft(), cross.getBottomRight() }, 1.2f);
            g.drawLine ({ cross.getTopRight(), cross.getBottomLeft() }, 1.2f);
        }
    }
}

void TuneDialog::mouseDown (const juce::MouseEvent& e)
{
    // The title strip is tried first, then the tabs and the list; what none of them takes goes to
    // ToolDialog for the other controls.
    const auto p = e.position;
    // The top strip moves the dialog (its close box aside).
    if (p.y < 34.0f * scale() && !getCloseBox().contains (p))
        return beginMove (e);
    for (const auto& c : categories())
        if (getTabBounds (c).contains (p))
            return selectCategory (c);
    if (getListArea().contains (p))
    {
        const int k = listRowAt (p);
        // A press in the margin or below the last row ends here without effect.
        if (k < 0)
            return;
        const int index = shownEntries()[(size_t) k];
        // A custom tuning goes at once by its cross or any right press; a built-in one only selects.
        if (!allPresets[(size_t) index].builtIn && (getDeleteSquare (k).contains (p) || e.mods.isRightButtonDown()))
        {
            // The deletion rebuilds allPresets on success, so indices read before it must not be
            // used afterwards.
            deleteTuning (index);
            return;
        }
        // The list is not scrolled on a click, so that the row stays under the pointer.
        selectedPreset = index;
        controlChanged();
        return;
    }
    ToolDialog::mouseDown (e);
}

void TuneDialog::mouseDrag (const juce::MouseEvent& e)
{
    // A press in the title strip started a move, and its drags must not reach the controls.
    if (isMoving())
        return continueMove (e);
    ToolDialog::mouseDrag (e);
}

void TuneDialog::mouseUp (const juce::MouseEvent& e)
{
    // Any release ends a move; the base class still gets it to finish a drag of its own.
    endMove();
    ToolDialog::mouseUp (e);
}

void TuneDialog::mouseMove (const juce::MouseEvent& e)
{
    // The same strip as in mouseDown, so that the hand appears exactly where a press moves the
    // dialog.
    if (e.position.y < 34.0f * scale() && !getCloseBox().contains (e.position))
        return setMouseCursor (standardCursor (juce::MouseCursor::DraggingHandCursor));
    bool over = getListArea().contains (e.position);
    for (const auto& c : categories())
        over = over || getTabBounds (c).contains (e.position);
    setMouseCursor (standardCursor (over ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor));
}

void TuneDialog::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Outside the list the wheel goes to the default handling, which passes it to the parent.
    if (!getListArea().contains (e.position))
        return juce::Component::mouseWheelMove (e, wheel);
    // Turning the wheel up gives a positive deltaY and moves towards the top: 0.5 at scale 1 is 30
    // px. The limits stop it at both ends.
    listScroll = juce::jlimit (0.0f, maxListScroll(), listScroll - wheel.deltaY * 60.0f * scale());
    repaint();
}

} // namespace quillotone
