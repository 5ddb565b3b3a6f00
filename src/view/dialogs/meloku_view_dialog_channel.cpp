/*
 * Builds the controls of five part dialogs and turns the chosen list rows into instrument kinds,
 * sub-kinds and styles. Each constructor fills its lists, selects the starting rows and only then
 * connects the signals, so filling a control does not write to the public fields. Four of the
 * dialogs leave the document alone and hand their fields to the opener. ChannelInfoDialog instead
 * reads the current part from the repository when it is built and writes name and style back in
 * onOk(). Entry order carries meaning, because rows become kinds by arithmetic and not by their
 * text.
 */
#include "view/dialogs/meloku_view_dialog_channel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>

#include "model/def/def_instrument.h"
#include "model/def/def_pitch.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_edit_scope.h"
#include "model/repository/meloku_repository.h"

namespace {

using Def::InstKind;
using Def::isKind;
constexpr qint64 kLastTargetBeforeTheGap = 6;  // 沖縄三線; taiko and narimono follow
// Row of the entry "1" in stepEntries(), the first row after the five negative ones; semitonesOf()
// changes its offset here.
constexpr qint64 kStepOfOne = 5;
// Mask of bit 2 in a narimono part's style, the bit that optionBit2 and the tick box show.
constexpr qint64 kFluteBit = 4;
constexpr int kCheckCellWidth = 90;

// fromUtf16() gets no length and reads up to the terminating zero, so the entries must be
// zero-terminated literals. The tables below call this from the initializer of a function-local
// static: each list is built once, and the returned reference stays valid.
QStringList fromLiterals(std::initializer_list<const char16_t*> texts) {
    QStringList out;
    for (const char16_t* t : texts) out.append(QString::fromUtf16(t));
    return out;
}

}  // namespace

// ---------------------------------------------------------------- add

const QStringList& ChannelAddDialog::instEntries() {
    // The row is used unchanged as the instrument kind, so an entry inserted in the middle would
    // renumber all that follow. DocChangeDialog::kindOfTarget() also relies on 和太鼓 and 鳴物 staying
    // at rows 7 and 8.
    static const QStringList entries =
        fromLiterals({u"尺八", u"篠笛", u"三味線", u"箏", u"十七絃箏", u"大正琴", u"沖縄三線",
                      u"和太鼓", u"鳴物", u"琵琶", u"篳篥", u"龍笛", u"笙", u"西洋五線譜"});
    return entries;
}

QString ChannelAddDialog::defaultName(qint64 index) {
    // A row outside the list gives an empty name instead of an out-of-range access.
    if (index < 0 || index >= instEntries().size()) return QString();
    return instEntries().at(index) + QStringLiteral("譜");
}

ChannelAddDialog::ChannelAddDialog(const QString& name, qint64 inst, QWidget* parent)
    : ChannelDialogFrame(QStringLiteral("パート追加"), parent), name(name), inst(inst) {
    setObjectName(QStringLiteral("ChannelAddDialog"));
    instList_ = makeList(instEntries());
    instList_->setCurrentIndex(int(inst));
    addRow(QStringLiteral("追加する楽器を選択"), instList_);
    nameField_ = makeNameField();
    nameField_->setText(defaultName(inst));
    addRow(QStringLiteral("追加するパートの名前"),
           labelled(QStringLiteral("パート名"), nameField_));
    // `activated` also reports a choice of the entry already chosen.
    connect(instList_, &QComboBox::activated, this, &ChannelAddDialog::onInstChosen);
}

void ChannelAddDialog::onInstChosen(int index) {
    // The old row is saved before it is overwritten, because the test below needs the name that
    // was offered for it. Going from row 0 to row 1 turns an untouched "尺八譜" into "篠笛譜", while a
    // name the user wrote stays. Choosing the same row again after clearing the field brings its
    // offered name back.
    const qint64 before = inst;
    inst = index;
    // The offered name follows the instrument until the user writes one.
    const QString text = nameField_->text();
    if (text.isEmpty() || text == defaultName(before)) nameField_->setText(defaultName(index));
}

void ChannelAddDialog::onOk() {
    // The instrument is already in inst, and its row is its kind, so only the name is left to
    // fetch. After a cancel, name still holds what the opener passed in.
    name = singleLineName(nameField_->text());
}

// ---------------------------------------------------------------- lyrics pitch

const QStringList& ChannelAddOnteiDialog::notationEntries() {
    // The order is tied to onOk(), which gets the sub-kind by adding 2 to the row.
    static const QStringList entries = fromLiterals({u"三味線(家庭式譜)", u"箏", u"十七絃箏"});
    return entries;
}

const QStringList& ChannelAddOnteiDialog::playEntries() {
    static const QStringList entries = fromLiterals({u"尺八", u"篠笛", u"三味線", u"箏"});
    return entries;
}

ChannelAddOnteiDialog::ChannelAddOnteiDialog(qint64 subInst, qint64 playInst, QWidget* parent)
    : ChannelDialogFrame(QStringLiteral("パート追加"), parent),
      subInst(subInst),
      playInst(playInst) {
    setObjectName(QStringLiteral("ChannelAddOnteiDialog"));
    notationList_ = makeList(notationEntries());
    notationList_->setCurrentIndex(int(subInst));
    addRow(QStringLiteral("楽器の種類"), notationList_);
    playList_ = makeList(playEntries());
    playList_->setCurrentIndex(int(playInst));
    addRow(QStringLiteral("再生に用いる楽器の種類"), playList_);
    // The constructor's parameters have the same names as the fields, so the lambdas must write
    // this->; the bare name would mean the parameter, which is not captured.
    connect(notationList_, &QComboBox::currentIndexChanged, this,
            [this](int index) { this->subInst = index; });
    connect(playList_, &QComboBox::currentIndexChanged, this,
            [this](int index) { this->playInst = index; });
}

void ChannelAddOnteiDialog::onOk() {
    // Rows 0, 1 and 2 become sub-kinds 2, 3 and 4, so from here on subInst is no longer a row of
    // the list. playInst is not shifted and stays the row of playEntries().
    subInst += 2;
}

// ---------------------------------------------------------------- convert

const QStringList& DocChangeDialog::targetEntries() {
    static const QStringList entries =
        fromLiterals({u"尺八", u"篠笛", u"三味線", u"箏", u"十七絃箏", u"大正琴", u"沖縄三線",
                      u"琵琶", u"篳篥", u"龍笛", u"笙", u"西洋五線譜"});
    return entries;
}

qint64 DocChangeDialog::kindOfTarget(qint64 index) {
    // Rows 0 to 6 are their own kind. Row 7, 琵琶, becomes 9 and row 11, 西洋五線譜, becomes 13, the same
    // places they have in ChannelAddDialog::instEntries().
    return index > kLastTargetBeforeTheGap ? index + 2 : index;
}

DocChangeDialog::DocChangeDialog(const QStringList& chNameList, QWidget* parent)
    : ChannelDialogFrame(QStringLiteral("西洋音階・和楽器譜変換"), parent), chNameList(chNameList) {
    setObjectName(QStringLiteral("DocChangeDialog"));
    partList_ = makeList(chNameList);
    partList_->setCurrentIndex(int(ch));
    addRow(QStringLiteral("変換元のパートを選択"), partList_);
    targetList_ = makeList(targetEntries());
    targetList_->setCurrentIndex(int(inst));
    addRow(QStringLiteral("変換先の楽器を選択"), targetList_);
    nameField_ = makeNameField();
    addRow(QStringLiteral("変換後に追加するパートの名前"),
           labelled(QStringLiteral("パート名"), nameField_));
    // Both lists write their row to the fields at once; only the name waits for "OK".
    connect(partList_, &QComboBox::currentIndexChanged, this, [this](int index) { ch = index; });
    connect(targetList_, &QComboBox::currentIndexChanged, this,
            [this](int index) { inst = index; });
}

void DocChangeDialog::onOk() {
    name = singleLineName(nameField_->text());
    // The field changes its meaning from row to kind here, so it must not be used as an index into
    // targetEntries() afterwards, and the conversion must run only once per choice.
    inst = kindOfTarget(inst);
}

// ---------------------------------------------------------------- transpose

const QStringList& KeyChangeDialog::stepEntries() {
    static const QStringList entries =
        fromLiterals({u"-5", u"-4", u"-3", u"-2", u"-1", u"1", u"2", u"3", u"4", u"5"});
    return entries;
}

qint64 KeyChangeDialog::semitonesOf(qint64 step) {
    // The offset changes because the entries skip 0: row 4 gives 4 - 5 = -1 and row 5 gives 5 - 4
    // = 1. This dialog has no onOk() of its own, so step is still a row after "OK" and has to pass
    // through here.
    return step < kStepOfOne ? step - 5 : step - 4;
}

KeyChangeDialog::KeyChangeDialog(const QStringList& chNameList, QWidget* parent)
    : ChannelDialogFrame(QStringLiteral("移調"), parent), chNameList(chNameList) {
    setObjectName(QStringLiteral("KeyChangeDialog"));
    partList_ = makeList(chNameList);
    partList_->setCurrentIndex(int(ch));
    addRow(QStringLiteral("移調するパートを選択"), partList_);
    stepList_ = makeList(stepEntries());
    stepList_->setCurrentIndex(int(step));
    addRow(QStringLiteral("移調する音階数を設定"), stepList_);
    connect(partList_, &QComboBox::currentIndexChanged, this, [this](int index) { ch = index; });
    connect(stepList_, &QComboBox::currentIndexChanged, this, [this](int index) { step = index; });
}

// ---------------------------------------------------------------- properties

const QStringList& ChannelInfoDialog::schoolEntries() {
    static const QStringList entries = fromLiterals({u"琴古流", u"都山流"});
    return entries;
}

const QStringList& ChannelInfoDialog::notationEntries() {
    static const QStringList entries =
        fromLiterals({u"文化譜", u"家庭式譜", u"研精会譜", u"青柳譜"});
    return entries;
}

ChannelInfoDialog::ChannelInfoDialog(MelokuRepository& repository, QWidget* parent)
    : ChannelDialogFrame(QStringLiteral("パート設定"), parent), repository_(repository) {
    setObjectName(QStringLiteral("ChannelInfoDialog"));
    const MelokuData& data = repository_.getData();
    // Without a valid current part index_ stays -1, the fields keep their defaults, and onOk()
    // writes nothing.
    if (data.ch >= 0 && data.ch < data.chList.size() && data.chList.at(data.ch)) {
        index_ = data.ch;
        const MelokuChData& part = *data.chList.at(index_);
        // value() gives an empty name when the name list is shorter than the part list.
        name = data.chNameList.value(index_);
        inst = part.inst;
        // The rows follow the notation the part is written in.
        notation_ = Def::notationKind(part.inst, part.subInst);
        if (isKind(notation_, InstKind::Shakuhachi) || isKind(notation_, InstKind::Shamisen))
            style = part.style;
        if (isKind(notation_, InstKind::Narimono)) {
            // The option fields start at 1, so only the cleared bits need work. A style of 5
            // (binary 101) leaves optionBit0 and optionBit2 at 1 and sets optionBit1 to 0.
            if ((part.style & 1) == 0) optionBit0 = 0;
            if ((part.style & 2) == 0) optionBit1 = 0;
            if ((part.style & kFluteBit) == 0) optionBit2 = 0;
        }
    }

    nameField_ = makeNameField();
    nameField_->setText(name);
    addRow(QStringLiteral("パートの名前"), nameField_);
    // Connected after setText(), so name keeps the stored text exactly until the user edits the
    // field, even if the field's length limit cut what it shows.
    connect(nameField_, &QLineEdit::textChanged, this,
            [this](const QString& text) { name = text; });

    if (isKind(notation_, InstKind::Shakuhachi) || isKind(notation_, InstKind::Shamisen)) {
        const bool school = isKind(notation_, InstKind::Shakuhachi);
        const QStringList& entries = school ? schoolEntries() : notationEntries();
        styleList_ = makeList(entries);
        // A style no entry stands for (only a document from elsewhere holds
        // one) shows no entry and is kept unless the user chooses one.
        styleList_->setCurrentIndex(style >= 0 && style < entries.size() ? int(style) : -1);
        addRow(school ? QStringLiteral("流派を選択") : QStringLiteral("譜面の種類を選択"),
               styleList_);
        connect(styleList_, &QComboBox::currentIndexChanged, this, [this](int index) {
            if (index >= 0) style = index;
        });
    } else if (isKind(notation_, InstKind::Narimono)) {
        auto* cell = new QWidget(this);
        cell->setFixedWidth(kCheckCellWidth);
        auto* layout = new QHBoxLayout(cell);
        layout->setContentsMargins(0, 0, 0, 0);
        // The stretch pushes the box to the right edge of the fixed-width cell.
        layout->addStretch(1);
        fluteBox_ = new QCheckBox(cell);
        fluteBox_->setChecked(optionBit2 == 1);
        layout->addWidget(fluteBox_);
        addRow(QStringLiteral("笛譜を画像出力するか設定"), cell);
        connect(fluteBox_, &QCheckBox::toggled, this,
                [this](bool ticked) { optionBit2 = ticked ? 1 : 0; });
    }
}

void ChannelInfoDialog::onOk() {
    MelokuData& data = repository_.getData();
    // The document may have changed under a dialog left open; write only to
    // the part that was edited, if it is still there.
    if (index_ < 0 || index_ >= data.chList.size() || !data.chList.at(index_)) return;
    MelokuChData& part = *data.chList[index_];
    // An unedited name comes straight from the document, so it is brought to one line here too; if
    // that alters it, this counts as a change.
    const QString newName = singleLineName(name);
    // Starts from the stored value, so a notation without a style option keeps its style.
    qint64 newStyle = part.style;
    if (isKind(notation_, InstKind::Shakuhachi) || isKind(notation_, InstKind::Shamisen))
        newStyle = style;
    if (isKind(notation_, InstKind::Narimono)) {
        // Bits above the three the dialog knows are kept as the file had them.
        newStyle = (part.style & ~qint64(7)) | optionBit0 | (optionBit1 << 1) | (optionBit2 << 2);
    }
    // A row missing from the name list compares as an empty name, so leaving it empty is no change
    // and adds no row.
    const bool changed = newName != data.chNameList.value(index_) || newStyle != part.style;
    if (!changed) return;
    // A rename is an edit like any other: it marks the document unsaved and
    // one undo takes it back, never silently with the next edit.
    const MelokuEditScope scope(repository_, MelokuEditScope::Snapshots::after);
    while (data.chNameList.size() <= index_) data.chNameList.append(QString());
    // The loop above has padded the list up to this row: with 2 names and index_ 4 it appends
    // three empty ones.
    data.chNameList[index_] = newName;
    part.style = newStyle;
}
