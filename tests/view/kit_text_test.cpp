// Text routines of the painters: where each text lands, and in which font.

#include <gtest/gtest.h>

#include <QFontMetricsF>

#include "view_sheet_music/kit/font_registry.h"
#include "view_sheet_music/kit/text.h"

using kit::Canvas;
using kit::CanvasOp;
using kit::TextFrame;

namespace {

// Keeps the drawing order, so in the vertical tests the index of an operation is also the index of
// its character.
QList<CanvasOp> textOps(const Canvas& c) {
    QList<CanvasOp> out;
    for (const CanvasOp& op : c.recording().ops())
        if (op.kind == CanvasOp::Kind::Text) out.append(op);
    return out;
}

}  // namespace

TEST(KitText, RowTextCountsYFromTheMiddle) {
    struct Case {
        QSize size;
        qreal y;
        // Half the height is added to y: -80 + 100 = 20 on a strip 200 high, 400 + 300 = 700 on a
        // row 600 high.
        qreal top;
    } cases[] = {{{1200, 200}, 0, 100}, {{1200, 200}, -80, 20}, {{2894, 600}, 400, 700}};
    for (const Case& k : cases) {
        // Row text lands alike in both modes, unlike column text, whose placing depends on the
        // print flag.
        for (bool print : {false, true}) {
            Canvas c;
            kit::textDrawRow({k.size, print}, QStringLiteral("四"), c, QPointF(30, k.y), 40);
            const auto ops = textOps(c);
            ASSERT_EQ(ops.size(), 1);
            // The device rectangle includes the canvas transform, so the check holds whether the
            // routine moves the canvas or the text.
            EXPECT_EQ(ops[0].deviceRect().top(), k.top);
            EXPECT_EQ(ops[0].deviceRect().left(), 30);  // x never moves
            EXPECT_EQ(ops[0].maxWidth, 40);
            EXPECT_EQ(ops[0].font.pixelSize(), 40);
        }
    }
}

TEST(KitText, ColumnTextOnStripAndPage) {
    Canvas strip;
    kit::textDrawColumn({{600, 200}, false}, QStringLiteral("一二"), strip, QPointF(12, -40), 15);
    // On the strip x stays and y counts from the middle: -40 + 100 = 60.
    EXPECT_EQ(textOps(strip).at(0).deviceRect().topLeft(), QPointF(12, 60));
    EXPECT_EQ(textOps(strip).at(0).maxWidth, 30);  // two characters at 15 px
    Canvas page;
    kit::textDrawColumn({{280, 4093}, true}, QStringLiteral("一"), page, QPointF(80, 500), 40);
    // On a page the axes swap roles: x counts from the middle of the column, 80 + 280 / 2 = 220,
    // and y stays.
    EXPECT_EQ(textOps(page).at(0).deviceRect().topLeft(), QPointF(220, 500));
}

TEST(KitText, LineBreaksGiveSeveralLinesAtOneX) {
    const QFont f = kit::FontRegistry::font(kit::FontRegistry::murecho, 20);
    const kit::TextMetrics one = kit::measureText(QStringLiteral("あい"), f, 200);
    const kit::TextMetrics two = kit::measureText(QStringLiteral("あ\nい"), f, 200);
    // Two characters of 20 px fit well within 200, so the extra height can come from the line
    // break alone.
    EXPECT_GT(two.height, 1.5 * one.height);
    // The limit is 2 characters x 15 = 30 although the font is 20 px; the measured width must keep
    // to the limit, not to the font size.
    EXPECT_LE(kit::measureText(QStringLiteral("ab"), f, kit::textMaxWidth(QStringLiteral("ab"), 15))
                  .width,
              30);
}

TEST(KitText, VerticalTurnsBracketsAboutTheirCentre) {
    const TextFrame frame{{280, 4093}, true};
    Canvas c;
    kit::textDrawVertical(frame, QStringLiteral("ア（ア）"), c, QPointF(20, 100), 40);
    const auto ops = textOps(c);
    ASSERT_EQ(ops.size(), 4);
    // The first character's height serves for all, which the check inside the loop confirms for
    // each.
    const qreal h = ops[0].rect.height();
    // Half of the column's 280 is added to the x passed in.
    const qreal x0 = 20 + 140;
    for (int i = 0; i < 4; ++i) {
        // Places 1 and 3 hold the brackets.
        const bool turned = i == 1 || i == 3;
        // Characters follow each other at 0.8 of their height, closer than their boxes, so
        // neighbouring boxes overlap by a fifth.
        const qreal y = 100 + 0.8 * h * i;
        EXPECT_NEAR(ops[i].rect.height(), h, 1e-9);
        if (!turned) {
            // Upright characters are placed by their rectangle alone, with no transform left over
            // from a turned one before them.
            EXPECT_EQ(ops[i].transform, QTransform()) << i;
            EXPECT_NEAR(ops[i].rect.left(), x0, 1e-9);
            EXPECT_NEAR(ops[i].rect.top(), y, 1e-9);
            continue;
        }
        // Drawn about the origin at (-w/2, -h/2), the origin moved to the
        // centre of the character's upright box and turned a quarter turn
        // clockwise.
        const qreal w = ops[i].rect.width();
        EXPECT_NEAR(ops[i].rect.left(), -w / 2, 1e-9);
        EXPECT_NEAR(ops[i].rect.top(), -h / 2, 1e-9);
        // A bracket is shifted right by the same rule as any narrow character, before it is
        // turned: the centre is that of the shifted box.
        const qreal x = h > 1.5 * w ? x0 + (h - w) / 4 : x0;
        const QPointF centre = ops[i].transform.map(QPointF(0, 0));
        EXPECT_NEAR(centre.x(), x + w / 2, 1e-6) << i;
        EXPECT_NEAR(centre.y(), y + h / 2, 1e-6) << i;
        // Subtracting the mapped origin removes the move and leaves the turn: with y pointing
        // down, (1, 0) becoming (0, 1) is a quarter turn clockwise.
        const QPointF right = ops[i].transform.map(QPointF(1, 0)) - centre;
        EXPECT_NEAR(right.x(), 0, 1e-6);
        EXPECT_NEAR(right.y(), 1, 1e-6);  // x axis now points down
    }
}

TEST(KitText, VerticalKeepsCharactersOutsideTheBasicPlaneWhole) {
    // 𠮷 and an emoji are two UTF-16 units each: each is one character, set
    // as one text, never split into two halves that draw replacement glyphs.
    const TextFrame frame{{280, 4093}, true};
    Canvas c;
    // The last pair is a kana followed by a combining voicing mark, which has to stay with its
    // base. In all, 7 UTF-16 units must give 4 texts.
    const QString text = QStringLiteral("𠮷田😀") + QStringLiteral("\u304B\u3099");
    kit::textDrawVertical(frame, text, c, QPointF(0, 0), 40);
    QStringList drawn;
    for (const CanvasOp& op : textOps(c)) drawn.append(op.text);
    EXPECT_EQ(drawn, (QStringList{QStringLiteral("𠮷"), QStringLiteral("田"), QStringLiteral("😀"),
                                  QStringLiteral("\u304B\u3099")}));
    // The page routine takes no frame but has to split text by the same rule.
    Canvas page;
    kit::textDrawVerticalPage(QStringLiteral("😀"), page, QPointF(0, 0), 40);
    ASSERT_EQ(textOps(page).size(), 1);
    EXPECT_EQ(textOps(page).at(0).text, QStringLiteral("😀"));
}

TEST(KitText, VerticalMovesNarrowCharactersRight) {
    const TextFrame frame{{280, 4093}, true};
    Canvas digit;
    kit::textDrawVertical(frame, QStringLiteral("3"), digit, QPointF(0, 0), 40);
    const CanvasOp d = textOps(digit).at(0);
    const qreal w = d.rect.width();
    const qreal h = d.rect.height();
    // The shift applies above this ratio, so the test stops here if the font's digit is not narrow
    // enough to show it.
    ASSERT_GT(h, 1.5 * w);
    // With a width of 20 and a height of 60, say, the digit would move right by 10 from the
    // column's middle at 140.
    EXPECT_NEAR(d.rect.left(), 140 + (h - w) / 4, 1e-9);
    Canvas kanji;
    kit::textDrawVertical(frame, QStringLiteral("五"), kanji, QPointF(0, 0), 40);
    // A full-width character is not above the ratio and stays at the middle.
    EXPECT_NEAR(textOps(kanji).at(0).rect.left(), 140, 1e-9);
}

TEST(KitText, CursiveSqueezesAlongTheTimeAxis) {
    const QString text = QStringLiteral("七");
    Canvas page;
    kit::textDrawCursive({{280, 4093}, true}, text, page, QPointF(10, 300), 40, 0.5);
    const CanvasOp p = textOps(page).at(0);
    EXPECT_EQ(p.font.family(), QStringLiteral("Yuji Syuku"));
    // The operation's own rectangle is the unsqueezed layout and the device rectangle the result,
    // so their ratio is the squeeze. On a page time runs downwards, so the height is halved and
    // the width kept.
    EXPECT_NEAR(p.deviceRect().height(), p.rect.height() * 0.5, 1e-9);
    EXPECT_NEAR(p.deviceRect().top(), 300, 1e-9);
    // The corner is placed before the squeeze takes effect: x is 10 + 140 = 150 and y stays 300,
    // not 150.
    EXPECT_NEAR(p.deviceRect().left(), 150, 1e-9);
    EXPECT_NEAR(p.deviceRect().width(), p.rect.width(), 1e-9);
    Canvas strip;
    kit::textDrawCursive({{600, 200}, false}, text, strip, QPointF(90, -20), 40, 0.5);
    const CanvasOp s = textOps(strip).at(0);
    // Time runs to the right on the strip, so here the width is halved; the top is -20 + 100 = 80.
    EXPECT_NEAR(s.deviceRect().width(), s.rect.width() * 0.5, 1e-9);
    EXPECT_NEAR(s.deviceRect().left(), 90, 1e-9);
    EXPECT_NEAR(s.deviceRect().top(), 80, 1e-9);
}

// A squeezed text keeps its top-left corner where it is placed and narrows
// along its line only: across the strip's rows, down a page's columns.
TEST(KitText, SqueezedTextKeepsItsCornerAndNarrowsAlongItsLine) {
    const QString text = QStringLiteral("12");
    const QColor green(0xFF4CAF50u);
    Canvas strip;
    // The style is given as family, pixel size, letter spacing and colour; the column case below
    // leaves out the last two.
    kit::drawSqueezed(strip, text, {kit::FontRegistry::murecho, 23, -4, green}, QPointF(40, 110),
                      0.5);
    ASSERT_EQ(strip.recording().ops().size(), 1);
    const CanvasOp s = strip.recording().ops().at(0);
    EXPECT_NEAR(s.deviceRect().left(), 40, 1e-9);
    EXPECT_NEAR(s.deviceRect().top(), 110, 1e-9);
    EXPECT_NEAR(s.deviceRect().width(), s.rect.width() / 2, 1e-9);
    EXPECT_NEAR(s.deviceRect().height(), s.rect.height(), 1e-9);
    EXPECT_EQ(s.font, kit::FontRegistry::font(kit::FontRegistry::murecho, 23, -4));
    EXPECT_EQ(s.paint.color, green);
    // The wrapping width is 2 characters x 23 px; neither the spacing of -4 nor the squeeze
    // reduces it.
    EXPECT_EQ(s.maxWidth, 46);
    Canvas column;
    // The closing true turns the squeeze from the width to the height, for text running down a
    // column.
    kit::drawSqueezed(column, text, {kit::FontRegistry::yujiSyuku, 60}, QPointF(300, 70), 0.5,
                      true);
    const CanvasOp c = textOps(column).at(0);
    EXPECT_NEAR(c.deviceRect().left(), 300, 1e-9);
    EXPECT_NEAR(c.deviceRect().top(), 70, 1e-9);
    EXPECT_NEAR(c.deviceRect().width(), c.rect.width(), 1e-9);
    EXPECT_NEAR(c.deviceRect().height(), c.rect.height() / 2, 1e-9);
    EXPECT_EQ(c.font.family(), QStringLiteral("Yuji Syuku"));
    Canvas none;
    // A squeeze of 0 would flatten the text to nothing, so no operation may be recorded at all.
    kit::drawSqueezed(none, text, {kit::FontRegistry::murecho, 23}, QPointF(40, 110), 0);
    EXPECT_TRUE(none.recording().isEmpty());
}

TEST(KitText, EmptyTextDrawsNothingAndEveryRoutineRestoresTheCanvas) {
    const TextFrame frame{{280, 4093}, true};
    // The bracketed text makes the vertical routine turn the canvas, the case where a forgotten
    // restore would show.
    for (const QString& text : {QString(), QStringLiteral("（一）")}) {
        Canvas c;
        // Starting from a moved and clipped canvas tells a routine that restores the state from
        // one that resets it to the default.
        c.translate(3, 7);
        c.clipRectLTRB(0, 0, 500, 500);
        const QTransform t = c.transform();
        const QRectF clip = c.clipBounds();
        kit::textDrawColumn(frame, text, c, QPointF(1, 2), 20);
        kit::textDrawVertical(frame, text, c, QPointF(1, 2), 20);
        kit::textDrawCursive(frame, text, c, QPointF(1, 2), 20, 0.5);
        kit::textDrawRow(frame, text, c, QPointF(1, 2), 20);
        kit::drawSqueezed(c, text, {kit::FontRegistry::murecho, 20}, QPointF(1, 2), 0.5, true);
        EXPECT_EQ(c.transform(), t);
        EXPECT_EQ(c.clipBounds(), clip);
        // No save is made in the setup, so a depth of 0 means every save inside the routines was
        // matched.
        EXPECT_EQ(c.saveDepth(), 0);
        // Moving and clipping alone are not recorded, so with empty text the recording must still
        // be empty.
        EXPECT_EQ(c.recording().isEmpty(), text.isEmpty());
    }
}

TEST(KitFontRegistry, WhichFontDrawsEachNotationGlyph) {
    using kit::FontRegistry;
    const QString murecho = QStringLiteral("Murecho");
    const QString yuji = QStringLiteral("Yuji Syuku");
    const QString noto = FontRegistry::fallback;
    struct Case {
        const char* text;
        QString plain;  // drawn by, when asked for "Murecho"
        QString brush;  // drawn by, when asked for "Yuji_Syuku"
    };
    // Where the two columns name the fallback, the family asked for is expected to lack the glyph:
    // the plain one for the three instrument characters at the end, the brush one for the note
    // sign.
    const Case cases[] = {
        {"斗", murecho, yuji}, {"為", murecho, yuji}, {"巾", murecho, yuji}, {"ｦ", murecho, yuji},
        {"ｵ", murecho, yuji},  {"ｹ", murecho, yuji},  {"ｽ", murecho, yuji},  {"ﾊ", murecho, yuji},
        {"ﾂ", murecho, yuji},  {"ﾋ", murecho, yuji},  {"ﾕ", murecho, yuji},  {"´", murecho, yuji},
        {"ゝ", murecho, yuji}, {"♩", murecho, noto},  {"＝", murecho, yuji}, {"呂", murecho, yuji},
        {"甲", murecho, yuji}, {"乙", murecho, yuji}, {"箏", noto, yuji},    {"篳", noto, yuji},
        {"篥", noto, yuji},
    };
    for (const Case& k : cases) {
        // Takes a single UTF-16 unit, so an entry added to the table must be one character of the
        // basic plane.
        const QChar c = QString::fromUtf8(k.text).at(0);
        EXPECT_EQ(FontRegistry::familyDrawing(FontRegistry::murecho, c), k.plain) << k.text;
        EXPECT_EQ(FontRegistry::familyDrawing(FontRegistry::yujiSyuku, c), k.brush) << k.text;
    }
}

TEST(KitFontRegistry, PixelSizesWithoutHinting) {
    const QFont f = kit::FontRegistry::font(kit::FontRegistry::yujiSyuku, 33);
    EXPECT_EQ(f.pixelSize(), 33);
    EXPECT_EQ(f.hintingPreference(), QFont::PreferNoHinting);
    // Qt tries the families in order, so the wanted one must come first and the fallback last, or
    // the fallback would draw glyphs the wanted font has.
    EXPECT_EQ(f.families().first(), QStringLiteral("Yuji Syuku"));
    EXPECT_EQ(f.families().last(), kit::FontRegistry::fallback);
}

TEST(KitText, PageRoutinesStartAtTheirPoint) {
    Canvas c;
    // The last argument chooses the alignment: with 1 the point is the middle of the text's top
    // edge, with 0 its top-left corner.
    kit::textDrawPage(QStringLiteral("題名"), c, QPointF(1000, 200), 80, 1);
    const CanvasOp centred = textOps(c).at(0);
    EXPECT_NEAR(centred.rect.center().x(), 1000, 1e-9);
    EXPECT_EQ(centred.rect.top(), 200);
    Canvas left;
    kit::textDrawPage(QStringLiteral("題名"), left, QPointF(1000, 200), 80, 0);
    EXPECT_EQ(textOps(left).at(0).rect.left(), 1000);
    Canvas vertical;
    kit::textDrawVerticalPage(QStringLiteral("歌（一）"), vertical, QPointF(2734, 300), 50);
    const auto ops = textOps(vertical);
    ASSERT_EQ(ops.size(), 4);
    // No half column is added here, unlike in the routines that take a frame: the point is the
    // corner of the first character itself.
    EXPECT_EQ(ops[0].rect.topLeft(), QPointF(2734, 300));
    EXPECT_NE(ops[1].transform, QTransform());
}

// Layouts are remembered per font, text and width: asking again, in any
// order, gives what a fresh layout gives, and a wider width, a larger size
// or a letter spacing is a layout of its own.
TEST(KitText, RememberedLayoutsAreTheLayoutsOfTheirOwnFontTextAndWidth) {
    // The spaces give word wrap places to break at, which the narrow width below relies on.
    const QString text = QStringLiteral("一二三四 五六七八 九十");
    const QFont small = kit::FontRegistry::font(kit::FontRegistry::murecho, 20);
    const QFont large = kit::FontRegistry::font(kit::FontRegistry::murecho, 40);
    const QFont spaced = kit::FontRegistry::font(kit::FontRegistry::murecho, 20, 6);
    EXPECT_EQ(spaced.letterSpacing(), 6);
    // Asking for the plain font after the spaced one must not return the spacing with it.
    EXPECT_EQ(kit::FontRegistry::font(kit::FontRegistry::murecho, 20).letterSpacing(), 0);
    // Measures with Qt directly on each call, so it shares nothing with remembered layouts. The
    // box is tall enough that height sets no limit, and the flags have to match those of the
    // layout under test.
    const auto fresh = [&](const QFont& f, qreal width) {
        const QRectF box = QFontMetricsF(f).boundingRect(
            QRectF(0, 0, width, 1e7), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
        return box.size();
    };
    const struct {
        const QFont* font;
        // The first case returns at the end, after other fonts and widths have been asked for, to
        // catch a result remembered under too few of its inputs.
        qreal width;
    } cases[] = {{&small, 1000}, {&small, 60}, {&large, 1000}, {&spaced, 1000}, {&small, 1000}};
    // In the second round every case has been asked for before, so the answers can come from
    // memory and must still equal the fresh ones.
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 px, width %2")
                             .arg(c.font->pixelSize())
                             .arg(c.width)
                             .toStdString());
            const kit::TextMetrics m = kit::measureText(text, *c.font, c.width);
            EXPECT_EQ(QSizeF(m.width, m.height), fresh(*c.font, c.width));
        }
    }
    // The cases must really differ, or a mixed-up answer could pass unseen: ten characters of 20
    // px cannot stand on one line of 60, so the narrow layout is taller.
    EXPECT_GT(kit::measureText(text, small, 60).height, kit::measureText(text, small, 1000).height);
    EXPECT_GT(kit::measureText(text, large, 1000).width, kit::measureText(text, small, 1000).width);
    EXPECT_GT(kit::measureText(text, spaced, 1000).width,
              kit::measureText(text, small, 1000).width);
}
