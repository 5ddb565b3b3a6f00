/*
 * Builds import files as in-memory values, from the smallest piece outward. For MIDI, number
 * encoders feed the event helpers, whose joined bytes are framed as a track chunk to be placed
 * after a header. For MusicXML, note elements are joined into measure bodies and wrapped into a
 * whole score, which can then be packed into an archive. Arguments go in as given, without checks
 * or escaping, and no state is kept between calls.
 */
#pragma once
// Small hand-made import files for the tests: Standard MIDI Files built from
// their bytes, partwise MusicXML texts, and MusicXML archives made with
// libzip in memory.

#include <zip.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <initializer_list>
#include <utility>

namespace importtest {

// Most significant byte first: be(500, 2) gives 01 F4. Higher bits are dropped, and `bytes` may be
// at most 4, since a 32-bit value must not be shifted by 32 or more.
inline QByteArray be(quint32 value, int bytes) {
    QByteArray out;
    for (int i = bytes - 1; i >= 0; --i) out.append(char((value >> (8 * i)) & 0xFF));
    return out;
}

inline QByteArray vlq(quint32 value) {
    // The last byte is made first, with its top bit clear, so zero still yields one byte. Each
    // higher group of seven bits goes in front with the top bit set: 200 becomes 81 48.
    QByteArray out(1, char(value & 0x7F));
    while (value >>= 7) out.prepend(char(0x80 | (value & 0x7F)));
    return out;
}

// One event: its delta time, then its bytes.
inline QByteArray ev(quint32 delta, std::initializer_list<int> bytes) {
    QByteArray out = vlq(delta);
    for (int b : bytes) out.append(char(b));
    return out;
}

inline QByteArray endOfTrack() {
    return ev(0, {0xFF, 0x2F, 0x00});
}

inline QByteArray trackName(const QByteArray& name) {
    // The length counts bytes, not characters, so the caller picks the name's encoding.
    return vlq(0) + QByteArray("\xFF\x03", 2) + vlq(quint32(name.size())) + name;
}

// `length` changes only the declared size; six bytes of data follow whatever it says.
inline QByteArray header(int format, int tracks, int division, quint32 length = 6) {
    QByteArray out("MThd");
    out +=
        be(length, 4) + be(quint32(format), 2) + be(quint32(tracks), 2) + be(quint32(division), 2);
    return out;
}

// A chunk of the events, closed by an end of track unless told otherwise.
inline QByteArray track(const QByteArray& events, bool closed = true) {
    const QByteArray body = closed ? events + endOfTrack() : events;
    return QByteArray("MTrk") + be(quint32(body.size()), 4) + body;
}

// Note on at `delta`, and its note off `length` later, on channel `ch`.
inline QByteArray note(quint32 delta, int key, quint32 length, int ch = 0) {
    // The note off's delta runs from the note on, so a following event is timed from this note's
    // end. `ch` must be 0 to 15: with 16, 0x80 | ch would be 0x90, a note on.
    return ev(delta, {0x90 | ch, key, 100}) + ev(length, {0x80 | ch, key, 0});
}

// A partwise document of the given parts, each a list of measure bodies.
inline QString musicXml(const QList<QPair<QString, QStringList>>& parts, int divisions = 2,
                        const QString& prolog = QString()) {
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + prolog +
                  QStringLiteral("<score-partwise version=\"3.1\"><part-list>");
    for (int k = 0; k < parts.size(); ++k) {
        xml += QStringLiteral("<score-part id=\"P%1\">").arg(k + 1);
        // A null name leaves the element out, while an empty one that is not null writes an empty
        // element.
        if (!parts[k].first.isNull())
            xml += QStringLiteral("<part-name>") + parts[k].first + QStringLiteral("</part-name>");
        xml += QStringLiteral("</score-part>");
    }
    xml += QStringLiteral("</part-list>");
    for (int k = 0; k < parts.size(); ++k) {
        xml += QStringLiteral("<part id=\"P%1\">").arg(k + 1);
        for (int m = 0; m < parts[k].second.size(); ++m) {
            xml += QStringLiteral("<measure number=\"%1\">").arg(m + 1);
            // Stated once for the whole document; if the first part has no measures, no divisions
            // are written.
            if (k == 0 && m == 0)
                xml += QStringLiteral("<attributes><divisions>%1</divisions></attributes>")
                           .arg(divisions);
            xml += parts[k].second[m] + QStringLiteral("</measure>");
        }
        xml += QStringLiteral("</part>");
    }
    return xml + QStringLiteral("</score-partwise>\n");
}

// `duration` counts divisions: at musicXml's default of 2 a quarter is 2 and a whole note 8.
inline QString pitched(const char* step, int octave, int duration, int alter = 0,
                       bool chord = false) {
    QString s = QStringLiteral("<note>");
    if (chord) s += QStringLiteral("<chord/>");
    s += QStringLiteral("<pitch><step>%1</step>").arg(QLatin1String(step));
    if (alter) s += QStringLiteral("<alter>%1</alter>").arg(alter);
    s += QStringLiteral("<octave>%1</octave></pitch><duration>%2</duration></note>")
             .arg(octave)
             .arg(duration);
    return s;
}

inline QString rest(int duration) {
    return QStringLiteral("<note><rest/><duration>%1</duration></note>").arg(duration);
}

// An archive of the named entries, in this order, made in memory.
inline QByteArray zipOf(const QList<std::pair<QByteArray, QByteArray>>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    // Closing the archive releases one reference to the buffer; this extra one keeps the result
    // readable afterwards.
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    QList<QByteArray> keep = {};
    for (const auto& [name, bytes] : entries) {
        // libzip does not copy these bytes and reads them only in zip_close, so they must live
        // until then.
        keep.append(bytes);
        zip_source_t* s = zip_source_buffer(archive, keep.last().constData(),
                                            zip_uint64_t(keep.last().size()), 0);
        // A directory entry takes no source, so the unused one is freed here; zip_file_add takes
        // over its own.
        if (name.endsWith('/'))
            zip_dir_add(archive, name.constData(), ZIP_FL_ENC_UTF_8), zip_source_free(s);
        else
            zip_file_add(archive, name.constData(), s, ZIP_FL_ENC_UTF_8);
    }
    zip_close(archive);
    QByteArray out;
    zip_source_open(buffer);
    char block[4096];
    for (zip_int64_t got; (got = zip_source_read(buffer, block, sizeof block)) > 0;)
        out.append(block, qsizetype(got));
    zip_source_close(buffer);
    zip_source_free(buffer);
    zip_error_fini(&error);
    return out;
}

inline QByteArray containerNaming(const QByteArray& path) {
    return "<?xml version=\"1.0\"?><container><rootfiles><rootfile full-path=\"" + path +
           "\" media-type=\"application/vnd.recordare.musicxml+xml\"/></rootfiles></container>";
}

}  // namespace importtest
