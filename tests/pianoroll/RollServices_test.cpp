/*
 * Runs the roll's small helper functions through tables of inputs and expected results, then
 * launches scan analyses on a worker's thread. A launch takes a worker, a task, a body that does
 * the work and a callback that is told success or failure. Body and callback write into atomics
 * owned by the test, so a started thread has to be joined before those are read or go out of
 * scope.
 */
#include "pianoroll/settings/RollServices.h"

#include <gtest/gtest.h>

using namespace quillotone;

// Letter case is ignored but shift still counts as a modifier, so a stored ctrl+d accepts 'D' with
// ctrl and refuses 'd' with ctrl and shift.
TEST (RollSmallServices, AKeyPressMatchesItsBindingWithTheSameModifiersAndKeyLettersWithoutCase)
{
    using juce::KeyPress;
    using juce::ModifierKeys;
    const int ctrl = ModifierKeys::ctrlModifier, shift = ModifierKeys::shiftModifier;
    const int leftButton = ModifierKeys::leftButtonModifier;
    struct Row
    {
        KeyPress stored, press;
        bool matches;
    };
    const Row rows[] = {
        {KeyPress ('d', ctrl, 0), KeyPress ('D', ctrl, 0), true},
        {KeyPress ('d', ctrl, 0), KeyPress ('d', ctrl | leftButton, 0), true}, // a held mouse button is ignored
        {KeyPress ('d', ctrl, 0), KeyPress ('d', ctrl | shift, 0), false},
        {KeyPress ('d', ctrl, 0), KeyPress ('d', 0, 0), false},
        {KeyPress ('d', 0, 0), KeyPress ('e', 0, 0), false},
        {KeyPress (KeyPress::F1Key, 0, 0), KeyPress (KeyPress::F1Key, 0, 0), true},
        {KeyPress (KeyPress::F1Key, 0, 0), KeyPress (KeyPress::F2Key, 0, 0), false},
    };
    for (const auto& r : rows)
        EXPECT_EQ (keyPressMatchesBinding (r.stored, r.press), r.matches)
            << r.stored.getTextDescription() << " vs " << r.press.getTextDescription();
}

// The distance from the root is divided rounding down, which keeps the degree a valid index below
// the root too. Step 47 from root 60 is -13: octave -2, degree 11, and 60 - 24 + 11 = 47. Rounding
// toward zero would give degree -1.
TEST (RollSmallServices, TuningStepsCountOctavesDownwardFromTheRoot)
{
    std::vector<double> twelve;
    for (int i = 0; i < 12; ++i)
        twelve.push_back (100.0 * i);
    struct Row
    {
        std::vector<double> cents;
        TuningDivision division;
        int step, root;
        double offset;
        int octave, degree;
        double semitones;
    };
    const std::vector<double> quarterTones = {0.0, 50.0, 100.0, 150.0}; // four steps of a half octave
    // In the fourth row 60 + 12 + 1 gains 0.5 from the division and 1.0 from the offset, making
    // 74.5. In the last, 9 - 2 = 7 steps are one octave of four plus degree 3; the root adds 2 x
    // 12 / 4 = 6 semitones and the degree its 150 cents.
    const Row rows[] = {
        {twelve, {12, 0.0}, 47, 60, 0.0, -2, 11, 47.0},
        {twelve, {12, 0.0}, 60, 60, 0.0, 0, 0, 60.0},
        {twelve, {12, 0.0}, 59, 60, 0.0, -1, 11, 59.0},
        {twelve, {12, 0.5}, 73, 60, 1.0, 1, 1, 74.5},
        {quarterTones, {4, 0.0}, 9, 2, 0.0, 1, 3, 12.0 + 6.0 + 1.5},
    };
    for (const auto& r : rows)
    {
        const auto s = tuningStepPitch (r.cents, r.division, r.step, r.root, r.offset);
        EXPECT_EQ (s.octave, r.octave) << r.step;
        EXPECT_EQ (s.degree, r.degree) << r.step;
        EXPECT_DOUBLE_EQ (s.semitones, r.semitones) << r.step;
    }
}

TEST (RollSmallServices, FormattingAndSetComparison)
{
    EXPECT_EQ (formatIntPair (-3, 12), "-3, 12");
    EXPECT_TRUE (isSetEqual ({1, 2, 3}, {3, 2, 1}));
    EXPECT_FALSE (isSetEqual ({1, 2}, {1, 2, 3}));
    EXPECT_FALSE (isSetEqual ({1, 2, 4}, {1, 2, 3}));
}

TEST (RollSmallServices, ToolPredicatesBindingOrdersAndButtonRows)
{
    // The range starts at -1 because that id counts as an editing tool too.
    for (int tool = -1; tool < 10; ++tool)
        EXPECT_EQ (isEditingToolId (tool), tool < 8 && tool != 6) << tool;
    EXPECT_TRUE (pairsDiffer ({1, 2}, {1, 3}));
    EXPECT_FALSE (pairsDiffer ({4, 5}, {4, 5}));
    // The order is not numeric: 22 and 23 stand between 13 and 14, and 20 is left out, so a
    // position can't be computed from an id.
    const std::vector<int> expected{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 22, 23, 14, 15, 16, 17, 18, 19, 21};
    EXPECT_EQ (bindingDisplayOrder(), expected);
    EXPECT_EQ (&bindingDisplayOrder(), &bindingDisplayOrder()) << "made once";
    EXPECT_EQ (secondaryBindingOrder(), (std::vector<int>{0, 1}));

    // Three 20-px buttons 4 px apart from x 10: they end at 10 + 3 x 24 - 4 = 78.
    const ButtonRow row{10.0f, 5.0f, 20.0f, 4.0f, 20.0f, 3};
    struct Point
    {
        float x, y;
        bool over;
    };
    // The outer edges belong to the row: x 78 and y 5 + 20 = 25 are still over it, half a pixel
    // further is not.
    for (const auto& p : {Point{10.0f, 5.0f, true}, Point{78.0f, 25.0f, true}, Point{78.5f, 10.0f, false},
                          Point{9.5f, 10.0f, false}, Point{40.0f, 25.5f, false}})
        EXPECT_EQ (isOverButtonRow (row, p.x, p.y), p.over) << p.x << "," << p.y;
}

#include "pianoroll/settings/ScanAnalysisLaunch.h"

#include <system_error>

TEST (RollSmallServices, PointSelectionScanRecordsAndRouteRanges)
{
    const std::set<std::pair<int, int>> none, some { { 4, 1 } };
    // The box flag alone is not enough: without selected points the answer is false.
    EXPECT_FALSE (isPointSelectionActive (1, none, true));
    EXPECT_TRUE (isPointSelectionActive (1, some, false)) << "the Point tool";
    EXPECT_FALSE (isPointSelectionActive (0, some, false)) << "Pencil: the notes are deleted";
    EXPECT_TRUE (isPointSelectionActive (0, some, true)) << "a box selection of points";

    // Three by two needs 6 values, so 5 are too few; a zero dimension is refused however many
    // values there are.
    EXPECT_TRUE (isScanGridReady (3, 2, 6));
    EXPECT_FALSE (isScanGridReady (3, 2, 5));
    EXPECT_FALSE (isScanGridReady (0, 2, 10));
    const std::vector<float> samples { 0.5f, 0.25f };
    const auto r = makeScanSampleRequest (2, samples, 3, 1.0, 2.0, 3.0);
    // The request points into the caller's vector, which therefore has to outlive it.
    EXPECT_EQ (r.data, samples.data());
    EXPECT_EQ (r.count, 2u);
    EXPECT_EQ (r.channel, 3);
    EXPECT_EQ (r.fixedSize, 348);
    // An empty list has to give null, which vector::data() by itself does not promise.
    EXPECT_EQ (makeScanSampleRequest (0, {}, 0, 0, 0, 0).data, nullptr);

    const struct
    {
        int kind;
        std::pair<double, double> range;
    } routes[] = { { 1, { -12.0, 12.0 } }, { 2, { 0.0, 127.0 } }, { 5, { 0.0, 127.0 } }, { 6, { 0.0, 1.0 } }, { 0, { 0.0, 1.0 } } };
    for (const auto& route : routes)
        EXPECT_EQ (triggerRouteDefaultRange (route.kind), route.range) << route.kind;
}

TEST (RollSmallServices, AScanAnalysisRunsOnItsThreadAndAThreadThatCannotStartReportsAFailedScan)
{
    ScanAnalysisWorker worker;
    std::atomic<int> answers { 0 }, ok { 0 };
    ScanAnalysisTask task;
    task.data1 = { 1.0f, 2.0f, 3.0f };
    task.count = 2;
    task.boundaries = { 100.0, 200.0, 400.0 };
    task.params.bytes[159] = std::byte { 7 };
    std::atomic<float> sum { 0.0f };
    std::atomic<int> lastByte { 0 };
    const auto body = [&] (ScanAnalysisTask& t, ScanAnalysisWorker& w)
    {
        float s = 0.0f;
        for (float v : t.data1)
            s += v;
        sum = s;
        lastByte = (int) t.params.bytes[159];
        w.progress = 1.0f;
    };
    const auto done = [&] (bool success)
    {
        ok += success ? 1 : 0;
        ++answers;
    };
    ASSERT_TRUE (startScanAnalysis (worker, task, body, done));
    // A second launch joins the first thread before it starts its own.
    ASSERT_TRUE (startScanAnalysis (worker, task, body, done));
    // The second launch already joined the first thread, so this one join is enough for both
    // answers to be in. The flags checked below must be down by the time the thread ends.
    worker.thread.join();
    EXPECT_EQ (answers.load(), 2);
    EXPECT_EQ (ok.load(), 2);
    EXPECT_FLOAT_EQ (sum.load(), 6.0f);
    EXPECT_EQ (lastByte.load(), 7) << "the parameter block travels with the task";
    EXPECT_FALSE (worker.busy.load());
    EXPECT_FALSE (worker.running.load());

    // The system refuses the thread: no exception leaves, the worker is idle, the scan is reported failed.
    worker.startThread = [] (std::function<void()>) -> std::thread
    { throw std::system_error (std::make_error_code (std::errc::resource_unavailable_try_again)); };
    bool started = true;
    EXPECT_NO_THROW (started = startScanAnalysis (worker, task, body, done));
    EXPECT_FALSE (started);
    // Nothing is joined before this check: with no thread started, the failure is answered on the
    // calling thread before startScanAnalysis returns.
    EXPECT_EQ (answers.load(), 3);
    EXPECT_EQ (ok.load(), 2);
    EXPECT_FALSE (worker.busy.load());
    EXPECT_FALSE (worker.running.load());
}

// A complete task has data, a count of zero or more and count + 1 boundaries, as neighbouring
// bands share an edge: 2 bands take 100, 200 and 400. Each case is put both to
// hasCompleteBoundaryList and to a real launch, which must agree.
TEST (RollSmallServices, TheScanWorkerRefusesATaskWithoutDataOrWithAnIncompleteBandList)
{
    // The negative count has its own row because -1 + 1 = 0 matches an empty list, so comparing
    // sizes alone would accept it. The row without data has the right number of edges, leaving the
    // data as the one reason to refuse it.
    const struct
    {
        const char* name;
        std::vector<float> data;
        int count;
        std::vector<double> boundaries;
        bool complete;
    } cases[] = {
        { "bands and their edges", { 1.0f }, 2, { 100.0, 200.0, 400.0 }, true },
        { "one band", { 1.0f, 2.0f }, 1, { 100.0, 200.0 }, true },
        { "no bands, one edge", { 1.0f }, 0, { 100.0 }, true },
        { "an edge short", { 1.0f }, 2, { 100.0, 200.0 }, false },
        { "an edge too many", { 1.0f }, 2, { 100.0, 200.0, 400.0, 800.0 }, false },
        { "as many edges as bands", { 1.0f }, 3, { 100.0, 200.0, 400.0 }, false },
        { "no edges", { 1.0f }, 0, {}, false },
        { "a negative count", { 1.0f }, -1, {}, false },
        { "no data", {}, 2, { 100.0, 200.0, 400.0 }, false },
    };
    for (const auto& c : cases)
    {
        ScanAnalysisTask task;
        task.data1 = c.data;
        task.count = c.count;
        task.boundaries = c.boundaries;
        EXPECT_EQ (hasCompleteBoundaryList (task), c.complete) << c.name;

        ScanAnalysisWorker worker;
        std::atomic<int> ran { 0 }, answers { 0 }, ok { 0 };
        const bool started = startScanAnalysis (
            worker, task, [&] (ScanAnalysisTask&, ScanAnalysisWorker&) { ++ran; },
            [&] (bool success)
            {
                ok += success ? 1 : 0;
                ++answers;
            });
        // A refused launch may leave no thread, and join() throws on one that is not joinable. An
        // accepted one must end before the counters its callbacks refer to go out of scope with
        // this pass.
        if (worker.thread.joinable())
            worker.thread.join();
        EXPECT_EQ (started, c.complete) << c.name;
        EXPECT_EQ (ran.load(), c.complete ? 1 : 0) << c.name << ": the body never sees a refused task";
        EXPECT_EQ (answers.load(), 1) << c.name << ": every launch is answered";
        EXPECT_EQ (ok.load(), c.complete ? 1 : 0) << c.name << ": a refused task is reported failed";
        EXPECT_FALSE (worker.busy.load()) << c.name;
        EXPECT_FALSE (worker.running.load()) << c.name;
    }
}
