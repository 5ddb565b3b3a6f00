// Palettes of the court-music winds: hichiriki, ryuteki and shou. Every row is
// its own slot and carries a record type; hichiriki and ryuteki notes also
// carry how many semitones they are lowered (the variant). The note names are
// kanji look-alikes of katakana (工 U+5DE5, 夕 U+5915, 口 U+53E3, ...), which
// matters because the notation painters match on them.

#include <array>
#include <cstddef>

#include "model/def/def_scale_frame.h"

namespace Def::scale {
namespace {

// Type of a hichiriki or ryuteki row.
constexpr int kTypeNote = 1;
constexpr int kTypeKana = 2;
// Type of a shou row.
constexpr int kTypePipe = 1;
constexpr int kTypeChord = 2;
constexpr int kTypeHold = 3;

// The display style of these palettes. `markType` is the type whose rows write
// a mark rather than a note: the kana entries of hichiriki and ryuteki, the
// hold of the shou. The type is tested before the rest value, and no kind-2
// row is a symbol here, so the comment row is banded like a note and the
// hichiriki and ryuteki rests (whose type is the kana type) like symbols.
int gagakuStyle(const Entry& e, int markType) {
    if (e.kind == 5) return kStyleLyric;
    if (e.kind == 0 && e.type == markType) return kStyleSymbol;
    if (e.kind == 0 && e.value == -1) return kStyleRest;
    return kStyleSlotFirst;
}

void appendGagaku(MelokuScale& s, const QList<Entry>& rows, int markType, unsigned attrs) {
    for (const Entry& e : rows) appendRow(s, gagakuStyle(e, markType), e, attrs | kAttrType);
}

Entry note(int type, int value, const QString& label, int variant = 0) {
    Entry e{0, value, label};
    e.type = type;
    e.variant = variant;
    return e;
}

// The kana-notation rows and the rest that hichiriki and ryuteki share. Value
// 50 stands for any other kana (its variant later holds which one); 51 is the
// hold mark of the kana notation.
void appendKanaAndClosing(QList<Entry>& rows) {
    struct Kana {
        int value;
        const char16_t* label;
    };
    static constexpr std::array<Kana, 17> kKana = {{
        {1, u"仮名譜 ア"},
        {2, u"仮名譜 イ"},
        {3, u"仮名譜 タ"},
        {4, u"仮名譜 チ"},
        {5, u"仮名譜 テ"},
        {6, u"仮名譜 ト"},
        {7, u"仮名譜 ニ"},
        {8, u"仮名譜 ハ"},
        {9, u"仮名譜 ホ"},
        {10, u"仮名譜 ラ"},
        {11, u"仮名譜 リ"},
        {12, u"仮名譜 ル"},
        {13, u"仮名譜 レ"},
        {14, u"仮名譜 ロ"},
        {15, u"仮名譜 ヲ"},
        {50, u"仮名譜 その他"},
        {51, u"仮名譜 引"},
    }};
    for (const Kana& k : kKana) rows.append(note(kTypeKana, k.value, QString::fromUtf16(k.label)));
    // The rest is entered as a kana entry.
    Entry rest = sharedRow(Shared::Rest);
    rest.type = kTypeKana;
    rows.append(rest);
}

// Comment and lyric rows close every wind palette; they have type 0.
void appendCommentAndLyrics(QList<Entry>& rows) {
    for (Shared which : {Shared::Comment, Shared::Lyric1, Shared::Lyric2, Shared::Lyric3}) {
        rows.append(sharedRow(which));
    }
}

}  // namespace

void buildHichiriki(MelokuScale& s) {
    struct Note {
        int value;
        const char16_t* label;
        int variants;
    };
    // 凡 cannot be lowered by two semitones.
    static constexpr std::array<Note, 9> kNotes = {{
        {8, u"丁", 3},
        {7, u"上", 3},
        {6, u"一", 3},
        {5, u"四", 3},
        {4, u"六", 3},
        {3, u"凡", 2},
        {2, u"工", 3},
        {1, u"五", 3},
        {0, u"舌", 3},
    }};
    QList<Entry> rows;
    for (const Note& n : kNotes) {
        for (int v = 0; v < n.variants; ++v) {
            rows.append(note(kTypeNote, n.value, QString::fromUtf16(n.label), v));
        }
    }
    appendKanaAndClosing(rows);
    appendCommentAndLyrics(rows);
    appendGagaku(s, rows, kTypeKana, kAttrVariant);
}

void buildRyuteki(MelokuScale& s) {
    // Note names by value modulo 9; 下, 中 and 五 can also be lowered by one
    // semitone.
    struct Name {
        const char16_t* label;
        int variants;
    };
    static constexpr std::array<Name, 9> kNames = {{
        {u"口", 1},
        {u"ン", 1},
        {u"干", 1},
        {u"五", 2},
        {u"上", 1},
        {u"夕", 1},
        {u"中", 2},
        {u"下", 2},
        {u"六", 1},
    }};
    QList<Entry> rows;
    for (int value = 17; value >= 0; --value) {
        const Name& n = kNames[static_cast<std::size_t>(value % 9)];
        const QString label =
            QString::fromUtf16(value >= 9 ? u"責 " : u"和 ") + QString::fromUtf16(n.label);
        for (int v = 0; v < n.variants; ++v) rows.append(note(kTypeNote, value, label, v));
    }
    appendKanaAndClosing(rows);
    appendCommentAndLyrics(rows);
    appendGagaku(s, rows, kTypeKana, kAttrVariant);
}

void buildShou(MelokuScale& s) {
    // Chords by value 10 down to 0; their tones are the shou chord table.
    static constexpr std::array<const char16_t*, 11> kChords = {
        u"合竹 比", u"合竹 行", u"合竹 美", u"合竹 十・", u"合竹 十", u"合竹 下",
        u"合竹 乙", u"合竹 凡", u"合竹 工", u"合竹 一",   u"合竹 乞"};
    // Single pipes by value 16 down to 0.
    static constexpr std::array<const char16_t*, 17> kPipes = {
        u"一竹 千", u"一竹 八", u"一竹 上", u"一竹 言", u"一竹 比", u"一竹 七",
        u"一竹 行", u"一竹 美", u"一竹 十", u"一竹 下", u"一竹 乙", u"一竹 凡",
        u"一竹 工", u"一竹 一", u"一竹 乞", u"一竹 也", u"一竹 毛"};
    QList<Entry> rows;
    int value = static_cast<int>(kChords.size()) - 1;
    for (const char16_t* label : kChords)
        rows.append(note(kTypeChord, value--, QString::fromUtf16(label)));
    value = static_cast<int>(kPipes.size()) - 1;
    for (const char16_t* label : kPipes)
        rows.append(note(kTypePipe, value--, QString::fromUtf16(label)));
    rows.append(note(kTypeHold, 0, QStringLiteral("引")));
    // Unlike the other two winds, the shou rest is a single-pipe entry.
    Entry rest = sharedRow(Shared::Rest);
    rest.type = kTypePipe;
    rows.append(rest);
    appendCommentAndLyrics(rows);
    appendGagaku(s, rows, kTypeHold, kAttrNone);
}

}  // namespace Def::scale
