#include "core/meloku_doc_loader.h"

#include <QDebug>
#include <algorithm>

#include "core/meloku_text_limits.h"
#include "model/def/def_data.h"
#include "model/def/def_instrument.h"
#include "model/def/def_sheet.h"

namespace {

bool inTickRange(qint64 value) {
    return value >= 0 && value <= MelokuDocLoader::maxTick;
}

// The time signatures the editor can make: a bar is then at least one tick.
bool validSignature(qint64 numerator, qint64 denominator) {
    if (numerator < 1 || numerator > 32) return false;
    switch (denominator) {
        case 1:
        case 2:
        case 4:
        case 8:
        case 16:
        case 32:
            return true;
        default:
            return false;
    }
}

using MelokuTextLimits::maxLineChars;
using MelokuTextLimits::maxLongTextChars;
using MelokuTextLimits::maxNameChars;

}  // namespace

MelokuDocLoader::MelokuDocLoader(MelokuRepository&) {}

std::optional<QList<qint64>> MelokuDocLoader::versionOfField(const QString& field) {
    const QList<qint64> n = Def::splitStringVersionToInt(field);
    if (n.size() >= 5) return n.mid(0, 5);
    if (n.size() == 4) return QList<qint64>{n[0], n[1], n[2], n[3], 0};
    if (n.size() == 3) return QList<qint64>{n[0], n[1], n[2], 3, 0};
    if (n.size() == 2) return QList<qint64>{n[0], n[1], 0, 3, 0};
    return std::nullopt;
}

bool MelokuDocLoader::versionRightIsOld(qint64 major, qint64 minor, qint64 patch, qint64 stage,
                                        qint64 build) const {
    const qint64 threshold[] = {major, minor, patch, stage, build};
    return Def::versionRightIsOldView(
        std::span<const qint64>(threshold),
        std::span<const qint64>(fileVersion_.constData(), size_t(fileVersion_.size())));
}

bool MelokuDocLoader::versionRightIsNew() const {
    return Def::versionRightIsNew({1, 80, 0, 0, 0}, fileVersion_);
}

MelokuDocLoader::Line MelokuDocLoader::split(const QString& line) {
    Line out{Def::splitStringToString(line), {}};
    // The numbers are the same fields read as Def::splitStringToInt reads
    // them (a field that is no decimal whole number is 0), taken from the
    // split already made: splitting every line twice doubled the time a
    // large file takes to open.
    out.numbers.reserve(out.texts.size());
    for (const QString& field : out.texts) out.numbers.append(Def::fieldToInt(field));
    return out;
}

int MelokuDocLoader::melokuLoad(const QStringList& lines, const QList<qint64>& systemVersion) {
    Def::melokuDataClear(document_);
    document_.lastEditCh = 0;
    lines_ = lines;
    systemVersion_ = systemVersion;
    fileVersion_ = {0, 0, 0, 0, 0};
    partsToDelete_.clear();
    migration_.begin(fileVersion_);
    section_ = Section::Idle;
    commentLines_ = songLines_ = partCount_ = repeatCount_ = droppedTunings_ = 0;
    droppedEntries_ = textsCut_ = 0;
    reachedEnd_ = stopped_ = failed_ = false;

    // By index: the look-ahead of old repeat markers may exchange two lines.
    for (lineIndex_ = 0; lineIndex_ < lines_.size() && !stopped_; ++lineIndex_) {
        readLine(lines_.at(lineIndex_));
    }
    if (!failed_) finish();
    return failed_ ? -1 : static_cast<int>(partCount_ - partsToDelete_.size());
}

void MelokuDocLoader::readLine(const QString& line) {
    switch (section_) {
        case Section::Idle:
            readIdleLine(line);
            return;
        case Section::Comment:
            // The whole line decides, commas and all.
            if (line == u"#/comment" || line == u"#commentend") {
                section_ = Section::Idle;
            } else {
                addTextLine(document_.comment, commentLines_, line);
            }
            return;
        case Section::Song:
            if (line == u"#/song" || line == u"#songend") {
                section_ = Section::Idle;
            } else {
                addTextLine(document_.song, songLines_, line);
            }
            return;
        default:
            readSectionLine(line);
            return;
    }
}

void MelokuDocLoader::addTextLine(QString& text, qsizetype& count, const QString& line) {
    if (count > 0) text += u'\n';
    text += line;
    ++count;
}

QString MelokuDocLoader::limited(QString text, qsizetype limit) {
    if (MelokuTextLimits::cut(text, limit)) ++textsCut_;
    return text;
}

bool MelokuDocLoader::numbersReadable(const Line& line, qsizetype from, qsizetype to,
                                      const char* what) {
    for (qsizetype field = from; field <= std::min(to, line.size()); ++field) {
        if (!Def::fieldToNumber(line.text(field))) {
            drop(what);
            return false;
        }
    }
    return true;
}

bool MelokuDocLoader::recordsReadable(const Line& line, MelokuDocRecords::Kind kind, qint64 count) {
    const qsizetype width = MelokuDocRecords::fieldCount(kind);
    for (qint64 m = 0; m < count; ++m) {
        for (qsizetype k = 0; k < width; ++k) {
            if (MelokuDocRecords::isTextField(kind, k)) continue;
            const qsizetype field = 5 + m * width + k;
            if (!numbersReadable(line, field, field, "note record field that is no number"))
                return false;
        }
    }
    return true;
}

void MelokuDocLoader::readIdleLine(const QString& raw) {
    Line line = split(raw);
    const QString key = line.text(1);
    if (key == u"#ver") {
        if (line.size() < 2) return;
        if (line.text(2).isEmpty()) {
            fileVersion_ = systemVersion_;
            while (fileVersion_.size() < 5) fileVersion_.append(0);
            fileVersion_.resize(5);
        } else if (auto version = versionOfField(line.text(2))) {
            fileVersion_ = *version;
        }
    } else if (key == u"#title") {
        document_.title = limited(line.text(2), maxNameChars);
    } else if (key == u"#author") {
        document_.author = limited(line.text(2), maxNameChars);
    } else if (key == u"#lastedit") {
        if (line.size() >= 2) document_.lastEditCh = document_.ch = line.number(2);
    } else if (key == u"#comment") {
        section_ = Section::Comment;
        commentLines_ = 0;
    } else if (key == u"#song") {
        section_ = Section::Song;
        songLines_ = 0;
    } else if (key == u"#chdata") {
        partCount_ = 0;
        openSection(Section::Parts, line);
    } else if (key == u"#chname") {
        openSection(Section::Names, line);
    } else if (key == u"#tuning") {
        openSection(Section::Tunings, line);
    } else if (key == u"#beat") {
        openSection(Section::Beats, line);
    } else if (key == u"#tempo") {
        openSection(Section::Tempos, line);
    } else if (key == u"#repeat") {
        openSection(Section::Repeats, line);
    } else if (key == u"#score") {
        section_ = Section::Events;
    } else if (key == u"#lyrics") {
        section_ = Section::Lyrics;
    }
    // Anything else outside a section (the header, blank lines) is passed over.
}

void MelokuDocLoader::openSection(Section section, Line& line) {
    section_ = section;
    if (line.size() <= 1) return;
    // "#chdata,0,3,0,0,0,1": the rest of the key line is the first entry.
    line.texts.removeFirst();
    line.numbers.removeFirst();
    readEntry(line);
}

void MelokuDocLoader::readSectionLine(const QString& raw) {
    Line line = split(raw);
    const QString key = line.text(1);
    switch (section_) {
        case Section::Parts:
            if (key == u"#/chdata") {
                section_ = Section::Idle;
            } else if (key == u"#chname") {
                openSection(Section::Names, line);
            } else {
                readEntry(line);
            }
            return;
        case Section::Names:
            if (key == u"#/chname") {
                section_ = Section::Idle;
            } else if (key == u"#beat") {
                openSection(Section::Beats, line);
            } else {
                readEntry(line);
            }
            return;
        case Section::Tunings:
            if (key == u"#/tuning") {
                section_ = Section::Idle;
            } else {
                readEntry(line);
            }
            return;
        case Section::Beats:
            if (key == u"#/beat") {
                section_ = Section::Idle;
            } else if (key == u"#tempo") {
                openSection(Section::Tempos, line);
            } else {
                readEntry(line);
            }
            return;
        case Section::Tempos:
            if (key == u"#/tempo" || key == u"#aboutend") {
                section_ = Section::Idle;
            } else {
                readEntry(line);
            }
            return;
        case Section::Repeats:
            if (key == u"#/repeat") {
                section_ = Section::Idle;
            } else {
                readEntry(line);
            }
            return;
        case Section::Events:
            if (key == u"#/score" || key == u"#scoreend") {
                section_ = Section::Idle;
            } else {
                readEntry(line);
            }
            return;
        case Section::Lyrics:
            if (key == u"#/lyrics") {
                // Whatever follows the lyrics is not part of the document.
                reachedEnd_ = true;
                stopped_ = true;
            } else {
                readEntry(line);
            }
            return;
        case Section::Idle:
        case Section::Comment:
        case Section::Song:
            return;
    }
}

void MelokuDocLoader::readEntry(Line& line) {
    // A blank line holds no entry; read as one it would become a part, a
    // marker or an event made of zeros.
    if (line.isBlank()) return;
    switch (section_) {
        case Section::Parts:
            readPartLine(line);
            return;
        case Section::Names:
            readNameLine(line);
            return;
        case Section::Tunings:
            readTuningLine(line);
            return;
        case Section::Beats:
            readBeatLine(line);
            return;
        case Section::Tempos:
            readTempoLine(line);
            return;
        case Section::Repeats:
            readRepeatLine(line);
            return;
        case Section::Events:
            readEventLine(line);
            return;
        case Section::Lyrics:
            readLyricLine(line);
            return;
        case Section::Idle:
        case Section::Comment:
        case Section::Song:
            return;
    }
}

// Part line: index (not read), kind, sub-kind, playback instrument, style,
// sound. Files older than 2.0 have other layouts, read here by version.
void MelokuDocLoader::readPartLine(Line& line) {
    std::optional<MelokuTuning> oldTuning;
    if (!migration_.partLine(line.texts, line.numbers, document_.chList.size(), oldTuning)) return;
    if (line.size() < 6) return fail("part line with fewer than six fields");
    // A part cannot be left out: every later part's events would move to
    // another part.
    for (qsizetype field = 2; field <= 6; ++field)
        if (!Def::fieldToNumber(line.text(field)))
            return fail("part line with a field that is no number");
    addPart(MelokuChData{.inst = line.number(2),
                         .subInst = line.number(3),
                         .playInst = line.number(4),
                         .style = line.number(5),
                         .sound = line.number(6)});
    if (oldTuning && !failed_) addTuning(std::move(*oldTuning));
}

void MelokuDocLoader::addPart(const MelokuChData& part) {
    if (part.inst < 0 || part.inst > 15) return fail("part of an unknown instrument kind");
    document_.chList.append(std::make_shared<MelokuChData>(part));
    ++partCount_;
}

// Name line: index (not read), name. Files older than 1.90 have the name in
// field 3.
void MelokuDocLoader::readNameLine(Line& line) {
    if (!migration_.nameLine(line.texts, line.numbers)) return;
    document_.chNameList.append(limited(line.text(2), maxNameChars));
}

// Tuning line: part, position, tuning index, base pitch, and the free string
// offsets of a free koto tuning.
void MelokuDocLoader::readTuningLine(Line& line) {
    if (line.size() < 4) return drop("tuning line with fewer than four fields");
    if (!numbersReadable(line, 1, 1, "tuning change of a part that is no number")) return;
    MelokuTuning tuning{.ch = line.number(1),
                        .position = line.number(2),
                        .tuning = line.number(3),
                        .key = line.number(4),
                        .customList = {}};
    const MelokuChData* part = partAt(tuning.ch);
    if (!part) return drop("tuning change of a part that does not exist");
    const qsizetype offsets = MelokuDocRecords::freeTuningOffsets(*part, tuning.tuning);
    for (qsizetype field = 2; field <= std::min(4 + offsets, line.size()); ++field) {
        if (!Def::fieldToNumber(line.text(field)))
            return dropTuning("tuning change with a field that is no number");
    }
    if (line.size() < 4 + offsets) return dropTuning("free tuning without all its string offsets");
    tuning.customList = line.numbers.mid(4, offsets);
    addTuning(std::move(tuning));
}

void MelokuDocLoader::addTuning(MelokuTuning tuning) {
    const MelokuChData* part = partAt(tuning.ch);
    if (!part) return drop("tuning change of a part that does not exist");
    // A koto tuning the tables do not know would leave the strings without
    // pitches: the change is left out and the tuning before it stays.
    if (!Def::isKnownTuning(Def::notationKind(part->inst, part->subInst), tuning.tuning))
        return dropTuning("koto tuning change of an unknown tuning index");
    if (!inTickRange(tuning.position)) return dropTuning("tuning change outside the score");
    document_.tuningList.append(std::make_shared<MelokuTuning>(std::move(tuning)));
}

// Time-signature line: bar, numerator, denominator. Files older than 1.90
// have one leading field more.
void MelokuDocLoader::readBeatLine(Line& line) {
    if (!migration_.beatLine(line.texts, line.numbers)) return;
    if (line.size() < 3) return drop("time signature with fewer than three fields");
    if (!numbersReadable(line, 1, 1, "position that is no number")) return;
    if (!numbersReadable(line, 2, 3)) return;
    const qint64 bar = line.number(1);
    const qint64 numerator = line.number(2);
    const qint64 denominator = line.number(3);
    if (!validSignature(numerator, denominator)) return drop("time signature out of range");
    if (!inTickRange(bar)) return drop("time signature bar out of range");
    // The bars of the sections add up to the start of each one; a bar before
    // the previous signature's would make a section of negative length.
    if (!document_.beatList.isEmpty() && bar < document_.beatList.last()->bar) {
        return drop("time signature before the previous one");
    }
    document_.beatList.append(std::make_shared<MelokuBeat>(
        MelokuBeat{.bar = bar, .signature = {numerator, denominator}}));
}

// Tempo line: position, kind, tempo; a folk-song tempo adds second tempo,
// change point and its bar's numerator and denominator. Files older than 1.90
// have other layouts.
void MelokuDocLoader::readTempoLine(Line& line) {
    if (!migration_.tempoLine(line.texts, line.numbers)) return;
    if (line.size() < 3) return drop("tempo with fewer than three fields");
    if (!numbersReadable(line, 1, 1, "position that is no number")) return;
    if (!numbersReadable(line, 2, 3)) return;
    MelokuTempo tempo{.position = line.number(1),
                      .kind = line.number(2),
                      .bpm = line.number(3),
                      .bpm2 = 120,
                      .changePoint = 0,
                      .signature = {4, 4}};
    if (tempo.kind == MelokuTempo::kindFolk) {
        if (line.size() < 7) return drop("folk-song tempo with fewer than seven fields");
        if (!numbersReadable(line, 4, 7)) return;
        tempo.bpm2 = line.number(4);
        tempo.changePoint = line.number(5);
        tempo.signature = {line.number(6), line.number(7)};
        if (tempo.bpm2 <= 0) return drop("folk-song tempo without a positive second tempo");
        if (!validSignature(tempo.signature.at(0), tempo.signature.at(1))) {
            return drop("folk-song tempo with a bar out of range");
        }
    }
    if (tempo.bpm <= 0) return drop("tempo without a positive tempo");
    if (!inTickRange(tempo.position)) return drop("tempo outside the score");
    document_.tempoList.append(std::make_shared<MelokuTempo>(std::move(tempo)));
}

// Repeat line: start, length, count, mark. Files older than 2.3 have no mark.
void MelokuDocLoader::readRepeatLine(Line& line) {
    if (!migration_.repeatLine(line.texts, line.numbers)) return;
    if (line.size() < 4) return drop("repeat with fewer than four fields");
    if (!numbersReadable(line, 1, 2, "position that is no number")) return;
    if (!numbersReadable(line, 3, 4)) return;
    MelokuRepeat repeat{.position = line.number(1),
                        .length = line.number(2),
                        .count = line.number(3),
                        .mark = line.number(4)};
    if (!inTickRange(repeat.position) || !inTickRange(repeat.length)) {
        return drop("repeat outside the score");
    }
    document_.repeatList.append(std::make_shared<MelokuRepeat>(repeat));
    ++repeatCount_;
}

// Event line: part, position, then a note (length, count and count note
// records) or, with count 0, another kind of event (kind in field 5).
void MelokuDocLoader::readEventLine(Line& line) {
    // Old repeat markers name no part.
    if (migration_.repeatMarker(line.texts, line.numbers, lines_, lineIndex_, document_.repeatList,
                                repeatCount_)) {
        return;
    }
    if (!numbersReadable(line, 1, 1, "event of a part that is no number")) return;
    const MelokuChData* part = partAt(line.number(1));
    if (!part) return fail("event of a part that does not exist");
    if (!migrateEventLine(line, *part)) return;
    if (!numbersReadable(line, 2, 2, "position that is no number")) return;

    auto event = std::make_shared<MelokuScore>();
    event->ch = line.number(1);
    event->position = line.number(2);

    // A lyrics part holds its lyrics as plain lines (part, position, text).
    // The comments, breath marks and ties that the editor lets a lyrics part
    // have are written as event lines of their own kind, and read as such.
    const bool plainEvent = line.size() >= 5 && line.number(4) == 0 && line.number(5) >= 2 &&
                            line.number(5) <= 4 && !versionRightIsOld(3, 0, 0, 0, 0);
    if (Def::isKind(part->inst, Def::InstKind::Lyrics) && !plainEvent) {
        if (line.size() < 3) return fail("lyric without its text");
        event->length = 8;
        event->kind = MelokuScore::kindLyric;
        event->kashiList.append(MelokuKashi{.text = limited(line.text(3), maxLineChars)});
    } else {
        if (line.size() < 4) return fail("event line with fewer than four fields");
        if (!numbersReadable(line, 4, 4)) return;
        const qint64 count = line.number(4);
        if (count == 0) {
            if (line.size() < 5) return fail("event line without its kind");
            if (!numbersReadable(line, 5, 5)) return;
        }
        // A lyric among the events holds its text where others hold their
        // length.
        const bool lyric = count == 0 && line.number(5) == MelokuScore::kindLyric;
        if (!lyric && !numbersReadable(line, 3, 3)) return;
        event->length = line.number(3);
        if (count == 0) {
            event->kind = line.number(5);
            switch (event->kind) {
                case MelokuScore::kindComment:
                    // Files older than 2.0.0 beta 8 have no target; the text is
                    // field 6.
                    if (line.size() < 7) return fail("comment without its text");
                    if (!numbersReadable(line, 6, 6)) return;
                    event->length = 0;
                    event->commentList.append(MelokuComment{
                        .target = line.number(6), .text = limited(line.text(7), maxLineChars)});
                    break;
                case MelokuScore::kindBreath:
                    event->length = 0;
                    break;
                case MelokuScore::kindTie:
                    // Files older than 2.2.2 have no shape field.
                    if (line.size() < 8) return fail("tie without its strings and shape");
                    if (!numbersReadable(line, 6, 8)) return;
                    event->tieList.append(MelokuTie{.startString = line.number(6),
                                                    .endString = line.number(7),
                                                    .shape = line.number(8)});
                    break;
                case MelokuScore::kindLyric:
                    event->kashiList.append(
                        MelokuKashi{.text = limited(line.text(3), maxLineChars)});
                    break;
                default:
                    // A kind this program does not know carries nothing; it is
                    // kept while the document is open and never drawn or sounded.
                    break;
            }
        } else {
            if (count < 0) return fail("note with a negative count");
            const MelokuDocRecords::Kind kind = MelokuDocRecords::kindOf(*part);
            const qsizetype width = MelokuDocRecords::fieldCount(kind);
            // Compared by division: the count may be any 64-bit number.
            if (width > 0 && count > (line.size() - 4) / width) {
                return fail("note line with fewer records than its count");
            }
            if (!recordsReadable(line, kind, count)) return;
            event->count = count;
            event->kind = MelokuScore::kindNote;
            // A lyrics-pitch part written in a notation that has no note
            // records keeps its notes without records.
            for (qint64 m = 0; width > 0 && m < count; ++m) {
                MelokuDocRecords::readRecord(*event, kind, line.numbers, line.texts, 4 + m * width);
            }
            for (MelokuKoto& koto : event->kotoList) koto.shoga = limited(koto.shoga, maxLineChars);
            if (width > 0) {
                // By the texts of the fields: notes alike but for a text
                // (a koto note's syllable) must not keep pushing one
                // another out of the table.
                shareRecords(*event,
                             qHashRange(line.texts.cbegin() + 4,
                                        line.texts.cbegin() + 4 + count * width, size_t(kind)));
            }
        }
    }
    if (!checkEventRange(*event)) return;
    placeEvent(event);
}

// Lyric line: lyric line, position, text. Lyric events follow every other
// event, whatever their positions.
void MelokuDocLoader::readLyricLine(Line& line) {
    if (line.size() < 3) return fail("lyric without its text");
    if (!numbersReadable(line, 1, 1)) return;
    if (!numbersReadable(line, 2, 2, "position that is no number")) return;
    auto event = std::make_shared<MelokuScore>();
    event->ch = line.number(1);
    event->position = line.number(2);
    event->length = 8;
    event->kind = MelokuScore::kindLyric;
    event->kashiList.append(MelokuKashi{.text = limited(line.text(3), maxLineChars)});
    if (!checkEventRange(*event)) return;
    document_.scoreList.edit().append(event);
}

// A value out of range is left out like a bad marker: the rest of the file
// is sound, and refusing it would keep the user from every other note.
bool MelokuDocLoader::checkEventRange(const MelokuScore& event) {
    if (!inTickRange(event.position) || !inTickRange(event.length)) {
        drop("event outside the score");
        return false;
    }
    return true;
}

void MelokuDocLoader::shareRecords(MelokuScore& event, size_t key) {
    // Bounded, so that a piece of ever new notes keeps no large table while
    // it is read; the notes that repeat come back into it soon enough.
    if (recordsSeen_.size() >= 4096) recordsSeen_.clear();
    auto [at, added] = recordsSeen_.try_emplace(key);
    if (!added && event.shareRecordsWith(*at->second)) return;
    at->second = std::make_shared<const MelokuScore>(event);
}

void MelokuDocLoader::placeEvent(const MelokuNewScorePtr& event) {
    MelokuScoreList::List& list = document_.scoreList.edit();
    if (list.isEmpty() || list.last()->position <= event->position) {
        list.append(event);
    } else {
        list.insert(list.size() - 1, event);
    }
}

const MelokuChData* MelokuDocLoader::partAt(qint64 index) const {
    if (index < 0 || index >= document_.chList.size()) return nullptr;
    return document_.chList.at(index).get();
}

bool MelokuDocLoader::migrateEventLine(Line& line, const MelokuChData& part) {
    return migration_.eventLine(line.texts, line.numbers, part);
}

void MelokuDocLoader::migrateAfterReading() {
    partsToDelete_ = migration_.lyricsPartsToDelete(document_);
}

void MelokuDocLoader::finish() {
    // A file of the current layout always ends with its lyrics section; one
    // that stops before is cut short, and reading it would lose the rest.
    if (!reachedEnd_ && !versionRightIsOld(3, 0, 0, 1, 0)) {
        return fail("the file ends before its lyrics section is closed");
    }
    if (document_.chNameList.size() != document_.chList.size()) {
        return fail("part names and parts do not match");
    }
    document_.comment = limited(std::move(document_.comment), maxLongTextChars);
    document_.song = limited(std::move(document_.song), maxLongTextChars);
    migrateAfterReading();
    if (failed_) return;
    const qsizetype parts = document_.chList.size() - partsToDelete_.size();
    if (parts < 1) return fail("no part");
    if (parts > maxParts) return fail("more parts than a document can hold");
    // The part last edited becomes the current part: it must exist.
    const qint64 last = std::clamp<qint64>(document_.ch, 0, document_.chList.size() - 1);
    document_.ch = last;
    document_.lastEditCh = last;
}

void MelokuDocLoader::fail(const char* why) {
    if (lineIndex_ >= lines_.size()) {
        qWarning("document reader: at the end of the file: %s; the file is not read", why);
    } else {
        qWarning("document reader: line %lld: %s; the file is not read", qlonglong(lineIndex_ + 1),
                 why);
    }
    failed_ = true;
    stopped_ = true;
}

void MelokuDocLoader::drop(const char* what) {
    warnLeftOut(what);
    ++droppedEntries_;
}

void MelokuDocLoader::dropTuning(const char* what) {
    warnLeftOut(what);
    ++droppedTunings_;
}

void MelokuDocLoader::warnLeftOut(const char* what) const {
    qWarning("document reader: line %lld: %s, left out", qlonglong(lineIndex_ + 1), what);
}
