#pragma once
// Reading a MusicXML file for the import: plain text, or a compressed
// archive (".mxl", in any case) unpacked in memory. Nothing is ever extracted
// to the disk; the file and the archive's unpacked contents are capped, and
// archives with encrypted score entries or with entry names that climb out of
// their folder are refused, as is any XML nested deeper than maxDepth
// elements (a reader keeps every open element, so a few megabytes of nesting
// would cost gigabytes).

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>
#include <memory>
#include <optional>

namespace MelokuMusicXmlFile {

// No MusicXML score comes near this nesting; deeper input is refused.
constexpr int maxDepth = 256;

// Steps through a reader counting how deep it stands: after a start element
// depth() is that element's level (1 for the root), after an end element its
// parent's. Past maxDepth the reader is stopped with an error.
class DepthReader {
  public:
    explicit DepthReader(QXmlStreamReader& xml) : xml(xml) {}

    QXmlStreamReader& xml;

    QXmlStreamReader::TokenType next();
    int depth() const { return depth_; }
    // Moves to the next child element of the element at `level`: true on
    // its start, false at the end of the element at `level` (or an error).
    bool child(int level);
    // All text inside the element at `level`, up to its end.
    QString text(int level);
    // Reads to the end of the element at `level`.
    void skip(int level);

  private:
    int depth_ = 0;
};

// Reads XML bytes as they arrive and tells whether they nest deeper than
// maxDepth, so that an archive entry or file is refused before it is all
// unpacked or decoded. Other faults are left to the real reading.
class DepthWatch {
  public:
    DepthWatch();
    ~DepthWatch();
    void feed(const QByteArray& bytes);
    bool tooDeep() const { return tooDeep_; }

  private:
    std::unique_ptr<QXmlStreamReader> xml_;
    int depth_ = 0;
    bool done_ = false;
    bool tooDeep_ = false;
};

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
