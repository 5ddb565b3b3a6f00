/*
 * Shows an instrument's name above its picture, with the fingering chart laid over it. The panel
 * reads the current channel once, in its constructor, and takes name and picture from one table
 * indexed by instrument kind, so a change of channel or instrument needs a new panel. The chart
 * keeps a reference to the repository and reads it again whenever it paints, so the repository has
 * to outlive the panel. The main page gets panels through the hook that
 * registerMelokuViewInstWidget() sets, which must happen before the page uses that hook.
 */
#include "view/panels/meloku_view_inst_widget.h"

#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <array>

#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "view/main/meloku_view_main_hooks.h"
#include "view/main/my_home_page.h"
#include "view/panels/meloku_asset_images.h"
#include "view/panels/meloku_fingering_chart.h"

namespace {

// A row is found by its position alone, so reordering rows would give stored kinds another name
// and picture.
struct Instrument {
    const char* name;
    const char* picture;  // under assets/images/; null: none
};

// By instrument kind 0..15.
constexpr std::array<Instrument, 16> kInstruments = {{
    {"尺八", "instShakuhachi.png"},
    {"篠笛", "instShinobue.png"},
    {"三味線", "instShamisen.png"},
    {"箏", "instKoto.png"},
    {"十七絃箏", "instKoto17.png"},
    {"大正琴", "instTaishou.png"},
    {"沖縄三線", "instSanshin.png"},
    {"和太鼓", "instTaiko.png"},
    {"鳴物", "instNarimono.png"},
    {"琵琶", "instBiwa.png"},
    {"篳篥", "instHichiriki.png"},
    {"龍笛", "instRyuteki.png"},
    {"笙", "instShou.png"},
    {"西洋五線譜", nullptr},
    {"歌詞", nullptr},
    {"歌詞の音程", nullptr},
}};

// The shakuhachi's schools and the shamisen's notation styles, by style.
constexpr std::array<const char*, 2> kSchools = {"琴古流", "都山流"};
constexpr std::array<const char*, 4> kNotations = {"文化譜", "家庭式譜", "研精会譜", "青柳譜"};

// N comes from the table, so the bound follows its length. The range is checked on the signed
// value, because a negative style cast to size_t would become a huge index. Style 2 gives 研精会譜
// among the notations but an empty text among the two schools.
template <std::size_t N>
QString styleName(const std::array<const char*, N>& names, qint64 style) {
    return style >= 0 && style < qint64(N) ? QString::fromUtf8(names[std::size_t(style)])
                                           : QString();
}

}  // namespace

MelokuViewFingering::MelokuViewFingering(MelokuRepository& repository, QWidget* parent)
    : QWidget(parent), repository_(repository) {
    setObjectName(QStringLiteral("fingeringChart"));
    setFixedSize(MelokuPainterFingering::kWidth, MelokuPainterFingering::kHeight);
    // The chart covers part of the picture, and this lets mouse events through to what lies
    // beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Records the whole chart at every paint event and keeps nothing in between, so each repaint
// follows the repository's current state. The event's rectangle is passed only to the replay.
void MelokuViewFingering::paintEvent(QPaintEvent* event) {
    kit::Canvas canvas(size());
    MelokuPainterFingering(repository_).paint(canvas, size());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    canvas.recording().replay(painter, QRectF(event->rect()));
}

QString MelokuViewInstWidget::instName(qint64 kind, qint64 style) {
    // Also takes the -1 the constructor passes when there is no valid channel, which gives an
    // empty name.
    if (kind < 0 || kind >= qint64(kInstruments.size())) return {};
    const QString name = QString::fromUtf8(kInstruments[std::size_t(kind)].name);
    // Plain one-byte parentheses, empty when the style has no name.
    if (kind == 0) return name + u'(' + styleName(kSchools, style) + u')';
    // Kind 2 with style 2 gives 三味線(研精会譜).
    if (kind == 2) return name + u'(' + styleName(kNotations, style) + u')';
    return name;
}

// Returns the same empty text for an unknown kind and for one without a picture, so the
// constructor needs a single test.
QString MelokuViewInstWidget::pictureAsset(qint64 kind) {
    if (kind < 0 || kind >= qint64(kInstruments.size())) return {};
    const char* file = kInstruments[std::size_t(kind)].picture;
    return file ? QString::fromLatin1(file) : QString();
}

MelokuViewInstWidget::MelokuViewInstWidget(MelokuRepository& repository, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("melokuViewInstWidget"));
    const MelokuData& data = repository.getData();
    // Kept when the channel is out of range or its entry is null: the name is then empty and the
    // picture missing, but the chart is still created.
    qint64 kind = -1;
    qint64 style = 0;
    if (data.ch >= 0 && data.ch < data.chList.size() && data.chList[data.ch]) {
        kind = data.chList[data.ch]->inst;
        style = data.chList[data.ch]->style;
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addSpacing(kTopGap);
    name_ = new QLabel(instName(kind, style), this);
    name_->setObjectName(QStringLiteral("instName"));
    QFont f = name_->font();
    f.setPixelSize(kNamePixelSize);
    name_->setFont(f);
    QPalette black = name_->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    name_->setPalette(black);
    column->addWidget(name_, 0, Qt::AlignHCenter);
    column->addSpacing(kNameGap);

    // The stack: the picture at the bottom, the chart over it, both from the
    // stack's top-left corner.
    auto* stack = new QWidget(this);
    stack->setObjectName(QStringLiteral("instStack"));
    // Starts at the chart's size and can only grow, so the chart is not cut off by a smaller
    // picture.
    QSize stackSize(MelokuPainterFingering::kWidth, MelokuPainterFingering::kHeight);
    const QString asset = pictureAsset(kind);
    if (!asset.isEmpty()) {
        picture_ = new QLabel(stack);
        picture_->setObjectName(QStringLiteral("instPicture"));
        const QImage image = melokuAssetImage(asset);
        if (!image.isNull()) {
            picture_->setPixmap(QPixmap::fromImage(image));
            picture_->setFixedSize(image.size());
            // Takes the larger value of each side: a 200 x 100 image with the 220 x 60 chart gives
            // 220 x 100.
            stackSize = stackSize.expandedTo(image.size());
        } else {
            // The image could not be loaded. The label stays with no size, so picture() is
            // non-null for every kind that names a file.
            picture_->setFixedSize(0, 0);
        }
        picture_->move(0, 0);
    }
    chart_ = new MelokuViewFingering(repository, stack);
    chart_->move(0, 0);
    chart_->raise();
    stack->setFixedSize(stackSize);
    column->addWidget(stack, 0, Qt::AlignHCenter);
    // Takes up the spare height, so name and stack stay at the top.
    column->addStretch(1);
}

void registerMelokuViewInstWidget() {
    // Only the width of the box is applied; the height is left to the layout. The panel has no
    // parent yet, so the caller has to take it over.
    mainPageHooks().instPanel = [](MyHomePage& page, QSize box) -> QWidget* {
        auto* panel = new MelokuViewInstWidget(page.repository());
        panel->setFixedWidth(box.width());
        return panel;
    };
}
