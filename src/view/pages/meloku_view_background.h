#pragma once
// The decorative background of the welcome page: an instrument picture in
// each corner of a white page. A picture that cannot be read is left out.

#include <QImage>
#include <QRect>
#include <QWidget>
#include <array>

class MelokuViewBackground : public QWidget {
    Q_OBJECT
  public:
    static constexpr QSize kPictureSize{300, 200};
    static constexpr int kMargin = 20;

    // `folder` holds the four pictures; by default the program's images.
    explicit MelokuViewBackground(QWidget* parent = nullptr, const QString& folder = {});

    // Top left, top right, bottom left, bottom right.
    enum Corner { topLeft, topRight, bottomLeft, bottomRight };
    // Where the picture of `corner` is drawn in a page of `size`.
    static QRect cornerRect(Corner corner, QSize size);
    // The picture of `corner`, or a null image when it could not be read.
    const QImage& picture(Corner corner) const { return pictures_[corner]; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::array<QImage, 4> pictures_;
};
