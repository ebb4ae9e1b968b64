#include <QTest>
class tst_ModelDownloader : public QObject {
    Q_OBJECT
};
QTEST_GUILESS_MAIN(tst_ModelDownloader)
#include "tst_ModelDownloader.moc"
