// Writes the fuzz targets' seed corpus from the project's own writers, so the seeds are files the
// program really makes: fuzz_seed_writer <corpus folder>. scripts/write-fuzz-seeds runs it and adds
// the few seeds made by outside tools (MP3) and taken from Debian packages.
#include "editor/voice/VoicePresetFile.h"
#include "export/MidiFileExport.h"
#include "export/MpeSketchFile.h"
#include "hosting/DescriptionCache.h"
#include "images/GifBytes.h"
#include "instruments/sampler/DrumKit.h"
#include "instruments/sampler/KitDocument.h"
#include "pianoroll/chords/CustomChords.h"
#include "pianoroll/paint/PlayheadSkin.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/ThemeFiles.h"
#include "transforms/equation/EquationGen.h"
#include "sketch/CCLaneXml.h"
#include "voice/VoiceEngine.h"
#include "voice/VoiceProfile.h"
#include "instruments/sf2/Sf2TestWriter.h"

#include <cmath>
#include <cstring>
#include <iostream>

namespace
{
    // Set once in main, before the first seed is written. The raw put builds its folder from this
    // path, and the other put overloads and putFile all end in that one.
    juce::File corpus;

    // The target name becomes a folder under the corpus, made on demand, so a new target needs no
    // other setup here. A second call with the same target and name replaces the earlier file,
    // which lets the tool run again over an existing corpus.
    void put (const char* target, const juce::String& name, const void* data, size_t size)
    {
        const auto folder = corpus.getChildFile (target);
        folder.createDirectory();
        folder.getChildFile (name).replaceWithData (data, size);
    }
    void put (const char* target, const juce::String& name, const juce::MemoryBlock& block)
    {
        put (target, name, block.getData(), block.getSize());
    }
    void put (const char* target, const juce::String& name, const juce::String& text)
    {
        const auto utf8 = text.toUTF8();
        // sizeInBytes counts the terminating null, so one is taken off and the seed holds the text
        // alone. An empty string gives an empty file.
        put (target, name, utf8.getAddress(), utf8.sizeInBytes() - 1);
    }
    void putFile (const char* target, const juce::String& name, const juce::File& file)
    {
        juce::MemoryBlock block;
        // A file that can't be read is reported and skipped, and the seeds after it are still
        // written.
        if (file.loadFileAsData (block))
            put (target, name, block);
        else
            std::cerr << "not written: " << target << "/" << name << "\n";
    }

    // Four notes, 60, 62, 64 and 66, starting at beats 0, 0.75, 1.5 and 2.25. Each lasts a whole
    // beat, so neighbours overlap by a quarter beat. Notes 1 and 3 carry pitch and pressure curves
    // and the others are plain, so writers meet both forms. Callers pick notes by index, so the
    // count and order matter.
    std::vector<NoteData> someNotes()
    {
        std::vector<NoteData> notes;
        for (int i = 0; i < 4; ++i)
        {
            NoteData n;
            n.noteNumber = 60 + 2 * i;
            n.startBeat = i * 0.75;
            n.lengthBeats = 1.0;
            n.velocity = 70 + 10 * i;
            if (i % 2 == 1)
            {
                n.pitchPoints = {{0.0, 0.0}, {0.5, 1.5}, {1.0, -0.5}};
                n.pressurePoints = {{0.0, 0.2}, {1.0, 0.9}};
                n.pressureEdited = true;
            }
            notes.push_back (n);
        }
        return notes;
    }

    void sketches (const juce::File& tmp)
    {
        QuillotoneAudioProcessor processor;
        processor.getLiveSequence().setNotes (someNotes());
        processor.ensureBoundPattern();
        // B gets the first note only, while the live sequence holds all four, so the two can be
        // told apart in the saved state.
        if (auto* pattern = processor.getPatternBank().addPattern ("B", 4.0))
            pattern->ownedSequence->setNotes ({someNotes().front()});
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        for (auto* target : {"sketch_container", "extract_probe", "extract_pattern"})
            put (target, "processor.qo", state);
        // The document text on its own, for the readers below the container.
        const auto* bytes = static_cast<const char*> (state.getData());
        // The text's length is read as a little-endian number at byte 4 and the text starts at
        // byte 8. strnlen stops at a null or at that length, whichever comes first, so a
        // terminator stored with the text is not counted.
        const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
        const juce::String text = juce::String::fromUTF8 (bytes + 8, (int)strnlen (bytes + 8, length));
        put ("sketch_text", "processor.xml", text);
        put ("sketch_sections", "processor.xml", text);

        // Stored states in the sketch and in a pattern of its own, for the extraction of a state.
        QuillotoneAudioProcessor stored;
        auto& live = stored.getLiveSequence();
        // The order matters: each addState comes after the setNotes meant for it. "Verse" is added
        // with all four notes live, "Chorus" with notes 1 and 2, one curved and one plain.
        live.setNotes (someNotes());
        live.addState ("Verse");
        live.setNotes ({someNotes()[1], someNotes()[2]});
        live.addState ("Chorus");
        stored.ensureBoundPattern();
        // The pattern target's requestFor can ask for pattern 2 with state 1 or 2, so this pattern
        // needs two states of its own, each with at least one note, or the seed test fails. One of
        // them has an empty name.
        if (auto* pattern = stored.getPatternBank().addPattern ("B", 4.0))
        {
            auto& own = *pattern->ownedSequence;
            own.setNotes ({someNotes()[3]});
            own.addState ("");
            own.setNotes (someNotes());
            own.addState ("Fill");
        }
        juce::MemoryBlock withStates;
        stored.getStateInformation (withStates);
        for (auto* target : {"sketch_container", "extract_probe"})
            put (target, "states.qo", withStates);
        // The pattern target picks its request by the input's length (modulo 8): one seed a
        // request, padded past the container's text.
        for (size_t pick = 0; pick < 8; ++pick)
        {
            juce::MemoryBlock padded (withStates);
            // Pads with zeros until the size modulo 8 equals pick, adding seven bytes at most.
            // With 1003 bytes (remainder 3) and pick 1, (1 + 8 - 3) % 8 adds 6, and 1009 leaves
            // remainder 1. The eight picks make six different requests: 0 and 4 ask for the same
            // one, as do 1 and 5.
            padded.ensureSize (padded.getSize() + (pick + 8 - padded.getSize() % 8) % 8, true);
            put ("extract_pattern", "states-" + juce::String ((int)pick) + ".qo", padded);
        }
        (void)tmp;
    }

    void noteFiles (const juce::File& tmp)
    {
        const auto notes = someNotes();
        for (int layout : {(int)MidiExportLayout::mpe, (int)MidiExportLayout::bendLane, (int)MidiExportLayout::noteSteps})
        {
            MidiExportOptions options;
            options.layout = layout;
            // Spaces and hyphens are dropped from the layout's label to make a plain file name.
            // The labels must stay distinct without them, or one layout's seed would replace
            // another's.
            put ("midi_file", "export-" + midiExportLayoutLabel (layout).removeCharacters (" -") + ".mid",
                 midiFileToBytes (buildExportMidiFile (notes, options)));
        }
        const auto mpe = mpesketch::documentText (notes, {});
        put ("mpe_file", "notes.mpe", mpe);

        juce::XmlElement clip ("QuillotoneNotes");
        clip.setAttribute ("format", "quillotone-notes/v1");
        // addChildElement takes ownership of the raw pointer, so release hands the section over
        // and clip deletes it.
        clip.addChildElement (quillotone::notesSectionToXml (notes).release());
        put ("notes_clip", "clip.qonotes", clip.toString());
        (void)tmp;
    }

    // Animations through the GIF decoder's branches: disposals, transparency, interlace, growing
    // codes, and a frame that claims far more than its canvas.
    void gifs()
    {
        using namespace quillotone::gifbytes;
        Frame bands;
        bands.w = 24;
        bands.h = 12;
        // Colour indices 0 to 3 in blocks five columns wide and three rows high, shifted by one
        // from block to block. Column 13 of row 7 gives (2 + 2) % 4 = 0.
        for (int i = 0; i < bands.w * bands.h; ++i)
            bands.pixels.push_back ((i % 24 / 5 + i / 24 / 3) % 4);
        bands.delay = 3;
        bands.disposal = 2;
        // Copied after the delay and disposal are set, so it keeps the size, pixels and delay of
        // bands and differs only in the fields changed below.
        Frame laced = bands;
        laced.interlaced = true;
        laced.disposal = 3;
        laced.transparent = 1;
        auto dot = solid (20, 8, 9, 9, 2, 0);
        const auto animation = makeGif (24, 12, { bands, laced, dot }, 0, Encoding::lzw);
        put ("gif", "disposals-interlace.gif", animation.data(), animation.size());
        Frame huge = solid (0, 0, 1, 1, 3, 1);
        // 65535 is the largest size GIF's 16-bit fields can state. The frame claims over four
        // billion pixels on a 6 by 4 canvas but brings only seven, and an ordinary frame follows
        // it.
        huge.w = huge.h = 65535;
        huge.pixels = { 1, 2, 3, 0, 1, 2, 3 };
        const auto claim = makeGif (6, 4, { huge, solid (2, 1, 2, 2, 1, 5, 3) });
        put ("gif", "frame-past-canvas.gif", claim.data(), claim.size());
    }

    void pictures()
    {
        juce::Image image (juce::Image::ARGB, 12, 8, true);
        // Hue runs across and opacity down: row 0 is fully transparent and row 7 reaches 0.875, so
        // the PNG carries varied alpha.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 12; ++x)
                image.setPixelAt (x, y, juce::Colour::fromHSV (x / 12.0f, 0.8f, 0.9f, y / 8.0f));
        for (auto* format : std::initializer_list<juce::ImageFileFormat*>{new juce::PNGImageFormat(), new juce::JPEGImageFormat()})
        {
            juce::MemoryOutputStream out;
            format->writeImageToStream (image, out);
            const juce::String name = dynamic_cast<juce::PNGImageFormat*> (format) != nullptr ? "tile.png" : "tile.jpg";
            put ("picture", name, out.getData(), out.getDataSize());
            // The playhead target hands input that doesn't look like SVG text to the skin as a
            // ".png" file, so only the PNG is a seed for it.
            if (name.endsWith ("png"))
                put ("playhead_picture", name, out.getData(), out.getDataSize());
            // The list holds bare pointers made with new, so each pass must reach this line. An
            // early continue above would leak the format.
            delete format;
        }
        for (int i = 0; i < 3; ++i)
            put ("playhead_picture", "preset" + juce::String (i) + ".svg", juce::String (quillotone::playheadPresetSvg (i)));
        gifs();
    }

    void documents (const juce::File& tmp)
    {
        DrumKit kit;
        // The kit, chord and voice preset writers need a file to write to, so their output goes
        // through tmp and is copied only when the save succeeds.
        const auto kitFile = tmp.getChildFile ("seed.qokit");
        juce::String error;
        if (kitfiles::saveKitFile (kit, kitFile, error))
            putFile ("kit_document", "new.qokit", kitFile);

        SavedTheme theme;
        theme.theme.name = "Seed";
        // A fixed date, so this field is the same on each run.
        theme.createdDate = "2026-01-01";
        put ("theme", "seed.json", themeFileText (theme));

        const auto chordsFile = tmp.getChildFile ("chords.json");
        // "Mine" leaves the family and the inversion setting at their defaults and "Wide" sets
        // both, so the file shows both kinds of entry.
        quillotone::CustomChord mine;
        mine.name = "Mine";
        mine.intervals = {0, 3, 7, 10, 14};
        quillotone::CustomChord wide;
        wide.name = "Wide";
        wide.family = "Open";
        wide.intervals = {0, 7, 16};
        wide.allowInversions = false;
        if (quillotone::saveCustomChords (chordsFile, {mine, wide}))
            putFile ("custom_chords", "two.json", chordsFile);

        VoiceEngine engine;
        quillotone::VoicePresetPanelValues panel;
        quillotone::VoicePresetTargets targets{engine, nullptr, {}, nullptr};
        // Writing a preset should switch nothing here, so the callback is empty. The panel pointer
        // refers to a local, which must outlive the write.
        targets.setSwitch = [] (const juce::String&, bool) {};
        targets.panel = &panel;
        const auto presetFile = tmp.getChildFile ("Default.qvp");
        if (quillotone::writeVoicePresetFile (targets, presetFile))
            putFile ("voice_preset", "Default.qvp", presetFile);

        VoiceProfile profile;
        put ("voice_profile", "VoiceProfile.xml", writeVoiceProfile (profile)->toString());

        juce::PluginDescription description;
        description.name = "Seed Synth";
        description.pluginFormatName = "VST3";
        description.manufacturerName = "Seed";
        description.fileOrIdentifier = "/quillotone-fuzz/Missing Synth.vst3";
        description.isInstrument = true;
        description.numOutputChannels = 2;
        // Must match the path in the description_cache target, and must name no file, as that
        // target expects a recorded size of 0.
        const juce::String path ("/quillotone-fuzz/Missing Synth.vst3");
        quillotone::saveCachedDescription (path, description);
        // This entry is saved in the plug-in cache's own place, not in tmp, and copied from there.
        putFile ("description_cache", "entry.xml", quillotone::getPluginCacheFile (path));
    }

    void audio (const juce::File& tmp)
    {
        juce::AudioBuffer<float> sine (2, 800);
        // 800 samples at 8000 Hz last a tenth of a second. The left channel holds 440 Hz and the
        // right 880 Hz, 44 and 88 whole cycles, so swapped or merged channels can be told apart.
        for (int i = 0; i < sine.getNumSamples(); ++i)
            for (int c = 0; c < 2; ++c)
                sine.setSample (c, i, 0.5f * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * (c + 1) * i / 8000.0));
        juce::WavAudioFormat wav;
        juce::FlacAudioFormat flac;
        juce::OggVorbisAudioFormat ogg;
        for (auto* format : std::initializer_list<juce::AudioFormat*>{&wav, &flac, &ogg})
        {
            const auto file = tmp.getChildFile ("seed" + format->getFileExtensions()[0]);
            // FileOutputStream appends to a file that already exists, so an old one has to go
            // first.
            file.deleteFile();
            {
                // The writer owns the stream and completes the file when it is destroyed. The
                // inner block ends its life before putFile reads the file; without it the copy
                // could lack its final header or last data.
                std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (
                    new juce::FileOutputStream (file), 8000.0, 2, 16, {}, 0));
                if (writer == nullptr)
                    continue;
                writer->writeFromAudioSampleBuffer (sine, 0, sine.getNumSamples());
            }
            putFile ("audio_source", "sine" + format->getFileExtensions()[0], file);
        }
    }
    void soundFonts()
    {
        const auto one = sf2test::singleZoneFont ({sf2test::gen (17, 250)}, {}, 441.0, 69, 2000).write();
        put ("soundfont", "one-zone.sf2", one.data(), one.size());
        auto two = sf2test::singleZoneFont ({sf2test::range (43, 0, 63)}, {sf2test::gen (51, -12)}, 220.0, 57, 1500);
        // The second preset is a copy of the first with only the program number changed, so both
        // lead to the same sound.
        two.presets.push_back (two.presets.front());
        two.presets.back().program = 1;
        const auto bytes = two.write();
        put ("soundfont", "two-presets.sf2", bytes.data(), bytes.size());
    }

    // The equation dialog's text: the fourteen presets, one text for each of the compiler's
    // messages, and texts of 4000 bytes whose trees nest thousands of levels deep.
    void equations()
    {
        // The number is raised before use, so names start at 01, and it is reset for each group
        // below. Names follow list order: put new texts at the end, or the later seeds are
        // renamed.
        int n = 0;
        for (const auto& p : quillotone::equation::equationPresets())
            put ("equation", "preset-" + juce::String (++n).paddedLeft ('0', 2) + ".txt", juce::String (p.equation));
        // The first text has 4001 bytes, one more than the longest deep text below. The 200 nested
        // brackets likewise pair with the 199 used there. 1e400 is beyond the range of a double,
        // and u and v define each other in a circle.
        const juce::String failing[] = {
            juce::String::repeatedString ("x", 4001), " ; ", "y = 1\ny = 2", "y = 1\n2x", "K() = 1\ny = 1",
            "f(a,b,c,d,e) = 1\ny = 1", "pi = 3\ny = 1", "u = 1", "u = v\nv = u\ny = u", "x $ 2", "x +",
            juce::String::repeatedString ("(", 200) + "x" + juce::String::repeatedString (")", 200), "x ? 1", "(x + 1",
            "c = (1, 2); y = c[1)", "y = x_{1", "|x", "{ 1 if x < 0 | 2 }", "1e400", "y = K\nK(d) = d",
            "y = c\nc = (0, 7, 12)", "sin(x", "y = K(1, 2)\nK(d) = d", "min(x)", "q * 2",
        };
        n = 0;
        for (const auto& text : failing)
            put ("equation", "error-" + juce::String (++n).paddedLeft ('0', 2) + ".txt", text);
        const auto times = [] (const char* piece, int count) { return juce::String::repeatedString (piece, count); };
        // The repeat counts follow from each piece's length, to come to 4000 bytes or just under:
        // "2^-" 1333 times plus one byte is 4000, "not " 999 times plus one is 3997. Recount when
        // a piece changes. The last text is short but grows when expanded: each of d1 to d12 uses
        // the one before it twice, so d12 reaches d0 4096 times.
        const juce::String deep[] = {
            times ("-", 3999) + "x", times ("not ", 999) + "x", times ("!", 3999) + "x", times ("x^", 1999) + "x",
            times ("2^-", 1333) + "2", times ("sin ", 999) + "x", times ("x_", 1999) + "x",
            times ("{", 1999) + "x" + times ("}", 1999), "x" + times ("+x", 1999), "x" + times ("*x", 1999),
            "x<1" + times (" and x<1", 499), times ("(", 199) + "x" + times ("+x", 1800) + times (")", 199),
            "y = d12\nd0 = x" + [] { juce::String t; for (int k = 1; k <= 12; ++k) t << "\nd" << k << " = d" << (k - 1) << " + d" << (k - 1); return t; }(),
        };
        n = 0;
        for (const auto& text : deep)
            put ("equation", "deep-" + juce::String (++n).paddedLeft ('0', 2) + ".txt", text);
    }
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: fuzz_seed_writer <corpus folder>\n";
        return 2;
    }
    // Must outlive all the JUCE work below, such as the processors and images, so it comes first
    // and stays until main returns.
    juce::ScopedJuceInitialiser_GUI gui;
    // A relative argument is resolved against the working directory, while an absolute path is
    // taken as it is.
    corpus = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    // createTempFile only picks an unused name, so the folder itself is made on the next line.
    const auto tmp = juce::File::createTempFile ("seeds");
    tmp.createDirectory();
    sketches (tmp);
    noteFiles (tmp);
    pictures();
    documents (tmp);
    audio (tmp);
    soundFonts();
    equations();
    // Comes last, since putFile reads from this folder until the audio seeds are done.
    tmp.deleteRecursively();
    return 0;
}
