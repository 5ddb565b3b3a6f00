#include "view_sheet_music/meloku_painter_score.h"

#include <cmath>
#include <map>

#include "model/def/def_instrument.h"
#include "model/def/def_pitch.h"
#include "model/repository/meloku_repository.h"
#include "view_sheet_music/kit/font_registry.h"
#include "view_sheet_music/kit/slot_walker.h"
#include "view_sheet_music/kit/text.h"

namespace {

constexpr int kWesternStaff = int(Def::kindNumber(Def::InstKind::Seiyou));
constexpr int kShamisen = int(Def::kindNumber(Def::InstKind::Shamisen));

// The labels a column could not hold clear of its notes and texts, written
// across its head between `top` and `bottom`, from `left` over `width`, one
// a line at the largest size that fits, up to the labels' size; where
// breaking a label at its spaces lets the lines be larger, it is broken.
void drawColumnHead(kit::Canvas& canvas, const QStringList& labels, qreal left, qreal width,
                    qreal top, qreal bottom) {
    if (labels.isEmpty()) return;
    constexpr int kLargest = 40;
    const auto fontOf = [](int size) {
        return kit::FontRegistry::font(kit::FontRegistry::murecho, size);
    };
    const auto lineHeight = [&](int size) {
        return kit::measureText(QStringLiteral("調"), fontOf(size), size).lineHeight;
    };
    // The labels' lines, whole or broken at their spaces, and the largest size they fit at.
    const auto linesOf = [&](bool broken) {
        QList<QStringList> lines;
        for (const QString& label : labels)
            lines.append(broken ? label.split(QLatin1Char(' '), Qt::SkipEmptyParts)
                                : QStringList{label});
        return lines;
    };
    const auto sizeFor = [&](const QList<QStringList>& lines) {
        int size = kLargest;
        for (; size > 1; --size) {
            qreal widest = 0;
            qsizetype count = 0;
            for (const QStringList& label : lines) {
                for (const QString& line : label)
                    widest = qMax(
                        widest,
                        kit::measureText(line, fontOf(size), kit::textMaxWidth(line, size)).width);
                count += label.size();
            }
            if (widest <= width && lineHeight(size) * qreal(count) <= bottom - top) break;
        }
        return size;
    };
    QList<QStringList> lines = linesOf(false);
    int size = sizeFor(lines);
    if (const QList<QStringList> broken = linesOf(true); sizeFor(broken) > size) {
        lines = broken;
        size = sizeFor(broken);
    }
    const QFont font = fontOf(size);
    qreal y = top;
    for (const QStringList& label : lines) {
        const kit::WrittenText written(canvas);
        for (const QString& line : label) {
            kit::drawText(canvas, line, font, QPointF(left, y), kit::textMaxWidth(line, size));
            y += lineHeight(size);
        }
    }
}

std::map<int, MelokuPainterScore::Factory>& registry() {
    static std::map<int, MelokuPainterScore::Factory> map = MelokuPainterScore::builtInPainters();
    return map;
}

}  // namespace

bool MelokuPainterScore::registerPainter(int kind, Factory factory) {
    registry()[kind] = std::move(factory);
    return true;
}

bool MelokuPainterScore::hasPainter(int kind) {
    return registry().count(kind) > 0;
}

MelokuPainterScore::MelokuPainterScore(MelokuRepository* repository, QList<int> channels,
                                       int layoutKind)
    : repository(repository), channels(std::move(channels)), layoutKind(layoutKind) {}

int MelokuPainterScore::instOf(int channel) const {
    if (!repository) return -1;
    const auto& list = repository->getData().chList;
    if (channel < 0 || channel >= list.size() || !list.at(channel)) return -1;
    return int(list.at(channel)->inst);
}

std::unique_ptr<MelokuPainterMusic> MelokuPainterScore::makePainter(int channel) const {
    if (!repository) return nullptr;
    const auto& list = repository->getData().chList;
    if (channel < 0 || channel >= list.size() || !list.at(channel)) return nullptr;
    const MelokuChData& part = *list.at(channel);
    // Lyrics parts (14) have no notation; a lyrics-pitch part writes as its
    // sub-kind when that is a shamisen or koto, otherwise not at all.
    const qint64 kind = Def::notationKind(part.inst, part.subInst);
    if (kind < 0 || kind > kWesternStaff) return nullptr;
    if (chooser_) return chooser_(int(kind), channel, repository);
    const auto it = registry().find(int(kind));
    if (it == registry().end() || !it->second) return nullptr;
    return it->second(channel, repository);
}

kit::RowTitleBlock MelokuPainterScore::titleOverRows(const kit::LineGeometry& rows) const {
    const MelokuData& data = repository->getData();
    const QString title = data.title.isEmpty() ? QStringLiteral("無題") : data.title;
    return kit::rowTitleBlock(title, data.setting.printAuthor ? data.author : QString(),
                              MelokuPainterBase::composedTop + rows.firstOffset);
}

bool MelokuPainterScore::namesOverFirstSystem() const {
    return layoutKind == 3 && channels.size() >= 2;
}

void MelokuPainterScore::init(QSize size, bool printMode, const QList<int>& channels) {
    // A label of the first page's rows under the author's line (a tempo
    // change partway along the first row) sets those rows lower, below it.
    if (const int drop = initPainters(size, printMode, channels, 0); drop > 0)
        initPainters(size, printMode, channels, drop);
}

int MelokuPainterScore::initPainters(QSize size, bool printMode, const QList<int>& channels,
                                     int authorDrop) {
    this->printMode = printMode;
    this->channels = channels;
    painters.clear();
    rowTitle.reset();
    for (const int p : channels) {
        std::unique_ptr<MelokuPainterMusic> painter = makePainter(p);
        if (painter) {
            if (auto* base = dynamic_cast<MelokuPainterBase*>(painter.get())) {
                base->setStripOnDemand(stripOnDemand);
                // Rows: a title that needs more lines than the room above
                // the first row sets the first page's rows lower.
                if (printMode && !base->lineGeometry().columns()) {
                    if (!rowTitle && repository && repository->getData().setting.printTitle) {
                        rowTitle = titleOverRows(base->lineGeometry());
                        rowTitle->drop += authorDrop;
                    }
                    if (rowTitle) base->setFirstPageDrop(rowTitle->drop);
                }
                // The first system stands lower under the names: its lines are that much shorter.
                if (printMode && namesOverFirstSystem()) base->setFirstSystemDrop(namesRoom);
            }
            painter->create(size, printMode, channels, p);
            // The last part's painter closes the score: its page count and
            // song placement are the score's. A Western staff is never
            // printed, so it brings no pages.
            if (instOf(p) == kWesternStaff) {
                pageCount = 0;
                songStartPage = 0;
                songStartOffset = 0;
            } else {
                pageCount = painter->getPageCount();
                songStartPage = painter->getSongStartPage();
                songStartOffset = painter->getSongStartOffset();
            }
            songFirstLines = painter->getSongFirstLines();
        }
        painters.push_back(std::move(painter));
    }
    initialized = true;
    if (!printMode || !rowTitle || rowTitle->authorBox.isEmpty()) return 0;
    // Paper kept between the author's line and a text of the rows below it.
    constexpr qreal kBelowAuthor = 10;
    const QRectF& author = rowTitle->authorBox;
    qreal below = 0;
    for (const auto& painter : painters) {
        const auto* base = dynamic_cast<const MelokuPainterBase*>(painter.get());
        if (!base || base->getPages().count() < 1 || base->lineGeometry().columns()) continue;
        for (const kit::CanvasOp& op : base->getPages().picture(0).ops()) {
            if (op.textId == 0 || op.kind != kit::CanvasOp::Kind::Text) continue;
            // Where the composer copies it: rows move right and down.
            const QRectF r = op.bounds.translated(MelokuPainterBase::composedLeft,
                                                  MelokuPainterBase::composedTop);
            if (r.intersects(author)) below = qMax(below, author.bottom() + kBelowAuthor - r.top());
        }
    }
    return int(std::ceil(below));
}

void MelokuPainterScore::paint(kit::Canvas& canvas, QSize size) {
    if (!initialized) init(size, false, channels);
    if (painters.empty() || !painters.front()) return;  // the part has no painter
    if (!printMode) {
        painters.front()->paint(canvas, size);
        return;
    }
    composePage(canvas, size);
}

void MelokuPainterScore::composePage(kit::Canvas& canvas, QSize size) {
    const int a = painters.front()->getScoreHeightPaper();
    int b = 0;
    for (const auto& p : painters)
        if (p) b = qMax(b, p->getPrintRows());
    const int n = qMax(1, int(channels.size()));
    kit::LineGeometry geometry = painters.front()->lineGeometry();
    geometry.extent = a;
    kit::SlotWalker walker = geometry.walker(n);
    const bool rows = walker.form() == kit::SlotWalker::Form::Rows;
    const int my = walker.marginY();

    const kit::Paint line = kit::Paint::stroke(2);
    const kit::Paint fill = kit::Paint::filled();
    const bool columns3 = layoutKind == 3;
    const bool columns6 = layoutKind == 6;
    const int closingBottom = columns3 ? 3734 : 2454;
    const int ruleBottom = columns3 ? 3744 : 2464;

    const bool brackets = columns3 && n >= 2;
    bool pageHasColumn = false;
    int lastColumnX = 0;
    int lastColumnTop = MelokuPainterBase::composedTop;
    // System lines join rows across their slot edges; drawn after every row
    // is copied, so that no later row's white ground cuts them.
    QList<QLineF> systemLines;
    for (int s = 0; s < b; ++s) {
        const kit::SlotWalker::Slot slot = walker.next();
        if (slot.opensPage) {
            // The full page's last column gets a closing line at its left edge.
            if (slot.page - 1 == page && pageHasColumn && (columns3 || columns6))
                canvas.drawRect(lastColumnX, lastColumnTop, lastColumnX + 2, closingBottom, fill);
            pageHasColumn = false;
        }
        if (slot.page > page) break;
        if (slot.page < page) continue;

        const int t = slot.position;
        const int l = slot.part;
        const int i = slot.onPage;
        const int e = slot.offset;
        // The system under the parts' names stands lower, the names above it.
        const bool named = brackets && s < n;
        const int down = named ? namesRoom : 0;
        const int top = ruleTop + down;
        const int columnTop = MelokuPainterBase::composedTop + down;
        if (l < int(painters.size()) && painters[l]) {
            if (down != 0) {
                canvas.save();
                canvas.translate(0, down);
            }
            painters[l]->paintPicture(canvas, page, size, t, t);
            if (down != 0) canvas.restore();
            if (!rows) {
                // Above the column: below the page's margin (or the names),
                // clear of the rule and of the parts' bracket; above the
                // margin is the edge of the paper, where printers print
                // nothing.
                drawColumnHead(canvas, painters[l]->headLabels(page, t), t + 6, a - 12, my + down,
                               (brackets ? bracketTop : ruleTop) + down - 4);
            }
        }
        pageHasColumn = true;
        lastColumnX = t;
        lastColumnTop = columnTop;

        const int channel = l < channels.size() ? channels.at(l) : -1;
        const QString name =
            (repository && channel >= 0 && channel < repository->getData().chNameList.size())
                ? repository->getData().chNameList.at(channel)
                : QString();
        if (columns3 || columns6) {
            canvas.drawRect(t, top, t + a, top + 2, fill);
            canvas.drawRect(t, ruleBottom, t + a, ruleBottom + 2, fill);
            if (s == b - 1) canvas.drawRect(t, top, t + 2, ruleBottom, fill);
        }
        if (brackets) {
            const int bracket = bracketTop + down;
            if (l == 0) {
                canvas.drawLine(t + a, top, t + a - 30, bracket, line);
                canvas.drawLine(t, bracket, t + a - 30, bracket, line);
            } else if (l == n - 1) {
                canvas.drawLine(t, top, t + 30, bracket, line);
                canvas.drawLine(t + 30, bracket, t + a, bracket, line);
                canvas.drawRect(t, columnTop, t + 10, closingBottom, fill);
            } else {
                canvas.drawLine(t, bracket, t + a, bracket, line);
            }
            if (named) {
                const qreal x = t + a / 2.0 - (name.size() * 40) / 2.0 + 10;
                const kit::WrittenText written(canvas);
                kit::drawText(canvas, name, kit::FontRegistry::defaultFont(40), QPointF(x, 50), a);
            }
        }
        if (rows && n >= 2) {
            const qreal c = (i + 0.5) * a + e + 150 + my;
            const int h = instOf(channel) == kShamisen ? 72 : 60;
            const qreal y1 = l == 0 ? c - h : qreal(a * i + e + 150 + my);
            const qreal y2 = (l == n - 1 && l > 0) ? c + h : qreal(a * (i + 1) + e + 150 + my);
            systemLines.append(QLineF(270, y1, 270, y2));
            if (s < n) {
                const kit::WrittenText written(canvas);
                kit::drawText(canvas, name, kit::FontRegistry::defaultFont(50), QPointF(5, c - 25),
                              260);
            }
        }
    }
    for (const QLineF& l : systemLines) canvas.drawLine(l.x1(), l.y1(), l.x2(), l.y2(), line);
}
