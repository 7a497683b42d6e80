#ifndef BENCHSUPPORT_H
#define BENCHSUPPORT_H

// What every benchmark shares: main(), the instructions callgrind counts, and the
// comparison of our path with the bare engine's in one run.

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
    std::string unit; // of value
    std::function<double(const Run&)> value; // what the row shows of a run
    std::string target; // e.g. "<= 1.10", "" for none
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

// Prints the table with the ratio ours / bare and whether each target is met, and a
// verdict line when any row has a target; false if any is not met.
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

// Runs the benchmarks registered with Google Benchmark and prints their table.
void runRegistered(const std::string& title, std::vector<Comparison> comparisons);

// Seconds per iteration of a run: real time.
double seconds(const Run& run);

// Instructions as callgrind counts them, on every thread, for a program run under
// valgrind --tool=callgrind --callgrind-out-file=DIR/cg.out.
class Instructions
{
public:
    explicit Instructions(QString dir);

    // Those of work; -1 if they could not be read.
    long long of(const std::function<void()>& work) const;
    // Per unit of work: work(longer) once to warm up, then the difference of work(longer)
    // and work(shorter) over the units between, so that what a run costs once drops
    // out. prepare(n), not counted, goes before each run. -1 if not measured.
    double perUnit(int shorter, int longer, const std::function<void(int)>& work,
                   const std::function<void(int)>& prepare = {}) const;
    // Where callgrind writes its output.
    const QString& dir() const { return dir_; }

private:
    QString dir_;
};

// The instructions of a whole callgrind output file, -1 if there are none.
long long callgrindTotal(const QString& file);

// The target ratio ours / bare <= limit, or >= limit.
std::function<bool(double, double)> ratioAtMost(double limit);
std::function<bool(double, double)> ratioAtLeast(double limit);

// The CPU time the process has used so far, on all its threads.
double processCpuSeconds();

// Measures pairs of runs, ours and bare in turn (which goes first alternates), and prints
// the median CPU time of each side and the median of the pairs' ratios. measure(ourSide)
// gives the seconds of one run, or a negative value when the run failed.
bool printCpuPairs(const std::string& title, const std::string& name, int pairs, const std::string& target,
                   const std::function<bool(double ours, double bare)>& met,
                   const std::function<double(bool ourSide)>& measure);

// A benchmark program: its cases by wall time, under Google Benchmark's options; with
// --callgrind DIR under valgrind by instructions; with --cpu-pairs N by the CPU time of
// N pairs of runs taken in turn (for an emulated CPU, whose wall time is the emulator's).
// Made after the application.
class Program
{
public:
    virtual ~Program() = default;
    // False: nothing can be measured (the program has said why).
    virtual bool setUp() { return true; }
    virtual int wallTime();
    virtual int instructions(const Instructions& counter);
    virtual int cpuTime(int pairs);
    // After either: what the run left behind.
    virtual void finish() {}
    // False for a program that starts its measured runs under valgrind itself.
    virtual bool runsUnderValgrind() const { return true; }
};

// How a run measures: callgrindDir with --callgrind DIR, cpuPairs with --cpu-pairs N.
struct Mode
{
    QString callgrindDir;
    int cpuPairs = 0;
};

// What main() does before the application: "--callgrind DIR" and "--cpu-pairs N" taken
// out of the command line, Google Benchmark's options read, Qt's offscreen platform
// unless the caller chose one.
Mode startUp(int* argc, char** argv);
int runProgram(Program& program, const char* name, const Mode& mode);

// The whole main() of a benchmark program: Bench::main<QApplication, SlotCalls>(argc,
// argv, "bench_slotcalls").
template <typename App, typename P>
int main(int argc, char** argv, const char* name)
{
    const Mode mode = startUp(&argc, argv);
    App app(argc, argv);
    P program;
    return runProgram(program, name, mode);
}

} // namespace Bench

#endif
