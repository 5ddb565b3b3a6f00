/*
 * Builds small scores, writes them as MusicXML and checks the text that comes out. The Doc helper
 * holds a repository that a test fills with parts and events; its text is parsed into a Node tree,
 * and the assertions read measures, notes and marks from that tree. Expected values come from
 * hand-worked tick counts, where a quarter note is 8 ticks, from the MIDI file written from the
 * same repository, or from loading the text back through the importer. Shared walkers retrace
 * durations, backups and forwards to recover positions, ties, slides and tuplets. They hold
 * pointers into the tree, so a test keeps its tree in a local variable for as long as it uses
 * those pointers.
 */
#include "core/meloku_musicxml_creator.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <functional>
#include <numeric>

#include "core/meloku_midi_creator.h"
#include "core/meloku_midi_loader.h"
#include "kanzora_test_paths.h"
#include "midi_test_util.h"
#include "model/def/def_data.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "musicxml_test_doc.h"

namespace {

// The written document read back as a tree.
struct Node {
    QString name;
    QMap<QString, QString> attrs;
    // Character data directly inside this element, joined over several reader tokens; text of
    // nested elements stays with them.
    QString text;
    QList<Node> kids;

    // Returns the first match in document order, or null. The pointer aims into kids, so it lasts
    // only as long as this node stays in place and its list is not changed.
    const Node* child(const QString& n) const {
        for (const Node& k : kids)
            if (k.name == n) return &k;
        return nullptr;
    }
    QList<const Node*> all(const QString& n) const {
        QList<const Node*> out;
        for (const Node& k : kids)
            if (k.name == n) out << &k;
        return out;
    }
    // A missing child and an empty one both give a string equal to "", so an expected "" also
    // stands for an element that was not written.
    QString textOf(const QString& n) const {
        const Node* k = child(n);
        return k ? k->text : QString();
    }
    QStringList names() const {
        QStringList out;
        for (const Node& k : kids) out << k.name;
        return out;
    }
};

Node parse(const QString& text, bool* sawDoctype = nullptr) {
    QXmlStreamReader xml(text);
    Node root;
    // The bottom entry is an artificial root that collects the document element. The raw pointers
    // stay valid because a kids list grows only while its owner is on top of the stack, when none
    // of its earlier children are on the stack any more.
    QList<Node*> stack{&root};
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
            case QXmlStreamReader::DTD:
                if (sawDoctype) *sawDoctype = true;
                break;
            case QXmlStreamReader::StartElement: {
                Node n;
                n.name = xml.name().toString();
                for (const auto& a : xml.attributes())
                    n.attrs[a.name().toString()] = a.value().toString();
                // The node is copied into the list, so the pointer pushed next must be to the
                // stored copy and not to the local n, which ends with this case.
                stack.last()->kids.append(n);
                stack.append(&stack.last()->kids.last());
                break;
            }
            case QXmlStreamReader::EndElement:
                stack.removeLast();
                break;
            case QXmlStreamReader::Characters:
                // Indentation between elements is dropped. The text is appended because the reader
                // may deliver one run of characters in several tokens.
                if (!xml.isWhitespace()) stack.last()->text += xml.text();
                break;
            default:
                break;
        }
    }
    // A syntax error also ends the loop, so it has to be reported here; otherwise a tree cut short
    // would look like a shorter document.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    // Gives an empty Node when no element was read, so the callers' checks fail on missing
    // content.
    return root.kids.value(0);
}

class Doc : public xmltest::ScoreDoc {
  public:
    // Writes the document anew on each call, so changes made to the data between two calls show up
    // in the second tree.
    Node tree() { return parse(text()); }
};

// The notes of measure m of part p.
QList<const Node*> notesOf(const Node& score, int p, int m) {
    // Both indexes count from 0 and must exist. Rests and chord members are note elements too, so
    // they take up places in the result.
    return score.all(QStringLiteral("part"))
        .at(p)
        ->all(QStringLiteral("measure"))
        .at(m)
        ->all(QStringLiteral("note"));
}

// The slide marks of a note of the given type ("start" or "stop").
QList<const Node*> slidesOf(const Node* n, const QString& type) {
    // A note without notations, or with marks of other kinds only, gives an empty list. One note
    // can carry a stop and a start at once, which is why the type is asked for.
    QList<const Node*> out;
    if (const Node* marks = n->child("notations"))
        for (const Node* s : marks->all("slide"))
            if (s->attrs.value("type") == type) out << s;
    return out;
}

// Whether a note is reached by a slide from the note before, not struck.
bool slidInto(const Node* n) {
    return !slidesOf(n, QStringLiteral("stop")).isEmpty();
}

TEST(MusicXmlWriterBars, EndWithTheBarOfTheLastEventAsTheMidiFileDoes) {
    // The expected counts follow from bars of 32 ticks. A note at 100 lies in the bar from 96 to
    // 128, the fourth. Sixteen bars end at 512, which opens no further bar, while a rest that
    // starts at 512 does. A note from 16 to 56 reaches into the second bar.
    const struct {
        const char* name;
        std::function<void(Doc&, qint64)> build;
        qsizetype bars;
    } rows[] = {
        {"a note at tick 100", [](Doc& d, qint64 p) { d.staff(p, 100, 8, {0}); }, 4},
        {"sixteen full bars",
         [](Doc& d, qint64 p) {
             for (qint64 b = 0; b < 16; ++b) d.staff(p, b * 32, 32, {0});
         },
         16},
        {"a rest on the seventeenth bar line",
         [](Doc& d, qint64 p) {
             for (qint64 b = 0; b < 16; ++b) d.staff(p, b * 32, 32, {0});
             d.staff(p, 512, 8, {-1});
         },
         17},
        {"a repeat of the last eight bars",
         [](Doc& d, qint64 p) {
             for (qint64 b = 0; b < 16; ++b) d.staff(p, b * 32, 32, {0});
             // The repeat covers ticks 256 to 512 and is played twice, yet the count stays 16: a
             // repeat is not unrolled into more measures.
             d.data().repeatList.append(std::make_shared<MelokuRepeat>(
                 MelokuRepeat{.position = 256, .length = 256, .count = 2}));
         },
         16},
        {"a note held past the last bar", [](Doc& d, qint64 p) { d.staff(p, 16, 40, {0}); }, 2},
        {"a signature change after the end",
         [](Doc& d, qint64 p) {
             // The note ends at 48, inside bar 2. The signature set for bar index 8 lies beyond it
             // and must not draw the score out that far.
             d.staff(p, 40, 8, {0});
             d.beat(8, 3, 4);
         },
         2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Doc d;
        const qint64 p = d.part(13);
        row.build(d, p);
        // The bar list and the written measures are counted separately, so a writer that drops or
        // adds a measure is caught even if the list is right.
        const auto bars = MelokuMusicXmlCreator::barList(d.data(), d.repo.getScoreLastPos());
        EXPECT_EQ(bars.size(), row.bars);
        EXPECT_EQ(d.tree().child("part")->all("measure").size(), row.bars);
    }
}

TEST(MusicXmlWriterBars, DamagedSignaturesAreSkippedAndNoneMeansFourFour) {
    Doc d;
    d.part(13);
    // Without this the document's own signature would still count and the fallback would not be
    // reached.
    d.data().beatList.clear();
    // One signature has no beats and the other a beat type of 0, which would give a bar of no
    // length or a division by zero. Both are passed over, so the bars fall back to 32 ticks and
    // position 72 lies in the third, from 64 to 96.
    d.beat(0, 0, 4);
    d.beat(0, 3, 0);
    auto bars = MelokuMusicXmlCreator::barList(d.data(), 72);
    ASSERT_EQ(bars.size(), 3);
    EXPECT_EQ(bars[2], (MelokuMusicXmlCreator::Bar{64, 32, 4, 4}));
    // The valid signature at the same bar now wins over the two damaged ones. A bar lasts 24
    // ticks, so position 72 is exactly the end of the third bar and no fourth one is added.
    d.beat(0, 3, 4);
    bars = MelokuMusicXmlCreator::barList(d.data(), 72);
    ASSERT_EQ(bars.size(), 3);
    EXPECT_EQ(bars[1], (MelokuMusicXmlCreator::Bar{24, 24, 3, 4}));
}

TEST(MusicXmlWriter, AnEmptyDocumentHasOneMeasureOfAttributesPerPart) {
    // No event is added, so the last position falls in no bar; the score must still have one
    // measure per part.
    Doc d;
    d.part(13, QStringLiteral("A"));
    d.part(3, QStringLiteral("B"));
    const Node score = d.tree();
    EXPECT_EQ(score.name, QStringLiteral("score-partwise"));
    EXPECT_EQ(score.attrs.value("version"), QStringLiteral("3.1"));
    EXPECT_EQ(score.names(), (QStringList{"part-list", "part", "part"}));
    const auto parts = score.child("part-list")->all("score-part");
    ASSERT_EQ(parts.size(), 2);
    // Part ids count from 1 in document order, so the second part is P2.
    EXPECT_EQ(parts[1]->attrs.value("id"), QStringLiteral("P2"));
    EXPECT_EQ(parts[1]->textOf("part-name"), QStringLiteral("B"));
    for (const Node* part : score.all("part")) {
        ASSERT_EQ(part->all("measure").size(), 1);
        const Node* m = part->child("measure");
        EXPECT_EQ(m->attrs.value("number"), QStringLiteral("1"));
        // Not even a rest is written for a part without events, so the measure holds its
        // attributes and nothing else.
        EXPECT_EQ(m->names(), QStringList{"attributes"});
        const Node* a = m->child("attributes");
        EXPECT_EQ(a->names(), (QStringList{"divisions", "key", "time", "clef"}));
        // With no tuplet to divide, a division is one tick, 8 to the quarter.
        EXPECT_EQ(a->textOf("divisions"), QStringLiteral("8"));
        EXPECT_EQ(a->child("key")->textOf("fifths"), QStringLiteral("0"));
        EXPECT_EQ(a->child("time")->textOf("beats"), QStringLiteral("4"));
        EXPECT_EQ(a->child("clef")->textOf("sign"), QStringLiteral("G"));
        EXPECT_EQ(a->child("clef")->textOf("line"), QStringLiteral("2"));
    }
}

TEST(MusicXmlWriter, PitchesOfTheTwelveSemitonesUseSharpsOnly) {
    const char* steps[12] = {"C", "C", "D", "D", "E", "F", "F", "G", "G", "A", "A", "B"};
    // An empty entry means that no alteration is expected; textOf gives the same empty string when
    // the alter element is absent.
    const char* alters[12] = {"", "1", "", "1", "", "", "1", "", "1", "", "1", ""};
    Doc d;
    const qint64 p = d.part(13);
    // Values 12 to 23 are keys 60 to 71, one whole octave, placed as quarters on successive beats.
    for (int r = 0; r < 12; ++r) d.staff(p, 8 * r, 8, {r + 12});
    const Node score = d.tree();
    for (int r = 0; r < 12; ++r) {
        SCOPED_TRACE(r);
        // Four quarters fill a bar, so the note of semitone r is number r % 4 of bar r / 4:
        // semitone 6 is the third note of the second bar.
        const Node* n = notesOf(score, 0, r / 4).at(r % 4);
        EXPECT_EQ(n->child("pitch")->textOf("step"), QLatin1String(steps[r]));
        EXPECT_EQ(n->child("pitch")->textOf("alter"), QLatin1String(alters[r]));
        // Value 12 sounds as key 60 on the Western staff, as MIDI plays it.
        EXPECT_EQ(n->child("pitch")->textOf("octave"), QStringLiteral("4"));
        EXPECT_EQ(n->textOf("duration"), QStringLiteral("8"));
        EXPECT_EQ(n->textOf("type"), QStringLiteral("quarter"));
    }
}

TEST(MusicXmlWriter, LengthsBecomePlainOrDottedNotesOrTiedRows) {
    using V = MelokuMusicXmlCreator::NoteValue;
    // Each row is a duration, the divisions of a quarter and the tuplet ratio, followed by the
    // pieces expected as length, type and dots. Six of 8 divisions is an eighth of 4 plus half of
    // it, so one dotted eighth; 5 has no such form and becomes 4 + 1. In a tuplet the shown value
    // is the duration times actual / normal: 8 of 24 is a third of a quarter, and 1/3 * 3/2 = 1/2,
    // an eighth.
    const struct {
        qint64 duration, divisions, actual, normal;
        QList<V> values;
    } cases[] = {
        {1, 8, 1, 1, {{1, "32nd", 0}}},
        {6, 8, 1, 1, {{6, "eighth", 1}}},
        {12, 8, 1, 1, {{12, "quarter", 1}}},
        {24, 8, 1, 1, {{24, "half", 1}}},
        {32, 8, 1, 1, {{32, "whole", 0}}},
        {5, 8, 1, 1, {{4, "eighth", 0}, {1, "32nd", 0}}},
        {20, 8, 1, 1, {{16, "half", 0}, {4, "eighth", 0}}},
        {40, 8, 1, 1, {{32, "whole", 0}, {8, "quarter", 0}}},
        // Tuplets: a triplet of a quarter shows eighths, a quintuplet and a
        // sextuplet of a quarter sixteenths, a triplet of a dotted quarter
        // dotted eighths.
        {8, 24, 3, 2, {{8, "eighth", 0}}},
        {8, 40, 5, 4, {{8, "16th", 0}}},
        {4, 24, 6, 4, {{4, "16th", 0}}},
        {12, 24, 3, 2, {{12, "eighth", 1}}},
        // One division of 24 to the quarter is no note value: the longest
        // type that fits carries it exactly.
        {1, 24, 1, 1, {{1, "128th", 0}}},
        // Pieces of many voices' tuplets in one voice reach the shortest
        // types MusicXML has, down to a 1024th.
        {1, 128, 1, 1, {{1, "512th", 0}}},
        {3, 256, 1, 1, {{3, "512th", 1}}},
        {5, 256, 1, 1, {{4, "256th", 0}, {1, "1024th", 0}}},
        {4, 1680, 105, 64, {{4, "1024th", 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.duration);
        EXPECT_EQ(MelokuMusicXmlCreator::noteValues(c.duration, c.divisions, c.actual, c.normal),
                  c.values);
    }
    // Indexed by n - 1: the normal count is the largest power of two not above n. So 3 goes in the
    // time of 2, 5 to 7 in the time of 4 and 9 in the time of 8.
    const QList<qint64> normals = {1, 2, 2, 4, 4, 4, 4, 8, 8};
    for (qint64 n = 1; n <= 9; ++n) {
        // A power of two stands for itself, which means that such a division needs no tuplet
        // ratio.
        const qint64 expected = n == 2 || n == 4 || n == 8 ? n : normals[n - 1];
        EXPECT_EQ(MelokuMusicXmlCreator::normalNotes(n), expected) << n;
    }
}

TEST(MusicXmlWriter, TupletsGetTheirShareTheirTypeAndTheirMarks) {
    Doc d;
    const qint64 p = d.part(13);
    // Two triplets of a quarter follow each other, the second made of rests. Dividing 8 ticks by 3
    // needs divisions of 8 * 3 = 24, so each piece lasts 64 / 8 = 8 divisions.
    d.staff(p, 0, 8, {0, 2, 4});
    d.staff(p, 8, 8, {-1, -1, -1});
    const Node score = d.tree();
    EXPECT_EQ(score.child("part")->child("measure")->child("attributes")->textOf("divisions"),
              QStringLiteral("24"));
    const auto notes = notesOf(score, 0, 0);
    // The six pieces end at tick 16 and one rest covers the other half of the bar. The size must
    // hold before the loop indexes into the list.
    ASSERT_EQ(notes.size(), 7);  // and the rest up to the bar line
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(notes[k]->textOf("duration"), QStringLiteral("8"));
        // Three in the time of two eighths, rests and notes alike.
        EXPECT_EQ(notes[k]->textOf("type"), QStringLiteral("eighth"));
        EXPECT_EQ(notes[k]->child("time-modification")->textOf("actual-notes"),
                  QStringLiteral("3"));
        EXPECT_EQ(notes[k]->child("time-modification")->textOf("normal-notes"),
                  QStringLiteral("2"));
        const Node* marks = notes[k]->child("notations");
        // The middle piece of three neither opens nor closes the bracket, so it has no notations
        // element at all rather than an empty one.
        if (k % 3 == 1) {
            EXPECT_EQ(marks, nullptr);
        } else {
            ASSERT_NE(marks, nullptr);
            EXPECT_EQ(marks->child("tuplet")->attrs.value("type"),
                      k % 3 == 0 ? QStringLiteral("start") : QStringLiteral("stop"));
        }
    }
    // The fourth note opens the second triplet. A rest element in place of a pitch shows that
    // silent pieces keep their own places in the tuplet.
    EXPECT_EQ(notes[3]->names().first(), QStringLiteral("rest"));
}

TEST(MusicXmlWriter, DivisionsTakeEveryTupletCount) {
    Doc d;
    const qint64 p = d.part(13);
    d.staff(p, 0, 8, {0, 0, 0});
    d.staff(p, 8, 8, {0, 0, 0, 0, 0});
    // A triplet and a quintuplet of a quarter need divisions that both 3 and 5 divide: 8 * 15 =
    // 120, so a piece lasts 40 or 24.
    EXPECT_EQ(MelokuMusicXmlCreator::divisionsOf(d.repo), 120);
    const Node score = d.tree();
    const auto measures = score.child("part")->all("measure");
    EXPECT_EQ(measures[0]->child("attributes")->textOf("divisions"), QStringLiteral("120"));
}

TEST(MusicXmlWriter, EventsAtOnePositionAreChordsAndSilenceIsRests) {
    Doc d;
    const qint64 p = d.part(13);
    // Both events start at 8 and last 4 ticks, so they share one stem. The silence before them is
    // a rest of 8, and the gap from 12 to 24 is a rest of 12, a dotted quarter. The note at 24
    // ends with the bar, so no rest follows it.
    d.staff(p, 8, 4, {0});
    d.staff(p, 8, 4, {4});
    d.staff(p, 24, 8, {7});  // a gap of 12 after the chord
    const Node score = d.tree();
    const auto notes = notesOf(score, 0, 0);
    ASSERT_EQ(notes.size(), 5);
    // A bar with a single voice is written without a voice element, so the rest has exactly these
    // three children.
    EXPECT_EQ(notes[0]->names(), (QStringList{"rest", "duration", "type"}));
    EXPECT_EQ(notes[0]->textOf("duration"), QStringLiteral("8"));
    EXPECT_EQ(notes[0]->textOf("type"), QStringLiteral("quarter"));
    EXPECT_EQ(notes[1]->names().first(), QStringLiteral("pitch"));
    // The chord element comes before the pitch and marks this note as sounding with the one before
    // it, so that a reader does not move on in time between them.
    EXPECT_EQ(notes[2]->names().first(), QStringLiteral("chord"));
    EXPECT_EQ(notes[3]->child("rest") != nullptr, true);
    EXPECT_EQ(notes[3]->textOf("duration"), QStringLiteral("12"));
    EXPECT_EQ(notes[3]->textOf("type"), QStringLiteral("quarter"));
    EXPECT_TRUE(notes[3]->child("dot"));
}

// "tie"/"tied" types of a note, as "stop start" in written order.
QString ties(const Node* n) {
    // The tie elements concern the sound and the tied marks the notation. Both are read in written
    // order and must agree, so a caller can test the returned string for both. A note without ties
    // gives an empty string.
    QStringList out;
    for (const Node* t : n->all("tie")) out << t->attrs.value("type");
    QStringList tied;
    if (const Node* marks = n->child("notations"))
        for (const Node* t : marks->all("tied")) tied << t->attrs.value("type");
    EXPECT_EQ(out, tied);
    return out.join(' ');
}

TEST(MusicXmlWriter, ANoteOverABarLineIsSplitThereWithATie) {
    Doc d;
    const qint64 p = d.part(13);
    // The note runs from 16 to 48 over the bar line at 32, so each side keeps 16 ticks. After it
    // come a rest from 48 to 56 and the note that ends the second bar.
    d.staff(p, 16, 32, {0});
    d.staff(p, 56, 8, {2});
    const Node score = d.tree();
    const auto first = notesOf(score, 0, 0);
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(first[1]->textOf("duration"), QStringLiteral("16"));
    EXPECT_EQ(ties(first[1]), QStringLiteral("start"));
    const auto second = notesOf(score, 0, 1);
    ASSERT_EQ(second.size(), 3);
    EXPECT_EQ(second[0]->textOf("duration"), QStringLiteral("16"));
    EXPECT_EQ(ties(second[0]), QStringLiteral("stop"));
    EXPECT_TRUE(second[1]->child("rest"));
    EXPECT_EQ(second[1]->textOf("duration"), QStringLiteral("8"));
    EXPECT_EQ(second[2]->child("pitch")->textOf("step"), QStringLiteral("D"));
}

TEST(MusicXmlWriter, ALengthWithoutANoteValueIsTiedNotesAndLongNotesTieOnInLaterBars) {
    Doc d;
    const qint64 p = d.part(13);
    d.beat(0, 3, 4);
    // Dropping the signature that was there before leaves 3/4 from the first bar on, so a bar is
    // 24 ticks long.
    d.data().beatList.removeFirst();
    d.staff(p, 0, 24, {0});   // a dotted half fills a 3/4 bar
    d.staff(p, 24, 5, {2});   // an eighth tied to a 32nd
    d.staff(p, 48, 60, {4});  // over two bar lines
    const Node score = d.tree();
    const auto first = notesOf(score, 0, 0);
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first[0]->textOf("type"), QStringLiteral("half"));
    EXPECT_TRUE(first[0]->child("dot"));
    const auto second = notesOf(score, 0, 1);
    // Only the two tied pieces of the 5 ticks are examined, 4 and 1. The rests that fill the bar
    // after them may be split in any way.
    ASSERT_GE(second.size(), 2);
    EXPECT_EQ(second[0]->textOf("type"), QStringLiteral("eighth"));
    EXPECT_EQ(ties(second[0]), QStringLiteral("start"));
    EXPECT_EQ(second[1]->textOf("type"), QStringLiteral("32nd"));
    EXPECT_EQ(ties(second[1]), QStringLiteral("stop"));
    // 60 ticks from tick 48: 24 in bar 3, 24 in bar 4 and 12 in bar 5,
    // which the bar list adds after the last position.
    EXPECT_EQ(ties(notesOf(score, 0, 2).at(0)), QStringLiteral("start"));
    // A bar in the middle of a long note both ends the tie from the bar before and starts the one
    // into the next, with the stop written first.
    EXPECT_EQ(ties(notesOf(score, 0, 3).at(0)), QStringLiteral("stop start"));
    EXPECT_EQ(ties(notesOf(score, 0, 4).at(0)), QStringLiteral("stop"));
    EXPECT_EQ(notesOf(score, 0, 4).at(0)->textOf("duration"), QStringLiteral("12"));
}

TEST(MusicXmlWriter, TupletsShowTheirCountInTheTimeOfTheLargestPowerOfTwoBelowIt) {
    const struct {
        // The type belongs to a quarter split n ways: 3 in the time of 2 eighths, and 5, 6 or 7 in
        // the time of 4 sixteenths.
        qint64 n, normal;
        const char* type;
    } rows[] = {{3, 2, "eighth"}, {5, 4, "16th"}, {6, 4, "16th"}, {7, 4, "16th"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.n);
        Doc d;
        const qint64 p = d.part(13);
        // Makes a list of n zeros, so one event holds n pieces of the same pitch.
        d.staff(p, 0, 8, QList<qint64>(row.n, 0));
        const Node score = d.tree();
        const auto notes = notesOf(score, 0, 0);
        // The loop stops at the tuplet's own notes; the rests that fill the bar behind them carry
        // no ratio.
        for (qint64 k = 0; k < row.n; ++k) {
            const Node* mod = notes[k]->child("time-modification");
            ASSERT_TRUE(mod);
            EXPECT_EQ(mod->textOf("actual-notes"), QString::number(row.n));
            EXPECT_EQ(mod->textOf("normal-notes"), QString::number(row.normal));
            EXPECT_EQ(notes[k]->textOf("type"), QLatin1String(row.type));
        }
    }
    // Four pieces of a quarter are plain sixteenths.
    Doc d;
    // Four is a power of two, so the pieces are 2 ticks each and no time-modification may appear.
    d.staff(d.part(13), 0, 8, {0, 0, 0, 0});
    const Node score = d.tree();
    const auto notes = notesOf(score, 0, 0);
    EXPECT_EQ(notes[0]->textOf("type"), QStringLiteral("16th"));
    EXPECT_FALSE(notes[0]->child("time-modification"));
}

TEST(MusicXmlWriter, OverlappingNotesGoIntoASecondVoiceAfterABackup) {
    Doc d;
    const qint64 p = d.part(13);
    d.staff(p, 0, 16, {0});
    d.staff(p, 0, 16, {4});  // a chord with the first
    // Equal starts are not enough for a chord: the lengths must match too, since chord members
    // share one written value. So the note of 8 ticks leaves the chord of 16 and opens voice 2.
    d.staff(p, 0, 8, {7});   // same start, shorter: another voice
    d.staff(p, 8, 8, {9});   // starts while the half sounds: second voice
    const Node score = d.tree();
    const Node* measure = score.child("part")->child("measure");
    QStringList written;
    // Turns the measure into one line per element in written order. A plus after the voice marks a
    // chord member, and moves are shown by their name and duration.
    for (const Node& k : measure->kids) {
        if (k.name == "attributes") continue;
        if (k.name != "note") {
            written << k.name + " " + k.textOf("duration");
            continue;
        }
        QString line = k.textOf("voice") + (k.child("chord") ? "+" : " ");
        line += k.child("rest") ? QStringLiteral("rest") : k.child("pitch")->textOf("step");
        written << line + " " + k.textOf("duration");
    }
    // Voice 1 fills the bar with a rest of 16 before the backup of 32 returns to its start. Voice
    // 2 ends at 16 and covers the remaining silence by a forward, so no second rest shows on the
    // staff.
    EXPECT_EQ(written, (QStringList{"1 C 16", "1+E 16", "1 rest 16", "backup 32", "2 G 8", "2 A 8",
                                    "forward 16"}));
}

TEST(MusicXmlWriter, ZeroLengthsAndPitchesOutsideTheOctavesAreLeftOut) {
    Doc d;
    const qint64 p = d.part(13);
    // An event of length 0 takes no time, so it can be neither a note nor a rest. Value -40 is key
    // 8 and value 200 is key 248, both outside the octaves that can be written.
    d.staff(p, 0, 0, {0});
    d.staff(p, 8, 8, {-40});  // key 8: octave -1
    d.staff(p, 16, 8, {200});
    d.staff(p, 24, 8, {2});
    // The raw text is searched for the forbidden forms first, and the same string is then parsed,
    // so both checks see one output.
    const QString text = d.text();
    EXPECT_FALSE(text.contains(QStringLiteral("<duration>0<")));
    EXPECT_FALSE(text.contains(QStringLiteral("<octave>-")));
    const Node score = parse(text);
    const auto notes = notesOf(score, 0, 0);
    QStringList written;
    for (const Node* n : notes)
        written << (n->child("rest") ? QStringLiteral("rest") : n->child("pitch")->textOf("step"));
    // The time of the notes left out is kept as silence: a single rest covers ticks 0 to 24 and
    // the D still starts on the fourth beat.
    EXPECT_EQ(written, (QStringList{"rest", "D"}));
}

TEST(MusicXmlWriter, TheTimeIsWrittenAgainOnlyWhereItChanges) {
    Doc d;
    const qint64 p = d.part(13);
    // The signature is placed by bar index, counted from 0, so bars 0 and 1 last 32 ticks and the
    // bars from index 2 on last 24.
    d.beat(2, 3, 4);
    // A note this late adds several bars after the change, which shows that the new signature is
    // not repeated in them.
    d.staff(p, 200, 8, {0});
    const Node score = d.tree();
    const auto measures = score.child("part")->all("measure");
    ASSERT_GT(measures.size(), 4);
    for (qsizetype m = 0; m < measures.size(); ++m) {
        SCOPED_TRACE(m);
        const Node* time = measures[m]->child("attributes")->child("time");
        // The first bar always states its time and bar index 2 states the change; in any other bar
        // the child must be absent.
        EXPECT_EQ(time != nullptr, m == 0 || m == 2);
        if (m == 2) {
            EXPECT_EQ(time->textOf("beats"), QStringLiteral("3"));
            EXPECT_EQ(time->textOf("beat-type"), QStringLiteral("4"));
        }
    }
}

TEST(MusicXmlWriter, ANarimonoStrokeIsAnEighth) {
    Doc d;
    const qint64 p = d.part(8);
    // The event lasts 16 ticks but the stroke is written with 4. The remaining 28 ticks of the bar
    // split into rests of 24 and 4, as 28 is no plain or dotted value.
    MelokuScore& e = d.event(p, 0, 16);
    e.narimonoList.append({.drum = 1, .value = 1, .connectLine = 0});
    const Node score = d.tree();
    const auto notes = notesOf(score, 0, 0);
    ASSERT_EQ(notes.size(), 3);  // the stroke, a dotted half and an eighth rest
    EXPECT_EQ(notes[0]->textOf("duration"), QStringLiteral("4"));
    EXPECT_EQ(notes[0]->textOf("type"), QStringLiteral("eighth"));
}

// One row per kind: a record that sounds and one that is written as a rest.
TEST(MusicXmlWriter, EachKindSortsItsRecordsIntoNotesAndRests) {
    // Each row names an instrument and has two builders, one that adds a record which sounds and
    // one that adds a record which does not. The records are brace lists in field order, so a new
    // or moved field in a record type changes what these rows mean.
    const struct {
        const char* name;
        qint64 inst, subInst;
        std::function<void(MelokuScore&)> sounding, silent;
    } rows[] = {
        {"shakuhachi", 0, 0,
         [](MelokuScore& e) {
             e.shakuhachiList.append({3, 0, 0});
         },
         [](MelokuScore& e) {
             e.shakuhachiList.append({-1, 0, 0});
         }},
        {"shinobue", 1, 0,
         [](MelokuScore& e) {
             e.shinobueList.append({3, 0, 0});
         },
         [](MelokuScore& e) {
             e.shinobueList.append({-1, 0, 0});
         }},
        {"shamisen", 2, 0,
         [](MelokuScore& e) {
             e.shamisenList.append({2, 1, 0, 0, 0, 0});
         },
         [](MelokuScore& e) {
             e.shamisenList.append({-1, 1, 0, 0, 0, 0});
         }},
        {"koto", 3, 0,
         [](MelokuScore& e) {
             e.kotoList.append({5, 0, 0, 0, {}, 0});
         },
         [](MelokuScore& e) {
             e.kotoList.append({53, 0, 0, 0, {}, 0});
         }},
        {"17-string koto", 4, 0,
         [](MelokuScore& e) {
             e.kotoList.append({5, 0, 0, 0, {}, 0});
         },
         [](MelokuScore& e) {
             e.kotoList.append({56, 0, 0, 0, {}, 0});
         }},
        {"taishou-goto", 5, 0,
         [](MelokuScore& e) {
             e.taishouList.append({4, 0, 0});
         },
         [](MelokuScore& e) {
             e.taishouList.append({-1, 0, 0});
         }},
        {"sanshin", 6, 0,
         [](MelokuScore& e) {
             e.sanshinList.append({2, 0, 1, 0, 0, 0});
         },
         [](MelokuScore& e) {
             e.sanshinList.append({-1, 0, 1, 0, 0, 0});
         }},
        {"taiko", 7, 0,
         [](MelokuScore& e) {
             e.taikoList.append({1, 0});
         },
         [](MelokuScore& e) {
             e.taikoList.append({-1, 0});
         }},
        {"narimono", 8, 0,
         [](MelokuScore& e) {
             e.narimonoList.append({4, 1, 0});
         },
         [](MelokuScore& e) {
             e.narimonoList.append({5, 1, 0});
         }},
        {"biwa", 9, 0,
         [](MelokuScore& e) {
             e.biwaList.append({2, 0, 1, 0, 0, 0});
         },
         [](MelokuScore& e) {
             e.biwaList.append({11, 0, 1, 0, 0, 0});
         }},
        {"biwa ユリ", 9, 0,
         [](MelokuScore& e) {
             e.biwaList.append({2, 0, 1, 0, 0, 0});
         },
         [](MelokuScore& e) {
             e.biwaList.append({2, 0, 1, 0, 8, 0});
         }},
        {"biwa スリ", 9, 0,
         [](MelokuScore& e) {
             e.biwaList.append({2, 0, 1, 0, 0, 0});
         },
         [](MelokuScore& e) {
             e.biwaList.append({2, 0, 1, 0, 11, 0});
         }},
        {"hichiriki", 10, 0,
         [](MelokuScore& e) {
             e.hichirikiList.append({1, 3, 0, 0});
         },
         [](MelokuScore& e) {
             e.hichirikiList.append({2, 3, 0, 0});
         }},
        {"ryuteki", 11, 0,
         [](MelokuScore& e) {
             e.ryutekiList.append({1, 3, 0, 0});
         },
         [](MelokuScore& e) {
             e.ryutekiList.append({2, 3, 0, 0});
         }},
        {"shou single", 12, 0,
         [](MelokuScore& e) {
             e.shouList.append({1, 5, 0});
         },
         [](MelokuScore& e) {
             e.shouList.append({1, 1, 0});
         }},
        {"shou hold", 12, 0,
         [](MelokuScore& e) {
             e.shouList.append({1, 5, 0});
         },
         [](MelokuScore& e) {
             e.shouList.append({3, 5, 0});
         }},
        {"Western staff", 13, 0, [](MelokuScore& e) { e.seiyouList.append(MelokuSeiyou{3}); },
         [](MelokuScore& e) { e.seiyouList.append(MelokuSeiyou{-1}); }},
        {"lyrics-pitch shamisen", 15, 2,
         [](MelokuScore& e) {
             e.shamisenList.append({2, 1, 0, 0, 0, 0});
         },
         [](MelokuScore& e) {
             e.shamisenList.append({-1, 1, 0, 0, 0, 0});
         }},
        {"lyrics-pitch koto", 15, 3,
         [](MelokuScore& e) {
             e.kotoList.append({5, 0, 0, 0, {}, 0});
         },
         [](MelokuScore& e) {
             e.kotoList.append({51, 0, 0, 0, {}, 0});
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Doc d;
        const qint64 p = d.part(row.inst, QStringLiteral("x"), row.subInst);
        // The sounding record fills the first beat and the silent one the second, so whatever the
        // second one adds shows up after the first note.
        row.sounding(d.event(p, 0, 8));
        row.silent(d.event(p, 8, 8));
        const Node score = d.tree();
        // The sounding record is the one note struck; the silent one adds
        // rests, or what the MIDI file makes of it.
        QStringList written;
        for (const Node* n : notesOf(score, 0, 0)) {
            // The order of the tests decides the label: a pitch tied on is held even if it also
            // carries a slide, and a pitch with neither mark counts as struck.
            bool tiedOn = false;
            for (const Node* t : n->all("tie")) tiedOn |= t->attrs.value("type") == "stop";
            const bool slid = slidInto(n);
            if (n->child("pitch")) written << (tiedOn ? "held" : slid ? "slid" : "pitch");
            // Rests in a row count once, because the silence up to the bar line may need several
            // note values.
            if (n->child("rest") && (written.isEmpty() || written.last() != "rest"))
                written << "rest";
        }
        // (The koto's 押放 bends the note down, a slide to a lower pitch; the
        // 17-string koto's 揺色 strikes it again.)
        const QStringList expected = row.inst == 3   ? QStringList{"pitch", "slid", "rest"}
                                     : row.inst == 4 ? QStringList{"pitch", "pitch", "rest"}
                                                     : QStringList{"pitch", "rest"};
        // The word held is in none of the expected lists, so a silent record that only prolonged
        // the first note would fail here.
        EXPECT_EQ(written, expected);
    }
}

TEST(MusicXmlWriter, EveryKindWritesTheKeysTheMidiFileSounds) {
    Doc d;
    const struct {
        qint64 inst, subInst;
        std::function<void(MelokuScore&)> records;
    } rows[] = {
        {0, 0,
         [](MelokuScore& e) {
             e.shakuhachiList = {{3, 0, 0}, {9, 1, 0}};
         }},
        {1, 0,
         [](MelokuScore& e) {
             e.shinobueList = {{3, 0, 0}, {12, 1, 0}};
         }},
        {2, 0,
         [](MelokuScore& e) {
             e.shamisenList = {{2, 1, 0, 0, 0, 0}, {5, 2, 0, 0, 0, 0}};
         }},
        {3, 0,
         [](MelokuScore& e) {
             e.kotoList = {{5, 0, 0, 0, {}, 0}, {3, 0, 0, 41 + 6, {}, 0}};
         }},
        {4, 0,
         [](MelokuScore& e) {
             e.kotoList = {{15, 0, 0, 0, {}, 0}, {57, 0, 0, 0, {}, 0}};
         }},
        {5, 0,
         [](MelokuScore& e) {
             e.taishouList = {{4, 0, 0}, {10, 0, 0}};
         }},
        {6, 0,
         [](MelokuScore& e) {
             e.sanshinList = {{2, 0, 1, 0, 0, 0}, {4, 0, 2, 0, 0, 0}};
         }},
        {7, 0,
         [](MelokuScore& e) {
             e.taikoList = {{1, 0}, {2, 1}};
         }},
        {8, 0,
         [](MelokuScore& e) {
             e.narimonoList = {{4, 1, 0}, {2, 3, 0}};
         }},
        {9, 0,
         [](MelokuScore& e) {
             e.biwaList = {{2, 0, 1, 0, 0, 0}, {1, 0, 4, 0, 4, 2}};
         }},
        {10, 0,
         [](MelokuScore& e) {
             e.hichirikiList = {{1, 3, 0, 0}, {1, 6, 0, 0}};
         }},
        {11, 0,
         [](MelokuScore& e) {
             e.ryutekiList = {{1, 3, 0, 0}, {1, 5, 0, 0}};
         }},
        {12, 0,
         [](MelokuScore& e) {
             e.shouList = {{1, 5, 0}, {2, 7, 0}};
         }},
        {13, 0,
         [](MelokuScore& e) {
             e.seiyouList = {MelokuSeiyou{0}, MelokuSeiyou{35}};
         }},
        {15, 2,
         [](MelokuScore& e) {
             e.shamisenList = {{2, 1, 0, 0, 0, 0}, {7, 3, 0, 0, 0, 0}};
         }},
    };
    for (const auto& row : rows) {
        // The parts are added in table order, so row p is part p in the score and track p + 1 in
        // the MIDI file.
        const qint64 p = d.part(row.inst, QStringLiteral("x"), row.subInst);
        MelokuScore& first = d.event(p, 0, 8);
        row.records(first);
        // The same records are used twice: with a count of 1 they sound together, and with a count
        // of 2 they follow each other. Both ways of reading an event are thus compared.
        first.count = 1;
        MelokuScore& later = d.event(p, 16, 8);
        row.records(later);
        later.count = 2;  // both records, as two pieces
    }
    // A tuning change of the koto part halfway: the later notes follow it.
    d.data().tuningList.append(std::make_shared<MelokuTuning>(
        MelokuTuning{.ch = 3, .position = 16, .tuning = 2, .key = 5, .customList = {}}));

    // One MIDI file and one score are written after all parts exist, from the same repository, so
    // a tuning rule applied in one writer and not the other shows as a difference in keys.
    const miditest::File midi = miditest::parse(MelokuMidiCreator(d.repo).midiSave(0));
    ASSERT_TRUE(midi.ok);
    const Node score = d.tree();
    const auto parts = score.all("part");
    for (qsizetype p = 0; p < qsizetype(std::size(rows)); ++p) {
        SCOPED_TRACE(testing::Message() << "inst " << rows[p].inst);
        QSet<qint64> midiKeys, xmlKeys;
        // A note-on with velocity 0 is a note-off in MIDI, so it is not counted as a sounding key.
        for (const miditest::Event& e : midi.tracks.at(p + 1).events)
            if ((quint8(e.bytes.at(0)) & 0xF0) == 0x90 && e.bytes.at(2) != 0)
                midiKeys << quint8(e.bytes.at(1));
        // Semitones above C, indexed by the letter's distance from A: A is 9, B is 11 and C is 0.
        // Octave 4 with step C gives (4 + 1) * 12 + 0 = key 60.
        const int steps[7] = {9, 11, 0, 2, 4, 5, 7};
        for (const Node* m : parts.at(p)->all("measure")) {
            for (const Node* n : m->all("note")) {
                const Node* pitch = n->child("pitch");
                if (!pitch) continue;
                xmlKeys << (pitch->textOf("octave").toLongLong() + 1) * 12 +
                               steps[pitch->textOf("step").at(0).unicode() - 'A'] +
                               pitch->textOf("alter").toLongLong();
            }
        }
        // Two empty sets would be equal, so the MIDI side must have sounded something for the
        // comparison to count.
        EXPECT_FALSE(midiKeys.isEmpty());
        // The sets compare which keys occur, not how often or when; the timing tests further down
        // compare the places.
        EXPECT_EQ(xmlKeys, midiKeys);
    }
}

TEST(MusicXmlWriter, EveryPartNamesTheProgramAndChannelOfItsMidiTrack) {
    Doc d;
    for (const xmltest::KindRow& kind : xmltest::everyKind()) {
        const qint64 p = d.part(kind.inst, QString::fromUtf8(kind.name), kind.subInst);
        MelokuScore& e = d.event(p, 0, 8);
        // Each part needs an event that sounds, so that its track and its entry in the part list
        // describe an instrument in use.
        xmltest::appendSounding(e, kind.inst, kind.subInst, 0);
    }
    d.data().chList[14]->playInst = 3;  // another program of the lyrics shamisen
    const miditest::File midi = miditest::parse(MelokuMidiCreator(d.repo).midiSave(0));
    ASSERT_TRUE(midi.ok);
    const Node score = d.tree();
    const auto parts = score.child("part-list")->all("score-part");
    ASSERT_EQ(parts.size(), xmltest::everyKind().size());
    QSet<QString> programs;
    // Part p is matched to track p + 1, since the first track belongs to no part.
    for (qsizetype p = 0; p < parts.size(); ++p) {
        SCOPED_TRACE(xmltest::everyKind()[p].name);
        const QString id = QStringLiteral("P%1").arg(p + 1);
        const Node* instrument = parts[p]->child("score-instrument");
        ASSERT_TRUE(instrument);
        // The instrument id starts with its part's id and a hyphen, which keeps it apart from the
        // instruments of the other parts. The midi-instrument must repeat it exactly, as that is
        // how the two are joined.
        EXPECT_TRUE(instrument->attrs.value("id").startsWith(id + "-"));
        EXPECT_EQ(instrument->textOf("instrument-name"),
                  QString::fromUtf8(xmltest::everyKind()[p].name));
        const Node* midiInstrument = parts[p]->child("midi-instrument");
        ASSERT_TRUE(midiInstrument);
        EXPECT_EQ(midiInstrument->attrs.value("id"), instrument->attrs.value("id"));
        // The track's first program change, counted from 1 as MusicXML
        // counts programs and channels; parts past the fifteenth have no
        // track and no channel.
        if (p + 1 >= midi.tracks.size()) {
            EXPECT_FALSE(midiInstrument->child("midi-channel"));
            continue;
        }
        // Starting from -1 keeps the first program change: once a program is stored, later ones
        // fail the condition. The low four bits of the status byte are the channel.
        int program = -1, channel = -1;
        for (const miditest::Event& e : midi.tracks[p + 1].events)
            if ((quint8(e.bytes.at(0)) & 0xF0) == 0xC0 && program < 0) {
                program = quint8(e.bytes.at(1));
                channel = quint8(e.bytes.at(0)) & 0x0F;
            }
        ASSERT_GE(program, 0);
        // MIDI bytes count programs and channels from 0 and MusicXML from 1, so both are raised by
        // one.
        EXPECT_EQ(midiInstrument->textOf("midi-program"), QString::number(program + 1));
        EXPECT_EQ(midiInstrument->textOf("midi-channel"), QString::number(channel + 1));
        programs << midiInstrument->textOf("midi-program");
    }
    // Guards against a writer that gives every part the same program; at least six different ones
    // must occur.
    EXPECT_GT(programs.size(), 5);
}

TEST(MusicXmlWriter, ALyricsPartHasMeasuresWithoutNotes) {
    Doc d;
    const qint64 p = d.part(14);
    // Lyrics make no sound, so the part gets neither notes nor rests. Its events still count for
    // the length: the one at 40 lies in the second bar, from 32 to 64.
    MelokuScore& e = d.event(p, 0, 8);
    e.kashiList.append({QStringLiteral("さ")});
    d.event(p, 40, 8);
    const Node score = d.tree();
    const auto measures = score.child("part")->all("measure");
    ASSERT_EQ(measures.size(), 2);  // up to the bar of the event at 40
    for (const Node* m : measures) EXPECT_EQ(m->names(), QStringList{"attributes"});
}

TEST(MusicXmlWriter, StrokesThatSoundTogetherAreOneChord) {
    // (A sweep's and a run's strokes sound one after another: see
    // MusicXmlTiming.)
    Doc d;
    const qint64 koto = d.part(3);
    d.event(koto, 8, 8).kotoList.append(MelokuKoto{57, 0, 0, 0, {}, 0});
    const qint64 shou = d.part(12);
    d.event(shou, 0, 8).shouList.append(MelokuShou{2, 7, 0});
    d.event(shou, 8, 8).shouList.append(MelokuShou{2, 2, 0});
    const Node score = d.tree();
    // Groups the notes by the chord element: a note without it opens a new group of 1, and one
    // with it adds to the last group. Rests are skipped, and each note must last the full 8
    // divisions of its event.
    const auto chordSizes = [&](int part) {
        QList<int> sizes;
        for (const Node* n : notesOf(score, part, 0)) {
            if (n->child("rest")) continue;
            if (n->child("chord"))
                ++sizes.last();
            else
                sizes << 1;
            EXPECT_EQ(n->textOf("duration"), QStringLiteral("8"));
        }
        return sizes;
    };
    // A single record can stand for several keys. The koto record gives 2 notes and the two shou
    // records give 5 and 6, so the result has one group for each event.
    EXPECT_EQ(chordSizes(0), (QList<int>{2}));
    EXPECT_EQ(chordSizes(1), (QList<int>{5, 6}));
}

TEST(MusicXmlWriter, PitchesTakeThePartsFirstTuningOrADefault) {
    Doc d;
    const qint64 p = d.part(2);
    d.event(p, 0, 8).shamisenList.append({0, 1, 0, 0, 0, 0});
    // The step is read through a temporary tree, which lives until the end of this statement; the
    // string taken out of it is a copy.
    const QString withOwn =
        d.tree().child("part")->child("measure")->child("note")->child("pitch")->textOf("step");
    // With no tuning left the second writing has to fall back on the default, and the open string
    // must still come out at the same step.
    d.data().tuningList.clear();
    const QString withNone =
        d.tree().child("part")->child("measure")->child("note")->child("pitch")->textOf("step");
    EXPECT_EQ(withNone, withOwn);
}

TEST(MusicXmlWriter, ControlCharactersInPartNamesBecomeSpaces) {
    Doc d;
    // The literal is split after \x01 because b is a hexadecimal digit and would otherwise join
    // the escape. Newline and tab may stand in XML 1.0 and survive, while the control character
    // and the lone surrogate each become one space.
    d.part(13, QStringLiteral("a\x01"
                              "b\nc\td") +
                   QChar(0xD800) + QStringLiteral("e"));
    const QString text = d.text();
    const Node score = parse(text);
    EXPECT_EQ(score.child("part-list")->child("score-part")->textOf("part-name"),
              QStringLiteral("a b\nc\td e"));
    // Three characters that XML 1.0 does not allow give three spaces. The emoji is two code units
    // in a QString, a proper surrogate pair, and must not be taken for lone surrogates.
    EXPECT_EQ(MelokuMusicXmlCreator::xmlSafe(QStringLiteral("\x01\x1F") + QChar(0xFFFE) +
                                             QStringLiteral("😀")),
              QStringLiteral("   😀"));
}

// ---- structure ---------------------------------------------------------

// Child order of the MusicXML partwise schema, for everything written.
const QMap<QString, QStringList>& childOrder() {
    // Serves as the order and also as the list of permitted children: a name missing from its
    // parent's list fails. An element that is no key here is a leaf and may have no children.
    static const QMap<QString, QStringList> order = {
        {"score-partwise", {"part-list", "part"}},
        {"part-list", {"score-part"}},
        {"score-part", {"part-name", "score-instrument", "midi-instrument"}},
        {"score-instrument", {"instrument-name"}},
        {"midi-instrument", {"midi-channel", "midi-program"}},
        {"part", {"measure"}},
        {"measure", {"attributes", "note"}},  // backup and forward rank as notes
        {"attributes", {"divisions", "key", "time", "clef"}},
        {"key", {"fifths"}},
        {"time", {"beats", "beat-type"}},
        {"clef", {"sign", "line"}},
        {"note",
         {"chord", "pitch", "rest", "duration", "tie", "voice", "type", "dot", "time-modification",
          "notations"}},
        {"backup", {"duration"}},
        {"forward", {"duration"}},
        {"pitch", {"step", "alter", "octave"}},
        {"time-modification", {"actual-notes", "normal-notes"}},
        {"notations", {"tied", "tuplet", "slide"}},
    };
    return order;
}

void expectSchemaOrder(const Node& n) {
    const auto it = childOrder().find(n.name);
    // Leaves such as duration or step hold text only. A container that the writer starts to use
    // must be added to the table, or its children are reported here.
    if (it == childOrder().end()) {
        EXPECT_TRUE(n.kids.isEmpty()) << n.name.toStdString();
        return;
    }
    // The highest rank seen so far. Ranks may stay the same, so repeated measures, notes or dots
    // pass, but a child that belongs before its predecessor fails.
    qsizetype last = 0;
    for (const Node& k : n.kids) {
        // Voices alternate with moves inside a measure, so a backup or forward takes the rank of a
        // note and may stand before or after one. The attributes must still come first.
        const bool move = n.name == "measure" && (k.name == "backup" || k.name == "forward");
        const qsizetype at = it->indexOf(move ? QStringLiteral("note") : k.name);
        EXPECT_GE(at, 0) << k.name.toStdString() << " in " << n.name.toStdString();
        EXPECT_GE(at, last) << k.name.toStdString() << " in " << n.name.toStdString();
        if (n.name == "note") {
            // A note either sounds or is silent, so the two elements exclude each other even
            // though both have a rank in the order.
            EXPECT_FALSE(n.child("pitch") && n.child("rest"));
        }
        last = std::max(last, at);
        expectSchemaOrder(k);
    }
}

// Every measure lasts its bar: the first voice's notes (chord notes not
// counted) add up to the bar's length, and no later voice, reached by a
// backup and moved on by forwards, runs before the bar's start or past its
// end (for a part that has notes at all).
void expectMeasuresFillTheirBars(const Node& score, const QList<MelokuMusicXmlCreator::Bar>& bars) {
    for (const Node* part : score.all("part")) {
        const auto measures = part->all("measure");
        ASSERT_EQ(measures.size(), bars.size());
        // A part such as lyrics has no note in any measure, so there are no durations to add up
        // and the part is passed over.
        const bool silent = std::all_of(measures.begin(), measures.end(),
                                        [](const Node* m) { return !m->child("note"); });
        if (silent) continue;
        const qint64 divisions = measures[0]->child("attributes")->textOf("divisions").toLongLong();
        for (qsizetype m = 0; m < measures.size(); ++m) {
            SCOPED_TRACE(m + 1);
            // Bars are measured in ticks, 8 to the quarter, and durations in divisions. A bar of
            // 32 ticks at 24 divisions lasts 32 * 24 / 8 = 96.
            const qint64 length = bars[m].length * divisions / 8;
            qint64 position = 0;
            bool firstVoice = true;
            for (const Node& k : measures[m]->kids) {
                // Elements without a duration, such as attributes, give 0 and do not move the
                // position.
                const qint64 d = k.textOf("duration").toLongLong();
                if (k.name == "note" && !k.child("chord")) position += d;
                if (k.name == "forward") position += d;
                if (k.name == "backup") {
                    // The first backup ends the first voice, which must have reached the bar line
                    // exactly. Later voices may stop earlier, so they are held only to the limits
                    // below.
                    if (firstVoice) EXPECT_EQ(position, length);
                    firstVoice = false;
                    position -= d;
                }
                // Checked after each child, so a backup that goes too far or a note that crosses
                // the bar line is caught where it happens.
                EXPECT_GE(position, 0);
                EXPECT_LE(position, length);
                if (k.name == "note") EXPECT_GT(d, 0);
            }
            // With no backup in the measure there is just one voice, and its end can only be
            // checked here.
            if (firstVoice) EXPECT_EQ(position, length);
        }
    }
}

TEST(MusicXmlStructure, EveryOutputIsWellFormedInSchemaOrderWithoutADocumentType) {
    // The tool is looked up on the search path, and the test fails rather than skips when it is
    // not installed.
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    ASSERT_FALSE(xmllint.isEmpty()) << "xmllint (libxml2-utils) is needed";
    QList<std::function<void(Doc&)>> documents = {
        [](Doc&) {},
        [](Doc& d) {
            const qint64 p = d.part(13, QStringLiteral("名\x01前"));
            d.staff(p, 8, 4, {0});
            d.staff(p, 8, 4, {4});
            d.staff(p, 16, 8, {1, 2, 3});
            d.staff(p, 24, 8, {-1, -1, -1, -1, -1});
            // Bar index 1 becomes 3/8 and lasts 12 ticks, from 32 to 44. The next note starts at
            // 44 and fills the bar after it, so a short bar stands between sounding ones.
            d.beat(1, 3, 8);
            d.staff(p, 44, 12, {35});
        },
        [](Doc& d) {
            d.event(d.part(3), 0, 8).kotoList.append(MelokuKoto{3, 0, 0, 41 + 5, {}, 0});
            d.event(d.part(12), 4, 8).shouList.append(MelokuShou{2, 7, 0});
            d.event(d.part(8), 4, 8).narimonoList.append(MelokuNarimono{2, 1, 0});
            d.event(d.part(14), 4, 8).kashiList.append({QStringLiteral("か")});
        },
    };
    QTemporaryDir dir;
    for (qsizetype i = 0; i < documents.size(); ++i) {
        SCOPED_TRACE(i);
        Doc d;
        // The first builder adds nothing, so it gets one part here and stands for the empty score.
        if (i == 0) d.part(13);
        documents[i](d);
        const QString text = d.text();
        EXPECT_TRUE(text.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")));
        bool doctype = false;
        const Node score = parse(text, &doctype);
        EXPECT_FALSE(doctype);
        expectSchemaOrder(score);
        // The bars are computed from the same data that was just written, so the measures must
        // match them in number and length.
        expectMeasuresFillTheirBars(
            score, MelokuMusicXmlCreator::barList(d.data(), d.repo.getScoreLastPos()));
        QFile file(dir.filePath(QStringLiteral("out%1.musicxml").arg(i)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        // Closing flushes the text to disk, so xmllint reads the complete file.
        file.close();
        QProcess lint;
        // With --noout xmllint parses the file and prints nothing but errors. This gives a second
        // parser's verdict besides Qt's; the order of the elements is covered by the check above.
        lint.start(xmllint, {QStringLiteral("--noout"), file.fileName()});
        // The exit code is valid only after the process has ended, so the test waits for up to a
        // minute first.
        ASSERT_TRUE(lint.waitForFinished(60000));
        EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
    }
}

// ---- round trip through the importer ------------------------------------

struct Note {
    qint64 position, length, value;
    bool operator==(const Note&) const = default;
};

QList<Note> staffNotes(const MelokuData& data, qint64 part) {
    // Takes the first value of each event of the part and leaves out rests, whose value is
    // negative. The notes keep the order of the score list, and comparisons of two results depend
    // on it.
    QList<Note> out;
    for (const auto& e : data.scoreList)
        if (e->ch == part && !e->seiyouList.isEmpty() && e->seiyouList[0].value >= 0)
            out.append({e->position, e->length, e->seiyouList[0].value});
    return out;
}

QList<Note> roundTrip(Doc& d) {
    const QString text = d.text();
    MelokuRepository other;
    MelokuMidiLoader loader(other);
    // The same text is loaded twice into a fresh repository, first with true and then with false,
    // and both calls must succeed before the notes are read.
    EXPECT_TRUE(loader.musicXMLLoad(true, text, 0, 0));
    // Window 4 gives back the values of a Western-staff part.
    EXPECT_TRUE(loader.musicXMLLoad(false, text, 0, 4));
    // The notes are taken from the last part of the loaded document.
    return staffNotes(other.getData(), other.getData().chList.size() - 1);
}

TEST(MusicXmlRoundTrip, AStaffPartComesBackAsItWas) {
    // No note crosses a bar line and none is a tuplet, so the loaded notes can be compared one for
    // one. The notes at 16 and at 96 are chords, and the last two bars, from 64 to 112, are in
    // 3/4.
    Doc d;
    const qint64 p = d.part(13);
    d.beat(2, 3, 4);
    d.staff(p, 0, 8, {0});
    d.staff(p, 12, 4, {5});
    d.staff(p, 16, 8, {7});
    d.staff(p, 16, 8, {11});
    d.staff(p, 16, 8, {14});
    d.staff(p, 40, 2, {35});
    d.staff(p, 64, 24, {1});
    d.staff(p, 96, 16, {20});
    d.staff(p, 96, 16, {24});
    // Taken from the data itself and not from the text, so an error shared by writing and parsing
    // cannot hide.
    const QList<Note> before = staffNotes(d.data(), p);
    EXPECT_EQ(roundTrip(d), before);
    expectMeasuresFillTheirBars(d.tree(),
                                MelokuMusicXmlCreator::barList(d.data(), d.repo.getScoreLastPos()));
}

TEST(MusicXmlRoundTrip, NotesAfterATupletKeepTheirPlaces) {
    Doc d;
    const qint64 p = d.part(13);
    d.staff(p, 0, 8, {0, 2, 4});
    d.staff(p, 8, 8, {5, 7, 9, 11, 12});
    d.staff(p, 16, 4, {2});
    d.staff(p, 24, 8, {4});
    d.staff(p, 40, 8, {7, 9, 11});
    d.staff(p, 52, 4, {12});
    expectMeasuresFillTheirBars(d.tree(),
                                MelokuMusicXmlCreator::barList(d.data(), d.repo.getScoreLastPos()));
    // The pieces of a triplet of 8 ticks are 8/3 ticks long and do not all start on whole ticks,
    // so only the plain notes are compared. Their places show that the rounding inside a tuplet
    // does not push later notes along.
    QList<Note> after;
    for (const Note& n : roundTrip(d))
        if (n.position == 16 || n.position == 24 || n.position == 52) after << n;
    EXPECT_EQ(after, (QList<Note>{{16, 4, 2}, {24, 8, 4}, {52, 4, 12}}));
}

}  // namespace

namespace {

// A note the written score attacks: its key and where it starts, in 96ths of
// a quarter note (exactly, as a fraction of them).
struct Attack {
    // The MIDI key number, with middle C, octave 4, as 60.
    qint64 key = 0;
    double at = 0;
};

// The notes every part of the score attacks: notes that are neither tied on
// nor slid into from the one before, placed by walking the durations,
// chords, backups and forwards; and a check of every measure's shape (each
// voice fills at most its bar, at most four voices, every tuplet opened and
// closed in the same measure and voice) and of the part's ties and slides
// (a tie ends on the pitch it started from, in its voice; every slide that
// starts stops).
QList<QList<Attack>> attacksOf(const Node& score) {
    QList<QList<Attack>> out;
    const int steps[7] = {9, 11, 0, 2, 4, 5, 7};
    for (const Node* part : score.all("part")) {
        QList<Attack> attacks;
        // The factor in force until the part's first divisions element is read; it then holds over
        // later measures.
        double divisions = 8;
        double barStart = 0;
        // Ties and slides are kept across measures because they may cross a bar line, whereas the
        // count of open tuplets starts anew in each measure.
        QMap<QString, QList<qint64>> openTies;  // pitches tied on, by voice
        QMap<QString, int> openSlides;          // by number
        for (const Node* m : part->all("measure")) {
            SCOPED_TRACE(m->attrs.value("number").toStdString());
            // at is where the next note starts, lastStart is what a chord member shares, and reach
            // is the furthest end of a note in the bar.
            double at = barStart, lastStart = barStart, reach = barStart;
            QMap<QString, int> openTuplets;
            QSet<QString> voices;
            for (const Node& k : m->kids) {
                if (k.name == "attributes") {
                    if (k.child("divisions")) divisions = k.textOf("divisions").toDouble();
                    continue;
                }
                // Converts to 96ths of a quarter: a triplet piece of 8 at 24 divisions is 8 * 96 /
                // 24 = 32. Floating point allows for divisions that do not divide evenly.
                const double d = k.textOf("duration").toDouble() * 96 / divisions;
                if (k.name == "backup") at -= d;
                if (k.name == "forward") at += d;
                if (k.name != "note") continue;
                const QString voice = k.textOf("voice");
                voices << voice;
                // A chord member starts with the note before it and does not move the position on,
                // so a following chord member gets the same start again.
                const double start = k.child("chord") ? lastStart : at;
                if (!k.child("chord")) at += d;
                lastStart = start;
                reach = std::max(reach, at);
                if (const Node* marks = k.child("notations")) {
                    for (const Node* t : marks->all("tuplet")) {
                        if (t->attrs.value("type") == "start") ++openTuplets[voice];
                        if (t->attrs.value("type") == "stop") {
                            EXPECT_GT(openTuplets[voice], 0) << "a tuplet stop without a start";
                            --openTuplets[voice];
                        }
                    }
                }
                bool tiedOn = false;
                for (const Node* t : k.all("tie")) tiedOn |= t->attrs.value("type") == "stop";
                // Stops are taken before starts, so a note in the middle of a slide closes the
                // number it was reached by and may open the same number again.
                for (const Node* sl : slidesOf(&k, "stop"))
                    EXPECT_GT(openSlides[sl->attrs.value("number")]--, 0)
                        << "a slide stop without a start";
                for (const Node* sl : slidesOf(&k, "start")) {
                    // The schema's number levels are 1 to 6.
                    const int number = sl->attrs.value("number").toInt();
                    EXPECT_TRUE(number >= 1 && number <= 6) << "slide number " << number;
                    ++openSlides[sl->attrs.value("number")];
                }
                const Node* pitch = k.child("pitch");
                if (!pitch) continue;
                const qint64 key = (pitch->textOf("octave").toLongLong() + 1) * 12 +
                                   steps[pitch->textOf("step").at(0).unicode() - 'A'] +
                                   pitch->textOf("alter").toLongLong();
                for (const Node* t : k.all("tie")) {
                    QList<qint64>& open = openTies[voice];
                    // The loop takes the ties in written order, stop before start. The stop
                    // removes the key that an earlier note left open in this voice, and a start
                    // then puts it back for the next one.
                    if (t->attrs.value("type") == "stop")
                        EXPECT_TRUE(open.removeOne(key))
                            << "a tie into key " << key << " at " << start
                            << " that no note of its pitch started";
                    else
                        open << key;
                }
                // A note tied on or slid into continues a sound already counted, so it adds no
                // attack. Its ties and slides have still been checked above.
                if (!tiedOn && !slidInto(&k)) attacks << Attack{key, start};
            }
            for (auto it = openTuplets.begin(); it != openTuplets.end(); ++it)
                EXPECT_EQ(it.value(), 0)
                    << "a tuplet left open in voice " << it.key().toStdString();
            EXPECT_LE(voices.size(), 4);
            // The next bar starts where the longest voice ended. This uses the written durations
            // alone, so a bar written too short would shift the notes after it and show up against
            // the MIDI file.
            barStart = reach;
        }
        // Ties are checked once the whole part is read; one still open here would lead into a note
        // that does not exist.
        for (auto it = openTies.begin(); it != openTies.end(); ++it)
            EXPECT_TRUE(it.value().isEmpty())
                << "ties left open in voice " << it.key().toStdString();
        for (auto it = openSlides.begin(); it != openSlides.end(); ++it)
            EXPECT_EQ(it.value(), 0) << "slide " << it.key().toStdString() << " left open";
        out << attacks;
    }
    return out;
}

// The notes the MIDI file plays, per part track: key and start in 96ths.
QList<QList<Attack>> midiAttacksOf(MelokuRepository& repo) {
    const miditest::File midi = miditest::parse(MelokuMidiCreator(repo).midiSave(0));
    EXPECT_TRUE(midi.ok);
    QList<QList<Attack>> out;
    // Track 0 carries no part, so the list starts with the track of the first part and lines up
    // with the score's parts.
    for (qsizetype t = 1; t < midi.tracks.size(); ++t) {
        QList<Attack> attacks;
        for (const miditest::Event& e : midi.tracks[t].events)
            if ((quint8(e.bytes.at(0)) & 0xF0) == 0x90 && e.bytes.at(2) != 0)
                attacks << Attack{quint8(e.bytes.at(1)), double(e.tick)};
        out << attacks;
    }
    return out;
}

// Every note of the MIDI file is one the score attacks at its key, within a
// MIDI tick (which rounds the exact places of tuplets and strokes down), and
// the score attacks nothing more. Where `strokesMove`, a note may instead be
// attacked on a 64th note (6 MIDI ticks) at most half a 64th from where the
// MIDI file sounds it: the strokes of sweeps and runs, and pieces of tuplets
// no reader divides.
void expectSameAttacks(Doc& d, bool strokesMove = false) {
    // Both files are written from the same repository in its present state, so settings such as
    // pitch bend must be made before this call.
    const QList<QList<Attack>> midi = midiAttacksOf(d.repo);
    const QList<QList<Attack>> xml = attacksOf(d.tree());
    ASSERT_EQ(midi.size(), xml.size());
    for (qsizetype p = 0; p < midi.size(); ++p) {
        SCOPED_TRACE(testing::Message() << "part " << p);
        // A copy from which each match is removed, so two equal MIDI notes need two equal attacks
        // in the score, and what is left at the end is surplus.
        QList<Attack> left = xml[p];
        for (const Attack& a : midi[p]) {
            const auto it = std::find_if(left.begin(), left.end(), [&](const Attack& x) {
                if (x.key != a.key) return false;
                // MIDI ticks are rounded down, so the exact place lies from the tick up to just
                // below the next one. The second piece of a quintuplet of a quarter is at 96 / 5 =
                // 19.2 and matches tick 19.
                if (x.at >= a.at - 1e-6 && x.at < a.at + 1) return true;
                // A 64th is 96 / 16 = 6 units, so a moved note must sit on a multiple of 6 and at
                // most 3 from the MIDI note. The small margins absorb floating-point error.
                const bool on64th = std::abs(x.at / 6 - std::round(x.at / 6)) < 1e-6;
                return strokesMove && on64th && std::abs(x.at - a.at) <= 3 + 1e-6;
            });
            EXPECT_NE(it, left.end()) << "key " << a.key << " at " << a.at;
            if (it != left.end()) left.erase(it);
        }
        // Notes the score strikes and the MIDI file does not, for example a continued sound whose
        // tie or slide mark is missing.
        for (const Attack& x : left) ADD_FAILURE() << "extra key " << x.key << " at " << x.at;
    }
}

TEST(MusicXmlTiming, ASweepIsItsStrokesWhereTheMidiFileSoundsThem) {
    Doc d;
    // Koto strings 3 to 6 in a quarter: four sixteenths; 13 to 1 on the
    // 17-string koto in a half: thirteen strokes, each on the 64th nearest
    // to it; a triplet whose middle piece sweeps three strings.
    const qint64 koto = d.part(3);
    d.event(koto, 0, 8).kotoList.append(MelokuKoto{3, 0, 0, 41 + 5, {}, 0});
    MelokuScore& tuplet = d.event(koto, 8, 8, 3);
    tuplet.kotoList = {MelokuKoto{1, 0, 0, 0, {}, 0}, MelokuKoto{5, 0, 0, 41 + 7, {}, 0},
                       MelokuKoto{2, 0, 0, 0, {}, 0}};
    const qint64 koto17 = d.part(4);
    d.event(koto17, 0, 16).kotoList.append(MelokuKoto{13, 0, 0, 41 + 1, {}, 0});
    // A biwa run over three strings in a quarter: an eighth triplet.
    const qint64 biwa = d.part(9);
    d.event(biwa, 0, 8).biwaList.append(MelokuBiwa{1, 0, 4, 0, 4, 2});
    // Moved strokes are accepted for the whole document, since some of these sweeps fit no small
    // tuplet.
    expectSameAttacks(d, true);

    const Node score = d.tree();
    const auto notes = notesOf(score, 0, 0);
    // The plus marks a chord member, so the expected list also says that the four strokes follow
    // each other and do not sound together.
    QStringList first;
    for (int k = 0; k < 4; ++k)
        first << notes[k]->textOf("type") + (notes[k]->child("chord") ? "+" : "");
    EXPECT_EQ(first, (QStringList{"16th", "16th", "16th", "16th"}));
}

TEST(MusicXmlTiming, StrokesNoSmallTupletHoldsMoveToTheNearest64thOrShareAChord) {
    const struct {
        const char* name;
        // Strokes are spread evenly over the length. Seventeen in a half are 192 / 17, about 11.3
        // units apart, wider than a 64th of 6, so each finds its own place. Thirteen in a 16th are
        // 24 / 13, about 1.8 apart, so several round to the same 64th.
        qint64 inst, top, length;
        const char* divisions;
        bool chords;
    } rows[] = {
        // Seventeen strokes in a half, 2/17 of a quarter apart: each on its
        // own 64th, no tuplet of seventeen.
        {"17 strokes in a half", 4, 17, 16, "16", false},
        // Thirteen strokes in a 16th, closer than a 64th: those nearest to
        // one 64th sound together.
        {"13 strokes in a 16th", 3, 13, 2, "16", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Doc d;
        const qint64 koto = d.part(row.inst);
        // Sweep value 41: down to string 1.
        d.event(koto, 0, row.length).kotoList.append(MelokuKoto{row.top, 0, 0, 41, {}, 0});
        // A second part with one plain quarter goes through the same comparison next to the sweep.
        d.staff(d.part(13), 0, 8, {0});
        expectSameAttacks(d, true);
        const Node score = d.tree();
        const auto notes = notesOf(score, 0, 0);
        // Sixteen divisions to the quarter make a 64th one division. A count of 17 or 13 must not
        // enter the divisions, as it would if the strokes were written as a tuplet.
        EXPECT_EQ(score.child("part")->child("measure")->child("attributes")->textOf("divisions"),
                  QLatin1String(row.divisions));
        bool chords = false;
        for (const Node* n : notes) {
            EXPECT_FALSE(n->child("time-modification"));
            chords |= n->child("chord") != nullptr;
        }
        EXPECT_EQ(chords, row.chords);
    }
}

TEST(MusicXmlTiming, ASlideReachesItsLaterPitchesBySlideMarksNeverByTies) {
    Doc d;
    // A shamisen note followed by two スリ notes: the MIDI file sounds one
    // note bent twice. A tie joins equal pitches only: a reader carries a tie
    // into another pitch on to the next note of the tied pitch and leaves
    // that note silent. So the later pitches are reached by slide marks, and
    // the first pitch struck again later keeps its attack, as does a slide
    // whose later pitch runs over the bar line.
    d.data().setting.outputMidiPitchBend = true;
    const qint64 p = d.part(2);
    d.event(p, 0, 8).shamisenList.append({2, 1, 0, 0, 0, 0});
    d.event(p, 8, 8).shamisenList.append({4, 1, 3, 0, 0, 0});
    d.event(p, 16, 8).shamisenList.append({5, 1, 3, 0, 0, 0});
    d.event(p, 24, 4).shamisenList.append({2, 1, 0, 0, 0, 0});
    d.event(p, 28, 8).shamisenList.append({2, 1, 0, 0, 0, 0});
    d.event(p, 36, 8).shamisenList.append({4, 1, 3, 0, 0, 0});
    d.event(p, 44, 8).shamisenList.append({2, 1, 0, 0, 0, 0});
    expectSameAttacks(d);

    const Node score = d.tree();
    QList<const Node*> notes = notesOf(score, 0, 0) + notesOf(score, 0, 1);
    // Rests are removed so that the notes can be compared by index, over both bars in one list.
    // The pointers stay valid because the tree is held in score.
    notes.removeIf([](const Node* n) { return !n->child("pitch"); });
    QStringList marks;
    for (const Node* n : notes) {
        QStringList m;
        if (!slidesOf(n, "stop").isEmpty()) m << "slide-stop";
        if (!slidesOf(n, "start").isEmpty()) m << "slide-start";
        if (const QString t = ties(n); !t.isEmpty()) m << "tie " + t;
        marks << m.join(' ');
    }
    // Of the notes at 0, 8 and 16 the middle one ends one slide and starts the next. The note at
    // 24 is plain. The note from 28 to 36 crosses the bar line at 32, so its first half starts a
    // tie and its second half ends the tie and starts the slide to the note at 36. The last note
    // is struck anew.
    EXPECT_EQ(marks, (QStringList{"slide-start", "slide-stop slide-start", "slide-stop", "",
                                  "tie start", "slide-start tie stop", "slide-stop", ""}));
    // Compares the two neighbouring pairs among the first three notes: a slide mark must lead to a
    // different pitch, as equal pitches would call for a tie.
    for (qsizetype k = 0; k + 1 < 3; ++k)
        EXPECT_NE(
            notes[k]->child("pitch")->textOf("step") + notes[k]->child("pitch")->textOf("alter"),
            notes[k + 1]->child("pitch")->textOf("step") +
                notes[k + 1]->child("pitch")->textOf("alter"));
}

TEST(MusicXmlTiming, SlidesOfSoundsThatShareAVoiceArePairedAndTiesJoinEqualPitches) {
    Doc d;
    // Five shamisen sounds at once: the fifth shares a voice as tied pieces.
    // A スリ note bends the channel, so every sound still ringing slides
    // with it, over the bar line too.
    d.data().setting.outputMidiPitchBend = true;
    const qint64 p = d.part(2);
    // The four sounds start at 0, 2, 4 and 6 and end at 40, 38, 36 and 34. All of them are ringing
    // when the fifth starts at 9 and still when the sliding note starts at 24.
    for (qint64 k = 0; k < 4; ++k)
        d.event(p, k * 2, 40 - k * 4).shamisenList.append({k * 3, 1 + k % 3, 0, 0, 0, 0});
    d.event(p, 9, 15).shamisenList.append({3, 1, 0, 0, 0, 0});
    d.event(p, 24, 16).shamisenList.append({4, 1, 3, 0, 0, 0});
    expectSameAttacks(d);
    int starts = 0;
    const Node score = d.tree();
    for (const Node* m : score.child("part")->all("measure"))
        for (const Node* n : m->all("note")) starts += slidesOf(n, "start").size();
    // At least two slides must start, since more than one sound is ringing when the bend comes.
    // The pairing of starts and stops was already checked by the comparison above.
    EXPECT_GE(starts, 2);
}

TEST(MusicXmlTiming, NarimonoStrokesAreAsShortAsTheySound) {
    Doc d;
    const qint64 p = d.part(8);
    // Two pieces in 16 ticks start 8 apart, which leaves room for the 4 ticks a lone stroke is
    // written with. Three pieces in 8 ticks start 8/3 apart, closer than that.
    MelokuScore& pair = d.event(p, 0, 16, 2);
    pair.narimonoList = {{.drum = 1, .value = 1, .connectLine = 0},
                         {.drum = 2, .value = 1, .connectLine = 0}};
    MelokuScore& three = d.event(p, 16, 8, 3);
    three.narimonoList = {{.drum = 1, .value = 1, .connectLine = 0},
                          {.drum = 1, .value = 1, .connectLine = 0},
                          {.drum = 1, .value = 1, .connectLine = 0}};
    expectSameAttacks(d);
}

TEST(MusicXmlTiming, FiveOverlappingLengthsKeepFourVoicesAndTieTheFifth) {
    Doc d;
    const qint64 p = d.part(13);
    // The notes start at 0, 2, 4, 6 and 8 and end at 32, 28, 24, 20 and 16. Each lies inside the
    // one before, so from 8 to 16 all five sound and no two could share a voice as whole notes.
    for (qint64 k = 0; k < 5; ++k) d.staff(p, k * 2, 32 - k * 6, {k * 2});
    expectSameAttacks(d);
    const Node score = d.tree();
    QSet<QString> voices;
    int tied = 0;
    for (const Node* m : score.child("part")->all("measure"))
        for (const Node* n : m->all("note")) {
            voices << n->textOf("voice");
            if (n->child("pitch") && !n->all("tie").isEmpty()) ++tied;
        }
    // Four voices must be used and no fifth opened; the fifth sound then has to be cut into tied
    // pieces within one of them, which the count of tied notes shows.
    EXPECT_EQ(voices.size(), 4);
    EXPECT_GT(tied, 0);
}

TEST(MusicXmlTiming, AFifthSoundSharesTheVoiceWhoseTupletsItKeeps) {
    Doc d;
    const qint64 p = d.part(13);
    // Four voices from the first beat: a whole note, a triplet of a quarter,
    // a quintuplet of an eighth and a half note. A triplet of a half finds
    // no voice free; shared into the quintuplet's voice (the one that frees
    // soonest) it would make fifteen-tuplets of pieces no longer
    // belonging together, and with more voices pieces no note value shows.
    d.staff(p, 0, 32, {0});
    d.staff(p, 0, 8, {2, 4, 5});
    d.staff(p, 0, 4, {7, 9, 11, 12, 14});
    d.staff(p, 0, 16, {16});
    d.staff(p, 0, 16, {1, 3, 6});
    expectSameAttacks(d);
    const Node score = d.tree();
    QSet<QString> counts;
    for (const Node* m : score.child("part")->all("measure"))
        for (const Node* n : m->all("note"))
            if (const Node* t = n->child("time-modification")) counts << t->textOf("actual-notes");
    // The set of tuplet counts in the whole score. A 15 here would mean that the pieces of the
    // triplet had been fitted into the quintuplet's voice.
    EXPECT_EQ(counts, (QSet<QString>{"3", "5"}));
}

TEST(MusicXmlTiming, ATupletAcrossABarLineIsWholeOnEachSide) {
    Doc d;
    const qint64 p = d.part(13);
    // A triplet of a quarter that starts an eighth before the bar line, and
    // a quintuplet of a half that starts on the last beat.
    d.staff(p, 28, 8, {0, 2, 4});
    // The bar lines fall inside a piece in both cases. The triplet's second piece runs from 30 2/3
    // to 33 1/3 across 32, and the quintuplet's third from 62.4 to 65.6 across 64, so each side
    // needs a complete tuplet of its own.
    d.staff(p, 56, 16, {0, 2, 4, 5, 7});
    expectSameAttacks(d);
    // Each measure's tuplets are opened and closed in it (checked while the
    // attacks are read); none is a lone note with both marks.
    const Node score = d.tree();
    for (const Node* m : score.child("part")->all("measure"))
        for (const Node* n : m->all("note"))
            if (const Node* marks = n->child("notations"))
                EXPECT_LT(marks->all("tuplet").size(), 2);
}

TEST(MusicXmlTiming, EveryDocumentOfTheLookSetWritesTheNotesItsMidiFilePlays) {
    const QStringList files =
        QDir((kanzoraTestData() + QStringLiteral("/look"))).entryList({"*.mlk"}, QDir::Files);
    // An empty folder would let the loop pass without checking anything.
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile file((kanzoraTestData() + QStringLiteral("/look/")) + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        Doc d;
        // Each file gets a fresh document, so nothing from one score can reach the next.
        ASSERT_TRUE(d.repo.dataOpen(QString::fromUtf8(file.readAll())));
        // Every part sounds, so that each is compared; repeats are not
        // written to MusicXML, so the MIDI file plays each passage once.
        for (auto& part : d.data().chList) part->sound = 1;
        d.data().repeatList.clear();
        expectSameAttacks(d, true);
    }
}

}  // namespace

namespace {

// Length of a note type in 1024th notes.
qint64 typeLength(const QString& type) {
    // Each name lasts twice as long as the one before, so the length is 1 shifted left by the
    // index: the eighth at index 7 is 128 and the quarter at index 8 is 256. An unknown or missing
    // type gives 0, which the caller rejects.
    static const QStringList types = {"1024th", "512th",  "256th",   "128th", "64th",  "32nd",
                                      "16th",   "eighth", "quarter", "half",  "whole", "breve"};
    const qsizetype i = types.indexOf(type);
    return i < 0 ? 0 : qint64(1) << i;
}

bool powerOfTwo(qint64 v) {
    // v & (v - 1) clears the lowest set bit, so it is 0 when just one bit is set. Zero has to be
    // excluded first, as it would pass that test too.
    return v > 0 && (v & (v - 1)) == 0;
}

// Every note of the score shows its duration as a plain or dotted value, or
// as one inside a tuplet of at most nine in the time of the largest power of
// two below, whose notes together last one plain value; every voice of
// every measure lasts the measure's time signature exactly.
void expectOnlyReadableValues(const Node& score) {
    for (const Node* part : score.all("part")) {
        // These carry over from measure to measure, since divisions and time are written only
        // where they are set or change.
        qint64 divisions = 0, beats = 4, beatType = 4;
        for (const Node* m : part->all("measure")) {
            SCOPED_TRACE(testing::Message()
                         << "measure " << m->attrs.value("number").toStdString());
            if (const Node* a = m->child("attributes")) {
                if (a->child("divisions")) divisions = a->textOf("divisions").toLongLong();
                if (const Node* time = a->child("time")) {
                    beats = time->textOf("beats").toLongLong();
                    beatType = time->textOf("beat-type").toLongLong();
                }
            }
            ASSERT_GT(divisions, 0);
            const qint64 length = divisions * 4 * beats / beatType;
            // Multiplying back shows that the bar is a whole number of divisions, so the
            // comparisons below lose nothing to integer division.
            ASSERT_EQ(length * beatType, divisions * 4 * beats);
            qint64 at = 0;
            QList<qint64> voiceLengths;
            QMap<QString, qint64> tupletTime;     // time of the open tuplet, by voice
            QMap<QString, qint64> tupletMeasure;  // the longest note measuring its notes
            QMap<QString, QString> tupletRatio;
            for (const Node& k : m->kids) {
                const qint64 d = k.textOf("duration").toLongLong();
                if (k.name == "backup") {
                    // A backup ends a voice: its reached length is kept for the check after the
                    // loop. Going back by that same length must land on the start of the measure,
                    // where the next voice begins.
                    voiceLengths << at;
                    at -= d;
                    EXPECT_EQ(at, 0) << "a backup to the measure's start";
                }
                if (k.name == "forward") at += d;
                if (k.name != "note") continue;
                EXPECT_GT(d, 0);
                const Node* mod = k.child("time-modification");
                const qint64 actual = mod ? mod->textOf("actual-notes").toLongLong() : 1;
                const qint64 normal = mod ? mod->textOf("normal-notes").toLongLong() : 1;
                if (mod) {
                    EXPECT_LE(actual, 9);
                    EXPECT_EQ(normal, MelokuMusicXmlCreator::normalNotes(actual));
                    // A ratio is allowed only where it shortens the notes, so 4:4 or a ratio of
                    // one note would fail.
                    EXPECT_LT(normal, actual);
                }
                // The written value: type and dots, in the tuplet's time.
                const qint64 plain = typeLength(k.textOf("type"));
                ASSERT_GT(plain, 0) << k.textOf("type").toStdString();
                const qsizetype dots = k.all("dot").size();
                EXPECT_LE(dots, 1);
                const qint64 value = dots ? plain * 3 / 2 : plain;
                // d divisions are d * 256 / divisions 1024ths.
                EXPECT_EQ(d * 256 * actual, value * divisions * normal)
                    << "duration " << d << " at " << divisions << " is no "
                    << (dots ? "dotted " : "") << k.textOf("type").toStdString() << " in " << actual
                    << ":" << normal;
                // Chord members have had their value checked but take no time of their own and
                // belong to the tuplet of the note they join.
                if (k.child("chord")) continue;
                const QString voice = k.textOf("voice");
                QList<const Node*> marks;
                if (const Node* n = k.child("notations")) marks = n->all("tuplet");
                bool starts = false, stops = false;
                for (const Node* t : marks) {
                    starts |= t->attrs.value("type") == "start";
                    stops |= t->attrs.value("type") == "stop";
                }
                // The start mark is handled before the duration is added and the stop mark after
                // it, so the first and the last note both count towards the tuplet.
                if (starts) {
                    EXPECT_FALSE(tupletTime.contains(voice)) << "a tuplet inside a tuplet";
                    tupletTime[voice] = 0;
                    tupletMeasure[voice] = 0;
                    tupletRatio[voice] = QString("%1:%2").arg(actual).arg(normal);
                }
                if (mod) {
                    EXPECT_TRUE(tupletTime.contains(voice)) << "a tuplet note outside brackets";
                    EXPECT_EQ(tupletRatio.value(voice), QString("%1:%2").arg(actual).arg(normal));
                    tupletTime[voice] += d;
                    // The greatest common divisor is the longest length that measures all notes of
                    // the tuplet. It starts at 0 because the gcd of 0 and d is d.
                    tupletMeasure[voice] = std::gcd(tupletMeasure[voice], d);
                } else {
                    EXPECT_FALSE(tupletTime.contains(voice)) << "a plain note inside brackets";
                }
                if (stops && tupletTime.contains(voice)) {
                    // Taking the entry out of the map closes the tuplet, so the voice may open
                    // another one in the same measure and plain notes are accepted again.
                    const qint64 t = tupletTime.take(voice);
                    EXPECT_EQ(t * 256 % divisions, 0) << "a tuplet of " << t << " divisions";
                    // A triplet of a quarter at 24 divisions lasts 24, and 24 * 256 / 24 = 256 is
                    // one quarter. A total of three eighths would be 384 and fail.
                    EXPECT_TRUE(powerOfTwo(t * 256 / divisions))
                        << "a tuplet of " << t << " divisions fills no plain value";
                    // Readers count a tuplet in its shortest notes: they
                    // must be its count's notes, not two or three of them.
                    EXPECT_EQ(tupletMeasure.take(voice) * actual, t)
                        << "a tuplet of " << actual << " counted in longer notes";
                }
                at += d;
            }
            // The maps belong to one measure, so a bracket has to close before the bar line in the
            // voice that opened it.
            EXPECT_TRUE(tupletTime.isEmpty()) << "a tuplet left open";
            // The last voice is not followed by a backup, so its length is added here.
            voiceLengths << at;
            if (!m->child("note")) continue;  // a part without notes
            // Every voice must reach the bar line exactly, with forwards counted as time, which is
            // stricter than the check against the bar list.
            for (qint64 v : voiceLengths) EXPECT_EQ(v, length) << "a voice of " << v;
        }
    }
}

TEST(MusicXmlValues, EveryKindsHardestRhythmsAreWrittenInValuesReadersDivide) {
    for (const xmltest::KindRow& kind : xmltest::everyKind()) {
        SCOPED_TRACE(kind.name);
        Doc d;
        // Fills the document with the shared set of rhythms for this kind, one document per kind,
        // so a failure names the instrument it belongs to.
        xmltest::everyRhythm(d, kind.inst, kind.subInst);
        const Node score = d.tree();
        // The three checks look at one writing: the values are readable, the elements are in order
        // and the notes are still those of the MIDI file. Together they rule out making a rhythm
        // readable by moving or dropping its notes.
        expectOnlyReadableValues(score);
        expectSchemaOrder(score);
        expectSameAttacks(d, true);
    }
}

}  // namespace
