#include "MainWindow.h"

#include <QCloseEvent>
#include <QMenuBar>

const QString MainWindow::mainWindowIdentifier = QStringLiteral("BrindleQuorumMainWindow");

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(mainWindowIdentifier);
    setWindowTitle(QStringLiteral("BrindleQuorum"));
}

void MainWindow::setContent(QWidget* content, Content kind) {
    if (QWidget* previous = takeCentralWidget()) {
        previous->hide();
        previous->deleteLater();
    }
    content->setMinimumSize(kind == Content::onboarding ? onboardingMinimumSize : mainMinimumSize);
    setCentralWidget(content);
    // The window is resized each time a content is put in, as a user's size
    // belongs to the content it was chosen for.
    sizeFor(kind);
}

void MainWindow::sizeFor(Content kind) {
    m_content = kind;
    const bool onboarding = kind == Content::onboarding;
    const QSize menus(0, menuBarHeight());
    setMinimumSize((onboarding ? onboardingMinimumSize : mainMinimumSize) + menus);
    resize((onboarding ? onboardingSize : mainSize) + menus);
}

int MainWindow::menuBarHeight() const {
    const QMenuBar* bar = qobject_cast<QMenuBar*>(menuWidget());
    if (!bar || bar->isNativeMenuBar())
        return 0;
    return bar->sizeHint().height();
}

void MainWindow::bringToFront() {
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (m_closeGuard && !m_closeGuard()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void MainWindow::paintEvent(QPaintEvent* event) {
    QMainWindow::paintEvent(event);
    if (!std::exchange(m_painted, true))
        emit firstPainted();
}
