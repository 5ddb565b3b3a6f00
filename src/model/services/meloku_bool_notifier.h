#pragma once
// A change notifier holding a bool: the instrument panel listens to it and
// repaints its fingering chart whenever the value changes. The main window
// owns it; the document only refers to it (MelokuData::fingeringNotifier).

#include <QObject>

class MelokuBoolNotifier : public QObject {
    Q_OBJECT
  public:
    explicit MelokuBoolNotifier(bool value = false, QObject* parent = nullptr);

    bool value() const { return value_; }
    // Emits valueChanged only when the value really changes.
    void setValue(bool value);
    // Flips the value, which always notifies.
    void toggle() { setValue(!value_); }

  Q_SIGNALS:
    void valueChanged(bool value);

  private:
    bool value_ = false;
};
