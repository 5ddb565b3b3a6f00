#pragma once
// Where the program finds its assets (fonts, images): the source tree's
// assets folder, fixed at configure time. The folder is written into a
// generated source file of its own rather than into this header, so that
// the objects of the files that ask for it do not depend on where the tree
// stands: a fresh clone elsewhere takes them from the compiler cache.

#include <QString>

QString kanzoraAssetDir();
