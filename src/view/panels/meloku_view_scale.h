#pragma once
// The palette-label panel of the left column: a paint area filling its box,
// painted by a new MelokuPainterScale each time the main page builds it.

#include <QWidget>

class MelokuRepository;

class MelokuViewScale : public QWidget {
    Q_OBJECT
  public:
    MelokuViewScale(MelokuRepository& repository, QSize box, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    MelokuRepository& repository_;
};

// Plugs the panel into the main page.
void registerMelokuViewScale();
