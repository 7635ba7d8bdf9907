#pragma once
#include "core/change_message.h"

class Vigil;

// Mails the change notice of a Vigil to its recipients through the SMTP host of
// the settings, and says what became of it: missing settings or addresses, a
// server that refused the mail or some of its recipients, a connection lost.
MailOutcome sendChangeMail(const Vigil& vigil);
