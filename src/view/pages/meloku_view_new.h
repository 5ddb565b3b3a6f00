#pragma once
// The welcome page and the new-document wizard: title and author, the parts
// and their order, the part names; "完了" replaces the open document with the
// new one. From the welcome page the user can instead reopen a file.

#include <QListWidget>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class MelokuFullPage;
class MelokuViewBackground;
class MelokuRepository;
class MyHomePage;
class QLineEdit;
class QPushButton;

// One instrument button of step 3: its name in the part list, the instrument
// kind and the style of the part it becomes.
struct MelokuNewInstrument {
    const char* name;
    int inst;
    int style;
};
extern const MelokuNewInstrument kMelokuNewInstruments[13];

// The default names of the parts of `partList` in step 4: a name that occurs
// more than once is numbered from 1 in list order.
QStringList melokuNewDefaultNames(const QStringList& partList);

// Replaces the document held by `repository` with a new one of these texts
// and parts (names parallel to `partList`), as "完了" does.
void melokuNewCreateDocument(MelokuRepository& repository, const QString& title,
                             const QString& author, const QStringList& partList,
                             const QStringList& names);

class MelokuViewNewWizard;

// The welcome page's content.
class MelokuViewNew : public QWidget {
    Q_OBJECT
  public:
    explicit MelokuViewNew(MelokuViewNewWizard& wizard, QWidget* parent = nullptr);
    QPushButton* newButton() const { return new_; }
    QPushButton* openButton() const { return open_; }
    // The corner pictures, lying under the page's content.
    QWidget* background() const { return background_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QWidget* background_ = nullptr;
    QPushButton* new_ = nullptr;
    QPushButton* open_ = nullptr;
};

// Step 2: title and author.
class MelokuViewNew2 : public QWidget {
    Q_OBJECT
  public:
    explicit MelokuViewNew2(MelokuViewNewWizard& wizard, QWidget* parent = nullptr);
    QLineEdit* titleField() const { return title_; }
    QLineEdit* authorField() const { return author_; }
    QPushButton* nextButton() const { return next_; }

  private:
    QLineEdit* title_ = nullptr;
    QLineEdit* author_ = nullptr;
    QPushButton* next_ = nullptr;
};

// The reorderable list of step 3; a drop reports the entry's old index and
// the drop index counted before the entry is taken out.
class MelokuNewPartListView : public QListWidget {
    Q_OBJECT
  public:
    using QListWidget::QListWidget;
    // The drop index of a drop at `at` (viewport coordinates).
    int dropIndexAt(QPoint at) const;

  signals:
    void moveRequested(int from, int to);

  protected:
    void dropEvent(QDropEvent* event) override;
};

// Step 3: the parts and their order.
class MelokuViewNew3 : public QWidget {
    Q_OBJECT
  public:
    MelokuViewNew3(MelokuViewNewWizard& wizard, const QString& title, const QString& author,
                   QWidget* parent = nullptr);
    std::shared_ptr<QStringList> partList() const { return partList_; }
    QPushButton* instrumentButton(int index) const { return buttons_.value(index); }
    QPushButton* nextButton() const { return next_; }
    MelokuNewPartListView* listView() const { return list_; }
    // The delete button of entry `index`.
    QPushButton* deleteButton(int index) const;

    void addItem(const QString& name);
    void removeItem(int index);
    // Moves the entry at `from` to the drop index `to`, counted in the list
    // before the entry is taken out.
    void reorder(int from, int to);

  private:
    void redraw();

    MelokuViewNewWizard& wizard_;
    QString title_, author_;
    std::shared_ptr<QStringList> partList_ = std::make_shared<QStringList>();
    QList<QPushButton*> buttons_;
    MelokuNewPartListView* list_ = nullptr;
    QPushButton* next_ = nullptr;
};

// Step 4: the part names; "完了" creates the document.
class MelokuViewNew4 : public QWidget {
    Q_OBJECT
  public:
    MelokuViewNew4(MelokuViewNewWizard& wizard, const QString& title, const QString& author,
                   std::shared_ptr<QStringList> partList, QWidget* parent = nullptr);
    QList<QLineEdit*> nameFields() const { return fields_; }
    QPushButton* doneButton() const { return done_; }

  private:
    QString title_, author_;
    std::shared_ptr<QStringList> partList_;
    QList<QLineEdit*> fields_;
    QPushButton* done_ = nullptr;
};

// The page stack of the wizard over the main page.
class MelokuViewNewWizard : public QObject {
    Q_OBJECT
  public:
    explicit MelokuViewNewWizard(MyHomePage& page);
    // Shows the welcome page and returns once it has closed; then starts the
    // file open when the user chose it.
    void run();

    MyHomePage& page() const { return page_; }
    // The pages open, from the welcome page up.
    QList<MelokuFullPage*> pages() const;

    void openStep2();
    void openStep3(const QString& title, const QString& author);
    void openStep4(const QString& title, const QString& author,
                   std::shared_ptr<QStringList> partList);
    void chooseOpenFile();
    void finish(const QString& title, const QString& author, const QStringList& partList,
                const QStringList& names);

  private:
    MelokuFullPage* push(QWidget* content);

    MyHomePage& page_;
    QList<QPointer<MelokuFullPage>> stack_;
    bool openFile_ = false;
};

// The wizard currently running, if any (for tests and screenshots).
MelokuViewNewWizard* melokuRunningWizard();
