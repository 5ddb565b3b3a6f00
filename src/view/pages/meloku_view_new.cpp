/*
 * Walks the user through starting a score: a welcome page, then song details, part selection and
 * part names, ending in a freshly built document or in opening an existing file. Each step is a
 * full page laid over the one before, and its button hands what was entered to the wizard as
 * arguments for the next step. Nothing reaches the repository until the last step finishes, so
 * leaving with the back arrow earlier leaves the open document untouched. Only the welcome page is
 * waited for; the later pages open while that wait is running, and closing the welcome page ends
 * the whole run. The table of instruments at the top ties the part buttons to the values written
 * into the new document.
 */
#include "view/pages/meloku_view_new.h"

#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include "core/meloku_text_limits.h"
#include "model/def/def_data.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_edit_scope.h"
#include "model/repository/meloku_repository.h"
#include "view/common/meloku_view_icons.h"
#include "view/common/meloku_view_style.h"
#include "view/main/meloku_view_main_hooks.h"
#include "view/main/meloku_viewmodel_main.h"
#include "view/main/my_home_page.h"
#include "view/pages/meloku_view_full_page.h"
#include "view/pages/meloku_view_musicinfo.h"
#include "view/pages/meloku_view_pages.h"
#include "view/pages/meloku_view_setting.h"
#include "view/panels/meloku_view_background.h"

// The name is both the label of a part button in step 3 and the key by which document creation
// finds inst and style again, so a changed name needs no second edit, but two rows must not share
// one. Step 3 loops to a literal 13, which has to follow the size of this table.
const MelokuNewInstrument kMelokuNewInstruments[13] = {
    {"尺八", 0, 1},   {"篠笛", 1, 0},     {"三味線", 2, 0}, {"箏", 3, 0},   {"十七絃箏", 4, 0},
    {"大正琴", 5, 0}, {"沖縄三線", 6, 0}, {"和太鼓", 7, 0}, {"鳴物", 8, 0}, {"琵琶", 9, 0},
    {"篳篥", 10, 0},  {"龍笛", 11, 0},    {"笙", 12, 0},
};

namespace {

// Counts entries of the part list, so the same instrument chosen three times uses up three of
// them.
constexpr int kMaxParts = 15;
const char* const kWizardTitle = "和楽器用楽譜作成・変換ソフト　Kanzora";
const char* const kLaterNote = "この内容は、あとから変更できます";

// Points at a wizard that lives on the stack of its caller, so it holds only while run() is
// executing; run() sets it and puts the earlier value back.
MelokuViewNewWizard* runningWizard = nullptr;

QLabel* heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPixelSize(24);
    label->setFont(f);
    return label;
}

QPushButton* filledButton(const QString& text, QWidget* parent, QSize size) {
    auto* b = new QPushButton(text, parent);
    melokuStyleButton(b, MelokuButtonRole::primary, size);
    return b;
}

// The foot of a step: the note that everything can be changed later and the
// button that goes on, which Enter presses; the rest of the page stays above.
QPushButton* addStepFoot(QVBoxLayout* column, const QString& text, const QString& name) {
    // The column must already belong to a widget: the body is looked up through it, and the label
    // and button become that widget's children.
    QWidget* body = column->parentWidget();
    column->addWidget(new QLabel(QString::fromUtf8(kLaterNote), body), 0, Qt::AlignHCenter);
    QPushButton* button = filledButton(text, body, QSize(120, 50));
    button->setObjectName(name);
    button->setDefault(true);
    column->addWidget(button, 0, Qt::AlignHCenter);
    // The stretch takes up spare height below the button, so in a tall window the step stays
    // together at the top.
    column->addStretch(1);
    return button;
}

// A field under its label, centred in the column.
void addLabelledField(QVBoxLayout* column, const QString& label, QWidget* field, int width) {
    // Created without a parent because addLayout() below hands it to the column; the field is
    // reparented to the column's widget at the same time.
    auto* box = new QVBoxLayout;
    box->setSpacing(4);
    box->addWidget(new QLabel(label, column->parentWidget()));
    field->setFixedWidth(width);
    box->addWidget(field);
    column->addLayout(box);
    // Has to follow addLayout(): a layout can only align an item it already contains.
    column->setAlignment(box, Qt::AlignHCenter);
}

// A page body on white whose content stays centred and scrolls when the
// window is too small.
QVBoxLayout* scrollingBody(QWidget* owner) {
    // Builds owner > scroll area > body > column and returns only the column. Callers reach the
    // body through parentWidget() and need it as the parent of what they add.
    auto* outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(owner);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the body grow to the size of the viewport; without it the body would keep its own size
    // hint and the content would not be centred in a wide window.
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    auto* body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("wizardBody"));
    // The selector names the body alone, so the fields and buttons inside do not inherit the white
    // background rule.
    body->setStyleSheet(QStringLiteral("QWidget#wizardBody{background:white;}"));
    scroll->setWidget(body);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 40, 24, 40);
    column->setSpacing(24);
    column->setAlignment(Qt::AlignHCenter);
    return column;
}

}  // namespace

// Gives one name per part, in the same order. An instrument that occurs once gets no number; one
// that occurs more often is numbered from 1. For 尺八, 箏, 尺八 the result is 尺八譜1, 箏譜, 尺八譜2.
QStringList melokuNewDefaultNames(const QStringList& partList) {
    QStringList names;
    for (qsizetype i = 0; i < partList.size(); ++i) {
        const QString& n = partList[i];
        // Counts this name among the entries up to and including i, so the first occurrence gives
        // 1.
        const qsizetype k = partList.mid(0, i + 1).count(n);
        if (partList.count(n) > 1)
            names << n + QStringLiteral("譜") + QString::number(k);
        else
            names << n + QStringLiteral("譜");
    }
    return names;
}

void melokuNewCreateDocument(MelokuRepository& repository, const QString& title,
                             const QString& author, const QStringList& partList,
                             const QStringList& names) {
    // The history holds only the new document, not the part additions on
    // the way.
    const MelokuEditScope scope(repository, MelokuEditScope::Snapshots::restart);
    MelokuData& data = repository.getData();
    // Comes before any field is filled, since it would otherwise wipe the values set below.
    Def::melokuDataClear(data);
    data.title = MelokuFullPage::singleLineText(title);
    data.author = MelokuFullPage::singleLineText(author);
    data.filePath.clear();
    // The new document starts with one 4/4 entry at bar 0 and one tempo of 120 at position 0.
    auto beat = std::make_shared<MelokuBeat>();
    beat->bar = 0;
    beat->signature = {4, 4};
    data.beatList.append(beat);
    auto tempo = std::make_shared<MelokuTempo>();
    tempo->position = 0;
    tempo->kind = MelokuTempo::kindNormal;
    tempo->bpm = 120;
    tempo->bpm2 = 120;
    tempo->changePoint = 0;
    data.tempoList.append(tempo);
    for (qsizetype i = 0; i < partList.size(); ++i) {
        auto part = std::make_shared<MelokuChData>();
        // Looks the part up by its name. A name that is not in the table leaves inst and style at
        // the defaults of MelokuChData.
        for (const auto& instrument : kMelokuNewInstruments) {
            if (partList[i] == QString::fromUtf8(instrument.name)) {
                part->inst = instrument.inst;
                part->style = instrument.style;
            }
        }
        part->subInst = 0;
        part->playInst = 0;
        part->sound = 1;
        // value(i) yields an empty string when there are fewer names than parts, where names[i]
        // would run past the end.
        repository.channelAdd(i, part, MelokuFullPage::singleLineText(names.value(i)));
    }
    repository.changeCh(0);
    // Uses the title from the document, not the argument, so the window shows the text after
    // control characters have been replaced.
    MyHomePageViewModel::applyWindowTitle(data.title);
}

// ---- welcome page -------------------------------------------------------------------------------

MelokuViewNew::MelokuViewNew(MelokuViewNewWizard& wizard, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("welcome"));
    // The corner pictures lie under everything else of the page.
    background_ = new MelokuViewBackground(this);
    background_->lower();
    QWidget* const self = this;
    auto* column = new QVBoxLayout(this);
    column->setAlignment(Qt::AlignCenter);
    column->setSpacing(40);
    column->addWidget(heading(QStringLiteral("ようこそ！　何から始めますか？"), self), 0,
                      Qt::AlignHCenter);
    auto* row = new QHBoxLayout;
    row->setSpacing(40);
    // A label is given in the lines it reads best in: a Japanese reader
    // expects a break between phrases, never before a trailing "する".
    const auto big = [self](const QStringList& lines, MelokuIcon icon) {
        // Joined without a break for the accessible name, while the visible label keeps its lines:
        // the second button is read as one sentence but shown in two lines.
        const QString text = lines.join(QString());
        auto* b = new QPushButton(self);
        b->setFixedSize(300, 200);
        b->setStyleSheet(QStringLiteral(
            "QPushButton{background:#E7F0FB;color:#003D73;border:none;border-radius:16px;}"
            "QPushButton:hover{background:#D3E4F5;}"));
        // The button itself has no text; its picture and wrapped label are child widgets in a
        // layout of their own.
        auto* layout = new QVBoxLayout(b);
        layout->setAlignment(Qt::AlignCenter);
        auto* picture = new QLabel(b);
        picture->setPixmap(melokuIcon(icon, QColor(0x00, 0x3D, 0x73)).pixmap(64, 64));
        picture->setAlignment(Qt::AlignCenter);
        // Lets clicks and hovering pass through the picture to the button; the label below needs
        // the same, or most of the button's middle would not react.
        picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* label = new QLabel(lines.join(QLatin1Char('\n')), b);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        QFont f = label->font();
        f.setPixelSize(17);
        label->setFont(f);
        layout->addWidget(picture);
        layout->addWidget(label);
        b->setAccessibleName(text);
        return b;
    };
    new_ = big({QStringLiteral("新しい楽譜を作る")}, MelokuIcon::openFile);
    new_->setObjectName(QStringLiteral("newScore"));
    open_ = big({QStringLiteral("既存のファイルを開いて"), QStringLiteral("作業を再開する")},
                MelokuIcon::openFolder);
    open_->setObjectName(QStringLiteral("openScore"));
    row->addStretch(1);
    row->addWidget(new_);
    row->addWidget(open_);
    row->addStretch(1);
    column->addLayout(row);
    connect(new_, &QPushButton::clicked, &wizard, &MelokuViewNewWizard::openStep2);
    connect(open_, &QPushButton::clicked, &wizard, &MelokuViewNewWizard::chooseOpenFile);
}

void MelokuViewNew::paintEvent(QPaintEvent*) {
    // The corner pictures of the background are drawn by their own view; a
    // picture that is missing shows plain white.
    QPainter painter(this);
    // Runs before the child widgets paint, so the corner pictures and buttons appear on top of the
    // white.
    painter.fillRect(rect(), Qt::white);
}

void MelokuViewNew::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The background is in no layout, so nothing else would keep it at the size of the page.
    background_->setGeometry(rect());
}

// ---- step 2 -------------------------------------------------------------------------------------

MelokuViewNew2::MelokuViewNew2(MelokuViewNewWizard& wizard, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("step2"));
    QVBoxLayout* column = scrollingBody(this);
    QWidget* body = column->parentWidget();
    column->addWidget(heading(QStringLiteral("曲の情報を入力してください"), body), 0,
                      Qt::AlignHCenter);
    title_ = new QLineEdit(body);
    title_->setObjectName(QStringLiteral("title"));
    title_->setPlaceholderText(QStringLiteral("曲名（任意）"));
    author_ = new QLineEdit(body);
    author_->setObjectName(QStringLiteral("author"));
    author_->setPlaceholderText(QStringLiteral("著者（任意）"));
    // As long as a document file gives a name back: what is typed here
    // saves and reopens whole.
    title_->setMaxLength(int(MelokuTextLimits::maxNameChars));
    author_->setMaxLength(int(MelokuTextLimits::maxNameChars));
    addLabelledField(column, QStringLiteral("曲名（任意）"), title_, 300);
    addLabelledField(column, QStringLiteral("著者（任意）"), author_, 300);
    next_ = addStepFoot(column, QStringLiteral("次へ"), QStringLiteral("next"));
    // The texts are read at the click, so a user who comes back here and edits them sends the new
    // values on. Both may be empty. The wizard is held by reference and has to outlive the page.
    connect(next_, &QPushButton::clicked, this,
            [this, &wizard] { wizard.openStep3(title_->text(), author_->text()); });
}

// ---- step 3 -------------------------------------------------------------------------------------

int MelokuNewPartListView::dropIndexAt(QPoint at) const {
    // The gap nearest the pointer: before the entry under it when in its
    // upper half, after it when in its lower half, after the last entry
    // below the list.
    const QModelIndex target = indexAt(at);
    // The result is a gap from 0 to count(), not a row; count() means behind the last entry.
    if (!target.isValid()) return count();
    // With rows 50 high and no scrolling, row 1 covers y 50 to 99 and its centre is 74: a drop at
    // 60 gives gap 1, a drop at 80 gives gap 2.
    return at.y() >= visualRect(target).center().y() ? target.row() + 1 : target.row();
}

// Does not call the base class, which would move the items itself and leave the view out of step
// with the part list.
void MelokuNewPartListView::dropEvent(QDropEvent* event) {
    // The move goes through the part list, which the view is rebuilt from.
    const int from = currentRow();
    const int to = dropIndexAt(event->position().toPoint());
    // When a drag ends as a move, the view removes the dragged row on its own. Reporting no action
    // prevents that, since the row has already been rebuilt at its new place.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    // There is no current row when from is -1, and then nothing is moved.
    if (from >= 0) emit moveRequested(from, to);
}

MelokuViewNew3::MelokuViewNew3(MelokuViewNewWizard& wizard, const QString& title,
                               const QString& author, QWidget* parent)
    : QWidget(parent), wizard_(wizard), title_(title), author_(author) {
    setObjectName(QStringLiteral("step3"));
    QVBoxLayout* column = scrollingBody(this);
    QWidget* body = column->parentWidget();
    column->addWidget(heading(QStringLiteral("編成したいパートを選んでください"), body), 0,
                      Qt::AlignHCenter);
    auto* columns = new QHBoxLayout;
    columns->setSpacing(40);
    auto* grid = new QGridLayout;
    grid->setSpacing(12);
    // Fills the grid three to a row: index 4 lands in row 1, column 1, and index 12 stands alone
    // in row 4.
    for (int i = 0; i < 13; ++i) {
        const QString name = QString::fromUtf8(kMelokuNewInstruments[i].name);
        auto* b = new QPushButton(QStringLiteral("+ ") + name, body);
        b->setObjectName(QStringLiteral("add_") + name);
        melokuStyleButton(b, MelokuButtonRole::secondary, QSize(120, 50));
        grid->addWidget(b, i / 3, i % 3);
        buttons_ << b;
        // The name is captured by value because the variable ends with each turn of the loop.
        connect(b, &QPushButton::clicked, this, [this, name] { addItem(name); });
    }
    columns->addLayout(grid);
    columns->setAlignment(grid, Qt::AlignTop);
    auto* right = new QVBoxLayout;
    right->setSpacing(8);
    right->addWidget(new QLabel(QStringLiteral("選択中のパート"), body));
    list_ = new MelokuNewPartListView(body);
    list_->setObjectName(QStringLiteral("partList"));
    list_->setFixedWidth(350);
    list_->setDragDropMode(QAbstractItemView::InternalMove);
    list_->setDefaultDropAction(Qt::MoveAction);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // redraw() makes the list tall enough for its rows, so the page scrolls and the list does not.
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(list_, &MelokuNewPartListView::moveRequested, this, &MelokuViewNew3::reorder);
    right->addWidget(list_);
    right->addStretch(1);
    columns->addLayout(right);
    column->addLayout(columns);
    column->setAlignment(columns, Qt::AlignHCenter);
    next_ = addStepFoot(column, QStringLiteral("次へ"), QStringLiteral("next"));
    connect(next_, &QPushButton::clicked, this, [this] {
        if (partList_->isEmpty()) return;
        // Passes the shared list itself, not a copy, so step 4 works on the same entries this page
        // holds.
        wizard_.openStep4(title_, author_, partList_);
    });
    // Must come last: it uses both the list view and the button that goes on.
    redraw();
}

QPushButton* MelokuViewNew3::deleteButton(int index) const {
    QWidget* row = list_->itemWidget(list_->item(index));
    return row ? row->findChild<QPushButton*>(QStringLiteral("delete")) : nullptr;
}

// The same instrument may be added repeatedly. Once the list is full, a further click does
// nothing.
void MelokuViewNew3::addItem(const QString& name) {
    if (partList_->size() >= kMaxParts) return;
    partList_->append(name);
    redraw();
}

void MelokuViewNew3::removeItem(int index) {
    if (index < 0 || index >= partList_->size()) return;
    partList_->removeAt(index);
    redraw();
}

// Takes the row that was dragged and the gap it was dropped in, as counted by dropIndexAt().
void MelokuViewNew3::reorder(int from, int to) {
    if (from < 0 || from >= partList_->size()) return;
    // Taking the entry out shifts every gap behind it down by one. In A, B, C, moving row 0 to gap
    // 3 becomes move(0, 2) and gives B, C, A. Moving row 2 to gap 0 needs no correction and gives
    // C, A, B. A drop in either gap next to the entry leaves the order as it was.
    if (from < to) --to;
    to = std::clamp(to, 0, int(partList_->size()) - 1);
    partList_->move(from, to);
    redraw();
}

// Rebuilds all rows from the part list, which alone holds the order. Every change to that list has
// to end here, or the rows and the indexes in their delete buttons go stale.
void MelokuViewNew3::redraw() {
    list_->clear();
    for (qsizetype i = 0; i < partList_->size(); ++i) {
        auto* item = new QListWidgetItem(list_);
        item->setSizeHint(QSize(330, 50));
        auto* row = new QWidget(list_);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(16, 0, 8, 0);
        layout->addWidget(new QLabel(partList_->at(i), row), 1);
        auto* remove = new QPushButton(row);
        remove->setObjectName(QStringLiteral("delete"));
        remove->setIcon(melokuIcon(MelokuIcon::deleteBox));
        remove->setToolTip(QStringLiteral("削除"));
        remove->setFlat(true);
        layout->addWidget(remove);
        list_->setItemWidget(item, row);
        // Fixed when the row is made; it stays right because adding, removing and moving all
        // rebuild the rows.
        const int index = int(i);
        connect(remove, &QPushButton::clicked, this, [this, index] { removeItem(index); });
    }
    // Uses the same 50 per row as the size hint above, plus 40 to spare: three parts give 190, an
    // empty list 40.
    list_->setFixedHeight(int(partList_->size()) * 50 + 40);
    next_->setEnabled(!partList_->isEmpty());
}

// ---- step 4 -------------------------------------------------------------------------------------

MelokuViewNew4::MelokuViewNew4(MelokuViewNewWizard& wizard, const QString& title,
                               const QString& author, std::shared_ptr<QStringList> partList,
                               QWidget* parent)
    : QWidget(parent), title_(title), author_(author), partList_(std::move(partList)) {
    setObjectName(QStringLiteral("step4"));
    QVBoxLayout* column = scrollingBody(this);
    QWidget* body = column->parentWidget();
    column->addWidget(heading(QStringLiteral("各パートの名前を確認してください"), body), 0,
                      Qt::AlignHCenter);
    // The suggestions are worked out once, when the page is built, from the parts as they are
    // then.
    const QStringList names = melokuNewDefaultNames(*partList_);
    for (qsizetype i = 0; i < names.size(); ++i) {
        auto* field = new QLineEdit(names[i], body);
        field->setObjectName(QStringLiteral("name%1").arg(i));
        field->setMaxLength(int(MelokuTextLimits::maxNameChars));
        // The visible number starts at 1 while the object name starts at 0, so the field name0
        // stands under パート1.
        addLabelledField(column, QStringLiteral("パート") + QString::number(i + 1), field, 220);
        fields_ << field;
    }
    done_ = addStepFoot(column, QStringLiteral("完了"), QStringLiteral("done"));
    connect(done_, &QPushButton::clicked, this, [this, &wizard] {
        QStringList typed;
        // The fields are in part order, so typed[i] belongs to part i. A field the user emptied
        // passes on an empty name.
        for (QLineEdit* f : fields_) typed << f->text();
        wizard.finish(title_, author_, *partList_, typed);
    });
}

// ---- the page stack -----------------------------------------------------------------------------

MelokuViewNewWizard::MelokuViewNewWizard(MyHomePage& page) : page_(page) {}

// A page that was closed can still have an entry, null or hidden, so both are left out. The result
// runs from the bottom page to the top one.
QList<MelokuFullPage*> MelokuViewNewWizard::pages() const {
    QList<MelokuFullPage*> open;
    for (const auto& p : stack_)
        if (p && p->isVisible()) open << p.data();
    return open;
}

MelokuFullPage* MelokuViewNewWizard::push(QWidget* content) {
    auto* full = new MelokuFullPage(page_, QString::fromUtf8(kWizardTitle), content);
    // Drops entries whose page is gone before adding the new one. The order stays, with the
    // welcome page first.
    stack_.removeAll(nullptr);
    stack_ << full;
    // Returns at once; only run() waits, and only for the welcome page.
    full->open();
    return full;
}

void MelokuViewNewWizard::run() {
    // Keeps the previous wizard so that a run started inside another one can restore it
    // afterwards.
    MelokuViewNewWizard* outer = std::exchange(runningWizard, this);
    MelokuFullPage* welcome = push(new MelokuViewNew(*this));
    // The later steps are opened and finished from button clicks handled during this call. It
    // returns once the welcome page closes, by its back arrow, by chooseOpenFile() or by finish().
    welcome->runUntilClosed();
    runningWizard = outer;
    // The file open starts only once the welcome page is gone, so the main
    // page is what the user sees behind its questions and dialog.
    if (openFile_) page_.viewModel().fileOpen();
}

void MelokuViewNewWizard::openStep2() {
    push(new MelokuViewNew2(*this));
}

void MelokuViewNewWizard::openStep3(const QString& title, const QString& author) {
    push(new MelokuViewNew3(*this, title, author));
}

void MelokuViewNewWizard::openStep4(const QString& title, const QString& author,
                                    std::shared_ptr<QStringList> partList) {
    push(new MelokuViewNew4(*this, title, author, std::move(partList)));
}

void MelokuViewNewWizard::chooseOpenFile() {
    // Only notes the choice; run() acts on it after the welcome page has closed.
    openFile_ = true;
    if (!stack_.isEmpty() && stack_.first()) stack_.first()->closePage();
}

void MelokuViewNewWizard::finish(const QString& title, const QString& author,
                                 const QStringList& partList, const QStringList& names) {
    // Comes before the pages close, since closing the welcome page lets run() return and the
    // wizard go away.
    melokuNewCreateDocument(page_.repository(), title, author, partList, names);
    page_.viewModel().markSaved();
    // Every page of the wizard closes at once, the welcome page last.
    for (qsizetype i = stack_.size() - 1; i >= 0; --i)
        if (stack_[i]) stack_[i]->closePage();
}

// Null when no wizard is running. The pointer must not be kept beyond the run.
MelokuViewNewWizard* melokuRunningWizard() {
    return runningWizard;
}

void registerMelokuNewDocumentPages() {
    mainPageHooks().welcomePage = [](MyHomePage& page) {
        // A local object is enough, although the pages hold references to it, because run() does
        // not return before the welcome page is closed.
        MelokuViewNewWizard wizard(page);
        wizard.run();
    };
    // Also registers the song information and settings pages, so one call covers all three.
    registerMelokuViewMusicInfo();
    registerMelokuViewSetting();
}
