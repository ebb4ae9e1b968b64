/*
 * Checks the JSON text in which chat conversations and meeting notes are stored, by running values
 * through the encoders and decoders and comparing what comes out. Slots whose names end in _data
 * fill a table, and Qt Test runs the slot of the same name once for each row, with QFETCH picking
 * the columns up by name. The slots share no state, so each can be run alone.
 */
#include "store/ChatMessage.h"
#include "store/MeetingNotesSchema.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

class tst_StoredRecords : public QObject {
    Q_OBJECT
private slots:
    void emptyConversationHoldsNoMessages() {
        const auto messages = ChatMessage::decodeConversation(QStringLiteral("[]"));
        QVERIFY(messages.ok());
        QVERIFY(messages.value().isEmpty());
        QCOMPARE(ChatMessage::encodeConversation({}), QStringLiteral("[]"));
    }

    void conversationRoundTripGivesNewIds() {
        const ChatMessage question(QStringLiteral("What was decided?"), true);
        const ChatMessage answer(QStringLiteral("Ship on Friday."), false);
        const auto text = ChatMessage::encodeConversation({question, answer});

        const auto object = QJsonDocument::fromJson(text.toUtf8()).array().first().toObject();
        // keys() returns the names sorted, so this pins which keys are written but not their
        // order; conversationTextKeepsTheFieldOrder() pins the order.
        QCOMPARE(object.keys(), (QStringList{"id", "isFromUser", "text", "timestamp"}));
        QCOMPARE(object.value("id").toString(), question.id.toString(QUuid::WithoutBraces).toUpper());
        QVERIFY(object.value("timestamp").toString().endsWith(QLatin1Char('Z')));

        const auto first = ChatMessage::decodeConversation(text);
        const auto second = ChatMessage::decodeConversation(text);
        QVERIFY(first.ok() && second.ok());
        QCOMPARE(first.value().size(), 2);
        const auto& decoded = first.value().first();
        QCOMPARE(decoded.text, question.text);
        QCOMPARE(decoded.isFromUser, true);
        // No time was set by hand here, so this holds only while the encoded text carries all the
        // precision that a newly built message's timestamp has.
        QCOMPARE(decoded.timestamp, question.timestamp);
        QVERIFY(decoded.id != question.id);
        // Both lists come from the same text, so only the ids, made anew on each decode, can set
        // these messages apart.
        QVERIFY(!(first.value().first() == second.value().first()));
    }

    void conversationTextKeepsTheFieldOrder() {
        ChatMessage question(QStringLiteral("Was it \"final\"?\nC:\\notes é"), true);
        question.timestamp = QDateTime(QDate(2024, 5, 1), QTime(9, 30), Qt::UTC);
        ChatMessage answer(QStringLiteral("Yes."), false);
        answer.timestamp = question.timestamp.addSecs(1);
        // Ids differ from run to run, so they are read from the messages and spliced into the
        // expected text.
        const auto id = [](const ChatMessage& message) { return message.id.toString(QUuid::WithoutBraces).toUpper(); };

        // The text is compared character for character: quotes, the line break and the backslash
        // are escaped, while é stays as it is and no spaces separate the fields.
        const auto expected = QStringLiteral(
            "[{\"id\":\"%1\",\"text\":\"Was it \\\"final\\\"?\\nC:\\\\notes é\",\"isFromUser\":true,"
            "\"timestamp\":\"2024-05-01T09:30:00Z\"},"
            "{\"id\":\"%2\",\"text\":\"Yes.\",\"isFromUser\":false,\"timestamp\":\"2024-05-01T09:30:01Z\"}]");
        QCOMPARE(ChatMessage::encodeConversation({question, answer}), expected.arg(id(question), id(answer)));
    }

    void decodingIgnoresKeyOrderAndExtraKeys() {
        // The object has no id either, so decoding must not require one.
        const QString text = R"([{"timestamp":"2024-05-01T09:30:00Z","extra":1,"isFromUser":false,"text":"Ship it."}])";
        const auto messages = ChatMessage::decodeConversation(text);
        QVERIFY(messages.ok());
        QCOMPARE(messages.value().size(), 1);
        QCOMPARE(messages.value().first().text, QStringLiteral("Ship it."));
        QCOMPARE(messages.value().first().isFromUser, false);
    }

    void malformedMessages_data() {
        QTest::addColumn<QString>("json");
        QTest::newRow("not an array") << "{}";
        // From here on each row spoils a single field and keeps the others valid, so a rejection
        // can be traced to that field. The absent id is not what makes them fail.
        QTest::newRow("missing text") << R"([{"isFromUser":true,"timestamp":"2024-05-01T09:30:00Z"}])";
        QTest::newRow("flag of wrong type") << R"([{"text":"a","isFromUser":"yes","timestamp":"2024-05-01T09:30:00Z"}])";
        QTest::newRow("time not ISO") << R"([{"text":"a","isFromUser":true,"timestamp":"today"}])";
    }
    void malformedMessages() {
        QFETCH(QString, json);
        QVERIFY(!ChatMessage::decodeConversation(json).ok());
    }

    void schemaLeavesOutAbsentOptionals() {
        MeetingNotesSchema schema;
        schema.meetingType = QStringLiteral("standup");
        schema.participants = {QStringLiteral("Ana")};
        schema.topics = {{QStringLiteral("Release"), {QStringLiteral("on time")}}};
        // Unset optionals must be missing from the object altogether, not written as null.
        QCOMPARE(schema.toJson().keys(), (QStringList{"meetingType", "participants", "topics"}));

        // The deadline is free text: a phrase that is no date has to come back unchanged.
        schema.actionItems = QList<MeetingNotesSchema::ActionItem>{{QStringLiteral("Write notes"), std::nullopt,
                                                                    QStringLiteral("after the next full moon")}};
        const auto decoded = MeetingNotesSchema::fromJson(schema.toJson());
        QVERIFY(decoded.ok());
        QCOMPARE(decoded.value().actionItems->first().deadline, std::optional<QString>("after the next full moon"));
        QVERIFY(!decoded.value().actionItems->first().assignee);
        QCOMPARE(decoded.value().topics.first().keyPoints, QStringList{"on time"});
    }

    void schemaDecoding_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("ok");
        // Reading is more lenient than writing: an explicit null counts as an absent optional.
        QTest::newRow("null optional") << R"({"meetingType":"x","participants":[],"topics":[],"decisions":null})" << true;
        QTest::newRow("missing topics") << R"({"meetingType":"x","participants":[]})" << false;
        // One bad nested entry fails the whole decode; it is not dropped from the list.
        QTest::newRow("topic without key points") << R"({"meetingType":"x","participants":[],"topics":[{"name":"a"}]})"
                                                  << false;
        QTest::newRow("action item without description")
            << R"({"meetingType":"x","participants":[],"topics":[],"actionItems":[{"assignee":"b"}]})" << false;
    }
    void schemaDecoding() {
        QFETCH(QString, json);
        QFETCH(bool, ok);
        // Text that does not parse becomes an empty object here, so rows must hold valid JSON to
        // test what their names say.
        const auto decoded = MeetingNotesSchema::fromJson(QJsonDocument::fromJson(json.toUtf8()).object());
        QCOMPARE(decoded.ok(), ok);
        // This runs for every accepted row, so a new row marked true must leave decisions absent
        // or null.
        if (ok)
            QVERIFY(!decoded.value().decisions);
    }
};

QTEST_GUILESS_MAIN(tst_StoredRecords)
#include "tst_StoredRecords.moc"
