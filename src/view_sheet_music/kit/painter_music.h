#pragma once
// The painter contract and the base every notation painter derives from.
//
// MelokuPainterMusic is what the score composer calls. MelokuPainterBase
// holds the fields every painter keeps and the routines they share: the
// standard create / paint / paintPicture, realPos over the line tables, the
// printRows setter and the text routines. A painter overrides createScore
// (the edit strip) and createPicture (the pages), and keeps only its own
// notation rules.

#include <QList>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QtGlobal>

#include "view_sheet_music/kit/canvas.h"
#include "view_sheet_music/kit/page_set.h"
#include "view_sheet_music/kit/song_paginator.h"
#include "view_sheet_music/kit/text.h"

class MelokuRepository;

// Where a tick lies in the print layout: x ticks into line `line`, whose
// page coordinate is y (a column's left edge or a row's top) on page `page`.
// line is -1 (and x, y 0) when no line starts at or before the tick.
struct MelokuLinePoint {
    qint64 x = 0;
    qint64 y = 0;
    int line = -1;
    int page = 0;
};

class MelokuPainterMusic {
  public:
    virtual ~MelokuPainterMusic() = default;

    // Builds the edit strip (printMode false) or the print pages.
    virtual void create(QSize size, bool printMode, const QList<int>& channels, int channel) = 0;
    // Draws the edit strip, rebuilt from the document.
    virtual void paint(kit::Canvas& canvas, QSize size) = 0;
    // Copies one line of a page onto a composed page.
    virtual void paintPicture(kit::Canvas& canvas, int page, QSize size, int src, int dst) = 0;
    virtual MelokuLinePoint realPos(qint64 tick) const = 0;

    // Read by the composer after create.
    virtual int getScoreHeightPaper() const = 0;
    virtual int getPrintRows() const = 0;
    virtual void setPrintRows(int rows) = 0;
    virtual int getPageCount() const = 0;
    virtual int getSongStartPage() const = 0;
    virtual int getSongStartOffset() const = 0;
    virtual QList<int> getSongFirstLines() const = 0;
};

class MelokuPainterBase : public MelokuPainterMusic {
  public:
    // How printed lines are copied onto a composed page.
    enum class LineForm {
        Columns,  // (src, 0, w, page height) -> (dst, 150)
        Rows,     // (0, src, page width, w) -> (270, dst + 150)
    };
    static constexpr int composedTop = 150;   // lines move this far down on a composed page
    static constexpr int composedLeft = 270;  // rows move this far right

    MelokuPainterBase(int channel, MelokuRepository* repository, int scoreHeightPaper,
                      LineForm form);

    void create(QSize size, bool printMode, const QList<int>& channels, int channel) override;
    void paint(kit::Canvas& canvas, QSize size) override;
    void paintPicture(kit::Canvas& canvas, int page, QSize size, int src, int dst) override;
    MelokuLinePoint realPos(qint64 tick) const override;

    int getScoreHeightPaper() const override { return scoreHeightPaper; }
    int getPrintRows() const override { return printRows; }
    void setPrintRows(int rows) override { printRows = rows; }
    int getPageCount() const override { return pageCount; }
    int getSongStartPage() const override { return songStartPage; }
    int getSongStartOffset() const override { return songStartOffset; }
    QList<int> getSongFirstLines() const override { return songFirstLines; }

    // --- Text routines (see text.h) ---
    // Column family.
    void textDraw(const QString& text, kit::Canvas& canvas, QPointF offset, int fontSize) const;
    void textDrawVertical(const QString& text, kit::Canvas& canvas, QPointF offset,
                          int fontSize) const;
    void textDrawCursive(const QString& text, kit::Canvas& canvas, QPointF offset, int fontSize,
                         qreal squeeze) const;
    // Row family.
    void textDrawRow(const QString& text, kit::Canvas& canvas, QPointF offset, int fontSize) const;
    kit::TextFrame textFrame() const { return {size, printMode}; }

    // --- Line tables ---
    // Records a printed line: its first tick, page coordinate and page.
    void addLine(qint64 startTick, int position, int page);
    // The page that holds a tick's line (0 when no line holds it).
    int pageOfTick(qint64 tick) const { return realPos(tick).page; }
    // This part's slot within each system: the (last) position of channel in
    // channels, 0 when channels is empty (the part then counts alone).
    int ownSlot() const;
    // Parts per system: the length of channels, at least 1.
    int partCount() const;

    // --- Pages ---
    // A new white print page; songFirstLines gets its 0. Returns its index.
    int newPage(QSize pageSize = kit::PageSet::portrait);
    // Adds pages until page `index` exists (a slot walk that opened pages).
    void ensurePage(int index, QSize pageSize = kit::PageSet::portrait);
    // Takes a song layout: its start, and a page for each page it added.
    void placeSong(const kit::SongLayout& layout, QSize pageSize = kit::PageSet::portrait);

    // The fields every painter keeps.
    MelokuRepository* repository;  // the document holder (not owned)
    int channel;                   // the part drawn
    bool printMode = false;        // the last create built pages
    QList<int> channels;           // parts composed together, in composing order
    int pageCount = 0;             // pages built
    int printRows = 0;             // slots walked, other parts' slots included
    // The pictures and their rasters: pages.picture(i) is page i's recording
    // (in edit mode the one strip), pages.image(i) its raster, made when first asked for.
    kit::PageSet pages;
    int scoreHeightPaper;          // a line's extent across the time axis on paper
    int songStartPage = 0;         // page on which the song text starts
    int songStartOffset = 0;       // where on that page it starts
    QList<int> songFirstLines;     // per page: 0, or the first song line on it
    QSize size;                    // the size given to the last create
    QList<qint64> lineStartTicks;  // first tick of each printed line
    QList<int> linePositions;      // each line's x (column) or y (row) on its page
    QList<int> linePages;          // each line's page

  protected:
    // The edit strip: store size, draw the strip into pages (one page).
    virtual void createScore(QSize size) = 0;
    // The print pages; a painter that is never printed leaves this empty.
    virtual void createPicture(QSize size) = 0;
    // The width of one printed line as paintPicture copies it.
    virtual int lineWidth() const { return scoreHeightPaper; }

    LineForm lineForm;
};
