#pragma once

#include "SettingsTestbed.h"
#include "support/PostedWork.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QTest>

#include <functional>
#include <memory>

// A settings screen over a fresh testbed, shown offscreen on one pane, with
// the helpers the pane tests share.
class ShownSettings {
public:
    std::unique_ptr<SettingsTestbed> bed;

    // `prepare` runs before the screen is built.
    SettingsView& show(SettingsPane pane, const std::function<void(SettingsTestbed&)>& prepare = {},
                       const QString& provider = QStringLiteral("OpenAI")) {
        bed.reset();
        bed = std::make_unique<SettingsTestbed>(provider);
        if (prepare)
            prepare(*bed);
        auto& shown = bed->makeView();
        shown.setSelectedPane(pane);
        shown.show();
        [&] { QVERIFY(QTest::qWaitForWindowExposed(&shown)); }();
        runPostedWork();
        return shown;
    }

    SettingsView& view() { return *bed->view; }

    template <class T>
    T* child(const char* name) {
        auto* found = view().findChild<T*>(QString::fromLatin1(name));
        [&] { QVERIFY2(found, name); }();
        return found;
    }

    static void click(QAbstractButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        runPostedWork();
    }

    // What picking an entry from the menu does: the entry becomes current and is reported as chosen.
    static void choose(QComboBox* picker, const QString& text) {
        const int index = picker->findText(text);
        [&] { QVERIFY2(index >= 0, qPrintable(text)); }();
        picker->setCurrentIndex(index);
        emit picker->activated(index);
        runPostedWork();
    }
};
