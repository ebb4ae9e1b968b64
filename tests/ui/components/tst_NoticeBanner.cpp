/*
 * Puts a NoticeBanner into real, shown windows and checks what ends up on screen. One test gives
 * it a short and a long notice and compares the height of each row with what its label and close
 * button need; the other moves the focus by keyboard and looks for the ring in the pixels. Both
 * find the banner's parts by object name, so renaming noticeRow, noticeText or noticeDismiss
 * breaks them.
 */
#include "support/FocusRingPixels.h"
#include "ui/components/FocusRing.h"
#include "ui/components/NoticeBanner.h"

#include <QDockWidget>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// The banner across the top of a window, in a dock area as the window places
// it: each notice row is as tall as its wrapped text (or its close button) and
// its own margins, so the window's content keeps the rest of the height.
class tst_NoticeBanner : public QObject {
    Q_OBJECT
private slots:
    void eachRowIsAsTallAsItsWrappedText() {
        QMainWindow window;
        window.setCentralWidget(new QWidget(&window));
        auto* area = new QDockWidget(&window);
        area->setFeatures(QDockWidget::NoDockWidgetFeatures);
        area->setTitleBarWidget(new QWidget(area));
        auto* banner = new NoticeBanner(area);
        area->setWidget(banner);
        window.addDockWidget(Qt::TopDockWidgetArea, area);
        banner->present(QStringLiteral("Recording stopped."));
        // This text is too long for one line at a width of 720, while the first notice is short,
        // so a single height shared by both rows would fail.
        banner->present(QStringLiteral("The notes database at /home/ada/Documents/BrindleQuorum/notes.sqlite is "
                                       "read-only, so new meetings and changes can't be saved. Make the file and "
                                       "its folder writable, then restart BrindleQuorum."));
        window.resize(720, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const QList<QFrame*> rows = banner->findChildren<QFrame*>(QStringLiteral("noticeRow"));
        QCOMPARE(rows.size(), 2);
        for (QFrame* row : rows) {
            const auto* text = row->findChild<QLabel*>(QStringLiteral("noticeText"));
            const auto* dismiss = row->findChild<QToolButton*>(QStringLiteral("noticeDismiss"));
            // The layout's margins and the frame's own margins both lie outside the label, so both
            // count. With a text 40 high, a button 24 high and summed margins of 6 above and 6
            // below, needed is 40 + 12 = 52.
            const QMargins margins = row->layout()->contentsMargins() + row->contentsMargins();
            // A one-line text is no lower than the close button beside it.
            const int content = std::max(text->heightForWidth(text->width()), dismiss->sizeHint().height());
            const int needed = content + margins.top() + margins.bottom();
            // Only the row's height is read again while this retries; needed stays as computed
            // above. Two pixels either way are accepted.
            QTRY_VERIFY2(qAbs(row->height() - needed) <= 2,
                         qPrintable(QStringLiteral("\"%1\": %2 high, %3 needed")
                                        .arg(text->text().left(20)).arg(row->height()).arg(needed)));
        }
    }

    void theDismissButtonShowsTheFocusRingWhenTabReachesIt() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* before = new QLineEdit(&window);
        layout->addWidget(before);
        auto* banner = new NoticeBanner(&window);
        layout->addWidget(banner);
        banner->present(QStringLiteral("Recording stopped."));
        window.resize(720, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        before->setFocus();
        auto* dismiss = banner->findChild<QToolButton*>(QStringLiteral("noticeDismiss"));
        QVERIFY(dismiss);
        const QStringList faults = FocusRingPixels::unreachedOrUnringed({dismiss}, FocusRing::color());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }
};

QTEST_MAIN(tst_NoticeBanner)
#include "tst_NoticeBanner.moc"
