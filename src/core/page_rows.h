#pragma once
// Page images packed the way a PNG file and a PDF image stream both hold
// pixels: every row of 8-bit samples led by the "up" filter byte (each byte
// stored as its difference from the byte above it), the whole one zlib
// stream. A page of notation is mostly paper, so most rows become zeros
// that pack to almost nothing.
//
// The rows are packed in bands on worker threads, each band deflated on its
// own and the bands joined into one stream: the bytes are the same whatever
// the number of threads that ran and the order they finished in.

#include <QByteArray>
#include <QImage>

namespace pagerows {

// True for the images packed here: 8-bit grey (one sample a pixel) and
// 8-bit RGB (three).
bool packable(const QImage& image);

// The zlib stream of the image's up-filtered rows; empty when the image is
// not packable or cannot be packed.
QByteArray deflateRowsUp(const QImage& image);

// A PNG file of a packable image (grey or RGB, 8 bits a sample, not
// interlaced); empty otherwise.
QByteArray png(const QImage& image);

}  // namespace pagerows
