#include "model/document/meloku_text_codec.h"

#include <QDebug>
#include <QStringDecoder>

namespace {

// Stateless: a multi-byte sequence cut off at the end of the data counts as
// an error instead of being held back for more input that never comes.
constexpr auto kStateless = QStringDecoder::Flag::Stateless;

QString decodeWindows31j(const QByteArray& bytes) {
    QStringDecoder decoder("windows-31j", kStateless);
    if (!decoder.isValid()) {
        qWarning() << "Windows-31J decoder not available; reading the file as UTF-8";
        return QString::fromUtf8(bytes);
    }
    // The ICU converter silently drops a lead byte left alone at the very
    // end. A line feed behind it turns that byte into a visible substitute
    // character; the line feed itself is taken off again.
    QString text = decoder.decode(bytes + '\n');
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    return text;
}

}  // namespace

QString decodeDocumentBytes(const QByteArray& bytes) {
    static const QByteArray kBom("\xEF\xBB\xBF", 3);
    if (bytes.startsWith(kBom)) {
        // Only the first mark is taken off; a second one is part of the text.
        QStringDecoder utf8(QStringDecoder::Utf8,
                            kStateless | QStringDecoder::Flag::ConvertInitialBom);
        return utf8.decode(bytes.sliced(kBom.size()));
    }
    QStringDecoder utf8(QStringDecoder::Utf8, kStateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
    return decodeWindows31j(bytes);
}

QByteArray encodeDocument(const QStringList& lines) {
    return lines.join(QLatin1Char('\n')).toUtf8();
}
