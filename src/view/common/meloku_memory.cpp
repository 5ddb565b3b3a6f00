#include "view/common/meloku_memory.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

void melokuGiveBackFreedMemorySoon() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    // One timer for the program, started again by every call: it fires once
    // the calls pause. It runs on the wall clock, as the hand-back depends
    // on no document time.
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(app);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, [] { melokuGiveBackFreedMemory(); });
    }
    timer->start(kMelokuGiveBackIdleMs);
}
