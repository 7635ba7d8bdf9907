/*
 * Checks how the change e-mail is built and sent, each piece on its own: the message text, the
 * mail date, the order of settings errors, dot stuffing, and delivery. Delivery runs against a
 * LoopbackServer that plays a fixed SMTP dialogue, a closed port, and a real SMTP sink. The
 * ChangeMailDelivery fixture sets a 2000 ms time-out before each test so a stalled dialogue fails
 * fast. It resets the program settings afterwards.
 */
#include <gtest/gtest.h>

#include "core/change_message.h"
#include "core/program_settings.h"
#include "net/smtp_client.h"
#include "support/fresh_settings.h"
#include "support/loopback_server.h"
#include "support/real_servers.h"

// The change e-mail: its text, and its delivery as the user is told of it.

namespace {

// Three recipients, so a test can tell whether a field names only one of them or all three.
const std::vector<std::string> kThree = {"first@example.test", "second@example.test",
                                         "third@example.test"};

class ChangeMailDelivery : public ::testing::Test {
protected:
    void SetUp() override {
        ProgramSettings::update([](SettingsValues& v) { v.timeOutMs = 2000; });
    }
    void TearDown() override { resetProgramSettings(); }

    // Points delivery at the loopback server. The sender is the address that the MAIL cases expect
    // in "MAIL FROM". The time-out is read after SetUp has shortened it.
    static ChangeMailSettings settingsFor(uint16_t port) {
        ChangeMailSettings s;
        s.smtpHost = "127.0.0.1";
        s.smtpPort = port;
        s.userEmail = "watcher@example.test";
        s.timeOutMs = ProgramSettings::timeOutMs();
        return s;
    }
};

}  // namespace

// The date and Message-ID are passed in, so the whole text can be compared byte for byte. The To
// header names only the first recipient. The sink test below shows all three in the envelope.
TEST(ChangeMail, MessageHeadersAndBody) {
    const std::string m = composeChangeMessage("Weekly news", "http://news.test/", kThree, "watcher@example.test",
                                               "Tue, 08 Dec 2026 07:23:27 +0100", "<1.2@example.test>");
    EXPECT_EQ(m,
              "From: \"\" <watcher@example.test>\r\n"
              "To: \"first@example.test\" <first@example.test>\r\n"
              "Date: Tue, 08 Dec 2026 07:23:27 +0100\r\n"
              "Message-ID: <1.2@example.test>\r\n"
              "Reply-To: \"watcher@example.test\" <watcher@example.test>\r\n"
              "Priority: Normal\r\n"
              "X-Mailer: Tervane 2.23\r\n"
              "MIME-Version: 1.0\r\n"
              "Content-Type: text/plain; charset=\"us-ascii\"\r\n"
              "Content-Transfer-Encoding: 7bit\r\n"
              "Subject: Site Change - Weekly news\r\n"
              "\r\n"
              "Weekly news has changed.\r\n"
              "\r\n"
              "http://news.test/\r\n");

    // Text of two character sets: one for all, the Latin-1 made UTF-8. (The batch
    // run's test reads the other cases with a standard mail parser.)
    EXPECT_NE(composeChangeMessage("Caf\xe9", "http://x.test/\xc3\xa9", kThree, "me@x.test", "d", "<i@x>")
                  .find("charset=\"utf-8\"\r\nContent-Transfer-Encoding: quoted-printable\r\nSubject: Site Change -"
                        "\r\n =?utf-8?B?Q2Fmw6k=?=\r\n\r\nCaf=C3=A9 has changed.\r\n\r\nhttp://x.test/=C3=A9\r\n"),
              std::string::npos);
}

// The weekday comes from tm_wday as given, not from the date. With tm_year 99 the line still says
// "Tue", although the calendar day differs. The offset is in seconds east: 3600 gives +0100, and
// -(4*3600+30*60) = -16200 gives -0430, with the minutes kept.
TEST(ChangeMail, DateIsRfc5322WithFourDigitYearAndZone) {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 8;
    t.tm_wday = 2;
    t.tm_hour = 7;
    t.tm_min = 23;
    t.tm_sec = 27;
    EXPECT_EQ(formatMailDate(t, 3600), "Tue, 08 Dec 2026 07:23:27 +0100");
    EXPECT_EQ(formatMailDate(t, -(4 * 3600 + 30 * 60)), "Tue, 08 Dec 2026 07:23:27 -0430");
    t.tm_year = 99;
    EXPECT_EQ(formatMailDate(t, 0), "Tue, 08 Dec 1999 07:23:27 +0000");

    // With TZ at UTC0, local time at second 0 is the epoch itself, with zone +0000. The variable
    // stays set for the rest of the process.
    setenv("TZ", "UTC0", 1);
    tzset();
    std::string date;
    ASSERT_TRUE(mailDate(0, &date));
    EXPECT_EQ(date, "Thu, 01 Jan 1970 00:00:00 +0000");
}

// An empty string means no error. Errors come in a fixed order: recipients, then host, then port,
// then sender. Recipients such as "a b@x" and "<x>" count as none, and a sender holding CR LF is
// no sender at all.
TEST(ChangeMail, SettingsErrorsComeInOrder) {
    ChangeMailSettings ok;
    ok.smtpHost = "mail.test";
    ok.smtpPort = 25;
    ok.userEmail = "me@example.test";
    EXPECT_EQ(changeMailSettingsError(kThree, ok), "");

    ChangeMailSettings bad;  // everything wrong: the recipients come first
    bad.smtpPort = 0;
    EXPECT_EQ(changeMailSettingsError({}, bad), kMailNeedsRecipient);
    EXPECT_EQ(changeMailSettingsError({"a b@x", "<x>"}, ok), kMailNeedsRecipient);
    EXPECT_EQ(changeMailSettingsError(kThree, bad), kMailNeedsSmtpHost);
    bad.smtpHost = "mail.test";
    EXPECT_EQ(changeMailSettingsError(kThree, bad), kMailNeedsSmtpPort);
    bad.smtpPort = 25;
    EXPECT_EQ(changeMailSettingsError(kThree, bad), kMailNeedsSender);
    bad.userEmail = "me@x\r\nRCPT TO: <y@z>";
    EXPECT_EQ(changeMailSettingsError(kThree, bad), kMailNeedsSender);

    // The .invalid top-level name is reserved never to resolve, so the lookup fails before any
    // connection.
    ChangeMailSettings nowhere = ok;
    nowhere.smtpHost = "mail.invalid";
    EXPECT_EQ(deliverChangeMail("d", "u", kThree, nowhere, 0).message, kMailHostUnresolved);
}

// A CR LF in the description, URL, recipient or Message-ID becomes two spaces. It never starts a
// header or an SMTP line. A malformed recipient such as "<evil>" is left out of the To header.
TEST(ChangeMail, ControlCharactersCannotAddHeadersOrLines) {
    const std::string m = composeChangeMessage("News\r\nBcc: victim@x.test", "http://a.test/\r\n.\r\nQUIT",
                                               {"<evil>", "ok@x.test"}, "me@x.test", "date", "<id\r\nX: y>");
    EXPECT_EQ(m.find("\r\nBcc:"), std::string::npos);
    EXPECT_NE(m.find("Subject: Site Change - News  Bcc: victim@x.test\r\n"), std::string::npos);
    EXPECT_NE(m.find("To: \"ok@x.test\" <ok@x.test>\r\n"), std::string::npos);
    EXPECT_NE(m.find("\r\nhttp://a.test/  .  QUIT\r\n"), std::string::npos);
    // Every line break in the message is one of ours.
    size_t breaks = 0;
    // Each CR or LF must start a CR LF pair, and the extra ++i steps over its LF.
    for (size_t i = 0; i < m.size(); ++i) {
        if (m[i] != '\r' && m[i] != '\n') continue;
        EXPECT_EQ(m.compare(i, 2, "\r\n"), 0) << i;
        ++breaks;
        ++i;
    }
    // 15 = 11 header lines + the blank line + the body line + the blank line + the URL line.
    EXPECT_EQ(breaks, 15u);
}

// A line that starts with a dot gets one more dot, and a dot elsewhere is untouched. Bare LF also
// counts as a line end, as "x\n.y" shows.
TEST(ChangeMail, DotStuffingDoublesLeadingDots) {
    EXPECT_EQ(dotStuff(".a\r\nb.\r\n.\r\n..c\r\n"), "..a\r\nb.\r\n..\r\n...c\r\n");
    EXPECT_EQ(dotStuff("x\n.y"), "x\n..y");
}

// Each case refuses at one step of the dialogue. The client must then send QUIT and report the
// refusing reply, not the reply to QUIT.
TEST_F(ChangeMailDelivery, RefusalsEndTheDialogueAndAreReported) {
    struct Case {
        const char* refused;
        const char* command;
        const char* answer;  // the refusing reply, not the answer to the QUIT after it
        std::vector<LoopbackServer::Exchange> script;
    };
    // The RCPT case refuses all three recipients, the first with a multi-line reply. Because none
    // is accepted, DATA is never sent.
    const std::vector<Case> cases = {
        {"greeting", "", "554 go away", {{"QUIT", "221 bye\r\n"}}},
        {"MAIL", "MAIL FROM: <watcher@example.test>", "550 sender rejected",
         {{"HELO", "250 hi\r\n"}, {"MAIL", "550 sender rejected\r\n"}, {"QUIT", "221 bye\r\n"}}},
        // Every recipient refused: no DATA, and each is named.
        {"RCPT", "RCPT TO: <third@example.test>", "551 gone",
         {{"HELO", "250 hi\r\n"},
          {"MAIL", "250 ok\r\n"},
          {"RCPT", "550-5.1.1 mailbox\r\n550 5.1.1 no such user here\r\n"},
          {"RCPT", "450 busy\r\n"},
          {"RCPT", "551 gone\r\n"},
          {"QUIT", "221 bye\r\n"}}},
        {"DATA", "DATA", "554 no valid recipients",
         {{"HELO", "250 hi\r\n"},
          {"MAIL", "250 ok\r\n"},
          {"RCPT", "250 ok\r\n"},
          {"RCPT", "250 ok\r\n"},
          {"RCPT", "250 ok\r\n"},
          {"DATA", "554 no valid recipients\r\n"},
          {"QUIT", "221 bye\r\n"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        const bool greetingRefused = std::string(c.refused) == "greeting";
        const bool recipientsRefused = std::string(c.refused) == "RCPT";
        LoopbackServer server(LoopbackServer::dialogue(
            greetingRefused ? "554 go away\r\n" : "220-welcome\r\n220 ready\r\n", c.script));
        // First the bare client. failedCommand is the command line as sent, which is empty for the
        // greeting and the last RCPT when all are refused. failedReply is the last refusal.
        SmtpClient client("127.0.0.1", server.port());
        EXPECT_EQ(client.send("watcher@example.test", kThree, "Subject: s\r\n\r\nx\r\n",
                              ProgramSettings::timeOutMs()),
                  SmtpRefused);
        EXPECT_EQ(client.failedCommand(), c.command);
        EXPECT_EQ(client.failedReply(), c.answer);

        // Then the same dialogue through deliverChangeMail, on the server's second connection.
        const MailOutcome shown = deliverChangeMail("d", "u", kThree, settingsFor(server.port()), 0);
        EXPECT_NE(shown.message.find("refused"), std::string::npos) << shown.message;
        EXPECT_EQ(shown.message.find("221 bye"), std::string::npos) << shown.message;  // QUIT's reply
        if (!recipientsRefused) {
            EXPECT_NE(shown.message.find(std::string("was: ") + c.answer), std::string::npos) << shown.message;
            EXPECT_NE(shown.message.find(c.command), std::string::npos) << shown.message;
        }
        // The reports' short form: the server's own words, each refused recipient named.
        EXPECT_EQ(shown.reason, recipientsRefused ? "first@example.test: 550 5.1.1 no such user here; "
                                                    "second@example.test: 450 busy; third@example.test: 551 gone"
                                                  : c.answer);
        EXPECT_NE(shown.message.find(shown.reason), std::string::npos);
        server.stop();
        // On both connections the message text never reached the server, and QUIT did.
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(server.received(i).find("Subject:"), std::string::npos);
            EXPECT_NE(server.received(i).find("QUIT\r\n"), std::string::npos);
        }
    }
}

TEST_F(ChangeMailDelivery, UnreachableHostIsTold) {
    // A free port with nothing listening, so the connect fails and the message names the host.
    const uint16_t closed = findFreePort();
    const MailOutcome shown = deliverChangeMail("d", "u", kThree, settingsFor(closed), 0);
    EXPECT_NE(shown.message.find("Could not connect to SMTP host 127.0.0.1"), std::string::npos) << shown.message;
}

// The sink stores each message as msgNNN.eml and its envelope as msgNNN.env. The sender comes
// first in the envelope, then every recipient.
TEST_F(ChangeMailDelivery, ChangeMailReachesARealServerIntact) {
    SmtpSink sink;
    ASSERT_TRUE(sink.start()) << sink.log();

    // A description that begins with a dot makes a body line that needs stuffing.
    const MailOutcome shown = deliverChangeMail(".plan of the week", "http://plan.test/a.b", kThree,
                                                settingsFor(sink.port()), 1000000000);
    EXPECT_FALSE(shown.failed()) << shown.message;
    ASSERT_TRUE(pathExists(sink.file("msg001.eml")));
    EXPECT_EQ(readWholeFile(sink.file("msg001.env")),
              "watcher@example.test\nfirst@example.test\nsecond@example.test\nthird@example.test\n");

    std::string date;
    ASSERT_TRUE(mailDate(1000000000, &date));
    const std::string stored = readWholeFile(sink.file("msg001.eml"));
    // 14 is the length of "\r\nMessage-ID: ". The ID is made during delivery, so it is read back
    // to rebuild the expected text.
    const size_t id = stored.find("\r\nMessage-ID: ") + 14;
    const std::string expected = composeChangeMessage(".plan of the week", "http://plan.test/a.b", kThree,
                                                      "watcher@example.test", date,
                                                      stored.substr(id, stored.find("\r\n", id) - id));
    // Only the start is compared, so whatever the sink stores past the message is not checked.
    EXPECT_EQ(stored.substr(0, expected.size()), expected);
    // The stuffed dot was removed on the way, so the line arrives exactly as composed.
    EXPECT_NE(stored.find("\r\n.plan of the week has changed.\r\n"), std::string::npos);
    EXPECT_NE(stored.find("Subject: Site Change - .plan of the week\r\n"), std::string::npos);
}
