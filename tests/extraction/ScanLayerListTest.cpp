// The scan layer list (selection, removal, A/B compare, owned files), the scan-render folder, and
// the analysis run's BLEND merge, dominant pitch and fine views.

#include "extraction/ScanLayerList.h"
#include "ScanFixtures.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace scanfix;

namespace
{
    // Layers made the way the roll adds them: analyser, layer record, selection.
    ScanLayer& addLayer (ScanLayerList& list, const juce::String& name, const juce::String& path = {},
                         bool owns = false)
    {
        auto& layer = list.appendLayer (name, std::make_shared<SpectralAnalyzer>(), owns ? 1 : 0, path, owns);
        list.selectLayer ((int)layer.id);
        // A new layer drops the compare pair and its toggle state, so a later toggleCompare picks
        // its two layers afresh instead of carrying on with a pair chosen before this layer was
        // there.
        list.compareA = list.compareB = -1;
        list.compareToggle = false;
        return layer;
    }

    // Tells which analyser the audio thread would get now. The read is closed before returning, so
    // the pointer serves to compare identity and must not be used to reach the analyser: an open
    // read is what keeps a removed one alive.
    SpectralAnalyzer* audioRead (ScanLayerList& list)
    {
        auto* a = list.acquireAudioRead();
        list.releaseAudioRead();
        return a;
    }
} // namespace

TEST (ScanLayerList, SelectRemoveAndPublish)
{
    ScanLayerList list;
    auto& a = addLayer (list, "a");
    auto& b = addLayer (list, "b");
    auto& c = addLayer (list, "c");
    EXPECT_EQ ((int)c.id, list.getActiveLayerId());
    EXPECT_EQ (audioRead (list), c.analyser.get());
    EXPECT_FALSE (list.selectLayer (99));
    ASSERT_TRUE (list.selectLayer ((int)b.id));
    EXPECT_EQ (audioRead (list), b.analyser.get());
    // Copied as plain values, so that the checks after each removal don't go through a reference
    // to a layer record that has left the list.
    const int idA = (int)a.id, idC = (int)c.id;
    auto* analyserC = c.analyser.get();

    // Removing the active one of three activates the last remaining.
    ASSERT_TRUE (list.removeLayer ((int)b.id));
    // With b gone, a and c remain and c is the last of them. Removing c then leaves a, and
    // removing a leaves no active layer: id -1 and a null analyser for the audio thread.
    EXPECT_EQ (list.getActiveLayerId(), idC);
    EXPECT_EQ (audioRead (list), analyserC);
    EXPECT_FALSE (list.removeLayer (12345));
    ASSERT_TRUE (list.removeLayer (idC));
    EXPECT_EQ (list.getActiveLayerId(), idA);
    ASSERT_TRUE (list.removeLayer (idA));
    EXPECT_EQ (list.getActiveLayerId(), -1);
    EXPECT_EQ (audioRead (list), nullptr);
    // No audio read was open during the removals, so nothing had to be kept back.
    EXPECT_EQ (list.getRetiredCount(), 0u);
    // Layers 1, 2 and 3 came before, so 4 shows that emptying the list does not restart the
    // numbering.
    EXPECT_EQ (addLayer (list, "").id, 4u); // ids never repeat
}

TEST (ScanLayerList, RetiredAnalyserWaitsForTheAudioThread)
{
    ScanLayerList list;
    auto& first = addLayer (list, "first");
    // A weak pointer, because a shared one held by the test would itself keep the analyser alive
    // and hide when the list lets it go.
    std::weak_ptr<SpectralAnalyzer> watch = first.analyser;
    auto* reading = list.acquireAudioRead(); // the audio thread is inside the first analyser
    EXPECT_EQ (reading, watch.lock().get());
    ASSERT_TRUE (list.removeLayer ((int)first.id));
    // Selecting another layer changes what the next read gets, but not the read already open: the
    // first analyser stays in the retired list.
    addLayer (list, "second");
    EXPECT_FALSE (watch.expired());
    EXPECT_EQ (list.getRetiredCount(), 1u);
    list.releaseAudioRead();
    // Freeing takes both steps in this order: the read has to end before a collection can drop
    // what it was using.
    list.collectRetiredSources();
    EXPECT_TRUE (watch.expired());
}

TEST (ScanLayerList, CompareTakesTheLastTwoVisibleLayersAndSwaps)
{
    ScanLayerList list;
    auto& a = addLayer (list, "a");
    EXPECT_FALSE (list.canCompare());
    EXPECT_FALSE (list.toggleCompare());
    auto& b = addLayer (list, "b");
    auto& c = addLayer (list, "c");
    // Hidden layers don't count towards the two that a comparison needs, but they needn't be
    // neighbours either: b lies between the two that are left.
    b.visible = false;
    EXPECT_TRUE (list.canCompare()); // a and c
    b.visible = true;
    a.solo = c.solo = true;

    // All three are visible, so the pair is the last two, b and c. The newer one becomes A and is
    // shown, made active and taken off solo, while B is hidden. The second toggle swaps the two,
    // and a, outside the pair, stays visible throughout.
    ASSERT_TRUE (list.toggleCompare());
    EXPECT_EQ (list.compareA, (int)c.id);
    EXPECT_EQ (list.compareB, (int)b.id);
    EXPECT_TRUE (c.visible);
    EXPECT_FALSE (b.visible);
    EXPECT_FALSE (c.solo);
    EXPECT_EQ (list.getActiveLayerId(), (int)c.id);
    ASSERT_TRUE (list.toggleCompare());
    EXPECT_FALSE (c.visible);
    EXPECT_TRUE (b.visible);
    EXPECT_EQ (list.getActiveLayerId(), (int)b.id);
    EXPECT_TRUE (a.visible);

    // Both the visibility and the remembered pair are reset, which leaves a as the one visible
    // layer: one too few to compare.
    c.visible = b.visible = false;
    list.compareA = list.compareB = -1;
    EXPECT_FALSE (list.canCompare());
}

TEST (ScanLayerList, OwnedRenderFilesGoWithTheirLayerImportedOnesNever)
{
    const auto owned1 = tempFile ("scan-render-1.wav"), owned2 = tempFile ("scan-render-2.wav");
    const auto imported = tempFile ("imported.wav");
    // The files must really exist beforehand, or the checks that they are gone would pass without
    // any deletion.
    for (const auto& f : {owned1, owned2, imported})
        ASSERT_TRUE (f.replaceWithText ("x"));
    {
        // The inner scope ends the list's life before the last two checks, which look at what its
        // destructor leaves on disk.
        ScanLayerList list;
        auto& r1 = addLayer (list, "r1", owned1.getFullPathName(), true);
        addLayer (list, "r2", owned2.getFullPathName(), true);
        auto& imp = addLayer (list, "imp", imported.getFullPathName(), false);
        EXPECT_EQ (imp.name, "imp");
        // An empty name is replaced by the file name from the path. The analyser may be null here,
        // since nothing in this test reads audio.
        EXPECT_EQ (list.appendLayer ({}, nullptr, 0, imported.getFullPathName(), false).name, "imported.wav");
        ASSERT_TRUE (list.removeLayer ((int)r1.id));
        EXPECT_FALSE (owned1.exists());
        ASSERT_TRUE (list.removeLayer ((int)imp.id));
        EXPECT_TRUE (imported.exists());
        EXPECT_TRUE (owned2.exists());
        // The destructor clears: owned files go.
    }
    EXPECT_FALSE (owned2.exists());
    EXPECT_TRUE (imported.exists());
}

TEST (ScanRenderFolder, StaleRendersAndAForeignFolder)
{
    const auto folder = getScanRenderFolder();
    EXPECT_EQ (folder.getFileName(), "Quillotone");
    EXPECT_EQ (folder.getParentDirectory(), juce::File::getSpecialLocation (juce::File::tempDirectory));
    // Removed first so that prepareScanRenderFolder has to create the folder itself and its
    // permissions are the ones measured below.
    folder.deleteRecursively();
    ASSERT_TRUE (prepareScanRenderFolder());
    struct stat info;
    ASSERT_EQ (stat (folder.getFullPathName().toRawUTF8(), &info), 0);
    // The mask drops the file type bits of st_mode and keeps the permissions: full access for the
    // owner, none for group and others.
    EXPECT_EQ (info.st_mode & 0777, 0700u);

    const auto now = juce::Time::getCurrentTime();
    // Writes a small file and then sets its age. The time has to be set after the text, because
    // writing would make the file new again.
    auto make = [&] (const char* name, double hoursAgo)
    {
        const auto f = folder.getChildFile (name);
        f.replaceWithText ("x");
        f.setLastModificationTime (now - juce::RelativeTime::hours (hoursAgo));
        return f;
    };
    // The ages of 47 and 49 hours lie on either side of the age limit, so one render stays and the
    // other goes. The third file is as old as the deleted one but lacks the scan-render name,
    // which is enough to keep it.
    const auto young = make ("scan-render-young.wav", 47.0);
    const auto old = make ("scan-render-old.wav", 49.0);
    const auto other = make ("other-old.wav", 49.0);
    const auto oldFolder = folder.getChildFile ("scan-render-dir.wav");
    oldFolder.createDirectory();
    deleteStaleScanRenders();
    EXPECT_TRUE (young.exists());
    EXPECT_FALSE (old.exists());
    EXPECT_TRUE (other.exists());
    EXPECT_TRUE (oldFolder.isDirectory());

    // A symbolic link in its place (another user's trap) is left alone, and so is what it points at.
    const auto elsewhere = tempFile ("elsewhere");
    elsewhere.createDirectory();
    // Its name and its age of 100 hours both fit a stale render, so it would be deleted if the
    // clean-up followed the link.
    const auto bait = elsewhere.getChildFile ("scan-render-bait.wav");
    bait.replaceWithText ("x");
    bait.setLastModificationTime (now - juce::RelativeTime::hours (100.0));
    // The real folder has to go before symlink can create a link under the same path.
    folder.deleteRecursively();
    ASSERT_EQ (symlink (elsewhere.getFullPathName().toRawUTF8(), folder.getFullPathName().toRawUTF8()), 0);
    deleteStaleScanRenders();
    EXPECT_TRUE (bait.exists());
    EXPECT_FALSE (prepareScanRenderFolder());
    // Removes the link itself and not its target. Left in place, it would make later calls of
    // prepareScanRenderFolder fail.
    unlink (folder.getFullPathName().toRawUTF8());
}

// ---------------------------------------------------------------------------------------------

TEST (ScanAnalysis, BlendHopsRowRuleAndDominantPitch)
{
    SpectralSourceContext ctx;
    ctx.fftSize = 4096;
    ctx.hop = 1024; // the default overlap
    // Each hop is a window divided by the overlap v = fftSize / hop. Here v is 4, and windows of
    // 512, 1024, 2048, 4096 and 8192 samples give these five values.
    EXPECT_EQ (blendHops (ctx), (std::vector<int>{128, 256, 512, 1024, 2048}));
    ctx.hop = 4096;
    EXPECT_EQ (blendHops (ctx), (std::vector<int>{256, 512, 1024, 2048, 4096})); // v is at least 2
    ctx.hop = 128;
    // With v = 4096 / 128 = 32 the two shortest windows would get hops of 16 and 32, which are
    // raised to 64. The third reaches 64 by itself.
    EXPECT_EQ (blendHops (ctx), (std::vector<int>{64, 64, 64, 128, 256}));

    // Five one-column runs. Row 10: only run 4 has 1.0; row 20: all at or below 0.02; row 30: all
    // 1.0 (so the column's largest value is 1 and nothing is rescaled).
    std::vector<SpectralResolutionResult> runs (5);
    for (auto& r : runs)
    {
        r.columns = 1;
        r.grid.assign (spectral::kRows, 0.0f);
        r.columnPeak = {0.5f};
        r.columnRidgePeak = {1.0f};
        r.columnOffsets = {0, 0};
        r.beatsPerColumn = 0.1;
        r.firstColumnBeat = 0.05;
        r.grid[20] = 0.02f;
        r.grid[30] = 1.0f;
    }
    const int row10 = 347; // the top row, where the 1024 window has weight
    // One run has full level in this row and the other four have zero, so the merged value shows
    // how much weight that run carries.
    runs[1].grid[row10] = 1.0f;
    runs[0].grid[10] = 1.0f;
    runs[4].columnPeak = {0.7f};
    std::atomic<bool> cancel{false};
    SpectralResolutionResult out;
    ASSERT_TRUE (mergeBlendRuns (runs, 0, 440.0, out, cancel));
    ASSERT_EQ (out.columns, 1);
    // The peaks are merged by taking the largest: 0.7 from run 4 against 0.5 from the others.
    EXPECT_FLOAT_EQ (out.columnPeak[0], 0.7f);
    // Equal values of 0.02 merge to 0.02 again, and a result that is not above this floor becomes
    // 0.
    EXPECT_EQ (out.grid[20], 0.0f);
    EXPECT_FLOAT_EQ (out.grid[30], 1.0f);
    // Row 10 (a bass row): run 0 has no weight there, so 0.02^1 -> 0.
    ASSERT_GT (runs[0].grid[10], 0.0f);
    // Row 10 lies near 32 Hz, whose log2 of about 5 is clamped to 7. That is the centre of run 4,
    // which therefore has the whole weight.
    EXPECT_EQ (out.grid[10], 0.0f);
    // A treble row: 0.02 raised to the summed weight of the other runs.
    const double f = std::pow (2.0, (21.0 + row10 * 0.25 - 69.0) / 12.0) * 440.0;
    const double L = std::clamp (std::log2 (f), 7.0, 15.0);
    double u2[5], sum = 0.0;
    const double centres[5] = {15, 13, 11, 9, 7};
    for (int i = 0; i < 5; ++i)
    {
        // The weight falls from 1 at a centre to 0 two octaves away and is then squared. At L =
        // 12.01 runs 1 and 2 get about 0.255 and 0.245, and the other three get 0.
        const double u = std::max (0.0, 1.0 - std::abs (L - centres[i]) * 0.5);
        u2[i] = u * u;
        sum += u2[i];
    }
    // Run 1 holds 0.51 of the weight with a value of 1, which leaves the product unchanged. The
    // remaining 0.49 belongs to zeros raised to 0.02, so the result is 0.02^0.49, about 0.147.
    const double expected = std::pow (0.02, 1.0 - u2[1] / sum);
    EXPECT_NEAR (out.grid[row10], expected > 0.02 ? expected : 0.0, 1e-5);
    EXPECT_GT (out.grid[row10], 0.0f);
    // Mode 1 takes the largest, mode 2 the weighted sum.
    ASSERT_TRUE (mergeBlendRuns (runs, 1, 440.0, out, cancel));
    // Weights play no part in this mode: run 0 has none in row 10, yet its 1.0 comes through.
    EXPECT_FLOAT_EQ (out.grid[10], 1.0f);
    ASSERT_TRUE (mergeBlendRuns (runs, 2, 440.0, out, cancel));
    EXPECT_NEAR (out.grid[row10], u2[1] / sum, 1e-5);
    cancel = true;
    EXPECT_FALSE (mergeBlendRuns (runs, 0, 440.0, out, cancel));

    // Dominant pitch: weighted median of the loud columns' loudest rows.
    std::vector<float> grid (3 * spectral::kRows, 0.0f);
    // Row 192 is 21 + 192 / 4 = MIDI 69, and row 100 is MIDI 46.
    grid[0 * spectral::kRows + 192] = 1.0f;
    grid[1 * spectral::kRows + 192] = 1.0f;
    grid[2 * spectral::kRows + 100] = 1.0f;
    // Pitch 69 has 1.0 + 0.8 of the total weight of 2.7, more than half, so it is the median. In
    // the next call pitch 46 has 1.0 of 1.2. Without any loud column the answer is -1.
    EXPECT_DOUBLE_EQ (dominantPitchOf (grid, {1.0f, 0.8f, 0.9f}, 3), 69.0);
    EXPECT_DOUBLE_EQ (dominantPitchOf (grid, {0.1f, 0.1f, 1.0f}, 3), 21.0 + 25.0);
    EXPECT_DOUBLE_EQ (dominantPitchOf (grid, {0.0f, 0.0f, 0.0f}, 3), -1.0);
}

TEST (ScanAnalysis, LoadedLayersPublishPlacedSnapshotsAndPictures)
{
    const auto tone = soxSynth ("a440.wav", 48000.0, 1, {"synth", "2", "sine", "440"});
    const auto silence = soxSynth ("silence.wav", 48000.0, 1, {"trim", "0", "1"});
    for (int detail : {1, 5})
    {
        SpectralAnalyzer a;
        // The detail, the hook and the listener are set before the load starts, so that they apply
        // to the whole of it.
        a.fields.detail = detail;
        std::atomic<int> done{0};
        a.analysisDoneHook = [&] { done.fetch_add (1); };
        std::atomic<int> pictures{0};
        a.setSnapshotListener ([&] { pictures.fetch_add (1); });
        ASSERT_TRUE (load (a, tone, 120.0, 4.0));
        EXPECT_EQ (done.load(), 1);
        // The tolerance is one row of the grid, a quarter semitone.
        EXPECT_NEAR (a.getDominantPitch(), 69.0, 0.25) << detail;
        EXPECT_EQ (a.getDetailLabel(), detail == 5 ? "BLEND" : "2048");
        EXPECT_EQ (a.getFftSize(), detail == 5 ? 4096 : 2048);
        const auto snap = a.getAnalysisSnapshot();
        ASSERT_NE (snap, nullptr);
        EXPECT_TRUE (a.isAnalysisComplete());
        EXPECT_EQ (snap->generation, 1u);
        // Two seconds at 120 BPM are 4 beats, so a source placed at beat 4 ends at beat 8. The
        // grid's own bounds, checked below, may differ a little from the source's.
        EXPECT_NEAR (snap->sourceStartBeat, 4.0, 1e-9);
        EXPECT_NEAR (snap->sourceEndBeat, 8.0, 1e-9);
        EXPECT_GT (snap->startBeat, 3.9);
        EXPECT_LT (snap->endBeat, 8.1);
        ASSERT_TRUE (waitForLoad (a));
        // The renderer publishes the picture first and tells the listener after, on its own thread.
        EXPECT_TRUE (testenv::waitFor ([&] { return a.getColourView().valid && pictures.load() >= 1; }));
        const auto view = a.getColourView();
        ASSERT_TRUE (view.valid);
        EXPECT_EQ (view.columns, snap->columns);
        EXPECT_EQ (view.image.getHeight(), spectral::kRows);
        EXPECT_EQ (a.getLatestSnapshot(), snap);
        EXPECT_GE (pictures.load(), 1);
    }
    SpectralAnalyzer quiet;
    ASSERT_TRUE (load (quiet, silence));
    EXPECT_EQ (quiet.getDominantPitch(), -1.0);
}

TEST (ScanAnalysis, FineViewsOnlyWhenZoomedAndNeverForBlend)
{
    const auto tone = soxSynth ("fine440.wav", 48000.0, 1, {"synth", "2", "sine", "440"});
    SpectralAnalyzer a;
    a.fields.detail = 1; // 2048 samples, hop 512: about 47 columns a second
    ASSERT_TRUE (load (a, tone));
    SpectralViewRequest view{0.0, 4.0, 90.0, 50.0, 100, 200, 1.0f};
    // Requests are counted from here, so the checks don't depend on what the load itself may have
    // asked for.
    const auto before = a.getFineRequestCount();
    // A hop of 512 at 48 kHz gives 93.75 columns a second, or about 187 over the 4 beats shown.
    // Widths of 100 and 280 pixels thus give 0.53 and 1.49 pixels per column, and 2000 gives over
    // 10.
    a.prepareView (view); // 0.5 pixels per column
    EXPECT_EQ (a.getFineRequestCount(), before);
    view.width = 280; // 1.5 pixels per column: still none
    a.prepareView (view);
    EXPECT_EQ (a.getFineRequestCount(), before);

    view.width = 2000;
    a.prepareView (view);
    EXPECT_EQ (a.getFineRequestCount(), before + 1);
    a.prepareView (view); // the same view again sends nothing new
    EXPECT_EQ (a.getFineRequestCount(), before + 1);
    testenv::waitFor ([&a] { return a.getFineResult() != nullptr; });
    const auto fine = a.getFineResult();
    ASSERT_NE (fine, nullptr);
    // Fewer beats per column means that the fine result really resolves more in time than the
    // snapshot.
    EXPECT_LT (fine->beatsPerColumn, a.getAnalysisSnapshot()->beatsPerColumn);
    a.prepareView (view); // answered from the cache
    EXPECT_EQ (a.getFineRequestCount(), before + 1);

    // A reload drops the fine result of the old snapshot.
    ASSERT_TRUE (load (a, tone));
    EXPECT_EQ (a.getFineResult(), nullptr);
    EXPECT_EQ (a.getAnalysisSnapshot()->generation, 2u);

    // A fine run overtaken by invalidateViews is never kept.
    a.prepareView (view);
    a.invalidateViews();
    // Checking at once would prove little, as a run still going could store its result later. Once
    // the worker is idle, nothing more can arrive.
    ASSERT_TRUE (testenv::waitFor ([&a] { return a.isFineWorkIdle(); })); // the overtaken run has ended
    EXPECT_EQ (a.getFineResult(), nullptr);
    {
        // The same, with the run held at its end (the hook runs before the result is stored) until
        // the views are invalidated, so the overtaking always meets a run that has done its work.
        std::atomic<bool> inRun {false}, release {false};
        SpectralAnalyzer held;
        held.fields.detail = 1;
        // Runs on the fine worker and keeps it there until the flag is set. Both flags are
        // declared before the analyser, so they outlive the thread that reads them.
        held.fineRangeHook = [&inRun, &release] (double, double)
        {
            inRun.store (true);
            while (!release.load())
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        };
        // Declared after the analyser and so destroyed before it: if an ASSERT leaves the block
        // early, the flag is still set and joining the worker cannot hang.
        struct Release
        {
            std::atomic<bool>& flag;
            ~Release() { flag.store (true); } // before the analyser joins its fine worker
        } releaseOnExit {release};
        ASSERT_TRUE (load (held, tone));
        held.prepareView (view);
        ASSERT_TRUE (testenv::waitFor ([&inRun] { return inRun.load(); }));
        // Must come before the release. The other way round, the run could store its result while
        // the view was still current.
        held.invalidateViews();
        release.store (true);
        ASSERT_TRUE (testenv::waitFor ([&held] { return held.isFineWorkIdle(); }));
        EXPECT_EQ (held.getFineResult(), nullptr) << "a run overtaken after its work is not kept";
    }

    SpectralAnalyzer blend;
    blend.fields.detail = 5;
    ASSERT_TRUE (load (blend, tone));
    const auto blendBefore = blend.getFineRequestCount();
    // This is the zoomed view that brought a request at detail 1, so the unchanged count comes
    // from the BLEND setting and not from the zoom.
    blend.prepareView (view);
    EXPECT_EQ (blend.getFineRequestCount(), blendBefore);
}

TEST (ScanAnalysis, GradientTableAndSchemes)
{
    SpectralAnalyzer a;
    // Scheme numbers outside 0 to 4 are clamped to the nearer end.
    a.setColourScheme (7);
    EXPECT_EQ (a.colourScheme, 4);
    a.setColourScheme (-2);
    EXPECT_EQ (a.colourScheme, 0);
    EXPECT_EQ (a.getGradientStopCount(), 3);

    a.gradientStops.clear();
    a.rebuildGradientColourMap();
    // -1 stands for the user's own stops in place of a numbered scheme. With no stops the table is
    // opaque black, and with a single one it has that colour throughout.
    EXPECT_EQ (a.getSchemeInEffect(), -1);
    for (auto c : a.getColourTable())
        ASSERT_EQ (c, 0xFF000000u);
    a.gradientStops = {{0.3f, 0xFFFF0000u}};
    a.rebuildGradientColourMap();
    for (auto c : a.getColourTable())
        ASSERT_EQ (c, 0xFFFF0000u);
    // Positions are clamped to 0..1 and the stops sorted, giving black at 0, blue and red at 0.5
    // and white at 1. The two at 0.5 keep their given order, which makes a hard edge from blue to
    // red.
    a.gradientStops = {{1.5f, 0xFFFFFFFFu}, {-1.0f, 0x00000000u}, {0.5f, 0xFF0000FFu}, {0.5f, 0xFFFF0000u}};
    a.rebuildGradientColourMap();
    const auto& t = a.getColourTable();
    EXPECT_EQ (t[0], 0xFF000000u);     // alpha forced
    EXPECT_EQ (t[511] & 0xFFu, 0xFFu); // just before 0.5: nearly blue
    // Entry i lies at i / 1023, so 512 is at 0.5005, just past the edge: it starts from red and
    // has gone about a thousandth of the way to white.
    EXPECT_EQ (t[512], juce::Colour (0xFFFF0000u)
                           .interpolatedWith (juce::Colour (0xFFFFFFFFu), (512.0f / 1023.0f - 0.5f) / 0.5f)
                           .getARGB());
    EXPECT_EQ (t[1023], 0xFFFFFFFFu);
    EXPECT_EQ (a.getStopsInEffect().front().position, 0.0f);
    EXPECT_EQ (a.getStopsInEffect().back().position, 1.0f);
    EXPECT_EQ (a.gradientStops.front().position, 1.5f); // the user's stops stay as they were
    // The index is clamped into the user's own unsorted list: -3 gives the first stop, still at
    // 1.5, and 99 the last one, red.
    EXPECT_EQ (a.getGradientStop (-3).position, 1.5f);
    EXPECT_EQ (a.getGradientStop (99).argb, 0xFFFF0000u);
    const auto settings = a.copyRenderSettings();
    EXPECT_EQ (settings.colourScheme, -1);
    EXPECT_EQ (settings.colourTable, a.getColourTable());
    // Nothing changed between the two copies, yet the sequence rises, so a later copy can be told
    // from an earlier one even when their contents are equal.
    EXPECT_GT (a.copyRenderSettings().sequence, settings.sequence);
}
