/*
 * Lets the user edit time signatures and tempo changes through a shared pattern. buildBody() picks
 * a record, either a fresh one or the marker in force, and copies it into plain fields; the
 * controls change only those fields, and accepted() writes them back. An existing marker is shared
 * with the document, so that write is the whole edit, while a new one still needs its place and is
 * handed to the repository. The tempo dialog also replaces its lower section whenever the kind
 * changes, with the fields carrying the values across.
 */
#include "view/dialogs/meloku_view_dialog_beat.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "view/dialogs/meloku_view_dialog_markers.h"

namespace {

constexpr int kBodyWidth = 600;
constexpr int kFractionBoxWidth = 100;
constexpr int kSliderWidth = 170;
constexpr int kStepButtonWidth = 32;
constexpr int kKindGap = 25;

// The order is the row order of the denominator box: buildBody() turns a value into a row and the
// handler turns the row back, so 8 is row 3 both ways.
const QList<qint64> kDenominators = {1, 2, 4, 8, 16, 32};

// Every number shown or stored is the slider's value cut to a whole number.
qint64 whole(double v) {
    // Cuts instead of rounding: 120.99 gives 120. The texts and accepted() both go through here,
    // so the stored number is the one that was on screen.
    return qint64(std::trunc(v));
}

QString perMinute(double v) {
    return QString::number(whole(v)) + QStringLiteral("拍／分");
}

// A block of the common control width holding its own column of widgets.
QWidget* block(QWidget* parent, QVBoxLayout** layout) {
    auto* w = new QWidget(parent);
    w->setFixedWidth(MelokuDialogFrame::kControlWidth);
    *layout = new QVBoxLayout(w);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    (*layout)->setSpacing(4);
    return w;
}

}  // namespace

// ------------------------------------------------------------------ slider

MelokuRealSlider::MelokuRealSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    setFixedWidth(kSliderWidth);
    // QSlider stays quiet when its integer position does not change, so setting the same value
    // again causes no further signal.
    connect(this, &QSlider::valueChanged, this, [this] { emit realValueChanged(realValue()); });
}

// Positions are hundredths: 30 to 240 becomes 3000 to 24000. A single step is one whole unit and a
// page step ten.
void MelokuRealSlider::setRealRange(double minimum, double maximum) {
    setRange(int(std::lround(minimum * kSteps)), int(std::lround(maximum * kSteps)));
    setSingleStep(kSteps);
    setPageStep(10 * kSteps);
}

void MelokuRealSlider::setRealValue(double v) {
    // Rounding matters because a product can fall just short: 0.29 * 100 is slightly below 29 in
    // floating point, and a plain cast would give 28. QSlider then holds the result within its
    // range.
    setValue(int(std::lround(v * kSteps)));
}

// ------------------------------------------------------------------ time signature

BeatDialog::BeatDialog(DialogEditType editType_, MelokuRepository& repository, QWidget* parent)
    : MelokuDialogFrame(kBodyWidth, parent), editType(editType_), repository_(repository) {
    setObjectName(QStringLiteral("BeatDialog"));
    setWindowTitle(titleFor(QStringLiteral("拍子"), editType));
}

void BeatDialog::buildBody() {
    const MelokuData& d = repository_.getData();
    record_ = std::make_shared<MelokuBeat>(MelokuBeat{.bar = 0, .signature = {4, 4}});
    // Here the fresh 4/4 record gives way to the document's own one. Nothing in it changes until
    // accepted() runs, so cancelling leaves it as it was.
    if (editType == DialogEditType::edit && d.selectedPos)
        if (MelokuBeatPtr found = melokuBeatInForce(repository_, *d.selectedPos)) record_ = found;
    // value() gives 0 for a missing entry, so a signature that is too short ends up as an empty
    // box rather than an access past the list.
    numerator = record_->signature.value(0);
    denominator = record_->signature.value(1);

    QStringList numerators;
    for (int n = 1; n <= 32; ++n) numerators << QString::number(n);
    QStringList denominators;
    for (qint64 n : kDenominators) denominators << QString::number(n);

    auto* fraction = new QWidget(body());
    auto* column = new QVBoxLayout(fraction);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(15);
    numeratorBox_ = dropDown(numerators, fraction, kFractionBoxWidth);
    numeratorBox_->setObjectName(QStringLiteral("numeratorList"));
    // Numerator 4 is row 3. A number outside 1 to 32 shows no row, and the field keeps it until
    // the user picks another.
    numeratorBox_->setCurrentIndex(numerator >= 1 && numerator <= 32 ? int(numerator - 1) : -1);
    auto* line = new QFrame(fraction);
    line->setFixedSize(kFractionBoxWidth, 1);
    line->setAutoFillBackground(true);
    QPalette black = line->palette();
    black.setColor(QPalette::Window, Qt::black);
    line->setPalette(black);
    denominatorBox_ = dropDown(denominators, fraction, kFractionBoxWidth);
    denominatorBox_->setObjectName(QStringLiteral("denominatorList"));
    denominatorBox_->setCurrentIndex(int(kDenominators.indexOf(denominator)));
    column->addWidget(numeratorBox_);
    column->addWidget(line);
    column->addWidget(denominatorBox_);

    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(row(rowLabel(QStringLiteral("拍子"), body()), fraction));
    layout->addStretch(1);

    // Connected after the first rows are set, so filling the boxes does not write to the fields.
    // Row -1 means no selection and is ignored.
    connect(numeratorBox_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0) numerator = i + 1;
    });
    connect(denominatorBox_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0) denominator = kDenominators.value(i);
    });
}

void BeatDialog::accepted() {
    if (!record_) return;
    // In the edit mode this is the document's own record: its bar stays.
    record_->signature = {numerator, denominator};
    if (editType != DialogEditType::insert) return;
    const MelokuData& d = repository_.getData();
    if (!d.selectedPos) return;
    // The marked column is turned into a bar here, since a time signature is kept by bar and not
    // by column.
    record_->bar = melokuBarAt(repository_, *d.selectedPos);
    repository_.beatAdd(record_);
}

// ------------------------------------------------------------------ tempo

TempoDialog::TempoDialog(DialogEditType editType_, MelokuRepository& repository, QWidget* parent)
    : MelokuDialogFrame(kBodyWidth, parent), editType(editType_), repository_(repository) {
    setObjectName(QStringLiteral("TempoDialog"));
    setWindowTitle(titleFor(QStringLiteral("テンポ"), editType));
}

// Reads the current numerator and denominator, so buildBody() has to set both before it clamps the
// change point.
qint64 TempoDialog::barLength() const {
    return melokuBarTicks({numerator, denominator});
}

void TempoDialog::buildBody() {
    const MelokuData& d = repository_.getData();
    record_ = std::make_shared<MelokuTempo>(MelokuTempo{.position = 0,
                                                        .kind = MelokuTempo::kindNormal,
                                                        .bpm = 120,
                                                        .bpm2 = 120,
                                                        .changePoint = 8,
                                                        .signature = {4, 4}});
    QList<qint64> signature = {4, 4};
    // The signature in force at the marked column comes first; a folk marker's own signature may
    // replace it further down.
    if (d.selectedPos)
        if (MelokuBeatPtr beat = melokuBeatInForce(repository_, *d.selectedPos))
            signature = beat->signature;
    kind = MelokuTempo::kindNormal;
    tempo = tempo2 = 120;
    changePoint = 8;
    if (editType == DialogEditType::edit) {
        if (d.selectedPos)
            if (MelokuTempoPtr found = melokuTempoInForce(repository_, *d.selectedPos))
                record_ = found;
        kind = record_->kind;
        tempo = double(record_->bpm);
        // For another kind, tempo2 and changePoint keep 120 and 8, which are the starting values
        // if the user switches to the folk kind.
        if (kind == MelokuTempo::kindFolk) {
            tempo2 = double(record_->bpm2);
            changePoint = double(record_->changePoint);
            // A folk-song bar without length (a damaged file) would leave the
            // change point nowhere to go: the signature in force stands in.
            if (melokuBarTicks(record_->signature) > 0) signature = record_->signature;
        }
    }
    numerator = signature.value(0);
    denominator = signature.value(1);
    // What lies outside a slider shows at its end; the document keeps its
    // value unless "OK" stores the shown one.
    tempo = std::clamp(tempo, kTempoMin, kTempoMax);
    tempo2 = std::clamp(tempo2, kTempoMin, kTempoMax);
    // Positions count from 0, so a bar of 16 ticks allows 0 to 15. The max() keeps the upper bound
    // from falling below the lower one, which std::clamp does not permit.
    changePoint = std::clamp(changePoint, 0.0, double(std::max<qint64>(0, barLength() - 1)));

    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    kindBox_ = dropDown({QStringLiteral("通常"), QStringLiteral("民謡")}, body());
    kindBox_->setObjectName(QStringLiteral("kindList"));
    // An unknown kind leaves the box empty but stays in the field, and rebuildSection() gives it
    // the single-tempo controls.
    kindBox_->setCurrentIndex(kind == MelokuTempo::kindFolk ? 1 : kind == 0 ? 0 : -1);
    layout->addLayout(row(rowLabel(QStringLiteral("テンポの種類"), body()), kindBox_));
    layout->addSpacing(kKindGap);
    section_ = new QWidget(body());
    layout->addWidget(section_);
    layout->addStretch(1);
    connect(kindBox_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i < 0) return;
        kind = i == 1 ? MelokuTempo::kindFolk : MelokuTempo::kindNormal;
        rebuildSection();
    });
    rebuildSection();
}

// The handlers keep the value pointer, so it has to outlive the slider; the callers pass fields of
// the dialog. The name is also the base of the button names by which minusOf() and plusOf() find
// them.
MelokuRealSlider* TempoDialog::stepRow(QVBoxLayout* layout, double* value, double minimum,
                                       double maximum, const char* name) {
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    QWidget* owner = layout->parentWidget();
    auto* minus = new QPushButton(QStringLiteral("−"), owner);
    auto* slider = new MelokuRealSlider(owner);
    auto* plus = new QPushButton(QStringLiteral("+"), owner);
    const QString base = QLatin1String(name);
    slider->setObjectName(base);
    minus->setObjectName(base + QStringLiteral("Minus"));
    plus->setObjectName(base + QStringLiteral("Plus"));
    for (QPushButton* b : {minus, plus}) {
        b->setFixedWidth(kStepButtonWidth);
        // In a dialog an auto-default button with the focus takes Enter, which would then step the
        // value instead of confirming.
        b->setAutoDefault(false);
    }
    // The range has to come first, or the slider would cut the value to its initial range of 0 to
    // 99. Both are set before the connection, so building the row does not write a rounded value
    // back to the field.
    slider->setRealRange(minimum, maximum);
    slider->setRealValue(*value);
    line->addWidget(minus);
    line->addWidget(slider);
    line->addWidget(plus);
    line->addStretch(1);
    layout->addLayout(line);
    // Dragging and both buttons meet here: a button only moves the slider, and the resulting
    // signal updates the field and the texts.
    connect(slider, &MelokuRealSlider::realValueChanged, this, [this, value](double v) {
        *value = v;
        showTexts();
    });
    // A step stops at the slider's end instead of passing it.
    connect(minus, &QPushButton::clicked, this, [slider, value, minimum] {
        // From 30.4 with a minimum of 30, the step goes to 30 and not to 29.4.
        if (*value > minimum) slider->setRealValue(std::max(minimum, *value - 1));
    });
    connect(plus, &QPushButton::clicked, this, [slider, value, maximum] {
        if (*value < maximum) slider->setRealValue(std::min(maximum, *value + 1));
    });
    return slider;
}

// The search by name is unambiguous because rebuildSection() deletes the old section before it
// creates buttons of the same names.
QPushButton* TempoDialog::minusOf(MelokuRealSlider* slider) const {
    if (!slider) return nullptr;
    return body()->findChild<QPushButton*>(slider->objectName() + QStringLiteral("Minus"));
}

QPushButton* TempoDialog::plusOf(MelokuRealSlider* slider) const {
    if (!slider) return nullptr;
    return body()->findChild<QPushButton*>(slider->objectName() + QStringLiteral("Plus"));
}

// Replaces the controls to suit the current kind. Deleting the section deletes its labels and
// sliders, and the QPointer members become null by themselves, so those of a hidden kind read as
// null. The values live in the dialog's fields and survive, so switching to the normal kind and
// back keeps the second tempo. The kind box lies outside the section, which lets its own signal
// handler call this.
void TempoDialog::rebuildSection() {
    auto* layout = qobject_cast<QVBoxLayout*>(body()->layout());
    // The place is read before the deletion, since a deleted widget also leaves its layout.
    const int at = layout->indexOf(section_);
    delete section_;
    section_ = new QWidget(body());
    layout->insertWidget(at, section_);
    auto* rows = new QVBoxLayout(section_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(20);

    QVBoxLayout* tempoColumn = nullptr;
    QWidget* tempoBlock = block(section_, &tempoColumn);
    tempoText_ = new QLabel(tempoBlock);
    tempoText_->setObjectName(QStringLiteral("tempoText"));
    tempoColumn->addWidget(tempoText_);
    if (kind != MelokuTempo::kindFolk) {
        tempo2Text_.clear();
        changePointText_.clear();
        tempoSlider_ = stepRow(tempoColumn, &tempo, kTempoMin, kTempoMax, "tempoSlider");
        rows->addLayout(row(rowLabel(QStringLiteral("テンポ"), section_), tempoBlock));
    } else {
        tempo2Text_ = new QLabel(tempoBlock);
        tempo2Text_->setObjectName(QStringLiteral("tempo2Text"));
        tempoColumn->addWidget(tempo2Text_);
        tempoSlider_ = stepRow(tempoColumn, &tempo, kTempoMin, kTempoMax, "tempoSlider");
        tempo2Slider_ = stepRow(tempoColumn, &tempo2, kTempoMin, kTempoMax, "tempo2Slider");
        rows->addLayout(row(rowLabel(QStringLiteral("二つのテンポ"), section_), tempoBlock));

        QVBoxLayout* pointColumn = nullptr;
        QWidget* pointBlock = block(section_, &pointColumn);
        changePointText_ = new QLabel(pointBlock);
        changePointText_->setObjectName(QStringLiteral("changePointText"));
        pointColumn->addWidget(changePointText_);
        // A signature without bar length leaves only the change point 0.
        const double last = double(std::max<qint64>(0, barLength() - 1));
        changePoint = std::clamp(changePoint, 0.0, last);
        changePointSlider_ = stepRow(pointColumn, &changePoint, 0, last, "changePointSlider");
        rows->addLayout(
            row(rowLabel(QStringLiteral("小節内でテンポを変える位置"), section_), pointBlock));
    }
    // The new labels are still empty, and setting the sliders' first values did not reach
    // showTexts().
    showTexts();
}

// Also runs on each slider change; the null checks cover labels that the present section does not
// have.
void TempoDialog::showTexts() {
    if (kind != MelokuTempo::kindFolk) {
        if (tempoText_) tempoText_->setText(perMinute(tempo));
        return;
    }
    if (tempoText_) tempoText_->setText(QStringLiteral("前半 ") + perMinute(tempo));
    if (tempo2Text_) tempo2Text_->setText(QStringLiteral("後半 ") + perMinute(tempo2));
    if (changePointText_)
        changePointText_->setText(QString::number(whole(changePoint)) + QStringLiteral(" / ") +
                                  QString::number(barLength()));
}

void TempoDialog::accepted() {
    if (!record_) return;
    record_->kind = kind;
    record_->bpm = whole(tempo);
    // The folk fields are reset first, so a marker changed from folk to normal keeps no old second
    // tempo, change point or signature.
    record_->bpm2 = 120;
    record_->changePoint = 0;
    record_->signature = {};
    if (kind == MelokuTempo::kindFolk) {
        record_->bpm2 = whole(tempo2);
        record_->changePoint = whole(changePoint);
        record_->signature = {numerator, denominator};
    }
    if (editType != DialogEditType::insert) return;
    const MelokuData& d = repository_.getData();
    if (!d.selectedPos) return;
    // Only a new marker takes the marked column; an edited one stays at its own position, which
    // may lie before that column.
    record_->position = *d.selectedPos;
    repository_.tempoAdd(record_);
}
