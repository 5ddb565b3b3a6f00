/*
 * Covers the frame shared by the dialogs: how a modal run ends and what it returns, the common
 * widths, and a height that follows the rows. A small subclass counts the calls of its two hooks,
 * one that builds the body and one that runs when OK is taken. run() builds the body itself,
 * whereas the test that shows the dialog without run() calls build() first.
 */
#include "view/dialogs/meloku_view_dialog_frame.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <functional>

#include "support/waits.h"
#include "view/modal_dialog_driver.h"

namespace {

class CountingDialog : public MelokuDialogFrame {
  public:
    explicit CountingDialog(QWidget* parent) : MelokuDialogFrame(600, parent) {}
    int builds = 0;
    int writes = 0;

  protected:
    void buildBody() override { ++builds; }
    void accepted() override { ++writes; }
};

TEST(DialogFrame, OkCancelAndClosingGiveThreeAnswers) {
    QWidget window;
    auto* inner = new QWidget(&window);
    window.show();
    struct Way {
        std::function<void(MelokuDialogFrame*)> act;
        std::optional<bool> result;
        int writes;
    };
    // Three answers need an optional: OK gives true, Cancel false, and Escape or closing the
    // window gives no value. Only OK may write.
    const QList<Way> ways = {
        {[](MelokuDialogFrame* d) { d->okButton()->click(); }, true, 1},
        {[](MelokuDialogFrame* d) { d->cancelButton()->click(); }, false, 0},
        {[](MelokuDialogFrame* d) { QTest::keyClick(d, Qt::Key_Escape); }, std::nullopt, 0},
        {[](MelokuDialogFrame* d) { d->close(); }, std::nullopt, 0},
    };
    for (const Way& way : ways) {
        // inner is only a child widget; the dialog takes the window above it as its parent.
        CountingDialog dialog(inner);
        EXPECT_EQ(dialog.parentWidget(), &window) << "over the window";
        // Has to be set up before run(), which does not return until the dialog is closed; the
        // function acts on the dialog while it is open.
        whenShown<MelokuDialogFrame>([&](MelokuDialogFrame* d) {
            EXPECT_TRUE(d->isModal());
            way.act(d);
        });
        EXPECT_EQ(dialog.run(), way.result);
        EXPECT_EQ(dialog.writes, way.writes);
        EXPECT_EQ(dialog.builds, 1);
    }
}

TEST(DialogFrame, RowsAndListsHaveTheCommonWidths) {
    QWidget parent;
    QComboBox* box =
        MelokuDialogFrame::dropDown({QStringLiteral("a"), QStringLiteral("b")}, &parent);
    EXPECT_EQ(box->width(), 250);
    EXPECT_FALSE(box->isEditable());
    EXPECT_EQ(box->count(), 2);
    EXPECT_EQ(MelokuDialogFrame::rowLabel(QStringLiteral("拍子"), &parent)->width(), 250);
    // Not built: the body, its width and the buttons come from the constructor already.
    CountingDialog dialog(nullptr);
    dialog.layout()->activate();
    EXPECT_EQ(dialog.body()->width(), 600);
    EXPECT_EQ(dialog.okButton()->text(), QStringLiteral("OK"));
    EXPECT_EQ(dialog.cancelButton()->text(), QStringLiteral("キャンセル"));
    EXPECT_LT(dialog.cancelButton()->x(), dialog.okButton()->x());
    // Two equal framed buttons, as in every other dialog.
    EXPECT_FALSE(dialog.cancelButton()->isFlat());
    EXPECT_EQ(dialog.cancelButton()->width(), dialog.okButton()->width());
}

TEST(DialogFrame, TheDialogIsAsHighAsItsRows) {
    // An empty body leaves only the buttons; each row added makes the
    // dialog taller by that row, and taking it away shrinks it again.
    CountingDialog dialog(nullptr);
    dialog.build();
    dialog.show();
    dialog.layout()->activate();
    const int empty = dialog.height();
    EXPECT_LT(empty, 200);
    auto* rows = new QVBoxLayout(dialog.body());
    rows->setContentsMargins(0, 0, 0, 0);
    auto* tall = new QWidget(dialog.body());
    tall->setFixedSize(100, 300);
    rows->addWidget(tall);
    EXPECT_TRUE(waits::until([&] { return dialog.height() >= empty + 300; }));
    EXPECT_EQ(dialog.body()->width(), 600);
    // Deleting a widget also takes it out of its layout, so the body is empty again; the dialog's
    // size may follow later, hence the waits.
    delete tall;
    EXPECT_TRUE(waits::until([&] { return dialog.height() == empty; }));
}

}  // namespace
