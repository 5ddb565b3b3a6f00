/*
 * Passes snack bars to the current messenger, and questions to dialogs opened over the page held
 * in navigator_.
 */
#include "view/main/meloku_view_notice_service.h"

#include "view/dialogs/common_dialog.h"
#include "view/main/common_snack_bar.h"

ViewNoticeService::ViewNoticeService() : previous_(NoticeService::setInstance(this)) {}

ViewNoticeService::~ViewNoticeService() {
    // A service installed after this one stays in place; previous_ returns only if this one is
    // still current.
    if (NoticeService::instance() == this) NoticeService::setInstance(previous_);
}

void ViewNoticeService::showSnackBar(const QString& text, int seconds) {
    if (auto* messenger = NoticeMessenger::current()) messenger->show(text, seconds);
}

bool ViewNoticeService::showYesNoDialog(const QString& text, YesNoEnter enter) {
    // navigator_ turns null by itself once the page is destroyed.
    if (!navigator_) return false;
    return YesNoDialog::ask(text, navigator_, enter);
}

int ViewNoticeService::showChoiceDialog(const QString& text, const QStringList& choices,
                                        int enter) {
    if (!navigator_) return -1;
    return QuestionDialog::ask(text, choices, enter, navigator_);
}
