#pragma once
// The part dialogs: add a part (and the lyrics-pitch variant), convert a part
// into another notation, transpose a part, and the part properties.
//
// Each dialog holds its result in its own public fields: the opener sets
// them (through the constructor), shows the dialog and reads them after
// showModal() answered true. Part lists identify a part by its row, never by
// its name, so two parts of the same name stay two different choices.

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "view/dialogs/meloku_view_dialog_channel_frame.h"

class MelokuRepository;
class QCheckBox;
class QComboBox;
class QLineEdit;

// Asks for the instrument and the name of a new part.
class ChannelAddDialog : public ChannelDialogFrame {
    Q_OBJECT
  public:
    // The instrument entries; an entry's index is its instrument kind.
    static const QStringList& instEntries();
    // The name a new part of entry `index` is offered: the entry and "譜".
    static QString defaultName(qint64 index);

    ChannelAddDialog(const QString& name, qint64 inst, QWidget* parent);

    QString name;  // set by "OK" from the field
    qint64 inst;   // the chosen entry, at once on every choice

    QComboBox* instList() const { return instList_; }
    QLineEdit* nameField() const { return nameField_; }

  protected:
    void onOk() override;

  private:
    void onInstChosen(int index);

    QComboBox* instList_;
    QLineEdit* nameField_;
};

// Asks for the notation and the playback instrument of a lyrics-pitch part.
class ChannelAddOnteiDialog : public ChannelDialogFrame {
    Q_OBJECT
  public:
    static const QStringList& notationEntries();
    static const QStringList& playEntries();

    ChannelAddOnteiDialog(qint64 subInst, qint64 playInst, QWidget* parent);

    // While open the chosen notation entry; "OK" turns it into the part's
    // sub-kind (2 shamisen, 3 koto, 4 17-string koto).
    qint64 subInst;
    qint64 playInst;

    QComboBox* notationList() const { return notationList_; }
    QComboBox* playList() const { return playList_; }

  protected:
    void onOk() override;

  private:
    QComboBox* notationList_;
    QComboBox* playList_;
};

// Asks which part to convert, into which notation, and the new part's name.
class DocChangeDialog : public ChannelDialogFrame {
    Q_OBJECT
  public:
    // The target entries in order; taiko and narimono are no targets.
    static const QStringList& targetEntries();
    // The instrument kind of target entry `index` (the entries after
    // "沖縄三線" skip the kinds 7 and 8).
    static qint64 kindOfTarget(qint64 index);

    DocChangeDialog(const QStringList& chNameList, QWidget* parent);

    qint64 ch = 0;  // row of the source part
    QStringList chNameList;
    QString name;     // set by "OK" from the field
    qint64 inst = 0;  // while open the target entry; after "OK" its kind

    QComboBox* partList() const { return partList_; }
    QComboBox* targetList() const { return targetList_; }
    QLineEdit* nameField() const { return nameField_; }

  protected:
    void onOk() override;

  private:
    QComboBox* partList_;
    QComboBox* targetList_;
    QLineEdit* nameField_;
};

// Asks which part to transpose and by how many semitones.
class KeyChangeDialog : public ChannelDialogFrame {
    Q_OBJECT
  public:
    // "-5" .. "-1", "1" .. "5": there is no step of nothing.
    static const QStringList& stepEntries();
    // The semitones of step entry `step`: the number the entry shows.
    static qint64 semitonesOf(qint64 step);

    KeyChangeDialog(const QStringList& chNameList, QWidget* parent);

    qint64 ch = 0;  // row of the part
    QStringList chNameList;
    qint64 step = 5;  // entry "1"

    QComboBox* partList() const { return partList_; }
    QComboBox* stepList() const { return stepList_; }

  private:
    QComboBox* partList_;
    QComboBox* stepList_;
};

// Edits the current part's name and, for the notations that have one, its
// style option; "OK" writes the part itself.
class ChannelInfoDialog : public ChannelDialogFrame {
    Q_OBJECT
  public:
    static const QStringList& schoolEntries();    // shakuhachi
    static const QStringList& notationEntries();  // shamisen

    ChannelInfoDialog(MelokuRepository& repository, QWidget* parent);

    QString name;
    qint64 inst = 0;
    qint64 style = 0;
    // Narimono option bits; bit 2 prints the flute line, bits 0 and 1 are
    // kept as they were.
    qint64 optionBit0 = 1;
    qint64 optionBit1 = 1;
    qint64 optionBit2 = 1;

    QLineEdit* nameField() const { return nameField_; }
    QComboBox* styleList() const { return styleList_; }  // null without one
    QCheckBox* fluteBox() const { return fluteBox_; }    // null without one

  protected:
    void onOk() override;

  private:
    MelokuRepository& repository_;
    qint64 index_ = -1;  // the part being edited, or -1
    qint64 notation_ = -1;
    QLineEdit* nameField_;
    QComboBox* styleList_ = nullptr;
    QCheckBox* fluteBox_ = nullptr;
};
