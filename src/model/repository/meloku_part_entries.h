#pragma once
// The entries of the event list that one part's views walk: the part's own
// events and every lyric (a part's canvas and strip show every part's
// lyrics), in list order. They are found for every part in one walk of the
// list and kept while the list is the one they were found for: the same
// journal serial (every change of the list moves it), storage, size and end
// events. Going back and forth between parts without an edit then walks only
// the shown part's events, not every part's. After an edit they follow the
// splices the repository noted (MelokuRepository::listSplices): the entries
// behind each splice move, those it replaced go, and only the events it put
// in are looked at. So a switch after a few edits in another part does not
// walk the whole list either; anything the splices cannot tell (a change
// noted as everything, too many splices, many new events) walks it again.

#include <QtGlobal>
#include <memory>
#include <vector>

class MelokuRepository;

// The list indices of part ch's events and of every lyric, ascending. With
// find false, only when they are kept for the list as it is (null
// otherwise): finding them walks the whole list, and even following the
// splices passes over every part's entries, which an edit that reads a few
// lines of it must not pay for.
std::shared_ptr<const std::vector<qsizetype>> melokuPartEntries(const MelokuRepository& repository,
                                                                qint64 ch, bool find = true);
// Brings the kept entries up to the list as it is by the splices noted since
// they were found, without a walk; false when that cannot be done (nothing
// kept for this repository, a change the splices do not name, too many of
// them), and the next ask that finds walks.
bool melokuPartEntriesFollow(const MelokuRepository& repository);
