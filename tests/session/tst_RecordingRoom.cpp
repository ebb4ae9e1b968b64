#include "session/RecordingRoom.h"

#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

// The room a recording asks for before it starts: a whole chunk of both sound
// files, measured on a real disk.
class tst_RecordingRoom : public QObject {
    Q_OBJECT
private slots:
    // A disk with 1 MB free can't hold the first 10 s chunk (3.8 MB): its
    // recording would stop within seconds.
    void aChunkOfBothFilesIsAsked() { QVERIFY(RecordingRoom::neededBytes(10) > 3'800'000); }

    // The room asked for follows the chunk length, on the disk of the nearest
    // folder that exists.
    void theDiskIsFullForAChunkLongerThanItsRoom() {
        QTemporaryDir folder;
        const qint64 room = QStorageInfo(folder.path()).bytesAvailable();
        if (room < 2 * RecordingRoom::neededBytes(5))
            QSKIP("the temporary folder's disk is nearly full");
        QVERIFY(!RecordingRoom::lacking(folder.path(), 5));
        const qint64 perSecond = RecordingRoom::neededBytes(2) - RecordingRoom::neededBytes(1);
        const int longerThanTheDisk = int(2 * room / perSecond + 1);
        QVERIFY(RecordingRoom::lacking(folder.filePath(QStringLiteral("not/made/yet")), longerThanTheDisk));
    }
};

QTEST_APPLESS_MAIN(tst_RecordingRoom)
#include "tst_RecordingRoom.moc"
