// Score-info sections of the koto and 17-string koto (technique with the
// three sweeps and their last string, repeat sign, sung syllables), the
// taishou-goto (finger mark, technique) and the narimono (the line to an
// earlier stroke).

#include <QLabel>
#include <QWidget>
#include <memory>

#include "view/panels/meloku_view_edit_scoreinfo_sections.h"

namespace ScoreInfoSections {

using namespace ScoreInfoControls;

namespace {

// A sweep technique is stored in one of two ways: as its own number in technique with sweep 0
// until a last string is picked, or as technique 0 with technique and string packed together into
// sweep. These numbers are also the radio values in koto().
constexpr qint64 kUraren = 7;
constexpr qint64 kNagashizume = 8;
constexpr qint64 kHikiren = 9;

// The first sweep code of a sweep technique; 0 for any other technique.
qint64 sweepBase(qint64 technique) {
    // The bases lie 20 apart and each range spans seventeen codes, one per string of the longest
    // list, so 41 to 57, 61 to 77 and 81 to 97 cannot overlap. Callers take 0 to mean "no sweep",
    // so a base has to stay positive.
    switch (technique) {
        case kUraren:
            return 41;
        case kNagashizume:
            return 61;
        case kHikiren:
            return 81;
        default:
            return 0;
    }
}

// Has to cover the same techniques as sweepBase(), because koto() shows the last-string row
// whenever that returns a base; a technique missing here would show the row with an empty text.
QString lastStringText(qint64 technique) {
    switch (technique) {
        case kUraren:
            return QStringLiteral("裏連で弾く最後の絃");
        case kNagashizume:
            return QStringLiteral("流爪で弾く最後の絃");
        case kHikiren:
            return QStringLiteral("引連で弾く最後の絃");
        default:
            return QString();
    }
}

}  // namespace

// The position in the list is the offset added to a sweep base, so reordering the names would
// change what stored sweeps mean. Kind 4 gets the seventeen names, any other kind the thirteen.
// The references stay valid because the lists are static.
const QStringList& kotoStringNames(qint64 kind) {
    static const QStringList thirteen = {
        QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"), QStringLiteral("四"),
        QStringLiteral("五"), QStringLiteral("六"), QStringLiteral("七"), QStringLiteral("八"),
        QStringLiteral("九"), QStringLiteral("十"), QStringLiteral("斗"), QStringLiteral("為"),
        QStringLiteral("巾")};
    static const QStringList seventeen = {
        QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"), QStringLiteral("四"),
        QStringLiteral("五"), QStringLiteral("六"), QStringLiteral("七"), QStringLiteral("八"),
        QStringLiteral("九"), QStringLiteral("十"), QStringLiteral("１"), QStringLiteral("２"),
        QStringLiteral("３"), QStringLiteral("４"), QStringLiteral("５"), QStringLiteral("６"),
        QStringLiteral("７")};
    return kind == 4 ? seventeen : thirteen;
}

// A sweep code wins over technique, since picking a last string sets technique to 0. With
// technique 0 and sweep 63 the range from 41 to 57 fails, 61 to 77 matches, and the result is 8. A
// sweep in no range, such as 0 or 58, returns technique unchanged.
qint64 kotoShownTechnique(qint64 technique, qint64 sweep) {
    for (qint64 t : {kUraren, kNagashizume, kHikiren}) {
        const qint64 base = sweepBase(t);
        // The range is seventeen wide whatever the kind, so on thirteen strings a sweep of 55
        // still counts as technique 7, although kotoSweepString() finds no string for it.
        if (sweep >= base && sweep <= base + 16) return t;
    }
    return technique;
}

int kotoSweepString(qint64 sweep, qint64 kind) {
    // Passing -1 as the technique makes it a marker: it comes back only when the sweep lies in no
    // range.
    const qint64 t = kotoShownTechnique(-1, sweep);
    if (t < 0) return -1;
    const qint64 index = sweep - sweepBase(t);
    // Sweep 63 gives 63 - 61 = 2, the third string. Sweep 57 gives 16, the last of seventeen
    // strings, but -1 on the thirteen-string list.
    return index < kotoStringNames(kind).size() ? int(index) : -1;
}

QWidget* koto(const ScoreInfoEditPtr& edit, qint64 kind) {
    const MelokuKoto* r = edit->record(&MelokuScore::kotoList);
    // Null means there is no section to show, so the caller has to expect it.
    if (!r || r->value < 0) return nullptr;
    // Copies edit into the lambda, because the callbacks holding it run after this function has
    // returned and its reference parameter is gone.
    const auto write = [edit](std::function<void(MelokuKoto&)> w,
                              ScoreInfoEdit::Repaint repaint = ScoreInfoEdit::Repaint::strip) {
        edit->applyRecord<MelokuKoto>(&MelokuScore::kotoList, w, repaint);
    };

    // The technique group's current value decides which sweep the
    // last-string row writes and what its text says.
    auto technique = std::make_shared<qint64>(kotoShownTechnique(r->technique, r->sweep));
    const bool sweeping = sweepBase(*technique) > 0;
    // Can be -1 while sweeping, when the stored code lies beyond this kind's strings; that value
    // goes to the drop-down as it is instead of passing for the first string.
    const int stored = kotoSweepString(r->sweep, kind);
    // Without a stored sweep the row starts on the first string.
    const int shown = sweeping && r->sweep != 0 ? stored : 0;

    auto* lastText = new QLabel(lastStringText(*technique));
    lastText->setWordWrap(true);
    DropDown* lastString = dropDown(QStringLiteral("lastString"), kotoStringNames(kind), shown,
                                    [write, technique](int i) {
                                        // Looked up at the moment of the pick, since the radio
                                        // group may have changed the technique after the row was
                                        // built. With technique 8 now chosen, the third string (i
                                        // = 2) stores 61 + 2 = 63.
                                        const qint64 base = sweepBase(*technique);
                                        // Without a base the bare list index would be stored as a
                                        // sweep.
                                        if (base == 0) return;
                                        write([base, i](MelokuKoto& k) {
                                            // The sweep code alone identifies the technique, and
                                            // kotoShownTechnique() recovers it from there when the
                                            // section is next built.
                                            k.technique = 0;
                                            k.sweep = base + i;
                                        });
                                    });
    QWidget* lastRow = column({lastText, lastString});
    // The row is built even when it starts hidden, so that the technique callback can show it
    // without rebuilding the section.
    if (!sweeping) lastRow->hide();

    // The option values are what the record stores; 7, 8 and 9 must stay equal to the sweep
    // constants at the top.
    static const QList<Option> techniques = {
        {0, QStringLiteral("無し")},     {1, QStringLiteral("消爪")},
        {2, QStringLiteral("スクイ爪")}, {3, QStringLiteral("散爪左")},
        {4, QStringLiteral("散爪右")},   {5, QStringLiteral("擦爪左")},
        {6, QStringLiteral("擦爪右")},   {7, QStringLiteral("裏連")},
        {8, QStringLiteral("流爪")},     {9, QStringLiteral("引連")}};
    QWidget* techniqueGroup = radioGroup(QStringLiteral("technique"), techniques, *technique,
                                         [write, technique, lastRow, lastText](qint64 v) {
                                             *technique = v;
                                             // The text changes before the row is shown, so the
                                             // row appears with the wording of the new technique.
                                             lastText->setText(lastStringText(v));
                                             lastRow->setVisible(sweepBase(v) > 0);
                                             // The old sweep must be cleared together with the new
                                             // technique, because it would win in
                                             // kotoShownTechnique(): choosing 1 while sweep stayed
                                             // 63 would still show 8.
                                             write([v](MelokuKoto& k) {
                                                 k.technique = v;
                                                 k.sweep = 0;
                                             });
                                         });

    static const QList<Option> repeats = {{0, QStringLiteral("デフォルト")},
                                          {1, QStringLiteral("繰り返し記号を使用しない")},
                                          {2, QStringLiteral("常に繰り返し記号を使用")}};
    // The repeat sign only changes how a clean copy is written, so the
    // strip keeps its picture.
    QWidget* repeatGroup =
        radioGroup(QStringLiteral("repeatMark"), repeats, r->repeatMark, [write](qint64 v) {
            write([v](MelokuKoto& k) { k.repeatMark = v; }, ScoreInfoEdit::Repaint::none);
        });

    QWidget* shoga = textField(
        QStringLiteral("kotoTextEditController"), QStringLiteral("唱歌"), r->shoga,
        [write](const QString& text) { write([text](MelokuKoto& k) { k.shoga = text; }); });

    return column({titledRow(QStringLiteral("演奏手法"), techniqueGroup), lastRow,
                   titledRow(QStringLiteral("繰り返し記号"), repeatGroup), shoga});
}

// Finger mark and technique are independent here: each callback writes its own field and leaves
// the other alone, unlike the koto, where technique and sweep are written together.
QWidget* taishou(const ScoreInfoEditPtr& edit) {
    const MelokuTaishou* r = edit->record(&MelokuScore::taishouList);
    if (!r || r->value < 0) return nullptr;
    static const QList<Option> fingers = {{0, QStringLiteral("無し")}, {1, QStringLiteral("一")},
                                          {2, QStringLiteral("二")},   {3, QStringLiteral("三")},
                                          {4, QStringLiteral("四")},   {5, QStringLiteral("五")}};
    static const QList<Option> techniques = {{0, QStringLiteral("無し")},
                                             {1, QStringLiteral("向こう弾き")},
                                             {2, QStringLiteral("返し弾き")}};
    QWidget* finger =
        radioGroup(QStringLiteral("fingering"), fingers, r->fingering, [edit](qint64 v) {
            edit->applyRecord<MelokuTaishou>(&MelokuScore::taishouList,
                                             [v](MelokuTaishou& t) { t.fingering = v; });
        });
    QWidget* technique =
        radioGroup(QStringLiteral("technique"), techniques, r->technique, [edit](qint64 v) {
            edit->applyRecord<MelokuTaishou>(&MelokuScore::taishouList,
                                             [v](MelokuTaishou& t) { t.technique = v; });
        });
    return column({titledRow(QStringLiteral("指記号"), finger),
                   titledRow(QStringLiteral("演奏手法"), technique)});
}

// The order of the labels is the meaning of connectLine: 0 no line, 1 and 2 a straight and a wavy
// line to either drum of the pair, 3 and 4 the same to the single drum. For drum 3 the pair reads
// 太鼓右／太鼓左 and the single 太鼓右.
QStringList narimonoLineLabels(qint64 drum) {
    const QString pair = drum > 2 ? QStringLiteral("太鼓右／太鼓左") : QStringLiteral("大鼓／小鼓");
    QString single;
    switch (drum) {
        case 1:
            single = QStringLiteral("大鼓");
            break;
        case 2:
            single = QStringLiteral("小鼓");
            break;
        case 3:
            single = QStringLiteral("太鼓右");
            break;
        case 4:
            single = QStringLiteral("太鼓左");
            break;
        default:
            break;
    }
    const QString before = QStringLiteral("直前の");
    return {QStringLiteral("線を引かない"), before + pair + QStringLiteral("に直線を引く"),
            before + pair + QStringLiteral("に波線を引く"),
            before + single + QStringLiteral("に直線を引く"),
            before + single + QStringLiteral("に波線を引く")};
}

QWidget* narimono(const ScoreInfoEditPtr& edit) {
    // A narimono event normally holds one record; one made elsewhere with
    // several takes its labels from the piece the box shows, which is also
    // the record the choice goes to.
    const MelokuNarimono* r = edit->record(&MelokuScore::narimonoList);
    // Drums above 4 have no label wording, so they get no section.
    if (!r || r->drum > 4) return nullptr;
    const QStringList labels = narimonoLineLabels(r->drum);
    QList<Option> options;
    // The index becomes the option value and is stored as connectLine, so it must follow the label
    // order.
    for (qsizetype i = 0; i < labels.size(); ++i) options.append({qint64(i), labels.at(i)});
    QWidget* group =
        radioGroup(QStringLiteral("connectLine"), options, r->connectLine, [edit](qint64 v) {
            edit->applyRecord<MelokuNarimono>(&MelokuScore::narimonoList,
                                              [v](MelokuNarimono& n) { n.connectLine = v; });
        });
    return column({caption(QStringLiteral("直前の音符と線でつなぐ設定")), group});
}

}  // namespace ScoreInfoSections
