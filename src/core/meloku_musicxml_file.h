#pragma once
// Reading a MusicXML file for the import: plain text, or a compressed
// archive (".mxl", in any case) unpacked in memory. Nothing is ever extracted
// to the disk; the file and the archive's unpacked contents are capped, and
// archives with encrypted score entries, with entry names that climb out of
// their folder or with entries that unpack to more than they state are
// refused, as is any XML nested deeper than maxDepth elements (a reader keeps
// every open element, so a few megabytes of nesting would cost gigabytes) or
// holding a single tag or text longer than maxTokenBytes (a reader holds a
// token whole, twice its bytes, before it can tell what it is).

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>
#include <memory>
#include <optional>

namespace MelokuMusicXmlFile {

// No MusicXML score comes near this nesting; deeper input is refused.
constexpr int maxDepth = 256;
// No tag or text of a score comes near this many bytes; longer ones are
// refused.
constexpr qint64 maxTokenBytes = qint64(4) << 20;

// Steps through a reader counting how deep it stands: after a start element
// depth() is that element's level (1 for the root), after an end element its
// parent's. Past maxDepth the reader is stopped with an error. Given the
// bytes of a document, it hands them to the reader a block at a time and
// stops it with an error when one token grows beyond maxTokenBytes, so that
// a file of one endless text costs no more than that.
class DepthReader {
  public:
    explicit DepthReader(QXmlStreamReader& xml, const QByteArray* source = nullptr)
        : xml(xml), source_(source) {}

    QXmlStreamReader& xml;

    QXmlStreamReader::TokenType next();
    int depth() const { return depth_; }
    // Moves to the next child element of the element at `level`: true on
    // its start, false at the end of the element at `level` (or an error).
    bool child(int level);
    // All text inside the element at `level`, up to its end; of a longer
    // text only the first `limit` characters are kept.
    QString text(int level, qsizetype limit = maxTokenBytes);
    // The same text gathered in `scratch` (whose memory is used again), for
    // a caller that only looks at it before the next read.
    QStringView text(int level, QString& scratch, qsizetype limit = maxTokenBytes);
    // Reads to the end of the element at `level`.
    void skip(int level);

  private:
    int depth_ = 0;
    const QByteArray* source_ = nullptr;
    qsizetype fed_ = 0;      // bytes of the source handed to the reader
    qsizetype pending_ = 0;  // of them, bytes fed since the last token
};

// Reads XML bytes as they arrive and tells whether they nest deeper than
// maxDepth or hold a token longer than maxTokenBytes, so that an archive
// entry is refused before it is all unpacked. Other faults are left to the
// real reading.
class DepthWatch {
  public:
    DepthWatch();
    ~DepthWatch();
    void feed(const QByteArray& bytes);
    bool refused() const { return !why_.isEmpty(); }
    QString why() const { return why_; }

  private:
    std::unique_ptr<QXmlStreamReader> xml_;
    int depth_ = 0;
    qint64 pending_ = 0;  // bytes fed since the last token
    bool done_ = false;
    QString why_;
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
// Whether the bytes are strict UTF-8 (with or without a byte-order mark).
bool isUtf8(const QByteArray& bytes);

// The bytes of the MusicXML file at `path`, read and unpacked as above and
// checked to be UTF-8; nothing on any failure, with the reason in `error`.
// They stay bytes: the import reads them as they are, without a decoded copy.
std::optional<QByteArray> readScore(const QString& path, QString* error = nullptr);

}  // namespace MelokuMusicXmlFile
