#pragma once
// The instrument panel at the top of the left column: the current part's
// instrument name, and under it the instrument's picture with the fingering
// chart laid over its upper part, both from the same top-left corner. The
// main page builds a new panel at every rebuild and whenever a previewed
// note is marked or unmarked.

#include <QString>
#include <QWidget>
#include <QtGlobal>

class MelokuRepository;
class QLabel;

// The 220 x 60 area the fingering chart paints, laid over the picture.
class MelokuViewFingering : public QWidget {
    Q_OBJECT
  public:
    explicit MelokuViewFingering(MelokuRepository& repository, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    MelokuRepository& repository_;
};

class MelokuViewInstWidget : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kTopGap = 12;
    static constexpr int kNameGap = 15;
    static constexpr int kNamePixelSize = 23;

    explicit MelokuViewInstWidget(MelokuRepository& repository, QWidget* parent = nullptr);

    // The name shown for an instrument kind and style option:
    // "尺八(都山流)", "三味線()" for a notation style it does not know.
    static QString instName(qint64 kind, qint64 style);
    // The picture asset of a kind under assets/images/; empty for kinds
    // without a picture (Western staff, lyrics, lyrics pitch).
    static QString pictureAsset(qint64 kind);

    QLabel* nameLabel() const { return name_; }
    // The picture layer; null when the kind has none.
    QLabel* picture() const { return picture_; }
    MelokuViewFingering* chart() const { return chart_; }

  private:
    QLabel* name_ = nullptr;
    QLabel* picture_ = nullptr;
    MelokuViewFingering* chart_ = nullptr;
};

// Plugs the panel into the main page.
void registerMelokuViewInstWidget();
