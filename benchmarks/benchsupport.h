#ifndef BENCHSUPPORT_H
#define BENCHSUPPORT_H

// What every benchmark shares: the comparison of our path with the bare engine's in
// one run.

#include <benchmark/benchmark.h>

#include <QString>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Bench {

using Run = benchmark::BenchmarkReporter::Run;

// One row of the closing table: the runs named name + "/ours" and name + "/bare"
// (or runs + ...).
struct Comparison
{
    std::string name;
    std::string unit;                         // of value
    std::function<double(const Run&)> value;  // what the row shows of a run
    std::string target;                       // e.g. "<= 1.10", "" for none
    std::function<bool(double ours, double bare)> met;
    std::string runs; // the runs' name when it is not name
};

// A row already measured (for tables that do not come from Google Benchmark runs).
struct Row
{
    std::string name;
    std::string unit;
    double bare = 0;
    double ours = 0;
    std::string target;
    std::function<bool(double ours, double bare)> met;
    std::string note;
    std::string extra; // printed after the verdict, e.g. the raw figures
};

// Prints the table with the ratio ours / bare and whether each target is met;
// false if any is not.
bool printTable(const std::string& title, const std::vector<Row>& rows);

// Google Benchmark's console output, then the comparison table at the end. With
// repetitions, each run stands for its median.
class ComparisonReporter : public benchmark::ConsoleReporter
{
public:
    ComparisonReporter(std::string title, std::vector<Comparison> comparisons);

    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    std::string title_;
    std::vector<Comparison> comparisons_;
    std::map<std::string, Run> runs_;
    std::map<std::string, std::string> errors_;
};

// Seconds per iteration of a run: real time.
double seconds(const Run& run);

// Under valgrind --tool=callgrind --callgrind-out-file=DIR/cg.out: the instructions
// of the dump just written (CALLGRIND_DUMP_STATS), -1 if there is none.
long long lastDumpTotal(const QString& dir);

// The target ratio ours / bare <= limit, or >= limit.
std::function<bool(double, double)> ratioAtMost(double limit);
std::function<bool(double, double)> ratioAtLeast(double limit);

// Removes "--callgrind DIR" from the command line and returns DIR (empty: not given).
QString takeCallgrindDir(int* argc, char** argv);
// Qt's offscreen platform, unless the caller chose one.
void offscreenUnlessSet();

} // namespace Bench

#endif
