#include "view/panels/meloku_view_edit_scoreinfo_controls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "core/meloku_text_limits.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_edit_scope.h"
#include "model/repository/meloku_repository.h"
#include "model/services/meloku_bool_notifier.h"
#include "view/canvas/meloku_view_scene_links.h"

// ---- the edit ------------------------------------------------------------------

ScoreInfoEdit::ScoreInfoEdit(MelokuRepository& repository, MelokuScorePtr event, qint64 piece,
                             MelokuBoolNotifier* visible)
    : stripIsLive([](const MelokuData& data) { return !data.viewScore.isNull(); }),
      repository_(repository),
      event_(std::move(event)),
      piece_(piece),
      visible_(visible) {}

bool ScoreInfoEdit::eventIsInDocument() const {
    // By identity: an undo refills the document with new events, so an
    // equal event is not the one the box showed.
    return repository_.holdsScore(event_.get());
}

void ScoreInfoEdit::hide() {
    // The page deletes the panel when the flag falls; the control that is
    // still handling its click must not go with it, so the flag falls on the
    // next turn of the event loop.
    if (!visible_) return;
    QTimer::singleShot(0, visible_.data(), [visible = visible_] {
        if (visible) visible->setValue(false);
    });
}

bool ScoreInfoEdit::apply(const std::function<void(MelokuScore&)>& write, Repaint repaint) {
    if (!event_ || !eventIsInDocument()) {
        hide();
        return false;
    }
    // Written into a copy first: a write that changes nothing must not touch
    // the event either, since a touch tells the views (the strip among them)
    // that it changed, and no view would then be brought up to it.
    MelokuScore after = *event_;
    write(after);
    if (after == *event_) return false;
    MelokuEditScope scope(repository_, MelokuEditScope::Snapshots::after);
    repository_.edit(event_, [&after](MelokuScore& e) { e = std::move(after); });
    MelokuData& data = repository_.getData();
    if (repaint == Repaint::strip && stripIsLive && stripIsLive(data)) {
        const auto& link = melokuSceneLinks().stripRebuildPicture;
        if (link) link(data);
    }
    return true;
}

// ---- controls ------------------------------------------------------------------

namespace ScoreInfoControls {

namespace {

// The panel is 250 px wide: titles and tiles are sized so that the longest
// option ("繰り返し記号を使用しない") fits beside its title, scroll bar included.
constexpr int kSmallFontPixels = 12;
constexpr int kTileFontPixels = 11;
constexpr int kTitleWidth = 56;

void useSmallFont(QWidget* widget, int pixels = kSmallFontPixels) {
    QFont font = widget->font();
    font.setPixelSize(pixels);
    widget->setFont(font);
}

QVBoxLayout* tightColumn(QWidget* owner) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    return layout;
}

}  // namespace

DropDown::DropDown(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    setFocusPolicy(Qt::NoFocus);
}

void DropDown::wheelEvent(QWheelEvent* event) {
    event->ignore();
}

void DropDown::keyPressEvent(QKeyEvent* event) {
    event->ignore();
}

QWidget* radioGroup(const QString& name, const QList<Option>& options, qint64 current,
                    std::function<void(qint64)> chosen, int columns) {
    auto* box = new QWidget;
    box->setObjectName(name);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(0);
    auto* group = new QButtonGroup(box);
    group->setExclusive(true);
    const int cols = qMax(1, columns);
    const int perColumn = int((options.size() + cols - 1) / cols);
    for (qsizetype i = 0; i < options.size(); ++i) {
        const Option& option = options.at(i);
        auto* tile = new QRadioButton(option.label, box);
        useSmallFont(tile, kTileFontPixels);
        // The keyboard stays with the page (its shortcuts) or the text field.
        tile->setFocusPolicy(Qt::NoFocus);
        tile->setChecked(option.value == current);
        group->addButton(tile, int(i));
        grid->addWidget(tile, int(i) % perColumn, int(i) / perColumn);
    }
    QList<qint64> values;
    for (const Option& option : options) values.append(option.value);
    QObject::connect(group, &QButtonGroup::idClicked, box,
                     [values, chosen = std::move(chosen)](int id) {
                         if (id >= 0 && id < values.size() && chosen) chosen(values.at(id));
                     });
    return box;
}

DropDown* dropDown(const QString& name, const QStringList& labels, int index,
                   std::function<void(int)> chosen) {
    auto* combo = new DropDown;
    combo->setObjectName(name);
    combo->addItems(labels);
    combo->setCurrentIndex(index >= 0 && index < labels.size() ? index : -1);
    QObject::connect(combo, &QComboBox::activated, combo,
                     [labels, chosen = std::move(chosen)](int picked) {
                         if (picked >= 0 && picked < labels.size() && chosen) chosen(picked);
                     });
    return combo;
}

QWidget* checkBox(const QString& name, const QString& text, bool ticked,
                  std::function<void(bool)> clicked) {
    auto* box = new QCheckBox(text);
    box->setObjectName(name);
    useSmallFont(box, kTileFontPixels);
    box->setFocusPolicy(Qt::NoFocus);
    box->setChecked(ticked);
    QObject::connect(box, &QCheckBox::clicked, box, [clicked = std::move(clicked)](bool on) {
        if (clicked) clicked(on);
    });
    return box;
}

QString singleLine(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') continue;
        const auto category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            out.append(u' ');
        else
            out.append(c);
    }
    return out;
}

QWidget* textField(const QString& name, const QString& label, const QString& text,
                   std::function<void(const QString&)> edited) {
    auto* box = new QWidget;
    auto* layout = tightColumn(box);
    auto* title = new QLabel(label, box);
    useSmallFont(title);
    layout->addWidget(title);
    auto* field = new QLineEdit(box);
    field->setObjectName(name);
    // The longest text a document file gives back: what is typed here
    // saves and reopens whole.
    field->setMaxLength(int(MelokuTextLimits::maxLineChars));
    field->setText(text);
    field->setCursorPosition(0);
    layout->addWidget(field);
    QObject::connect(field, &QLineEdit::textEdited, field,
                     [field, edited = std::move(edited)](const QString& typed) {
                         const QString line = singleLine(typed);
                         if (line != typed) {
                             // One character out for a CR LF pair: the
                             // cursor moves back by as many as went.
                             const int cursor = field->cursorPosition();
                             const int lost = int(typed.size() - line.size());
                             field->setText(line);
                             field->setCursorPosition(qMax(0, cursor - lost));
                         }
                         if (edited) edited(line);
                     });
    return box;
}

QWidget* titledRow(const QString& title, QWidget* content) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(6);
    auto* label = new QLabel(title, row);
    useSmallFont(label);
    label->setWordWrap(true);
    label->setFixedWidth(kTitleWidth);
    // Beside a drop-down the title sits on its middle line, beside a group
    // on the first tile.
    const bool single = qobject_cast<QComboBox*>(content) != nullptr;
    const Qt::Alignment align = single ? Qt::AlignVCenter : Qt::AlignTop;
    label->setAlignment(Qt::AlignLeft | align);
    layout->addWidget(label, 0, align);
    content->setParent(row);
    layout->addWidget(content, 1);
    return row;
}

QWidget* headedBlock(const QString& heading, QWidget* content) {
    auto* block = new QWidget;
    auto* layout = tightColumn(block);
    layout->setContentsMargins(0, 4, 0, 4);
    auto* label = new QLabel(heading, block);
    useSmallFont(label);
    layout->addWidget(label);
    content->setParent(block);
    layout->addWidget(content);
    return block;
}

QWidget* caption(const QString& text) {
    auto* label = new QLabel(text);
    useSmallFont(label);
    label->setWordWrap(true);
    return label;
}

QWidget* column(const QList<QWidget*>& widgets) {
    auto* box = new QWidget;
    auto* layout = tightColumn(box);
    for (QWidget* w : widgets) {
        if (!w) continue;
        w->setParent(box);
        layout->addWidget(w);
    }
    return box;
}

QWidget* sideBySide(const QList<QWidget*>& widgets) {
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (QWidget* w : widgets) {
        if (!w) continue;
        w->setParent(box);
        layout->addWidget(w, 0, Qt::AlignTop);
    }
    layout->addStretch(1);
    return box;
}

}  // namespace ScoreInfoControls
