#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// The e-mail that tells a Vigil's recipients that it changed, built from plain
// values: sendChangeMail(vigil) passes the Vigil's description, URL and addresses
// to deliverChangeMail and returns what became of the mail.

// Texts of the mail errors.
extern const char* const kMailNeedsRecipient;   // no address to send to
extern const char* const kMailNeedsSmtpHost;    // "smtp host" empty
extern const char* const kMailNeedsSmtpPort;    // "smtp port" 0
extern const char* const kMailNeedsSender;      // "user email" empty or unusable
extern const char* const kMailHostUnresolved;   // the SMTP host name did not resolve

struct ChangeMailSettings {
    std::string smtpHost;   // "smtp host"
    uint16_t smtpPort = 25; // "smtp port"
    std::string userEmail;  // "user email": the sender
    int timeOutMs = 30000;  // "time out" of each wait for the SMTP host
};
// The current e-mail settings.
ChangeMailSettings changeMailSettings();

// The first problem with the recipients and settings, in the order the user should
// fix them; empty when a mail can be composed. Only usable addresses count.
std::string changeMailSettingsError(const std::vector<std::string>& recipients,
                                    const ChangeMailSettings& settings);

// RFC 5322 date of a local time with its offset from UTC in seconds, in English
// whatever the user's locale: "Tue, 08 Dec 2026 07:23:27 +0100".
std::string formatMailDate(const std::tm& local, long utcOffsetSeconds);
// The date of a moment in the local zone; false when the clock cannot be converted.
bool mailDate(std::time_t when, std::string* out);

// A Message-ID for a message sent at `when`, unique to it: "<...@domain>", the
// domain being the sender's.
std::string newMessageId(const std::string& sender, std::time_t when);

// The message text, CR LF line ends, no line longer than 998 octets. The first
// usable recipient goes in "To:"; control characters in the description and URL
// become blanks. Text that is not ASCII is declared in its character set (UTF-8,
// or Latin-1 where it is not UTF-8) and carried quoted-printable, as is a line too
// long to go as it is; such a Subject goes in MIME encoded words.
std::string composeChangeMessage(const std::string& description, const std::string& url,
                                 const std::vector<std::string>& recipients, const std::string& sender,
                                 const std::string& date, const std::string& messageId);

// What became of a change mail. Nothing to tell when every recipient got it (or
// the clock could not be read, which is told nowhere).
struct MailOutcome {
    std::string message;  // for the user; names the recipients the server refused
    std::string reason;   // the same, short, for a report: the server's reply (at most 300 bytes each)
    bool failed() const { return !message.empty(); }
};

// Checks the settings, composes the message for the moment `when` and sends it to
// every usable recipient the server takes.
MailOutcome deliverChangeMail(const std::string& description, const std::string& url,
                              const std::vector<std::string>& recipients,
                              const ChangeMailSettings& settings, std::time_t when);
