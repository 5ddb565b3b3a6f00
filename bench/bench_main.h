#pragma once
// What the benchmark programs share: a quiet console while a benchmark runs,
// and the start of a run under an offscreen Qt application.

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QMouseEvent>
#include <QWidget>
#include <QtGlobal>

namespace benchdocs {

// The process's peak resident memory (VmHWM) in kB, -1 when unknown.
inline long peakRssKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Starts the peak resident memory afresh from the memory in use now.
inline void resetPeakRss() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

// Counts the paint events of the widgets it filters.
class PaintCounter : public QObject {
  public:
    int paints = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// A press or release of the primary button, straight to `target`.
inline void sendMouse(QWidget* target, QEvent::Type type, QPoint at) {
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &event);
}

// Keeps the console quiet while a benchmark runs.
inline void quietMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

// Runs the benchmarks the command line names under an offscreen application
// of type App (QGuiApplication for painting, QApplication for widgets);
// prepare runs once the application exists (the program's fonts, say).
template <class App>
int runBenchmarks(int argc, char** argv, void (*prepare)() = nullptr) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    App app(argc, argv);
    if (prepare) prepare();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace benchdocs
