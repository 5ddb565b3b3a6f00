/*
 * Edits one tuning through a copy of its values: the controls write into the fields `tuning`,
 * `key` and `customList`, and "OK" moves those into the record. setInfo turns the instrument into
 * a kind with its defaults, buildBody picks the record and builds the controls, and accepted
 * stores the result. For the kotos, each tuning choice rebuilds a section that holds either a
 * base-pitch list or one list per string. In that grid every pitch is derived from `key` plus an
 * offset, so changes go through chooseStringPitch, which keeps the two consistent and refreshes
 * all lists.
 */
#include "view/dialogs/meloku_view_dialog_tuning.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <optional>

#include "model/def/def.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "view/dialogs/meloku_view_dialog_markers.h"
#include "view/panels/meloku_view_edit_scoreinfo_sections.h"

namespace {

constexpr int kBodyWidth = 600;
constexpr int kStringBoxWidth = 100;
constexpr int kStringsPerRow = 4;

using Def::InstKind;
using Def::isKind;

bool hasKey(qint64 inst) {
    return isKind(inst, InstKind::Shamisen) || isKind(inst, InstKind::Koto) ||
           isKind(inst, InstKind::Koto17) || isKind(inst, InstKind::Sanshin) ||
           isKind(inst, InstKind::Biwa);
}

// The entry of a list of `size` that shows `index`; none (-1) outside it.
int shownEntry(qint64 index, qint64 size) {
    return index >= 0 && index < size ? int(index) : -1;
}

// C++ keeps the sign of the dividend in `%`, so 12 is added before the second remainder: -3 gives
// 9, 14 gives 2.
qint64 pitchClass(qint64 key) {
    return ((key % 12) + 12) % 12;
}

}  // namespace

TuningDialog::TuningDialog(DialogEditType editType_, MelokuRepository* repository, QWidget* parent)
    : MelokuDialogFrame(kBodyWidth, parent), editType(editType_), repository_(repository) {
    setObjectName(QStringLiteral("TuningDialog"));
    setWindowTitle(titleFor(QStringLiteral("調律"), editType));
}

QStringList TuningDialog::pitchNames() {
    QStringList names;
    // Counting starts nine semitones into octave 0, so the octave number rises at the fourth
    // entry: j = 3 gives 12 / 12 = 1, and the last, j = 47, gives 56 / 12 = 4.
    for (int j = 0; j < kPitchNames; ++j)
        names << QStringLiteral("%1 %2").arg(Def::scaleName(j + 9)).arg((j + 9) / 12);
    return names;
}

namespace {

// The tuning list of a kind, index 0 first; empty for kinds without tunings.
QStringList tuningListOf(qint64 kind) {
    QStringList names;
    const auto fill = [&names](int n, auto name) {
        for (int i = 0; i < n; ++i) names << name(i);
    };
    switch (InstKind(kind)) {
        case InstKind::Shakuhachi:
            fill(20, [](qint64 i) { return Def::tuningNameShakuhachi(i); });
            break;
        case InstKind::Shinobue:
            fill(13, [](qint64 i) { return Def::tuningNameShinobue(i); });
            break;
        case InstKind::Shamisen:
            fill(5, [](qint64 i) { return Def::tuningNameShamisen(i, -1); });
            break;
        case InstKind::Koto:
            // The last entry, index 11, is the free tuning: rebuildKotoSection recognises it as
            // count - 1 and completeCustomList asks for defaults by the number 11. A change of
            // this count has to be made there too.
            fill(12, [](qint64 i) { return Def::tuningNameKoto(i, -1, true); });
            break;
        // Index 0 is the preset and index 1 the free tuning, the same arrangement as for the koto.
        case InstKind::Koto17:
            fill(2, [](qint64 i) { return Def::tuningNameKotoSeventeen(i, -1, true); });
            break;
        case InstKind::Taishou:
            fill(4, [](qint64 i) { return Def::tuningNameTaishou(i); });
            break;
        case InstKind::Sanshin:
            fill(5, [](qint64 i) { return Def::tuningNameSanshin(i, -1); });
            break;
        case InstKind::Taiko:
            fill(3, [](qint64 i) { return Def::tuningNameTaiko(i); });
            break;
        case InstKind::Biwa:
            fill(3, [](qint64 i) { return Def::tuningNameBiwa(i, -1); });
            break;
        default:
            break;
    }
    return names;
}

}  // namespace

void TuningDialog::setInfo(qint64 inst_, qint64 subInst) {
    const qint64 kind = Def::notationKind(inst_, subInst);
    // Set before the switch, so `inst` changes even for a kind without tunings, while count,
    // tuning and key then keep their old values.
    inst = kind;
    // Default tuning and base pitch of each kind that has tunings.
    struct Defaults {
        qint64 tuning;
        qint64 key;
    };
    std::optional<Defaults> defaults;
    switch (InstKind(kind)) {
        case InstKind::Shakuhachi:
        case InstKind::Shinobue:
            defaults = Defaults{7, 0};
            break;
        case InstKind::Shamisen:
        case InstKind::Sanshin:
            defaults = Defaults{0, 3};
            break;
        case InstKind::Koto:
        case InstKind::Koto17:
            defaults = Defaults{0, 5};
            break;
        case InstKind::Taishou:
            defaults = Defaults{0, 0};
            break;
        case InstKind::Taiko:
            defaults = Defaults{1, 0};
            break;
        case InstKind::Biwa:
            defaults = Defaults{0, 2};
            break;
        default:
            // No tunings: the fields stay as they are.
            return;
    }
    // Taken from the same list that fills the drop-down, so that count - 1 is the index of its
    // last entry.
    count = tuningListOf(kind).size();
    tuning = defaults->tuning;
    key = defaults->key;
}

// Fields that do not apply to the kind are left untouched in `target`, so the caller's earlier
// values survive there.
void TuningDialog::getTuning(MelokuTuning& target) const {
    target.tuning = tuning;
    if (hasKey(inst)) target.key = key;
    if (isKoto()) target.customList = customList;
}

bool TuningDialog::isKoto() const {
    return isKind(inst, InstKind::Koto) || isKind(inst, InstKind::Koto17);
}

// Any kind other than the 17-string koto gives 13, so the answer means something only once isKoto
// holds; rebuildKotoSection checks that before it uses the number.
qint64 TuningDialog::strings() const {
    return isKind(inst, InstKind::Koto17) ? 17 : 13;
}

void TuningDialog::buildBody() {
    // The working record: a fresh one, or in the edit mode the change in
    // force, which "OK" then writes in place.
    record_ = std::make_shared<MelokuTuning>();
    // In the create mode the repository is not read: the controls start from whatever setInfo left
    // in the fields, so it has to be called before the body is built.
    if (repository_ && editType != DialogEditType::create) {
        const MelokuData& d = repository_->getData();
        // An inserted change belongs to the current part; in the edit mode this fresh record
        // remains only when no change is found in force.
        record_->ch = d.ch;
        if (editType == DialogEditType::edit && d.selectedPos)
            if (MelokuTuningPtr found = melokuTuningInForce(*repository_, d.ch, *d.selectedPos))
                record_ = found;
        if (d.ch >= 0 && d.ch < d.chList.size() && d.chList.at(d.ch))
            setInfo(d.chList.at(d.ch)->inst, d.chList.at(d.ch)->subInst);
        // Runs after setInfo, which puts the defaults into the same fields; the other way round,
        // the defaults would replace the values of the change being edited.
        if (editType == DialogEditType::edit) {
            tuning = record_->tuning;
            if (hasKey(inst)) key = record_->key;
            // A copy: nothing reaches the document before "OK".
            if (isKoto())
                customList =
                    QList<qint64>(record_->customList.cbegin(), record_->customList.cend());
        }
    }
    tuningNames_ = tuningListOf(inst);
    keyNames_.clear();
    if (isKind(inst, InstKind::Shamisen) || isKind(inst, InstKind::Sanshin) || isKoto())
        for (int i = 0; i < 12; ++i) keyNames_ << Def::standardScaleName(i, inst);
    if (isKind(inst, InstKind::Biwa))
        for (int i = 0; i < 8; ++i) keyNames_ << Def::standardScaleName(i, inst);
    // A free tuning may hold a key from -12 to 35, but the preset list has only 12 entries, so the
    // key is folded into one octave: -3 preselects entry 9.
    presetKey_ = pitchClass(key);

    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);
    tuningBox_ = dropDown(tuningNames_, body());
    tuningBox_->setObjectName(QStringLiteral("tuningList"));
    // Selected before the signal is connected, so opening the dialog does not run the handler. A
    // tuning outside the list shows no entry, and the field keeps its value until the user picks
    // one.
    tuningBox_->setCurrentIndex(shownEntry(tuning, tuningNames_.size()));
    layout->addLayout(row(rowLabel(QStringLiteral("調律"), body()), tuningBox_));
    connect(tuningBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0) return;
        tuning = index;
        rebuildKotoSection();
    });

    if (isKind(inst, InstKind::Shamisen) || isKind(inst, InstKind::Sanshin) ||
        isKind(inst, InstKind::Biwa)) {
        const QString label = isKind(inst, InstKind::Biwa)
                                  ? QStringLiteral("基準音（三弦の開放絃の音程）")
                                  : QStringLiteral("基準音（一の糸の開放絃の音程）");
        keyBox_ = dropDown(keyNames_, body());
        keyBox_->setObjectName(QStringLiteral("keyList"));
        keyBox_->setCurrentIndex(shownEntry(key, keyNames_.size()));
        layout->addLayout(row(rowLabel(label, body()), keyBox_));
        connect(keyBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
            if (index >= 0) key = index;
        });
    }
    // An empty placeholder that marks the place above the stretch. For a koto, rebuildKotoSection
    // swaps it for the real section; for other kinds it stays empty.
    kotoSection_ = new QWidget(body());
    layout->addWidget(kotoSection_);
    layout->addStretch(1);
    rebuildKotoSection();
}

// Brings the list to one offset for each string but the first; string s has its offset at index s
// - 2. Entries already there are kept.
void TuningDialog::completeCustomList() {
    const qint64 n = strings();
    // A list from a damaged file: what it lacks comes from the defaults,
    // what it has too many is dropped.
    while (customList.size() > n - 1) customList.removeLast();
    // The first missing string is size + 2: with 5 offsets, strings 2 to 6 are covered and filling
    // starts at string 7. An empty koto list gets 12 entries, for strings 2 to 13.
    for (qint64 s = customList.size() + 2; s <= n; ++s)
        customList << (isKind(inst, InstKind::Koto17) ? Def::tuningKotoSeventeen(1, s)
                                                      : Def::tuningKoto(11, s));
}

// Replaces the whole section instead of changing its controls, since the preset and the free
// tuning need different ones. The tuning list that triggers this lies outside the section, so it
// is not destroyed while its own signal is being handled.
void TuningDialog::rebuildKotoSection() {
    if (!kotoSection_ || !isKoto()) return;
    auto* layout = qobject_cast<QVBoxLayout*>(body()->layout());
    const int at = layout->indexOf(kotoSection_);
    // Its place in the layout is read first, because deletion takes the widget out of the layout.
    // The string lists are its children and go with it, so the pointers kept in stringBoxes_ must
    // be dropped as well.
    delete kotoSection_;
    stringBoxes_.clear();
    kotoSection_ = new QWidget(body());
    kotoSection_->setObjectName(QStringLiteral("kotoSection"));
    layout->insertWidget(at, kotoSection_);
    auto* section = new QVBoxLayout(kotoSection_);
    section->setContentsMargins(0, 0, 0, 0);
    section->setSpacing(12);

    // Any tuning but the last is a preset: for the koto 0 to 10, with 11 the free one. customList
    // is not cleared here, so the offsets are still there when the user returns to the free
    // tuning.
    if (tuning < count - 1) {
        // A preset stores the entry this list shows.
        key = presetKey_;
        keyBox_ = dropDown(keyNames_, kotoSection_);
        keyBox_->setObjectName(QStringLiteral("keyList"));
        keyBox_->setCurrentIndex(shownEntry(presetKey_, keyNames_.size()));
        section->addLayout(
            row(rowLabel(QStringLiteral("基準音（一の糸の開放絃の音程）"), kotoSection_), keyBox_));
        connect(keyBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
            if (index < 0) return;
            presetKey_ = index;
            key = index;
        });
        return;
    }

    keyBox_.clear();
    completeCustomList();
    section->addWidget(new QLabel(QStringLiteral("各絃の音程"), kotoSection_));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    // The strings are named as the note panel names them.
    const QStringList& labels = ScoreInfoSections::kotoStringNames(inst);
    const QStringList names = pitchNames();
    for (int s = 1; s <= strings(); ++s) {
        auto* cell = new QHBoxLayout;
        cell->setSpacing(6);
        auto* label = new QLabel(labels.value(s - 1), kotoSection_);
        label->setMinimumWidth(18);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* box = dropDown(names, kotoSection_, kStringBoxWidth);
        box->setObjectName(QStringLiteral("string%1").arg(s));
        cell->addWidget(label);
        cell->addWidget(box);
        // Fills row by row, four strings to a row: string 5 opens the second row, and string 13
        // stands alone at the start of the fourth.
        grid->addLayout(cell, (s - 1) / kStringsPerRow, (s - 1) % kStringsPerRow);
        stringBoxes_ << box;
        connect(box, &QComboBox::currentIndexChanged, this, [this, s](int entry) {
            if (entry >= 0) chooseStringPitch(s, entry);
        });
    }
    section->addLayout(grid);
    chooseStringPitch(0, -1);  // shows every string
}

// Entry e of a string list means pitch e - 12. With key 5 and an offset of 7, string 2 sounds at
// 12; choosing entry 19 for string 1 makes the key 7 and the offset 5, so string 2 stays at 12.
// Any string number below 1 changes nothing and only refreshes the lists.
void TuningDialog::chooseStringPitch(int string, int entry) {
    if (string == 1) {
        // Strings 2 and up keep their pitches: their offsets take up the move.
        const qint64 newKey = entry - 12;
        // The old key is still needed here, so `key` may be replaced only after the loop.
        for (qint64& offset : customList) offset += key - newKey;
        key = newKey;
    } else if (string >= 2 && string - 2 < customList.size()) {
        customList[string - 2] = entry - key - 12;
    }
    // A pitch beyond the 48 names shows no entry; its offset stays.
    for (int s = 1; s <= stringBoxes_.size(); ++s) {
        QComboBox* box = stringBoxes_.at(s - 1);
        // Without this, setting the index would call back into this method as if the user had
        // chosen the entry, and for string 1 would shift the offsets again.
        const QSignalBlocker quiet(box);
        const qint64 pitch = s == 1 ? key : key + customList.value(s - 2);
        box->setCurrentIndex(shownEntry(pitch + 12, kPitchNames));
    }
}

// Writes the fields into the record. In the edit mode that is the document's own object, so the
// change is complete at that point; in the create mode it is a private record, and the caller uses
// getTuning.
void TuningDialog::accepted() {
    if (!record_) return;
    record_->tuning = tuning;
    record_->key = key;
    record_->customList = customList;
    if (editType != DialogEditType::insert || !repository_) return;
    const MelokuData& d = repository_->getData();
    if (!d.selectedPos) return;
    // The position is set before the record is handed over, so the repository receives it
    // complete. Without a marked column nothing is added.
    record_->position = *d.selectedPos;
    repository_->tuningAdd(record_);
}
