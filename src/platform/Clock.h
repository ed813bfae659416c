// The one source of "now" for the whole system. Tests set it; nothing else reads the
// system clock directly.
#pragma once

#include <QDate>
#include <QDateTime>

namespace tessarin::Clock
{

// The current local date and time: the real clock, or the time a test set (which then
// runs on from that moment as real time passes, unless frozen).
QDateTime now();
QDate today();

// Pins "now" to `moment`. With frozen false the clock keeps running from there.
void set(const QDateTime &moment, bool frozen = true);

// Back to the real clock.
void reset();

} // namespace tessarin::Clock
