#pragma once
// TuningDialog: the tuning of a part (the instrument's preset and its base
// pitch, and for the free tuning of the koto and the 17-string koto the
// pitch of every string).
//
// Modes: insert adds a tuning change of the current part at the marked
// column on "OK"; edit changes, in place, the current part's tuning change
// in force at the marked column; create writes nothing and leaves the
// choice for getTuning (a part that a conversion is about to make).
//
// A free tuning keeps the first string's pitch in `key` (the index among
// the 48 pitch names from A 0, minus 12) and the other strings as offsets
// from it in `customList`; a preset keeps the index of its base-pitch list.

#include <QComboBox>
#include <QList>
#include <QPointer>
#include <QStringList>

#include "model/document/meloku_ch_data.h"
#include "model/repository/dialog_edit_type.h"
#include "view/dialogs/meloku_view_dialog_frame.h"

class MelokuRepository;
class QVBoxLayout;

class TuningDialog : public MelokuDialogFrame {
    Q_OBJECT
  public:
    static constexpr int kPitchNames = 48;

    TuningDialog(DialogEditType editType, MelokuRepository* repository = nullptr,
                 QWidget* parent = nullptr);

    // Takes the instrument's tuning list, default tuning and default base
    // pitch (a lyrics-pitch part those of the instrument it is written for).
    // Kinds without tunings leave the fields as they are.
    void setInfo(qint64 inst, qint64 subInst);
    // Copies the choice into `target`: the tuning always, the base pitch for
    // the kinds that have one, the string offsets for the kotos.
    void getTuning(MelokuTuning& target) const;

    // The 48 pitch names of the free tuning, "A 0" to "G# 4".
    static QStringList pitchNames();

    DialogEditType editType;
    qint64 count = 0;
    qint64 inst = 0;
    qint64 tuning = 0;
    qint64 key = 0;
    QList<qint64> customList;

    // ---- the controls, for tests
    QComboBox* tuningBox() const { return tuningBox_; }
    // The base-pitch list shown (shamisen, sanshin, biwa, or a koto preset).
    QComboBox* keyBox() const { return keyBox_; }
    // One list per string of the free grid, string 1 first; empty otherwise.
    QList<QComboBox*> stringBoxes() const { return stringBoxes_; }

  protected:
    void buildBody() override;
    void accepted() override;

  private:
    bool isKoto() const;
    qint64 strings() const;  // 13 or 17
    void rebuildKotoSection();
    void completeCustomList();
    void chooseStringPitch(int string, int entry);

    MelokuRepository* repository_;
    MelokuTuningPtr record_;
    QStringList tuningNames_;
    QStringList keyNames_;
    // The entry the koto's preset base-pitch list shows: what a preset
    // stores, whatever the free tuning did to `key` meanwhile.
    qint64 presetKey_ = 0;
    QComboBox* tuningBox_ = nullptr;
    QPointer<QComboBox> keyBox_;
    QWidget* kotoSection_ = nullptr;
    QVBoxLayout* kotoLayout_ = nullptr;
    QList<QComboBox*> stringBoxes_;
};
