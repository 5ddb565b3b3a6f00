#pragma once
// BeatDialog sets a time signature and TempoDialog a tempo change. In the
// insert mode "OK" adds a new marker at the marked column; in the edit mode
// it changes, in place, the marker in force there. Both are opened only by
// the right-click menu, which records the undo snapshot afterwards.

#include <QLabel>
#include <QPointer>
#include <QSlider>

#include "model/document/meloku_ch_data.h"
#include "model/repository/dialog_edit_type.h"
#include "view/dialogs/meloku_view_dialog_frame.h"

class MelokuRepository;
class QComboBox;
class QPushButton;
class QVBoxLayout;

// A slider over real numbers: it moves continuously (in hundredths) and
// reports its value as a real number.
class MelokuRealSlider : public QSlider {
    Q_OBJECT
  public:
    static constexpr int kSteps = 100;  // positions per unit

    explicit MelokuRealSlider(QWidget* parent = nullptr);
    void setRealRange(double minimum, double maximum);
    double realValue() const { return double(value()) / kSteps; }
    double realMinimum() const { return double(minimum()) / kSteps; }
    double realMaximum() const { return double(maximum()) / kSteps; }
    void setRealValue(double v);

  signals:
    void realValueChanged(double value);
};

class BeatDialog : public MelokuDialogFrame {
    Q_OBJECT
  public:
    BeatDialog(DialogEditType editType, MelokuRepository& repository, QWidget* parent = nullptr);

    DialogEditType editType;
    qint64 numerator = 4;
    qint64 denominator = 4;

    QComboBox* numeratorBox() const { return numeratorBox_; }
    QComboBox* denominatorBox() const { return denominatorBox_; }

  protected:
    void buildBody() override;
    void accepted() override;

  private:
    MelokuRepository& repository_;
    MelokuBeatPtr record_;
    QComboBox* numeratorBox_ = nullptr;
    QComboBox* denominatorBox_ = nullptr;
};

class TempoDialog : public MelokuDialogFrame {
    Q_OBJECT
  public:
    static constexpr double kTempoMin = 30;
    static constexpr double kTempoMax = 240;

    TempoDialog(DialogEditType editType, MelokuRepository& repository, QWidget* parent = nullptr);

    DialogEditType editType;
    // The chosen values, as the sliders give them.
    qint64 kind = MelokuTempo::kindNormal;
    double tempo = 120;
    double tempo2 = 120;
    double changePoint = 8;
    qint64 numerator = 4;
    qint64 denominator = 4;

    // Ticks of one bar of the dialog's time signature.
    qint64 barLength() const;

    // ---- the controls, for tests (those of a hidden kind are null)
    QComboBox* kindBox() const { return kindBox_; }
    MelokuRealSlider* tempoSlider() const { return tempoSlider_; }
    MelokuRealSlider* tempo2Slider() const { return tempo2Slider_; }
    MelokuRealSlider* changePointSlider() const { return changePointSlider_; }
    QLabel* tempoText() const { return tempoText_; }
    QLabel* tempo2Text() const { return tempo2Text_; }
    QLabel* changePointText() const { return changePointText_; }
    // The [−] and [+] buttons beside a slider.
    QPushButton* minusOf(MelokuRealSlider* slider) const;
    QPushButton* plusOf(MelokuRealSlider* slider) const;

  protected:
    void buildBody() override;
    void accepted() override;

  private:
    void rebuildSection();
    // A [−] slider [+] row over `value` within [minimum, maximum].
    MelokuRealSlider* stepRow(QVBoxLayout* layout, double* value, double minimum, double maximum,
                              const char* name);
    void showTexts();

    MelokuRepository& repository_;
    MelokuTempoPtr record_;
    QComboBox* kindBox_ = nullptr;
    QWidget* section_ = nullptr;
    QPointer<MelokuRealSlider> tempoSlider_;
    QPointer<MelokuRealSlider> tempo2Slider_;
    QPointer<MelokuRealSlider> changePointSlider_;
    QPointer<QLabel> tempoText_;
    QPointer<QLabel> tempo2Text_;
    QPointer<QLabel> changePointText_;
};
