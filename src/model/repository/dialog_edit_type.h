#pragma once
// The mode in which a marker dialog or a time command of the right-click
// menu runs: add a new marker, change the one in force, delete (time only),
// or choose a tuning for a part that does not exist yet (nothing written).
// Only identity comparisons are made on it.

#include <QString>

enum class DialogEditType {
    insert,
    edit,
    delete_,  // "delete" is reserved in C++; its text form still reads "delete"
    create,
};

// "DialogEditType." followed by the value's name, e.g. "DialogEditType.insert".
QString toString(DialogEditType type);
