#include "view_sheet_music/kit/painter_music.h"

MelokuPainterBase::MelokuPainterBase(int channel, MelokuRepository* repository,
                                     int scoreHeightPaper, LineForm form)
    : repository(repository),
      channel(channel),
      scoreHeightPaper(scoreHeightPaper),
      lineForm(form) {}

void MelokuPainterBase::create(QSize size, bool printMode, const QList<int>& channels,
                               int channel) {
    this->printMode = printMode;
    this->channels = channels;
    this->channel = channel;
    this->size = size;
    pageCount = 0;
    pages.clear();
    lineStartTicks.clear();
    linePositions.clear();
    linePages.clear();
    if (printMode)
        createPicture(size);
    else
        createScore(size);
}

void MelokuPainterBase::paint(kit::Canvas& canvas, QSize size) {
    create(size, false, channels, channel);
    if (pages.isEmpty()) return;
    canvas.save();
    canvas.clipRect(QRectF(0, 0, size.width(), size.height()));
    canvas.drawRecording(pages.picture(0));
    canvas.restore();
}

void MelokuPainterBase::paintPicture(kit::Canvas& canvas, int page, QSize size, int src, int dst) {
    if (pages.isEmpty()) create(size, true, channels, channel);
    if (!printMode) return;
    if (page < 0 || page >= pages.count()) return;
    const int w = lineWidth();
    const QSize pageSize = pages.picture(page).size();
    const int pw = pageSize.width();
    const int ph = pageSize.height();
    if (lineForm == LineForm::Columns)
        pages.copyTo(canvas, page, QRectF(src, 0, w, ph), QPointF(dst, composedTop));
    else
        pages.copyTo(canvas, page, QRectF(0, src, pw, w), QPointF(composedLeft, dst + composedTop));
}

MelokuLinePoint MelokuPainterBase::realPos(qint64 tick) const {
    MelokuLinePoint p;
    for (qsizetype i = 0; i < lineStartTicks.size(); ++i) {
        if (lineStartTicks.at(i) > tick) break;
        p.x = tick - lineStartTicks.at(i);
        p.y = i < linePositions.size() ? linePositions.at(i) : 0;
        p.line = int(i);
        p.page = i < linePages.size() ? linePages.at(i) : 0;
    }
    return p;
}

void MelokuPainterBase::addLine(qint64 startTick, int position, int page) {
    lineStartTicks.append(startTick);
    linePositions.append(position);
    linePages.append(page);
}

int MelokuPainterBase::ownSlot() const {
    const qsizetype at = channels.lastIndexOf(channel);
    return at < 0 ? 0 : int(at);
}

int MelokuPainterBase::partCount() const {
    return qMax<int>(1, int(channels.size()));
}

int MelokuPainterBase::newPage(QSize pageSize) {
    songFirstLines.append(0);
    return pages.addPage(pageSize);
}

void MelokuPainterBase::ensurePage(int index, QSize pageSize) {
    while (pages.count() <= index) newPage(pageSize);
}

void MelokuPainterBase::placeSong(const kit::SongLayout& layout, QSize pageSize) {
    songStartPage = layout.startPage;
    songStartOffset = layout.startOffset;
    for (const int first : layout.newPageFirstLines) {
        pages.addPage(pageSize);
        songFirstLines.append(first);
    }
}

void MelokuPainterBase::textDraw(const QString& text, kit::Canvas& canvas, QPointF offset,
                                 int fontSize) const {
    kit::textDrawColumn(textFrame(), text, canvas, offset, fontSize);
}

void MelokuPainterBase::textDrawVertical(const QString& text, kit::Canvas& canvas, QPointF offset,
                                         int fontSize) const {
    kit::textDrawVertical(textFrame(), text, canvas, offset, fontSize);
}

void MelokuPainterBase::textDrawCursive(const QString& text, kit::Canvas& canvas, QPointF offset,
                                        int fontSize, qreal squeeze) const {
    kit::textDrawCursive(textFrame(), text, canvas, offset, fontSize, squeeze);
}

void MelokuPainterBase::textDrawRow(const QString& text, kit::Canvas& canvas, QPointF offset,
                                    int fontSize) const {
    kit::textDrawRow(textFrame(), text, canvas, offset, fontSize);
}
