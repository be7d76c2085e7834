// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The summary that follows a benchmark program's table: each benchmark's time
// as a multiple of a baseline measured in the same run, so the figures mean
// the same on a slow machine and a fast one.

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// Prints the usual table and keeps one time per benchmark: the median of its
// repetitions when it ran repeatedly, else its single run's. Benchmarks are
// named as they are registered, with their arguments ("BM_PenDot/1"); a
// benchmark that was filtered out or failed has no time, and every line that
// needs it is left out of the summary.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(int labelWidth = 58) : labelWidth_(labelWidth) {}

    void ReportRuns(const std::vector<Run>& runs) override;

    // Nanoseconds per iteration.
    std::optional<double> Nanoseconds(const std::string& name) const;
    // The benchmark's "items_per_second" counter, when it sets one.
    std::optional<double> ItemsPerSecond(const std::string& name) const;
    // Time of `of` divided by time of `base`.
    std::optional<double> Ratio(const std::string& of, const std::string& base) const;
    // Every benchmark with a time, in the order they ran.
    const std::vector<std::string>& Names() const { return names_; }

    // "label   2.50x  (goal <= 3x: met)  (note)"; no goal part for goal 0, no
    // note part for an empty note.
    void PrintRatio(const std::string& label, const std::string& of, const std::string& base, double goal = 0,
                    const std::string& note = {}) const;
    // "label   120.0 Mpixel/s  (goal >= 100: met)" from the items counter.
    void PrintRate(const std::string& label, const std::string& name, double goal = 0) const;

private:
    struct Figure {
        double nanoseconds = 0;
        std::optional<double> itemsPerSecond;
        bool median = false;
    };
    int labelWidth_;
    std::map<std::string, Figure> figures_;
    std::vector<std::string> names_;
};

// Runs the benchmarks chosen on the command line with a RatioReporter, then
// `summary` with it. Returns main's exit code (1 for an unknown argument).
int RunWithSummary(int argc, char** argv, const std::function<void(const RatioReporter&)>& summary,
                   int labelWidth = 58);

} // namespace bench
