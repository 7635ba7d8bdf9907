/*
 * One row of the main window's Vigil list, drawn from a shared Vigil: the description with its
 * icon, the status text, and the last-checked and last-changed times. The constructor sets the
 * description and icon, then calls refresh, which reads every column from the Vigil again. Opening
 * a row only posts a View event to the main window.
 */
#include "app/vigil_cnr_object.h"

#include <ctime>

#include "app/main_window_event.h"
#include "app/status_texts.h"
#include "app/vigil_icons.h"
#include "core/program_settings.h"
#include "core/vigil.h"
#include "platform/qt/display_text.h"
#include "platform/qt/window_event.h"
#include "platform/time_convert.h"

namespace {

// The asctime form without its line end; the caller holds a TimeConversionLock.
QString timeText(time_t when, const char* never) {
    // Zero or negative times mean the event has not happened yet and show the given text.
    if (when < 1) return QString::fromLatin1(never);
    std::tm record{};
    // A time that cannot be converted leaves its column empty.
    if (!localTime(when, record)) return QString();
    std::string text = ascTime(record);
    const size_t newline = text.find('\n');
    if (newline != std::string::npos) text.resize(newline);
    return QString::fromLatin1(text.c_str());
}

}  // namespace

VigilCnrObject::VigilCnrObject(std::shared_ptr<Vigil> vigil, int iconId, int position)
    : vigil_(std::move(vigil)), position_(position) {
    setText(DescriptionColumn, displayText(vigil_->description()));
    setIconId(iconId);
    refresh();
}

void VigilCnrObject::setIconId(int iconId) {
    // Skips rebuilding the icon when the id has not changed, which refresh relies on when it runs
    // repeatedly.
    if (iconId == iconId_) return;
    iconId_ = iconId;
    setIcon(DescriptionColumn, vigilIcon(iconId));
}

void VigilCnrObject::refresh() {
    const int status = vigil_->status();
    setText(StatusColumn, QString::fromLatin1(statusText(status, vigil_->statusDetail()).text()));

    QString checked, changed;
    {
        // Both conversions run under one lock, which is released before the columns are set.
        const TimeConversionLock hold;
        checked = timeText(vigil_->lastChecked(), "Not checked yet");
        changed = timeText(vigil_->lastChanged(), "No changes yet");
    }
    setText(CheckedColumn, checked);
    setText(ChangedColumn, changed);

    const QString description = displayText(vigil_->description());
    // Rewritten only when the text differs, so an unchanged description costs no update.
    if (description != text(DescriptionColumn)) setText(DescriptionColumn, description);

    // With status icons off, the row keeps the icon it was given last.
    if (ProgramSettings::snapshot().statusIcons) setIconId(statusIcon(status));
}

void VigilCnrObject::open() const {
    postWindowEvent(MainWindowEvent::View);
}
