/*
 * Checks that toString gives the type name, a dot and the value name, with delete_ losing the
 * underscore that C++ needs because delete is a keyword.
 */
#include "model/repository/dialog_edit_type.h"

#include <gtest/gtest.h>

TEST(DialogEditType, TextFormNamesTheValue) {
    EXPECT_EQ(toString(DialogEditType::insert), QStringLiteral("DialogEditType.insert"));
    EXPECT_EQ(toString(DialogEditType::edit), QStringLiteral("DialogEditType.edit"));
    EXPECT_EQ(toString(DialogEditType::delete_), QStringLiteral("DialogEditType.delete"));
    EXPECT_EQ(toString(DialogEditType::create), QStringLiteral("DialogEditType.create"));
}
