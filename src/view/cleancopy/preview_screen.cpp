/*
 * Shows the pages of a clean copy and offers them for saving and printing. The constructor stacks
 * a progress indicator and a page list, then starts the build, whose callback stores the PDF and
 * hands the page images to showPages(). After that, scrolling, resizing and showing lead through
 * scheduleRefresh() to refreshPages(), which sizes the pages and decides which of them hold a
 * decoded picture. The stored PDF is also the sign of readiness: while it is empty, saving and
 * printing do nothing.
 */
#include "view/cleancopy/preview_screen.h"

#include <QBuffer>
#include <QEvent>
#include <QHBoxLayout>
#include <QImageReader>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QtDebug>

#include "model/services/notice_service.h"
#include "platform/platform.h"
#include "view/common/meloku_view_icons.h"
#include "view/main/meloku_viewmodel_main.h"

namespace {

constexpr int kButtonWidth = 250;
constexpr int kButtonHeight = 50;
constexpr int kButtonGap = 20;
constexpr int kEdge = 16;
constexpr int kIconSize = 30;
constexpr int kLabelSize = 20;
constexpr int kPageGap = 16;
constexpr int kFailedNoticeSeconds = 5;
const QColor kIconColor(0x00, 0x3D, 0x73);

// Asks the reader for the size alone, so the pixels of a long copy are not decoded just to lay it
// out. An unreadable image gives an invalid size, which setPageWidth() turns into a square page.
QSize imageSizeOf(const QByteArray& png) {
    QBuffer buffer;
    buffer.setData(png);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer, "PNG").size();
}

}  // namespace

// ---- one page ---------------------------------------------------------------------------------

PreviewPage::PreviewPage(QByteArray png, QSize imageSize, QWidget* parent)
    : QWidget(parent), png_(std::move(png)), imageSize_(imageSize) {
    // Tells Qt not to clear the background first, so paintEvent() has to cover the whole widget,
    // with white while there is no picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PreviewPage::setPageWidth(int width) {
    width = qMax(1, width);
    // A 1240 x 1754 image at width 800 gets the height 1131, rounded down. The product is formed
    // in 64 bits so that large images do not overflow int.
    const int height = imageSize_.width() > 0
                           ? qMax(1, int(qint64(width) * imageSize_.height() / imageSize_.width()))
                           : width;
    // An unchanged size keeps the picture, which lets refreshPages() call this on every pass
    // without causing a new decode.
    if (size() == QSize(width, height)) return;
    setFixedSize(width, height);
    // The old picture was scaled for the old size; the page stays white until rasterise() is
    // called again.
    drop();
}

void PreviewPage::rasterise() {
    if (isRasterised()) return;
    QBuffer buffer(&png_);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "PNG");
    const qreal ratio = devicePixelRatioF();
    // Scaled to device pixels, so the page stays sharp on a dense screen: 800 x 1000 at ratio 1.5
    // becomes 1200 x 1500. The ratio set on the pixmap below brings it back to the widget's own
    // size when drawn.
    const QSize target = (QSizeF(size()) * ratio).toSize();
    QImage image = reader.read();
    if (image.isNull()) {
        // The page stays white with its border, and since it still counts as not rasterised, each
        // later refresh that finds it near tries again.
        qWarning() << "a preview page could not be decoded:" << reader.errorString();
        return;
    }
    picture_ =
        QPixmap::fromImage(image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    picture_.setDevicePixelRatio(ratio);
    update();
}

void PreviewPage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (picture_.isNull()) {
        p.fillRect(rect(), Qt::white);
    } else {
        p.drawPixmap(0, 0, picture_);
    }
    p.setPen(QColor(0xC3, 0xC6, 0xCF));
    // A one-pixel outline reaches one pixel past the rectangle at the right and bottom, hence the
    // adjustment.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ---- progress indicator -----------------------------------------------------------------------

PreviewSpinner::PreviewSpinner(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("previewSpinner"));
    setFixedSize(sizeHint());
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] {
        // Twelve steps of 30 degrees, 80 ms apart, make a turn in about one second.
        angle_ = (angle_ + 30) % 360;
        update();
    });
    timer->start(80);
}

void PreviewSpinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(0x21, 0x96, 0xF3), 4);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // Qt counts arcs in sixteenths of a degree, counter-clockwise; the negated start makes the arc
    // turn clockwise, with a quarter of the circle left open. The inset keeps the 4 px pen inside
    // the widget.
    p.drawArc(rect().adjusted(4, 4, -4, -4), -angle_ * 16, 270 * 16);
}

// ---- the screen -------------------------------------------------------------------------------

PreviewScreen::PreviewScreen(MyHomePageViewModel& viewModel, QList<int> parts, int layoutKind,
                             QWidget* parent)
    : QWidget(parent), viewModel_(&viewModel), parts_(std::move(parts)), layoutKind_(layoutKind) {
    setObjectName(QStringLiteral("previewScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* area = new QWidget(this);
    area_ = new QStackedLayout(area);
    auto* building = new QWidget(area);
    auto* buildingLayout = new QVBoxLayout(building);
    spinner_ = new PreviewSpinner(building);
    buildingLayout->addWidget(spinner_, 0, Qt::AlignCenter);
    // The first widget added to a stacked layout becomes the current one, so the indicator shows
    // until showPages() switches over.
    area_->addWidget(building);

    scroll_ = new QScrollArea(area);
    scroll_->setObjectName(QStringLiteral("previewPages"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pageList_ = new QWidget(scroll_);
    pageList_->setAutoFillBackground(true);
    QPalette white = pageList_->palette();
    white.setColor(QPalette::Window, Qt::white);
    pageList_->setPalette(white);
    pageLayout_ = new QVBoxLayout(pageList_);
    pageLayout_->setContentsMargins(kEdge, kEdge, kEdge, kEdge);
    pageLayout_->setSpacing(kPageGap);
    scroll_->setWidget(pageList_);
    scroll_->viewport()->installEventFilter(this);
    pageList_->installEventFilter(this);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &PreviewScreen::scheduleRefresh);
    area_->addWidget(scroll_);
    column->addWidget(area, 1);

    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("previewButtons"));
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(kEdge, kEdge, kEdge, kEdge);
    rowLayout->setSpacing(kButtonGap);
    rowLayout->addStretch(1);
    auto makeButton = [&](const QString& text, MelokuIcon icon, const char* name) {
        auto* b = new QPushButton(melokuIcon(icon, kIconColor), text, row);
        b->setObjectName(QString::fromLatin1(name));
        b->setFixedSize(kButtonWidth, kButtonHeight);
        b->setIconSize(QSize(kIconSize, kIconSize));
        QFont f = b->font();
        f.setPixelSize(kLabelSize);
        b->setFont(f);
        // Stays disabled until showPages() has pages to offer.
        b->setEnabled(false);
        rowLayout->addWidget(b);
        return b;
    };
    pdf_ = makeButton(QStringLiteral("PDFファイルの保存"), MelokuIcon::pdfDocument, "previewPdf");
    png_ = makeButton(QStringLiteral("PNG画像の保存"), MelokuIcon::image, "previewPng");
    print_ = makeButton(QStringLiteral("印刷"), MelokuIcon::printer, "previewPrint");
    rowLayout->addStretch(1);
    column->addWidget(row);

    connect(pdf_, &QPushButton::clicked, this, [this] {
        if (viewModel_ && isReady()) viewModel_->pdfSave(parts_, layoutKind_);
    });
    connect(png_, &QPushButton::clicked, this, [this] {
        if (viewModel_ && isReady()) viewModel_->pngSave(parts_, layoutKind_);
    });
    connect(print_, &QPushButton::clicked, this, &PreviewScreen::printDocument);

    // Comes last, because the callback works on the stack, the page list and the buttons made
    // above.
    generateDoc();
}

void PreviewScreen::generateDoc() {
    if (!viewModel_) return;
    // The view model yields once before it composes, so this screen is drawn
    // with its progress indicator first. Nothing comes back once the screen
    // is gone.
    viewModel_->printing(parts_, layoutKind_, this,
                         [this](std::optional<MyHomePageViewModel::CleanCopy> copy) {
                             // A failed build would leave the screen turning
                             // for ever: it says so and the preview ends.
                             if (!copy) {
                                 CommonSnackBar::showSnackBar(
                                     QStringLiteral("清書できませんでした"), kFailedNoticeSeconds);
                                 emit failed();
                                 return;
                             }
                             // Stored before the pages are shown, so that document() is already
                             // filled when showPages() enables the buttons and emits ready().
                             document_ = std::move(copy->pdf);
                             showPages(std::move(copy->pages));
                         });
}

void PreviewScreen::showPages(QList<QByteArray> pages) {
    pages_ = std::move(pages);
    for (const QByteArray& png : pages_) {
        auto* view = new PreviewPage(png, imageSizeOf(png), pageList_);
        pageLayout_->addWidget(view, 0, Qt::AlignHCenter);
        pageViews_.append(view);
    }
    // Takes up the spare height, so a copy shorter than the viewport stays at the top.
    pageLayout_->addStretch(1);
    area_->setCurrentWidget(scroll_);
    spinner_->hide();
    for (QPushButton* b : {pdf_, png_, print_}) b->setEnabled(true);
    scheduleRefresh();
    emit ready();
}

// Gathers a burst of scroll and resize events into one refresh on a later turn of the event loop.
// With this screen as its context, the call is dropped if the screen goes first.
void PreviewScreen::scheduleRefresh() {
    if (refreshPending_) return;
    refreshPending_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the refresh, so that a resize caused by the refresh itself can ask for
        // another pass.
        refreshPending_ = false;
        refreshPages();
    });
}

void PreviewScreen::refreshPages() {
    if (pageViews_.isEmpty()) return;
    const QWidget* viewport = scroll_->viewport();
    // A viewport 700 px wide gives pages of 668 px; from 832 px on they stay at 800.
    const int width = qMax(1, qMin(kMaxPageWidth, viewport->width() - 2 * kEdge));
    for (PreviewPage* page : pageViews_) page->setPageWidth(width);
    // Place the pages now; a later resize of the list comes back here.
    pageLayout_->activate();
    // What the viewport shows, in page-list coordinates; a page within one
    // screen of it is made ready, one beyond three screens is let go.
    const int top = scroll_->verticalScrollBar()->value();
    const int height = qMax(1, viewport->height());
    const QRect shown(0, top, pageList_->width(), height);
    // With a viewport 600 px high scrolled to 3000, pages touching 2400 to 4200 are decoded and
    // those wholly outside 1200 to 5400 are dropped. Pages between the two limits are left as they
    // are, so scrolling to and fro does not decode the same page again and again.
    const QRect near = shown.adjusted(0, -height, 0, height);
    const QRect keep = shown.adjusted(0, -3 * height, 0, 3 * height);
    for (PreviewPage* page : pageViews_) {
        const QRect at = page->geometry();
        if (at.intersects(near))
            page->rasterise();
        else if (!at.intersects(keep))
            page->drop();
    }
}

bool PreviewScreen::eventFilter(QObject* watched, QEvent* event) {
    // A viewport resize changes the page width, and a resize of the list can move the pages; both
    // need a new pass. The event is only observed and goes on to its widget.
    if ((watched == scroll_->viewport() || watched == pageList_) &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        scheduleRefresh();
    return QWidget::eventFilter(watched, event);
}

void PreviewScreen::printDocument() {
    if (!isReady()) return;
    auto* service = platform::Registry::instance().printService();
    if (!service) return;
    // The print dialog decides; a cancelled job changes nothing here. The job
    // carries the name the PDF save proposes: the print dialog offers it as
    // the file name of a print to a file and writes it as that file's title.
    const QString name = viewModel_ ? viewModel_->documentName() : QStringLiteral("無題");
    // The print job gets the page images, not the stored PDF.
    service->printPages(pages_, name, window());
}
