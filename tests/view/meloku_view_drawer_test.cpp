/*
 * Checks the drawer menu of the main page: which entries it offers and how it answers clicks.
 * Entries are addressed by number through DrawerEntry, and the same value comes back in the
 * entryChosen signal. The drawer is laid over a plain page widget, so no document or repository is
 * needed.
 */
#include "view/main/meloku_view_drawer.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QSignalSpy>
#include <QTest>

namespace {

TEST(MelokuViewDrawer, HoldsTheSeventeenEntriesUnderTheirHeadings) {
    QWidget page;
    page.resize(1000, 700);
    MelokuViewDrawer drawer(&page);
    const char* labels[] = {"新規作成",
                            "ファイルを開く",
                            "上書き保存",
                            "名前を付けて保存",
                            "譜面を清書して保存・印刷",
                            "Midiを開く",
                            "Midiを保存",
                            "MusicXMLを開く",
                            "MusicXMLを保存",
                            "楽曲情報の設定",
                            "アプリ設定",
                            "パート追加",
                            "パート削除",
                            "西洋音階・和楽器譜変換",
                            "移調",
                            "総譜表示",
                            "元に戻す"};
    // The cast ties the enum's values to the order of the labels, so a new entry needs its text at
    // the same position and the count must not exceed the array.
    for (int n = 0; n < MelokuViewDrawer::kEntryCount; ++n) {
        ASSERT_NE(drawer.entry(DrawerEntry(n)), nullptr);
        EXPECT_EQ(drawer.entry(DrawerEntry(n))->text(), QString::fromUtf8(labels[n]));
        EXPECT_FALSE(drawer.entry(DrawerEntry(n))->isChecked()) << "no entry is marked as selected";
    }
    // One past the last number gives null.
    EXPECT_EQ(drawer.entry(DrawerEntry(17)), nullptr);
    EXPECT_EQ(drawer.headings(), (QStringList{QStringLiteral("ファイル操作"),
                                              QStringLiteral("パート"), QStringLiteral("変換"),
                                              QStringLiteral("画面切替"), QStringLiteral("編集")}));
}

TEST(MelokuViewDrawer, ReportsTheChosenNumberAndClosesOnAClickBeside) {
    QWidget page;
    page.resize(1000, 700);
    page.show();
    MelokuViewDrawer drawer(&page);
    QSignalSpy chosen(&drawer, &MelokuViewDrawer::entryChosen);
    drawer.openDrawer();
    // The open drawer covers the whole page, so a click beside the menu reaches the drawer itself.
    EXPECT_EQ(drawer.geometry(), page.rect());
    drawer.entry(DrawerEntry::musicXmlOpen)->click();
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen[0][0].value<DrawerEntry>(), DrawerEntry::musicXmlOpen);
    QTest::mouseClick(&drawer, Qt::LeftButton, {}, QPoint(900, 300));
    EXPECT_FALSE(drawer.isOpen());
}

}  // namespace
