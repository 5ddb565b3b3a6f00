#include "view/common/meloku_memory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

namespace {

// Later than this past its time, the timer waited on work that kept the
// event loop busy: the program is not idle, and the next input may already
// be waiting.
constexpr qint64 kLateMs = 50;

}  // namespace

void melokuGiveBackFreedMemorySoon() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    // One timer for the program, started again by every call: it fires once
    // the calls pause. It runs on the wall clock, as the hand-back depends
    // on no document time.
    static QPointer<QTimer> timer;
    static QElapsedTimer started;
    if (!timer) {
        timer = new QTimer(app);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, [] {
            if (started.elapsed() > kMelokuGiveBackIdleMs + kLateMs) {
                // Waited on a busy loop: wait again for a pause.
                started.start();
                timer->start(kMelokuGiveBackIdleMs);
                return;
            }
            melokuGiveBackFreedMemory();
        });
    }
    started.start();
    timer->start(kMelokuGiveBackIdleMs);
}
