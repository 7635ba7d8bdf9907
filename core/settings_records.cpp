#include "core/settings_records.h"

#include "core/url_parse.h"
#include "core/vigil.h"
#include "core/web_vigil.h"

namespace {

// A new record of a kind with a server: active, "No change", and the host, port
// and kind's parts that parse takes from the URL's first line. A URL of another
// scheme holds no part of the record, and a port out of range is none: the
// dialog then asks for the host or the port.
template <class Record, class Parse>
std::unique_ptr<Record> serverRecord(const std::string& url, const char* scheme, uint16_t port, Parse parse) {
    auto record = std::make_unique<Record>();
    record->active = 1;
    record->flags = 0;
    record->status = VigilStatus::NoChange;
    const std::string line(urlLine(url));
    if (!namesOtherScheme(line, scheme)) {
        parse(line.c_str(), *record, port);
        if (namesBadPort(line, scheme)) port = 0;
    }
    record->port = static_cast<int16_t>(port);
    return record;
}

}  // namespace

std::unique_ptr<FtpSettingsRecord> ftpSettingsFromUrl(const std::string& url) {
    auto parse = [](const char* line, FtpSettingsRecord& r, uint16_t& port) {
        parseFtpUrl(line, r.host, port, r.directory, r.user, r.password);
    };
    return serverRecord<FtpSettingsRecord>(url, "ftp", 21, parse);
}

std::unique_ptr<GopherSettingsRecord> gopherSettingsFromUrl(const std::string& url) {
    auto parse = [](const char* line, GopherSettingsRecord& r, uint16_t& port) {
        parseGopherUrl(line, r.host, port, r.selector);
    };
    return serverRecord<GopherSettingsRecord>(url, "gopher", 70, parse);
}

std::unique_ptr<WebSettingsRecord> webSettingsFromUrl(const std::string& url) {
    auto record = std::make_unique<WebSettingsRecord>();
    record->description = std::string(" ");
    record->active = 1;
    record->options = WebOptions::IgnoreTags;
    record->status = VigilStatus::NoChange;
    std::string line(urlLine(url));
    // The login goes where the dialog shows it, and where the user may clear it.
    if (const std::optional<UrlLogin> login = takeWebLogin(line)) {
        record->user = login->user.c_str();
        record->password = login->password.c_str();
    }
    record->url = line.c_str();
    return record;
}
