/*
 * Routes notices and questions through one global pointer to the installed service, with fixed
 * answers when there is none. A recorder puts itself into that pointer on construction and
 * restores the former service on destruction, so nested recorders must end in reverse order.
 */
#include "model/services/notice_service.h"

namespace {
NoticeService* g_noticeService = nullptr;
}

NoticeService::~NoticeService() = default;

NoticeService* NoticeService::instance() {
    return g_noticeService;
}

NoticeService* NoticeService::setInstance(NoticeService* service) {
    NoticeService* previous = g_noticeService;
    g_noticeService = service;
    return previous;
}

void CommonSnackBar::showSnackBar(const QString& text, int seconds) {
    if (NoticeService* service = NoticeService::instance()) service->showSnackBar(text, seconds);
}

// The null test comes first, so without a service the && gives false, the same as "いいえ".
bool CommonDialog::showYesNoDialog(const QString& text, YesNoEnter enter) {
    NoticeService* service = NoticeService::instance();
    return service != nullptr && service->showYesNoDialog(text, enter);
}

int CommonDialog::showChoiceDialog(const QString& text, const QStringList& choices, int enter) {
    NoticeService* service = NoticeService::instance();
    return service ? service->showChoiceDialog(text, choices, enter) : -1;
}

// setInstance returns the service it replaces, so installing this one and remembering the former
// is one step.
RecordingNoticeService::RecordingNoticeService() : previous_(NoticeService::setInstance(this)) {}

RecordingNoticeService::~RecordingNoticeService() {
    // Only put the previous service back when nobody replaced this one in
    // the meantime.
    if (NoticeService::instance() == this) NoticeService::setInstance(previous_);
}

void RecordingNoticeService::showSnackBar(const QString& text, int seconds) {
    notices.append({text, seconds});
}

// Both lists grow together, which keeps enterAnswers[i] the partner of questions[i].
bool RecordingNoticeService::showYesNoDialog(const QString& text, YesNoEnter enter) {
    questions.append(text);
    enterAnswers.append(enter);
    return answer;
}

int RecordingNoticeService::showChoiceDialog(const QString& text, const QStringList& choices,
                                             int enter) {
    choiceQuestions.append({text, choices, enter});
    return choiceAnswer;
}
