#pragma once
// The notices and questions of the running program: the model's notice
// service, shown on the main page. Without a main page (before it exists or
// after it is gone) a notice goes nowhere and a question is answered no
// (or with none of its choices).

#include <QPointer>

#include "model/services/notice_service.h"

class QWidget;

class ViewNoticeService : public NoticeService {
  public:
    // Installs itself; puts the previous service back when destroyed.
    ViewNoticeService();
    ~ViewNoticeService() override;
    ViewNoticeService(const ViewNoticeService&) = delete;
    ViewNoticeService& operator=(const ViewNoticeService&) = delete;

    // The page above which questions open.
    void setNavigator(QWidget* page) { navigator_ = page; }

    void showSnackBar(const QString& text, int seconds) override;
    bool showYesNoDialog(const QString& text, YesNoEnter enter) override;
    int showChoiceDialog(const QString& text, const QStringList& choices, int enter) override;

  private:
    QPointer<QWidget> navigator_;
    NoticeService* previous_ = nullptr;
};
