/*
 * Copies a move of one linked bar to the others, then announces the new offset once. syncing_
 * keeps the group's own setValue calls from coming back through onBarMoved as new moves.
 */
#include "view/main/meloku_view_scroll_group.h"

#include <QScrollBar>

void LinkedScrollGroup::link(QScrollBar* bar) {
    if (!bar) return;
    for (const auto& b : bars_)
        if (b == bar) return;
    bars_ << bar;
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int v) { onBarMoved(bar, v); });
    // A bar whose range grows (a wider canvas after a rebuild) moves to the
    // shared offset as soon as it can.
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int) {
        if (held_ || syncing_) return;
        syncing_ = true;
        bar->setValue(offset_);
        syncing_ = false;
    });
    syncing_ = true;
    // setValue clamps to the bar's range: with offset_ 500 and a maximum of 300 the bar stops at
    // 300, while offset_ stays 500 because syncing_ is set, ready for a wider range.
    bar->setValue(offset_);
    syncing_ = false;
}

void LinkedScrollGroup::unlinkAll() {
    for (const auto& b : bars_)
        if (b) disconnect(b, nullptr, this, nullptr);
    bars_.clear();
}

void LinkedScrollGroup::jumpTo(int offset) {
    offset_ = qMax(0, offset);
    syncing_ = true;
    for (const auto& b : bars_)
        if (b) b->setValue(offset_);
    syncing_ = false;
    emit offsetChanged(offset_);
}

void LinkedScrollGroup::onBarMoved(QScrollBar* bar, int value) {
    if (held_ || syncing_) return;
    offset_ = value;
    syncing_ = true;
    for (const auto& b : bars_)
        if (b && b != bar) b->setValue(value);
    syncing_ = false;
    emit offsetChanged(value);
}
