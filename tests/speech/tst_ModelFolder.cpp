/*
 * Tests the folder that holds a model's files: creating it, moving a finished part to its final
 * name, measuring what is already there, removing leftovers and writing the marker. Each test
 * works in a folder of its own under one temporary home, prepares files there directly, calls the
 * folder object and then looks at the disk. The folder object only stands for a path at first, so
 * the tests call create() before they write into it.
 */
#include "speech/ModelCatalogue.h"
#include "speech/ModelFolder.h"
#include "support/TemporaryHome.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>

// A model's folder on a real disk: parts placed whole, leftovers measured, the marker last.
class tst_ModelFolder : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TemporaryHome> m_home;

    static bool write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    // The placeholder text keeps a file that cannot be opened apart from one that is empty, so a
    // comparison fails visibly.
    static QByteArray contentsOf(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }
    // Builds a path such as "models/leftoverOfAnotherSizeIsRemoved/one byte over", different for
    // each test and row. Nothing is created on disk here.
    ModelFolder freshFolder() const {
        ModelFolder folder(m_home->filePath(QStringLiteral("models/") + QTest::currentTestFunction() + "/" +
                                            QTest::currentDataTag()));
        return folder;
    }

private slots:
    void initTestCase() { m_home = std::make_unique<TemporaryHome>(); }

    void createsNestedFolders() {
        const ModelFolder folder = freshFolder();
        QVERIFY(folder.create());
        QVERIFY(QDir(folder.path()).exists());
        QCOMPARE(folder.partOf("big.onnx"), QDir(folder.path()).filePath("big.onnx.part"));
    }

    void placingReplacesALeftoverWithThePart() {
        const ModelFolder folder = freshFolder();
        QVERIFY(folder.create());
        // The old content is longer than the new, 24 bytes against 13, so bytes left behind by a
        // plain overwrite would show in the comparison.
        QVERIFY(write(folder.fileOf("big.onnx"), "old bytes of another run"));
        QVERIFY(write(folder.partOf("big.onnx"), "checked bytes"));
        QVERIFY(folder.place("big.onnx"));
        QCOMPARE(contentsOf(folder.fileOf("big.onnx")), QByteArray("checked bytes"));
        QVERIFY(!QFile::exists(folder.partOf("big.onnx")));
    }

    void placingWithoutAPartFails() {
        const ModelFolder folder = freshFolder();
        QVERIFY(folder.create());
        QVERIFY(!folder.place("big.onnx"));
        // A failed placing must not leave an empty file under the final name, where it could be
        // taken for a model file.
        QVERIFY(!QFile::exists(folder.fileOf("big.onnx")));
    }

    void bytesHeldCountsOnlyWhatBelongsToTheFile_data() {
        QTest::addColumn<int>("placed"); // bytes of the file in place, -1 for none
        QTest::addColumn<int>("part");   // bytes of its part, -1 for none
        QTest::addColumn<qint64>("held");
        QTest::newRow("nothing") << -1 << -1 << qint64(0);
        QTest::newRow("in place") << 1000 << -1 << qint64(1000);
        // The placed file alone counts: 1000, not 1300 with the part added.
        QTest::newRow("in place beside a part") << 1000 << 300 << qint64(1000);
        QTest::newRow("part") << -1 << 300 << qint64(300);
        // The count is capped at the expected size, so 1500 bytes of part count as 1000 and
        // progress cannot pass the whole.
        QTest::newRow("part longer than the file") << -1 << 1500 << qint64(1000);
    }
    void bytesHeldCountsOnlyWhatBelongsToTheFile() {
        QFETCH(int, placed);
        QFETCH(int, part);
        QFETCH(qint64, held);
        const ModelFolder folder = freshFolder();
        QVERIFY(folder.create());
        // Zero would still create an empty file; only -1 leaves it out.
        if (placed >= 0) {
            QVERIFY(write(folder.fileOf("big.onnx"), QByteArray(placed, 'x')));
        }
        if (part >= 0) {
            QVERIFY(write(folder.partOf("big.onnx"), QByteArray(part, 'y')));
        }
        QCOMPARE(folder.bytesHeld("big.onnx", 1000), held);
    }

    void leftoverOfAnotherSizeIsRemoved_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("kept");
        // One byte either side of 1000 shows that the size has to match exactly; a longer file is
        // no more welcome than a shorter one.
        QTest::newRow("one byte short") << 999 << false;
        QTest::newRow("one byte over") << 1001 << false;
        QTest::newRow("expected size") << 1000 << true;
    }
    void leftoverOfAnotherSizeIsRemoved() {
        QFETCH(int, size);
        QFETCH(bool, kept);
        const ModelFolder folder = freshFolder();
        QVERIFY(folder.create());
        QVERIFY(write(folder.fileOf("big.onnx"), QByteArray(size, 'x')));
        folder.removeUnlessOfSize("big.onnx", 1000);
        QCOMPARE(QFile::exists(folder.fileOf("big.onnx")), kept);
    }

    void markerListsTheRepositoryAndItsFiles() {
        const ModelFolder folder = freshFolder();
        QVERIFY(folder.create());
        const CatalogueModel model{"owner/model", {{"big.onnx", {}, {}}, {"small.txt", {}, {}}}};
        // An empty optional means success; otherwise it holds the error text. The marker has the
        // repository on its first line, then the files in catalogue order, with a line break after
        // the last one too.
        QCOMPARE(folder.writeMarker("download-complete", model), std::nullopt);
        QCOMPARE(contentsOf(folder.fileOf("download-complete")), QByteArray("owner/model\nbig.onnx\nsmall.txt\n"));
    }

    void markerThatCannotBeWrittenNamesTheCause() {
        // A file where the folder should be: nothing can be created inside it.
        const ModelFolder parent = freshFolder();
        QVERIFY(parent.create());
        QVERIFY(write(parent.fileOf("blocked"), "a file"));
        const ModelFolder folder(parent.fileOf("blocked"));
        const auto error = folder.writeMarker("download-complete", CatalogueModel{"owner/model", {}});
        QVERIFY(error);
        QVERIFY(!error->isEmpty());
        // The failed attempt must not have replaced or emptied the file that stood in the way.
        QCOMPARE(contentsOf(parent.fileOf("blocked")), QByteArray("a file"));
    }
};

QTEST_GUILESS_MAIN(tst_ModelFolder)
#include "tst_ModelFolder.moc"
