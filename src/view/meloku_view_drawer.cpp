/*
 * Builds the menu from a fixed table and lays it over the page as a child widget that dims
 * whatever the panel leaves uncovered. A row's index in the table is the number its button emits
 * through entryChosen, so the table's order is part of the contract with the page. Choosing an
 * entry only emits the signal; the drawer goes away through closeDrawer or a press beside the
 * panel. No layout places the drawer, so it takes the page's size on opening and follows it
 * through an event filter.
 */
#include "view/meloku_view_drawer.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <iterator>
#include <optional>

#include "view/meloku_view_icons.h"

namespace {

struct DrawerRow {
    const char* heading;  // a section heading before the entry, or null
    const char* label;
    std::optional<MelokuIcon> icon;
};

// In menu order; the index in this table is the entry's number.
const DrawerRow kRows[] = {
    {"ファイル操作", "新規作成", MelokuIcon::openFile},
    {nullptr, "ファイルを開く", MelokuIcon::openFolder},
    {nullptr, "上書き保存", MelokuIcon::save},
    {nullptr, "名前を付けて保存", MelokuIcon::saveAs},
    {nullptr, "譜面を清書して保存・印刷", MelokuIcon::documentOutline},
    {nullptr, "Midiを開く", MelokuIcon::musicVideo},
    {nullptr, "Midiを保存", MelokuIcon::musicVideo},
    {nullptr, "MusicXMLを開く", MelokuIcon::musicQueue},
    {nullptr, "MusicXMLを保存", MelokuIcon::musicQueue},
    {nullptr, "楽曲情報の設定", MelokuIcon::musicLibrary},
    {nullptr, "アプリ設定", MelokuIcon::settings},
    {"パート", "パート追加", MelokuIcon::addBox},
    {nullptr, "パート削除", MelokuIcon::deleteBox},
    {"変換", "西洋音階・和楽器譜変換", MelokuIcon::convert},
    {nullptr, "移調", MelokuIcon::transpose},
    {"画面切替", "総譜表示", MelokuIcon::fullScore},
    {"編集", "元に戻す", MelokuIcon::undo},
};
// entry() and the building loop index the table up to kEntryCount, so a row added or removed here
// without changing the constant stops the build.
static_assert(std::size(kRows) == MelokuViewDrawer::kEntryCount);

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
    // Shares the panel's object name on purpose: the style sheet's background rule selects by that
    // name, so it colours the scrolled content as well.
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
        // Clicking an entry leaves the keyboard focus where it was in the page.
        button->setFocusPolicy(Qt::NoFocus);
        button->setIconSize(QSize(24, 24));
        if (row.icon) button->setIcon(melokuIcon(*row.icon));
        button->setCursor(Qt::PointingHandCursor);
        // The number is captured by value, because n changes with each turn and is gone once the
        // constructor ends.
        connect(button, &QPushButton::clicked, this, [this, n] { emit entryChosen(n); });
        layout->addWidget(button);
        entries_ << button;
    }
    layout->addStretch(1);
    scroll->setWidget(content);
    auto* panelLayout = new QVBoxLayout(panel_);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(scroll);

    // Resizes of the page reach the drawer only through this filter, as the drawer sits in no
    // layout.
    page->installEventFilter(this);
    hide();
}

void MelokuViewDrawer::openDrawer() {
    if (auto* page = parentWidget()) setGeometry(page->rect());
    panel_->setGeometry(0, 0, kPanelWidth, height());
    show();
    raise();
}

void MelokuViewDrawer::closeDrawer() {
    hide();
}

QAbstractButton* MelokuViewDrawer::entry(int number) const {
    return number >= 0 && number < entries_.size() ? entries_[number] : nullptr;
}

QStringList MelokuViewDrawer::headings() const {
    return headings_;
}

bool MelokuViewDrawer::eventFilter(QObject* watched, QEvent* event) {
    // A closed drawer may keep a stale size, since openDrawer measures the page again before
    // showing it.
    if (watched == parentWidget() && event->type() == QEvent::Resize && isOpen()) {
        setGeometry(parentWidget()->rect());
        panel_->setGeometry(0, 0, kPanelWidth, height());
    }
    return QWidget::eventFilter(watched, event);
}

// Presses that the panel's widgets leave unhandled travel up to here too, so the position has to
// be tested; without the test, a press on a heading could close the menu.
void MelokuViewDrawer::mousePressEvent(QMouseEvent* event) {
    // A click on the dimmed page beside the panel closes the drawer.
    if (!panel_->geometry().contains(event->position().toPoint())) closeDrawer();
}

void MelokuViewDrawer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The alpha 0x8A is 138 of 255, so the page stays visible at a little under half its
    // brightness.
    p.fillRect(rect(), QColor(0, 0, 0, 0x8A));
}
