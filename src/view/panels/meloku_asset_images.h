#pragma once
// The pictures the panels show (instrument pictures, the welcome page's
// corners), read from the application's image assets once and kept.
// A picture that cannot be read is a null image: whoever draws it draws
// nothing in its place.

#include <QImage>
#include <QString>

// The image assets/images/<name>; a null image when it cannot be read.
QImage melokuAssetImage(const QString& name);

// Reads the pictures from another folder from now on (tests); an empty
// folder restores the application's own.
void setMelokuAssetImageFolder(const QString& folder);
