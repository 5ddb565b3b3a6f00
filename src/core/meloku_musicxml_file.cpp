#include "core/meloku_musicxml_file.h"

#include <zip.h>

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QUtf8StringView>
#include <QXmlStreamReader>
#include <algorithm>
#include <memory>

#include "core/meloku_midi_loader.h"

namespace MelokuMusicXmlFile {

namespace {

const char kContainer[] = "META-INF/container.xml";
constexpr qint64 kReadBlock = 64 * 1024;

void setError(QString* error, const QString& text) {
    if (error) *error = text;
}

struct ZipDiscard {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileClose {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// A name that is absolute or climbs out of its folder.
bool unsafeEntryName(const QString& name) {
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\'))) return true;
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':')) return true;
    const QStringList parts =
        QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(u'/');
    return parts.contains(QStringLiteral(".."));
}

// Unpacks one entry in blocks, never trusting the size the archive states:
// `budget` is what may still be unpacked from the whole archive.
std::optional<QByteArray> readEntry(zip_t* archive, zip_uint64_t index, qint64& budget,
                                    QString* error) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive, index, 0, &st) != 0) {
        setError(error, QString::fromUtf8(zip_strerror(archive)));
        return std::nullopt;
    }
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
        setError(error, QStringLiteral("encrypted entry"));
        return std::nullopt;
    }
    if ((st.valid & ZIP_STAT_SIZE) && st.size > zip_uint64_t(budget)) {
        setError(error, QStringLiteral("entry larger than the import allows"));
        return std::nullopt;
    }
    std::unique_ptr<zip_file_t, ZipFileClose> file(zip_fopen_index(archive, index, 0));
    if (!file) {
        setError(error, QString::fromUtf8(zip_strerror(archive)));
        return std::nullopt;
    }
    // An entry that unpacks to more than it states lies about itself (a
    // small stated size is how a bomb passes a check of sizes); it is refused
    // at the first byte beyond.
    const bool sized = st.valid & ZIP_STAT_SIZE;
    qint64 stated = sized ? qint64(st.size) : budget;
    DepthWatch watch;
    QByteArray bytes;
    bytes.reserve(qsizetype(std::min(stated, budget)));
    QByteArray block(kReadBlock, Qt::Uninitialized);
    for (;;) {
        const zip_int64_t got = zip_fread(file.get(), block.data(), zip_uint64_t(block.size()));
        if (got < 0) {
            setError(error, QString::fromUtf8(zip_file_strerror(file.get())));
            return std::nullopt;
        }
        if (got == 0) break;
        if (got > budget) {
            setError(error, QStringLiteral("archive unpacks beyond what the import allows"));
            return std::nullopt;
        }
        if (got > stated) {
            setError(error, QStringLiteral("entry unpacks beyond the size it states"));
            return std::nullopt;
        }
        budget -= got;
        stated -= got;
        bytes.append(block.constData(), qsizetype(got));
        watch.feed(QByteArray::fromRawData(block.constData(), qsizetype(got)));
        if (watch.refused()) {
            setError(error, watch.why());
            return std::nullopt;
        }
    }
    return bytes;
}

// The first root file the container names; an empty text when it names none.
std::optional<QString> rootFileOf(const QByteArray& container, QString* error) {
    QXmlStreamReader xml(container);
    DepthReader reader(xml);
    while (!xml.atEnd()) {
        const auto token = reader.next();
        if (token == QXmlStreamReader::DTD && !acceptableDtd(xml)) {
            setError(error, QStringLiteral("container declares entities"));
            return std::nullopt;
        }
        if (token == QXmlStreamReader::StartElement && xml.name() == u"rootfile")
            return xml.attributes().value(QLatin1String("full-path")).toString();
    }
    if (xml.hasError()) {
        setError(error, QStringLiteral("container: ") + xml.errorString());
        return std::nullopt;
    }
    return QString();
}

}  // namespace

QXmlStreamReader::TokenType DepthReader::next() {
    QXmlStreamReader::TokenType token = xml.readNext();
    // Bytes go to the reader as it runs out of them; when a token is still
    // open after maxTokenBytes, the reading stops.
    while (source_ && token == QXmlStreamReader::Invalid &&
           xml.error() == QXmlStreamReader::PrematureEndOfDocumentError && fed_ < source_->size()) {
        if (pending_ >= maxTokenBytes) {
            xml.raiseError(QStringLiteral("a tag or text longer than %1 bytes").arg(maxTokenBytes));
            return QXmlStreamReader::Invalid;
        }
        const qsizetype n = std::min<qsizetype>(kReadBlock, source_->size() - fed_);
        // The source outlives the reader: its bytes are handed over uncopied.
        xml.addData(QByteArray::fromRawData(source_->constData() + fed_, n));
        fed_ += n;
        pending_ += n;
        token = xml.readNext();
    }
    if (token == QXmlStreamReader::Invalid) return token;
    pending_ = 0;
    if (token == QXmlStreamReader::StartElement) {
        if (++depth_ > maxDepth) {
            xml.raiseError(QStringLiteral("elements nested deeper than %1").arg(maxDepth));
            return QXmlStreamReader::Invalid;
        }
    } else if (token == QXmlStreamReader::EndElement) {
        --depth_;
    }
    return token;
}

bool DepthReader::child(int level) {
    while (!xml.atEnd()) {
        const auto token = next();
        if (token == QXmlStreamReader::StartElement && depth_ == level + 1) return true;
        if (token == QXmlStreamReader::EndElement && depth_ < level) return false;
    }
    return false;
}

QString DepthReader::text(int level, qsizetype limit) {
    QString out;
    text(level, out, limit);
    return out;
}

QStringView DepthReader::text(int level, QString& scratch, qsizetype limit) {
    scratch.resize(0);  // keeps its memory
    while (!xml.atEnd()) {
        const auto token = next();
        if ((token == QXmlStreamReader::Characters || token == QXmlStreamReader::EntityReference) &&
            scratch.size() < limit)
            scratch += xml.text().left(limit - scratch.size());
        else if (token == QXmlStreamReader::EndElement && depth_ < level)
            break;
    }
    return scratch;
}

void DepthReader::skip(int level) {
    while (!xml.atEnd())
        if (next() == QXmlStreamReader::EndElement && depth_ < level) return;
}

DepthWatch::DepthWatch() : xml_(std::make_unique<QXmlStreamReader>()) {}
DepthWatch::~DepthWatch() = default;

void DepthWatch::feed(const QByteArray& bytes) {
    if (done_) return;
    xml_->addData(bytes);
    pending_ += bytes.size();
    for (;;) {
        const auto token = xml_->readNext();
        if (token != QXmlStreamReader::Invalid) pending_ = 0;
        if (token == QXmlStreamReader::StartElement && ++depth_ > maxDepth) {
            why_ = QStringLiteral("elements nested deeper than the import allows");
            done_ = true;
            return;
        }
        if (token == QXmlStreamReader::EndElement) --depth_;
        // A document type that declares entities is the real reading's to
        // refuse; nothing past it is watched, so that none is expanded here.
        if (token == QXmlStreamReader::DTD && !acceptableDtd(*xml_)) done_ = true;
        if (xml_->hasError()) {
            done_ = xml_->error() != QXmlStreamReader::PrematureEndOfDocumentError;
            // The reader reads an open token from its start again with every
            // block, so an endless one is stopped here, as the real reading
            // would stop it.
            if (!done_ && pending_ > maxTokenBytes) {
                why_ = QStringLiteral("a tag or text longer than the import allows");
                done_ = true;
            }
            if (done_) xml_.reset();
            return;
        }
        if (done_ || xml_->atEnd()) {
            xml_.reset();
            done_ = true;
            return;
        }
    }
}

bool acceptableDtd(const QXmlStreamReader& xml) {
    return xml.entityDeclarations().isEmpty() && !xml.text().contains(u"<!ENTITY");
}

bool isArchivePath(const QString& path) {
    return QFileInfo(path).suffix().compare(u"mxl", Qt::CaseInsensitive) == 0;
}

std::optional<QByteArray> readFileBytes(const QString& path, qint64 maxBytes, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, file.errorString());
        return std::nullopt;
    }
    if (file.size() > maxBytes) {
        setError(error, QStringLiteral("file larger than the import allows"));
        return std::nullopt;
    }
    // Read straight into the result until the end, so that a file that grew
    // meanwhile (or a device that reports no size) is still stopped at the
    // cap: the room is one byte more than the cap allows.
    QByteArray bytes(qsizetype(std::max<qint64>(file.size(), 0)) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            const qint64 room =
                std::min<qint64>(std::max<qint64>(2 * filled, kReadBlock), maxBytes + 1);
            bytes.resize(qsizetype(room));
        }
        const qint64 got = file.read(bytes.data() + filled, bytes.size() - filled);
        if (got < 0) {
            setError(error, file.errorString());
            return std::nullopt;
        }
        if (got == 0) break;
        filled += qsizetype(got);
        if (filled > maxBytes) {
            setError(error, QStringLiteral("file larger than the import allows"));
            return std::nullopt;
        }
    }
    bytes.truncate(filled);
    return bytes;
}

std::optional<QByteArray> scoreOfArchive(const QByteArray& archiveBytes, qint64 maxBytes,
                                         QString* error) {
    zip_error_t zipError;
    zip_error_init(&zipError);
    zip_source_t* source = zip_source_buffer_create(
        archiveBytes.constData(), zip_uint64_t(archiveBytes.size()), 0, &zipError);
    if (!source) {
        setError(error, QString::fromUtf8(zip_error_strerror(&zipError)));
        zip_error_fini(&zipError);
        return std::nullopt;
    }
    std::unique_ptr<zip_t, ZipDiscard> archive(zip_open_from_source(source, ZIP_RDONLY, &zipError));
    if (!archive) {
        zip_source_free(source);
        setError(error, QString::fromUtf8(zip_error_strerror(&zipError)));
        zip_error_fini(&zipError);
        return std::nullopt;
    }
    zip_error_fini(&zipError);

    const zip_int64_t entries = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
        const char* name = zip_get_name(archive.get(), zip_uint64_t(i), 0);
        if (!name || unsafeEntryName(QString::fromUtf8(name))) {
            setError(error, QStringLiteral("unsafe entry name"));
            return std::nullopt;
        }
    }

    qint64 budget = maxBytes;
    zip_int64_t chosen = -1;
    const zip_int64_t container = zip_name_locate(archive.get(), kContainer, 0);
    if (container >= 0) {
        const auto bytes = readEntry(archive.get(), zip_uint64_t(container), budget, error);
        if (!bytes) return std::nullopt;
        const auto root = rootFileOf(*bytes, error);
        if (!root) return std::nullopt;
        if (!root->isEmpty()) {
            chosen = zip_name_locate(archive.get(), root->toUtf8().constData(), 0);
            if (chosen < 0) {
                setError(error, QStringLiteral("root file missing: ") + *root);
                return std::nullopt;
            }
        }
    }
    if (chosen < 0) {
        // Without a named root file the score is the last entry that is
        // neither a folder nor the container itself.
        for (zip_int64_t i = 0; i < entries; ++i) {
            const QString name = QString::fromUtf8(zip_get_name(archive.get(), zip_uint64_t(i), 0));
            if (name.endsWith(QLatin1Char('/')) || name.contains(QLatin1String(kContainer)))
                continue;
            chosen = i;
        }
    }
    if (chosen < 0) {
        setError(error, QStringLiteral("archive holds no score"));
        return std::nullopt;
    }
    return readEntry(archive.get(), zip_uint64_t(chosen), budget, error);
}

std::optional<QString> decodeUtf8(const QByteArray& bytes) {
    QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = strict.decode(bytes);
    if (strict.hasError()) return std::nullopt;
    return text;
}

bool isUtf8(const QByteArray& bytes) {
    return QUtf8StringView(bytes).isValidUtf8();
}

std::optional<QByteArray> readScore(const QString& path, QString* error) {
    const qint64 cap = MelokuMidiLoader::maxFileBytes;
    std::optional<QByteArray> bytes = readFileBytes(path, cap, error);
    if (!bytes) return std::nullopt;
    // A plain file is read as it is: its nesting and tokens are checked in
    // the one reading of the import. An archive's are checked while it is
    // unpacked, so that it is not unpacked in vain.
    if (isArchivePath(path)) {
        bytes = scoreOfArchive(*bytes, cap, error);
        if (!bytes) return std::nullopt;
    }
    if (!isUtf8(*bytes)) {
        setError(error, QStringLiteral("not UTF-8"));
        return std::nullopt;
    }
    return bytes;
}

}  // namespace MelokuMusicXmlFile
