#include "view/main/meloku_view_title_bar.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "view/common/meloku_view_icons.h"

namespace {

constexpr int kBarHeight = 56;
constexpr int kMenuMargin = 8;          // before the menu button
constexpr int kSideGap = 16;            // between the title row and the buttons beside it
constexpr int kTitleGap = 30;           // between the title and the part list
constexpr int kArrowGap = 8;            // between the part list and the arrows
constexpr int kTitleMinChars = 4;       // of the title, always shown before the ellipsis
constexpr int kPartListMinWidth = 150;  // a part name of 8 characters still reads whole

QToolButton* iconButton(QWidget* parent, MelokuIcon icon, const QString& tip) {
    auto* button = new QToolButton(parent);
    button->setIcon(melokuIcon(icon));
    button->setIconSize(QSize(24, 24));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setFixedSize(40, 40);
    // Buttons never take the keyboard focus, so Space and the shortcuts stay
    // with the page.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

MelokuViewTitleBar::MelokuViewTitleBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MelokuViewTitleBar"));
    setFixedHeight(kBarHeight);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xF8, 0xF9, 0xFF));
    setPalette(pal);

    menu_ = iconButton(this, MelokuIcon::menu, QString());
    connect(menu_, &QToolButton::clicked, this, &MelokuViewTitleBar::menuRequested);

    row_ = new QWidget(this);
    auto* row = new QHBoxLayout(row_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    title_ = new QLabel(row_);
    title_->setObjectName(QStringLiteral("songTitle"));
    QFont titleFont = title_->font();
    titleFont.setPixelSize(22);
    title_->setFont(titleFont);
    row->addWidget(title_);
    row->addSpacing(kTitleGap);
    parts_ = new QComboBox(row_);
    parts_->setFixedWidth(kPartListWidth);
    // Choosing a part leaves the keyboard focus with the page.
    parts_->setFocusPolicy(Qt::NoFocus);
    connect(parts_, &QComboBox::activated, this,
            [this](int index) { emit partChosen(parts_->itemText(index)); });
    row->addWidget(parts_);
    row->addSpacing(kArrowGap);
    down_ = iconButton(row_, MelokuIcon::arrowDown, QStringLiteral("下のパートを表示"));
    up_ = iconButton(row_, MelokuIcon::arrowUp, QStringLiteral("上のパートを表示"));
    play_ = iconButton(row_, MelokuIcon::play, QStringLiteral("再生／停止"));
    connect(down_, &QToolButton::clicked, this, &MelokuViewTitleBar::nextPartRequested);
    connect(up_, &QToolButton::clicked, this, &MelokuViewTitleBar::previousPartRequested);
    connect(play_, &QToolButton::clicked, this, &MelokuViewTitleBar::playStopRequested);
    row->addWidget(down_);
    row->addWidget(up_);
    row->addWidget(play_);

    actions_ = new QWidget(this);
    auto* actions = new QHBoxLayout(actions_);
    actions->setContentsMargins(0, 0, 8, 0);
    actions->setSpacing(0);
    const struct {
        Command command;
        MelokuIcon icon;
        const char* tip;
    } kCommands[] = {
        {musicInfo, MelokuIcon::musicLibrary, "楽曲情報の設定"},
        {newDocument, MelokuIcon::openFile, "新規作成"},
        {open, MelokuIcon::openFolder, "既存のファイルを開く"},
        {save, MelokuIcon::save, "上書き保存"},
        {saveAs, MelokuIcon::saveAs, "名前を付けて保存"},
        {undo, MelokuIcon::undo, "元に戻す"},
        {settings, MelokuIcon::settings, "アプリ設定"},
    };
    for (const auto& c : kCommands) {
        auto* button = iconButton(actions_, c.icon, QString::fromUtf8(c.tip));
        const int command = c.command;
        connect(button, &QToolButton::clicked, this,
                [this, command] { emit commandRequested(command); });
        actions->addWidget(button);
        commands_[c.command] = button;
    }
}

void MelokuViewTitleBar::showDocument(const QString& songTitle, const QStringList& partNames,
                                      int currentPart, bool playing) {
    fullTitle_ = songTitle.isEmpty() ? QStringLiteral("無題") : songTitle;
    title_->setText(fullTitle_);
    const QSignalBlocker blocker(parts_);
    // A part switch shows the same names: the list is made again only when
    // they changed.
    bool same = parts_->count() == partNames.size();
    for (int i = 0; same && i < parts_->count(); ++i) same = parts_->itemText(i) == partNames.at(i);
    if (!same) {
        parts_->clear();
        parts_->addItems(partNames);
    }
    parts_->setCurrentIndex(currentPart >= 0 && currentPart < partNames.size() ? currentPart : -1);
    down_->setEnabled(currentPart < partNames.size() - 1);
    up_->setEnabled(currentPart >= 1);
    play_->setIcon(melokuIcon(playing ? MelokuIcon::stop : MelokuIcon::play));
    place();
}

void MelokuViewTitleBar::resizeEvent(QResizeEvent*) {
    place();
}

int MelokuViewTitleBar::titleMinWidth() const {
    // The first characters of a title and the ellipsis, measured in
    // full-width characters so that the least the bar needs does not depend
    // on the title.
    const QFontMetrics metrics(title_->font());
    return metrics.horizontalAdvance(QString(kTitleMinChars, QChar(0x3000))) +
           metrics.horizontalAdvance(QChar(0x2026));
}

int MelokuViewTitleBar::fixedRowWidth() const {
    return kTitleGap + kArrowGap + down_->width() + up_->width() + play_->width();
}

QSize MelokuViewTitleBar::minimumSizeHint() const {
    const int sides =
        kMenuMargin + menu_->width() + kSideGap + kSideGap + actions_->sizeHint().width();
    return QSize(sides + titleMinWidth() + kPartListMinWidth + fixedRowWidth(), kBarHeight);
}

void MelokuViewTitleBar::place() {
    const int h = height();
    menu_->move(kMenuMargin, (h - menu_->height()) / 2);
    actions_->adjustSize();
    actions_->move(width() - actions_->width(), (h - actions_->height()) / 2);
    const int left = menu_->geometry().right() + 1 + kSideGap;
    const int right = actions_->x() - kSideGap;
    // Where the room runs short the title gives way first, down to its first
    // characters and "…"; only then the part list narrows, down to a width
    // that still shows a part's name. The window is never narrower than that,
    // so no control is ever cut or covered.
    const int room = right - left - fixedRowWidth();
    const int fullTitle = title_->fontMetrics().horizontalAdvance(fullTitle_);
    const int titleLeast = qMin(fullTitle, titleMinWidth());
    int partsWidth = kPartListWidth;
    int titleWidth = room - partsWidth;
    if (titleWidth < titleLeast) {
        titleWidth = titleLeast;
        partsWidth = qMax(kPartListMinWidth, room - titleWidth);
    }
    parts_->setFixedWidth(partsWidth);
    title_->setText(fullTitle <= titleWidth ? fullTitle_
                                            : title_->fontMetrics().elidedText(
                                                  fullTitle_, Qt::ElideRight, qMax(0, titleWidth)));
    row_->adjustSize();
    // Centred in the whole bar, pushed aside only where it would run into the
    // menu button or the command buttons.
    int x = (width() - row_->width()) / 2;
    if (x + row_->width() > right) x = right - row_->width();
    if (x < left) x = left;
    row_->move(x, (h - row_->height()) / 2);
}
