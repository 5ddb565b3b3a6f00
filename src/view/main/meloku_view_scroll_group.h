#pragma once
// Scroll bars that move together: the edit canvas, the ruler and the notation
// strip share one horizontal offset, the canvas and the palette labels one
// vertical offset. The group outlives the views it links; a rebuilt view is
// linked again and takes the group's offset.

#include <QList>
#include <QObject>
#include <QPointer>

class QScrollBar;

class LinkedScrollGroup : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    // Links the bar; it jumps to the group's offset at once.
    void link(QScrollBar* bar);
    void unlinkAll();

    int offset() const { return offset_; }
    void jumpTo(int offset);

    // While held, bars that change because their content is being replaced
    // do not move the group.
    void hold(bool held) { held_ = held; }
    bool isHeld() const { return held_; }

  signals:
    // The shared offset moved (by the user or by jumpTo).
    void offsetChanged(int offset);

  private:
    void onBarMoved(QScrollBar* bar, int value);

    QList<QPointer<QScrollBar>> bars_;
    int offset_ = 0;
    bool held_ = false;
    bool syncing_ = false;
};
