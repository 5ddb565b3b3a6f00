/*
 * Builds the screen on which the parts of a clean copy are picked and keeps its chips in step with
 * the choice. Chips, selectedList_ and the document's part list share one index, the part number.
 * A click goes through toggle(), which records the new state, to rebuild(), which takes the layout
 * group from the first chosen part and then asks mayToggle() which chips stay usable. next()
 * passes the chosen part numbers and the group on through nextRequested.
 */
#include "view/cleancopy/meloku_view_picture.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/def/def_instrument.h"
#include "model/def/def_sheet.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "model/services/notice_service.h"
#include "view/common/meloku_view_style.h"

namespace {

constexpr int kNoticeSeconds = 5;
constexpr int kColumnGroup = 3;  // vertical columns: shakuhachi, koto, Katei shamisen
constexpr int kRowGroup = 1;     // horizontal rows: shinobue, taiko, Bunka shamisen

const char* const kChipStyle =
    "QPushButton { font-size: 20px; padding: 6px 16px; border: 1px solid #73777F;"
    " border-radius: 8px; background: white; color: #1A1C1E; }"
    "QPushButton:checked { background: #D3E4FF; border-color: #D3E4FF; color: #001C38; }"
    "QPushButton:disabled { color: #A8ABB0; border-color: #D8DADF; }"
    "QPushButton:disabled:checked { background: #E6E8EC; }";

}  // namespace

MelokuViewPicture::MelokuViewPicture(MelokuRepository& repository, QWidget* parent)
    : QWidget(parent), repository_(repository) {
    setObjectName(QStringLiteral("melokuViewPicture"));
    const MelokuData& data = repository_.getData();
    chNameList_ = data.chNameList;
    // Sized once, when the screen opens. Later reads go to the live document, so mayToggle() and
    // rebuild() check each index against its current part list as well.
    selectedList_ = QList<bool>(data.chList.size(), false);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 24, 16, 24);
    column->setSpacing(16);
    column->addStretch(1);
    auto* heading = new QLabel(QStringLiteral("清書するパートを選択"), this);
    heading->setObjectName(QStringLiteral("pictureHeading"));
    QFont headingFont = heading->font();
    headingFont.setPixelSize(24);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    column->addWidget(heading, 0, Qt::AlignHCenter);
    auto* line = new QLabel(QStringLiteral("総譜に対応した組み合わせなら、複数選択できます"), this);
    line->setObjectName(QStringLiteral("pictureHint"));
    QFont lineFont = line->font();
    lineFont.setPixelSize(16);
    line->setFont(lineFont);
    column->addWidget(line, 0, Qt::AlignHCenter);

    chipArea_ = new QWidget(this);
    chipArea_->setObjectName(QStringLiteral("pictureChips"));
    for (int i = 0; i < int(selectedList_.size()); ++i) {
        // value() gives an empty label instead of reading out of range when there are fewer names
        // than parts.
        auto* chip = new QPushButton(chNameList_.value(i), chipArea_);
        chip->setObjectName(QStringLiteral("partChip%1").arg(i));
        chip->setCheckable(true);
        chip->setStyleSheet(QString::fromLatin1(kChipStyle));
        connect(chip, &QPushButton::toggled, this, [this, i](bool on) { toggle(i, on); });
        chips_.append(chip);
    }
    column->addWidget(chipArea_, 0, Qt::AlignHCenter);

    next_ = new QPushButton(QStringLiteral("次へ"), this);
    next_->setObjectName(QStringLiteral("pictureNext"));
    melokuStyleButton(next_, MelokuButtonRole::primary, QSize(120, 50));
    connect(next_, &QPushButton::clicked, this, &MelokuViewPicture::next);
    column->addWidget(next_, 0, Qt::AlignHCenter);
    column->addStretch(2);

    placeChips();
    rebuild();
}

void MelokuViewPicture::placeChips() {
    // Runs of at most 500 px, each centred, 8 px between chips and runs.
    QList<QList<QPushButton*>> runs(1);
    int used = 0;
    for (QPushButton* chip : chips_) {
        const int w = qMin(chip->sizeHint().width(), kRunWidth);
        // The gap counts only between chips. Widths of 200, 180 and 120 give 200, then 388, then
        // 516, which is over 500, so the third chip opens a new run.
        const int needed = runs.last().isEmpty() ? w : used + kChipGap + w;
        if (needed > kRunWidth && !runs.last().isEmpty()) {
            runs.append(QList<QPushButton*>());
            used = w;
        } else {
            used = needed;
        }
        runs.last().append(chip);
    }
    int y = 0;
    for (const QList<QPushButton*>& run : runs) {
        if (run.isEmpty()) continue;
        int width = 0, height = 0;
        for (QPushButton* chip : run) {
            width += qMin(chip->sizeHint().width(), kRunWidth);
            height = qMax(height, chip->sizeHint().height());
        }
        width += kChipGap * (int(run.size()) - 1);
        // A run of 388 px starts at x = 56, which leaves the same space on both sides.
        int x = (kRunWidth - width) / 2;
        for (QPushButton* chip : run) {
            const int w = qMin(chip->sizeHint().width(), kRunWidth);
            chip->setGeometry(x, y, w, height);
            x += w + kChipGap;
        }
        y += height + kChipGap;
    }
    // Each run added a gap below itself, so the last one is taken off again; without chips y is 0
    // and the height is held at 0 instead of -8.
    chipArea_->setFixedSize(kRunWidth, qMax(0, y - kChipGap));
}

bool MelokuViewPicture::mayToggle(int part) const {
    const MelokuData& data = repository_.getData();
    if (part < 0 || part >= int(data.chList.size()) || !data.chList[part]) return false;
    const MelokuChData& ch = *data.chList[part];
    // A part without pages (a Western staff, a lyrics part) cannot be chosen.
    if (!Def::hasCleanCopy(ch)) return false;
    if (!selectedGroup_) return true;
    // Tested before the group rules, so a chosen part can be let go even when its layout takes
    // only one part.
    if (selectedList_.value(part)) return true;
    // Only the two shared page layouts take more than one part.
    if (*selectedGroup_ != kColumnGroup && *selectedGroup_ != kRowGroup) return false;
    return Def::selectedInst(ch) == *selectedGroup_;
}

void MelokuViewPicture::toggle(int part, bool chosen) {
    if (part < 0 || part >= int(selectedList_.size()) || selectedList_[part] == chosen) return;
    selectedList_[part] = chosen;
    rebuild();
}

void MelokuViewPicture::rebuild() {
    const MelokuData& data = repository_.getData();
    // Worked out afresh, so the group survives the loss of its first part: with parts 0 and 2
    // chosen, dropping 0 takes the group from part 2. It must be settled before the chips are
    // updated, as mayToggle() reads it.
    selectedGroup_.reset();
    for (int i = 0; i < int(selectedList_.size()); ++i) {
        if (selectedList_[i] && i < int(data.chList.size()) && data.chList[i]) {
            selectedGroup_ = Def::selectedInst(*data.chList[i]);
            break;
        }
    }
    for (int i = 0; i < int(chips_.size()); ++i) {
        QPushButton* chip = chips_[i];
        // setChecked() emits toggled on a change, which is connected to toggle(); blocked here so
        // that updating the chips does not call back into the choice.
        const QSignalBlocker quiet(chip);
        chip->setChecked(selectedList_.value(i));
        chip->setEnabled(mayToggle(i));
    }
    next_->setEnabled(selectedGroup_.has_value());
}

void MelokuViewPicture::next() {
    if (!selectedGroup_) return;
    QList<int> parts;
    for (int i = 0; i < int(selectedList_.size()); ++i)
        if (selectedList_[i]) parts.append(i);
    // Comes before the signal, because a directly connected receiver does its work inside the
    // emit.
    CommonSnackBar::showSnackBar(QStringLiteral("清書中です。少々お待ちください"), kNoticeSeconds);
    emit nextRequested(parts, *selectedGroup_);
}
