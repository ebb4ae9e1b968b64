// Writes the desktop file from its template, filling in the desktop actions
// from the dock menu's table, so the tray menu and the desktop offer the same
// commands under the same names.
//
//   bq-desktop-entry <template> <output> <command>

#include "app/DockMenu.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: bq-desktop-entry <template> <output> <command>\n");
        return 2;
    }
    QFile input(QString::fromLocal8Bit(argv[1]));
    if (!input.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "bq-desktop-entry: cannot read %s\n", argv[1]);
        return 1;
    }
    QString text = QString::fromUtf8(input.readAll());

    QStringList ids;
    QString groups;
    for (const DockMenu::Item& item : DockMenu::commands()) {
        const QString id = DockMenu::actionName(*item.action);
        ids.append(id);
        groups += QStringLiteral("\n[Desktop Action %1]\nName=%2\nExec=@BQ_COMMAND@ --action %1\n")
                      .arg(id, item.title);
    }
    text.replace(QStringLiteral("@BQ_DESKTOP_ACTION_IDS@"), ids.join(QLatin1Char(';')) + QLatin1Char(';'));
    text.replace(QStringLiteral("@BQ_DESKTOP_ACTIONS@"), groups.mid(1));
    text.replace(QStringLiteral("@BQ_COMMAND@"), QString::fromLocal8Bit(argv[3]));

    QSaveFile output(QString::fromLocal8Bit(argv[2]));
    if (!output.open(QIODevice::WriteOnly) || output.write(text.toUtf8()) < 0 || !output.commit()) {
        std::fprintf(stderr, "bq-desktop-entry: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
