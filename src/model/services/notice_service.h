#pragma once
// Notices and yes/no questions. The model and the document store show them
// through this small service so that they need no widgets; the main window
// installs the real implementation at start-up, tests install a recorder.
// Without an installed service a notice goes nowhere and every question is
// answered "no" (which is also what dismissing the dialog means).

#include <QList>
#include <QString>
#include <QStringList>

// The answer Enter gives in a yes/no question: "はい", or "いいえ" where
// "はい" would throw away work that undo cannot bring back (the questions
// about unsaved changes).
enum class YesNoEnter { yes, no };

class NoticeService {
  public:
    virtual ~NoticeService();

    // Replaces any showing notice by `text` for `seconds` seconds.
    virtual void showSnackBar(const QString& text, int seconds) = 0;
    // Modal question titled "確認" with "いいえ" / "はい"; true only for "はい".
    virtual bool showYesNoDialog(const QString& text, YesNoEnter enter) = 0;
    // Modal question titled "確認" with one button per label of `choices`,
    // left to right, Enter on the one of index `enter`; the index of the
    // button pressed, -1 when the question was dismissed.
    virtual int showChoiceDialog(const QString& text, const QStringList& choices, int enter) = 0;

    // The installed service (not owned), or nullptr.
    static NoticeService* instance();
    // Installs `service` (may be nullptr) and returns the one it replaces.
    static NoticeService* setInstance(NoticeService* service);
};

struct CommonSnackBar {
    static void showSnackBar(const QString& text, int seconds = 2);
};

struct CommonDialog {
    static bool showYesNoDialog(const QString& text, YesNoEnter enter = YesNoEnter::yes);
    // -1 (no answer) without an installed service.
    static int showChoiceDialog(const QString& text, const QStringList& choices, int enter);
};

// Keeps every notice and question it is given and answers questions with
// `answer`. It installs itself for its lifetime and then puts back the
// service it replaced; meant for tests and headless runs.
class RecordingNoticeService : public NoticeService {
  public:
    struct Notice {
        QString text;
        int seconds = 0;
        bool operator==(const Notice&) const = default;
    };

    RecordingNoticeService();
    ~RecordingNoticeService() override;
    RecordingNoticeService(const RecordingNoticeService&) = delete;
    RecordingNoticeService& operator=(const RecordingNoticeService&) = delete;

    void showSnackBar(const QString& text, int seconds) override;
    bool showYesNoDialog(const QString& text, YesNoEnter enter) override;
    int showChoiceDialog(const QString& text, const QStringList& choices, int enter) override;

    QList<Notice> notices;
    QStringList questions;
    QList<YesNoEnter> enterAnswers;  // parallel to questions
    bool answer = false;
    // The questions with choices, their answers and the answer they get.
    struct Choice {
        QString text;
        QStringList choices;
        int enter = -1;
        bool operator==(const Choice&) const = default;
    };
    QList<Choice> choiceQuestions;
    int choiceAnswer = -1;

  private:
    NoticeService* previous_ = nullptr;
};
