/*
 * Connects the design panel's press logic to a live roll. Each press, drag or release builds a
 * fresh environment of references and callbacks into the roll and passes it on; whatever must last
 * between those events lives in the roll's panel state, not in the environment. Work that finishes
 * later, such as a menu choice, a picked file or a typed theme name, holds a SafePointer instead
 * and stops if the roll has gone. Display values flow one way, from the roll's view values to the
 * painters and the sketch settings.
 */
#include "pianoroll/panels/DesignPanelRoll.h"

#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/panels/DesignRows.h"
#include "pianoroll/panels/PreferencesEnvironment.h"
#include "pianoroll/panels/PreferencesRows.h"
#include "pianoroll/paint/TimelinePaint.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "settings/ThemeFiles.h"
#include "pianoroll/menus/MenuEntries.h"

namespace quillotone::designpanel
{
    // The image starts out transparent. The bars start at x = 1, 4, 7, 10 and 13, each 3 wide, and
    // so fill columns 1 to 15, leaving columns 0 and 16 to the frame.
    juce::Image themeSwatch (const ThemeColours& t)
    {
        juce::Image icon (juce::Image::ARGB, 17, 16, true);
        juce::Graphics g (icon);
        int x = 1;
        for (auto c : {t.background, t.headerBg, t.accent, t.noteDefault, t.gridLine})
        {
            g.setColour (juce::Colour (c));
            g.fillRect (x, 2, 3, 12);
            x += 3;
        }
        // The frame goes over the bars' ends, one row in from the top and the bottom.
        g.setColour (juce::Colour (0x59FFFFFFu));
        g.drawRect (0, 1, 17, 14, 1);
        return icon;
    }

    namespace
    {

        // Menu ids carry the choice: i + 1 picks the saved theme at index i and 1001 + i deletes
        // it, so the third theme has 3 and 1003. The two ranges stay apart for up to 1000 themes,
        // and savedThemeChosen must read the ids by the same numbering.
        void showSavedThemes (PianoRollEditor& roll, juce::Rectangle<float> box)
        {
            const auto& saved = getSavedThemeList();
            const auto& registry = ThemeRegistry::instance();
            // A saved theme can be ticked only while the registry's custom entry is current; a
            // built-in theme of the same name ticks nothing.
            const bool custom = registry.current == ThemeRegistry::getCustomIndex();
            juce::PopupMenu menu, remove;
            for (size_t i = 0; i < saved.size(); ++i)
            {
                const auto& t = saved[i].theme;
                juce::PopupMenu::Item item (t.name);
                item.itemID = (int) i + 1;
                item.isTicked = custom && registry.getCurrent().name == t.name;
                item.image = std::make_unique<juce::DrawableImage> (themeSwatch (t));
                menu.addItem (std::move (item));
                remove.addItem (1001 + (int) i, "Delete \"" + t.name + "\"");
            }
            menu.addSubMenu ("Delete", remove);
            // The menu answers asynchronously, possibly after the roll was deleted; the
            // SafePointer then reads as null.
            juce::Component::SafePointer<PianoRollEditor> safe (&roll);
            // Menu options expect screen coordinates, while the box comes in the roll's own.
            const auto area = roll.localAreaToGlobal (box.toNearestInt());
            quillotone::menus::present (roll.getMenus().presenter, menu,
                                        juce::PopupMenu::Options().withTargetScreenArea (area).withMinimumWidth (area.getWidth()),
                                        [safe] (int result)
                                        {
                                            // Zero means the menu was dismissed without a choice.
                                            if (safe == nullptr || result == 0)
                                                return;
                                            // Built when the answer arrives rather than captured,
                                            // so the environment's plain roll pointer is used only
                                            // after the check above.
                                            auto env = environmentFor (*safe);
                                            savedThemeChosen (env, result);
                                        });
        }

        void choosePlayheadPicture (PianoRollEditor& roll)
        {
            // Held in the roll's state because a FileChooser must stay alive while its
            // asynchronous dialog is open; a local one would close it on return.
            auto& chooser = roll.getPanels().designState.pictureChooser; // a new chooser replaces the open one
            chooser = std::make_shared<juce::FileChooser> ("Choose a playhead picture", juce::File(), "*.png;*.jpg;*.jpeg;*.gif;*.svg");
            juce::Component::SafePointer<PianoRollEditor> safe (&roll);
            chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                  [safe] (const juce::FileChooser& fc)
                                  {
                                      const auto file = fc.getResult();
                                      // Only a file that is there: a typed name of nothing, or a folder, changes nothing.
                                      if (safe == nullptr || !file.existsAsFile())
                                          return;
                                      safe->getTimelinePaint().playheadPicture.load (file);
                                      safe->repaint();
                                  });
        }

        // The per-sketch display values go where the painters and the saved sketch read them.
        void pushDisplayValues (PianoRollEditor& roll)
        {
            const auto& v = roll.getViewValues();
            auto& state = roll.getState();
            state.pitchPointSize = (float) v.pitchPointSize;
            state.defaultLineWidthFraction = (float) v.noteWidthFactor;
            // Without a processor there are no sketch settings to fill, but the painters still get
            // their values.
            if (auto* p = roll.getProcessor())
            {
                auto& s = p->getSketchSettings();
                s.noteWidthFactor = v.noteWidthFactor;
                s.pitchPointSize = v.pitchPointSize;
                s.playheadColor = v.playheadColour;
                s.playheadOpacity = v.playheadOpacity;
                s.playheadThickness = v.playheadThickness;
                // The one value here taken from the roll's state rather than from the view values.
                s.uiClean = state.cleanUi;
            }
            roll.getTimelinePaint().in.playheadColour = juce::Colour (v.playheadColour);
            roll.getTimelinePaint().in.playheadOpacity = (float) v.playheadOpacity;
            roll.getTimelinePaint().in.playheadWidth = (float) v.playheadThickness;
        }
    } // namespace

    void displayValuesChanged (PianoRollEditor& roll) { pushDisplayValues (roll); }

    // Gives the panel state plain pointers to the roll's slot editor, view values and name entry,
    // so these must outlive their use by the panel. It also installs what happens once a theme
    // name is confirmed.
    void attachToRoll (PianoRollEditor& roll)
    {
        auto& st = roll.getPanels().designState;
        st.slots = &roll.getThemeSlots();
        st.values = &roll.getViewValues();
        st.nameEntry = &roll.getKeys().nameEntry;
        juce::Component::SafePointer<PianoRollEditor> safe (&roll);
        // The callback is stored and runs later, so it checks that the roll still exists before
        // saving under the given name.
        roll.getKeys().saveTheme = [safe] (const juce::String& name)
        {
            if (safe == nullptr)
                return;
            saveThemeFile (getSavedThemeList(), name);
            safe->repaint();
        };
    }

    // The callbacks capture the roll as a plain pointer, so an environment must not outlive it.
    // The callers here keep theirs in a local variable for one event.
    Environment environmentFor (PianoRollEditor& roll)
    {
        Environment env (roll.getPanels(), roll.getState(), ThemeRegistry::instance(), AppSettings::instance(), getSavedThemeList());
        env.slots = &roll.getThemeSlots();
        env.values = &roll.getViewValues();
        env.picture = &roll.getTimelinePaint().playheadPicture;
        PianoRollEditor* r = &roll;
        // Repaints the whole top-level component as well, so parts of the window outside the roll
        // are redrawn too.
        env.repaint = [r]
        {
            r->repaint();
            if (auto* top = r->getTopLevelComponent())
                top->repaint();
        };
        // Goes through the preferences' own environment and scale function, so a footer segment
        // changes the scale the same way as the preferences do.
        env.chooseScale = [r] (int percent)
        {
            auto ctx = r->context();
            auto prefsEnv = preferencesEnvironment (ctx);
            prefs::chooseUiScale (prefsEnv, percent);
        };
        env.themeApplied = [r] { r->syncNoteDesignWithTheme(); };
        env.displayValuesChanged = [r] { pushDisplayValues (*r); };
        env.openHexField = [r] (juce::Rectangle<float> area) { r->openThemeHexField (area.toNearestInt()); };
        env.closeHexField = [r] (bool apply) { r->closeThemeHexField (apply); };
        // Asks the roll at each call, so the answer stays right when the field opens or closes
        // during the same event.
        env.hexFieldOpen = [r] { return r->getThemeHexField() != nullptr; };
        env.showSavedThemesMenu = [r] (juce::Rectangle<float> box) { showSavedThemes (*r, box); };
        env.choosePicture = [r] { choosePlayheadPicture (*r); };
        env.openEyedropper = [r] (bool open) { r->openEyedropper (open); };
        return env;
    }

    // Tests the zones recorded by the last paint. A drag begun here is remembered in the panel
    // state, where the next call finds it despite its new environment.
    void pressInRoll (PianoRollEditor& roll, juce::Point<float> p, bool rightButton)
    {
        auto env = environmentFor (roll);
        press (roll.getHitZones(), env, p, rightButton);
    }

    void dragInRoll (PianoRollEditor& roll, juce::Point<float> p)
    {
        auto env = environmentFor (roll);
        drag (roll.getHitZones(), env, p);
    }

    // Needs neither point nor zones: the panel state already tells which drag is ending.
    void releaseInRoll (PianoRollEditor& roll)
    {
        auto env = environmentFor (roll);
        release (env);
    }
} // namespace quillotone::designpanel
