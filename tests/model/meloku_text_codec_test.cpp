/*
 * Checks decoding of document bytes into text, encoding of lines into bytes, and the two run back
 * to back. The order of choice being checked is that a byte-order mark settles on UTF-8, else
 * valid UTF-8 is taken as such, else the bytes are read as Windows-31J. Damaged input has tests of
 * its own, which expect a substitute character where bytes cannot be read.
 */
#include "model/document/meloku_text_codec.h"

#include <gtest/gtest.h>

namespace {

struct DecodeCase {
    const char* name;
    QByteArray bytes;
    QString expected;
};

TEST(MelokuTextCodecTest, DecodesEveryEncodingDocumentsComeIn) {
    const DecodeCase cases[] = {
        {"empty", QByteArray(), QString()},
        {"plain UTF-8", QByteArray("#meloku vantrel 3\n\xE5\x85\xAD\xE6\xAE\xB5"),
         QStringLiteral("#meloku vantrel 3\n六段")},
        {"UTF-8 with byte-order mark", QByteArray("\xEF\xBB\xBF#meloku\n\xE3\x81\x82"),
         QStringLiteral("#meloku\nあ")},
        {"byte-order mark only", QByteArray("\xEF\xBB\xBF"), QString()},
        // Only the first mark is the file's; a second one is text.
        {"two byte-order marks",
         QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                    "a"),
         QString(QChar(0xFEFF)) + QLatin1Char('a')},
        {"Windows-31J wave dash", QByteArray("\x81\x60"), QStringLiteral("～")},
        {"Windows-31J kana and kanji", QByteArray("#meloku\n\x82\xA0\x98\x5A"),
         QStringLiteral("#meloku\nあ六")},
        {"Windows-31J NEC circled one", QByteArray("\x87\x40"), QStringLiteral("①")},
        {"Windows-31J full-width space", QByteArray("\x81\x40"), QStringLiteral("　")},
        // Valid UTF-8 wins even where the bytes would also read as Windows-31J.
        {"ambiguous ASCII", QByteArray("a,b\\~"), QStringLiteral("a,b\\~")},
    };
    for (const DecodeCase& c : cases) {
        EXPECT_EQ(decodeDocumentBytes(c.bytes), c.expected) << c.name;
    }
}

TEST(MelokuTextCodecTest, ALeadByteCutOffAtTheEndIsMarkedNotDropped) {
    // Not UTF-8, so read as Windows-31J, whose last lead byte has lost its
    // trail byte (a file cut short): it shows as a substitute character.
    const QString text = decodeDocumentBytes(QByteArray("#meloku\n\x82\xA0\x82"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("#meloku\nあ")));
    // Seven characters of `#meloku`, the line feed and あ make 9; the substitute for the lone
    // `\x82` is the tenth.
    EXPECT_EQ(text.size(), 10) << "the cut-off lead byte must not vanish";
}

TEST(MelokuTextCodecTest, BytesNoEncodingAcceptsBecomeSubstitutesNotLostText) {
    // The literal is cut in pieces because a hex escape takes in every hex digit that follows it:
    // joined up, `\x20cd` would be one escape.
    const QString text =
        decodeDocumentBytes(QByteArray("ab\x81\x20"
                                       "cd\xFF"
                                       "e"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("ab")));
    // `\x20` cannot be a trail byte, so the space has to survive as text after the broken lead
    // byte.
    EXPECT_TRUE(text.contains(QStringLiteral(" cd")));
    EXPECT_TRUE(text.endsWith(QLatin1Char('e')));
    EXPECT_FALSE(text.contains(QChar(0x81)));
}

TEST(MelokuTextCodecTest, ByteOrderMarkWithBrokenUtf8StaysUtf8) {
    // The mark says UTF-8: a broken byte is replaced, the file is not read
    // as another encoding.
    const QString text = decodeDocumentBytes(QByteArray("\xEF\xBB\xBF\xE3\x81\x82\xFF"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("あ")));
    // The three bytes of あ make one UTF-16 unit, so the substitute for `\xFF` stands at index 1.
    EXPECT_EQ(text.at(1), QChar(QChar::ReplacementCharacter));
}

TEST(MelokuTextCodecTest, EncodesLinesAsUtf8WithoutMarkOrFinalLineFeed) {
    struct Case {
        QStringList lines;
        QByteArray expected;
    };
    // Line feeds go between lines only: `a` and an empty line give `a\n`, while a single line
    // gives none.
    const Case cases[] = {
        {{}, QByteArray()},
        {{QStringLiteral("#meloku vantrel 3")}, QByteArray("#meloku vantrel 3")},
        {{QStringLiteral("a"), QString()}, QByteArray("a\n")},
        {{QStringLiteral("#title"), QStringLiteral("六段の調　～")},
         QByteArray("#title\n\xE5\x85\xAD\xE6\xAE\xB5\xE3\x81\xAE\xE8\xAA\xBF\xE3\x80\x80"
                    "\xEF\xBD\x9E")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(encodeDocument(c.lines), c.expected) << c.lines.join('|').toStdString();
    }
}

TEST(MelokuTextCodecTest, EncodedDocumentReadsBackUnchanged) {
    const QStringList lines{QStringLiteral("#meloku vantrel 3"), QStringLiteral("3,0,0,3,1"),
                            QStringLiteral("パート1　三味線，替手"), QStringLiteral("～①")};
    // Decoding gives one string, so the lines are joined with line feeds before comparing.
    EXPECT_EQ(decodeDocumentBytes(encodeDocument(lines)), lines.join(QLatin1Char('\n')));
}

}  // namespace
