#pragma once
// The page tests' shape checker over laid-out pages: the shapes the layout
// step placed, and shapes taken afresh from a composed page's drawing calls
// (each text op, a character down a column, by its font's tight bounds,
// each glyph image by its ink, each line as a rule), independent of them.

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QSet>
#include <initializer_list>
#include <map>
#include <tuple>
#include <vector>

#include "model/def/def_instrument.h"
#include "model/def/def_sheet.h"
#include "model/services/notice_service.h"
#include "support/fake_platform.h"
#include "view/main/meloku_viewmodel_main.h"
#include "view/untidy_document.h"
#include "view_sheet_music/kit/canvas.h"
#include "view_sheet_music/kit/laid_out_pages.h"
#include "view_sheet_music/kit/page_layout.h"
#include "view_sheet_music/kit/painter_music.h"
#include "view_sheet_music/meloku_painter_score.h"

namespace pageshapes {

// The ink of a glyph image's source rectangle, as a share of it.
inline QRectF imageInk(const QImage& image, const QRectF& source) {
    static std::map<std::tuple<qint64, int, int, int, int>, QRectF> cache;
    const QRect cell = source.toAlignedRect() & image.rect();
    const auto key =
        std::make_tuple(image.cacheKey(), cell.x(), cell.y(), cell.width(), cell.height());
    if (const auto it = cache.find(key); it != cache.end()) return it->second;
    QRect ink;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAlpha(p) >= 32 && qGray(p) <= 224) ink |= QRect(x, y, 1, 1);
        }
    QRectF share;
    if (!ink.isEmpty())
        share = QRectF(qreal(ink.x() - cell.x()) / cell.width(),
                       qreal(ink.y() - cell.y()) / cell.height(), qreal(ink.width()) / cell.width(),
                       qreal(ink.height()) / cell.height());
    cache.emplace(key, share);
    return share;
}

// How the notes of a notation draw: as glyph images (their texts are all
// written texts), or as text ops themselves (a note's numerals and marks
// are texts with no written text's number, its lines and blocks marks).
enum class Notes { Images, Texts };

// The shapes of a composed page's drawing calls.
// The written texts in `leftOut` (whole texts) are left out.
inline std::vector<kit::layout::Shape> shapesOfOps(const kit::Recording& page,
                                                   Notes notes = Notes::Images,
                                                   const QSet<QString>& leftOut = {}) {
    using kit::CanvasOp;
    using kit::layout::Kind;
    std::map<int, QString> written;
    for (const CanvasOp& op : page.ops())
        if (op.kind == CanvasOp::Kind::Text && op.textId > 0) written[op.textId] += op.text;
    std::vector<kit::layout::Shape> shapes;
    for (const CanvasOp& op : page.ops()) {
        if (op.paint.color == QColor(Qt::white) && op.kind != CanvasOp::Kind::Image) continue;
        if (op.textId > 0 && leftOut.contains(written[op.textId])) continue;
        kit::layout::Shape s;
        if (op.kind == CanvasOp::Kind::Text) {
            if (op.text.trimmed().isEmpty()) continue;
            s.kind = notes == Notes::Texts && op.textId == 0 ? Kind::Glyph : Kind::Comment;
            s.text = op.text;
            // The characters of one written text stand together.
            s.owner = {-1, op.textId > 0 ? op.textId : -1 - int(shapes.size())};
            if (s.kind == Kind::Glyph) {
                // A note's brush glyph by its outlines, band by band: the
                // font's own tight box of a stroke as thin as "一" is far
                // taller than its ink.
                for (const QRectF& b : kit::layout::outlineBands(op.text, op.font, op.maxWidth))
                    s.rects.append(op.transform.mapRect(b.translated(op.rect.topLeft())));
            } else {
                const QFontMetricsF fm(op.font);
                s.rects = {op.transform.mapRect(fm.tightBoundingRect(op.text).translated(
                    op.rect.left(), op.rect.top() + fm.ascent()))};
            }
        } else if (op.kind == CanvasOp::Kind::Image) {
            const QRectF share = imageInk(op.image, op.source);
            if (share.isEmpty()) continue;
            const QRectF r = op.rect;
            s.kind = Kind::Glyph;
            s.rects = {op.transform.mapRect(
                QRectF(r.left() + share.left() * r.width(), r.top() + share.top() * r.height(),
                       share.width() * r.width(), share.height() * r.height()))};
        } else if (op.kind == CanvasOp::Kind::Line) {
            s.kind = Kind::Rule;
            const QRectF d = op.deviceRect();
            const qreal w = op.paint.strokeWidth / 2;
            s.rects = {d.adjusted(-w, -w, w, w)};
        } else if (notes == Notes::Texts && op.kind != CanvasOp::Kind::Replace) {
            // A bar's block, a repeat sign's bar and dots, a note's marks.
            s.kind = Kind::Mark;
            s.rects = {op.bounds};
        } else {
            continue;
        }
        // A composed page copies each column with the whole page under a
        // clip: only what the clip lets through is on the paper.
        if (op.clipped) {
            const QRectF clip = op.clipIsPath ? op.clipPath.boundingRect() : op.clipRect;
            QList<QRectF> inside;
            for (const QRectF& r : s.rects)
                if (!(r & clip).isEmpty()) inside.append(r & clip);
            s.rects = inside;
        }
        if (s.rects.isEmpty()) continue;
        shapes.push_back(std::move(s));
    }
    return shapes;
}

// What a composed page's drawing holds together by design: the rules of
// the frame and columns cross, glyphs stand between them, and the
// characters of one written text (a wrapped comment's lines stand close).
inline QList<kit::layout::DesignedPair> opPairs() {
    using kit::layout::Kind;
    return {
        {Kind::Rule, Kind::Rule}, {Kind::Glyph, Kind::Rule}, {Kind::Comment, Kind::Comment, true}};
}

// Whether a fault involves a text the layout step placed: the glyphs' own
// spacing is the notes' (a quick note's half-size pieces running on past
// its end may touch the next note's glyph box at a corner; a tuplet's count
// stands where the notes set it; that is left to the notes' rules).
inline bool textFault(const std::vector<kit::layout::Shape>& shapes, const kit::layout::Fault& f) {
    const auto text = [&](int i) {
        return i >= 0 && kit::layout::isText(shapes[size_t(i)].kind) &&
               shapes[size_t(i)].kind != kit::layout::Kind::Count;
    };
    return text(f.a) || text(f.b);
}

// Lays out the pages of the untidy document of `notation` with 1, 2 and 3
// parts and checks them with the layout's shape checker: once over the
// shapes the layout step placed, and once over shapes taken afresh from
// every composed page's drawing calls: no text over another text, a glyph,
// a mark or a rule, every comment written, every lyric placed.
inline void expectUntidyPagesHoldNoTextOverAnotherShape(
    MelokuRepository& repository, MyHomePageViewModel& model, const untidy::Notation& notation,
    Notes notes, std::initializer_list<int> partCounts = {1, 2, 3}, bool repeats = false) {
    using kit::CanvasOp;
    using kit::layout::Kind;
    using kit::layout::Shape;
    for (const int parts : partCounts) {
        SCOPED_TRACE(parts);
        const QString built = untidy::build(repository, notation, parts, 32, true, repeats);
        ASSERT_TRUE(built.isEmpty()) << built.toStdString();
        QList<int> chosen;
        for (int p = 0; p < parts; ++p) chosen.append(p);
        const int layout = Def::selectedInst(*repository.getData().chList.first());
        const MyHomePageViewModel::PageKind kind = model.pageKindOf(chosen, layout);
        MelokuPainterScore score(&repository, chosen, layout);
        score.init(kind.line, true, chosen);
        ASSERT_GE(score.pageCount, 1);
        // A koto note's 唱歌 is set among the ink drawn, not by the layout
        // step: it is the notes' own text, left to their tests.
        QSet<QString> ownTexts;
        for (const MelokuScorePtr& e : repository.getData().scoreList)
            for (const MelokuKoto& piece : e->kotoList)
                if (!piece.shoga.isEmpty()) ownTexts.insert(piece.shoga);
        QStringList faults;
        // The composed pages, shapes taken from their drawing calls.
        QStringList written;
        for (int page = 0; page < score.pageCount; ++page) {
            kit::Canvas canvas(kind.raster);
            model.drawPage(score, chosen, layout, page, canvas);
            const kit::Recording drawn = canvas.take();
            const std::vector<Shape> shapes = shapesOfOps(drawn, notes, ownTexts);
            for (const kit::layout::Fault& f : kit::layout::check(shapes, opPairs()))
                if (textFault(shapes, f))
                    faults.append(QStringLiteral("page %1 (drawn): %2").arg(page).arg(f.message));
            QString text;
            for (const CanvasOp& op : drawn.ops())
                if (op.kind == CanvasOp::Kind::Text) text += op.text;
            written.append(text);
        }
        // Every comment and tempo is written somewhere.
        const QString all = written.join(QString());
        for (const QString& c : untidy::kComments) EXPECT_TRUE(all.contains(c)) << c.toStdString();
        // The shapes the layout step placed, with their kinds and owners.
        qsizetype lyrics = 0;  // one part of the system prints them
        for (const auto& painter : score.painters) {
            const auto* base = dynamic_cast<const MelokuPainterBase*>(painter.get());
            const auto* laidOut = dynamic_cast<const MelokuLaidOutPages*>(painter.get());
            ASSERT_NE(base, nullptr);
            ASSERT_NE(laidOut, nullptr) << "the pages are not laid out by the layout step";
            ASSERT_FALSE(laidOut->pageLayouts().isEmpty());
            qsizetype comments = 0;
            for (qsizetype page = 0; page < laidOut->pageLayouts().size(); ++page) {
                const auto& shapes = laidOut->pageLayouts().at(page)->shapes();
                for (const Shape& s : shapes) {
                    comments += s.kind == Kind::Comment;
                    lyrics += s.kind == Kind::Lyric;
                }
                // A glyph moved down below the run-on of a quick note before
                // leaves its tick's place; that is the only move allowed.
                for (const kit::layout::Fault& f :
                     kit::layout::check(shapes, kit::layout::designedPairs(), 1e9))
                    if (textFault(shapes, f))
                        faults.append(QStringLiteral("part %1 page %2 (laid out): %3")
                                          .arg(base->getChannel())
                                          .arg(page)
                                          .arg(f.message));
            }
            EXPECT_EQ(comments, 32) << "part " << base->getChannel();
        }
        EXPECT_EQ(lyrics, 3 * 128);
        EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults, the first ones:\n"
                                      << faults.mid(0, 40).join(QLatin1Char('\n')).toStdString();
    }
}

// A page test over the untidy documents of a notation.
class UntidyPages : public ::testing::TestWithParam<untidy::Notation> {
  protected:
    fake::Platform platform;
    RecordingNoticeService notices;
    MelokuRepository repository;
    MyHomePageViewModel model{repository};
};

}  // namespace pageshapes
