// The import corpus under tests/data/import: a MIDI file and a MusicXML file
// that this program's own writers made of one document (3/4 and 6/8 bars,
// notes across bar lines, tuplets of 3, 5 and 6, a chord, overlapping notes,
// a staff, a koto and a shakuhachi part), and small hand-written MusicXML
// with two voices, two staves, backup and forward. Each imports note for
// note: every sound of the document, at its pitch and its place.
//
// KANZORA_WRITE_IMPORT_CORPUS=FOLDER writes the writers' files into FOLDER
// (to renew the corpus after a change of the document below).

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <tuple>

#include "core/meloku_import_test_util.h"
#include "core/meloku_midi_creator.h"
#include "core/meloku_midi_loader.h"
#include "core/meloku_midi_rules.h"
#include "core/meloku_musicxml_creator.h"
#include "core/meloku_musicxml_file.h"
#include "kanzora_test_paths.h"
#include "model/def/def_pitch.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "musicxml_test_doc.h"

namespace {

struct Sound {
    qint64 position, length, key;
    bool operator==(const Sound&) const = default;
    bool operator<(const Sound& o) const {
        return std::tie(position, length, key) < std::tie(o.position, o.length, o.key);
    }
};

void PrintTo(const Sound& s, std::ostream* os) {
    *os << "(" << s.position << ", " << s.length << ", " << s.key << ")";
}

QList<Sound> sorted(QList<Sound> list) {
    std::sort(list.begin(), list.end());
    return list;
}

class CorpusDoc : public xmltest::ScoreDoc {
  public:
    CorpusDoc() {
        data().beatList.clear();
        beat(0, 3, 4);
        beat(4, 6, 8);
        const qint64 staff = part(13, QStringLiteral("五線譜"));
        this->staff(staff, 0, 8, {12});
        this->staff(staff, 8, 16, {14});
        for (qint64 v : {16, 19, 23}) this->staff(staff, 24, 8, {v});  // a chord
        this->staff(staff, 40, 16, {17});                              // over the bar line at 48
        this->staff(staff, 56, 8, {12, 14, 16});
        this->staff(staff, 64, 8, {12, 14, 16, 17, 19});
        this->staff(staff, 72, 12, {19, 17, 16, 14, 12, 11});
        this->staff(staff, 84, 4, {-1});
        this->staff(staff, 88, 8, {7});
        this->staff(staff, 96, 24, {10});  // 6/8 from here, each bar 24 ticks
        this->staff(staff, 104, 8, {24});  // sounds while the dotted half does
        this->staff(staff, 120, 40, {5});  // over two bar lines
        this->staff(staff, 164, 5, {30});  // no single note value
        const qint64 koto = part(3, QStringLiteral("箏"));
        for (qint64 s = 1; s <= 13; ++s) event(koto, (s - 1) * 8, 8).kotoList.append({s, 0});
        const qint64 shakuhachi = part(0, QStringLiteral("尺八"));
        for (qint64 v = 0; v < 12; ++v)
            event(shakuhachi, v * 12, 12).shakuhachiList.append({v, 0, 0});
    }

    // Every sound of part `p`: one per pitched piece, at the MIDI writer's
    // pitch and time (in ticks, rounded down), as (start, exact length in
    // 96ths of a quarter, key).
    QList<std::tuple<qint64, qint64, qint64>> sounds(qint64 p) {
        QList<std::tuple<qint64, qint64, qint64>> out;
        const MelokuChData& ch = *data().chList[p];
        for (const auto& e : data().scoreList) {
            if (e->ch != p) continue;
            const MelokuTuning tuning =
                MelokuMidi::tuningInForce(data().tuningList, ch, p, e->position);
            for (qint64 k = 0; k < e->count; ++k) {
                const auto args = Def::noteArgsOf(*e, k, ch.inst, ch.subInst);
                if (!args || args->value == -1) continue;
                const qint64 key =
                    Def::noteCalcMidi(args->value, args->second, args->third, ch.inst, ch.subInst,
                                      ch.playInst, tuning.tuning, tuning.key, tuning.customList);
                out.append({e->position * 12 + e->length * 12 * k / e->count,
                            e->length * 12 / e->count, key});
            }
        }
        return out;
    }
};

QByteArray readData(const QString& name) {
    QFile file((kanzoraTestData() + QStringLiteral("/import/")) + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

// What an import of entry `row` brought in, as keys.
QList<Sound> importedKeys(MelokuRepository& repo, int window) {
    QList<Sound> out;
    const MelokuData& d = repo.getData();
    for (const auto& e : d.scoreList)
        if (e->ch == d.chList.size() - 1)
            out.append({e->position, e->length, e->seiyouList.at(0).value + 12 * window});
    return sorted(out);
}

// Scans, takes row `row` through its preselected window and loads it.
template <typename Scan, typename Load>
QList<Sound> importRow(MelokuRepository& repo, MelokuMidiLoader& loader, int row, Scan scan,
                       Load load) {
    EXPECT_TRUE(scan());
    loader.getMidiTrackList();
    const int window = loader.preselectedWindow(row);
    EXPECT_TRUE(load(row, window));
    return importedKeys(repo, window);
}

TEST(ImportCorpus, TheWritersFilesImportNoteForNote) {
    CorpusDoc doc;
    const QByteArray midi = MelokuMidiCreator(doc.repo).midiSave(0);
    const QString xml = MelokuMusicXmlCreator(doc.repo).musicXMLSave();
    if (qEnvironmentVariableIsSet("KANZORA_WRITE_IMPORT_CORPUS")) {
        const QDir dir(qEnvironmentVariable("KANZORA_WRITE_IMPORT_CORPUS"));
        QFile m(dir.filePath(QStringLiteral("three_parts.mid")));
        ASSERT_TRUE(m.open(QIODevice::WriteOnly));
        m.write(midi);
        QFile x(dir.filePath(QStringLiteral("three_parts.musicxml")));
        ASSERT_TRUE(x.open(QIODevice::WriteOnly));
        x.write(xml.toUtf8());
    }
    // The committed files and what the writers make today.
    const QList<std::pair<QByteArray, QString>> files = {
        {readData(QStringLiteral("three_parts.mid")),
         QString::fromUtf8(readData(QStringLiteral("three_parts.musicxml")))},
        {midi, xml}};
    for (const auto& [midiBytes, xmlText] : files) {
        for (int p = 0; p < 3; ++p) {
            SCOPED_TRACE(p);
            QList<Sound> fromMidi, fromXml;
            for (const auto& [start, span, key] : doc.sounds(p)) {
                fromMidi.append({start / 12, MelokuMidiLoader::lengthOfDuration(span, 12), key});
                fromXml.append({start / 12, std::max<qint64>(span / 12, 1), key});
            }
            {
                MelokuRepository repo;
                MelokuMidiLoader loader(repo);
                loader.midiData = midiBytes;
                EXPECT_EQ(importRow(
                              repo, loader, p, [&] { return loader.midiLoad(true, 0, 0); },
                              [&](int row, int w) { return loader.midiLoad(false, row, w); }),
                          sorted(fromMidi));
                // The MIDI writer names no tracks; the conductor track is the
                // first.
                EXPECT_EQ(repo.getData().chNameList.last(),
                          QStringLiteral("トラック") + QString::number(p + 2));
            }
            {
                MelokuRepository repo;
                MelokuMidiLoader loader(repo);
                EXPECT_EQ(
                    importRow(
                        repo, loader, p, [&] { return loader.musicXMLLoad(true, xmlText, 0, 0); },
                        [&](int row, int w) {
                            return loader.musicXMLLoad(false, xmlText, row, w);
                        }),
                    sorted(fromXml));
                EXPECT_EQ(repo.getData().chNameList.last(), doc.data().chNameList.at(p));
            }
        }
    }
}

TEST(ImportCorpus, HandWrittenVoicesAndStavesImportNoteForNote) {
    // Divisions 4, 4/4. Part 1, staff 1 voice 1: C5 quarter, D5 quarter,
    // E5 half tied into bar 2's E5 quarter, then F5 dotted half. Voice 2
    // after a backup: a forward of a half, then G4 half; in bar 2 A4 whole.
    // Staff 2 (voice 5) after a backup: C3 whole with E3 as a chord; in bar
    // 2 a rest of a quarter, then G3 dotted half.
    const QString text =
        QString::fromUtf8(readData(QStringLiteral("two_voices_two_staves.musicxml")));
    const QList<Sound> expected = {
        {0, 8, 72},   {8, 8, 74},  {16, 24, 76}, {40, 24, 77}, {16, 16, 67},
        {32, 32, 69}, {0, 32, 48}, {0, 32, 52},  {40, 24, 55},
    };
    MelokuRepository repo;
    MelokuMidiLoader loader(repo);
    ASSERT_TRUE(loader.musicXMLLoad(true, text, 0, 0));
    EXPECT_EQ(loader.getMidiTrackList(), QStringList{QStringLiteral("Piano （音域：C3 ～ F5）")});
    EXPECT_EQ(loader.preselectedWindow(0), 4);
    ASSERT_TRUE(loader.musicXMLLoad(false, text, 0, 4));
    EXPECT_EQ(importedKeys(repo, 4), sorted(expected));
}

TEST(ImportCorpus, CueNotesTakeTheirTimeButAreNotImported) {
    // Divisions 2: C4 quarter, a cue D4, a grace F4, E4, a cue chord of G4
    // and B4; bar 2 an A4 whole note. Cues keep the time as rests do.
    const QByteArray text = readData(QStringLiteral("cue_notes.musicxml"));
    MelokuRepository repo;
    MelokuMidiLoader loader(repo);
    ASSERT_TRUE(loader.musicXMLLoad(true, text, 0, 0));
    EXPECT_EQ(loader.getMidiTrackList(), QStringList{QStringLiteral("Flute （音域：C4 ～ A4）")});
    ASSERT_TRUE(loader.musicXMLLoad(false, text, 0, 4));
    EXPECT_EQ(importedKeys(repo, 4), (QList<Sound>{{0, 8, 60}, {16, 8, 64}, {32, 32, 69}}));
    EXPECT_EQ(loader.outsideWindow, 0);
}

TEST(ImportCorpus, NotesOutsideTheWindowAreCounted) {
    // One note per octave from C1 to C7: the window C3 ～ B5 keeps three.
    MelokuRepository repo;
    MelokuMidiLoader loader(repo);
    loader.midiData = readData(QStringLiteral("wide_range.mid"));
    ASSERT_TRUE(loader.midiLoad(true, 0, 0));
    loader.getMidiTrackList();
    ASSERT_TRUE(loader.midiLoad(false, 0, 4));
    EXPECT_EQ(importedKeys(repo, 4).size(), 3);
    EXPECT_EQ(loader.outsideWindow, 4);
    // A window further up keeps C4 to C6 and leaves out four others.
    ASSERT_TRUE(loader.midiLoad(false, 0, 5));
    EXPECT_EQ(loader.outsideWindow, 4);

    // A note tied over a bar line counts once, in MusicXML too.
    const QString xml = importtest::musicXml(
        {{QStringLiteral("Low"),
          {importtest::pitched("C", 1, 8).replace(
               QStringLiteral("</duration>"), QStringLiteral("</duration><tie type=\"start\"/>")),
           importtest::pitched("C", 1, 8).replace(
               QStringLiteral("</duration>"), QStringLiteral("</duration><tie type=\"stop\"/>")) +
               importtest::pitched("C", 4, 8)}}},
        2);
    MelokuMidiLoader xmlLoader(repo);
    ASSERT_TRUE(xmlLoader.musicXMLLoad(true, xml, 0, 0));
    ASSERT_TRUE(xmlLoader.musicXMLLoad(false, xml, 0, 4));
    EXPECT_EQ(xmlLoader.outsideWindow, 1);
}

TEST(ImportCorpus, TrackNamesReadInTheEncodingTheyWereWrittenIn) {
    // Latin-1 and Windows-1252 names whose bytes are also valid Windows-31J,
    // and Japanese names in Shift-JIS and UTF-8, one track each.
    MelokuRepository repo;
    MelokuMidiLoader loader(repo);
    loader.midiData = readData(QStringLiteral("track_names.mid"));
    ASSERT_TRUE(loader.midiLoad(true, 0, 0));
    const QStringList expected = {
        QStringLiteral("Bläser"),       QStringLiteral("Ägäis"),        QStringLiteral("Señor"),
        QStringLiteral("Cello – solo"), QStringLiteral("Café"),         QStringLiteral("メロディ"),
        QStringLiteral("メロディ"),     QStringLiteral("三味線　本手"), QStringLiteral("ﾋﾟｱﾉ"),
    };
    ASSERT_EQ(loader.trackCount, expected.size());
    for (qsizetype k = 0; k < expected.size(); ++k)
        EXPECT_EQ(loader.trackName[size_t(k)], expected[k]) << k;
}

}  // namespace
