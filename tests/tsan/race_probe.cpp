// A race in code of ours that ThreadSanitizer must report under the
// suppressions of tests/tsan.supp: an int written by a std::thread and read
// in a timer's slot on the event loop, with nothing ordering the two. Its
// test passes only when the report names both sides, so a suppression that
// matches any frame of Qt (and everything run from the event loop has Qt
// frames under it) can never again hide a race of our own.

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <thread>

namespace {

int shared = 0;  // unsynchronised on purpose

[[gnu::noinline]] void raceProbeWrite() {
    shared = 1;
}

[[gnu::noinline]] int raceProbeRead() {
    return shared;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::thread writer(raceProbeWrite);
    int seen = -1;
    QTimer::singleShot(0, &app, [&] {
        seen = raceProbeRead();
        app.quit();
    });
    app.exec();
    writer.join();
    std::printf("race probe: read %d\n", seen);
    return 0;
}
