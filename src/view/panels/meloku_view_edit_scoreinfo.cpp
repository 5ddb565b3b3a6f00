/*
 * Shows the settings of the one selected score event in a panel laid over the edit canvas. build()
 * checks the selection, lets contentFor() choose the content from the event kind and the
 * instrument, and has buildContent() make the widgets. Those widgets change the event through a
 * shared ScoreInfoEdit. place() keeps the panel at the top right of the area given to placeOver();
 * it runs again when that area moves or resizes and when the panel is shown. build() has to come
 * first, because place() does nothing while the panel is empty.
 */
#include "view/panels/meloku_view_edit_scoreinfo.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "model/def/def_instrument.h"
#include "model/def/def_pitch.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "model/services/meloku_bool_notifier.h"
#include "view/canvas/meloku_rect_tracker.h"
#include "view/main/meloku_view_main_hooks.h"
#include "view/main/my_home_page.h"
#include "view/panels/meloku_view_edit_scoreinfo_controls.h"
#include "view/panels/meloku_view_edit_scoreinfo_sections.h"

namespace {

const QColor kGround(0xEE, 0xEE, 0xEE);
constexpr int kTitlePixels = 16;

using Def::InstKind;
using Def::isKind;

// Compares by identity, not by content: an equal copy of the event does not count as being in the
// score.
bool holdsEvent(const MelokuData& data, const MelokuScore* event) {
    for (const MelokuScorePtr& e : data.scoreList)
        if (e.get() == event) return true;
    return false;
}

}  // namespace

MelokuViewEditScoreInfo::MelokuViewEditScoreInfo(MelokuRepository& repository,
                                                 MelokuBoolNotifier& visible, QSize windowSize,
                                                 QWidget* parent)
    : QWidget(parent), repository_(repository), visible_(&visible), windowSize_(windowSize) {
    setObjectName(QStringLiteral("MelokuViewEditScoreInfo"));
}

MelokuViewEditScoreInfo::~MelokuViewEditScoreInfo() = default;

// Content::none is a normal result, for instance for a tie on an instrument other than shamisen or
// biwa; build() then shows the title and the close button alone.
MelokuViewEditScoreInfo::Content MelokuViewEditScoreInfo::contentFor(qint64 eventKind,
                                                                     qint64 panelKind) {
    switch (eventKind) {
        case MelokuScore::kindComment:
            // A lyrics part keeps a comment's text in its lyric entry.
            return isKind(panelKind, InstKind::Lyrics) ? Content::lyric : Content::comment;
        case MelokuScore::kindLyric:
            return Content::lyric;
        case MelokuScore::kindTie:
            return isKind(panelKind, InstKind::Shamisen) || isKind(panelKind, InstKind::Biwa)
                       ? Content::tie
                       : Content::none;
        case MelokuScore::kindNote:
        case MelokuScore::kindNoteAlt:
            switch (InstKind(panelKind)) {
                case InstKind::Shakuhachi:
                case InstKind::Shinobue:
                case InstKind::Hichiriki:
                case InstKind::Ryuteki:
                    return Content::wind;
                case InstKind::Koto:
                case InstKind::Koto17:
                    return Content::koto;
                case InstKind::Taishou:
                    return Content::taishou;
                case InstKind::Narimono:
                    return Content::narimono;
                case InstKind::Shamisen:
                    return Content::shamisen;
                case InstKind::Sanshin:
                    return Content::sanshin;
                case InstKind::Biwa:
                    return Content::biwa;
                default:
                    return Content::none;
            }
        default:
            return Content::none;
    }
}

void MelokuViewEditScoreInfo::build() {
    // Starts from nothing, so build() can be called again. Deleting a child deletes its own
    // children too, so the list must hold direct children alone or the nested ones would be
    // deleted twice. The old layout has to go as well, since a widget accepts no second one.
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    delete layout();
    edit_.reset();
    lyricField_.clear();
    empty_ = true;
    // The early returns below leave the panel at this zero size and marked empty.
    setFixedSize(0, 0);

    MelokuData& data = repository_.getData();
    if (data.selectedTrackerList.size() != 1) return;
    MelokuRectTracker* box = data.selectedTrackerList.first();
    // The box keeps its own pointer to the event, so the event may have left the score while the
    // box is still selected; such an event is not offered for editing.
    if (!box || !box->score || !holdsEvent(data, box->score.get())) return;

    // Without a valid current part the kind stays -1, and comment and lyric events can still get
    // their text field.
    qint64 panelKind = -1;
    qint64 style = 0;
    if (data.ch >= 0 && data.ch < data.chList.size() && data.chList.at(data.ch)) {
        const MelokuChData& part = *data.chList.at(data.ch);
        panelKind = Def::notationKind(part.inst, part.subInst);
        style = part.style;
    }
    // Shared with the callbacks of the controls, which hold their own reference and so do not
    // depend on this member staying set.
    edit_ =
        std::make_shared<ScoreInfoEdit>(repository_, box->score, box->pieceIndex, visible_.data());
    empty_ = false;

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scoreInfoScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    outer->addWidget(scroll);

    auto* columnBox = new QWidget;
    columnBox->setObjectName(QStringLiteral("scoreInfoColumn"));
    auto* column = new QVBoxLayout(columnBox);
    column->setContentsMargins(8, 10, 8, 10);
    column->setSpacing(6);

    auto* title = new QLabel(QStringLiteral("音符の設定"), columnBox);
    title->setObjectName(QStringLiteral("scoreInfoTitle"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(kTitlePixels);
    titleFont.setBold(true);
    title->setFont(titleFont);
    column->addWidget(title);
    auto* divider = new QFrame(columnBox);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);

    if (QWidget* content =
            buildContent(contentFor(box->score->kind, panelKind), panelKind, style)) {
        content->setObjectName(QStringLiteral("scoreInfoContent"));
        content->setParent(columnBox);
        column->addWidget(content);
    }

    auto* close = new QPushButton(QStringLiteral("閉じる"), columnBox);
    close->setObjectName(QStringLiteral("scoreInfoClose"));
    close->setFocusPolicy(Qt::NoFocus);
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QPushButton::clicked, this, [visible = visible_] {
        // The page deletes the panel when the flag falls; not while the
        // button is still handling its click. The selection stays.
        if (!visible) return;
        // The notifier is the timer's context, not the panel, so the pending call does not depend
        // on the panel and is dropped if the notifier is destroyed first.
        QTimer::singleShot(0, visible.data(), [visible] {
            if (visible) visible->setValue(false);
        });
    });
    column->addWidget(close, 0, Qt::AlignLeft);
    // Takes up the spare height, so the content stays at the top of a tall panel.
    column->addStretch(1);

    scroll->setWidget(columnBox);
    setAutoFillBackground(true);
    // The viewport covers the panel and the column covers the viewport, so all three need the
    // ground colour for an even surface.
    for (QWidget* w : {static_cast<QWidget*>(this), scroll->viewport(), columnBox}) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::Window, kGround);
        w->setPalette(pal);
        w->setAutoFillBackground(true);
    }

    setFixedSize(kWidth, qMax(0, windowSize_.height() - kHeightMargin));
    place();
}

QWidget* MelokuViewEditScoreInfo::buildContent(Content content, qint64 panelKind, qint64 style) {
    namespace S = ScoreInfoSections;
    switch (content) {
        case Content::comment:
            return textContent(QStringLiteral("コメント"), false);
        case Content::lyric:
            return textContent(QStringLiteral("歌詞"), true);
        case Content::wind:
            switch (InstKind(panelKind)) {
                case InstKind::Shakuhachi:
                    return S::shakuhachi(edit_);
                case InstKind::Shinobue:
                    return S::shinobue(edit_);
                case InstKind::Hichiriki:
                    return S::hichiriki(edit_);
                // contentFor() gives Content::wind to four instruments, so what reaches this
                // default is the ryuteki.
                default:
                    return S::ryuteki(edit_);
            }
        case Content::koto:
            return S::koto(edit_, panelKind);
        case Content::taishou:
            return S::taishou(edit_);
        case Content::narimono:
            return S::narimono(edit_);
        case Content::shamisen:
            return S::shamisen(edit_, style);
        case Content::sanshin:
            return S::sanshin(edit_);
        case Content::biwa:
            return S::biwa(edit_);
        case Content::tie:
            return S::tie(edit_, panelKind);
        case Content::none:
            break;
    }
    return nullptr;
}

// Makes the field for the first lyric or comment entry; further entries are not touched. An event
// without an entry gives null, and build() then adds no field.
QWidget* MelokuViewEditScoreInfo::textContent(const QString& label, bool lyric) {
    const MelokuScore& e = edit_->event();
    const auto edit = edit_;
    if (lyric) {
        if (e.kashiList.isEmpty()) return nullptr;
        QWidget* box =
            ScoreInfoControls::textField(QStringLiteral("songTextEditController"), label,
                                         e.kashiList.first().text, [edit](const QString& text) {
                                             edit->apply([text](MelokuScore& s) {
                                                 // Tested again at the time of the edit, because
                                                 // first() must not be called on an empty list and
                                                 // the one seen while building may have changed
                                                 // since.
                                                 if (!s.kashiList.isEmpty())
                                                     s.kashiList.first().text = text;
                                             });
                                         });
        // Remembered for showEvent(), which gives the field the focus. A comment field is not
        // remembered and so does not take the focus on showing.
        lyricField_ = box->findChild<QLineEdit*>();
        return box;
    }
    if (e.commentList.isEmpty()) return nullptr;
    return ScoreInfoControls::textField(QStringLiteral("commentTextEditController"), label,
                                        e.commentList.first().text, [edit](const QString& text) {
                                            edit->apply([text](MelokuScore& s) {
                                                if (!s.commentList.isEmpty())
                                                    s.commentList.first().text = text;
                                            });
                                        });
}

// Moves the event filter from the old area to the new one, so a single area at a time drives the
// placing. Passing null stops the following.
void MelokuViewEditScoreInfo::placeOver(QWidget* area) {
    if (area_) area_->removeEventFilter(this);
    area_ = area;
    if (area_) area_->installEventFilter(this);
    place();
}

void MelokuViewEditScoreInfo::place() {
    if (empty_) return;
    QWidget* parent = parentWidget();
    const int windowHeight = parent ? parent->height() : windowSize_.height();
    const int height = qMax(0, windowHeight - kHeightMargin);
    // The mapping below goes through the window that area and parent share. Without an area, a
    // parent or a common window there is no position to work out, so just the size is set.
    if (!area_ || !parent || area_->window() != parent->window()) {
        setFixedSize(kWidth, height);
        return;
    }
    // The area's top right corner is taken to window coordinates and from there into the parent's,
    // because the area may be nested at another depth than the panel. The panel's right edge then
    // lies kRight inside the area and its top kTop below the area's.
    const QPoint topRight =
        parent->mapFrom(area_->window(), area_->mapTo(area_->window(), QPoint(area_->width(), 0)));
    setFixedSize(kWidth, height);
    move(topRight.x() - kRight - kWidth, topRight.y() + kTop);
}

bool MelokuViewEditScoreInfo::eventFilter(QObject* watched, QEvent* event) {
    if (watched == area_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        place();
    // The base class answers false, so the area still handles its own resize and move.
    return QWidget::eventFilter(watched, event);
}

void MelokuViewEditScoreInfo::showEvent(QShowEvent* event) {
    // The parent may have been set or resized since build(), so the position is worked out afresh
    // before the panel appears.
    place();
    QWidget::showEvent(event);
    // The text stands selected, so the syllable typed takes its place.
    if (lyricField_) {
        lyricField_->selectAll();
        lyricField_->setFocus(Qt::OtherFocusReason);
    }
}

void registerMelokuViewEditScoreInfo() {
    // The panel is made without passing a parent, so placeOver() can install the filter and set
    // the size but not the position. That follows in showEvent(), once the caller has put the
    // panel into the area's window.
    mainPageHooks().scoreInfo = [](MyHomePage& page, QSize window) -> QWidget* {
        auto* panel =
            new MelokuViewEditScoreInfo(page.repository(), page.scoreInfoNotifier(), window);
        panel->build();
        panel->placeOver(page.editCanvasScrollView());
        return panel;
    };
}
