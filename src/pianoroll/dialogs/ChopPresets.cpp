/*
 * Keeps the chop dialog's settings as JSON files and runs the menu that saves and loads them.
 * Saving takes the text from the dialog first, then goes through the file chooser, the extension
 * fix, an optional replace question and the write, each step called from the previous one's
 * answer. Loading starts from a menu id, which is a position in the same file list the menu was
 * built from, and ends by notifying the dialog. The dialog may close while a chooser or question
 * is open, so the late steps take a pointer that can be null.
 */
#include "pianoroll/dialogs/ChopPresets.h"

#include "pianoroll/dialogs/ChopDialog.h"
#include "pianoroll/lfo/LfoLibrary.h"
#include "settings/ShellFolders.h"


namespace quillotone
{

// Empty by default; both save failures test it before falling back to a message box.
std::function<void (const juce::String&, const juce::String&)> chopPresetWarning;

namespace
{
// The dot belongs to it: the chooser's pattern is "*" plus this. listChopPresets spells the same
// pattern out, so the two change together.
constexpr const char* extension = ".qochop";

// The library's point lists; an empty curve stays an empty list in the file.
juce::var pointsToVar (const std::vector<PitchPoint>& points)
{
    return points.empty() ? juce::var (juce::Array<juce::var>()) : writePointList (points);
}

// Numbers and booleans pass; a missing key, a string or an object gives the fallback, so "5" in
// quotes is not read as 5.
double number (const juce::var& v, double fallback)
{
    return v.isDouble() || v.isInt() || v.isInt64() || v.isBool() ? (double) v : fallback;
}

std::vector<PitchPoint> pointsFromVar (const juce::var& v)
{
    // Non-finite numbers read as 0, as in every library file.
    auto points = readPointList (v);
    // A curve needs two points to span anything. With fewer, a flat line at 1.0 ending at time 1
    // stands in, so a missing key reads as full level throughout.
    if (points.size() < 2)
    {
        PitchPoint a, b;
        a.value = b.value = 1.0;
        b.time = 1.0;
        points = { a, b };
    }
    return points;
}
} // namespace

juce::File getChopPresetsFolder()
{
    const auto base = getShellFolders().getDocumentsFolder();
    if (base.getFullPathName().isEmpty() || !juce::File::isAbsolutePath (base.getFullPathName()) || !base.isDirectory())
        return {};
    const auto folder = base.getChildFile ("Quillotone").getChildFile ("Chop Presets");
    // The result is not looked at here: listing checks isDirectory() and the write checks the
    // parent directory, so a failed creation shows up there.
    folder.createDirectory();
    return folder;
}

juce::Array<juce::File> listChopPresets()
{
    const auto folder = getChopPresetsFolder();
    if (!folder.isDirectory())
        return {};
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*.qochop");
    // All files share one folder, so this orders them by file name. Menu ids are positions in this
    // order.
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
    {
        return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0;
    });
    return files;
}

juce::String chopPresetText (const ChopDialog& d)
{
    auto* o = new juce::DynamicObject();
    // The var takes a reference to the object at once, so the object is freed with it; `o` is just
    // a shortcut for setting properties.
    const juce::var root (o);
    o->setProperty ("version", 1);
    o->setProperty ("mode", d.mode);
    o->setProperty ("slices", (int) d.slices);
    // Stored as a fraction: 25 percent is written as 0.25, the unit setGapFraction takes on
    // loading.
    o->setProperty ("gap", d.gapPercent / 100.0);
    o->setProperty ("followCurve", d.followCurve);
    o->setProperty ("rate", d.rate);
    // An index outside the list leaves the key out, and loading then keeps the rhythm index as it
    // is.
    if (d.rhythmIndex >= 0 && d.rhythmIndex < d.rhythmNames.size())
        o->setProperty ("rhythm", d.rhythmNames[d.rhythmIndex]);
    o->setProperty ("speedEnv", pointsToVar (d.speed));
    o->setProperty ("gapEnv", pointsToVar (d.gapCurve));
    o->setProperty ("velocityEnv", pointsToVar (d.velocity));
    // The writer's own line ends are CR LF.
    return juce::JSON::toString (root, false, 15);
}

bool loadChopPresetFile (ChopDialog& d, const juce::File& file)
{
    // A file that can't be read gives empty text, which parses to no object and ends in the same
    // false as broken JSON.
    const auto root = juce::JSON::parse (file.loadFileAsString());
    if (root.getDynamicObject() == nullptr)
        return false;
    // Truncated, then clamped: 2.7 becomes 2 and then 1. A missing mode is 0, which skips the
    // rhythm lookup.
    const int mode = juce::jlimit (0, 1, (int) number (root["mode"], 0.0));
    if (mode == 1)
    {
        const auto name = root["rhythm"].isString() ? root["rhythm"].toString() : juce::String();
        int i = d.rhythmNames.indexOf (name);
        if (i < 0 && name.isNotEmpty())
        {
            d.loadRhythmMidi(); // a rhythm file added since the dialog opened
            d.layoutRhythmList();
            i = d.rhythmNames.indexOf (name);
        }
        // A name still unknown after the rescan leaves the index alone; the rest of the preset
        // loads anyway.
        if (i >= 0)
            d.rhythmIndex = i;
    }
    d.setSlices ((int) number (root["slices"], 4.0));
    d.setGapFraction (juce::jlimit (0.0, 0.99, number (root["gap"], 0.1)));
    // Needs a real JSON boolean; a number such as 0 counts as missing and gives true.
    d.followCurve = root["followCurve"].isBool() ? (bool) root["followCurve"] : true;
    d.setRate (juce::jlimit (0.1, 8.0, number (root["rate"], 1.0)));
    // Set before updateModeControls() so that the controls are updated for the loaded mode.
    d.mode = mode;
    d.updateModeControls();
    d.speed = pointsFromVar (root["speedEnv"]);
    d.gapCurve = pointsFromVar (root["gapEnv"]);
    d.velocity = pointsFromVar (root["velocityEnv"]);
    d.currentPresetName = file.getFileNameWithoutExtension();
    // Comes after the curves and the name, so whoever is told finds the whole preset in place.
    d.notifyChopChanged();
    return true;
}

// An existing extension is replaced, not added to: "beat.json" becomes "beat.qochop".
juce::File chopPresetTarget (const juce::File& chosen) { return chosen.withFileExtension (extension); }

bool chopPresetNeedsReplaceQuestion (const juce::File& chosen)
{
    const auto target = chopPresetTarget (chosen);
    // Choosing "beat" while "beat.qochop" exists gives true. Choosing "beat.qochop" itself gives
    // false, since the name did not change; a difference in case alone counts as no change.
    return target.getFullPathName().compareIgnoreCase (chosen.getFullPathName()) != 0 && target.existsAsFile();
}

juce::String chopPresetReplaceText (const juce::File& target)
{
    return "A Chop preset named \"" + target.getFileNameWithoutExtension() + "\" already exists. Replace it?";
}

bool writeChopPresetFile (ChopDialog* dialog, const juce::String& text, const juce::File& target)
{
    // An empty target is refused before the disk is touched. The two false flags write the text
    // without UTF-16 and without a byte order mark.
    const bool written = target != juce::File() && target.getParentDirectory().isDirectory()
                         && target.replaceWithText (text, false, false, "\r\n");
    if (!written)
    {
        const juce::String title = "Couldn't save preset";
        const auto body = "Quillotone couldn't write " + target.getFullPathName() + ". Check the folder isn't read-only.";
        if (chopPresetWarning)
            chopPresetWarning (title, body);
        else
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, body, "OK");
        return false;
    }
    if (dialog != nullptr)
    {
        dialog->currentPresetName = target.getFileNameWithoutExtension();
        dialog->repaint();
    }
    return true;
}

juce::PopupMenu chopPresetMenu (const juce::Array<juce::File>& files, const juce::String& currentName)
{
    juce::PopupMenu menu;
    if (files.isEmpty())
        menu.addItem (juce::PopupMenu::Item ("No presets yet - set up a chop and hit Save").setEnabled (false));
    for (int i = 0; i < files.size(); ++i)
    {
        const auto name = files[i].getFileNameWithoutExtension();
        // Ids start at 1 because a menu reports 0 when it is dismissed.
        menu.addItem (juce::PopupMenu::Item (name).setID (i + 1).setTicked (name == currentName));
    }
    menu.addSeparator();
    menu.addItem (chopPresetSaveItem, "Save current as preset...");
    menu.addItem (chopPresetOpenFolderItem, "Open presets folder");
    return menu;
}

void chopPresetMenuChosen (ChopDialog* dialog, int result, const juce::Array<juce::File>& files,
                           const std::function<void()>& save, const std::function<void()>& openFolder)
{
    if (dialog == nullptr)
        return;
    // Cleared before the result is looked at, so a dismissed menu also ends the open state.
    dialog->presetMenuOpen = false;
    dialog->repaint();
    if (result == chopPresetSaveItem)
        return (void) (save ? save() : void());
    if (result == chopPresetOpenFolderItem)
        return (void) (openFolder ? openFolder() : void());
    if (result < 1 || result > files.size())
        return;
    // Id 1 is files[0], so this must be the array the menu was built from. A file without a JSON
    // object leaves the settings alone.
    loadChopPresetFile (*dialog, files[result - 1]);
}

void writeChopPreset (ChopDialog& dialog, const ChooseFileHook& choose, const AskReplace& askReplace)
{
    const auto folder = getChopPresetsFolder();
    // Taken before the chooser opens: the file holds the state at the save command, whatever
    // happens to the dialog afterwards.
    const auto text = chopPresetText (dialog);
    if (folder == juce::File())
    {
        // No documents folder to keep presets in: nothing is written anywhere else.
        const juce::String title = "Couldn't save preset";
        const juce::String body = "Quillotone couldn't write Quillotone/Chop Presets. Check the folder isn't read-only.";
        return chopPresetWarning ? chopPresetWarning (title, body)
                                 : juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, body, "OK");
    }
    if (!choose)
        return;
    // Becomes null when the dialog is deleted, which writeChopPresetFile accepts.
    juce::Component::SafePointer<ChopDialog> safe (&dialog);
    FileChooserRequest request { "Save Chop Preset", folder, "*" + juce::String (extension), true };
    choose (request, [safe, text, askReplace] (const juce::File& chosen)
    {
        if (chosen == juce::File())
            return;
        const auto target = chopPresetTarget (chosen);
        if (chopPresetNeedsReplaceQuestion (chosen) && askReplace)
            return askReplace ("Replace preset?", chopPresetReplaceText (target), [safe, text, target] (bool ok)
            {
                if (ok)
                    writeChopPresetFile (safe.getComponent(), text, target);
            });
        writeChopPresetFile (safe.getComponent(), text, target);
    });
}

} // namespace quillotone
