// SPDX-License-Identifier: GPL-3.0-or-later

#include "ratio_report.h"

#include <cstdio>

namespace bench {

// Collects one figure per benchmark while the library reports its runs, then answers lookups and
// prints summary lines from those figures. ReportRuns() fills the map that the other methods read,
// so RunWithSummary() calls the summary only after the benchmarks have run. A name without a
// figure gives an empty optional, which passes through Ratio() and makes the print methods write
// nothing.
void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        if (run.error_occurred) continue;
        // Repetitions also bring aggregates such as the mean and the standard deviation; of these
        // only the median is kept.
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        if (run.run_type != Run::RT_Iteration && !median) continue;
        // The registered name only: repetitions and time options would make
        // the same benchmark's name differ between runs of the program.
        std::string name = run.run_name.function_name;
        if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
        auto found = figures_.find(name);
        // The map sorts by name, so the vector keeps the order of arrival. A name is added only
        // when it is new, so repetitions do not list it twice.
        if (found == figures_.end())
            names_.push_back(name);
        else if (found->second.median && !median)
            continue; // a median already stands for this benchmark
        // Creates the figure or overwrites it: a later repetition replaces an earlier one, and the
        // median replaces them all. For the time below, 2.5 ms is divided by 1e3 and multiplied by
        // 1e9, giving 2,500,000 ns.
        Figure& f = figures_[name];
        // Reported in the benchmark's own unit.
        f.nanoseconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
        const auto items = run.counters.find("items_per_second");
        f.itemsPerSecond =
            items != run.counters.end() ? std::optional<double>(items->second.value) : std::nullopt;
        f.median = median;
    }
}

std::optional<double> RatioReporter::Nanoseconds(const std::string& name) const {
    const auto found = figures_.find(name);
    if (found == figures_.end()) return std::nullopt;
    return found->second.nanoseconds;
}

std::optional<double> RatioReporter::ItemsPerSecond(const std::string& name) const {
    const auto found = figures_.find(name);
    if (found == figures_.end()) return std::nullopt;
    return found->second.itemsPerSecond;
}

std::optional<double> RatioReporter::Ratio(const std::string& of, const std::string& base) const {
    const auto a = Nanoseconds(of), b = Nanoseconds(base);
    // A base time of zero has no meaningful ratio, so it counts as missing.
    if (!a || !b || *b <= 0) return std::nullopt;
    return *a / *b;
}

void RatioReporter::PrintRatio(const std::string& label, const std::string& of, const std::string& base,
                               double goal, const std::string& note) const {
    const auto ratio = Ratio(of, base);
    if (!ratio) return;
    std::printf("%-*s %8.2fx", labelWidth_, label.c_str(), *ratio);
    if (goal > 0) std::printf("  (goal <= %gx: %s)", goal, *ratio <= goal ? "met" : "MISSED");
    if (!note.empty()) std::printf("  (%s)", note.c_str());
    std::printf("\n");
}

void RatioReporter::PrintRate(const std::string& label, const std::string& name, double goal) const {
    const auto items = ItemsPerSecond(name);
    if (!items) return;
    const double rate = *items / 1e6;
    std::printf("%-*s %8.1f Mpixel/s", labelWidth_, label.c_str(), rate);
    // A rate meets its goal from above, a ratio from below: 120 Mpixel/s against a goal of 100 is
    // met.
    if (goal > 0) std::printf("  (goal >= %g: %s)", goal, rate >= goal ? "met" : "MISSED");
    std::printf("\n");
}

int RunWithSummary(int argc, char** argv, const std::function<void(const RatioReporter&)>& summary,
                   int labelWidth) {
    benchmark::Initialize(&argc, argv);
    // Initialize() has taken out the flags it knows, so whatever remains is an error and ends the
    // program before anything is measured.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(labelWidth);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\nSummary (medians where repeated)\n");
    summary(reporter);
    return 0;
}

} // namespace bench
