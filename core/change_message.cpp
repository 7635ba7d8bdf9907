/*
 * Builds and sends the change-notice e-mail from plain values. deliverChangeMail first checks the
 * recipients and settings, then resolves the SMTP host, and only then makes the date and
 * Message-ID and composes the text. composeChangeMessage picks one character set for the
 * description and URL and writes the headers. The Subject goes as encoded words and the body as
 * quoted-printable where plain 7-bit text will not do. sendFailure turns the client's result and
 * refused recipients into a MailOutcome, and an empty outcome means the mail went to every
 * recipient.
 */
#include "core/change_message.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <random>

#include "core/program_settings.h"
#include "core/text_utils.h"
#include "net/protocol_text.h"
#include "net/smtp_client.h"
#include "platform/ascii_text.h"

const char* const kMailNeedsRecipient = "You must enter at least one email address to send to.";
const char* const kMailNeedsSmtpHost =
    "You must specify an SMTP host on the Preferences page of the Program Settings notebook.";
const char* const kMailNeedsSmtpPort =
    "You must specify an SMTP port greater than zero on the Preferences page of the Program "
    "Settings notebook.";
const char* const kMailNeedsSender =
    "You must enter your email address on the Preferences page of the Program Settings notebook.";
const char* const kMailHostUnresolved =
    "Could not connect to SMTP host.  Make sure you have entered the correct name on the "
    "Preferences page of the Program Settings notebook.";

namespace {

// RFC 5322's bound on a line, its CR LF not counted.
constexpr size_t kMaxLine = 998;

// Inside a quoted display name.
std::string quoted(const std::string& s) {
    std::string out;
    for (char c : s) {
        // Each quote or backslash gets a backslash before it, so a"b becomes a\"b and cannot end
        // the quoted name early.
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// Returns a pointer into the vector itself, valid only while that vector lives; null when no
// address passes isSafeMailAddress.
const std::string* firstUsable(const std::vector<std::string>& addresses) {
    for (const std::string& a : addresses)
        if (isSafeMailAddress(a)) return &a;
    return nullptr;
}

bool isAscii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// A Latin-1 byte is its own code point, so bytes from 0x80 up take two UTF-8 bytes: 0xE9 gives
// 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9.
std::string latin1ToUtf8(std::string_view text) {
    std::string out;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xc0 | u >> 6);
            out += static_cast<char>(0x80 | (u & 0x3f));
        }
    }
    return out;
}

// The character set the message's texts are in, named as MIME names it: text that
// is not UTF-8 is read as the window shows it, as Latin-1. Where UTF-8 and Latin-1
// texts meet in one message, the Latin-1 ones are made UTF-8.
std::string commonCharset(std::string& description, std::string& url) {
    if (isAscii(description) && isAscii(url)) return "us-ascii";
    const bool utf8Description = isUtf8(description);
    const bool utf8Url = isUtf8(url);
    if (utf8Description && utf8Url) return "utf-8";
    // Latin-1 is kept only when neither text holds UTF-8 beyond ASCII: a Latin-1 "café" beside an
    // ASCII URL gives iso-8859-1.
    const bool latin1Only = (!utf8Description || isAscii(description)) && (!utf8Url || isAscii(url));
    if (latin1Only) return "iso-8859-1";
    // Here one text is real UTF-8 and the other is not, so the other is converted in place,
    // changing the caller's strings too.
    if (!utf8Description) description = latin1ToUtf8(description);
    if (!utf8Url) url = latin1ToUtf8(url);
    return "utf-8";
}

// "Subject: <prefix><text>" as header lines. Plain where it may stay so; else the
// text goes in MIME encoded words (RFC 2047), each on a line of its own, which a
// reader joins without the folds: no line is longer than 76 octets, and a UTF-8
// character is never split.
std::string subjectField(const std::string& prefix, const std::string& text, const std::string& charset) {
    const std::string plain = "Subject: " + prefix + text;
    // An ASCII "=?" could read as an encoded word.
    if (isAscii(text) && plain.size() <= kMaxLine && text.find("=?") == std::string::npos) return plain + "\r\n";
    constexpr size_t kChunk = 42;  // 56 Base64 characters: a word of at most 73 octets
    // The prefix's trailing blanks are cut so that the first line does not end in a blank before
    // the fold; "Site Change - " becomes "Site Change -".
    std::string field = "Subject: " + prefix.substr(0, prefix.find_last_not_of(' ') + 1);
    const bool utf8 = charset == "utf-8";
    for (size_t at = 0; at < text.size();) {
        size_t end = std::min(text.size(), at + kChunk);
        // Steps back while the byte at end is a continuation byte (10xxxxxx), so each word starts
        // on a whole character; end > at + 1 keeps at least one byte per word, so the loop always
        // advances.
        while (utf8 && end < text.size() && end > at + 1 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80)
            --end;
        // 42 bytes make 56 Base64 characters; "=?iso-8859-1?B?" plus those 56 plus "?=" is 73
        // octets, 74 with the fold's blank.
        field += "\r\n =?" + charset + "?B?" + base64Encode(std::string_view(text).substr(at, end - at)) + "?=";
        at = end;
    }
    return field + "\r\n";
}

// Quoted-printable (RFC 2045) of CR LF lines: every line within 76 octets, each
// long one carried on soft line breaks that a reader joins again.
std::string quotedPrintable(const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    size_t lineStart = 0;
    while (lineStart < text.size()) {
        size_t lineEnd = text.find("\r\n", lineStart);
        if (lineEnd == std::string::npos) lineEnd = text.size();
        size_t width = 0;
        for (size_t i = lineStart; i < lineEnd; ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            const bool last = i + 1 == lineEnd;
            // A byte stays as it is when printable and not '=', or when it is a blank that is not
            // last; otherwise it becomes =XX, so '=' is =3D and a Latin-1 0xE9 is =E9.
            std::string piece(1, static_cast<char>(c));
            // A blank at a line's end would be lost on the way.
            if ((c < 33 && !(c == ' ' && !last)) || c == '=' || c > 126)
                piece = std::string{'=', hex[c >> 4], hex[c & 15]};
            // Room for the soft break's '=' on this line, unless it ends here.
            if (width + piece.size() > (last ? 76u : 75u)) {
                // Soft break: a 100-character ASCII line comes out as 75 characters and '=', then
                // the other 25 on the next line.
                out += "=\r\n";
                width = 0;
            }
            out += piece;
            width += piece.size();
        }
        // A body ending in CR LF keeps it: that CR LF is found as a line end and copied, lineStart
        // then equals the size, and the loop stops.
        if (lineEnd == text.size()) break;
        out += "\r\n";
        lineStart = lineEnd + 2;
    }
    return out;
}

// Each line is measured without its CR LF, and so is the tail after the last one; a line over 998
// octets makes even ASCII text go quoted-printable.
bool linesFit(const std::string& text) {
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        if (end - start > kMaxLine) return false;
    return text.size() - start <= kMaxLine;
}

std::string refusalsText(const SmtpClient& client) {
    std::string text;
    for (const SmtpClient::Refusal& r : client.refusedRecipients())
        text += (text.empty() ? "" : "; ") + r.address + ": " + serverText(r.reply);
    return text;
}

MailOutcome sendFailure(const SmtpClient& client, int32_t result) {
    const std::string where = std::string(client.host()) + " (port " + std::to_string(client.port()) + ")";
    const std::string refused = refusalsText(client);
    // SmtpSent only reaches here when some recipients were refused, because deliverChangeMail
    // returns early when none were.
    if (result == SmtpSent)
        return {"The SMTP host " + where + " refused some recipients of the email; the others got it.  Refused: " +
                    refused,
                refused};
    switch (result) {
    case TcpNoSocket:
        return {"Could not open a connection to the SMTP host.  The email was not sent.",
                "no connection could be opened"};
    case TcpConnectFailed:
        return {"Could not connect to SMTP host " + where + ".  The email was not sent.",
                "could not connect to SMTP host " + where};
    case SmtpRefused:
        // When the refused command was a RCPT, every recipient is reported as refused; any other
        // refused command is reported with that command and the server's reply.
        if (client.failedCommand().rfind("RCPT", 0) == 0)
            return {"The SMTP host " + where + " refused every recipient of the email.  Refused: " + refused,
                    refused};
        return {"The SMTP host " + where + " refused the email.  Its answer to \"" +
                    serverText(client.failedCommand()) + "\" was: " + serverText(client.failedReply()),
                serverText(client.failedReply())};
    // Any other result, including codes not named here, is told as the host no longer answering.
    default:
        return {"The SMTP host " + where + " stopped answering.  The email was not sent.",
                "the SMTP host " + where + " stopped answering"};
    }
}

}  // namespace

ChangeMailSettings changeMailSettings() {
    // All four values come from one snapshot, so they agree with each other; the time-out is taken
    // through usableTimeOutMs.
    const SettingsValues v = ProgramSettings::snapshot();
    ChangeMailSettings s;
    s.smtpHost = v.smtpHost;
    s.smtpPort = v.smtpPort;
    s.userEmail = v.userEmail;
    s.timeOutMs = v.usableTimeOutMs();
    return s;
}

std::string changeMailSettingsError(const std::vector<std::string>& recipients,
                                    const ChangeMailSettings& settings) {
    // Only the first problem is returned; a host of blanks counts as empty, since it is trimmed.
    if (!firstUsable(recipients)) return kMailNeedsRecipient;
    if (trimmed(settings.smtpHost).empty()) return kMailNeedsSmtpHost;
    if (settings.smtpPort == 0) return kMailNeedsSmtpPort;
    if (!isSafeMailAddress(std::string(trimmed(settings.userEmail)))) return kMailNeedsSender;
    return "";
}

std::string formatMailDate(const std::tm& local, long utcOffsetSeconds) {
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The sign is printed apart from the magnitude: -19800 seconds gives 330 minutes, printed
    // "-0530".
    const long offsetMinutes = (utcOffsetSeconds < 0 ? -utcOffsetSeconds : utcOffsetSeconds) / 60;
    char text[64];
    // The double modulo keeps an out-of-range field inside the name tables: tm_mon -1 gives ((-1 %
    // 12) + 12) % 12 = 11, "Dec".
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld",
                  days[((local.tm_wday % 7) + 7) % 7], local.tm_mday,
                  months[((local.tm_mon % 12) + 12) % 12], local.tm_year + 1900, local.tm_hour,
                  local.tm_min, local.tm_sec, utcOffsetSeconds < 0 ? '-' : '+',
                  offsetMinutes / 60, offsetMinutes % 60);
    return text;
}

bool mailDate(std::time_t when, std::string* out) {
    std::tm local{};
    if (!localtime_r(&when, &local)) return false;
    *out = formatMailDate(local, local.tm_gmtoff);
    return true;
}

std::string newMessageId(const std::string& sender, std::time_t when) {
    static std::atomic<unsigned> sequence{0};
    // The sender's domain, where it is one a Message-ID may hold.
    std::string domain = sender.substr(sender.rfind('@') + 1);
    const bool plainDomain = !domain.empty() && domain.find_first_not_of(
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-.") == std::string::npos;
    // With no '@', rfind gives npos, npos + 1 is 0, and domain held the whole sender; that case,
    // and a domain with other characters, falls back to a reserved .invalid domain.
    if (sender.find('@') == std::string::npos || !plainDomain) domain = "tervane.invalid";
    std::random_device random;
    char left[96];
    // The time, process id, an atomic per-process counter and a random value together tell two
    // messages apart, even ones sent by two threads in the same second.
    std::snprintf(left, sizeof left, "%lld.%ld.%u.%08x", static_cast<long long>(when), static_cast<long>(getpid()),
                  ++sequence, static_cast<unsigned>(random()));
    return "<" + std::string(left) + "@" + domain + ">";
}

std::string composeChangeMessage(const std::string& description, const std::string& url,
                                 const std::vector<std::string>& recipients, const std::string& sender,
                                 const std::string& date, const std::string& messageId) {
    std::string d = blankControlChars(description);
    std::string u = blankControlChars(url);
    // commonCharset may rewrite d and u to UTF-8, so the body and Subject are built from them only
    // afterwards.
    const std::string charset = commonCharset(d, u);
    const std::string e = blankControlChars(sender);
    const std::string* first = firstUsable(recipients);
    // With no usable recipient, To holds an empty address; deliverChangeMail's settings check
    // stops that case before composing.
    const std::string r = first ? *first : "";
    const std::string body = d + " has changed.\r\n\r\n" + u + "\r\n";
    // Plain 7-bit text as long as it may be; else encoded, so no line passes what
    // mail servers take and no byte is read in another character set.
    const bool plain = charset == "us-ascii" && linesFit(body);
    std::string m;
    m += "From: \"\" <" + e + ">\r\n";
    m += "To: \"" + quoted(r) + "\" <" + r + ">\r\n";
    m += "Date: " + blankControlChars(date) + "\r\n";
    m += "Message-ID: " + blankControlChars(messageId) + "\r\n";
    m += "Reply-To: \"" + quoted(e) + "\" <" + e + ">\r\n";
    m += "Priority: Normal\r\n";
    m += "X-Mailer: Tervane " TERVANE_VERSION "\r\n";
    m += "MIME-Version: 1.0\r\n";
    m += "Content-Type: text/plain; charset=\"" + charset + "\"\r\n";
    m += std::string("Content-Transfer-Encoding: ") + (plain ? "7bit" : "quoted-printable") + "\r\n";
    // The Subject's encoded words carry the same charset that Content-Type declares for the body.
    m += subjectField("Site Change - ", d, charset);
    m += "\r\n";
    m += plain ? body : quotedPrintable(body);
    return m;
}

MailOutcome deliverChangeMail(const std::string& description, const std::string& url,
                              const std::vector<std::string>& recipients, const ChangeMailSettings& settings,
                              std::time_t when) {
    const std::string error = changeMailSettingsError(recipients, settings);
    // A settings problem is both the user's message and the short reason.
    if (!error.empty()) return {error, error};
    const std::string sender(trimmed(settings.userEmail));
    SmtpClient client(std::string(trimmed(settings.smtpHost)).c_str(), settings.smtpPort);
    if (!client.resolved()) return {kMailHostUnresolved, kMailHostUnresolved};

    std::string date;
    // A clock that cannot be converted returns an empty outcome, which reads as success although
    // nothing was sent.
    if (!mailDate(when, &date)) return {};
    const std::string text =
        composeChangeMessage(description, url, recipients, sender, date, newMessageId(sender, when));
    // The whole recipient list is handed to send, though To names only the first usable address.
    const int32_t result = client.send(sender, recipients, text, settings.timeOutMs);
    // Success needs both SmtpSent and an empty refusal list; a partial refusal goes to sendFailure
    // still carrying SmtpSent.
    if (result == SmtpSent && client.refusedRecipients().empty()) return {};
    return sendFailure(client, result);
}
