#pragma once
// Reading a MusicXML file for the import: plain text, or a compressed
// archive (".mxl", in any case) unpacked in memory. Nothing is ever extracted
// to the disk; the file and the archive's unpacked contents are capped, and
// archives with encrypted score entries or with entry names that climb out of
// their folder are refused.

#include <QByteArray>
#include <QString>
#include <optional>

class QXmlStreamReader;

namespace MelokuMusicXmlFile {

// Whether the document type the reader stands on may pass: one that declares
// entities is refused, so that no entity from the file is ever expanded.
bool acceptableDtd(const QXmlStreamReader& xml);

// Whether the path names a compressed MusicXML file: its suffix is "mxl",
// whatever the case.
bool isArchivePath(const QString& path);

// The bytes of the file at `path`; nothing when it cannot be read or is
// larger than `maxBytes`.
std::optional<QByteArray> readFileBytes(const QString& path, qint64 maxBytes,
                                        QString* error = nullptr);

// The score document inside a compressed MusicXML archive: the root file
// that "META-INF/container.xml" names, or, without one, the last entry that
// is neither a folder nor the container. Nothing when the archive cannot be
// read, names a root file it does not hold, holds no score, or is hostile
// (encrypted score, unsafe entry names, contents beyond `maxBytes`).
std::optional<QByteArray> scoreOfArchive(const QByteArray& archive, qint64 maxBytes,
                                         QString* error = nullptr);

// Strict UTF-8 (a leading byte-order mark is dropped); nothing when malformed.
std::optional<QString> decodeUtf8(const QByteArray& bytes);

// The text of the MusicXML file at `path`, read, unpacked and decoded as
// above; nothing on any failure, with the reason in `error`.
std::optional<QString> readText(const QString& path, QString* error = nullptr);

}  // namespace MelokuMusicXmlFile
