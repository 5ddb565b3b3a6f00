#include "view/panels/meloku_view_scale.h"

#include <QPaintEvent>
#include <QPainter>

#include "view/main/meloku_view_main_hooks.h"
#include "view/main/my_home_page.h"
#include "view/panels/meloku_scale_labels.h"

MelokuViewScale::MelokuViewScale(MelokuRepository& repository, QSize box, QWidget* parent)
    : QWidget(parent), repository_(repository) {
    setObjectName(QStringLiteral("melokuViewScale"));
    setFixedSize(box);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

void MelokuViewScale::paintEvent(QPaintEvent* event) {
    kit::Canvas canvas(size());
    MelokuPainterScale(repository_).paint(canvas, size());
    QPainter painter(this);
    canvas.recording().replay(painter, QRectF(event->rect()));
}

void registerMelokuViewScale() {
    mainPageHooks().scalePanel = [](MyHomePage& page, QSize box) -> QWidget* {
        return new MelokuViewScale(page.repository(), box);
    };
}
