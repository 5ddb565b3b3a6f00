/*
 * Stores the new value before emitting, so a slot that reads value() already sees it.
 */
#include "model/services/meloku_bool_notifier.h"

MelokuBoolNotifier::MelokuBoolNotifier(bool value, QObject* parent)
    : QObject(parent), value_(value) {}

void MelokuBoolNotifier::setValue(bool value) {
    if (value_ == value) return;
    value_ = value;
    Q_EMIT valueChanged(value_);
}
