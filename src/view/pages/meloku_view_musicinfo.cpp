#include "view/pages/meloku_view_musicinfo.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/meloku_text_limits.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_edit_scope.h"
#include "model/repository/meloku_repository.h"
#include "view/common/meloku_view_style.h"
#include "view/main/meloku_view_main_hooks.h"
#include "view/main/my_home_page.h"
#include "view/pages/meloku_view_full_page.h"

namespace {

constexpr int kFieldWidth = 500;
constexpr int kMinLines = 6;

// A multi-line field at least six lines high that grows with its text, so
// the page scrolls instead of the field. Heights come from the laid-out
// lines themselves: Japanese text is set in a fallback font whose lines are
// taller than the field font's own line spacing.
class GrowingTextEdit : public QPlainTextEdit {
  public:
    explicit GrowingTextEdit(QWidget* parent) : QPlainTextEdit(parent) {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        connect(document(), &QTextDocument::contentsChange, this,
                [this](int position, int, int added) {
                    lastInsert_ = {position, added};
                });
        connect(this, &QPlainTextEdit::textChanged, this, [this] {
            keepWithinLimit();
            fit();
        });
        fit();
    }

    // Takes no more than `limit` characters (line breaks counted), as a
    // one-line field takes no more than its maximum length: what typing or a
    // paste brings beyond it is left out at the end of what came in.
    void setMaxLength(qsizetype limit) {
        maxLength_ = limit;
        keepWithinLimit();
    }

    // The height of one line of Japanese text in the field's font, laid out
    // as the field lays out its own lines.
    qreal sampleLineHeight() const {
        QTextLayout sample(QStringLiteral("あA"), font());
        sample.beginLayout();
        QTextLine line = sample.createLine();
        line.setLeadingIncluded(true);
        sample.endLayout();
        return std::max(line.height(), qreal(fontMetrics().lineSpacing()));
    }

    void fit() {
        // Summed line by line: the first block's bounding box also holds the
        // document margin, which is added once below.
        const qreal sample = sampleLineHeight();
        qreal text = 0;
        qreal lineHeight = sample;
        for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
            blockBoundingRect(b);  // lays the block out when it is not yet
            const QTextLayout* layout = b.layout();
            const int lines = layout ? layout->lineCount() : 0;
            if (lines == 0) text += sample;
            for (int i = 0; i < lines; ++i) {
                const qreal h = layout->lineAt(i).height();
                text += h;
                lineHeight = std::max(lineHeight, h);
            }
        }
        const qreal content = std::max(text, kMinLines * lineHeight);
        const QMargins m = contentsMargins();
        const int height = int(std::ceil(content + document()->documentMargin() * 2)) +
                           frameWidth() * 2 + m.top() + m.bottom() + 2;
        if (height != this->height() || minimumHeight() != maximumHeight()) setFixedHeight(height);
    }

  private:
    // How many characters may still come in where `cursor` stands.
    qsizetype roomFor(const QTextCursor& cursor) const {
        const qsizetype length = document()->characterCount() - 1;
        return maxLength_ - (length - (cursor.selectionEnd() - cursor.selectionStart()));
    }
    void keepWithinLimit() {
        QTextDocument* text = document();
        const qsizetype length = text->characterCount() - 1;  // its last paragraph end
        if (maxLength_ < 0 || length <= maxLength_) return;
        const qsizetype excess = length - maxLength_;
        const qsizetype end =
            std::clamp<qsizetype>(lastInsert_.position + lastInsert_.added, excess, length);
        qsizetype begin = end - excess;
        // Never half of a character outside the basic plane.
        if (begin > 0 && QChar(text->characterAt(int(begin) - 1)).isHighSurrogate()) --begin;
        QTextCursor cut(text);
        // One step with what came in: an undo takes both back.
        cut.joinPreviousEditBlock();
        cut.setPosition(int(begin));
        cut.setPosition(int(end), QTextCursor::KeepAnchor);
        cut.removeSelectedText();
        cut.endEditBlock();
    }

    struct Insert {
        int position = 0;
        int added = 0;
    };
    Insert lastInsert_;
    qsizetype maxLength_ = -1;

  protected:
    // A paste brings in only what the field still has room for, as one
    // step that an undo takes back whole.
    void insertFromMimeData(const QMimeData* source) override {
        if (maxLength_ < 0 || !source->hasText()) {
            QPlainTextEdit::insertFromMimeData(source);
            return;
        }
        QString text = source->text();
        const qsizetype room = roomFor(textCursor());
        if (text.size() > room) {
            qsizetype keep = room;
            // Never half of a character outside the basic plane.
            if (keep > 0 && text.at(keep - 1).isHighSurrogate()) --keep;
            text.truncate(keep);
        }
        insertPlainText(text);
    }
    // Typing into a full field adds nothing (a selection it replaces makes
    // room).
    void keyPressEvent(QKeyEvent* event) override {
        const QString typed = event->text();
        const bool adds = !typed.isEmpty() && (typed.at(0).isPrint() || typed.at(0) == u'\r');
        if (adds && maxLength_ >= 0 && roomFor(textCursor()) <= 0) {
            event->accept();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }
    void resizeEvent(QResizeEvent* event) override {
        // A new width wraps the lines anew.
        QPlainTextEdit::resizeEvent(event);
        fit();
    }
    void showEvent(QShowEvent* event) override {
        QPlainTextEdit::showEvent(event);
        fit();
    }
};

QWidget* labelled(const QString& label, QWidget* field, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(new QLabel(label, box));
    field->setParent(box);
    layout->addWidget(field);
    return box;
}

}  // namespace

MelokuViewMusicInfo::MelokuViewMusicInfo(MelokuRepository& repository, QWidget* parent)
    : QWidget(parent), repository_(repository) {
    setObjectName(QStringLiteral("musicInfo"));
    const MelokuData& data = repository_.getData();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    auto* body = new QWidget(scroll);
    body->setAutoFillBackground(true);
    QPalette p = body->palette();
    p.setColor(QPalette::Window, Qt::white);
    body->setPalette(p);
    scroll->setWidget(body);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 32, 24, 32);
    column->setSpacing(20);
    column->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    auto* heading = new QLabel(QStringLiteral("曲の情報を入力してください"), body);
    QFont hf = heading->font();
    hf.setPixelSize(22);
    heading->setFont(hf);
    column->addWidget(heading, 0, Qt::AlignHCenter);

    title_ = new QLineEdit(data.title, body);
    title_->setObjectName(QStringLiteral("title"));
    author_ = new QLineEdit(data.author, body);
    author_->setObjectName(QStringLiteral("author"));
    // As long as a document file gives a name back: what is typed here saves
    // and reopens whole.
    title_->setMaxLength(int(MelokuTextLimits::maxNameChars));
    author_->setMaxLength(int(MelokuTextLimits::maxNameChars));
    auto* song = new GrowingTextEdit(body);
    song->setObjectName(QStringLiteral("song"));
    song->setPlainText(data.song);
    song->setMaxLength(MelokuTextLimits::maxLongTextChars);
    song_ = song;
    auto* comment = new GrowingTextEdit(body);
    comment->setObjectName(QStringLiteral("comment"));
    comment->setPlainText(data.comment);
    comment->setMaxLength(MelokuTextLimits::maxLongTextChars);
    comment_ = comment;
    for (QWidget* field : {static_cast<QWidget*>(title_), static_cast<QWidget*>(author_),
                           static_cast<QWidget*>(song_), static_cast<QWidget*>(comment_)})
        field->setFixedWidth(kFieldWidth);
    column->addWidget(labelled(QStringLiteral("曲名"), title_, body), 0, Qt::AlignHCenter);
    column->addWidget(labelled(QStringLiteral("著者"), author_, body), 0, Qt::AlignHCenter);
    column->addWidget(labelled(QStringLiteral("歌詞全文"), song_, body), 0, Qt::AlignHCenter);
    column->addWidget(labelled(QStringLiteral("コメント"), comment_, body), 0, Qt::AlignHCenter);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(50);
    ok_ = new QPushButton(QStringLiteral("OK"), body);
    ok_->setObjectName(QStringLiteral("ok"));
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("キャンセル"), body);
    cancel_->setObjectName(QStringLiteral("cancel"));
    melokuStyleButton(ok_, MelokuButtonRole::primary, QSize(150, 50));
    melokuStyleButton(cancel_, MelokuButtonRole::secondary, QSize(150, 50));
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    buttons->addStretch(1);
    column->addSpacing(10);
    column->addLayout(buttons);
    column->addStretch(1);

    connect(ok_, &QPushButton::clicked, this, [this] {
        store();
        emit done();
    });
    connect(cancel_, &QPushButton::clicked, this, &MelokuViewMusicInfo::done);
}

void MelokuViewMusicInfo::store() {
    // Recorded even when nothing changed: the snapshot holds the new texts,
    // so one undo brings back the texts from before.
    const MelokuEditScope scope(repository_, MelokuEditScope::Snapshots::after);
    MelokuData& data = repository_.getData();
    // One-line texts hold no line breaks; the song text and the comment keep
    // theirs. Other control characters would not survive a save.
    data.title = MelokuFullPage::singleLineText(title_->text());
    data.author = MelokuFullPage::singleLineText(author_->text());
    data.song = MelokuFullPage::multiLineText(song_->toPlainText());
    data.comment = MelokuFullPage::multiLineText(comment_->toPlainText());
}

void registerMelokuViewMusicInfo() {
    mainPageHooks().musicInfoPage = [](MyHomePage& page) {
        auto* info = new MelokuViewMusicInfo(page.repository());
        auto* full = new MelokuFullPage(page, QStringLiteral("楽曲情報の設定"), info);
        QObject::connect(info, &MelokuViewMusicInfo::done, full, &MelokuFullPage::closePage);
        full->runUntilClosed();
    };
}
