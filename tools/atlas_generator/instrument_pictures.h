#pragma once
// The instrument pictures of the instrument panel and the welcome page's
// corner pictures, drawn by geometry. Each panel picture puts its holes,
// strings, keys, drums and pipes under the fingering chart's marks, read
// from the chart's own layout tables.

#include <QImage>
#include <QList>
#include <QPair>
#include <QString>

// File name under assets/images/ and picture, for the 13 panel pictures.
QList<QPair<QString, QImage>> instrumentPictures();
// The four corner pictures of the welcome page.
QList<QPair<QString, QImage>> cornerPictures();
// Every panel picture with the chart's mark centres overlaid, for a look.
QImage instrumentContactSheet();
