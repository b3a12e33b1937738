#pragma once

// The main() of a benchmark program that needs widgets: the offscreen platform
// unless QT_QPA_PLATFORM names another, one QApplication, then the benchmarks.

#include <QApplication>

#include <benchmark/benchmark.h>

#define QV_WIDGET_BENCHMARK_MAIN()                                  \
    int main(int argc, char **argv)                                 \
    {                                                               \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))         \
            qputenv("QT_QPA_PLATFORM", "offscreen");                \
        QApplication app(argc, argv);                               \
        benchmark::Initialize(&argc, argv);                         \
        benchmark::RunSpecifiedBenchmarks();                        \
        benchmark::Shutdown();                                      \
        return 0;                                                   \
    }
