#include "benchsupport.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Bench {

double seconds(const Run& run)
{
    return run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
}

// Instructions of the dump just written: the "totals:" line of the newest file.
long long lastDumpTotal(const QString& dir)
{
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
    QFile file(QDir(dir).filePath(newest));
    if (newest.isEmpty() || !file.open(QIODevice::ReadOnly))
        return -1;
    long long total = -1;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.startsWith("totals:") || line.startsWith("summary:"))
            total = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    file.close();
    if (qEnvironmentVariableIsEmpty("KORVEL_BENCH_KEEP_DUMPS"))
        file.remove(); // keep the folder small
    return total;
}

std::function<bool(double, double)> ratioAtMost(double limit)
{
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
    std::printf("%-30s %14s %14s %-8s %7s  %-22s %s\n", "case", "bare", "ours", "unit", "ratio",
                "target", "");
    for (const Row& row : rows) {
        const double ratio = row.bare != 0 ? row.ours / row.bare : 0;
        std::string verdict;
        if (!row.note.empty()) {
            verdict = row.note;
            if (row.met)
                allMet = false;
        } else if (row.met) {
            const bool met = row.met(row.ours, row.bare);
            verdict = met ? "met" : "NOT MET";
            allMet = allMet && met;
        }
        std::printf("%-30s %14.6g %14.6g %-8s %7.3f  %-22s %s%s%s\n", row.name.c_str(), row.bare,
                    row.ours, row.unit.c_str(), ratio, row.target.c_str(), verdict.c_str(),
                    row.extra.empty() ? "" : "  ", row.extra.c_str());
    }
    std::fflush(stdout);
    return allMet;
}

ComparisonReporter::ComparisonReporter(std::string title, std::vector<Comparison> comparisons)
    : title_(std::move(title))
    , comparisons_(std::move(comparisons))
{
}

void ComparisonReporter::ReportRuns(const std::vector<Run>& runs)
{
    for (const Run& run : runs) {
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
        Row row{c.name, c.unit, 0, 0, c.target, c.met, {}, {}};
        const std::string runs = c.runs.empty() ? c.name : c.runs;
        const std::string ours = runs + "/ours";
        const std::string bare = runs + "/bare";
        for (const std::string& side : {ours, bare}) {
            if (errors_.count(side))
                row.note += side + ": " + errors_[side] + " ";
        }
        if (row.note.empty() && (!runs_.count(ours) || !runs_.count(bare)))
            row.note = "not run";
        if (row.note.empty()) {
            row.ours = c.value(runs_[ours]);
            row.bare = c.value(runs_[bare]);
        }
        rows.push_back(row);
    }
    const bool met = printTable(title_, rows);
    const bool anyTarget = std::any_of(rows.begin(), rows.end(), [](const Row& row) { return bool(row.met); });
    if (anyTarget)
        std::printf("%s\n", met ? "All targets met." : "Some targets NOT met.");
}

QString takeCallgrindDir(int* argc, char** argv)
{
    for (int i = 1; i + 1 < *argc; ++i) {
        if (std::strcmp(argv[i], "--callgrind") == 0) {
            const QString dir = QString::fromLocal8Bit(argv[i + 1]);
            for (int k = i; k + 2 < *argc; ++k)
                argv[k] = argv[k + 2];
            *argc -= 2;
            return dir;
        }
    }
    return QString();
}

void offscreenUnlessSet()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

} // namespace Bench
