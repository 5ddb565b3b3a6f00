// Strips and composed pages of the shinobue, taiko and shou painters, built
// through the composer's registry.

#include <gtest/gtest.h>

#include "model/def/def_sheet.h"
#include "view_sheet_music/meloku_painter_score.h"
#include "wind_painter_fixture.h"

using windtest::Doc;

namespace {

// Lays out 40 steps of 16 ticks. The channel shifts the index into the melody, so two parts filled
// this way play different notes at the same tick.
void fillShinobue(Doc& d, qint64 ch) {
    const qint64 melody[] = {12, 14, 16, 17, 19, 21, 23, 24, 7, 9, 11, 26};
    for (int i = 0; i < 40; ++i) {
        const qint64 pos = i * 16;
        MelokuScore& e = d.add(ch, pos, i % 5 == 4 ? 16 : 8, 1);
        e.shinobueList.append(MelokuShinobue{i % 7 == 6 ? -1 : melody[(i + ch) % 12], 0, 0});
        // For i = 3 the note covers ticks 48 to 56 and this triplet 56 to 64, its three pieces
        // sharing one 8-tick event.
        if (i % 9 == 3) {
            MelokuScore& t = d.add(ch, pos + 8, 8, 3);
            for (int k = 0; k < 3; ++k) t.shinobueList.append(MelokuShinobue{13 + k, 0, 0});
        }
    }
    d.add(ch, 64, 0, 1, MelokuScore::kindBreath);
}

void fillTaiko(Doc& d, qint64 ch) {
    for (int i = 0; i < 48; ++i) {
        const qint64 pos = i * 8;
        // The triplet takes the whole step, so i = 23 and i = 47, which would also match the split
        // below, never reach it.
        if (i % 6 == 5) {
            MelokuScore& t = d.add(ch, pos, 8, 3);
            for (int k = 0; k < 3; ++k) t.taikoList.append(MelokuTaiko{k % 2, 0});
            continue;
        }
        MelokuScore& e = d.add(ch, pos, i % 8 == 7 ? 4 : 8, 1);
        e.taikoList.append(MelokuTaiko{i % 4 == 3 ? -1 : i % 2, i % 5 == 2 ? 1 : 0});
        // Here the first event was cut to 4 ticks to make room: i = 7 gives a -1 at tick 56 and a
        // stroke at 60.
        if (i % 8 == 7) {
            MelokuScore& f = d.add(ch, pos + 4, 4, 1);
            f.taikoList.append(MelokuTaiko{1, 0});
        }
    }
}

void fillShou(Doc& d, qint64 ch) {
    for (int i = 0; i < 60; ++i) {
        // A late start is paired with a shorter length, so the step still ends on its 16-tick
        // boundary: i = 3 runs from 56 to 64.
        MelokuScore& e = d.add(ch, i * 16 + (i % 7 == 3 ? 8 : 0), i % 7 == 3 ? 8 : 16, 1);
        const qint64 type = i % 5 == 4 ? 3 : (i % 2 ? 1 : 2);
        // Type 2 stays within 0 to 9, because the -1 replaces i % 11 whenever it would be 10; the
        // other types go up to 16.
        e.shouList.append(MelokuShou{type, i % 11 == 10 ? -1 : (type == 2 ? i % 11 : i % 17), 0});
    }
}

kit::Canvas composed(Doc& d, const QList<int>& channels, int layout, QSize size, int page) {
    MelokuPainterScore score(&d.repo, channels, layout);
    score.init(size, true, channels);
    kit::Canvas c(kit::PageSet::portrait);
    c.fillReplace(Qt::white);
    score.page = page;
    score.paint(c, size);
    return c;
}

// Draws channel 0 alone, whatever else the document holds, with the layout derived from its first
// part.
kit::Canvas strip(Doc& d) {
    MelokuPainterScore score(&d.repo, {0}, Def::selectedInst(*d.data().chList.first()));
    score.init(QSize(3000, 200), false, {0});
    kit::Canvas c(QSize(3000, 200));
    c.fillReplace(Qt::white);
    score.paint(c, QSize(3000, 200));
    return c;
}

}  // namespace

TEST(MelokuPainterWindRender, RegisteredAndDrawn) {
    for (const int kind : {1, 7, 12}) EXPECT_TRUE(MelokuPainterScore::hasPainter(kind));

    Doc shinobue(1, 2);
    fillShinobue(shinobue, 0);
    fillShinobue(shinobue, 1);
    for (int line = 0; line < 3; ++line) shinobue.lyric(line, 32, QStringLiteral("はるのうた"));
    shinobue.add(0, 96, 0, 1, MelokuScore::kindComment).commentList.append({0, "ここから"});
    const kit::Canvas s1 = strip(shinobue);
    EXPECT_FALSE(s1.recording().isEmpty());
    // A composed page holds more than its white ground.
    EXPECT_GT(composed(shinobue, {0, 1}, 1, QSize(2894, 600), 0).recording().ops().size(), 1);

    Doc taiko(7, 2);
    taiko.data().imageTaikoLarge = windtest::atlasImage("scoreTaikoLarge.png");
    fillTaiko(taiko, 0);
    fillTaiko(taiko, 1);
    const kit::Canvas s2 = strip(taiko);
    // Counting only Image ops means the white ground cannot satisfy this check.
    EXPECT_FALSE(windtest::ops(s2.recording(), kit::CanvasOp::Kind::Image).isEmpty());
    EXPECT_GT(composed(taiko, {0, 1}, 1, QSize(2894, 600), 0).recording().ops().size(), 1);

    Doc shou(12, 3);
    shou.data().imageShouLarge = windtest::atlasImage("scoreShouLarge.png");
    for (int ch = 0; ch < 3; ++ch) fillShou(shou, ch);
    const kit::Canvas s3 = strip(shou);
    EXPECT_FALSE(windtest::ops(s3.recording(), kit::CanvasOp::Kind::Image).isEmpty());
    // Shou is composed with its own layout 12 and a tall, narrow size, where the other two use
    // layout 1 and a wide one.
    EXPECT_GT(composed(shou, {0, 1, 2}, 12, QSize(650, 4093), 0).recording().ops().size(), 1);
}
