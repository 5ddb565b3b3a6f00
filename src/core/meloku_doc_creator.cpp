#include "core/meloku_doc_creator.h"

#include <QDebug>
#include <algorithm>

#include "core/meloku_doc_records.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"

namespace {

qint64 entry(const QList<qint64>& list, qsizetype i) {
    return i >= 0 && i < list.size() ? list.at(i) : 0;
}

QString joinNumbers(std::initializer_list<qint64> numbers) {
    QString line;
    bool first = true;
    for (qint64 n : numbers) {
        if (!first) line += u',';
        line += QString::number(n);
        first = false;
    }
    return line;
}

QString stageLetter(qint64 stage) {
    if (stage == 1) return QStringLiteral("a");
    if (stage == 2) return QStringLiteral("b");
    return QStringLiteral("r");
}

// A comment or song text as one entry. Any line that reads exactly like a key
// that closes its section gets a trailing space, so the section does not end
// early when the file is read; CR LF and a lone CR become line feeds, which is
// what they read back as anyway.
QString multiLineText(const QString& text, const QString& closing, const QString& closingOld) {
    QString normal = text;
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normal.replace(u'\r', u'\n');
    QStringList lines = normal.split(u'\n');
    for (QString& line : lines) {
        if (line == closing || line == closingOld) line += u' ';
    }
    return lines.join(u'\n');
}

const MelokuChData* partAt(const MelokuData& data, qint64 index) {
    if (index < 0 || index >= data.chList.size()) return nullptr;
    return data.chList.at(index).get();
}

// The last-edited part as written: inside the part list, so that the reader
// never selects a part that does not exist.
qint64 clampedPart(const MelokuData& data, qint64 index) {
    if (data.chList.isEmpty()) return 0;
    return std::clamp<qint64>(index, 0, data.chList.size() - 1);
}

void appendTuning(QStringList& out, const MelokuData& data, const MelokuTuning& t) {
    const MelokuChData* part = partAt(data, t.ch);
    if (!part) {
        qWarning() << "document writer: tuning change of a part that does not exist, left out:"
                   << t.ch;
        return;
    }
    QString line = joinNumbers({t.ch, t.position, t.tuning, t.key});
    const qsizetype offsets = MelokuDocRecords::freeTuningOffsets(*part, t.tuning);
    // A free tuning always carries its full set of offsets, so the reader
    // finds every field it expects; a short list is padded with 0.
    for (qsizetype i = 0; i < offsets; ++i) {
        line += u',';
        line += QString::number(entry(t.customList, i));
    }
    out.append(line);
}

void appendTempo(QStringList& out, const MelokuTempo& t) {
    QString line = joinNumbers({t.position, t.kind, t.bpm});
    if (t.kind == MelokuTempo::kindFolk) {
        // The folk-song bar always has a signature in the file; 4/4 is what
        // the reader assumes for a tempo that carries none.
        const qint64 numerator = t.signature.size() >= 2 ? t.signature.at(0) : 4;
        const qint64 denominator = t.signature.size() >= 2 ? t.signature.at(1) : 4;
        line += u',' + joinNumbers({t.bpm2, t.changePoint, numerator, denominator});
    }
    out.append(line);
}

void appendEvent(QStringList& out, const MelokuData& data, const MelokuScore& e) {
    if (e.kind < MelokuScore::kindNote || e.kind > MelokuScore::kindTie) return;  // lyrics later
    const MelokuChData* part = partAt(data, e.ch);
    if (!part) {
        // The reader refuses a file whose event names no part; leaving this
        // one event out keeps the rest of the document readable.
        qWarning() << "document writer: event of a part that does not exist, left out:" << e.ch
                   << e.position;
        return;
    }
    const QString head = joinNumbers({e.ch, e.position});
    switch (e.kind) {
        case MelokuScore::kindNote:
        case MelokuScore::kindNoteAlt: {
            const MelokuDocRecords::Kind kind = MelokuDocRecords::kindOf(*part);
            // A lyrics part has no note line; nor has a part whose notation
            // holds no notes.
            if (kind == MelokuDocRecords::Kind::None) return;
            // The line carries exactly as many records as its count says, or
            // the file would not read back; a note without its records has
            // nothing to write.
            const qint64 count = std::min<qint64>(e.count, MelokuDocRecords::recordCount(e, kind));
            if (count < 1) {
                qWarning() << "document writer: note without note records, left out:" << e.ch
                           << e.position;
                return;
            }
            QString line = head + u',' + joinNumbers({e.length, count});
            for (qint64 i = 0; i < count; ++i) MelokuDocRecords::appendRecord(line, e, kind, i);
            out.append(line);
            return;
        }
        case MelokuScore::kindComment: {
            const MelokuComment comment = e.commentList.value(0);
            out.append(head + QStringLiteral(",0,0,2,") + QString::number(comment.target) + u',' +
                       MelokuDocCreator::singleLineText(comment.text));
            return;
        }
        case MelokuScore::kindBreath:
            out.append(head + QStringLiteral(",0,0,3"));
            return;
        case MelokuScore::kindTie: {
            const MelokuTie tie = e.tieList.value(0);
            out.append(head + u',' + QString::number(e.length) + QStringLiteral(",0,4,") +
                       joinNumbers({tie.startString, tie.endString, tie.shape}));
            return;
        }
        default:
            return;
    }
}

// A section of the file: its opening line, a line or more per entry that is
// there, and its closing line.
template <typename List, typename Write>
void appendSection(QStringList& out, QStringView name, const List& list, Write write) {
    out.append(QStringLiteral("#") + name);
    for (const auto& item : list) {
        if (item) write(*item);
    }
    out.append(QStringLiteral("#/") + name);
}

}  // namespace

MelokuDocCreator::MelokuDocCreator(MelokuRepository& repository) : repository(repository) {}

QStringList MelokuDocCreator::melokuSave(const QList<qint64>& version) const {
    return writeDocument(repository.getData(), version);
}

QString MelokuDocCreator::singleLineText(const QString& text) {
    QString out = text;
    out.replace(u',', QChar(0xFF0C));
    out.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    out.replace(u'\r', u' ');
    out.replace(u'\n', u' ');
    return out;
}

QStringList MelokuDocCreator::writeDocument(const MelokuData& data, const QList<qint64>& version) {
    QStringList out;
    out.reserve(40 + data.chList.size() * 2 + data.tuningList.size() + data.beatList.size() +
                data.tempoList.size() + data.repeatList.size() + data.scoreList.size());

    out.append(QStringLiteral("#meloku vantrel 3"));
    out.append(QStringLiteral("#ver,") + QString::number(entry(version, 0)) + u'.' +
               QString::number(entry(version, 1)) + u'.' + QString::number(entry(version, 2)) +
               u'.' + stageLetter(entry(version, 3)) + u'.' + QString::number(entry(version, 4)));
    out.append(QStringLiteral("#title,") + singleLineText(data.title));
    out.append(QStringLiteral("#author,") + singleLineText(data.author));
    out.append(QStringLiteral("#lastedit,") + QString::number(clampedPart(data, data.lastEditCh)));

    out.append(QStringLiteral("#comment"));
    if (!data.comment.isEmpty()) {
        out.append(multiLineText(data.comment, QStringLiteral("#/comment"),
                                 QStringLiteral("#commentend")));
    }
    out.append(QStringLiteral("#/comment"));
    out.append(QStringLiteral("#song"));
    if (!data.song.isEmpty()) {
        out.append(multiLineText(data.song, QStringLiteral("#/song"), QStringLiteral("#songend")));
    }
    out.append(QStringLiteral("#/song"));

    out.append(QStringLiteral("#chdata"));
    for (qsizetype i = 0; i < data.chList.size(); ++i) {
        const MelokuChData empty;
        const MelokuChData& p = data.chList.at(i) ? *data.chList.at(i) : empty;
        out.append(joinNumbers({i, p.inst, p.subInst, p.playInst, p.style, p.sound}));
    }
    out.append(QStringLiteral("#/chdata"));

    // One name per part, whatever the name list holds, so that the file's
    // two part sections always agree.
    out.append(QStringLiteral("#chname"));
    for (qsizetype i = 0; i < data.chList.size(); ++i) {
        out.append(QString::number(i) + u',' + singleLineText(data.chNameList.value(i)));
    }
    out.append(QStringLiteral("#/chname"));

    appendSection(out, u"tuning", data.tuningList,
                  [&](const MelokuTuning& t) { appendTuning(out, data, t); });
    appendSection(out, u"beat", data.beatList, [&](const MelokuBeat& b) {
        out.append(joinNumbers({b.bar, entry(b.signature, 0), entry(b.signature, 1)}));
    });
    appendSection(out, u"tempo", data.tempoList,
                  [&](const MelokuTempo& t) { appendTempo(out, t); });
    appendSection(out, u"repeat", data.repeatList, [&](const MelokuRepeat& r) {
        out.append(joinNumbers({r.position, r.length, r.count, r.mark}));
    });
    appendSection(out, u"score", data.scoreList,
                  [&](const MelokuScore& e) { appendEvent(out, data, e); });
    appendSection(out, u"lyrics", data.scoreList, [&](const MelokuScore& e) {
        if (e.kind != MelokuScore::kindLyric) return;
        out.append(joinNumbers({e.ch, e.position}) + u',' +
                   singleLineText(e.kashiList.value(0).text));
    });
    return out;
}
