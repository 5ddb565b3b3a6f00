#pragma once
// Acts on a modal dialog once it is on screen: polls for the active modal
// widget of type D (the dialog may open on a later turn of the event loop)
// and hands it to `act`, once. Nothing waits a fixed time.

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <functional>

template <typename D>
void whenShown(std::function<void(D*)> act) {
    auto* poll = new QTimer(qApp);
    poll->setInterval(1);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        act(dialog);
    });
    poll->start();
}
