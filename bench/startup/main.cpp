// lanjian_startup_bench: times what a user waits for at start, with the
// knowledge base of each size (--sizes) as the last one used: from the start
// of the program to its window on screen, and to the catalogue of that
// knowledge base shown; and the store's whole open followed by the top
// level's statements against a plain SQLite open with the same statements.

#include "app/ApplicationContext.h"
#include "app/DialogPrompts.h"
#include "app/MainWindow.h"
#include "app/Settings.h"
#include "bench/BenchRun.h"
#include "bench/PlainSqliteTarget.h"
#include "bench/ProgramTarget.h"
#include "bench/SampleTree.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QWindow>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Each loop below runs from 0 to runs, which makes 8 passes; the first pass only warms up, so
// every median is taken over 7 times.
constexpr int runs = 7;
// Checked only against the last size given in --sizes, and the time must be strictly below it.
constexpr double windowGoalMs = 500.0;
// The largest allowed ratio of start-to-catalogue time between the last and the first size
// measured.
constexpr double openGrowthGoal = 2.0;

// One row of the report for one size; the times are medians in milliseconds.
struct Figure {
    int size = 0;
    double fileMb = 0;
    double windowShownMs = 0;
    double catalogueShownMs = 0;
    double storeOpenMs = 0;
    double plainOpenMs = 0;
};

double millisecondsSince(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

// Turns the event loop until done holds or ten seconds have passed.
bool waitUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    // done is tested before any events are turned, so a condition that already holds returns at
    // once. The ten-second limit is checked only between turns, so one slow turn can run past it.
    while (!done()) {
        if (timer.elapsed() > 10000)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// One start of the window in runDirectory, whose Setting.ini names the
// knowledge base: the times until the window is exposed and until the
// catalogue has been indexed. False when either did not come.
bool startWindow(const QString& runDirectory, const QString& fileName, double& shownMs,
                 double& catalogueMs) {
    // The timer starts before the context and the window are built, so both figures include
    // reading Setting.ini and building the window. The QApplication is built once in main and is
    // left out.
    QElapsedTimer timer;
    timer.start();
    ApplicationContext context(runDirectory);
    DialogPrompts prompts;
    MainWindow window(context, prompts);
    window.show();
    const bool shown = waitUntil([&] {
        return window.windowHandle() && window.windowHandle()->isExposed();
    });
    // Recorded even after a timeout, but the caller then discards the whole size because false is
    // returned.
    shownMs = millisecondsSince(timer);
    const MainWindowControls& controls = window.controls();
    const bool indexed = waitUntil([&] {
        // Both status parts must match: part 1 must hold the bare file name, and part 3 must hold
        // the text that CatalogueTree::indexCatalogue shows when it finishes.
        return controls.statusParts[1]->text() == fileName &&
               controls.statusParts[3]->text() == u"目录索引完毕"_s;
    });
    // Taken on the same timer, so this figure includes the time to the window shown.
    catalogueMs = millisecondsSince(timer);
    return shown && indexed;
}

// The median time of open (on a closed target) followed by the top level's
// statements; closed again afterwards.
double timeOpen(BenchTarget& target, const QString& path, QStringList& problems) {
    std::vector<double> times;
    for (int run = 0; run <= runs; ++run) {
        // The target is closed first, so each pass times a full open.
        target.close();
        QElapsedTimer timer;
        timer.start();
        // A failed open counts as a failure, and so does a top level with no items (zero or less).
        // Either one ends the timing with 0 and records a problem.
        if (!target.open(path) || target.indexTopLevel() <= 0) {
            problems << u"%1: %2"_s.arg(path, target.errorText());
            return 0;
        }
        if (run > 0) // the first run warms the caches
            times.push_back(millisecondsSince(timer));
    }
    target.close();
    return median(times);
}

bool benchmarkSize(const QString& workDirectory, int size, std::vector<Figure>& figures,
                   QStringList& problems) {
    progress(u"%1 items: building"_s.arg(size));
    const QString runDirectory = workDirectory + u"/start-%1"_s.arg(size);
    // Files left by an earlier run in this directory are removed, so the build starts from an
    // empty directory.
    QDir(runDirectory).removeRecursively();
    if (!QDir().mkpath(runDirectory)) {
        problems << u"cannot make %1"_s.arg(runDirectory);
        return false;
    }
    // Setting.ini stores this bare name. startWindow compares the same name with status part 1, so
    // the two must agree.
    const QString fileName = u"知识库.db"_s;
    const QString path = runDirectory + u"/"_s + fileName;
    // The plain copy sits in workDirectory, not in runDirectory.
    const QString plainPath = workDirectory + u"/start-plain-%1.db"_s.arg(size);
    const SampleTree tree(SampleTreeShape::catalogue(size));
    ProgramTarget program;
    PlainSqliteTarget plain;
    double seconds = 0;
    // Because of short-circuiting, the plain copy is not built when the program's build fails.
    if (!buildAndOpen(program, path, tree, &seconds, problems) ||
        !buildAndOpen(plain, plainPath, tree, &seconds, problems))
        return false;
    // Written after the build, so the window's context finds this knowledge base as the one last
    // used.
    Settings(runDirectory + u"/Setting.ini"_s).writeText(knowledgeBaseKey, fileName);

    // The size is shown in MB: for example, 52,428,800 bytes gives 50.0. The aggregate initialiser
    // sets only size and fileMb; the times stay at zero until they are filled in below.
    Figure figure{size, double(QFileInfo(path).size()) / (1024.0 * 1024.0)};
    progress(u"%1 items: opening"_s.arg(size));
    figure.storeOpenMs = timeOpen(program, path, problems);
    figure.plainOpenMs = timeOpen(plain, plainPath, problems);

    progress(u"%1 items: starting the window"_s.arg(size));
    std::vector<double> shown;
    std::vector<double> catalogue;
    // Any failed start ends this size without storing its figure. The false result also stops
    // main's loop, so no later sizes are measured.
    for (int run = 0; run <= runs; ++run) {
        double shownMs = 0;
        double catalogueMs = 0;
        if (!startWindow(runDirectory, fileName, shownMs, catalogueMs)) {
            problems << u"%1 items: the window or its catalogue did not show"_s.arg(size);
            return false;
        }
        if (run > 0) {
            shown.push_back(shownMs);
            catalogue.push_back(catalogueMs);
        }
    }
    figure.windowShownMs = median(shown);
    figure.catalogueShownMs = median(catalogue);
    figures.push_back(figure);
    return true;
}

QString verdict(bool met) {
    // The bold markup marks a missed goal in the Markdown report.
    return met ? u"yes"_s : u"**no**"_s;
}

// Prints Markdown tables. The ratio column divides the store's open time by the plain SQLite open
// time.
void printReport(double applicationMs, const std::vector<Figure>& figures) {
    print(u"\nQApplication made in %1 ms (once per process; not in the figures below).\n"_s.arg(
        applicationMs, 0, 'f', 1));
    print(u"\n| N | file (MB) | start → window shown (ms) | start → catalogue shown (ms) "
          "| store open + top level (ms) | plain SQLite open + top level (ms) | ratio |\n"
          "|---:|---:|---:|---:|---:|---:|---:|\n"_s);
    for (const Figure& f : figures)
        print(u"| %1 | %2 | %3 | %4 | %5 | %6 | %7 |\n"_s.arg(f.size)
                  .arg(f.fileMb, 0, 'f', 1)
                  .arg(f.windowShownMs, 0, 'f', 1)
                  .arg(f.catalogueShownMs, 0, 'f', 1)
                  .arg(f.storeOpenMs, 0, 'f', 2)
                  .arg(f.plainOpenMs, 0, 'f', 2)
                  .arg(f.storeOpenMs / f.plainOpenMs, 0, 'f', 2));
    // The growth line needs at least two sizes. The comparison is between the first and the last
    // size in the order given by --sizes, not between the smallest and largest values.
    if (figures.size() < 2)
        return;
    const Figure& small = figures.front();
    const Figure& large = figures.back();
    // For example, 300 ms at the first size and 540 ms at the last gives 1.80, which meets the
    // goal of 2.
    const double growth = large.catalogueShownMs / small.catalogueShownMs;
    print(u"\nStart to catalogue shown, %1 items against %2: %3× (goal ≤ %4: %5).\n"_s
              .arg(large.size)
              .arg(small.size)
              .arg(growth, 0, 'f', 2)
              .arg(openGrowthGoal)
              .arg(verdict(growth <= openGrowthGoal)));
    print(u"Start to window shown at %1 items: %2 ms (goal < %3 ms: %4).\n"_s.arg(large.size)
              .arg(large.windowShownMs, 0, 'f', 1)
              .arg(windowGoalMs)
              .arg(verdict(large.windowShownMs < windowGoalMs)));
}

} // namespace

int main(int argc, char* argv[]) {
    // The offscreen platform lets the benchmark run without a display, unless the environment
    // already names a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QElapsedTimer start;
    start.start();
    // QApplication is timed on its own because it is built only once, while startWindow builds a
    // window many times.
    QApplication application(argc, argv);
    const double applicationMs = millisecondsSince(start);
    const std::optional<BenchOptions> options = parseBenchOptions(
        application, u"Times the start of the window and the open of a knowledge base."_s,
        u"about 800 MB for 100,000 items"_s);
    // Exit codes: 2 for bad options, and 1 when there is no work directory or any problem was
    // found.
    if (!options)
        return 2;
    const WorkDirectory work(options->workDirectory);
    if (work.path().isEmpty())
        return 1;

    std::vector<Figure> figures;
    QStringList problems;
    // Stops at the first size that fails; the figures gathered so far are still reported.
    for (int size : options->sizes)
        if (!benchmarkSize(work.path(), size, figures, problems))
            break;
    printReport(applicationMs, figures);
    for (const QString& problem : problems)
        print(u"\nPROBLEM: %1\n"_s.arg(problem));
    return problems.isEmpty() ? 0 : 1;
}
