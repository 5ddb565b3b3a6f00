#pragma once
// The walk of line slots over the pages of a composition.
//
// Parts composed together take one slot each per system, in the order of
// their channels; slot s belongs to the part at place s mod n. The composer
// and every painter of a composition walk the same slots with the same page
// test, so each line lands at the same slot, position and page everywhere.
// Every slot, the first included, is tested before it is placed; a slot that
// does not fit opens the next page, where it is placed without a second test.
// Where systems are kept whole, a slot that opens a system (n >= 2) needs
// room for the whole system, so that the parts of one stretch of bars stand
// on one page.
//   portrait columns: x = 2894 - mx - (a(i + 1) + e), right to left
//   landscape columns: x = 4093 - mx - (a(i + 1) + e)
//   rows: y = a i + e, a row must end by 4093 - 2 my = 3993
// e is the first page's offset (title block), 0 on later pages.

#include <QtGlobal>

namespace kit {

class SlotWalker {
  public:
    enum class Form { PortraitColumns, LandscapeColumns, Rows };

    struct Slot {
        int index = 0;           // s, over the whole composition
        int page = 0;            // j
        int onPage = 0;          // i, the slot's index on its page
        int part = 0;            // l = s mod n, the place in channels it belongs to
        int position = 0;        // t: a column's left edge, or a row's top
        int offset = 0;          // e of the slot's page
        bool opensPage = false;  // the slot did not fit and opened a new page
    };

    // a: the line extent; n: parts per system (0 counts as 1); e: first-page offset.
    SlotWalker(Form form, int extent, int parts, int firstOffset, int marginX = 160,
               int marginY = 50, bool wholeSystems = true, int firstDrop = 0);

    Slot next();
    // Walks on to the next slot of the part at place `part`, passing the other parts' slots.
    Slot nextOf(int part);

    Form form() const { return form_; }
    int extent() const { return a_; }
    int parts() const { return n_; }
    int marginX() const { return mx_; }
    int marginY() const { return my_; }
    int page() const { return page_; }
    int onPage() const { return onPage_; }  // slots placed on the current page
    int offset() const { return e_; }       // e of the current page
    int walked() const { return walked_; }  // slots taken so far
    bool wholeSystems() const { return wholeSystems_; }

  private:
    bool fits() const;
    int positionOf(int i) const;

    Form form_;
    int a_;
    int n_;
    int mx_;
    int my_;
    bool wholeSystems_;
    // Of the first page's offset, the part a tall title block adds (rows).
    int drop_;
    int page_ = 0;
    int onPage_ = 0;
    int e_;
    int walked_ = 0;
};

}  // namespace kit
