// The palette-label panel paints what its operations paint onto its white
// ground, whether a panel of the same look was painted before (a part switch
// back, a page built again) or not, and never the pixels of another look.

#include "view/panels/meloku_view_scale.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>

#include "kanzora_test_paths.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "view/panels/meloku_scale_labels.h"

namespace {

constexpr QImage::Format kFormat = QImage::Format_ARGB32_Premultiplied;

// The panel's pixels in `area` (the whole panel when empty), the widget
// painted into an image as a window paints it.
QImage shown(QWidget& panel, QRect area = QRect()) {
    if (area.isEmpty()) area = panel.rect();
    QImage image(area.size(), kFormat);
    image.fill(Qt::black);
    panel.render(&image, QPoint(), QRegion(area));
    return image;
}

// The operations of the panel as the document is now, painted straight onto
// its white ground: what the panel must show.
QImage painted(MelokuRepository& repository, QSize size) {
    kit::Canvas canvas(size);
    MelokuPainterScale(repository).paint(canvas, size);
    QImage image(size, kFormat);
    image.fill(Qt::white);
    QPainter painter(&image);
    canvas.recording().replay(painter);
    return image;
}

TEST(ScalePanel, ShowsWhatItsOperationsPaintAfterEveryBuildAndPartSwitch) {
    MelokuRepository repository;
    QFile file((kanzoraTestData() + QStringLiteral("/look/shamisen_katei_koto.mlk")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(repository.dataOpen(QString::fromUtf8(file.readAll())));
    MelokuData& data = repository.getData();
    ASSERT_GE(data.chList.size(), 2);
    const QSize size(MelokuPainterScale::kWidth, 600);

    repository.changeCh(0);
    const QImage first = painted(repository, size);
    repository.changeCh(1);
    const QImage second = painted(repository, size);
    ASSERT_NE(first, second) << "the two parts' panels look alike";

    // Each build a new panel, as the page makes one; a part shown again, and
    // a panel first painted in pieces (a scroll) before it is painted whole.
    struct Step {
        qint64 part;
        QRect before;  // painted first, when not empty
    };
    const Step steps[] = {{0, {}},
                          {0, {}},
                          {1, QRect(0, 100, MelokuPainterScale::kWidth, 50)},
                          {0, QRect(20, 0, 100, 80)},
                          {1, {}},
                          {1, {}}};
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "part " << step.part);
        repository.changeCh(step.part);
        MelokuViewScale panel(repository, size);
        const QImage& expected = step.part == 0 ? first : second;
        if (!step.before.isEmpty())
            EXPECT_EQ(shown(panel, step.before), expected.copy(step.before));
        EXPECT_EQ(shown(panel), expected);
    }
}

}  // namespace
