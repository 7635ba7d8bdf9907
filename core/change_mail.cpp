/*
 * Sends a Vigil's change mail with the current settings, dated at the present moment.
 */
#include "core/change_mail.h"

#include <ctime>

#include "core/vigil.h"

MailOutcome sendChangeMail(const Vigil& vigil) {
    return deliverChangeMail(vigil.description(), vigil.url(), vigil.emailAddresses(), changeMailSettings(),
                             std::time(nullptr));
}
