#include "core/meloku_pdf_creator.h"

#include <hpdf.h>
#include <hpdf_doc.h>
#include <hpdf_objects.h>

#include <QImage>
#include <QTimeZone>
#include <QtDebug>
#include <algorithm>

#include "core/page_rows.h"

namespace {

const char* const kAuthor = "Me";
const char* const kProducer = "Kanzora";

void reportError(HPDF_STATUS error, HPDF_STATUS detail, void*) {
    qWarning("PDF writer error 0x%04X (detail %u)", unsigned(error), unsigned(detail));
}

// Page images are black on white; kept as grey they take a third of the
// memory and of the file. Anything in colour stays in colour.
QImage samplesOf(QImage image) {
    if (image.isNull()) return {};
    if (image.hasAlphaChannel()) {
        // Transparent parts of a page are paper.
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < image.height(); ++y) {
            const QRgb* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            QRgb* dst = reinterpret_cast<QRgb*>(flat.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = src[x];
                const int a = qAlpha(p);
                dst[x] = qRgb(qRed(p) + 255 - a, qGreen(p) + 255 - a, qBlue(p) + 255 - a);
            }
        }
        image = flat;
    }
    if (image.format() == QImage::Format_Grayscale8) return image;
    return image.convertToFormat(image.allGray() ? QImage::Format_Grayscale8
                                                 : QImage::Format_RGB888);
}

// Writes the filter of an image stream whose data is deflated already: the
// library writes a stream as it holds it when it has no filter of its own
// to apply, and leaves the "Filter" entry to us then.
HPDF_STATUS writeFlateFilter(HPDF_Dict, HPDF_Stream stream) {
    return HPDF_Stream_WriteStr(stream, "/Filter /FlateDecode\012");
}

// An image object holding the page's rows packed as a PNG holds them. The
// library would keep the raw pixels of every page until the file is written
// (it compresses only then); packed here, a page costs the document a few
// hundred kilobytes instead of twelve megabytes, and the raw pixels go as
// soon as the page is added.
HPDF_Image deflatedImage(HPDF_Doc doc, const QImage& samples) {
    const QByteArray packed = pagerows::deflateRowsUp(samples);
    if (packed.isEmpty()) return nullptr;
    const bool gray = samples.format() == QImage::Format_Grayscale8;
    HPDF_Dict image = HPDF_DictStream_New(doc->mmgr, doc->xref);
    if (!image) return nullptr;
    image->header.obj_class |= HPDF_OSUBCLASS_XOBJECT;
    image->filter = HPDF_STREAM_FILTER_NONE;
    image->write_fn = writeFlateFilter;
    HPDF_STATUS ret = HPDF_Dict_AddName(image, "Type", "XObject");
    ret += HPDF_Dict_AddName(image, "Subtype", "Image");
    ret += HPDF_Dict_AddNumber(image, "Width", HPDF_INT32(samples.width()));
    ret += HPDF_Dict_AddNumber(image, "Height", HPDF_INT32(samples.height()));
    ret += HPDF_Dict_AddName(image, "ColorSpace", gray ? "DeviceGray" : "DeviceRGB");
    ret += HPDF_Dict_AddNumber(image, "BitsPerComponent", 8);
    // Every row is led by its PNG filter byte.
    HPDF_Dict parms = HPDF_Dict_New(doc->mmgr);
    if (!parms) return nullptr;
    ret += HPDF_Dict_AddNumber(parms, "Predictor", 12);
    ret += HPDF_Dict_AddNumber(parms, "Colors", gray ? 1 : 3);
    ret += HPDF_Dict_AddNumber(parms, "BitsPerComponent", 8);
    ret += HPDF_Dict_AddNumber(parms, "Columns", HPDF_INT32(samples.width()));
    ret += HPDF_Dict_Add(image, "DecodeParms", parms);
    ret += HPDF_Stream_Write(image->stream, reinterpret_cast<const HPDF_BYTE*>(packed.constData()),
                             HPDF_UINT(packed.size()));
    // A failed image stays in the document's object table, which frees it.
    return ret == HPDF_OK ? image : nullptr;
}

}  // namespace

struct MelokuPdfDocument::Library {
    HPDF_Doc doc = nullptr;
    ~Library() {
        if (doc) HPDF_Free(doc);
    }
};

MelokuPdfDocument::MelokuPdfDocument(const QDateTime& createdUtc)
    : lib_(std::make_unique<Library>()), created_(createdUtc.toUTC()) {
    HPDF_Doc doc = HPDF_New(reportError, nullptr);
    if (!doc) return;
    lib_->doc = doc;
    // Nothing for the library to compress: the page images come deflated
    // (below), the page contents are a few operators, and there are no fonts.
    HPDF_SetInfoAttr(doc, HPDF_INFO_AUTHOR, kAuthor);
    HPDF_SetInfoAttr(doc, HPDF_INFO_PRODUCER, kProducer);
    // The library's own date setter appends a zone offset after the "Z";
    // the plain UTC form goes straight into the information dictionary,
    // which the calls above have created.
    const QByteArray date = creationDateText().toLatin1();
    if (doc->info) {
        HPDF_String value = HPDF_String_New(doc->mmgr, date.constData(), nullptr);
        if (value) HPDF_Dict_Add(doc->info, "CreationDate", value);
    }
    if (HPDF_GetError(doc) != HPDF_OK) {
        qWarning("cannot start a PDF document");
        HPDF_Free(doc);
        lib_->doc = nullptr;
    }
}

MelokuPdfDocument::~MelokuPdfDocument() = default;

bool MelokuPdfDocument::isValid() const {
    return lib_->doc != nullptr;
}

QString MelokuPdfDocument::pdfDate(const QDateTime& moment) {
    return QStringLiteral("D:") + moment.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")) +
           QLatin1Char('Z');
}

QString MelokuPdfDocument::creationDateText() const {
    return pdfDate(created_);
}

QByteArray MelokuPdfDocument::bytes() const {
    HPDF_Doc doc = lib_->doc;
    if (!doc) return {};
    if (HPDF_SaveToStream(doc) != HPDF_OK) {
        HPDF_ResetError(doc);
        return {};
    }
    QByteArray out;
    out.resize(qsizetype(HPDF_GetStreamSize(doc)));
    HPDF_UINT32 size = HPDF_UINT32(out.size());
    const HPDF_STATUS status =
        HPDF_ReadFromStream(doc, reinterpret_cast<HPDF_BYTE*>(out.data()), &size);
    HPDF_ResetStream(doc);
    // A read to the very end reports the end of the stream, which is not a
    // failure here.
    if (status != HPDF_OK && status != HPDF_STREAM_EOF) {
        HPDF_ResetError(doc);
        return {};
    }
    HPDF_ResetError(doc);
    out.resize(size);
    return out;
}

MelokuPdfCreator::MelokuPdfCreator(MelokuPdfDocument& document, int layoutKind)
    : document_(document), layoutKind_(layoutKind) {}

MelokuPdfCreator::Placement MelokuPdfCreator::place(int layoutKind, int imageWidth,
                                                    int imageHeight) {
    Placement p{};
    const bool landscape = layoutKind == kLandscapeLayoutKind;
    p.pageWidth = landscape ? kA4Long : kA4Short;
    p.pageHeight = landscape ? kA4Short : kA4Long;
    const double areaWidth = p.pageWidth - 2 * kMargin;
    const double areaHeight = p.pageHeight - 2 * kMargin;
    if (imageWidth <= 0 || imageHeight <= 0) return p;
    const double scale = std::min(areaWidth / imageWidth, areaHeight / imageHeight);
    p.width = imageWidth * scale;
    p.height = imageHeight * scale;
    p.x = kMargin + (areaWidth - p.width) / 2;
    p.y = kMargin + (areaHeight - p.height) / 2;
    return p;
}

bool MelokuPdfCreator::add(const QByteArray& png) {
    QImage image;
    if (!image.loadFromData(png) || image.isNull()) {
        qWarning("a page image could not be decoded");
        return false;
    }
    return add(image);
}

bool MelokuPdfCreator::add(const QImage& pageImage) {
    HPDF_Doc doc = document_.lib_->doc;
    if (!doc) return false;
    QImage samples = samplesOf(pageImage);
    if (samples.isNull()) {
        qWarning("an empty page image");
        return false;
    }
    HPDF_Image image = deflatedImage(doc, samples);
    const int width = samples.width(), height = samples.height();
    samples = QImage();
    if (!image) {
        HPDF_ResetError(doc);
        return false;
    }
    const Placement at = place(layoutKind_, width, height);
    HPDF_Page page = HPDF_AddPage(doc);
    if (!page || HPDF_Page_SetWidth(page, HPDF_REAL(at.pageWidth)) != HPDF_OK ||
        HPDF_Page_SetHeight(page, HPDF_REAL(at.pageHeight)) != HPDF_OK ||
        HPDF_Page_DrawImage(page, image, HPDF_REAL(at.x), HPDF_REAL(at.y), HPDF_REAL(at.width),
                            HPDF_REAL(at.height)) != HPDF_OK) {
        HPDF_ResetError(doc);
        return false;
    }
    ++document_.pageCount_;
    return true;
}
