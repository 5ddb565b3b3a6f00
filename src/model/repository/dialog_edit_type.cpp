/*
 * Gives each mode its fixed text through one switch.
 */
#include "model/repository/dialog_edit_type.h"

QString toString(DialogEditType type) {
    switch (type) {
        case DialogEditType::insert:
            return QStringLiteral("DialogEditType.insert");
        case DialogEditType::edit:
            return QStringLiteral("DialogEditType.edit");
        case DialogEditType::delete_:
            return QStringLiteral("DialogEditType.delete");
        case DialogEditType::create:
            return QStringLiteral("DialogEditType.create");
    }
    // Reached only by a value cast from outside the four enumerators; the result is a null string.
    return {};
}
