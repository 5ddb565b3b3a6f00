/*
 * Lays a menu over its whole page: a panel at the left and a dimmed area beside it. The
 * constructor builds headings and buttons from one constant table, and a click on a button only
 * emits entryChosen, leaving the action to the receiver. openDrawer fits the drawer to the page
 * and takes the keyboard focus, and closeDrawer gives it back. Escape and a click beside the panel
 * both end in closeDrawer, while an event filter on the page keeps the size in step as long as the
 * drawer is open.
 */
#include "view/main/meloku_view_drawer.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <iterator>
#include <optional>

#include "view/common/meloku_view_icons.h"

namespace {

// One line of the menu. The texts are plain UTF-8 pointers so that the table can be constexpr and
// checked while compiling; they become QStrings when the buttons are made.
struct DrawerRow {
    DrawerEntry entry;
    const char* heading;  // a section heading before the entry, or null
    const char* label;
    std::optional<MelokuIcon> icon;
};

// In menu order.
constexpr DrawerRow kRows[] = {
    {DrawerEntry::newDocument, "ファイル操作", "新規作成", MelokuIcon::openFile},
    {DrawerEntry::openFile, nullptr, "ファイルを開く", MelokuIcon::openFolder},
    {DrawerEntry::save, nullptr, "上書き保存", MelokuIcon::save},
    {DrawerEntry::saveAs, nullptr, "名前を付けて保存", MelokuIcon::saveAs},
    {DrawerEntry::cleanCopy, nullptr, "譜面を清書して保存・印刷", MelokuIcon::documentOutline},
    {DrawerEntry::midiOpen, nullptr, "Midiを開く", MelokuIcon::musicVideo},
    {DrawerEntry::midiSave, nullptr, "Midiを保存", MelokuIcon::musicVideo},
    {DrawerEntry::musicXmlOpen, nullptr, "MusicXMLを開く", MelokuIcon::musicQueue},
    {DrawerEntry::musicXmlSave, nullptr, "MusicXMLを保存", MelokuIcon::musicQueue},
    {DrawerEntry::musicInfo, nullptr, "楽曲情報の設定", MelokuIcon::musicLibrary},
    {DrawerEntry::settings, nullptr, "アプリ設定", MelokuIcon::settings},
    {DrawerEntry::partAdd, "パート", "パート追加", MelokuIcon::addBox},
    {DrawerEntry::partDelete, nullptr, "パート削除", MelokuIcon::deleteBox},
    {DrawerEntry::docChange, "変換", "西洋音階・和楽器譜変換", MelokuIcon::convert},
    {DrawerEntry::keyChange, nullptr, "移調", MelokuIcon::transpose},
    {DrawerEntry::fullScore, "画面切替", "総譜表示", MelokuIcon::fullScore},
    {DrawerEntry::undo, "編集", "元に戻す", MelokuIcon::undo},
};
// The constructor and the check below index kRows up to kEntryCount, so a missing row would be
// read past the end.
static_assert(std::size(kRows) == MelokuViewDrawer::kEntryCount);

// Every entry stands in its own place, so the entry is also the row's index.
constexpr bool rowsInEntryOrder() {
    // entry() uses the enum value as an index into buttons created in table order; two swapped
    // rows would make it return the wrong button, so the build stops instead.
    for (int n = 0; n < MelokuViewDrawer::kEntryCount; ++n)
        if (kRows[n].entry != DrawerEntry(n)) return false;
    return true;
}
static_assert(rowsInEntryOrder());

}  // namespace

MelokuViewDrawer::MelokuViewDrawer(QWidget* page) : QWidget(page) {
    setObjectName(QStringLiteral("MelokuViewDrawer"));
    panel_ = new QWidget(this);
    panel_->setObjectName(QStringLiteral("MelokuViewDrawerPanel"));
    panel_->setAutoFillBackground(true);
    panel_->setStyleSheet(QStringLiteral(
        "#MelokuViewDrawerPanel { background: #F8F9FF; }"
        "QLabel[drawerHeading=\"true\"] { color: #42474E; font-weight: bold; padding: 12px 16px "
        "4px 16px; }"
        "QPushButton { text-align: left; padding: 8px 16px; border: none; border-radius: 20px; }"
        "QPushButton:hover { background: #E1E9F5; }"));

    auto* scroll = new QScrollArea(panel_);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    // The same name as the panel on purpose of the style sheet: its background rule selects by
    // object name and so covers the scrolled content too.
    content->setObjectName(QStringLiteral("MelokuViewDrawerPanel"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(0);
    for (int n = 0; n < kEntryCount; ++n) {
        const DrawerRow& row = kRows[n];
        if (row.heading) {
            const QString text = QString::fromUtf8(row.heading);
            auto* heading = new QLabel(text, content);
            heading->setProperty("drawerHeading", true);
            layout->addWidget(heading);
            headings_ << text;
        }
        auto* button = new QPushButton(QString::fromUtf8(row.label), content);
        button->setFlat(true);
        // A clicked button must not take the focus from the drawer, or Escape would no longer
        // arrive first at keyPressEvent.
        button->setFocusPolicy(Qt::NoFocus);
        button->setIconSize(QSize(24, 24));
        if (row.icon) button->setIcon(melokuIcon(*row.icon));
        button->setCursor(Qt::PointingHandCursor);
        // The entry is captured by value, since the row reference is local to the loop. Nothing
        // here closes the drawer.
        connect(button, &QPushButton::clicked, this,
                [this, e = row.entry] { emit entryChosen(e); });
        layout->addWidget(button);
        entries_ << button;
    }
    layout->addStretch(1);
    scroll->setWidget(content);
    auto* panelLayout = new QVBoxLayout(panel_);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(scroll);

    setFocusPolicy(Qt::StrongFocus);
    page->installEventFilter(this);
    hide();
}

// A second call while the drawer has the focus keeps the remembered widget, so the focus can still
// go back to where it was before the first.
void MelokuViewDrawer::openDrawer() {
    if (auto* page = parentWidget()) setGeometry(page->rect());
    panel_->setGeometry(0, 0, kPanelWidth, height());
    show();
    raise();
    // The open drawer holds the keys, so that Escape closes it as it closes
    // any menu; they go back where they were when it closes.
    if (QWidget* keys = window()->focusWidget(); keys != this) keysBefore_ = keys;
    setFocus(Qt::PopupFocusReason);
}

void MelokuViewDrawer::closeDrawer() {
    // Asked before hiding, because hiding a widget takes the focus away from it.
    const bool hadKeys = window()->focusWidget() == this;
    hide();
    // If the focus has moved elsewhere in the meantime, it is left there.
    if (!hadKeys) return;
    // The remembered widget may have been hidden while the drawer was open; the page then takes
    // the focus instead.
    if (keysBefore_ && keysBefore_->isVisible())
        keysBefore_->setFocus(Qt::PopupFocusReason);
    else if (QWidget* page = parentWidget())
        page->setFocus(Qt::PopupFocusReason);
}

void MelokuViewDrawer::keyPressEvent(QKeyEvent* event) {
    // Escape together with a modifier is not treated as a close and goes to the base class like
    // other keys.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        closeDrawer();
        return;
    }
    QWidget::keyPressEvent(event);
}

QAbstractButton* MelokuViewDrawer::entry(DrawerEntry which) const {
    const int n = int(which);
    return n >= 0 && n < entries_.size() ? entries_[n] : nullptr;
}

QStringList MelokuViewDrawer::headings() const {
    return headings_;
}

// Resizes of a closed drawer are skipped, as openDrawer measures the page afresh. The event is
// passed on, so the page still handles its own resize.
bool MelokuViewDrawer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && isOpen()) {
        setGeometry(parentWidget()->rect());
        // Comes after the drawer's own resize, because height() must already be the new one; the
        // panel's width stays fixed.
        panel_->setGeometry(0, 0, kPanelWidth, height());
    }
    return QWidget::eventFilter(watched, event);
}

// The click position and the panel's geometry are both in the drawer's coordinates, so they
// compare directly. The event stays accepted, so the page underneath does not receive the click as
// well.
void MelokuViewDrawer::mousePressEvent(QMouseEvent* event) {
    // A click on the dimmed page beside the panel closes the drawer.
    if (!panel_->geometry().contains(event->position().toPoint())) closeDrawer();
}

void MelokuViewDrawer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Black at 138 of 255, a little over half opaque, so the page shows through. The panel is a
    // child painted afterwards with its own background, and so is not dimmed.
    p.fillRect(rect(), QColor(0, 0, 0, 0x8A));
}
