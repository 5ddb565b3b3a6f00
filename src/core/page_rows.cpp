#include "core/page_rows.h"

#include <zlib.h>

#include <QtEndian>
#include <algorithm>
#include <future>
#include <vector>

namespace pagerows {

namespace {

// The filter byte of a row whose bytes are differences from the row above.
constexpr char kFilterUp = 2;
// Rows per band: a few hundred, so that a page makes about as many bands as
// a desktop has cores. Fixed, so that the bytes never depend on the machine.
constexpr int kBandRows = 512;
// Light deflate: after the filter a page is runs of zeros, which the fastest
// level packs nearly as small as the strongest.
constexpr int kLevel = 1;

int samplesPerPixel(const QImage& image) {
    return image.format() == QImage::Format_Grayscale8 ? 1 : 3;
}

struct Band {
    QByteArray deflated;
    uLong adler = 0;
    qsizetype length = 0;  // filtered bytes
    bool ok = false;
};

// Rows [first, end) filtered and deflated as raw deflate data; the last band
// closes the stream, the others end on a byte boundary so that the next
// band's data can follow.
Band packBand(const QImage& image, int first, int end, bool last) {
    Band band;
    const qsizetype rowBytes = qsizetype(image.width()) * samplesPerPixel(image);
    QByteArray filtered(qsizetype(end - first) * (rowBytes + 1), Qt::Uninitialized);
    uchar* out = reinterpret_cast<uchar*>(filtered.data());
    for (int y = first; y < end; ++y) {
        const uchar* row = image.constScanLine(y);
        *out++ = uchar(kFilterUp);
        if (y == 0) {
            std::copy_n(row, rowBytes, out);
        } else {
            const uchar* above = image.constScanLine(y - 1);
            for (qsizetype x = 0; x < rowBytes; ++x) out[x] = uchar(row[x] - above[x]);
        }
        out += rowBytes;
    }
    band.length = filtered.size();
    band.adler = adler32_z(1, reinterpret_cast<const Bytef*>(filtered.constData()),
                           z_size_t(filtered.size()));

    z_stream z{};
    if (deflateInit2(&z, kLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return band;
    band.deflated.resize(qsizetype(deflateBound(&z, uLong(filtered.size()))) + 16);
    z.next_in = reinterpret_cast<Bytef*>(filtered.data());
    z.avail_in = uInt(filtered.size());
    z.next_out = reinterpret_cast<Bytef*>(band.deflated.data());
    z.avail_out = uInt(band.deflated.size());
    const int result = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    band.ok = last ? result == Z_STREAM_END : (result == Z_OK && z.avail_in == 0);
    band.deflated.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return band;
}

void appendBigEndian(QByteArray& out, quint32 value) {
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

void appendChunk(QByteArray& out, const char* type, const QByteArray& data) {
    appendBigEndian(out, quint32(data.size()));
    const qsizetype start = out.size();
    out.append(type, 4);
    out.append(data);
    const uLong crc = crc32_z(0, reinterpret_cast<const Bytef*>(out.constData() + start),
                              z_size_t(4 + data.size()));
    appendBigEndian(out, quint32(crc));
}

}  // namespace

bool packable(const QImage& image) {
    return !image.isNull() &&
           (image.format() == QImage::Format_Grayscale8 || image.format() == QImage::Format_RGB888);
}

QByteArray deflateRowsUp(const QImage& image) {
    if (!packable(image)) return {};
    const int height = image.height();
    std::vector<std::future<Band>> bands;
    for (int first = 0; first < height; first += kBandRows) {
        const int end = std::min(height, first + kBandRows);
        const bool last = end == height;
        // Each band reads the rows it packs and the one above them; the image
        // is not written meanwhile.
        bands.push_back(std::async(std::launch::async | std::launch::deferred, packBand,
                                   std::cref(image), first, end, last));
    }
    // The zlib header: deflate with a 32 KiB window, no preset dictionary.
    QByteArray out("\x78\x01", 2);
    uLong adler = adler32(0, nullptr, 0);
    bool ok = true;
    for (std::future<Band>& future : bands) {
        const Band band = future.get();
        ok = ok && band.ok;
        out.append(band.deflated);
        adler = adler32_combine(adler, band.adler, z_off_t(band.length));
    }
    if (!ok) return {};
    appendBigEndian(out, quint32(adler));
    return out;
}

QByteArray png(const QImage& image) {
    const QByteArray data = deflateRowsUp(image);
    if (data.isEmpty()) return {};
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    appendBigEndian(header, quint32(image.width()));
    appendBigEndian(header, quint32(image.height()));
    header.append(char(8));                                    // bits a sample
    header.append(char(samplesPerPixel(image) == 1 ? 0 : 2));  // grey or RGB
    header.append(3, char(0));  // deflate, adaptive filtering, not interlaced
    appendChunk(out, "IHDR", header);
    // The image's resolution, as Qt's own writer keeps it.
    if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0) {
        QByteArray resolution;
        appendBigEndian(resolution, quint32(image.dotsPerMeterX()));
        appendBigEndian(resolution, quint32(image.dotsPerMeterY()));
        resolution.append(char(1));  // per metre
        appendChunk(out, "pHYs", resolution);
    }
    appendChunk(out, "IDAT", data);
    appendChunk(out, "IEND", QByteArray());
    return out;
}

}  // namespace pagerows
