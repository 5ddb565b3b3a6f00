// Score-info sections of the plucked lutes: the shamisen note and rest, the
// sanshin, the biwa note, and the tie of a shamisen or biwa part.

#include <QWidget>
#include <memory>

#include "view/panels/meloku_view_edit_scoreinfo_sections.h"

namespace ScoreInfoSections {

using namespace ScoreInfoControls;

namespace {

// The one style for which shamisen() adds the string-number choice.
constexpr qint64 kKenseiStyle = 2;

// Builds the callback that a radio group calls with the clicked option's number. `field` is a
// member pointer, so one template serves the shamisen, sanshin and biwa records. applyRecord()
// picks the record by the edit's piece, and a number equal to the stored one leaves the event
// untouched and adds no undo step.
template <class R, class F>
std::function<void(qint64)> writer(const ScoreInfoEditPtr& edit,
                                   MelokuRecordList<R> MelokuScore::*list, F field) {
    // The callback copies the shared pointer, so the edit stays alive as long as a control can
    // still call it.
    return [edit, list, field](qint64 v) {
        // R is spelled out because it can't be deduced from a lambda passed as
        // std::function<void(R&)>.
        edit->applyRecord<R>(list, [field, v](R& r) { r.*field = v; });
    };
}

// The counterpart of writer() for ties. It goes through apply() instead of applyRecord(), since
// the piece number must not index tieList.
std::function<void(qint64)> tieWriter(const ScoreInfoEditPtr& edit, qint64 MelokuTie::*field) {
    return [edit, field](qint64 v) {
        // A tie event carries its one payload entry, whatever the piece.
        edit->apply([field, v](MelokuScore& e) {
            // With an empty list the copy stays as it was, so apply() finds no difference and
            // records nothing.
            if (!e.tieList.isEmpty()) e.tieList.first().*field = v;
        });
    };
}

}  // namespace

// Decides both whether biwa() shows the string row and whether a click stores a string, so the two
// agree. The numbers are option values of the technique list in biwa() and must change together
// with it.
bool isBiwaStringTechnique(qint64 technique) {
    return technique == 3 || technique == 4 || technique == 5 || technique == 6 || technique == 12;
}

// Gives one of three results: null when the list is too short for the piece, a lone string choice
// for a negative value, otherwise the full note section, whose last group depends on `style`.
QWidget* shamisen(const ScoreInfoEditPtr& edit, qint64 style) {
    // `r` points into the event and is read only while the section is built. The callbacks must
    // not capture it, because an applied edit replaces the event's contents.
    const MelokuShamisen* r = edit->record(&MelokuScore::shamisenList);
    if (!r) return nullptr;
    const auto list = &MelokuScore::shamisenList;
    // A negative value marks a rest, which offers its string and nothing else.
    if (r->value < 0) {
        // There is no option 0: a record whose stringNo is 0 shows no selected tile until the user
        // clicks one.
        static const QList<Option> strings = {{1, QStringLiteral("1の糸")},
                                              {2, QStringLiteral("2の糸")},
                                              {3, QStringLiteral("3の糸")}};
        return titledRow(QStringLiteral("糸"),
                         radioGroup(QStringLiteral("stringNo"), strings, r->stringNo,
                                    writer(edit, list, &MelokuShamisen::stringNo)));
    }
    static const QList<Option> fingers = {{0, QStringLiteral("無し")}, {1, QStringLiteral("I")},
                                          {2, QStringLiteral("II")},   {3, QStringLiteral("III")},
                                          {4, QStringLiteral("IV")},   {5, QStringLiteral("V")}};
    static const QList<Option> techniques = {
        {0, QStringLiteral("無し")}, {1, QStringLiteral("ハジキ")}, {2, QStringLiteral("ウチ")},
        {3, QStringLiteral("スリ")}, {4, QStringLiteral("コキ")},   {5, QStringLiteral("スクイ")},
        {6, QStringLiteral("オシ")}};
    static const QList<Option> plectrums = {{0, QStringLiteral("前撥")},
                                            {1, QStringLiteral("後撥")}};
    QList<QWidget*> parts = {
        titledRow(QStringLiteral("指記号"),
                  radioGroup(QStringLiteral("fingering"), fingers, r->fingering,
                             writer(edit, list, &MelokuShamisen::fingering))),
        headedBlock(QStringLiteral("演奏手法"),
                    sideBySide({radioGroup(QStringLiteral("technique"), techniques, r->technique,
                                           writer(edit, list, &MelokuShamisen::technique)),
                                radioGroup(QStringLiteral("plectrum"), plectrums, r->plectrum,
                                           writer(edit, list, &MelokuShamisen::plectrum))}))};
    // In other styles the group is left out and the stored stringShow stays as it is.
    if (style == kKenseiStyle) {
        static const QList<Option> shows = {{0, QStringLiteral("糸番号を表記しない")},
                                            {1, QStringLiteral("糸番号を表記する")}};
        parts.append(radioGroup(QStringLiteral("stringShow"), shows, r->stringShow,
                                writer(edit, list, &MelokuShamisen::stringShow)));
    }
    return column(parts);
}

QWidget* sanshin(const ScoreInfoEditPtr& edit) {
    // Rests too: a sanshin rest carries marks like a note.
    const MelokuSanshin* r = edit->record(&MelokuScore::sanshinList);
    if (!r) return nullptr;
    const auto list = &MelokuScore::sanshinList;
    static const QList<Option> techniques = {
        {0, QStringLiteral("無し")},   {1, QStringLiteral("打音")}, {2, QStringLiteral("掛音")},
        {3, QStringLiteral("打抜音")}, {4, QStringLiteral("掻音")}, {5, QStringLiteral("開音")},
        {6, QStringLiteral("押下")},   {7, QStringLiteral("小弾")}};
    static const QList<Option> fingers = {{0, QStringLiteral("無し")},
                                          {1, QStringLiteral("１")},
                                          {2, QStringLiteral("２")},
                                          {3, QStringLiteral("３")},
                                          {4, QStringLiteral("４")}};
    static const QList<Option> shows = {{0, QStringLiteral("無し")}, {1, QStringLiteral("有り")}};
    return column({titledRow(QStringLiteral("演奏手法"),
                             radioGroup(QStringLiteral("technique"), techniques, r->technique,
                                        writer(edit, list, &MelokuSanshin::technique))),
                   titledRow(QStringLiteral("指記号"),
                             radioGroup(QStringLiteral("fingering"), fingers, r->fingering,
                                        writer(edit, list, &MelokuSanshin::fingering))),
                   titledRow(QStringLiteral("絃番号の表記"),
                             radioGroup(QStringLiteral("stringShow"), shows, r->stringShow,
                                        writer(edit, list, &MelokuSanshin::stringShow)))});
}

// The technique and its string are kept in step here: the string row is visible only for
// techniques that isBiwaStringTechnique() accepts, and a technique click writes both fields.
QWidget* biwa(const ScoreInfoEditPtr& edit) {
    const MelokuBiwa* r = edit->record(&MelokuScore::biwaList);
    if (!r || r->value < 0) return nullptr;
    const auto list = &MelokuScore::biwaList;
    static const QList<Option> fingers = {{0, QStringLiteral("一本指")},
                                          {1, QStringLiteral("二本指")}};
    // Left column 0 to 6, right column 7 to 12.
    static const QList<Option> techniques = {
        {0, QStringLiteral("無し")},   {1, QStringLiteral("打チ撥")},
        {2, QStringLiteral("スクイ")}, {3, QStringLiteral("ハタキ撥")},
        {4, QStringLiteral("掻キ撥")}, {5, QStringLiteral("返シ撥")},
        {6, QStringLiteral("切リ撥")}, {7, QStringLiteral("シゲ手")},
        {8, QStringLiteral("ユリ")},   {9, QStringLiteral("ハジキ")},
        {10, QStringLiteral("ウチ")},  {11, QStringLiteral("スリ")},
        {12, QStringLiteral("シャン")}};
    static const QStringList strings = {QStringLiteral("一弦"), QStringLiteral("二弦"),
                                        QStringLiteral("三弦"), QStringLiteral("四五弦")};

    // The list position is the stored string minus 1: technique 4 with string 3 shows position 2,
    // "三弦". String 0 would give -1, which dropDown() shows as no entry. For other techniques
    // position 0 is a mere placeholder in a hidden row.
    const bool onString = isBiwaStringTechnique(r->technique);
    // A stored string the list does not have shows no entry and stays
    // until the user picks one.
    const int shown = onString ? int(r->techniqueString - 1) : 0;
    // Positions count from 0 and stored strings from 1, so picking "四五弦" at position 3 stores 4.
    DropDown* string = dropDown(QStringLiteral("techniqueString"), strings, shown, [edit](int i) {
        edit->applyRecord<MelokuBiwa>(&MelokuScore::biwaList,
                                      [i](MelokuBiwa& b) { b.techniqueString = i + 1; });
    });
    // Built before the technique group, whose callback needs both the drop-down and its row,
    // though the row is placed last in the column.
    QWidget* stringRow = titledRow(QStringLiteral("連続演奏する弦"), string);
    // An explicit hide survives the later showing of the parent, so the row stays hidden until a
    // technique click reveals it.
    if (!onString) stringRow->hide();

    // The final argument asks for 2 columns: 13 options give (13 + 1) / 2 = 7 rows, filled column
    // by column. Adding options can move the break between the columns.
    QWidget* technique = radioGroup(
        QStringLiteral("technique"), techniques, r->technique,
        [edit, string, stringRow](qint64 v) {
            // setCurrentIndex() doesn't emit `activated`, so resetting the drop-down below writes
            // nothing by itself and the click stays a single edit.
            const bool played = isBiwaStringTechnique(v);
            // A newly chosen string technique is stored on the first string,
            // and the row says so.
            if (played) string->setCurrentIndex(0);
            stringRow->setVisible(played);
            // Both fields go into one edit, so one undo step takes back the pair. From technique 4
            // on string 3, choosing 12 stores 12 and string 1, while choosing 0 stores 0 and
            // string 0.
            edit->applyRecord<MelokuBiwa>(&MelokuScore::biwaList, [v, played](MelokuBiwa& b) {
                b.technique = v;
                b.techniqueString = played ? 1 : 0;
            });
        },
        2);

    return column({titledRow(QStringLiteral("指使い"),
                             radioGroup(QStringLiteral("fingering"), fingers, r->fingering,
                                        writer(edit, list, &MelokuBiwa::fingering))),
                   headedBlock(QStringLiteral("演奏手法"), technique), stringRow});
}

// Kind 9 gets four strings and no shape choice; any other kind gets three strings and the shape
// row. The event's first tie entry is read, the same one that tieWriter() changes.
QWidget* tie(const ScoreInfoEditPtr& edit, qint64 kind) {
    const MelokuScore& e = edit->event();
    if (e.tieList.isEmpty()) return nullptr;
    const MelokuTie& t = e.tieList.first();
    const QString startTitle = QStringLiteral("タイ記号でつなぐ最初の音符の糸");
    const QString endTitle = QStringLiteral("タイ記号でつなぐ最後の音符の糸");
    if (kind == 9) {
        static const QList<Option> strings = {{1, QStringLiteral("一弦")},
                                              {2, QStringLiteral("二弦")},
                                              {3, QStringLiteral("三弦")},
                                              {4, QStringLiteral("四弦")}};
        // A tie that was never set shows the first string in both rows,
        // without writing it.
        const bool stored = t.startString > 0;
        // startString alone decides for both rows: with 2 and 3 stored they show 2 and 3, with
        // startString 0 both show 1.
        return column({titledRow(startTitle, radioGroup(QStringLiteral("startString"), strings,
                                                        stored ? t.startString : 1,
                                                        tieWriter(edit, &MelokuTie::startString))),
                       titledRow(endTitle, radioGroup(QStringLiteral("endString"), strings,
                                                      stored ? t.endString : 1,
                                                      tieWriter(edit, &MelokuTie::endString)))});
    }
    // Here the stored numbers are shown without a substitute, so a string of 0 leaves its row with
    // no tile selected.
    static const QList<Option> strings = {
        {1, QStringLiteral("1の糸")}, {2, QStringLiteral("2の糸")}, {3, QStringLiteral("3の糸")}};
    static const QList<Option> shapes = {{0, QStringLiteral("曲線（通常）")},
                                         {1, QStringLiteral("カギ線（文化譜のみ）")}};
    return column(
        {titledRow(startTitle, radioGroup(QStringLiteral("startString"), strings, t.startString,
                                          tieWriter(edit, &MelokuTie::startString))),
         titledRow(endTitle, radioGroup(QStringLiteral("endString"), strings, t.endString,
                                        tieWriter(edit, &MelokuTie::endString))),
         titledRow(QStringLiteral("記号の表記"),
                   radioGroup(QStringLiteral("shape"), shapes, t.shape,
                              tieWriter(edit, &MelokuTie::shape)))});
}

}  // namespace ScoreInfoSections
