#pragma once

// A console reporter that keeps each benchmark's real time, so that a program can
// print how its benchmarks compare once they have all run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs)
            if (!r.error_occurred)
                times[r.benchmark_name()] = r.GetAdjustedRealTime();
    }

    // Prints "slow / fast = ratio" when both ran.
    void PrintRatio(const std::string &slow, const std::string &fast) const
    {
        const auto a = times.find(slow), b = times.find(fast);
        if (a != times.end() && b != times.end())
            std::printf("%s / %s = %.1f\n", slow.c_str(), fast.c_str(), a->second / b->second);
    }

    std::map<std::string, double> times;
};
