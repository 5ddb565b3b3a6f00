#pragma once
// What the benchmark programs share: a quiet console while a benchmark runs,
// and the start of a run under an offscreen Qt application.

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QtGlobal>

namespace benchdocs {

// Keeps the console quiet while a benchmark runs.
inline void quietMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

// Runs the benchmarks the command line names under an offscreen application
// of type App (QGuiApplication for painting, QApplication for widgets).
template <class App>
int runBenchmarks(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace benchdocs
