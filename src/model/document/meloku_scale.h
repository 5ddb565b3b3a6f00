#pragma once
// The input palette of the current part: one entry per row of the edit
// canvas, as parallel lists. The attribute lists an instrument does not use
// stay empty.

#include <QList>
#include <QString>

struct MelokuScale {
    int count = 0;
    QList<int> styleList;
    QList<int> kindList;
    QList<int> valueList;
    QList<QString> labelList;
    QList<int> altList;
    QList<int> stringNoList;
    QList<int> pressList;
    QList<int> rimList;
    QList<int> drumList;
    QList<int> typeList;
    QList<int> variantList;

    bool operator==(const MelokuScale&) const = default;
};
