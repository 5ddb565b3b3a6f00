/*
 * Converts documents as UTF-8 both ways; malformed bytes read in become replacement characters.
 */
#include "model/meloku_text_codec.h"

QString decodeDocumentBytes(const QByteArray& bytes) {
    return QString::fromUtf8(bytes);
}

QByteArray encodeDocument(const QStringList& lines) {
    return lines.join(QLatin1Char('\n')).toUtf8();
}
