#pragma once
// The welcome page's background: a picture of an instrument in each corner
// (koto, shamisen, shakuhachi, shinobue), 300 x 200 with a margin of 20, and
// nothing else. The page lays its own content over it.

#include <QRect>
#include <QString>
#include <QWidget>
#include <array>

class MelokuViewBackground : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kPictureWidth = 300;
    static constexpr int kPictureHeight = 200;
    static constexpr int kMargin = 20;

    struct Corner {
        Qt::Alignment alignment;
        const char* asset;  // under assets/images/
    };
    static const std::array<Corner, 4> corners;

    explicit MelokuViewBackground(QWidget* parent = nullptr);

    // Where a corner's picture lies in a background of this size.
    static QRect cornerRect(Qt::Alignment alignment, QSize size);

  protected:
    void paintEvent(QPaintEvent* event) override;
};
