/*
 * Builds a piano roll editor for tests and drives it without a real mouse, menu or clock. The
 * constructors share one setup step that creates the roll on a note sequence and points its hooks
 * back at the rig, which records menus, status texts and outgoing file drags. Gestures start with
 * a press, which stores the position, time, modifiers and click count that later drags and the
 * release build their events from. Painting goes into an image in memory, or through a window made
 * on first request.
 */
#include "pianoroll/RollRig.h"

#include "settings/AppSettings.h"
#include "support/WindowDamage.h"

#include <cstdlib>

namespace rollrig
{

RollRig::RollRig (int width, int height, QuillotoneAudioProcessor* processor)
{
    make (width, height, processor, sequence);
}

RollRig::RollRig (int width, int height, QuillotoneAudioProcessor* processor, NoteSequence& edited)
{
    make (width, height, processor, edited);
}

// The roll keeps working on the sequence passed in, so that sequence must outlive it. The hooks
// capture this rig's address, so the rig must not move while the roll lives.
void RollRig::make (int width, int height, QuillotoneAudioProcessor* processor, NoteSequence& edited)
{
    // The interface scale is pinned so layouts do not depend on the test display.
    AppSettings::instance().uiScalePlugin = 100;
    AppSettings::instance().uiScale = 100;
    roll = std::make_unique<PianoRollEditor> (edited, processor);
    auto& clocksHook = roll->getHooks().clocks;
    // Read at every call, so a test moves time by writing the rig's clock fields.
    clocksHook.millisecondCounter = [this] { return clocks.ms; };
    clocksHook.hiResMs = [this] { return clocks.hiResMs; };
    clocksHook.wallMs = [this] { return clocks.wallMs; };
    roll->onStatusMessage = [this] (const juce::String& text, int ms)
    {
        statusMessages.add (text);
        statusDurations.push_back (ms);
    };
    roll->setSize (width, height);
    // Keeps the menu with its callback instead of showing it, so chooseMenuItem() can answer
    // later.
    roll->getMenus().presenter = [this] (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, std::function<void (int)> callback)
    { shownMenus.push_back ({menu, std::move (callback), options}); };
    roll->getHooks().dragFilesOut = [this] (const juce::StringArray& files)
    {
        draggedOut.push_back (files);
        return true;
    };
}

// Answers the latest menu and does nothing if there is none. The entry stays in the list.
void RollRig::chooseMenuItem (int id)
{
    if (!shownMenus.empty() && shownMenus.back().callback)
        shownMenus.back().callback (id);
}

RollRig::~RollRig()
{
    // The window was made around the roll and goes first. The roll goes next, while the sequence
    // and clocks it uses still exist.
    window.reset();
    roll.reset();
}

int RollRig::addNote (int noteNumber, double start, double length)
{
    // Goes to the rig's own sequence, even if the roll was given another one to edit.
    return sequence.addNote (noteNumber, start, length);
}

juce::Image RollRig::paint()
{
    juce::Image image (juce::Image::ARGB, roll->getWidth(), roll->getHeight(), true);
    juce::Graphics g (image);
    roll->paintEntireComponent (g, true);
    return image;
}

testenv::WindowDamage& RollRig::inWindow (float deviceScale)
{
    // The scale counts only on the first call. Later calls return the same window.
    if (window == nullptr)
        window = std::make_unique<testenv::WindowDamage> (*roll, deviceScale);
    return *window;
}

juce::String RollRig::paintWithProbe (juce::Point<int> p, juce::Image* out)
{
    juce::Image image (juce::Image::ARGB, roll->getWidth(), roll->getHeight(), true);
    auto& probe = roll->getPaintProbe();
    // The inner block ends the drawing before the probe is disarmed and the image handed out.
    probe.arm (image, p);
    {
        juce::Graphics g (image);
        roll->paintEntireComponent (g, true);
    }
    probe.disarm();
    if (out != nullptr)
        *out = image;
    return probe.text;
}

juce::MouseEvent RollRig::mouseAt (juce::Point<float> p, juce::ModifierKeys mods, int clicks) const
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, p, mods, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, roll.get(),
                             roll.get(), now, p, now, clicks, false);
}

void RollRig::wheel (juce::Point<float> p, float deltaY, juce::ModifierKeys mods, float deltaX)
{
    juce::MouseWheelDetails w;
    w.deltaX = deltaX;
    w.deltaY = deltaY;
    w.isReversed = false;
    w.isSmooth = false;
    w.isInertial = false;
    roll->mouseWheelMove (mouseAt (p, mods), w);
}

juce::MouseEvent RollRig::gestureEvent (juce::Point<float> p, bool dragged, int stepMs) const
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    // Timed from the stored press, so press() must have run first.
    const auto when = downTime + juce::RelativeTime::milliseconds (stepMs);
    return juce::MouseEvent (source, p, gestureMods, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             roll.get(), roll.get(), when, downPos, downTime, gestureClicks, dragged);
}

void RollRig::press (juce::Point<float> p, juce::ModifierKeys mods, int clicks)
{
    downPos = p;
    downTime = juce::Time::getCurrentTime();
    gestureMods = mods;
    gestureClicks = clicks;
    gestureMs = 0;
    // Sets the live modifiers as well, for code that reads those and not the event's.
    juce::ModifierKeys::currentModifiers = mods;
    roll->mouseDown (gestureEvent (p, false, 0));
}

void RollRig::dragTo (juce::Point<float> p)
{
    gestureMs += 16;
    juce::ModifierKeys::currentModifiers = gestureMods;
    // Up to 2 px from the press still counts as no drag. Each step adds 16 ms, so the third comes
    // 48 ms after the press.
    roll->mouseDrag (gestureEvent (p, p.getDistanceFrom (downPos) > 2.0f, gestureMs));
}

void RollRig::dragTo (juce::Point<float> p, juce::ModifierKeys live)
{
    gestureMs += 16;
    // Only the live keys change. The event still carries the modifiers of the press.
    juce::ModifierKeys::currentModifiers = live;
    roll->mouseDrag (gestureEvent (p, p.getDistanceFrom (downPos) > 2.0f, gestureMs));
}

void RollRig::release (juce::Point<float> p)
{
    gestureMs += 16;
    const auto e = gestureEvent (p, p.getDistanceFrom (downPos) > 2.0f, gestureMs);
    // As the window peer does it: the live buttons are up already when the release is handled.
    juce::ModifierKeys::currentModifiers = gestureMods.withoutMouseButtons();
    roll->mouseUp (e);
}

void RollRig::doubleClick (juce::Point<float> p, juce::ModifierKeys mods, int clicks)
{
    // As the framework delivers it: each press and release, the double click after the second release.
    for (int k = 1; k <= clicks; ++k)
    {
        press (p, mods, k);
        release (p);
        // With three clicks the double click is sent twice, after the second and the third
        // release.
        if (k >= 2)
        {
            gestureMs += 1;
            roll->mouseDoubleClick (gestureEvent (p, false, gestureMs));
        }
    }
}

void RollRig::dragGesture (juce::Point<float> from, juce::Point<float> to, int steps, juce::ModifierKeys mods)
{
    press (from, mods);
    for (int k = 1; k <= steps; ++k)
        dragTo (from + (to - from) * ((float) k / (float) steps));
    // With four steps the drags land at 25, 50, 75 and 100 percent, so the release happens where
    // the last drag ended.
    release (to);
}

juce::Point<float> RollRig::at (double beat, double pitch) const
{
    const auto& v = roll->getView();
    // Half a row is added to aim at the middle of the row and not its top edge.
    return { v.beatToX (beat), v.pitchToY (pitch) + v.getRowHeight() * 0.5f };
}

std::filesystem::path RollRig::savePng (const juce::Image& image, const char* name)
{
    if (folder.empty())
        folder = testenv::makeTempSubfolder ("roll");
    const auto path = folder / name;
    juce::File file (path.string());
    // An output stream on an existing file would append to it, so the old file goes first.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    png.writeImageToStream (image, stream);
    return path;
}

bool nearColour (juce::Colour a, juce::Colour b, int tolerance)
{
    // Each channel is compared by itself, the tolerance included. Alpha is ignored.
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

} // namespace rollrig
