// Score-info sections of the shakuhachi, shinobue, hichiriki and ryuteki:
// a fingering given hole by hole, the ornament-note mark, the hichiriki
// technique and the free kana of the gagaku winds.

#include <QWidget>
#include <memory>

#include "view/panels/meloku_view_edit_scoreinfo_sections.h"

namespace ScoreInfoSections {

using namespace ScoreInfoControls;

namespace {

const QString kFingeringText = QStringLiteral("運指を指定する");

// The check box "運指を指定する" and, while it is ticked, one drop-down per
// hole. `write` stores a code (0 when the box is cleared) in the record.
QWidget* fingeringBlock(const QStringList& holes, const QStringList& states, qint64 code,
                        std::function<void(qint64)> write) {
    // The number of holes fixes the number of digits in the code, one per hole, with the first
    // hole leftmost.
    const int n = int(holes.size());
    // Shared by the drop-downs and the check box, because a pick has to write the code of all
    // holes and not just its own. A code of 0 or below starts with every hole at index 0 and the
    // box unticked.
    auto positions = std::make_shared<QList<int>>(
        code > 0 ? decodeHoles(code, n, int(states.size())) : QList<int>(n, 0));
    // Handed to the callbacks while still being filled, so that the callback of the first hole can
    // also reach the drop-downs created after it. The list only points at the widgets and does not
    // own them.
    auto combos = std::make_shared<QList<DropDown*>>();
    QList<QWidget*> rows;
    for (int i = 0; i < n; ++i) {
        DropDown* combo = dropDown(QStringLiteral("hole%1").arg(i), states, positions->at(i),
                                   [positions, combos, write, i](int picked) {
                                       (*positions)[i] = picked;
                                       // A stored state the list does not know is written
                                       // as open with the others, and then shows so.
                                       for (int k = 0; k < positions->size(); ++k) {
                                           // For example, 17111 with four states decodes to 0, -1,
                                           // 0, 0, 0. Picking the second state on the third hole
                                           // first turns the -1 into 0 and then stores 11211.
                                           if (positions->at(k) >= 0) continue;
                                           (*positions)[k] = 0;
                                           combos->at(k)->setCurrentIndex(0);
                                       }
                                       write(encodeHoles(*positions));
                                   });
        combos->append(combo);
        rows.append(titledRow(holes.at(i), combo));
    }
    QWidget* holeRows = column(rows);
    const bool ticked = code > 0;
    // Hidden rather than left out, so that ticking the box only has to show the rows.
    if (!ticked) holeRows->hide();

    QWidget* box = checkBox(QStringLiteral("fingering"), kFingeringText, ticked,
                            [positions, combos, holeRows, write, n](bool on) {
                                if (on) {
                                    // A new fingering starts from all holes
                                    // open, which is what the tick stores.
                                    for (int k = 0; k < n; ++k) {
                                        (*positions)[k] = 0;
                                        combos->at(k)->setCurrentIndex(0);
                                    }
                                }
                                // Clearing the box leaves positions as they were. That has no
                                // effect on the record, since the drop-downs are hidden and the
                                // next tick resets them before anything is encoded again.
                                holeRows->setVisible(on);
                                // All holes open is stored as 11111 for five holes and never as 0,
                                // which is what keeps it apart from "no fingering given".
                                write(on ? encodeHoles(QList<int>(n, 0)) : 0);
                            });
    return column({box, holeRows});
}

// The member pointer selects the record list, so both gagaku winds share this row; R only needs a
// variant field. The drop-down index is stored there unchanged.
template <class R>
QWidget* kanaRow(const ScoreInfoEditPtr& edit, MelokuRecordList<R> MelokuScore::*list,
                 qint64 variant) {
    // A variant outside the list is shown as the first kana; the record itself changes only
    // through the callback.
    const int shown = variant >= 0 && variant < kanaList().size() ? int(variant) : 0;
    return titledRow(QStringLiteral("仮名"),
                     dropDown(QStringLiteral("kana"), kanaList(), shown, [edit, list](int p) {
                         edit->applyRecord<R>(list, [p](R& r) { r.variant = p; });
                     }));
}

}  // namespace

// Reads the digits from the right, so the ones digit belongs to the last hole. With five holes and
// four states, 21431 gives 1, 0, 3, 2, 0. A digit of 0 or above the number of states gives -1, and
// so do the leading holes of a code that is too short.
QList<int> decodeHoles(qint64 code, int holes, int states) {
    QList<int> positions(holes, -1);
    // The sign is dropped here, but fingeringBlock() passes only codes above 0.
    qint64 rest = code < 0 ? -code : code;
    for (int i = holes - 1; i >= 0; --i) {
        const int digit = int(rest % 10);
        rest /= 10;
        positions[i] = digit >= 1 && digit <= states ? digit - 1 : -1;
    }
    // Digits left over beyond the first hole are ignored: with five holes, 921431 decodes like
    // 21431.
    return positions;
}

// The inverse of decodeHoles(): each position is stored plus one, so no digit is 0. For 1, 0, 3,
// 2, 0 the code grows as 2, 21, 214, 2143, 21431. An unknown position (-1) is written as 1, and an
// empty list gives 0. Positions must stay below 9, or they would carry into the digit of the
// neighbouring hole.
qint64 encodeHoles(const QList<int>& positions) {
    qint64 code = 0;
    for (int p : positions) code = code * 10 + (p >= 0 ? p : 0) + 1;
    return code;
}

// The index is what kanaRow() stores as variant, 0 to 45, so a kana inserted in the middle would
// shift the meaning of stored values.
const QStringList& kanaList() {
    static const QStringList list = {
        QStringLiteral("ア"), QStringLiteral("イ"), QStringLiteral("ウ"), QStringLiteral("エ"),
        QStringLiteral("オ"), QStringLiteral("カ"), QStringLiteral("キ"), QStringLiteral("ク"),
        QStringLiteral("ケ"), QStringLiteral("コ"), QStringLiteral("サ"), QStringLiteral("シ"),
        QStringLiteral("ス"), QStringLiteral("セ"), QStringLiteral("ソ"), QStringLiteral("タ"),
        QStringLiteral("チ"), QStringLiteral("ツ"), QStringLiteral("テ"), QStringLiteral("ト"),
        QStringLiteral("ナ"), QStringLiteral("ニ"), QStringLiteral("ヌ"), QStringLiteral("ネ"),
        QStringLiteral("ノ"), QStringLiteral("ハ"), QStringLiteral("ヒ"), QStringLiteral("フ"),
        QStringLiteral("ヘ"), QStringLiteral("ホ"), QStringLiteral("マ"), QStringLiteral("ミ"),
        QStringLiteral("ム"), QStringLiteral("メ"), QStringLiteral("モ"), QStringLiteral("ヤ"),
        QStringLiteral("ユ"), QStringLiteral("ヨ"), QStringLiteral("ラ"), QStringLiteral("リ"),
        QStringLiteral("ル"), QStringLiteral("レ"), QStringLiteral("ロ"), QStringLiteral("ワ"),
        QStringLiteral("ヲ"), QStringLiteral("ン"),
    };
    return list;
}

QWidget* shakuhachi(const ScoreInfoEditPtr& edit) {
    const MelokuShakuhachi* r = edit->record(&MelokuScore::shakuhachiList);
    if (!r || r->value < 0) return nullptr;
    // The order sets the digits: 五孔 is the leftmost and 一孔 the ones digit, so closing 五孔 alone
    // stores 21111.
    static const QStringList holes = {QStringLiteral("五孔"), QStringLiteral("四孔"),
                                      QStringLiteral("三孔"), QStringLiteral("二孔"),
                                      QStringLiteral("一孔")};
    // Digits 1 to 4 stand for these states in this order, so new states can only be added at the
    // end.
    static const QStringList states = {QStringLiteral("開"), QStringLiteral("閉"),
                                       QStringLiteral("半"), QStringLiteral("かざす")};
    return fingeringBlock(holes, states, r->customFingering, [edit](qint64 code) {
        edit->applyRecord<MelokuShakuhachi>(
            &MelokuScore::shakuhachiList,
            [code](MelokuShakuhachi& s) { s.customFingering = code; });
    });
}

QWidget* shinobue(const ScoreInfoEditPtr& edit) {
    const MelokuShinobue* r = edit->record(&MelokuScore::shinobueList);
    if (!r || r->value < 0) return nullptr;
    // Runs the other way from the shakuhachi: 一孔 is the leftmost digit here, so closing it alone
    // stores 2111111.
    static const QStringList holes = {QStringLiteral("一孔"), QStringLiteral("二孔"),
                                      QStringLiteral("三孔"), QStringLiteral("四孔"),
                                      QStringLiteral("五孔"), QStringLiteral("六孔"),
                                      QStringLiteral("七孔")};
    // With only three states a digit 4 is unknown here and decodes to -1.
    static const QStringList states = {QStringLiteral("開"), QStringLiteral("閉"),
                                       QStringLiteral("半")};
    // Only the exact value 1 shows as ticked, and the callback writes nothing but 0 or 1.
    QWidget* ornament = checkBox(
        QStringLiteral("ornament"), QStringLiteral("この音符を装飾音にする"), r->ornament == 1,
        [edit](bool on) {
            edit->applyRecord<MelokuShinobue>(&MelokuScore::shinobueList,
                                              [on](MelokuShinobue& s) { s.ornament = on ? 1 : 0; });
        });
    QWidget* fingering = fingeringBlock(holes, states, r->customFingering, [edit](qint64 code) {
        edit->applyRecord<MelokuShinobue>(&MelokuScore::shinobueList,
                                          [code](MelokuShinobue& s) { s.customFingering = code; });
    });
    return column({ornament, fingering});
}

// The record's type decides the section: type 2 with value 50 gets the kana row, type 1 the
// technique, and anything else none.
QWidget* hichiriki(const ScoreInfoEditPtr& edit) {
    const MelokuHichiriki* r = edit->record(&MelokuScore::hichirikiList);
    if (!r) return nullptr;
    if (r->type == 2 && r->value == 50)
        return kanaRow(edit, &MelokuScore::hichirikiList, r->variant);
    // Also catches type 2 with a value other than 50.
    if (r->type != 1) return nullptr;
    return titledRow(QStringLiteral("演奏手法"),
                     radioGroup(QStringLiteral("technique"),
                                {{0, QStringLiteral("無し")}, {1, QStringLiteral("叩き")}},
                                r->technique, [edit](qint64 v) {
                                    edit->applyRecord<MelokuHichiriki>(
                                        &MelokuScore::hichirikiList,
                                        [v](MelokuHichiriki& h) { h.technique = v; });
                                }));
}

// Offers the kana row under the same condition as the hichiriki, type 2 with value 50, and has no
// technique section.
QWidget* ryuteki(const ScoreInfoEditPtr& edit) {
    const MelokuRyuteki* r = edit->record(&MelokuScore::ryutekiList);
    if (!r || r->type != 2 || r->value != 50) return nullptr;
    return kanaRow(edit, &MelokuScore::ryutekiList, r->variant);
}

}  // namespace ScoreInfoSections
