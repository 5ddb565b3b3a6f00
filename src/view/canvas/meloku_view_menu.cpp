/*
 * Builds the rows of the right-click menu and runs the edits behind them. The constructor pairs
 * each command with a test on the view model and an action; showing the menu runs the tests, and a
 * click closes the panel and queues the action. Most edits pass through plain(), which tests
 * again, holds an undo scope round the edit and then tells the views how to follow. A dialog or
 * question can outlive the menu, so work after it relies on a guarded view model and a copied
 * callback.
 */
#include "view/canvas/meloku_view_menu.h"

#include <QFrame>
#include <QPainter>
#include <QStyleOption>
#include <QTimer>
#include <QVBoxLayout>

#include "model/def/def_instrument.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_edit_scope.h"
#include "model/repository/meloku_repository.h"
#include "view/canvas/meloku_view_menu_anchor.h"
#include "view/canvas/meloku_view_scene_links.h"
#include "view/canvas/meloku_viewmodel_edit.h"
#include "view/dialogs/meloku_view_dialog_beat.h"
#include "view/dialogs/meloku_view_dialog_tuning.h"
#include "view/main/my_home_page.h"

namespace {

constexpr int kEntryHeight = 30;
constexpr int kEntryPadding = 16;
constexpr int kHintGap = 32;
constexpr int kSubmenuIndent = 16;
using Def::InstKind;
using Def::isKind;

using VM = MelokuViewModelEdit;

// False also for a part index out of range or an empty slot, in which case the menu offers the
// plain repeat entry.
bool isSanshinPart(const MelokuData& d) {
    return d.ch >= 0 && d.ch < d.chList.size() && d.chList.at(d.ch) &&
           isKind(d.chList.at(d.ch)->inst, InstKind::Sanshin);
}

// Runs a marker dialog over `parent` and waits until it is closed. The
// dialog lives on the heap: its parent window may go while it waits.
template <typename Dialog>
void runDialog(Dialog* dialog) {
    // If the parent window took the dialog with it, the guard is null and the delete does nothing.
    QPointer<Dialog> guard(dialog);
    dialog->run();
    delete guard.data();
}

}  // namespace

// ------------------------------------------------------------------ entry

MelokuMenuEntry::MelokuMenuEntry(const QString& label, const QString& hint, QWidget* parent)
    : QAbstractButton(parent), hint_(hint) {
    setText(label);
    setObjectName(label);
    // Makes Qt repaint the entry as the pointer enters and leaves; paintEvent() reads underMouse()
    // for its highlight.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// A label 100 wide with a hint 60 wide needs 32 + 100 + 32 + 60 = 224. Without the hint it needs
// 132 and gets the minimum of 220.
QSize MelokuMenuEntry::sizeHint() const {
    const QFontMetrics fm(font());
    int width = kEntryPadding * 2 + indent + fm.horizontalAdvance(text());
    if (!hint_.isEmpty()) width += kHintGap + fm.horizontalAdvance(hint_);
    if (isSubmenu) width += kHintGap;
    return {std::max(width, 220), kEntryHeight};
}

void MelokuMenuEntry::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    if (isEnabled() && (underMouse() || isDown()))
        p.fillRect(rect(), pal.color(QPalette::AlternateBase));
    // Faded by hand: the application's palette gives disabled text the
    // colour of enabled text.
    QColor ink = pal.color(QPalette::WindowText);
    if (!isEnabled()) ink.setAlphaF(0.38f);
    // The indent moves only the left edge, so hints stay aligned on the right across all rows.
    const QRect area = rect().adjusted(kEntryPadding + indent, 0, -kEntryPadding, 0);
    p.setPen(ink);
    p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, text());
    QColor faint = ink;
    // Multiplied with the fading above: the hint of a disabled entry ends at 0.38 * 0.6 = 0.228.
    faint.setAlphaF(ink.alphaF() * 0.6f);
    p.setPen(faint);
    if (!hint_.isEmpty()) p.drawText(area, Qt::AlignRight | Qt::AlignVCenter, hint_);
    if (isSubmenu)
        p.drawText(area, Qt::AlignRight | Qt::AlignVCenter,
                   unfolded ? QStringLiteral("▾") : QStringLiteral("▸"));
}

// ------------------------------------------------------------------ menu

MelokuViewRightMenu::MelokuViewRightMenu(std::function<void()> onChanged_, QWidget* owner,
                                         ViewModelSource source)
    : QWidget(owner),
      onChanged(std::move(onChanged_)),
      owner_(owner),
      viewModelSource_(std::move(source)) {
    setObjectName(QStringLiteral("MelokuViewRightMenu"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 4, 0, 4);
    layout_->setSpacing(0);

    // Looks the view model up when the action runs, not when the menu is built, and does nothing
    // if there is none. No undo scope is opened here, unlike in plain().
    const auto clipboard = [this](std::function<void(VM&)> edit) {
        return [this, edit] {
            if (VM* vm = viewModel()) edit(*vm);
        };
    };
    add(layout_, QStringLiteral("コピー"), QStringLiteral("Control+C"), &VM::isCopyEnabled,
        clipboard([](VM& vm) { vm.onEditCopy(true); }));
    add(layout_, QStringLiteral("切り取り"), QStringLiteral("Control+X"), &VM::isCopyEnabled,
        clipboard([](VM& vm) { vm.onEditCopy(false); }));
    add(layout_, QStringLiteral("貼り付け"), QStringLiteral("Control+V"), &VM::isPasteEnabled,
        clipboard([](VM& vm) { vm.onEditPaste(); }));
    add(layout_, QStringLiteral("削除"), QStringLiteral("Delete"), &VM::isCopyEnabled,
        clipboard([](VM& vm) { vm.onEditDelete(); }));
    separator();
    add(layout_, QStringLiteral("時間挿入"), {}, &VM::isEditTimeAble,
        [this] { editTime(DialogEditType::insert); });
    add(layout_, QStringLiteral("時間削除"), {}, &VM::isEditTimeAble,
        [this] { editTime(DialogEditType::delete_); });
    separator();
    add(layout_, QStringLiteral("調律挿入"), {}, &VM::isInsertTuningAble,
        [this] { tuningDialog(DialogEditType::insert); });
    add(layout_, QStringLiteral("調律修正"), {}, &VM::isEditTuningAble,
        [this] { tuningDialog(DialogEditType::edit); });
    add(layout_, QStringLiteral("調律削除"), {}, &VM::isDeleteTuningAble,
        [this] { deleteTuning(); });
    separator();
    add(layout_, QStringLiteral("拍子挿入"), {}, &VM::isInsertBeatAble,
        [this] { beatDialog(DialogEditType::insert); });
    add(layout_, QStringLiteral("拍子修正"), {}, &VM::isEditBeatAble,
        [this] { beatDialog(DialogEditType::edit); });
    add(layout_, QStringLiteral("拍子削除"), {}, &VM::isDeleteBeatAble, [this] { deleteBeat(); });
    add(layout_, QStringLiteral("テンポ挿入"), {}, &VM::isInsertTempoAble,
        [this] { tempoDialog(DialogEditType::insert); });
    add(layout_, QStringLiteral("テンポ修正"), {}, &VM::isEditBeatAble,
        [this] { tempoDialog(DialogEditType::edit); });
    add(layout_, QStringLiteral("テンポ削除"), {}, &VM::isDeleteTempoAble,
        [this] { deleteTempo(); });
    separator();
    // A sanshin part writes its repeats with a triangle or a circle; the
    // other parts with a triangle.
    repeatPlain_ = add(layout_, QStringLiteral("繰り返し記号挿入"), {}, &VM::isAddRepeatAble,
                       [this] { addRepeat(0); });
    // Passes the same mark, 0, as the plain entry; the two differ in their label, and refresh()
    // shows one or the other.
    repeatTriangle_ = add(layout_, QStringLiteral("繰り返し記号（△表記）挿入"), {},
                          &VM::isAddRepeatAble, [this] { addRepeat(0); });
    repeatCircle_ = add(layout_, QStringLiteral("繰り返し記号（○表記）挿入"), {},
                        &VM::isAddRepeatAble, [this] { addRepeat(1); });
    add(layout_, QStringLiteral("繰り返し記号削除"), {}, &VM::isDeleteRepeatAble,
        [this] { deleteRepeat(); });
    separator();
    // Made without add(): its click has to unfold the box and leave the panel open, and with no
    // test in items_ it is never disabled by refresh().
    tuplets_ = new MelokuMenuEntry(QStringLiteral("連符の挿入"), {}, this);
    tuplets_->isSubmenu = true;
    layout_->addWidget(tuplets_);
    order_ << tuplets_;
    connect(tuplets_, &QAbstractButton::clicked, this, &MelokuViewRightMenu::toggleSubmenu);
    // The submenu unfolds inside the panel: a window of its own would take
    // the press that chooses from it for a press outside the menu.
    tupletBox_ = new QWidget(this);
    auto* tupletLayout = new QVBoxLayout(tupletBox_);
    tupletLayout->setContentsMargins(0, 0, 0, 0);
    tupletLayout->setSpacing(0);
    for (qint64 n : {3, 5, 6}) {
        MelokuMenuEntry* e = add(tupletLayout, QStringLiteral("%1連符の挿入").arg(n), {},
                                 &VM::isAddTupletsAble, [this, n] { addTuplets(n); });
        e->indent = kSubmenuIndent;
        // add() has listed the entry as a row of the panel, but order_ holds only the outer rows.
        // shownLabels() finds the tuplet entries through their parent, tupletBox_.
        order_.removeOne(e);
    }
    layout_->addWidget(tupletBox_);
    tupletBox_->hide();
}

MelokuMenuEntry* MelokuViewRightMenu::add(QVBoxLayout* layout, const QString& label,
                                          const QString& hint,
                                          std::function<bool(const VM&)> enabled,
                                          std::function<void()> action) {
    // The parent comes from the layout, so an entry made for the submenu belongs to tupletBox_ and
    // is hidden along with it.
    auto* e = new MelokuMenuEntry(label, hint, layout->parentWidget());
    layout->addWidget(e);
    items_.append({e, std::move(enabled)});
    order_ << e;
    connect(e, &QAbstractButton::clicked, this, [this, action = std::move(action)] {
        closePanel();
        // Bound to this menu: if the menu is destroyed before the timer fires, the action is
        // dropped, and its captured `this` is not used.
        QTimer::singleShot(0, this, action);
    });
    return e;
}

void MelokuViewRightMenu::separator() {
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setObjectName(QStringLiteral("separator"));
    layout_->addWidget(line);
    // Listed among the rows so that shownLabels() can report it as "-".
    order_ << line;
}

// Null when no source was given or when the source finds no page, so callers have to test the
// result.
MelokuViewModelEdit* MelokuViewRightMenu::viewModel() const {
    return viewModelSource_ ? viewModelSource_() : nullptr;
}

// With no view model every entry in items_ is disabled and the part counts as not sanshin. The
// `unfolded` flag and the box's visibility change together here and in toggleSubmenu(); the drawn
// mark and shownLabels() rely on the flag.
void MelokuViewRightMenu::refresh() {
    const VM* vm = viewModel();
    for (const Item& item : items_) item.entry->setEnabled(vm && item.enabled(*vm));
    const bool sanshin = vm && isSanshinPart(vm->repository().getData());
    repeatPlain_->setVisible(!sanshin);
    repeatTriangle_->setVisible(sanshin);
    repeatCircle_->setVisible(sanshin);
    tuplets_->unfolded = false;
    tupletBox_->hide();
    tuplets_->update();
}

void MelokuViewRightMenu::showEvent(QShowEvent* event) {
    // The tests run as the menu is shown, so a change made while it stays open does not by itself
    // update the entries. That is one reason for the actions to test again.
    refresh();
    QWidget::showEvent(event);
}

MelokuMenuEntry* MelokuViewRightMenu::entry(const QString& label) const {
    // The heading is not in items_ and needs its own comparison. Labels must match in full:
    // "3連符の挿入" is an entry of the submenu, "連符の挿入" the heading. Hidden entries are found too.
    if (tuplets_->text() == label) return tuplets_;
    for (const Item& item : items_)
        if (item.entry->text() == label) return item.entry;
    return nullptr;
}

QStringList MelokuViewRightMenu::shownLabels() const {
    QStringList out;
    for (QWidget* w : order_) {
        // Asks whether the row itself is hidden: for a sanshin part the plain repeat entry is
        // skipped and the other two are listed.
        if (w->isHidden()) continue;
        auto* e = qobject_cast<MelokuMenuEntry*>(w);
        out << (e ? e->text() : QStringLiteral("-"));
        // The unfolded entries follow their heading directly, in the order they were added: 3, 5,
        // 6.
        if (e == tuplets_ && tuplets_->unfolded)
            for (const Item& item : items_)
                if (item.entry->parentWidget() == tupletBox_) out << item.entry->text();
    }
    return out;
}

void MelokuViewRightMenu::toggleSubmenu() {
    tuplets_->unfolded = !tuplets_->unfolded;
    tupletBox_->setVisible(tuplets_->unfolded);
    tuplets_->update();
    // Unfolding makes the content taller, so the panel is sized and placed again.
    fitPanel();
}

// Until a controller puts the menu into a panel its parent is the owner itself, which must not be
// resized or moved.
void MelokuViewRightMenu::fitPanel() {
    QWidget* panel = parentWidget();
    if (!panel || panel == owner_) return;
    panel->adjustSize();
    // Still inside the window, so that every entry can be reached.
    if (QWidget* window = panel->parentWidget()) {
        QPoint at = panel->pos();
        // In a window 600 high, a panel at y = 300 that grows to 400 moves up to 200. A panel
        // taller than the window goes to 0, which keeps its top in view.
        at.setY(qBound(0, at.y(), qMax(0, window->height() - panel->height())));
        panel->move(at);
    }
}

// The controller is looked for among the owner's direct children, where the edit canvas creates
// its own. Closing through it also removes its event filter; hiding the panel directly is the
// fallback for an owner without one.
void MelokuViewRightMenu::closePanel() {
    if (owner_)
        if (auto* menu =
                owner_->findChild<MelokuMenuController*>(QString(), Qt::FindDirectChildrenOnly)) {
            menu->close();
            return;
        }
    if (QWidget* panel = parentWidget(); panel && panel != owner_) panel->hide();
}

QWidget* MelokuViewRightMenu::dialogParent() const {
    return owner_ ? owner_->window() : nullptr;
}

// ------------------------------------------------------------------ actions

void MelokuViewRightMenu::plain(bool (VM::*test)() const, std::function<void()> edit, After after) {
    // The state may have changed between showing the menu and running the action, so the test is
    // repeated and a failure ends the command without a snapshot.
    QPointer<VM> vm = viewModel();
    if (!vm || !(vm->*test)()) return;
    // Copied before the edit: a dialog inside it runs an event loop in which this menu may be
    // destroyed, and the member with it.
    const std::function<void()> changed = onChanged;
    {
        // The inner block ends the scope before the views are told, so the undo record is finished
        // before a rebuild can replace the page.
        MelokuEditScope scope(vm->repository(), MelokuEditScope::Snapshots::after);
        edit();
        // The scope was opened on the repository reached through this view model. With the view
        // model gone, the scope is abandoned and no view is updated.
        if (!vm) {
            scope.abandon();
            return;
        }
    }
    if (after == After::markers)
        followMarkers(vm, changed);
    else if (after == After::layOut && changed)
        changed();
}

// Only a registered link that returns true ends the matter here. A missing link, a lost view model
// or a false result falls back to the full layout, if a callback was given.
void MelokuViewRightMenu::followMarkers(const QPointer<VM>& vm,
                                        const std::function<void()>& changed) const {
    const auto& follow = melokuSceneLinks().canvasFollowMarkers;
    if (vm && follow && follow(vm->repository().getData())) return;
    if (changed) changed();
}

void MelokuViewRightMenu::deleteTuning() {
    // The palette names the tuning in force: the page is built again.
    plain(
        &VM::isDeleteTuningAble, [this] { viewModel()->onEditTuningDelete(); }, After::layOut);
}

// Looking the view model up again inside the edit needs no null test: plain() has found it in the
// same turn, just before calling the edit.
void MelokuViewRightMenu::deleteBeat() {
    plain(
        &VM::isDeleteBeatAble, [this] { viewModel()->onEditBeatDelete(); }, After::markers);
}

void MelokuViewRightMenu::deleteTempo() {
    plain(
        &VM::isDeleteTempoAble, [this] { viewModel()->onEditTempoDelete(); }, After::markers);
}

void MelokuViewRightMenu::addRepeat(qint64 mark) {
    plain(
        &VM::isAddRepeatAble, [this, mark] { viewModel()->onEditRepeatAdd(mark); }, After::markers);
}

void MelokuViewRightMenu::deleteRepeat() {
    plain(
        &VM::isDeleteRepeatAble, [this] { viewModel()->onEditRepeatDelete(); }, After::markers);
}

void MelokuViewRightMenu::addTuplets(qint64 pieces) {
    // The tuplet's boxes are added to the canvas and the strip records the
    // lines they reach, as for a note added by a click.
    plain(
        &VM::isAddTupletsAble, [this, pieces] { viewModel()->onEditTupletsAdd(pieces); },
        After::nothing);
}

void MelokuViewRightMenu::editTime(DialogEditType mode) {
    // Held as a guarded pointer, because the view model can be destroyed while the question of a
    // deletion waits.
    QPointer<VM> vm = viewModel();
    if (!vm || !vm->isEditTimeAble()) return;
    // The question of a deletion waits in an event loop, during which this
    // menu may be rebuilt away: only copies are used after it.
    if (mode != DialogEditType::insert && mode != DialogEditType::delete_) return;
    const std::function<void()> changed = onChanged;
    {
        // Recorded also after a declined deletion.
        MelokuEditScope scope(vm->repository(), MelokuEditScope::Snapshots::after);
        if (mode == DialogEditType::insert)
            vm->onEditTimeAdd();
        else
            vm->onEditTimeDelete();
        if (!vm) {
            scope.abandon();
            return;
        }
    }
    // Reached after either answer to the question, and only once the scope has ended, since the
    // layout may replace the page together with this menu.
    if (changed) changed();
}

void MelokuViewRightMenu::tuningDialog(DialogEditType mode) {
    QPointer<VM> vm = viewModel();
    if (!vm) return;
    // The comparison is evaluated before the `?:`. Insertion has its own test; every other mode is
    // tested as an edit.
    if (mode == DialogEditType::insert ? !vm->isInsertTuningAble() : !vm->isEditTuningAble())
        return;
    const std::function<void()> changed = onChanged;
    {
        // Whatever the answer: "OK" has written the document already.
        MelokuEditScope scope(vm->repository(), MelokuEditScope::Snapshots::after);
        // dialogParent() is evaluated before the dialog starts to wait, while this menu surely
        // still exists.
        runDialog(new TuningDialog(mode, &vm->repository(), dialogParent()));
        if (!vm) {
            scope.abandon();
            return;
        }
    }
    // Comes before the layout callback, so the page is laid out with the new scale data. It also
    // runs after a cancelled dialog, as the answer is not looked at.
    vm->repository().createScaleData();
    if (changed) changed();
}

// The test chosen here matches the one that enabled the entry. The repository is fetched before
// the dialog opens; once it closes, plain() checks whether the view model is still there.
void MelokuViewRightMenu::beatDialog(DialogEditType mode) {
    plain(
        mode == DialogEditType::insert ? &VM::isInsertBeatAble : &VM::isEditBeatAble,
        [this, mode] {
            runDialog(new BeatDialog(mode, viewModel()->repository(), dialogParent()));
        },
        After::markers);
}

// The dialog's result is not used, so the views follow the markers even when nothing was changed.
void MelokuViewRightMenu::tempoDialog(DialogEditType mode) {
    plain(
        mode == DialogEditType::insert ? &VM::isInsertTempoAble : &VM::isEditBeatAble,
        [this, mode] {
            runDialog(new TempoDialog(mode, viewModel()->repository(), dialogParent()));
        },
        After::markers);
}

// ------------------------------------------------------------------ registration

void registerMelokuViewRightMenu() {
    // Has to run before a canvas builds its menu: MelokuViewEditWidget::build() leaves its menu
    // null while this link is empty and tries again only at its next build.
    melokuSceneLinks().editRightMenu = [](std::function<void()> onChanged,
                                          QWidget* owner) -> QWidget* {
        // The source can outlive the owner. The guard is then null, the walk up the parents does
        // not start, and the menu gets no view model.
        QPointer<QWidget> guard(owner);
        // The page is looked up each time: the owner is placed in it only
        // after it has made its menu.
        auto source = [guard]() -> MelokuViewModelEdit* {
            for (QWidget* w = guard.data(); w; w = w->parentWidget())
                if (auto* page = qobject_cast<MyHomePage*>(w))
                    return &MelokuViewModelEdit::provide(*page);
            return nullptr;
        };
        return new MelokuViewRightMenu(std::move(onChanged), owner, std::move(source));
    };
}
