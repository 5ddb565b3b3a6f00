#include "core/meloku_doc_migration.h"

#include <QDebug>
#include <algorithm>
#include <limits>

#include "core/meloku_doc_loader.h"
#include "core/meloku_doc_records.h"
#include "model/def/def_sheet.h"
#include "model/document/meloku_data.h"
#include "model/document/meloku_score.h"

namespace {

using Version = MelokuDocMigration::Version;

// The versions at which the layout changed; a file older than one of them
// is read by the older rule.
constexpr Version kShogaZero{1, 20, 0, 0, 0};       // a koto shoga "0" meant none
constexpr Version kOldLyricsKinds{1, 30, 0, 0, 0};  // kinds 6 and 7 were the lyrics kinds
constexpr Version kRepeatsInOrder{1, 42, 0, 0, 0};  // end markers could follow a start at one place
constexpr Version kUnpackedFields{1, 80, 0, 0, 0};  // several values packed into one field
constexpr Version kShinobuePitches{1, 81, 0, 0, 0};  // shinobue notes by hole and register
constexpr Version kWideStringNotes{1, 82, 0, 0, 0};  // three-field shamisen and koto notes
constexpr Version kNoLeadingField{1, 90, 0, 0, 0};   // names, signatures, tempos had an extra field
constexpr Version kPartWithoutTuning{1, 91, 0, 0, 0};  // the part line held the first tuning
constexpr Version kVersion2{2, 0, 0, 0, 0};            // repeat markers among events, many notes
constexpr Version kNarimonoBeat{2, 0, 0, 1, 2};
constexpr Version kNarimonoStrokes{2, 0, 0, 1, 4};
constexpr Version kNarimonoTaikoLines{2, 0, 0, 1, 7};
constexpr Version kCommentTarget{2, 0, 0, 1, 8};  // also: narimono parts without a style
constexpr Version kSanshinPositions{2, 0, 0, 2, 2};
constexpr Version kShortLyricLines{2, 0, 2, 3, 1};
constexpr Version kKinds21{2, 1, 0, 0, 0};
constexpr Version kKinds22{2, 2, 0, 0, 0};
constexpr Version kTieShape{2, 2, 2, 3, 1};
constexpr Version kRepeatMark{2, 3, 0, 0, 0};
constexpr Version kSixFieldSanshin{2, 3, 0, 3, 1};
constexpr Version kTaishouKeys{2, 4, 0, 3, 1};
constexpr Version kLyricsParts{3, 0, 0, 0, 0};  // lyrics and lyrics-pitch parts
constexpr Version kLyricsPartsRemoved{3, 0, 0, 1, 0};
constexpr Version kKotoRepeatMark{3, 0, 0, 1, 1};  // the newest change of the layout

constexpr Version kUnpackedSince{1, 80, 0, 0, 0};  // compared by major, minor and patch only

constexpr qint64 kLyricsKind = 14;
constexpr qint64 kLyricsPitchKind = 15;

bool older(const QList<qint64>& file, const Version& threshold) {
    const std::array<qint64, 5> t = threshold.toArray();
    return Def::versionRightIsOldView(
        std::span<const qint64>(t), std::span<const qint64>(file.constData(), size_t(file.size())));
}

bool inTickRange(qint64 value) {
    return value >= 0 && value <= MelokuDocLoader::maxTick;
}

// Notes on the console that a line is left out; answers false, the answer of
// a rewrite that drops its line.
bool leaveOut(const char* why) {
    qWarning("document reader: %s; the line is left out", why);
    return false;
}

// A repeat marker that is left out is still no event: answers true.
bool markerLeftOut(const char* why) {
    qWarning("document reader: %s; the repeat marker is left out", why);
    return true;
}

// ---- Arithmetic on numbers of old lines -------------------------------------

// a ~/ n: the quotient truncated toward zero (n > 0).
qint64 quot(qint64 a, qint64 n) {
    return a / n;
}
// a mod n: the remainder 0 .. n - 1, also for a negative a (n > 0).
qint64 mod(qint64 a, qint64 n) {
    const qint64 r = a % n;
    return r < 0 ? r + n : r;
}
std::optional<qint64> plus(qint64 a, qint64 b) {
    qint64 r = 0;
    if (__builtin_add_overflow(a, b, &r)) return std::nullopt;
    return r;
}
std::optional<qint64> minus(qint64 a, qint64 b) {
    qint64 r = 0;
    if (__builtin_sub_overflow(a, b, &r)) return std::nullopt;
    return r;
}
// The number of notes that a count field announces, whatever its sign.
std::optional<qint64> magnitude(qint64 count) {
    if (count == std::numeric_limits<qint64>::min()) return std::nullopt;
    return count < 0 ? -count : count;
}

// ---- A line as fields ---------------------------------------------------------

struct Field {
    qint64 n = 0;
    QString t;
};

Field num(qint64 value) {
    return Field{value, QString::number(value)};
}

using Fields = QList<Field>;

Fields toFields(const QStringList& texts, const QList<qint64>& numbers) {
    Fields fields;
    fields.reserve(texts.size());
    for (qsizetype i = 0; i < texts.size(); ++i)
        fields.append(Field{numbers.value(i), texts.at(i)});
    return fields;
}

void fromFields(const Fields& fields, QStringList& texts, QList<qint64>& numbers) {
    texts.clear();
    numbers.clear();
    texts.reserve(fields.size());
    numbers.reserve(fields.size());
    for (const Field& f : fields) {
        texts.append(f.t);
        numbers.append(f.n);
    }
}

void setNumbers(const QList<qint64>& values, QStringList& texts, QList<qint64>& numbers) {
    numbers = values;
    texts.clear();
    texts.reserve(values.size());
    for (qint64 v : values) texts.append(QString::number(v));
}

// Field `i` (from 1) as a number; 0 when the line is shorter.
qint64 F(const Fields& f, qsizetype i) {
    return i >= 1 && i <= f.size() ? f.at(i - 1).n : 0;
}

// Rewrites `notes` notes of `width` fields each, from field 5 on; the fields
// after the last note stay behind the rewritten ones. `rewrite` gets the
// note's first field and appends the new fields; it answers false when a
// number leaves the 64-bit range. False also when the line does not hold the
// notes.
template <typename Rewrite>
bool rewriteNotes(Fields& f, qint64 notes, qsizetype width, Rewrite rewrite) {
    if (notes <= 0) return true;
    if (f.size() < 4 || notes > (f.size() - 4) / width) return false;
    Fields out = f.mid(0, 4);
    out.reserve(f.size() + notes * 3);
    for (qint64 m = 0; m < notes; ++m) {
        if (!rewrite(f.constData() + 4 + m * width, out)) return false;
    }
    out.append(f.mid(4 + notes * width));
    f = std::move(out);
    return true;
}

// The same over as many notes as the absolute value of field 4.
template <typename Rewrite>
bool rewriteAllNotes(Fields& f, qsizetype width, Rewrite rewrite) {
    const std::optional<qint64> notes = magnitude(F(f, 4));
    return notes && rewriteNotes(f, *notes, width, rewrite);
}

// ---- Instrument kinds of old part lines -------------------------------------

// Older than 1.30, kinds 6 and 7 were the lyrics kinds; they take the numbers
// that 1.30 gave them before the later moves.
qint64 oldLyricsKind(qint64 kind) {
    if (kind == 7) return 9;
    if (kind == 6) return 8;
    return kind;
}

// Before 1.90 there was no taishou-goto slot: kinds 4 to 9 move up by one.
qint64 movedUp(qint64 kind) {
    return kind >= 4 && kind <= 9 ? kind + 1 : kind;
}

// Before 2.0 the Western staff and the lyrics kinds were 8 to 10.
qint64 staffAndLyricsKinds(qint64 kind) {
    return kind >= 8 && kind <= 10 ? kind + 5 : kind;
}

// 2.0 and 2.1 had fewer instruments before the staff and lyrics kinds.
qint64 kindsOf2x(qint64 kind, const QList<qint64>& version) {
    if (older(version, kKinds21) && kind >= 9 && kind <= 11) ++kind;
    if (older(version, kKinds22) && kind >= 10 && kind <= 12) kind += 3;
    return kind;
}

// ---- Event rewrite steps ------------------------------------------------------

bool anyKindButLyrics(const MelokuChData& p) {
    return p.inst != kLyricsKind;
}
bool shakuhachi(const MelokuChData& p) {
    return p.inst == 0;
}
bool kinkoShakuhachi(const MelokuChData& p) {
    return p.inst == 0 && p.style == 0;
}
bool shinobue(const MelokuChData& p) {
    return p.inst == 1;
}
bool shamisenOnly(const MelokuChData& p) {
    return p.inst == 2;
}
bool shamisenNotes(const MelokuChData& p) {
    return p.inst == 2 || (p.inst == kLyricsPitchKind && p.subInst == 2);
}
bool kotoOnly(const MelokuChData& p) {
    return p.inst == 3;
}
bool kotoNotes(const MelokuChData& p) {
    return p.inst == 3 || (p.inst == kLyricsPitchKind && p.subInst == 3);
}
bool kotoNotesAll(const MelokuChData& p) {
    return p.inst == 3 || p.inst == 4 ||
           (p.inst == kLyricsPitchKind && (p.subInst == 3 || p.subInst == 4));
}
bool taishou(const MelokuChData& p) {
    return p.inst == 5;
}
bool sanshin(const MelokuChData& p) {
    return p.inst == 6;
}
bool taiko(const MelokuChData& p) {
    return p.inst == 7;
}
bool narimono(const MelokuChData& p) {
    return p.inst == 8;
}
bool staff(const MelokuChData& p) {
    return p.inst == 13;
}
bool lyrics(const MelokuChData& p) {
    return p.inst == kLyricsKind;
}

bool always(const Fields&) {
    return true;
}
bool notNote(const Fields& f) {
    return F(f, 4) == 0;
}
bool hasNotes(const Fields& f) {
    return F(f, 4) != 0;
}
bool soundingNotes(const Fields& f) {
    return F(f, 3) != 0 && F(f, 4) != 0;
}
bool breathMark(const Fields& f) {
    return F(f, 3) == 0 && F(f, 4) == 1;
}
bool lengthlessNotes(const Fields& f) {
    return F(f, 4) != 0 && F(f, 3) == 0;
}
// Notes of three fields and nothing after them: the narrow string layout.
bool narrowNotes(const Fields& f) {
    const qint64 count = F(f, 4);
    const qsizetype rest = f.size() - 4;
    return count > 0 && rest >= 0 && rest % 3 == 0 && rest / 3 == count;
}

// Step 1: a koto shoga "0" meant no shoga.
bool emptyZeroShoga(Fields& f) {
    return rewriteNotes(f, F(f, 4), 3, [](const Field* o, Fields& out) {
        Field shoga = o[2];
        if (shoga.t == u"0") shoga.t.clear();
        out << o[0] << o[1] << shoga;
        return true;
    });
}

// Step 2: shamisen technique digits 4 and 5 moved up by one.
bool shamisenTechniques(Fields& f) {
    return rewriteNotes(f, F(f, 4), 3, [](const Field* o, Fields& out) {
        const qint64 digit = mod(o[2].n, 10);
        if (digit != 4 && digit != 5) {
            out << o[0] << o[1] << o[2];
            return true;
        }
        const auto c = plus(o[2].n, 1);
        if (!c) return false;
        out << o[0] << o[1] << num(*c);
        return true;
    });
}

// Step 3: the end of an old tie was an absolute tick.
bool relativeTieEnd(Fields& f) {
    if (f.size() < 5) return false;
    const auto end = minus(F(f, 5), F(f, 2));
    if (!end) return false;
    f[4] = num(*end);
    return true;
}

// Step 4: the shinobue's second field packed two digits.
bool unpackShinobue(Fields& f) {
    return rewriteAllNotes(f, 3, [](const Field* o, Fields& out) {
        out << o[0] << num(quot(o[1].n, 10)) << num(mod(o[1].n, 10)) << o[2];
        return true;
    });
}

// Step 5: the shamisen's third field packed four values.
bool unpackShamisen(Fields& f) {
    return rewriteAllNotes(f, 3, [](const Field* o, Fields& out) {
        const qint64 c = o[2].n;
        out << o[0] << o[1] << num(mod(c, 10)) << num(mod(quot(c, 10), 10))
            << num(mod(quot(c, 100), 10)) << num(quot(c, 1000));
        return true;
    });
}

// Step 6: the koto's second field packed press, technique and sweep.
bool unpackKoto(Fields& f) {
    return rewriteAllNotes(f, 3, [](const Field* o, Fields& out) {
        const qint64 b = o[1].n;
        out << o[0] << num(mod(b, 10)) << num(mod(quot(b, 10), 10)) << num(quot(b, 100)) << o[2];
        return true;
    });
}

// Step 7: a taiko note had a third field.
bool shortenTaiko(Fields& f) {
    return rewriteAllNotes(f, 3, [](const Field* o, Fields& out) {
        out << o[0] << o[1];
        return true;
    });
}

// Step 8: a Western-staff note had two more fields.
bool shortenStaff(Fields& f) {
    return rewriteAllNotes(f, 3, [](const Field* o, Fields& out) {
        out << o[0];
        return true;
    });
}

// Step 9: shinobue notes by hole and register become pitches.
bool shinobuePitches(Fields& f) {
    QList<qint64> numbers;
    numbers.reserve(f.size());
    for (const Field& field : f) numbers.append(field.n);
    QList<qint64> out;
    if (!MelokuDocMigration::shinobueTransform(out, numbers)) return false;
    Fields rewritten = f.mid(0, 2);
    for (qsizetype i = 2; i < out.size(); ++i) rewritten.append(num(out.at(i)));
    f = std::move(rewritten);
    return true;
}

// Step 10: three-field shamisen notes get technique, fingering, string mark
// and plectrum.
bool widenShamisen(Fields& f) {
    return rewriteAllNotes(f, 3, [](const Field* o, Fields& out) {
        out << o[0] << o[1] << num(0) << num(0) << num(0) << num(0);
        return true;
    });
}

// Step 11: three-field koto notes get technique, sweep and an empty shoga.
bool widenKoto(Fields& f) {
    return rewriteAllNotes(f, 3, [](const Field* o, Fields& out) {
        out << o[0] << o[1] << num(0) << num(0) << Field{0, QString()};
        return true;
    });
}

// Step 12: in the Kinko school, position 8 was written with alternative 1.
bool kinkoAlternative(Fields& f) {
    return rewriteAllNotes(f, 3, [](const Field* o, Fields& out) {
        if (o[0].n == 8) {
            out << o[0] << num(1) << o[2];
        } else {
            out << o[0] << o[1] << o[2];
        }
        return true;
    });
}

// Steps 13 and 14: custom fingerings gained a leading 1 per hole.
template <qint64 Offset>
bool fingeringDigits(Fields& f) {
    return rewriteAllNotes(f, 3, [](const Field* o, Fields& out) {
        if (o[2].n == -1) {
            out << o[0] << o[1] << num(0);
            return true;
        }
        const auto c = plus(o[2].n, Offset);
        if (!c) return false;
        out << o[0] << o[1] << num(*c);
        return true;
    });
}

// Steps 15 and 23.
bool sanshinPositions(Fields& f) {
    return rewriteAllNotes(f, 3, [](const Field* o, Fields& out) {
        out << num(MelokuDocMigration::sanshinPosition(o[0].n, o[1].n)) << o[1] << o[2];
        return true;
    });
}

// Step 16: the old tie line becomes the current one; its start and end
// were the middles of the tied notes.
bool tieLine(Fields& f) {
    if (f.size() < 8) return false;
    const qint64 half = quot(F(f, 3), 2);
    const auto position = plus(F(f, 2), half);
    const auto endMiddle = plus(F(f, 5), quot(F(f, 6), 2));
    if (!position || !endMiddle) return false;
    const auto length = minus(*endMiddle, half);
    if (!length) return false;
    f = Fields{f.at(0), num(*position), num(*length), num(0), num(MelokuScore::kindTie),
               f.at(6), f.at(7),        num(0)};
    return true;
}

// Step 17: a note without length and a single piece was a breath mark.
bool breathLine(Fields& f) {
    f = Fields{f.at(0), f.at(1), num(0), num(0), num(MelokuScore::kindBreath)};
    return true;
}

// Steps 18 and 25: three-field sanshin notes get the alternative, technique
// is kept, fingering and string mark are added.
bool widenSanshin(Fields& f) {
    return rewriteAllNotes(f, 3, [](const Field* o, Fields& out) {
        const qint64 a = o[0].n;
        const qint64 b = o[1].n;
        const qint64 alt = (a == 5 && b == 2) ? 2 : (a == 6 && b == 2) ? 1 : 0;
        out << o[0] << num(alt) << o[1] << o[2] << num(0) << num(0);
        return true;
    });
}

// Steps 19 and 26: the taishou-goto keys moved up by 7.
bool taishouKeys(Fields& f) {
    return rewriteAllNotes(f, 3, [](const Field* o, Fields& out) {
        if (o[0].n < 0) {
            out << o[0] << o[1] << o[2];
            return true;
        }
        const auto a = plus(o[0].n, 7);
        if (!a) return false;
        out << num(*a) << o[1] << o[2];
        return true;
    });
}

// Step 20: narimono notes were written one beat early; drums 5 and 6 gained
// a stroke numbered 5, so their later strokes move up.
bool narimonoBeat(Fields& f) {
    if (f.size() < 2) return false;
    const auto position = plus(F(f, 2), 8);
    if (!position) return false;
    f[1] = num(*position);
    return rewriteAllNotes(f, 3, [](const Field* o, Fields& out) {
        const qint64 d = o[0].n;
        const qint64 v = o[1].n;
        if ((d == 5 || d == 6) && v >= 5) {
            const auto raised = plus(v, 1);
            if (!raised) return false;
            out << o[0] << num(*raised) << o[2];
        } else {
            out << o[0] << o[1] << o[2];
        }
        return true;
    });
}

// Step 21: narimono strokes of the drum lines renumbered.
bool narimonoStrokes(Fields& f) {
    return rewriteAllNotes(f, 3, [](const Field* o, Fields& out) {
        const qint64 d = o[0].n;
        const qint64 v = o[1].n;
        qint64 nv = v;
        if (d == 3 || d == 4) {
            if (v >= 2 && v <= 4) {
                nv = v + 1;
            } else if (v >= 5 && v <= 7) {
                nv = v + 2;
            } else if (v == 8 || v == 9) {
                nv = v + 3;
            } else if (v == 10) {
                nv = 14;
            }
        }
        out << o[0] << (nv == v ? o[1] : num(nv)) << o[2];
        return true;
    });
}

// Step 22: three strokes moved to the taiko lines.
bool narimonoTaikoLines(Fields& f) {
    return rewriteAllNotes(f, 3, [](const Field* o, Fields& out) {
        const qint64 d = o[0].n;
        const qint64 v = o[1].n;
        if ((d == 7 || d == 8) && v >= 8 && v <= 10) {
            out << num(v == 8 ? 3 : 4) << num(v == 10 ? 17 : 16) << o[2];
        } else {
            out << o[0] << o[1] << o[2];
        }
        return true;
    });
}

// Step 24: a lyrics-part line held its text in field 7.
bool shortLyricLine(Fields& f) {
    if (f.size() < 7) return false;
    f = Fields{f.at(0), f.at(1), f.at(6)};
    return true;
}

// Step 27: narimono notes without a length get a quarter note.
bool narimonoLength(Fields& f) {
    f[2] = num(8);
    return true;
}

// Step 28: koto notes gained the repeat-mark option.
bool kotoRepeatMark(Fields& f) {
    return rewriteAllNotes(f, 5, [](const Field* o, Fields& out) {
        out << o[0] << o[1] << o[2] << o[3] << o[4] << num(0);
        return true;
    });
}

struct EventStep {
    int step;
    Version olderThan;
    bool (*part)(const MelokuChData&);
    bool (*when)(const Fields&);
    bool (*rewrite)(Fields&);
};

// In the order in which they run. Steps 1 to 19 are for files older than
// 2.0, steps 20 to 27 for files of 2.0 or later, step 28 for both.
constexpr EventStep kEventSteps[] = {
    {1, kShogaZero, kotoOnly, always, emptyZeroShoga},
    {2, kRepeatsInOrder, shamisenOnly, always, shamisenTechniques},
    {3, kUnpackedFields, anyKindButLyrics, notNote, relativeTieEnd},
    {4, kUnpackedFields, shinobue, soundingNotes, unpackShinobue},
    {5, kUnpackedFields, shamisenNotes, hasNotes, unpackShamisen},
    {6, kUnpackedFields, kotoNotes, hasNotes, unpackKoto},
    {7, kUnpackedFields, taiko, hasNotes, shortenTaiko},
    {8, kUnpackedFields, staff, hasNotes, shortenStaff},
    {9, kShinobuePitches, shinobue, soundingNotes, shinobuePitches},
    {10, kWideStringNotes, shamisenNotes, narrowNotes, widenShamisen},
    {11, kWideStringNotes, kotoNotes, narrowNotes, widenKoto},
    {12, kNoLeadingField, kinkoShakuhachi, soundingNotes, kinkoAlternative},
    {13, kVersion2, shakuhachi, soundingNotes, fingeringDigits<11111>},
    {14, kVersion2, shinobue, soundingNotes, fingeringDigits<1111111>},
    {15, kVersion2, sanshin, soundingNotes, sanshinPositions},
    {16, kVersion2, anyKindButLyrics, notNote, tieLine},
    {17, kVersion2, anyKindButLyrics, breathMark, breathLine},
    {18, kVersion2, sanshin, soundingNotes, widenSanshin},
    {19, kVersion2, taishou, soundingNotes, taishouKeys},
    {20, kNarimonoBeat, narimono, hasNotes, narimonoBeat},
    {21, kNarimonoStrokes, narimono, hasNotes, narimonoStrokes},
    {22, kNarimonoTaikoLines, narimono, hasNotes, narimonoTaikoLines},
    {23, kSanshinPositions, sanshin, hasNotes, sanshinPositions},
    {24, kShortLyricLines, lyrics, always, shortLyricLine},
    {25, kSixFieldSanshin, sanshin, hasNotes, widenSanshin},
    {26, kTaishouKeys, taishou, hasNotes, taishouKeys},
    {27, kKotoRepeatMark, narimono, lengthlessNotes, narimonoLength},
    {28, kKotoRepeatMark, kotoNotesAll, hasNotes, kotoRepeatMark},
};

const EventStep* eventStepRule(int step) {
    for (const EventStep& rule : kEventSteps) {
        if (rule.step == step) return &rule;
    }
    return nullptr;
}

// Applies one step when its part and condition hold; false when the line is
// malformed for it.
bool runStep(const EventStep& rule, Fields& f, const MelokuChData& part) {
    if (!rule.part(part) || !rule.when(f)) return true;
    // Every step but the lyric line's reads fields 3 and 4.
    if (rule.part != lyrics && f.size() < 4) return false;
    return rule.rewrite(f);
}

// Whether the current rules can build an event from the rewritten line; a
// line they could not read is left out here rather than failing the file.
bool readable(const Fields& f, const MelokuChData& part, bool lyricLine) {
    if (lyricLine) return f.size() >= 3 && inTickRange(F(f, 2));
    if (f.size() < 4 || !inTickRange(F(f, 2))) return false;
    const qint64 count = F(f, 4);
    if (count == 0) {
        if (f.size() < 5) return false;
        switch (F(f, 5)) {
            case MelokuScore::kindComment:
                return f.size() >= 7;
            case MelokuScore::kindBreath:
                return true;
            case MelokuScore::kindTie:
                return f.size() >= 8 && inTickRange(F(f, 3));
            case MelokuScore::kindLyric:
                return inTickRange(F(f, 3));
            default:
                return false;
        }
    }
    if (count < 0 || !inTickRange(F(f, 3))) return false;
    const qsizetype width = MelokuDocRecords::fieldCount(MelokuDocRecords::kindOf(part));
    return width > 0 && count <= (f.size() - 4) / width;
}

}  // namespace

// ---- Reading state ------------------------------------------------------------

void MelokuDocMigration::begin(const QList<qint64>& fileVersion) {
    fileVersion_ = &fileVersion;
    lyricsParts_.clear();
    openRepeats_.clear();
    lookAhead_.reset();
}

const QList<qint64>& MelokuDocMigration::version() const {
    static const QList<qint64> none{0, 0, 0, 0, 0};
    return fileVersion_ ? *fileVersion_ : none;
}

bool MelokuDocMigration::olderThan(const Version& threshold) const {
    return older(version(), threshold);
}

bool MelokuDocMigration::isOldFile() const {
    return olderThan(kKotoRepeatMark);
}

// ---- Part lines -----------------------------------------------------------------

qint64 MelokuDocMigration::renumberedKind(qint64 kind, const QList<qint64>& version) {
    if (!older(version, kVersion2)) return kindsOf2x(kind, version);
    if (!older(version, kNoLeadingField)) return staffAndLyricsKinds(kind);
    if (older(version, kOldLyricsKinds)) kind = oldLyricsKind(kind);
    return staffAndLyricsKinds(movedUp(kind));
}

bool MelokuDocMigration::partLine(QStringList& texts, QList<qint64>& numbers, qsizetype partIndex,
                                  std::optional<MelokuTuning>& tuning) {
    tuning.reset();
    if (!olderThan(kLyricsParts)) return true;
    const QList<qint64>& n = numbers;
    auto field = [&n](qsizetype i) { return n.value(i - 1); };
    MelokuChData part;
    if (!olderThan(kVersion2)) {
        if (n.size() < 6) return leaveOut("part line with fewer than six fields");
        part = MelokuChData{.inst = kindsOf2x(field(2), version()),
                            .subInst = field(3),
                            .playInst = field(4),
                            .style = field(5),
                            .sound = field(6)};
        // Narimono parts had no style yet: they printed every line.
        if (olderThan(kCommentTarget) && part.inst == 8) part.style = 7;
    } else if (!olderThan(kPartWithoutTuning)) {
        if (n.size() < 6) return leaveOut("part line with fewer than six fields");
        part = MelokuChData{.inst = staffAndLyricsKinds(field(2)),
                            .subInst = field(3),
                            .playInst = field(4),
                            .style = field(5),
                            .sound = field(6) == 0 ? 1 : 0};
    } else {
        // The part line also carried the part's tuning, in one of three
        // layouts.
        qint64 kind = 0, tuningIndex = 0, sub = 0, play = 0, key = 0, style = 0, mute = 0;
        qsizetype offsetsFrom = 0;  // field of the first free string offset
        const bool layoutC = !olderThan(kNoLeadingField);
        const bool layoutB = !layoutC && !olderThan(kUnpackedFields);
        if (layoutC || layoutB) {
            const qsizetype first = layoutC ? 2 : 3;
            if (n.size() < first + 6) return leaveOut("part line too short for its layout");
            kind = field(first);
            tuningIndex = field(first + 1);
            sub = field(first + 2);
            play = field(first + 3);
            key = field(first + 4);
            style = field(first + 5);
            mute = field(first + 6);
            offsetsFrom = first + 7;
        } else {
            if (n.size() < 6) return leaveOut("part line too short for its layout");
            kind = field(3);
            const qint64 t = field(4);
            tuningIndex = mod(t, 100);
            sub = mod(quot(t, 100), 10);
            play = quot(t, 1000);
            const qint64 u = field(5);
            key = mod(u, 100);
            style = quot(u, 100);
            mute = field(6);
            offsetsFrom = 7;
            if (olderThan(kOldLyricsKinds)) kind = oldLyricsKind(kind);
        }
        if (!layoutC) kind = movedUp(kind);
        qsizetype offsets = 0;
        if ((kind == 3 || (kind == 10 && sub == 3)) && tuningIndex == 11) {
            offsets = 12;
        } else if (layoutC && (kind == 4 || (kind == 10 && sub == 4)) && tuningIndex == 1) {
            offsets = 16;
        }
        kind = staffAndLyricsKinds(kind);
        part = MelokuChData{.inst = kind,
                            .subInst = sub,
                            .playInst = play,
                            .style = style,
                            .sound = mute == 0 ? 1 : 0};
        MelokuTuning first{
            .ch = partIndex, .position = 0, .tuning = tuningIndex, .key = key, .customList = {}};
        if (n.size() < offsetsFrom - 1 + offsets) {
            // The part itself is whole; only its free tuning is cut short.
            qWarning(
                "document reader: free tuning without all its string offsets; the part keeps "
                "no tuning change");
        } else {
            first.customList = n.mid(offsetsFrom - 1, offsets);
            tuning = std::move(first);
        }
    }
    if (part.inst == kLyricsKind) {
        lyricsParts_.append(partIndex);
    } else if (part.inst == kLyricsPitchKind) {
        // A lyrics-pitch part becomes a part of its notation instrument.
        part.inst = part.subInst;
        part.subInst = 0;
    }
    setNumbers({partIndex, part.inst, part.subInst, part.playInst, part.style, part.sound}, texts,
               numbers);
    return true;
}

// ---- Names, time signatures, tempos, repeats -----------------------------------

bool MelokuDocMigration::nameLine(QStringList& texts, QList<qint64>& numbers) const {
    if (olderThan(kNoLeadingField) && !texts.isEmpty()) {
        texts.removeFirst();
        if (!numbers.isEmpty()) numbers.removeFirst();
    }
    return true;
}

bool MelokuDocMigration::beatLine(QStringList& texts, QList<qint64>& numbers) const {
    return nameLine(texts, numbers);  // the same leading field
}

bool MelokuDocMigration::tempoLine(QStringList& texts, QList<qint64>& numbers) const {
    if (olderThan(kUnpackedFields)) {
        // Position and tempo only; every tempo was a normal one.
        if (numbers.size() < 3) return leaveOut("tempo line with fewer than three fields");
        setNumbers({numbers.at(1), MelokuTempo::kindNormal, numbers.at(2)}, texts, numbers);
        return true;
    }
    return nameLine(texts, numbers);
}

bool MelokuDocMigration::repeatLine(QStringList& texts, QList<qint64>& numbers) const {
    if (!olderThan(kRepeatMark)) return true;
    if (numbers.size() < 3) return leaveOut("repeat line with fewer than three fields");
    setNumbers({numbers.at(0), numbers.at(1), numbers.at(2), 0}, texts, numbers);
    return true;
}

// ---- Events section ---------------------------------------------------------------

bool MelokuDocMigration::repeatMarker(QStringList& texts, QList<qint64>& numbers,
                                      QStringList& lines, qsizetype index,
                                      QList<MelokuRepeatPtr>& repeats, qsizetype& repeatCount) {
    if (!olderThan(kVersion2) || numbers.isEmpty() || numbers.at(0) != -1) return false;
    // From here on the line is a marker: no event is made from it.
    if (numbers.size() < 3) return markerLeftOut("repeat marker with fewer than three fields");

    if (numbers.at(2) == 1 && olderThan(kRepeatsInOrder) && index >= 0 && index < lines.size()) {
        // Very old files could write the end of one repeat after the start
        // of the next at the same place: read that end first.
        if (const auto end = lookAhead_.find(lines, index, numbers.at(1))) {
            lines.swapItemsAt(index, *end);
            lookAhead_.exchanged(index, *end);
            texts = Def::splitStringToString(lines.at(index));
            numbers = Def::splitStringToInt(lines.at(index));
        }
    }

    if (numbers.at(2) == 1) {
        if (numbers.size() < 4) return markerLeftOut("repeat start without its count");
        if (!inTickRange(numbers.at(1))) return markerLeftOut("repeat start outside the score");
        auto repeat = std::make_shared<MelokuRepeat>(MelokuRepeat{
            .position = numbers.at(1), .length = 0, .count = numbers.at(3), .mark = 0});
        repeats.append(repeat);
        openRepeats_.append(repeat);
        ++repeatCount;
        return true;
    }
    if (openRepeats_.isEmpty()) return markerLeftOut("repeat end without an open repeat");
    const MelokuRepeatPtr& open = openRepeats_.last();
    const qint64 end = numbers.at(1);
    if (!inTickRange(end) || end < open->position) {
        return markerLeftOut("repeat end outside its repeat");
    }
    open->length = end - open->position;
    openRepeats_.removeLast();
    return true;
}

bool MelokuDocMigration::eventLine(QStringList& texts, QList<qint64>& numbers,
                                   const MelokuChData& part) const {
    if (!isOldFile()) return true;
    Fields f = toFields(texts, numbers);
    const bool lyricsPart = part.inst == kLyricsKind;
    const bool before2 = olderThan(kVersion2);
    // Lyrics-part lines of files older than 2.0 are taken as they are.
    if (!(before2 && lyricsPart)) {
        const int first = before2 ? 1 : 20;
        const int last = before2 ? 19 : 27;
        for (const EventStep& rule : kEventSteps) {
            if (rule.step < first || rule.step > last || !olderThan(rule.olderThan)) continue;
            // Steps 10 and 11 concern only files that already had the
            // unpacked note fields.
            if ((rule.step == 10 || rule.step == 11) &&
                !Def::versionRightIsNew(kUnpackedSince.toList(), version())) {
                continue;
            }
            if (!runStep(rule, f, part)) return leaveOut("event line too short for its layout");
        }
    }
    if (olderThan(kKotoRepeatMark) && !runStep(*eventStepRule(28), f, part)) {
        return leaveOut("event line too short for its layout");
    }

    const bool lyricLine = lyricsPart && olderThan(kLyricsParts);
    if (lyricLine) {
        // The lyric line is the place of the part among the lyrics parts.
        const qsizetype line = lyricsParts_.indexOf(F(f, 1));
        if (line < 0) return leaveOut("lyric of a part that is no lyrics part");
        if (f.isEmpty()) return false;
        f[0] = num(line);
    } else if (!lyricsPart && f.size() >= 5 && F(f, 4) == 0) {
        if (F(f, 5) == MelokuScore::kindComment && olderThan(kCommentTarget)) {
            // No target yet: the text stood where the target stands now.
            if (f.size() < 6) return leaveOut("comment without its text");
            f.insert(5, num(0));
        } else if (F(f, 5) == MelokuScore::kindTie && olderThan(kTieShape)) {
            if (f.size() < 7) return leaveOut("tie without its strings");
            f.resize(8);
            f[7] = num(0);  // ties had one shape
        }
    }
    // A lyrics part of a newer file may hold comments, breath marks and ties.
    const bool lyricOfNewFile = lyricsPart && !lyricLine &&
                                !(f.size() >= 5 && F(f, 4) == 0 && F(f, 5) >= 2 && F(f, 5) <= 4);
    if (!readable(f, part, lyricLine || lyricOfNewFile)) {
        return leaveOut("old event line that cannot be read");
    }
    fromFields(f, texts, numbers);
    return true;
}

// ---- After reading ------------------------------------------------------------------

QList<qint64> MelokuDocMigration::lyricsPartsToDelete(const MelokuData& d) const {
    QList<qint64> parts;
    if (!olderThan(kLyricsPartsRemoved)) return parts;
    for (qsizetype index = 0; index < d.chList.size(); ++index) {
        const MelokuChDataPtr& part = d.chList.at(index);
        if (part && part->inst == kLyricsKind) parts.append(index);
    }
    return parts;
}

// ---- Single rules ---------------------------------------------------------------------

bool MelokuDocMigration::eventStep(int step, QStringList& texts, QList<qint64>& numbers,
                                   const MelokuChData& part) {
    const EventStep* rule = eventStepRule(step);
    if (!rule) return true;
    Fields f = toFields(texts, numbers);
    if (!runStep(*rule, f, part)) return false;
    fromFields(f, texts, numbers);
    return true;
}

bool MelokuDocMigration::shinobueTransform(QList<qint64>& out, const QList<qint64>& numbers) {
    if (numbers.size() < 4) return false;
    const qint64 count = numbers.at(3);
    const std::optional<qint64> notes = magnitude(count);
    if (!notes || *notes > (numbers.size() - 4) / 4) return false;
    const qint64 ornament = count < 0 ? 1 : 0;
    out << numbers.at(0) << numbers.at(1) << numbers.at(2) << *notes;
    for (qint64 m = 0; m < *notes; ++m) {
        const qsizetype at = 4 + m * 4;
        out << shinobuePitch(numbers.at(at), numbers.at(at + 1), numbers.at(at + 2)) << ornament
            << numbers.at(at + 3);
    }
    out << numbers.mid(4 + *notes * 4);
    return true;
}

qint64 MelokuDocMigration::shinobuePitch(qint64 d, qint64 x, qint64 c) {
    static constexpr qint64 kHoleBase[] = {-1, 1, 3, 4, 6, 8, 10};  // holes 1 to 7
    static constexpr qint64 kStep[] = {1, 2, 0};                    // x 0, 1, 2
    if (d < 1 || d > 7 || x < 0 || x > 2 || c < 0 || c > 2) return -1;
    return std::clamp<qint64>(12 * (2 - c) + kHoleBase[d - 1] + kStep[x], 0, 35);
}

qint64 MelokuDocMigration::sanshinPosition(qint64 a, qint64 b) {
    // The positions that were added on strings 1 to 3: every one that the
    // old position reaches moves it up by one (0 ends a list).
    static constexpr qint64 kThresholds[3][4] = {{1, 2, 0, 0}, {1, 2, 3, 0}, {1, 2, 4, 5}};
    if (b < 1 || b > 3) return a;
    qint64 reached = 0;
    for (qint64 t : kThresholds[b - 1]) {
        if (t > 0 && a >= t) ++reached;
    }
    // Only the very largest numbers could overflow; they stay as they are.
    return a > std::numeric_limits<qint64>::max() - reached ? a : a + reached;
}
