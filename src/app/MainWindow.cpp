#include "MainWindow.h"

#include "ApplicationQuit.h"
#include "QuitNotice.h"

#include "platform/WindowActivation.h"

#include <QCloseEvent>
#include <QDockWidget>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QWindow>

namespace {
// The least frame allowed for: a title bar and thin borders. A frame read
// before the window manager has framed the window reads as none.
constexpr QMargins assumedFrame{4, 32, 4, 8};

// The first control of `content` that Tab stops at, in its Tab order.
QWidget* firstTabStop(QWidget& content) {
    for (QWidget* widget = content.nextInFocusChain(); widget != &content; widget = widget->nextInFocusChain())
        if (content.isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus) && widget->isVisible() &&
            widget->isEnabled())
            return widget;
    return nullptr;
}
} // namespace

const QString MainWindow::mainWindowIdentifier = QStringLiteral("BrindleQuorumMainWindow");

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent), m_quitNotice(new QuitNotice(this)), m_frame(assumedFrame) {
    setObjectName(mainWindowIdentifier);
    setWindowTitle(QStringLiteral("BrindleQuorum"));
    connect(&ApplicationQuit::progress(), &ApplicationQuit::Progress::waiting, this, [this](const QString& text) {
        m_quitNotice->setText(text);
        placeQuitNotice();
    });
}

void MainWindow::setContent(QWidget* content, Content kind) {
    if (QWidget* previous = takeCentralWidget()) {
        previous->hide();
        previous->deleteLater();
    }
    setCentralWidget(content);
    // The quit's notice follows the content as notices above it come and go.
    content->installEventFilter(this);
    placeQuitNotice();
    // Each content starts with the keyboard on its first control, as a window
    // does when it opens, so the first Tab moves on from a ring on screen: on
    // the next turn, once the content is shown.
    QMetaObject::invokeMethod(
        content,
        [content] {
            if (QWidget* first = firstTabStop(*content))
                first->setFocus(Qt::TabFocusReason);
        },
        Qt::QueuedConnection);
    // The window is resized each time a content is put in, as a user's size
    // belongs to the content it was chosen for.
    sizeFor(kind);
}

void MainWindow::addNoticeArea(QDockWidget* area) {
    m_noticeArea = area;
    addDockWidget(Qt::TopDockWidgetArea, area);
    area->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // Shown, hidden or grown by a longer notice: the content makes room for it.
    if (watched == m_noticeArea && (event->type() == QEvent::Show || event->type() == QEvent::Hide ||
                                    event->type() == QEvent::LayoutRequest))
        fitToScreen(false);
    if (watched == centralWidget() && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        placeQuitNotice();
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::placeQuitNotice() {
    if (m_quitNotice->isHidden())
        return;
    m_quitNotice->placeOver(centralWidget() ? centralWidget()->geometry() : rect());
    // Above a content put in after it.
    m_quitNotice->raise();
}

int MainWindow::noticeAreaHeight() const {
    if (!m_noticeArea || m_noticeArea->isHidden())
        return 0;
    return m_noticeArea->minimumSizeHint().height() + style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent);
}

void MainWindow::sizeFor(Content kind) {
    m_content = kind;
    fitToScreen(true);
}

QSize MainWindow::contentRoom() const {
    const QScreen* shownOn = screen();
    if (!shownOn)
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QMargins& frame = m_frame;
    const QSize available = shownOn->availableGeometry().size();
    return QSize(available.width() - frame.left() - frame.right(),
                 available.height() - frame.top() - frame.bottom() - menuBarHeight())
        .expandedTo(QSize(1, 1));
}

void MainWindow::fitToScreen(bool toDefault) {
    // The largest frame seen: a maximised window's frame is thinner than the
    // frame the same window has once it is restored.
    if (const QWindow* window = windowHandle(); window && window->isExposed()) {
        const QMargins now = window->frameMargins();
        m_frame = QMargins(std::max(m_frame.left(), now.left()), std::max(m_frame.top(), now.top()),
                           std::max(m_frame.right(), now.right()), std::max(m_frame.bottom(), now.bottom()));
    }
    const bool onboarding = m_content == Content::onboarding;
    const QSize room = contentRoom();
    const QSize notices(0, noticeAreaHeight());
    const QSize menus(0, menuBarHeight());
    // A size the compositor chose stays; a least size larger than it would make the window resize itself.
    const bool sized = sizedByCompositor();
    const QSize roomInWindow = sized ? size() - menus - notices : room - notices;
    const QSize minimum =
        (onboarding ? onboardingMinimumSize : mainMinimumSize).boundedTo(roomInWindow.expandedTo(QSize(1, 1)));
    if (QWidget* content = centralWidget())
        content->setMinimumSize(minimum);
    setMinimumSize(minimum + menus + notices);
    if (sized)
        return;
    if (toDefault)
        resizeTo((onboarding ? onboardingSize : mainSize).boundedTo(room) + menus);
    else if (!isMaximized() && !isFullScreen() && size() != size().boundedTo(room + menus))
        resizeTo(size().boundedTo(room + menus));
}

bool MainWindow::placedByCompositor() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool MainWindow::sizedByCompositor() const {
    return placedByCompositor() && isVisible() && (isMaximized() || isFullScreen() || size() != m_askedSize);
}

void MainWindow::resizeTo(QSize size) {
    if (size == this->size())
        return;
    m_askedSize = size;
    // Grown where it stands, a window the compositor placed may reach past the
    // screen's edge, and it cannot move itself: shown again, it is placed anew.
    if (placedByCompositor() && isVisible() && size != size.boundedTo(this->size())) {
        hide();
        resize(size);
        show();
        return;
    }
    resize(size);
}

int MainWindow::menuBarHeight() const {
    const QMenuBar* bar = qobject_cast<QMenuBar*>(menuWidget());
    if (!bar || bar->isNativeMenuBar())
        return 0;
    return bar->sizeHint().height();
}

void MainWindow::bringToFront() {
    const bool wasShown = isVisible();
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    // A request that brought no token (the tray's menu) asks the compositor
    // for one, so the window is at least marked as wanting attention; a window
    // shown anew is placed and focused by the compositor anyway.
    if (wasShown && placedByCompositor() && !WindowActivation::hasToken())
        WindowActivation::withToken(WindowActivation::compositorToken(), [this] { activateWindow(); });
    else
        activateWindow();
}

QMenu* MainWindow::createPopupMenu() {
    return nullptr;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (m_closeGuard && !m_closeGuard()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!std::exchange(m_followsScreen, true))
        connect(windowHandle(), &QWindow::screenChanged, this, [this] { fitToScreen(false); });
    fitToScreen(false);
}

// The frame becomes known once the window manager has framed the window, which moves it.
void MainWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    fitToScreen(false);
}

// Maximising and restoring change the frame.
void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        fitToScreen(false);
}

void MainWindow::paintEvent(QPaintEvent* event) {
    QMainWindow::paintEvent(event);
    if (!std::exchange(m_painted, true))
        emit firstPainted();
}
