/*
 * Runs a benchmark program in one of three ways, by wall time, by callgrind's instruction counts
 * or by CPU time, and compares two sides, ours and bare. startUp must come before the application
 * is made, and runProgram then drives the program through setUp, one measurement and finish. For
 * wall time, ComparisonReporter gathers runs by name as the library reports them and turns them
 * into rows only in Finalize. printCpuPairs builds its single row itself, and both end in
 * printTable. Instructions gets its counts by another path: it has callgrind write a dump and
 * reads the total back from that file.
 */
#include "benchsupport.h"

#include <QDir>
#include <QFile>

#ifdef KORVEL_HAVE_CALLGRIND
#include <valgrind/callgrind.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace Bench {

namespace {

// Instructions of the dump just written: the newest file's.
long long lastDumpTotal(const QString& dir)
{
    // The part after the last dot is compared as a number, so cg.out.10 is newer than cg.out.9,
    // which an order by name would reverse. Names that do not end in a number are passed over.
    QString newest;
    int newestIndex = -1;
    for (const QString& name : QDir(dir).entryList({QStringLiteral("cg.out.*")}, QDir::Files)) {
        bool ok = false;
        const int index = name.section(QLatin1Char('.'), -1).toInt(&ok);
        if (ok && index > newestIndex) {
            newestIndex = index;
            newest = name;
        }
    }
    if (newest.isEmpty())
        return -1;
    const QString file = QDir(dir).filePath(newest);
    const long long total = callgrindTotal(file);
    if (qEnvironmentVariableIsEmpty("KORVEL_BENCH_KEEP_DUMPS"))
        QFile::remove(file); // keep the folder small
    return total;
}

// Removes "--callgrind DIR" from the command line and returns DIR (empty: not given).
// The value of "OPTION VALUE" taken out of the command line, empty when not given.
QString takeOption(int* argc, char** argv, const char* option)
{
    // The bound leaves room for a value, so an option that stands last stays in the line and
    // counts as not given. With five arguments and the option at 1, arguments 3 and 4 move to 1
    // and 2 and argc becomes 3.
    for (int i = 1; i + 1 < *argc; ++i) {
        if (std::strcmp(argv[i], option) == 0) {
            const QString value = QString::fromLocal8Bit(argv[i + 1]);
            for (int k = i; k + 2 < *argc; ++k)
                argv[k] = argv[k + 2];
            *argc -= 2;
            return value;
        }
    }
    return QString();
}

// Takes a copy because sorting reorders it. There must be at least one value; {3, 1, 2, 10} gives
// (2 + 3) / 2 = 2.5.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool onValgrind()
{
#ifdef KORVEL_HAVE_CALLGRIND
    return RUNNING_ON_VALGRIND;
#else
    return false;
#endif
}

} // namespace

// The adjusted time is per iteration in the run's own unit, and the multiplier is how many of
// those units make a second: 5 ms becomes 5 / 1000 = 0.005.
double seconds(const Run& run)
{
    return run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
}

long long callgrindTotal(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // Stays -1 if no matching line turns up; if several do, the last one counts.
    long long total = -1;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.startsWith("totals:") || line.startsWith("summary:"))
            total = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    return total;
}

Instructions::Instructions(QString dir)
    : dir_(std::move(dir))
{}

long long Instructions::of(const std::function<void()>& work) const
{
#ifdef KORVEL_HAVE_CALLGRIND
    // Zeroing directly before the work keeps everything run earlier, prepare included, out of the
    // dump.
    CALLGRIND_ZERO_STATS;
    work();
    CALLGRIND_DUMP_STATS_AT("measured");
    return lastDumpTotal(dir_);
#else
    // The work still runs without callgrind support, so its effects take place; only the count is
    // missing.
    work();
    return -1;
#endif
}

double Instructions::perUnit(int shorter, int longer, const std::function<void(int)>& work,
                             const std::function<void(int)>& prepare) const
{
    // Index 0 holds the shorter run and index 1 the longer, whose second total overwrites the
    // warm-up's. With 10 and 110 units costing 5000 and 25000 instructions, the result is 20000 /
    // 100 = 200, and the fixed 3000 drops out.
    long long totals[2] = {};
    // The first run warms up: compiled page code, filled caches.
    for (const int n : {longer, shorter, longer}) {
        if (prepare)
            prepare(n);
        const long long total = of([&] { work(n); });
        totals[n == longer ? 1 : 0] = total;
    }
    if (totals[0] < 0 || totals[1] < 0 || longer <= shorter)
        return -1;
    return double(totals[1] - totals[0]) / (longer - shorter);
}

std::function<bool(double, double)> ratioAtMost(double limit)
{
    // A bare value of zero or less never meets the target, which also keeps the division defined.
    return [limit](double ours, double bare) { return bare > 0 && ours / bare <= limit; };
}

std::function<bool(double, double)> ratioAtLeast(double limit)
{
    return [limit](double ours, double bare) { return bare > 0 && ours / bare >= limit; };
}

bool printTable(const std::string& title, const std::vector<Row>& rows)
{
    bool allMet = true;
    std::printf("\n%s\n", title.c_str());
    std::printf("%-30s %14s %14s %-8s %7s  %-22s %s\n", "case", "bare", "ours", "unit", "ratio", "target", "");
    for (const Row& row : rows) {
        const double ratio = row.bare != 0 ? row.ours / row.bare : 0;
        std::string verdict;
        // A note replaces the verdict, as there are no figures to judge. The row then counts as
        // missed only if it has a target.
        if (!row.note.empty()) {
            verdict = row.note;
            if (row.met)
                allMet = false;
        } else if (row.met) {
            const bool met = row.met(row.ours, row.bare);
            verdict = met ? "met" : "NOT MET";
            allMet = allMet && met;
        }
        std::printf("%-30s %14.6g %14.6g %-8s %7.3f  %-22s %s%s%s\n", row.name.c_str(), row.bare, row.ours,
                    row.unit.c_str(), ratio, row.target.c_str(), verdict.c_str(), row.extra.empty() ? "" : "  ",
                    row.extra.c_str());
    }
    if (std::any_of(rows.begin(), rows.end(), [](const Row& row) { return bool(row.met); }))
        std::printf("%s\n", allMet ? "All targets met." : "Some targets NOT met.");
    std::fflush(stdout);
    return allMet;
}

ComparisonReporter::ComparisonReporter(std::string title, std::vector<Comparison> comparisons)
    : title_(std::move(title))
    , comparisons_(std::move(comparisons))
{}

void ComparisonReporter::ReportRuns(const std::vector<Run>& runs)
{
    for (const Run& run : runs) {
        // The function name carries no repetition or aggregate suffix, so all repetitions and
        // their median share one key.
        const std::string name = run.run_name.function_name;
        if (run.error_occurred) {
            errors_[name] = run.error_message;
            continue;
        }
        // The median stands for the repetitions; a single run for itself.
        if (run.run_type == Run::RT_Aggregate ? run.aggregate_name == "median" : !runs_.count(name))
            runs_[name] = run;
    }
    ConsoleReporter::ReportRuns(runs);
}

void ComparisonReporter::Finalize()
{
    ConsoleReporter::Finalize();
    std::vector<Row> rows;
    for (const Comparison& c : comparisons_) {
        // The two zeros are bare and ours, in that order; the empty pair at the end is note and
        // extra.
        Row row{c.name, c.unit, 0, 0, c.target, c.met, {}, {}};
        const std::string runs = c.runs.empty() ? c.name : c.runs;
        const std::string ours = runs + "/ours";
        const std::string bare = runs + "/bare";
        for (const std::string& side : {ours, bare}) {
            if (errors_.count(side))
                row.note += side + ": " + errors_[side] + " ";
        }
        // Covers runs that never reached ReportRuns, for example because a benchmark filter left
        // out one side.
        if (row.note.empty() && (!runs_.count(ours) || !runs_.count(bare)))
            row.note = "not run";
        if (row.note.empty()) {
            row.ours = c.value(runs_[ours]);
            row.bare = c.value(runs_[bare]);
        }
        rows.push_back(row);
    }
    printTable(title_, rows);
}

void runRegistered(const std::string& title, std::vector<Comparison> comparisons)
{
    ComparisonReporter reporter(title, std::move(comparisons));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}

// The three defaults stand for a way of measuring that the program does not offer: they say so and
// return 2, which runProgram passes on as the status.
int Program::wallTime()
{
    std::fprintf(stderr,
                 "this program counts instructions: run it under valgrind --tool=callgrind "
                 "--callgrind-out-file=DIR/cg.out with --callgrind DIR\n");
    return 2;
}

int Program::instructions(const Instructions&)
{
    std::fprintf(stderr, "this program measures wall time only\n");
    return 2;
}

int Program::cpuTime(int)
{
    std::fprintf(stderr, "this program measures no CPU-time pairs\n");
    return 2;
}

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

bool printCpuPairs(const std::string& title, const std::string& name, int pairs, const std::string& target,
                   const std::function<bool(double ours, double bare)>& met,
                   const std::function<double(bool ourSide)>& measure)
{
    std::vector<double> ours, bare, ratios;
    for (int i = 0; i < pairs; ++i) {
        // Slot 0 is ours and slot 1 is bare, whichever ran first. Swapping the order in every
        // other pair keeps a steady drift of the machine from favouring one side.
        double seconds[2] = {-1, -1};
        for (const bool ourSide : i % 2 ? std::vector<bool>{false, true} : std::vector<bool>{true, false})
            seconds[ourSide ? 0 : 1] = measure(ourSide);
        // Zero is refused along with negative values, since the bare time becomes a divisor below.
        // One failed pair ends the measurement without a table.
        if (seconds[0] <= 0 || seconds[1] <= 0) {
            std::fprintf(stderr, "%s: pair %d failed\n", name.c_str(), i + 1);
            return false;
        }
        ours.push_back(seconds[0] * 1e3);
        bare.push_back(seconds[1] * 1e3);
        ratios.push_back(seconds[0] / seconds[1]);
    }
    char extra[80];
    std::snprintf(extra, sizeof extra, "median of the pairs' ratios %.3f", median(ratios));
    const double ratio = median(ratios);
    // The target is judged by the median of the pairs' ratios, passed as ratio against 1, and not
    // by the table's ratio column. Ours 10, 20, 30 and bare 10, 10, 20 give ratios 1, 2, 1.5 with
    // median 1.5, while the column shows 20 / 10 = 2. An empty met stays empty, so the row has no
    // target.
    return printTable(
        title + ", CPU time (" + std::to_string(pairs) + " pairs)",
        {{name,
          "ms",
          median(bare),
          median(ours),
          target,
          met ? std::function<bool(double, double)>([met, ratio](double, double) { return met(ratio, 1); }) : nullptr,
          {},
          extra}});
}

Mode startUp(int* argc, char** argv)
{
    Mode mode;
    mode.callgrindDir = takeOption(argc, argv, "--callgrind");
    // A missing or non-numeric value becomes 0, which runProgram takes as no CPU pairs asked for.
    mode.cpuPairs = takeOption(argc, argv, "--cpu-pairs").toInt();
    benchmark::Initialize(argc, argv);
    // Qt picks its platform plugin when the application is constructed, so the variable has to be
    // set by now.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return mode;
}

int runProgram(Program& program, const char* name, const Mode& mode)
{
    const QString& callgrindDir = mode.callgrindDir;
    if (!program.setUp()) {
        std::fprintf(stderr, "%s: could not be set up\n", name);
        return 1;
    }
    // This status remains when instructions were asked for but the program is not running under
    // valgrind. CPU pairs take precedence over a callgrind folder if both are given.
    int status = 2;
    if (mode.cpuPairs > 0) {
        status = program.cpuTime(mode.cpuPairs);
    } else if (callgrindDir.isEmpty()) {
        status = program.wallTime();
    } else if (program.runsUnderValgrind() && !onValgrind()) {
#ifdef KORVEL_HAVE_CALLGRIND
        std::fprintf(stderr,
                     "%s --callgrind: run it under valgrind --tool=callgrind "
                     "--callgrind-out-file=DIR/cg.out\n",
                     name);
#else
        std::fprintf(stderr, "%s: built without valgrind/callgrind.h\n", name);
#endif
    } else {
        status = program.instructions(Instructions(callgrindDir));
    }
    // Reached even when nothing was measured, but not after a failed setUp.
    program.finish();
    return status;
}

} // namespace Bench
