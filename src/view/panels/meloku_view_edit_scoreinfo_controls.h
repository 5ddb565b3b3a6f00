#pragma once
// What every section of the score-info panel is made of: the one way a
// control writes to the selected note (ScoreInfoEdit) and the few kinds of
// control the sections put together (radio groups, drop-downs, check boxes,
// single-line text fields, titled rows).
//
// Controls answer the user only: a radio group or check box its clicks, a
// drop-down the entry the user picked, a text field what the user typed,
// pasted or cut. Filling them while the panel is built writes nothing.

#include <QComboBox>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

#include "model/document/meloku_score.h"

class MelokuBoolNotifier;
class MelokuData;
class MelokuRepository;
class QLineEdit;

// The event the panel was built for, the piece of it that its box shows,
// and the steps of every edit: write the record in place, repaint the
// notation strip, record an undo snapshot.
class ScoreInfoEdit {
  public:
    enum class Repaint { strip, none };

    ScoreInfoEdit(MelokuRepository& repository, MelokuScorePtr event, qint64 piece,
                  MelokuBoolNotifier* visible);

    const MelokuScore& event() const { return *event_; }
    const MelokuScorePtr& eventPtr() const { return event_; }
    qint64 piece() const { return piece_; }

    // The record of the piece in `list`, or null when the list is too short.
    template <class R>
    const R* record(MelokuRecordList<R> MelokuScore::*list) const {
        const MelokuRecordList<R>& l = (*event_).*list;
        return piece_ >= 0 && piece_ < l.size() ? &l.at(piece_) : nullptr;
    }

    // Writes through `write` and applies the edit. The event must still be
    // in the document: after a cut, a deletion or an undo the panel would
    // otherwise change a note nobody can see any more, so it then writes
    // nothing, records nothing and hides. A write that leaves the event as
    // it was records nothing either, so that undo never takes an empty step.
    // True when the edit was applied.
    bool apply(const std::function<void(MelokuScore&)>& write, Repaint repaint = Repaint::strip);

    // The same for the record of the piece in `list`; nothing happens when
    // the list has become too short for the piece.
    template <class R>
    bool applyRecord(MelokuRecordList<R> MelokuScore::*list, const std::function<void(R&)>& write,
                     Repaint repaint = Repaint::strip) {
        const qint64 piece = piece_;
        return apply(
            [list, piece, &write](MelokuScore& e) {
                MelokuRecordList<R>& l = e.*list;
                if (piece >= 0 && piece < l.size()) write(l[piece]);
            },
            repaint);
    }

    // Whether the notation strip is live (the program's strip registers
    // itself in MelokuData::viewScore). Tests without a strip replace it.
    std::function<bool(const MelokuData&)> stripIsLive;

  private:
    bool eventIsInDocument() const;
    void hide();

    MelokuRepository& repository_;
    MelokuScorePtr event_;
    qint64 piece_ = 0;
    QPointer<MelokuBoolNotifier> visible_;
};

using ScoreInfoEditPtr = std::shared_ptr<ScoreInfoEdit>;

namespace ScoreInfoControls {

struct Option {
    qint64 value;
    QString label;
};

// A drop-down that is chosen from, never typed into: it opens on a click,
// takes no keyboard focus and ignores the wheel, which scrolls the panel
// instead of changing the choice under the pointer.
class DropDown : public QComboBox {
    Q_OBJECT
  public:
    explicit DropDown(QWidget* parent = nullptr);

  protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// A radio group of `options` in `columns` columns; the tile whose number is
// `current` is selected (none when no option has it). `chosen` gets the
// number of every tile the user clicks.
QWidget* radioGroup(const QString& name, const QList<Option>& options, qint64 current,
                    std::function<void(qint64)> chosen, int columns = 1);

// A drop-down of `labels` showing the entry at `index` (none for an index
// outside the list). `chosen` gets the position the user picked.
DropDown* dropDown(const QString& name, const QStringList& labels, int index,
                   std::function<void(int)> chosen);

// A check box with its text. `clicked` gets the new state after each click.
QWidget* checkBox(const QString& name, const QString& text, bool ticked,
                  std::function<void(bool)> clicked);

// A labelled single-line text field filled with `text`. `edited` gets the
// whole text after every change the user makes. Line breaks and other
// control characters become spaces in the field itself, as the document
// writer would turn them; there is no length limit.
QWidget* textField(const QString& name, const QString& label, const QString& text,
                   std::function<void(const QString&)> edited);

// `text` as a single line: every control character (line breaks
// included, a CR LF pair as one) becomes one space.
QString singleLine(const QString& text);

// A row: `title` beside `content`, or `title` above it.
QWidget* titledRow(const QString& title, QWidget* content);
QWidget* headedBlock(const QString& heading, QWidget* content);
// A plain text line of the panel.
QWidget* caption(const QString& text);
// Stacks the widgets in one column.
QWidget* column(const QList<QWidget*>& widgets);
// Puts the widgets side by side.
QWidget* sideBySide(const QList<QWidget*>& widgets);

}  // namespace ScoreInfoControls
