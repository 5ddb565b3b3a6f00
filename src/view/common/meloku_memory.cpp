#include "view/common/meloku_memory.h"

#include <QCoreApplication>
#include <QPointer>

#include "view/common/meloku_clock.h"
#include "view/common/meloku_timer.h"

// Any C library header tells whether the C library is glibc.
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Later than this past its end, the wait ended on work that kept the event
// loop busy: the program is not idle, and the next input may already be
// waiting.
constexpr qint64 kLateMicros = 50'000;

void giveBackToTheSystem() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

MelokuGiveBack g_giveBack = &giveBackToTheSystem;

}  // namespace

MelokuGiveBack melokuSetGiveBack(MelokuGiveBack giveBack) {
    const MelokuGiveBack previous = g_giveBack;
    g_giveBack = giveBack ? giveBack : &giveBackToTheSystem;
    return previous;
}

void melokuGiveBackFreedMemorySoon() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    // One wait for the program, started again by every call: it ends once
    // the calls pause.
    static QPointer<MelokuTimer> timer;
    if (!timer) {
        timer = new MelokuTimer(app);
        QObject::connect(timer, &MelokuTimer::timeout, [] {
            if (MelokuClock::now() - timer->deadlineMicros() > kLateMicros) {
                // Waited on a busy loop: wait again for a pause.
                timer->start(kMelokuGiveBackIdleMs);
                return;
            }
            g_giveBack();
        });
    }
    timer->start(kMelokuGiveBackIdleMs);
}
