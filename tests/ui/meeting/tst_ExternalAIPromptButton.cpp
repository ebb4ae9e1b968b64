/*
 * Checks how a meeting transcript is turned into a prompt, put on the pasteboard and handed to a
 * chat site. The table tests call promptText directly, and the later ones drive the real widget
 * through its popover or through sendPrompt. Two pieces of state outlive a test: the general
 * pasteboard and the https handler that sends opened addresses to a recorder. The recorder must be
 * registered before any prompt is sent, and it is emptied before each test and data row so that
 * counts start from zero.
 */
#include "platform/Pasteboard.h"
#include "ui/meeting/ExternalAIPromptButton.h"
#include "ui/meeting/ExternalAIPromptPopover.h"
#include "ui/meeting/ExternalAIPromptRow.h"

#include <QDesktopServices>
#include <QPushButton>
#include <QTest>

namespace {
// Ends inside an open ```text fence. The expected prompts add the transcript and a closing fence,
// so this constant is never a complete prompt by itself.
const QString question = QStringLiteral(
    "I will ask questions about the following meeting transcript. Answer using only the transcript below. If "
    "something is not stated clearly in the transcript, say that it is not mentioned.\n\nTranscript:\n```text\n");
}

// Stands in for the browser: records the addresses the application opens.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices invokes this by the name given at registration and with one QUrl, so it
    // must stay a slot with this signature.
    void open(const QUrl& url) { opened.append(url); }
};

class tst_ExternalAIPromptButton : public QObject {
    Q_OBJECT
private:
    UrlRecorder browser;

private slots:
    void initTestCase() {
        // The handler covers https only. An address with another scheme would go past the recorder
        // to the desktop, which is why destinationsInOrder also checks the scheme.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
    }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    void init() { browser.opened.clear(); }

    void questionIsTheFixedText() {
        // Pins the length in UTF-8 bytes, so an accidental change of wording or line feeds that
        // alters the length fails here. The other tests reuse the constant and would not notice.
        QCOMPARE(question.toUtf8().size(), 206);
    }

    void prompt_data() {
        QTest::addColumn<QString>("transcript");
        // A QVariant rather than a QString, because an invalid one stands for no title at all,
        // which differs from a title made of blanks.
        QTest::addColumn<QVariant>("title");
        QTest::addColumn<QString>("prompt");
        QTest::newRow("no title") << "Hello" << QVariant() << question + "Hello\n```";
        QTest::newRow("blank title") << "Hello" << QVariant(" \n ") << question + "Hello\n```";
        QTest::newRow("placeholder title") << "Hello" << QVariant("Untitled Meeting") << question + "Hello\n```";
        QTest::newRow("placeholder with blanks around")
            << "Hello" << QVariant("  Untitled Meeting\n") << question + "Hello\n```";
        // The placeholder is matched with its case, after trimming: "  Untitled Meeting\n" is
        // dropped, while "untitled meeting" is kept as a real title.
        QTest::newRow("placeholder in lower case is a title")
            << "Hello" << QVariant("untitled meeting")
            << "Meeting title: untitled meeting\n\n" + question + "Hello\n```";
        QTest::newRow("title trimmed") << "Hello" << QVariant("  Weekly sync \n")
                                       << "Meeting title: Weekly sync\n\n" + question + "Hello\n```";
        QTest::newRow("transcript ends trimmed, inside kept")
            << "\n\n  line one\n\nline two  \n\n" << QVariant()
            << question + "line one\n\nline two\n```";
        // Backticks in the transcript are passed on unescaped; the closing fence is still the last
        // thing in the prompt.
        QTest::newRow("backticks inside kept") << "a ``` b" << QVariant() << question + "a ``` b\n```";
    }
    void prompt() {
        QFETCH(QString, transcript);
        QFETCH(QVariant, title);
        QFETCH(QString, prompt);
        const std::optional<QString> meetingTitle = title.isValid() ? std::optional(title.toString()) : std::nullopt;
        const QString text = ExternalAIPromptButton::promptText(transcript, meetingTitle);
        QCOMPARE(text, prompt);
        QVERIFY(text.endsWith(QStringLiteral("```")));
    }

    void blankTranscriptDisablesTheButton_data() {
        QTest::addColumn<QString>("transcript");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blanks and line feeds") << "  \n\n \t" << false;
        QTest::newRow("text in blank lines") << "\n\nword\n\n" << true;
    }
    void blankTranscriptDisablesTheButton() {
        QFETCH(QString, transcript);
        QFETCH(bool, enabled);
        ExternalAIPromptButton button(new QPushButton("Ask AI"), Pasteboard::general());
        button.setTranscript(transcript);
        QCOMPARE(button.button().isEnabled(), enabled);
    }

    void destinationsInOrder() {
        QStringList names;
        for (const auto destination : ExternalAIPromptButton::allDestinations())
            names.append(ExternalAIPromptButton::rawValue(destination));
        QCOMPARE(names, (QStringList{"ChatGPT", "Claude", "Gemini"}));
        for (const auto destination : ExternalAIPromptButton::allDestinations())
            QCOMPARE(ExternalAIPromptButton::chatURL(destination).scheme(), QStringLiteral("https"));
    }

    void choosingADestination_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("name");
        QTest::newRow("ChatGPT") << 0 << "ChatGPT";
        QTest::newRow("Claude") << 1 << "Claude";
        QTest::newRow("Gemini") << 2 << "Gemini";
    }
    void choosingADestination() {
        QFETCH(int, row);
        QFETCH(QString, name);
        auto& pasteboard = Pasteboard::general();
        // A known old value shows that choosing a row replaces the pasteboard's content.
        pasteboard.setString(QStringLiteral("what was there before"));
        QWidget window;
        auto* button = new ExternalAIPromptButton(new QPushButton("Ask AI"), pasteboard, &window);
        button->setTranscript(QStringLiteral(" We agreed on Friday. "));
        button->setMeetingTitle(QStringLiteral("Planning"));
        QStringList completed;
        button->setOnComplete([&](const QString& destination) { completed.append(destination); });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QTest::mouseClick(&button->button(), Qt::LeftButton);
        QVERIFY(button->popover());
        QVERIFY(QTest::qWaitForWindowExposed(button->popover()));
        // The row number indexes both these children and allDestinations(), so the popover has to
        // create its rows in the order of that list.
        const auto rows = button->popover()->findChildren<ExternalAIPromptRow*>();
        QCOMPARE(rows.size(), 3);
        QTest::mouseClick(rows[row], Qt::LeftButton);

        // Checked straight after the click, without waiting: the copy, the opened address and the
        // callback all have to happen within it.
        QCOMPARE(pasteboard.string(), "Meeting title: Planning\n\n" + question + "We agreed on Friday.\n```");
        QCOMPARE(browser.opened, QList<QUrl>{ExternalAIPromptButton::chatURL(ExternalAIPromptButton::allDestinations()[row])});
        QCOMPARE(completed, QStringList{name});
        // The popover may take some turns of the event loop to go away, so this check polls.
        QTRY_VERIFY(!button->popover());
    }

    void thePromptUsesTheValuesOfTheMoment() {
        ExternalAIPromptButton button(new QPushButton("Ask AI"), Pasteboard::general());
        button.setTranscript(QStringLiteral("first"));
        button.setTranscript(QStringLiteral("second"));
        button.setMeetingTitle(QStringLiteral("Edited, not saved"));
        // Called without a click or popover. The text is put together now from the latest values,
        // so "second" is sent and "first" leaves no trace.
        button.sendPrompt(ExternalAIPromptButton::Destination::claude);
        QCOMPARE(Pasteboard::general().string(), "Meeting title: Edited, not saved\n\n" + question + "second\n```");
        QCOMPARE(browser.opened.size(), 1);
    }
};

QTEST_MAIN(tst_ExternalAIPromptButton)
#include "tst_ExternalAIPromptButton.moc"
