/*
 * Shows content as a page that covers the whole window, under a bar with a back button and a
 * title. The page is a child of the window rather than a window itself, so it has to follow the
 * window's size and manage the keyboard focus on its own. Opening remembers who had the keys, and
 * closing hands them back, emits closed once and schedules the page's deletion. A caller can
 * either listen for closed or block in runUntilClosed, which opens the page itself. The page
 * object must not be used after it has closed.
 */
#include "view/pages/meloku_view_full_page.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "view/common/meloku_view_style.h"
#include "view/dialogs/meloku_view_dialog_channel_frame.h"

namespace {
constexpr int kAppBarHeight = 56;
}

MelokuFullPage::MelokuFullPage(QWidget& over, const QString& title, QWidget* content)
    : QWidget(over.window()), host_(over.window()), content_(content) {
    setObjectName(QStringLiteral("fullPage"));
    // A child widget paints no background by default; without this the covered page would show
    // through.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("appBar"));
    bar->setFixedHeight(kAppBarHeight);
    bar->setAutoFillBackground(true);
    QPalette barPalette = bar->palette();
    // The bar would otherwise inherit the white just set on the page, so it takes the
    // application's window colour explicitly.
    barPalette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
    bar->setPalette(barPalette);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 0, 16, 0);
    back_ = melokuBackButton(bar);
    connect(back_, &QToolButton::clicked, this, &MelokuFullPage::closePage);
    auto* label = new QLabel(title, bar);
    label->setObjectName(QStringLiteral("appBarTitle"));
    QFont f = label->font();
    f.setPixelSize(20);
    label->setFont(f);
    barLayout->addWidget(back_);
    barLayout->addSpacing(16);
    barLayout->addWidget(label, 1);
    layout->addWidget(bar);
    if (content_) {
        content_->setParent(this);
        layout->addWidget(content_, 1);
    }
    if (host_) {
        host_->installEventFilter(this);
        setGeometry(host_->rect());
    }
}

void MelokuFullPage::open() {
    if (host_) setGeometry(host_->rect());
    show();
    raise();
    // The keys go to the page on top, not to a page it covers: to the first
    // field of a page that asks for text, else to the page itself.
    const bool asksForText =
        content_ && (content_->findChild<QLineEdit*>() || content_->findChild<QPlainTextEdit*>() ||
                     content_->findChild<QTextEdit*>());
    // When this yields no field, the page itself takes the focus, which it needs for Enter and
    // Escape to reach keyPressEvent.
    QWidget* first = asksForText ? melokuFirstField(content_) : nullptr;
    // A second open() while the focus is already inside keeps the earlier owner, or closing would
    // try to return the keys to the page being closed.
    if (!isAncestorOf(QApplication::focusWidget())) keysBefore_ = QApplication::focusWidget();
    (first ? first : this)->setFocus(Qt::OtherFocusReason);
}

void MelokuFullPage::runUntilClosed() {
    QEventLoop loop;
    connect(this, &MelokuFullPage::closed, &loop, &QEventLoop::quit);
    // Covers a page that is deleted together with its window without being closed; the loop would
    // otherwise never end. Nothing of the page is touched after exec().
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    open();
    // If the page was already closed during open(), the quit came before the loop started and
    // would have no effect, so the loop must not be entered.
    if (!closed_) loop.exec();
}

void MelokuFullPage::closePage() {
    if (closed_) return;
    closed_ = true;
    const QWidget* focused = QApplication::focusWidget();
    // Has to be worked out before hide(), because hiding a widget takes the focus away from it and
    // its children.
    const bool hadKeys = focused && (focused == this || isAncestorOf(focused));
    hide();
    if (hadKeys) {
        // The page below had no keys of its own yet when this one opened
        // (its window was not active): it takes them now.
        QWidget* back = keysBefore_ && keysBefore_->isVisible() ? keysBefore_.data() : nullptr;
        // Raising a page moves it to the end of its parent's child list, so the last visible match
        // is the one on top. Within it, the keys go to the child that last had the focus there, if
        // there is one.
        if (!back && host_) {
            for (MelokuFullPage* p :
                 host_->findChildren<MelokuFullPage*>(QString(), Qt::FindDirectChildrenOnly))
                if (p != this && p->isVisible()) back = p;
            if (auto* below = qobject_cast<MelokuFullPage*>(back))
                if (QWidget* inside = below->focusWidget()) back = inside;
        }
        if (back) back->setFocus(Qt::OtherFocusReason);
    }
    emit closed();
    // Deferred, since the call may come from a signal of the page's own back button, which must
    // outlive its handler.
    deleteLater();
}

bool MelokuFullPage::eventFilter(QObject* watched, QEvent* event) {
    // The page covers its window whatever its size.
    if (watched == host_ && event->type() == QEvent::Resize) setGeometry(host_->rect());
    return QWidget::eventFilter(watched, event);
}

void MelokuFullPage::keyPressEvent(QKeyEvent* event) {
    // Enter on the number pad carries KeypadModifier, so that flag is masked out; Ctrl, Shift or
    // Alt with the key leaves it to the default handling.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // A multi-line field keeps its Enter for itself; it never comes here.
        QPushButton* onward = nullptr;
        if (content_)
            for (QPushButton* b : content_->findChildren<QPushButton*>())
                if (b->isDefault() && b->isEnabled() && b->isVisible()) onward = b;
        // Without an enabled, visible default button, Enter falls through to QWidget, which leaves
        // it unaccepted for the parent.
        if (onward) {
            event->accept();
            onward->click();
            return;
        }
    } else if (plain && event->key() == Qt::Key_Escape) {
        event->accept();
        closePage();
        return;
    }
    QWidget::keyPressEvent(event);
}

QString MelokuFullPage::singleLineText(const QString& text) {
    return ChannelDialogFrame::singleLineName(text);
}

// Turns every kind of line break into a single newline, keeps tabs and replaces other control
// characters with a space. The result is never longer than the input, so the reserved size
// suffices.
QString MelokuFullPage::multiLineText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r')) {
            out += QLatin1Char('\n');
            // In "a\r\nb" the \r at index 1 has already produced the newline, so index 2 is
            // skipped and the text goes on with b; a lone \r skips nothing.
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
        } else if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            out += QLatin1Char('\n');
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\t')) {
            out += c;
        } else if (c.category() == QChar::Other_Control) {
            out += QLatin1Char(' ');
        } else {
            out += c;
        }
    }
    return out;
}
