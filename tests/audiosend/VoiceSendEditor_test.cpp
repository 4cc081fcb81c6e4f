// The Audio Send's window, offscreen: layout, the status line on real bus segments with a clock
// of the test's own, the meter's pixels, and presses on its controls.

#include "audiosend/VoiceSendEditor.h"
#include "processor/voicebus/VoiceBusTestSupport.h"
#include "settings/ThemeColours.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace quillotone;

namespace
{
    // The fixture uses this as its bus name prefix, so tests with different names work on
    // different shared segments. GoogleTest returns a null info outside a running test, so it may
    // only be called while one runs, as the fixture's member initialiser does.
    std::string currentTestTag()
    {
        return ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }

    juce::File snapshotFolder()
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("audiosend-window");
        f.createDirectory();
        return f;
    }

    // Paints the component with its children into memory, so no window is needed, and returns the
    // image the pixel checks read. The PNG is only a copy to look at: if it can't be opened, the
    // test goes on. The size is raised to at least 1 x 1 because the squashed layout goes down to
    // 0 x 0, which makes no usable image.
    juce::Image paintOf (juce::Component& c, const juce::String& snapshotName)
    {
        juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
        {
            juce::Graphics g (image);
            c.paintEntireComponent (g, true);
        }
        const auto file = snapshotFolder().getChildFile (snapshotName + ".png");
        // FileOutputStream appends to a file that exists, so a PNG left by an earlier run would
        // stay in front of the new one.
        file.deleteFile();
        juce::FileOutputStream out (file);
        if (out.openedOk())
            juce::PNGImageFormat().writeImageToStream (image, out);
        return image;
    }

    // Compares red, green and blue one by one and ignores alpha. With the default tolerance, 100
    // matches 103 but not 104, and one channel out of range is enough to fail.
    bool near (juce::Colour a, juce::Colour b, int tolerance = 3)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
               && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    // The area is in image pixels, which equal the editor's own coordinates because paintOf draws
    // at scale 1. A pixel outside the image reads as transparent black, and since near ignores
    // alpha it would count as black.
    int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += near (image.getPixelAt (x, y), colour, tolerance) ? 1 : 0;
        return n;
    }

    // Pixels whose brightest channel is above the value.
    int countAbove (const juce::Image& image, juce::Rectangle<int> area, int value)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                n += std::max ({(int)c.getRed(), (int)c.getGreen(), (int)c.getBlue()}) > value ? 1 : 0;
            }
        return n;
    }

    // Builds a left-button event for calling a component's mouse handlers directly. Both points
    // are in the component's own coordinates, and downAt is where the press began, so a drag must
    // pass the original press point and not the previous drag position.
    juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> p, juce::Point<float> downAt, int clicks = 1,
                              bool dragged = false)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p,
                                 juce::ModifierKeys::leftButtonModifier, 1.0f, 0, 0, 0, 0, &c, &c, now, downAt, now,
                                 clicks, dragged);
    }

    // One block of silence with a single sample at the level, through a Send.
    void sendBlock (VoiceSendProcessor& send, float level, int n = 64)
    {
        juce::AudioBuffer<float> b (2, n);
        // An AudioBuffer's samples start out undefined, so without this the peak could come from
        // leftovers and not from the one sample at n / 2.
        b.clear();
        for (int ch = 0; ch < 2; ++ch)
            b.setSample (ch, n / 2, level);
        juce::MidiBuffer midi;
        send.processBlock (b, midi);
    }

    // Holds the bus names and a clock in milliseconds that stands still until a test moves it, so
    // idle times come out exact however slowly the test runs. The clock captures the fixture and
    // reads its time on each call, so an editor using it must not outlive the fixture.
    struct SendWindowTest : ::testing::Test
    {
        midiiotest::ScopedBusNames names{currentTestTag()};
        double now = 1000.0;
        VoiceSendEditor::Clock clock = [this] { return now; };
    };

    TEST_F (SendWindowTest, LayoutAtTheDefaultSizeAndWhenSquashed)
    {
        VoiceSendProcessor send (names.prefix);
        VoiceSendEditor editor (send, clock);
        EXPECT_EQ (editor.getWidth(), 320);
        EXPECT_EQ (editor.getHeight(), 200);
        // The margins are 20: the level text ends at 248 + 52 = 300 of 320. The meter is centred
        // on the knob's row, since 105 + 12 / 2 and 86 + 50 / 2 are both 111.
        EXPECT_EQ (editor.getBusChooser().getBounds(), juce::Rectangle<int> (20, 50, 104, 24));
        EXPECT_EQ (editor.getSendButton().getBounds(), juce::Rectangle<int> (132, 50, 84, 24));
        EXPECT_EQ (editor.getGainKnob().getBounds(), juce::Rectangle<int> (20, 86, 52, 50));
        EXPECT_EQ (editor.getMeterBounds(), juce::Rectangle<float> (84, 105, 158, 12));
        EXPECT_EQ (editor.getLevelTextBounds(), juce::Rectangle<int> (248, 86, 52, 50));
        EXPECT_EQ (editor.getStatusBounds(), juce::Rectangle<int> (20, 152, 280, 28));
        paintOf (editor, "default");

        // At 30 wide, two margins of 20 would leave -10, so a layout that only subtracts would
        // give negative sizes here. The last size also tests painting with no area at all.
        for (const auto& size : {juce::Point<int> (100, 60), juce::Point<int> (30, 30), juce::Point<int> (0, 0)})
        {
            SCOPED_TRACE (size.toString());
            editor.setSize (size.x, size.y);
            const juce::Rectangle<float> all[] = {
                editor.getBusChooser().getBounds().toFloat(), editor.getSendButton().getBounds().toFloat(),
                editor.getGainKnob().getBounds().toFloat(),   editor.getMeterBounds(),
                editor.getLevelTextBounds().toFloat(),        editor.getStatusBounds().toFloat(),
                editor.getTitleBounds().toFloat()};
            for (const auto& r : all)
            {
                EXPECT_GE (r.getWidth(), 0.0f) << r.toString();
                EXPECT_GE (r.getHeight(), 0.0f) << r.toString();
            }
            paintOf (editor, "squashed-" + juce::String (size.x)); // paints without a fault
        }
    }

    //==============================================================================================
    struct Step
    {
        const char* text;
        juce::uint32 colour;
    };

    // What one row of the status table works with.
    struct Context
    {
        // The references are to locals of the loop over the rows, so a Context is good for one row
        // only. The two vectors grow together, one entry for each call of tick().
        SendWindowTest& t;
        VoiceSendProcessor& send;
        VoiceSendEditor& editor;
        VoiceBus& reader;
        std::vector<juce::String> texts;
        std::vector<juce::uint32> colours;

        // Ticks the editor and records what it then shows. A script must call this, and not
        // editor.tick(), once for each expected Step, or the counts won't match.
        void tick()
        {
            editor.tick();
            texts.push_back (editor.getStatusText());
            colours.push_back (editor.getStatusColour().getARGB());
        }
        // The instrument's side reads, which moves its heartbeat.
        void heartbeat()
        {
            // Opened on first use, so a row that never calls heartbeat() leaves bus A without a
            // reader, as "no reader" needs.
            if (!reader.isOpen())
                reader.open (0);
            float sink[4];
            reader.read (sink, 4);
        }
    };

    // Puts a segment with a wrong magic number under bus A's name, before the Send exists. The
    // local mapping goes away on return, and the row relies on the named segment staying behind
    // for the Send to find. The size is a parameter so that one row can make it shorter than the
    // real layout.
    void makeForeign (SendWindowTest& t, size_t bytes)
    {
        SharedMemorySegment s;
        ASSERT_NE (s.open (t.names.name (0), bytes), SharedMemorySegment::OpenResult::failed);
        std::atomic_ref<std::uint32_t> (static_cast<VoiceBusHeader*> (s.data())->magic).store (0x0BADF00Du);
    }

    TEST_F (SendWindowTest, StatusFollowsTheBusTheReaderAndOtherSends)
    {
        // As constants these can be used in the scripts' lambdas without a capture, as red is
        // below; conflict is an ordinary pointer and has to be captured.
        constexpr auto grey = VoiceSendEditor::greyColour, red = VoiceSendEditor::redColour,
                       green = VoiceSendEditor::greenColour, yellow = VoiceSendEditor::yellowColour;
        const char* reinstall = "Reinstall Quillotone - version mismatch\n(the installer updates both plugins)";
        const char* conflict = "Another Quillotone Audio Send is sending on bus A - pick different buses";

        // One scenario: an optional set-up, a script, and the status expected after each recorded
        // tick. An empty "before" is skipped, since calling an empty std::function throws.
        struct Row
        {
            const char* what;
            std::function<void (SendWindowTest&)> before; // runs before the Send is made
            std::function<void (Context&)> script;
            std::vector<Step> expected;
        };

        const std::vector<Row> rows = {
            {"no reader", {}, [] (Context& c) { c.tick(); }, {{"No Quillotone on bus A", yellow}}},
            {"a reader that stops reading is missed on the third tick",
             {},
             [] (Context& c)
             {
                 // The fraction shows that the status text cuts the rate to whole hertz: 44100.9
                 // appears as 44100, where rounding would give 44101.
                 c.send.prepareToPlay (44100.9, 64);
                 sendBlock (c.send, 0.5f);
                 c.heartbeat();
                 // The reader read once, before the loop. Tick 1 sees that heartbeat, ticks 2 and
                 // 3 see no movement but stay green, and tick 4, the third without movement, turns
                 // yellow.
                 for (int i = 0; i < 4; ++i)
                     c.tick();
             },
             {{"Connected  -  44100 Hz", green},
              {"Connected  -  44100 Hz", green},
              {"Connected  -  44100 Hz", green},
              {"No Quillotone on bus A", yellow}}},
            {"a reader that keeps reading stays connected",
             {},
             [] (Context& c)
             {
                 c.send.prepareToPlay (48000.0, 64);
                 sendBlock (c.send, 0.5f);
                 for (int i = 0; i < 5; ++i)
                 {
                     c.heartbeat();
                     c.tick();
                 }
             },
             std::vector<Step> (5, Step{"Connected  -  48000 Hz", green})},
            {"another Send on the bus: both show red",
             {},
             [conflict] (Context& c)
             {
                 // Made with the same prefix and left on its default bus, so both Sends write to
                 // bus A. It gets its own editor because Context records only the first one's
                 // status.
                 VoiceSendProcessor other (c.t.names.prefix);
                 other.prepareToPlay (48000.0, 64);
                 c.send.prepareToPlay (48000.0, 64);
                 VoiceSendEditor otherEditor (other, c.t.clock);
                 for (int i = 0; i < 3; ++i)
                 {
                     c.heartbeat();
                     // The order of these two blocks decides the first result. This Send writes
                     // before the other has claimed the bus, so its first tick is still green,
                     // while the other's first block already finds a claim and shows red at once.
                     // Swapping them would swap the two results.
                     sendBlock (c.send, 0.5f);
                     sendBlock (other, 0.5f);
                     c.tick();
                     otherEditor.tick();
                     EXPECT_EQ (otherEditor.getStatusColour(), juce::Colour (red)) << "the other one shows it too";
                     EXPECT_EQ (otherEditor.getStatusText(), conflict);
                 }
             },
             // The first Send's first block found the bus unclaimed; from then on both see the other.
             {{"Connected  -  48000 Hz", green}, {conflict, red}, {conflict, red}}},
            {"paused whatever else holds",
             {},
             [] (Context& c)
             {
                 VoiceSendProcessor other (c.t.names.prefix);
                 other.prepareToPlay (48000.0, 64);
                 c.send.prepareToPlay (48000.0, 64);
                 // The other Send would turn the status red and the reader would turn it green, so
                 // grey on both ticks shows that the pause is looked at before either.
                 c.send.setEnabled (false);
                 for (int i = 0; i < 2; ++i)
                 {
                     sendBlock (c.send, 0.5f);
                     sendBlock (other, 0.5f);
                     c.heartbeat();
                     c.tick();
                 }
             },
             {{"Send paused", grey}, {"Send paused", grey}}},
            {"a foreign layout kept busy stays; idle for two seconds it is taken over",
             [] (SendWindowTest& t) { makeForeign (t, voiceBusMappingBytes); },
             [] (Context& c)
             {
                 // A second mapping of the same segment, kept through the whole script. It plays
                 // the foreign writer, and it also shows that the takeover happens in place: a
                 // replacement segment would leave the old magic number visible here.
                 SharedMemorySegment foreign;
                 ASSERT_NE (foreign.open (c.t.names.name (0), voiceBusMappingBytes),
                            SharedMemorySegment::OpenResult::failed);
                 auto* h = static_cast<VoiceBusHeader*> (foreign.data());
                 // The ticks fall at 1000, 1600, 2200, 2800 and 3400. That is 2,400 ms of
                 // mismatch, longer than the two-second limit, yet the bus isn't taken because the
                 // counter moved before each tick. Idle time therefore runs from 3400, and the
                 // limit is reached at 5400.
                 for (int i = 0; i < 5; ++i) // a foreign writer keeps counting, 600 ms apart
                 {
                     std::atomic_ref<std::uint64_t> (h->writerBlockCounter).fetch_add (1);
                     c.tick();
                     c.t.now += 600.0;
                 }
                 c.tick();          // 600 ms idle
                 c.t.now += 1300.0; // 1,900 ms idle
                 c.tick();
                 c.t.now += 100.0; // 2,000 ms idle: taken over
                 c.tick();
                 // Read through the foreign mapping after the last tick. The counter had been
                 // raised five times, so 0 shows that the old header was cleared and not just
                 // given a new magic number.
                 EXPECT_EQ (std::atomic_ref<std::uint32_t> (h->magic).load(), voiceBusMagic);
                 EXPECT_FALSE (c.send.getEndpoint().isMismatched());
                 EXPECT_EQ (std::atomic_ref<std::uint64_t> (h->writerBlockCounter).load(), 0u) << "zeroed";
             },
             {{reinstall, red},
              {reinstall, red},
              {reinstall, red},
              {reinstall, red},
              {reinstall, red},
              {reinstall, red},
              {reinstall, red},
              {"No Quillotone on bus A", yellow}}},
            {"a foreign segment shorter than the layout is recovered",
             [] (SendWindowTest& t) { makeForeign (t, 64); },
             [] (Context& c)
             {
                 c.tick();
                 // The first tick, at 1000, reports the mismatch; the second, at 3500, is past two
                 // seconds of idling and takes the bus over.
                 c.t.now += 2500.0;
                 c.tick();
                 c.send.prepareToPlay (48000.0, 64);
                 sendBlock (c.send, 0.5f);
                 // Opened here and not left to heartbeat(), so that a reader which can't attach to
                 // the rebuilt segment fails at this point. heartbeat() then finds it open and
                 // only reads.
                 ASSERT_TRUE (c.reader.open (0));
                 ASSERT_FALSE (c.reader.isMismatched());
                 c.heartbeat();
                 c.tick();
             },
             {{reinstall, red}, {"No Quillotone on bus A", yellow}, {"Connected  -  48000 Hz", green}}},
            {"bus index 9 is bus H",
             {},
             [] (Context& c)
             {
                 // The last bus is index 7, so 9 is brought down to 7 and shown as H.
                 c.send.setBus (9);
                 c.tick();
             },
             {{"No Quillotone on bus H", yellow}}},
        };

        for (const auto& row : rows)
        {
            SCOPED_TRACE (row.what);
            // Rows share one prefix, so a foreign or claimed segment from the previous row would
            // otherwise decide this row's status. The clock is set back for the same reason.
            names.unlinkAll();
            now = 1000.0;
            if (row.before)
                row.before (*this);
            VoiceSendProcessor send (names.prefix);
            VoiceSendEditor editor (send, clock);
            // Checked before any tick: until the first one the status is a placeholder, in the
            // same grey as a paused Send.
            EXPECT_EQ (editor.getStatusText(), "Starting...");
            EXPECT_EQ (editor.getStatusColour(), juce::Colour (grey));
            VoiceBus reader (names.prefix);
            Context c{*this, send, editor, reader, {}, {}};
            row.script (c);
            // The loop below indexes the recorded ticks by the expected ones, so the counts must
            // match first. This also catches an ASSERT that failed inside a script: it leaves only
            // the lambda, and the ticks after it are missing.
            ASSERT_EQ (c.texts.size(), row.expected.size());
            for (size_t i = 0; i < row.expected.size(); ++i)
            {
                EXPECT_EQ (c.texts[i], juce::String (row.expected[i].text)) << "tick " << i + 1;
                EXPECT_EQ (c.colours[i], row.expected[i].colour) << "tick " << i + 1;
            }
            if (std::string (row.what) == "no reader")
                paintOf (editor, "status-no-reader");
        }
    }

    //==============================================================================================
    TEST_F (SendWindowTest, MeterAndLevelTextInPixels)
    {
        VoiceSendProcessor send (names.prefix);
        send.prepareToPlay (48000.0, 64);
        VoiceSendEditor editor (send, clock);
        // Settles the status at "No Quillotone on bus A", whose yellow is looked for at the end.
        // The meter needs no further tick: each paint below is expected to show the block sent
        // just before it.
        editor.tick();

        const auto meter = editor.getMeterBounds();
        // The bar inside the meter's frame: 154 wide from x = 86 to 240, with its centre row at y
        // = 111.
        const juce::Rectangle<float> inner (meter.getX() + 2.0f, meter.getY() + 2.5f, meter.getWidth() - 4.0f,
                                            meter.getHeight() - 5.0f);
        const int y = (int)inner.getCentreY();
        // Maps -60 dB to the left end and 0 dB to the right. For example, -30 dB gives 86 + 154 *
        // 30 / 60 = 163.
        auto xAt = [&] (float db) { return (int)(inner.getX() + inner.getWidth() * (db + 60.0f) / 60.0f); };
        const juce::Colour frame (0xFF07070Cu);
        // Each level is the middle of its segment, the segments meeting at -18, -6 and -3 dB: (-60
        // - 18) / 2 = -39, (-18 - 6) / 2 = -12, and so on. Sampling there keeps clear of the edges
        // between colours.
        const std::pair<float, juce::uint32> middles[] = {
            {-39.0f, 0xFF334155u}, {-12.0f, 0xFF22C55Eu}, {-4.5f, 0xFFEAB308u}, {-1.5f, 0xFFEF4444u}};
        auto expectSegments = [&] (const juce::Image& image, int litCount)
        {
            for (int i = 0; i < 4; ++i)
            {
                const auto [db, colour] = middles[i];
                // A segment's colour lies over the frame at 0.85 when lit and 0.16 when dim. For
                // the last segment's red, 239 over 7, that is about 204 against 44, far more than
                // the tolerance of 3.
                const auto expected = frame.overlaidWith (juce::Colour (colour).withAlpha (i < litCount ? 0.85f : 0.16f));
                const auto got = image.getPixelAt (xAt (db), y);
                EXPECT_TRUE (near (got, expected))
                    << "segment " << i << ": " << got.toDisplayString (false) << " not " << expected.toDisplayString (false);
            }
        };
        const auto level = editor.getLevelTextBounds();

        // Silence: all four dim, and "--" in grey.
        sendBlock (send, 0.0f);
        auto image = paintOf (editor, "meter-silence");
        expectSegments (image, 0);
        // The small grey dashes lift some pixels above the box, none near the light text colour.
        EXPECT_GT (countAbove (image, level, 0x22), 0);
        EXPECT_EQ (countAbove (image, level, 0x80), 0);

        // A peak of exactly 1.0: every segment lit to its end.
        sendBlock (send, 1.0f);
        ASSERT_EQ (send.getPeak(), 1.0f);
        image = paintOf (editor, "meter-full-scale");
        expectSegments (image, 4);
        // At -0.5 dB the pixel is x = 238, close to the bar's end at 240, so a bar that stops
        // short of full scale is caught.
        EXPECT_TRUE (near (image.getPixelAt (xAt (-0.5f), y), frame.overlaidWith (juce::Colour (0xFFEF4444u).withAlpha (0.85f))));
        EXPECT_GT (countAbove (image, level, 0x80), 0) << "\"0 dB\" in the light text colour";

        // -20 dB: the first segment lit up to the level only, the rest dim.
        sendBlock (send, 0.1f);
        image = paintOf (editor, "meter-minus-20");
        expectSegments (image, 1);
        EXPECT_TRUE (near (image.getPixelAt (xAt (-30.0f), y), frame.overlaidWith (juce::Colour (0xFF334155u).withAlpha (0.85f))));
        // A sample of 0.1 is 20 * log10 (0.1) = -20 dB, which ends the lit part near x = 188. At
        // -19 dB, x = 191, the bare frame shows: a partly lit segment has no dim remainder, unlike
        // the segments that are not lit at all.
        EXPECT_TRUE (near (image.getPixelAt (xAt (-19.0f), y), frame)) << "nothing beyond the level in its segment";

        // The status strip in its colour.
        EXPECT_GT (countNear (image, editor.getStatusBounds(), juce::Colour (VoiceSendEditor::yellowColour), 30), 10);
    }

    TEST_F (SendWindowTest, TitleCarriesTheThemesAccent)
    {
        auto& registry = ThemeRegistry::instance();
        // The registry is shared by the whole process, so the theme is remembered here and put
        // back at the end.
        const int before = registry.current;
        VoiceSendProcessor send (names.prefix);
        std::vector<juce::uint32> accents;
        for (int theme = 0; theme < ThemeRegistry::numThemes && accents.size() < 2; ++theme)
        {
            const auto accent = registry.themes[(size_t)theme].accent;
            // A second accent must differ from the first by more than 60 in some channel. The
            // pixel counts below accept 12 either way, so no pixel can then match both accents.
            if (!accents.empty() && near (juce::Colour (accent), juce::Colour (accents[0]), 60))
                continue;
            registry.setCurrent (theme);
            VoiceSendEditor editor (send, clock);
            EXPECT_EQ (editor.getAccent(), juce::Colour (accent));
            const auto image = paintOf (editor, "title-theme-" + juce::String (theme));
            // The left part of the title strip holds the title's glyphs, the right part "VOICE SEND".
            const auto title = editor.getTitleBounds().withWidth (150);
            EXPECT_GT (countNear (image, title, juce::Colour (accent), 12), 20) << "theme " << theme;
            for (auto other : accents)
                EXPECT_EQ (countNear (image, title, juce::Colour (other), 12), 0) << "not the other theme's accent";
            accents.push_back (accent);
        }
        // Put back before the ASSERT below, which leaves the test when it fails and would let the
        // changed theme reach later tests.
        registry.setCurrent (before);
        ASSERT_EQ (accents.size(), 2u);
    }

    //==============================================================================================
    TEST_F (SendWindowTest, ControlsDriveTheProcessor)
    {
        VoiceSendProcessor send (names.prefix);
        send.prepareToPlay (48000.0, 64);
        VoiceSendEditor editor (send, clock);
        editor.setVisible (true);
        auto& chooser = editor.getBusChooser();
        EXPECT_EQ (chooser.getText(), "Bus A");
        EXPECT_EQ (chooser.getNumItems(), 8);
        EXPECT_EQ (chooser.getItemText (7), "Bus H");
        // Item ids run one above the bus index, because a ComboBox keeps id 0 for "nothing
        // selected".
        EXPECT_EQ (chooser.getItemId (7), 8);
        EXPECT_TRUE (editor.getSendButton().getToggleState());

        // Two steps down the chooser: "Bus C", and the processor opens bus C.
        EXPECT_TRUE (chooser.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
        EXPECT_TRUE (chooser.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
        EXPECT_EQ (chooser.getText(), "Bus C");
        // The chooser's text changes at once, but a ComboBox tells its listeners through the
        // message loop, so the processor follows only once messages are pumped.
        ASSERT_TRUE (testenv::pumpUntil ([&] { return send.getBusIndex() == 2; }, 5000));
        EXPECT_EQ (send.getEndpoint().getBusIndex(), 2);

        // A click on "SENDING" stops the writes.
        VoiceBus reader (names.prefix);
        // Opened on bus C before the block is sent. This reader never reads, so its available
        // count can only grow, and a count still at 64 after the next block shows that the pause
        // held.
        ASSERT_TRUE (reader.open (2));
        sendBlock (send, 0.5f);
        EXPECT_EQ (reader.available(), 64u);
        // Through the component's public face, as the mouse dispatcher calls it.
        juce::Component& button = editor.getSendButton();
        const auto centre = button.getLocalBounds().getCentre().toFloat();
        // Press and release at the same point inside the button make one click, which flips the
        // toggle and, through it, the processor's enabled state.
        static_cast<juce::Component&> (button).mouseDown (mouseAt (button, centre, centre));
        static_cast<juce::Component&> (button).mouseUp (mouseAt (button, centre, centre));
        EXPECT_FALSE (editor.getSendButton().getToggleState());
        EXPECT_FALSE (send.isEnabled());
        sendBlock (send, 0.5f);
        EXPECT_EQ (reader.available(), 64u) << "nothing more was written";
        editor.tick();
        paintOf (editor, "controls-paused");
        static_cast<juce::Component&> (button).mouseDown (mouseAt (button, centre, centre));
        static_cast<juce::Component&> (button).mouseUp (mouseAt (button, centre, centre));
        EXPECT_TRUE (send.isEnabled());

        // The knob: 180 pixels of vertical drag sweep its whole range; a double-click returns 0.
        auto& knob = editor.getGainKnob();
        const auto k = knob.getLocalBounds().getCentre().toFloat();
        knob.mouseDown (mouseAt (knob, k, k));
        // The range of -12 to 24 dB is 36 dB over 180 pixels, or 0.2 dB a pixel. From 0 dB, 180
        // pixels down would be -36, so the knob stops at -12.
        knob.mouseDrag (mouseAt (knob, k.translated (0.0f, 180.0f), k, 1, true));
        knob.mouseUp (mouseAt (knob, k.translated (0.0f, 180.0f), k, 1, true));
        EXPECT_EQ (knob.getValue(), -12.0);
        EXPECT_EQ (send.getGainDb(), -12.0f);

        knob.mouseDown (mouseAt (knob, k, k));
        // The new press starts from -12 dB, so 90 pixels up add 18 and give 6.
        knob.mouseDrag (mouseAt (knob, k.translated (0.0f, -90.0f), k, 1, true));
        EXPECT_EQ (send.getGainDb(), 6.0f) << "half the drag is half the range";
        // Still the same press, and the distance is counted from where it began: 180 pixels in all
        // add 36 to -12 and give 24.
        knob.mouseDrag (mouseAt (knob, k.translated (0.0f, -180.0f), k, 1, true));
        knob.mouseUp (mouseAt (knob, k.translated (0.0f, -180.0f), k, 1, true));
        EXPECT_EQ (knob.getValue(), 24.0);
        EXPECT_EQ (send.getGainDb(), 24.0f);
        paintOf (editor, "controls-knob-full");

        knob.mouseDoubleClick (mouseAt (knob, k, k, 2));
        EXPECT_EQ (knob.getValue(), 0.0);
        EXPECT_EQ (send.getGainDb(), 0.0f);
        EXPECT_EQ (knob.getTextFromValue (6.5), "6.5 dB");
        EXPECT_TRUE (knob.getTooltip().startsWith ("Trim on the SENT copy only"));
    }

    TEST_F (SendWindowTest, OpensOnTheProcessorsValues)
    {
        VoiceSendProcessor send (names.prefix);
        // All three values differ from the defaults the other tests see (bus A, sending, 0 dB), so
        // an editor that ignored the processor would show it.
        send.setBus (5);
        send.setEnabled (false);
        send.setGainDb (-4.5f);
        std::unique_ptr<juce::AudioProcessorEditor> made (send.createEditorIfNeeded());
        auto* editor = dynamic_cast<VoiceSendEditor*> (made.get());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getBusChooser().getText(), "Bus F");
        EXPECT_FALSE (editor->getSendButton().getToggleState());
        EXPECT_EQ (editor->getGainKnob().getValue(), -4.5);
        // Setting the controls while the editor is built could call their change handlers and
        // write back to the processor, so its values are read again.
        EXPECT_EQ (send.getBusIndex(), 5) << "showing the values changed nothing";
        EXPECT_FALSE (send.isEnabled());
        EXPECT_EQ (send.getGainDb(), -4.5f);
        paintOf (*editor, "opened-on-values");
        // The caller owns the editor that createEditorIfNeeded returns, and it must be gone before
        // the processor it refers to is destroyed.
        made.reset();
    }
} // namespace
