/*
 * Places line slots one after another and opens a new page when the next does not fit. next() asks
 * fits(), resets the page's counters if needed, then fills the slot and advances; nextOf() repeats
 * this up to the wanted part. The walk only goes forward, so a passed slot cannot be fetched
 * again.
 */
#include "view_sheet_music/kit/slot_walker.h"

#include <QtGlobal>

namespace kit {

SlotWalker::SlotWalker(Form form, int extent, int parts, int firstOffset, int marginX, int marginY,
                       bool wholeSystems, int firstDrop)
    : form_(form),
      a_(extent),
      n_(qMax(1, parts)),
      mx_(marginX),
      my_(marginY),
      wholeSystems_(wholeSystems),
      drop_(firstDrop),
      e_(firstOffset) {}

bool SlotWalker::fits() const {
    const qint64 a = a_;
    const qint64 i = onPage_;
    // A slot that opens a system needs room for the system's last line.
    const qint64 g = (wholeSystems_ && n_ >= 2 && i % n_ == 0) ? n_ - 1 : 0;
    switch (form_) {
        case Form::PortraitColumns:
            return 2894 - mx_ - (a * (i + g + 1) + e_) >= mx_;
        case Form::LandscapeColumns:
            return 4093 - mx_ - (a * (i + g + 1) + e_) >= mx_;
        case Form::Rows: {
            // Rows set lower under a tall title still end where the page's
            // rows would end without it, clear of the footer band.
            const qint64 room = 4093 - 2 * my_;
            const qint64 e0 = e_ - drop_;
            // With a = 500, e = 700, drop = 200 and room = 3993, e0 is 500 and bottom 3500: five
            // rows fit, ending at 3200. The extent must not be 0 here.
            const qint64 bottom = e0 + a * ((room - e0) / a);
            return a * (i + g + 1) + e_ <= qMin(room, bottom);
        }
    }
    return true;
}

int SlotWalker::positionOf(int i) const {
    switch (form_) {
        case Form::PortraitColumns:
            return 2894 - mx_ - (a_ * (i + 1) + e_);
        case Form::LandscapeColumns:
            return 4093 - mx_ - (a_ * (i + 1) + e_);
        case Form::Rows:
            return a_ * i + e_;
    }
    return 0;
}

SlotWalker::Slot SlotWalker::next() {
    Slot s;
    if (!fits()) {
        ++page_;
        onPage_ = 0;
        // Cleared before the slot is filled, as its position and offset read e_.
        e_ = 0;
        drop_ = 0;
        s.opensPage = true;
    }
    s.index = walked_;
    s.page = page_;
    s.onPage = onPage_;
    s.part = walked_ % n_;
    s.position = positionOf(onPage_);
    s.offset = e_;
    ++onPage_;
    ++walked_;
    return s;
}

SlotWalker::Slot SlotWalker::nextOf(int part) {
    // Brought into 0..n-1, a value the parts reach within n slots, so the loop ends: -1 with n = 3
    // means 2.
    const int want = ((part % n_) + n_) % n_;
    for (;;) {
        const Slot s = next();
        if (s.part == want) return s;
    }
}

}  // namespace kit
