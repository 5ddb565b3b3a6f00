#pragma once
// Bytes of a document file to text and back.
//
// Reading accepts what users have: UTF-8 with a byte-order mark, plain
// UTF-8, and Windows-31J (code page 932, with the NEC extensions) from older
// Japanese Windows editors. Writing is always UTF-8 without a byte-order
// mark.

#include <QByteArray>
#include <QString>
#include <QStringList>

// EF BB BF at the start: the rest as UTF-8. Otherwise the whole as UTF-8 when
// it is valid UTF-8, else as Windows-31J. Never fails; bytes that no
// encoding accepts become replacement characters.
QString decodeDocumentBytes(const QByteArray& bytes);

// The lines joined with one line feed between each two (none after the
// last), as UTF-8 without a byte-order mark.
QByteArray encodeDocument(const QStringList& lines);
